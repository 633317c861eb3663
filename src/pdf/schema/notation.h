// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <initializer_list>

#include "pdf/schema/contexts.h"

// How the tables of this folder are written. Not for use elsewhere.

// A dictionary with its own keys in front of those of its base.
#define DICT(name, parent, ...)                       \
  constexpr CField k##name##Fields[] = {__VA_ARGS__}; \
  constinit const IContext name { .base = &parent, .fields = k##name##Fields }
// An array that describes its first elements.
#define ARRAY(name, ...)                               \
  constexpr CRule k##name##Elements[] = {__VA_ARGS__}; \
  constinit const IContext name { .base = &CArray, .elements = k##name##Elements }
// An array of keys and values in turn.
#define PAIRS(name, key, value)                       \
  constexpr CRule k##name##Elements[] = {key, value}; \
  constinit const IContext name { .base = &CArray, .elements = k##name##Elements, .repeats = true }
// An array, and a dictionary, whose entries all follow one rule.
#define REPEAT(name, ...) \
  constinit const IContext name { .base = &CArray, .anyIndex = __VA_ARGS__ }
#define ANY_KEY(name, rule) \
  constinit const IContext name { .base = &CDict, .anyKey = (rule) }
// A role of its own that adds nothing to its base, or to two of them.
#define SAME(name, ...) \
  constinit const IContext name { .base = &__VA_ARGS__ }
#define MERGE(name, first, second) \
  constinit const IContext name { .base = &(first), .merged = &(second) }

// ISO 32000-1, 7.9.6 and 7.9.7. One context serves all nodes of a tree.
#define TREE(name, pairsKey, key, value) \
  PAIRS(name##Pairs, key, value);        \
  DICT(name, CDict, {"Kids", ArrayOf<name>}, {pairsKey, name##Pairs}, {"Limits", LimitsOf<key>})
#define NAME_TREE(name, value) TREE(name, "Names", CString, value)
#define NUMBER_TREE(name, value) TREE(name, "Nums", CInteger, value)

namespace CTX {

const IContext* ChooseByKind(std::initializer_list<const IContext*> alternatives, const PDF::CObjectPtr& value);

// Tables of names. Both use the row whose key is the name; the second takes the name from an entry of the value.
const CRule* FindRule(std::span<const CField> table, const PDF::CObjectPtr& name);
const IContext* ChooseByName(std::span<const CField> table, std::string_view key, const PDF::CObjectPtr& value,
                             const IContext* otherwise = nullptr);

// The first alternative that accepts the value.
template <const IContext&... kAlternatives>
const IContext* ByKind(const PDF::CObjectPtr& value) {
  return ChooseByKind({&kAlternatives...}, value);
}

// The context, even when the value is missing.
template <const IContext& kContext>
const IContext* Always(const PDF::CObjectPtr&) {
  return &kContext;
}

// Alternatives that hand a value of their kind to a recogniser.
template <TRecogniser kRecogniser>
inline constexpr IContext DictionaryBy{.kind = TKind::Dictionary, .choose = kRecogniser};
template <TRecogniser kRecogniser>
inline constexpr IContext StreamBy{.kind = TKind::Stream, .choose = kRecogniser};

inline constexpr TRecogniser kFileSpec = ByKind<CFileSpecString, DictionaryBy<ResolveFileSpec>>;
inline constexpr TRecogniser kRichText = ByKind<CRichTextString, CRichTextStream>;

}  // namespace CTX
