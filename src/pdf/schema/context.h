// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "pdf/objects/object_ptr.h"

// The typed schema: for each role that a value can play in a document, the roles of its entries. A walk that starts
// from a known context and asks for each entry learns the role of every value it meets.
//
//   const IContext* kids = CPages.GetChild("Kids", node["Kids"]);
//   if (kids->GetChild(0, node["Kids"][0])->Is(CPage)) ...
//
// contexts.h names the contexts. They are constants, so they are compared by address and shared by all threads.
namespace CTX {

struct IContext;

// Tells the context from the value itself, which may be missing. Null when the schema does not describe it.
using TRecogniser = const IContext* (*)(const PDF::CObjectPtr& value);

// The test that a value must pass for a context to be chosen among alternatives.
enum class TKind : uint8_t {
  AsBase,
  Boolean,
  Integer,
  Real,
  String,
  Name,
  Array,
  Dictionary,
  Stream,
  DictionaryOrInteger
};

// Why a value is made anew when a document is written. The classes are bits.
enum TVolatileClass : uint8_t { eModification = 1, eCreation = 2, eMarkup = 4 };

// Gives the context of an entry: a fixed one (CNull when the value is missing), or what a recogniser answers.
struct CRule {
  constexpr CRule() = default;
  constexpr CRule(const IContext& context) : plain(&context) {}
  constexpr CRule(TRecogniser recogniser) : choose(recogniser) {}

  const IContext* Apply(const PDF::CObjectPtr& value) const;

  const IContext* plain = nullptr;
  TRecogniser choose = nullptr;
};

struct CField {
  std::string_view key;
  CRule rule;
};

// One role.
struct IContext {
  // The context of an entry or element; null when the schema does not describe it.
  const IContext* GetChild(std::string_view key, const PDF::CObjectPtr& value) const;
  const IContext* GetChild(int index, const PDF::CObjectPtr& value) const;

  bool IsVolatile(uint32_t mask) const;
  // Whether the entry points back to an object that the document also reaches by another path.
  bool IsWeakRef() const { return isWeak; }
  // Whether this is that role or a special case of it.
  bool Is(const IContext& role) const;
  bool Accepts(const PDF::CObjectPtr& value) const;

  // Asked in this order, after the context's own entries.
  const IContext* base = nullptr;
  const IContext* merged = nullptr;
  TKind kind = TKind::AsBase;
  TRecogniser choose = nullptr;  // Answers in place of this context when it is chosen among alternatives.

  std::span<const CField> fields;
  CRule anyKey;
  std::span<const CRule> elements;
  bool repeats = false;
  CRule anyIndex;

  uint8_t volatileClass = 0;
  bool isWeak = false;
};

}  // namespace CTX
