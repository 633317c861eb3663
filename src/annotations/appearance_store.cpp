// SPDX-License-Identifier: Apache-2.0
#include "annotations/appearance_store.h"

#include <utility>

#include "annotations/name_table.h"

namespace PDF {
namespace {

// Splits an appearance dictionary into direct streams and streams by state name, both indexed by
// kind, and builds a new dictionary from them. Load can leave a mixture, such as a stream for N
// beside states for D, whereas Set clears the other form first. Get and Save agree that a direct
// stream hides the states of its kind.
constexpr CNameTable<TAppearanceKind, 3> kKindKeys = {{"N", "R", "D"}};

constexpr size_t IndexOf(TAppearanceKind kind) { return static_cast<size_t>(kind); }

}  // namespace

void CAppearanceStore::Load(const CObjectPtr& dictionary) {
  *this = {};
  for (const auto& [key, value] : dictionary.Entries()) {
    const std::optional<TAppearanceKind> kind = kKindKeys.Find(key);
    if (!kind) continue;
    if (value.IsStream()) {
      m_direct[IndexOf(*kind)] = value;
      continue;
    }
    for (const auto& [state, stream] : value.Entries()) {
      // The state is entered in the map only with a stream, so a name whose values are all
      // something else is not reported by HasState.
      if (stream.IsStream()) m_states[state][IndexOf(*kind)] = stream;
    }
  }
}

CObjectPtr CAppearanceStore::Save() const {
  const CObjectPtr dictionary = MakeDictionary();
  for (const TAppearanceKind kind : kAppearanceKinds) {
    if (const CObjectPtr& stream = m_direct[IndexOf(kind)]) {
      dictionary.AddEntry(kKindKeys[kind], stream);
      continue;
    }
    const CObjectPtr states = MakeDictionary();
    for (const auto& [state, streams] : m_states) {
      if (const CObjectPtr& stream = streams[IndexOf(kind)]) states.AddEntry(state, stream);
    }
    // A kind without streams gets no key: if only N has states, neither R nor D is written.
    if (states.GetSize() > 0) dictionary.AddEntry(kKindKeys[kind], states);
  }
  return dictionary.GetSize() > 0 ? dictionary : CObjectPtr();
}

CObjectPtr CAppearanceStore::Get(TAppearanceKind kind, TAppearanceState state) const {
  const CObjectPtr& direct = m_direct[IndexOf(kind)];
  // Without a state there is nothing further to look up, so the result is the empty direct stream.
  if (direct || !state) return direct;
  const TStreams* streams = m_states.Find(*state);
  return streams ? (*streams)[IndexOf(kind)] : CObjectPtr();
}

void CAppearanceStore::Set(TAppearanceKind kind, TAppearanceState state, CObjectPtr stream) {
  if (state) {
    // A direct stream left in place would hide the new one, since Get looks at the direct streams
    // first.
    ClearDirect();
    m_states[*state][IndexOf(kind)] = std::move(stream);
  } else {
    ClearStates();
    m_direct[IndexOf(kind)] = std::move(stream);
  }
}

bool CAppearanceStore::HasState(std::string_view state) const { return m_states.Contains(state); }

std::vector<std::string> CAppearanceStore::GetStateNames() const {
  std::vector<std::string> names;
  for (const auto& [state, streams] : m_states) names.push_back(state);
  return names;
}

}  // namespace PDF
