// SPDX-License-Identifier: Apache-2.0
#include "base/object.h"

#include <string_view>

#include "base/trace.h"

namespace ZEB {
namespace {

constexpr std::string_view kComponent = "ZEB Object";
constexpr std::string_view kThreadSafeComponent = "Thread Safe Object";
constexpr std::string_view kBadCount = "m_nRefCount == %d";

}  // namespace

CObject::~CObject() {
  if (GetRefCount() != 0) TraceError(kComponent, kBadCount, GetRefCount());
}

bool CObject::IsValid() const {
  TraceError(kComponent, "ZEB Object: IsValid() not implemented.");
  return false;
}

void CObject::OnUnreferenced(int32_t count) const {
  if (count == 0) {
    delete this;
  } else {
    OnReleaseUnderflow(count);
  }
}

void CObject::OnReleaseUnderflow(int32_t count) const {
  TraceError(m_sharing == TSharing::ManyThreads ? kThreadSafeComponent : kComponent, kBadCount, count);
}

}  // namespace ZEB
