// SPDX-License-Identifier: Apache-2.0
#include "support/server.h"

#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <stdexcept>

namespace Support {
namespace {

// Runs servers on the loopback interface: either a program started through the shell, which counts
// as ready once a probing connect succeeds, or a thread that answers with what a script returns.
// Each server is tied to the lifetime of its object, and the destructors wait for the process or
// thread that they end. Listen lets the kernel pick the port, for FindFreePort as for the scripted
// server.
sockaddr_in Loopback(uint16_t port) { return {AF_INET, htons(port), {htonl(INADDR_LOOPBACK)}}; }

int Listen(uint16_t& port) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  socklen_t size = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener, 8) != 0)
    throw std::runtime_error("cannot listen");
  // Port 0 was bound, so only now can the number that the kernel chose be read back.
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  port = ntohs(address.sin_port);
  return listener;
}

bool Accepts(uint16_t port) {
  const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = Loopback(port);
  const bool accepts = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(probe);
  return accepts;
}

CScriptedServer::CRequest ReadRequest(int connection) {
  CScriptedServer::CRequest request;
  for (char c; !request.head.ends_with("\r\n\r\n") && read(connection, &c, 1) == 1;) request.head += c;
  constexpr std::string_view kLength = "Content-Length: ";
  if (const size_t field = request.head.find(kLength); field != std::string::npos) {
    request.body.resize(std::stoul(request.head.substr(field + kLength.size())));
    recv(connection, request.body.data(), request.body.size(), MSG_WAITALL);
  }
  return request;
}

}  // namespace

uint16_t FindFreePort() {
  uint16_t port = 0;
  close(Listen(port));
  return port;
}

CServerProcess::CServerProcess(const std::string& command, uint16_t port) {
  // With exec the command takes the place of the shell, so that m_process is the id of the server
  // itself and SIGKILL reaches it.
  const std::string line = "PATH=$PATH:/usr/sbin; exec " + command;
  const char* arguments[] = {"sh", "-c", line.c_str(), nullptr};
  if (posix_spawnp(&m_process, "sh", nullptr, nullptr, const_cast<char**>(arguments), environ) != 0)
    throw std::runtime_error("cannot run " + command);
  while (!Accepts(port)) {
    if (waitpid(m_process, nullptr, WNOHANG) != 0) throw std::runtime_error(command + " has ended");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

CServerProcess::~CServerProcess() {
  kill(m_process, SIGKILL);
  waitpid(m_process, nullptr, 0);
}

// m_port has to stay declared before m_socket: its initializer would otherwise set it to 0 after
// Listen had stored the port.
CScriptedServer::CScriptedServer(TScript script, TConnections connections) : m_socket(Listen(m_port)) {
  m_thread = std::thread([this, script = std::move(script), connections] {
    for (int connection; (connection = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; close(connection)) {
      ++m_connectionCount;
      m_connection = connection;
      do {
        const CRequest request = ReadRequest(connection);
        // Nothing was read before the connection ended, so there is no request to hand to the
        // script.
        if (request.head.empty()) break;
        const std::string answer = script(request);
        send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
      } while (connections == TConnections::Keep);
      m_connection = -1;
    }
  });
}

CScriptedServer::~CScriptedServer() {
  // Makes accept4 fail, which ends the loop of the thread; shutting down an open connection ends a
  // read that waits for the client.
  shutdown(m_socket, SHUT_RDWR);
  if (const int connection = m_connection; connection >= 0) shutdown(connection, SHUT_RDWR);
  m_thread.join();
  close(m_socket);
}

std::string CScriptedServer::Ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace Support
