// SPDX-License-Identifier: Apache-2.0
#include "streams/capi_initializer.h"

namespace ZEB {

// The hooks run while the monitor on m_lock is held, so OnStart and OnStop cannot overlap.
void CCAPIInitializer::Initialize() {
  const CMonitor monitor(m_lock);
  if (m_startCount++ == 0) OnStart();
}

void CCAPIInitializer::UnInitialize() {
  const CMonitor monitor(m_lock);
  if (--m_startCount == 0) OnStop();
}

}  // namespace ZEB
