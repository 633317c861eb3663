// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

// Servers on the loopback interface, which stop at the end of their scope.
namespace Support {

uint16_t FindFreePort();

// Another program, which is ready when it accepts connections on `port`.
class CServerProcess {
 public:
  CServerProcess(const std::string& command, uint16_t port);
  ~CServerProcess();
  CServerProcess(const CServerProcess&) = delete;
  CServerProcess& operator=(const CServerProcess&) = delete;

 private:
  int m_process;
};

// Answers each HTTP request with the bytes that a function makes of it. It closes the connection after each answer,
// or, when asked to keep it, once the client closes it.
class CScriptedServer {
 public:
  struct CRequest {
    std::string head;
    std::string body;
  };
  using TScript = std::function<std::string(const CRequest&)>;
  enum class TConnections { CloseEach, Keep };

  explicit CScriptedServer(TScript script, TConnections connections = TConnections::CloseEach);
  ~CScriptedServer();

  // How many connections it has accepted so far.
  int GetConnectionCount() const { return m_connectionCount; }

  // Such as "127.0.0.1:4711".
  std::string GetAuthority() const { return "127.0.0.1:" + std::to_string(m_port); }
  std::string GetUrl(const std::string& path = "/") const { return "http://" + GetAuthority() + path; }

  static std::string Ok(const std::string& body);

 private:
  uint16_t m_port = 0;
  int m_socket;
  std::atomic<int> m_connectionCount = 0;
  std::atomic<int> m_connection = -1;
  std::thread m_thread;
};

}  // namespace Support
