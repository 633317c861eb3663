// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "base/synchronization.h"

namespace ZEB {

// Counts the clients of the C interface: the first to arrive runs OnStart, the last to leave runs OnStop.
class CCAPIInitializer {
 public:
  virtual ~CCAPIInitializer() = default;

  void Initialize();
  // Calls must be paired: one more than the clients leaves the count below zero, and the next client to arrive only
  // brings it back to zero.
  void UnInitialize();

 protected:
  virtual void OnStart() {}
  virtual void OnStop() {}

 private:
  CCriticalSection m_lock;
  int32_t m_startCount = 0;
};

}  // namespace ZEB
