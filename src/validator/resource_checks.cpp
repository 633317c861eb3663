// SPDX-License-Identifier: Apache-2.0
#include "validator/resource_checks.h"

#include <functional>
#include <utility>

#include "pdf/content/graphics_state.h"

namespace PDF {

// Remembers outcomes of checks under keys that include the inherited graphics state. A null from
// Find means that the check has to run, after which Store takes its outcome. Clean outcomes of
// document scope survive BeginPage, all others do not.
CInheritedState::CInheritedState(const CGraphicsState& state)
    : colorSpaces{state.stroke.colorSpace, state.fill.colorSpace},
      patterns{state.stroke.pattern, state.fill.pattern},
      overprint{state.stroke.overprint, state.fill.overprint},
      overprintMode(state.overprintMode),
      font(state.fontSize != 0 ? state.font : nullptr),
      textRenderingMode(state.textRenderingMode),
      uncolored(state.uncolored) {}

// Keys that differ only in fields left out here, such as `check` or `drawn`, share a hash and are
// told apart by operator==.
size_t CCheckMemo::CKeyHash::operator()(const CCheckKey& key) const {
  constexpr size_t kMultiplier = 1'000'003;
  const CInheritedState& state = key.state;
  const void* const parts[] = {key.object.Get(),        key.resources.Get(),    key.annotation.Get(),
                               state.colorSpaces[0],    state.colorSpaces[1],   state.font,
                               state.patterns[0].Get(), state.patterns[1].Get()};
  size_t hash = key.detail;
  for (const void* part : parts) hash = hash * kMultiplier + std::hash<const void*>()(part);
  return hash;
}

const CCheckOutcome* CCheckMemo::Find(const CCheckKey& key) const {
  if (const auto found = m_ofPage.find(key); found != m_ofPage.end()) {
    return found->second.isRepeatable ? &found->second.outcome : nullptr;
  }
  const auto found = m_ofDocument.find(key);
  return found != m_ofDocument.end() ? &found->second : nullptr;
}

void CCheckMemo::Store(const CCheckKey& key, CCheckOutcome outcome, TScope scope) {
  const bool isClean = outcome.findings.empty();
  if (isClean && scope == TScope::Document) {
    // Find looks at the page table first, so an entry left there would hide this one.
    m_ofPage.erase(key);
    m_ofDocument.insert_or_assign(key, std::move(outcome));
    return;
  }
  // An outcome with findings becomes repeatable on its second Store within the page; a clean one
  // is repeatable at once.
  const auto [entry, isFirstRun] = m_ofPage.try_emplace(key);
  entry->second = {std::move(outcome), isClean || !isFirstRun};
}

}  // namespace PDF
