// SPDX-License-Identifier: Apache-2.0
#include "color/spaces/color_space.h"

#include <algorithm>

#include "color/spaces/color_space_store.h"

namespace PDF {
namespace {

constexpr int kMaxPartCount = 1024;

}  // namespace

void CColorSpace::Flush() {
  if (m_object.IsIndirect()) m_object.Flush();
}

// The store limits only what is under construction at one time; spaces that it has already made can be chained on.
CColorSpace* CColorSpace::CreatePart(const CObjectPtr& object) {
  CColorSpace* part = m_store.Create(object);
  if (!part || part->m_partDepth >= CColorSpaceStore::kMaxDepth || m_partCount + part->m_partCount >= kMaxPartCount) {
    return nullptr;
  }
  m_partDepth = std::max(m_partDepth, part->m_partDepth + 1);
  m_partCount += part->m_partCount + 1;
  return part;
}

}  // namespace PDF
