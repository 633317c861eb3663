// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "annotations/annotation_types.h"
#include "base/map.h"
#include "pdf/objects/object_ptr.h"

namespace PDF {

// The streams of an appearance dictionary (ISO 32000-1, 12.5.5): for each kind one stream, or one for each state.
class CAppearanceStore {
 public:
  void Load(const CObjectPtr& dictionary);
  // A new appearance dictionary; empty if there is no stream.
  CObjectPtr Save() const;

  // A direct stream wins over that of the state.
  CObjectPtr Get(TAppearanceKind kind, TAppearanceState state) const;
  // With a state, drops all direct streams; without, all states.
  void Set(TAppearanceKind kind, TAppearanceState state, CObjectPtr stream);

  bool HasState(std::string_view state) const;
  std::vector<std::string> GetStateNames() const;

  void ClearDirect() { m_direct = {}; }
  void ClearStates() { m_states = {}; }

 private:
  using TStreams = std::array<CObjectPtr, std::size(kAppearanceKinds)>;

  TStreams m_direct;
  ZEB::CBasicMap<std::string, TStreams> m_states;
};

}  // namespace PDF
