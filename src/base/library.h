// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/dynamic_library.h"

namespace ZEB {

// A component with process-wide state, as one static object. CLibrary::Attach starts it; it stops at unload.
class CLibraryHandle {
 public:
  // Told whether it has been called before; returns whether the component now runs.
  using TStart = bool (*)(bool startedBefore);
  using TStop = void (*)();

  constexpr explicit CLibraryHandle(TStart start, TStop stop = nullptr) : m_start(start), m_stop(stop) {}
  // Static objects are going away, so a running component takes the whole library down in order.
  ~CLibraryHandle();
  CLibraryHandle(const CLibraryHandle&) = delete;
  CLibraryHandle& operator=(const CLibraryHandle&) = delete;

  bool IsRunning() const { return m_running.load(std::memory_order_acquire); }

 private:
  friend class CLibrary;

  TStart m_start;
  TStop m_stop;
  bool m_startedBefore = false;
  std::atomic<bool> m_running = false;
};

// The process-wide state of the library: where it lies, what it is called, and which components run.
class CLibrary {
 public:
  // Creates the instance on first use.
  static CLibrary& GetInstance();
  // For the moment of loading.
  static void Initialize();
  // Stops all components, the newest first.
  static void Destroy();

  CLibrary(const CLibrary&) = delete;
  CLibrary& operator=(const CLibrary&) = delete;
  ~CLibrary();

  // Starts the component unless it runs, and tells whether it does. A start that failed is tried again.
  static bool Attach(CLibraryHandle& handle);
  static void Detach(CLibraryHandle& handle);

  // Paths in UTF-8; folders have no trailing slash.
  static const std::string& GetExecutableFile();
  static const std::string& GetModuleFile();
  static const std::string& GetModuleDirectory();
  // Where the system keeps data that programs share.
  static const std::string& GetSystemDirectory();

  // A library from the module's folder; null when it does not load.
  static CObjectPtr<CDynamicLibrary> LoadModuleLibrary(std::string_view name);

  static void SetProductName(std::u16string_view name);
  // No value while no name is set. The narrow one spells the trade mark sign "(TM)".
  static std::optional<std::u16string> GetProductNameW();
  static std::optional<std::string> GetProductNameA();

  // Numbers separated by dots.
  static std::string_view GetVersion();

 private:
  CLibrary();
  void Stop(CLibraryHandle& handle);

  std::vector<CLibraryHandle*> m_running;
};

// A number that differs from call to call and from run to run.
uint32_t CreateUniqueId();

}  // namespace ZEB
