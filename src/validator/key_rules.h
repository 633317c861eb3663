// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "quarnel/compliance.h"

// The tables that CValidator::CheckKeys reads, one for each kind of dictionary:
//
//   using namespace Keys;
//   constexpr CKeyRule kFormKeys[] = {
//       {"Subtype", Name | Required, Is("Form")},
//       {"BBox", Numbers | Required, AtLeast(4)},
//       {"Group", Dictionary, Since(ePDF14)},
//   };
namespace PDF {
namespace Keys {

enum TKeyFlag : uint32_t {
  // The types that the value may have.
  Boolean = 0x1,
  Integer = 0x2,
  Number = 0x4,
  TolerantNumber = 0x8,  // Font metrics and the like: a large integer does not break conformance.
  String = 0x10,
  Name = 0x20,
  Dictionary = 0x40,
  Array = 0x80,
  Booleans = 0x100,
  Integers = 0x200,
  Numbers = 0x400,
  TolerantNumbers = 0x800,
  Strings = 0x1000,
  Stream = 0x2000,

  Direct = 0x4000,
  Indirect = 0x8000,
  NotRecommended = 0x20000,
  Inheritable = 0x40000,  // Through Parent.
  Required = 0x80000,
};

// The version that introduced the key. An earlier compliance ignores it.
struct Since {
  constexpr explicit Since(TPDFCompliance version) : version(version) {}
  TPDFCompliance version;
};

// The least number of elements.
struct AtLeast {
  constexpr explicit AtLeast(int count) : count(count) {}
  int count;
};

// The one name or integer that is allowed.
struct Is {
  constexpr explicit Is(std::string_view name) : name(name) {}
  constexpr explicit Is(int integer) : integer(integer) {}
  std::string_view name;
  std::optional<int> integer;
};

}  // namespace Keys

// The key and the expected name are held in the rule itself rather than pointed to, so that the tables of rules hold
// no pointer and need no relocation when the library is loaded. Names longer than the rule holds do not compile.
struct CKeyRule {
  template <class... Conditions>
  consteval CKeyRule(std::string_view key, uint32_t flags, Conditions... conditions) : flags(flags) {
    Append(key, m_keyLength);
    (Add(conditions), ...);
  }

  constexpr bool HasAny(uint32_t wanted) const { return (flags & wanted) != 0; }
  constexpr std::string_view Key() const { return {m_names.data(), m_keyLength}; }
  // The one name that the value must be, or empty.
  constexpr std::string_view ExpectedName() const { return {m_names.data() + m_keyLength, m_expectedNameLength}; }

  uint32_t flags;
  TPDFCompliance since = ePDFUnk;
  int minCount = 0;
  std::optional<int> expectedInteger;

 private:
  consteval void Add(Keys::Since condition) { since = condition.version; }
  consteval void Add(Keys::AtLeast condition) { minCount = condition.count; }
  consteval void Add(Keys::Is condition) {
    m_expectedNameLength = 0;
    Append(condition.name, m_expectedNameLength);
    expectedInteger = condition.integer;
  }
  consteval void Append(std::string_view name, uint8_t& length) {
    const size_t used = m_keyLength + m_expectedNameLength;
    if (name.size() > m_names.size() - used) throw "the names are longer than a rule holds";
    std::ranges::copy(name, m_names.begin() + used);
    length = static_cast<uint8_t>(name.size());
  }

  // Room for the key and the expected name together.
  static constexpr size_t kNameCapacity = 30;

  std::array<char, kNameCapacity> m_names{};
  uint8_t m_keyLength = 0;
  uint8_t m_expectedNameLength = 0;
};

using TKeyTable = std::span<const CKeyRule>;

class CObjectPtr;

// Whether the rule allows the type of the value, as CValidator::CheckKeys takes it; the elements of an array are not
// looked at.
bool AllowsValueType(const CKeyRule& rule, const CObjectPtr& value);
// Whether CValidator::CheckKeys passes the value: its type, the types and the count of its elements, and the one value
// that the rule may ask for.
bool AllowsValue(const CKeyRule& rule, const CObjectPtr& value);
// The rule of the key, or nullptr where the table has none.
const CKeyRule* FindKeyRule(TKeyTable table, std::string_view key);
// Whether the value has a type that the table's rule of the key allows, or the table has no rule of the key. Readers
// pass over a value of another type, and the copy leaves it out.
bool HasTypeOfItsKey(TKeyTable table, std::string_view key, const CObjectPtr& value);

// The tables of the catalog, a page, a graphics state, a transparency group, a soft mask, an output intent and an
// optional content group, which the copy keeps to as well.
TKeyTable GetCatalogKeys();
// A portable collection, its schema, a field of the schema and its sort order.
TKeyTable GetCollectionKeys();
TKeyTable GetCollectionSchemaKeys();
TKeyTable GetCollectionFieldKeys();
TKeyTable GetCollectionSortKeys();
TKeyTable GetPageKeys();
TKeyTable GetExtGStateKeys();
TKeyTable GetGroupKeys();
TKeyTable GetSoftMaskKeys();
TKeyTable GetOutputIntentKeys();
TKeyTable GetOptionalContentGroupKeys();
// The keys of every annotation.
TKeyTable GetAnnotationKeys();
// The keys of a CIDFont, those of a font descriptor that every kind of font shares, where none of the metrics is
// required, and those that only the descriptor of a CIDFont has.
TKeyTable GetCIDFontKeys();
TKeyTable GetFontDescriptorKeys();
TKeyTable GetCIDFontDescriptorKeys();
// The keys of a form XObject, and those of an image XObject.
TKeyTable GetFormXObjectKeys();
TKeyTable GetImageXObjectKeys();
// The keys of a tiling pattern, of a shading pattern, of every shading, and those of its type (none for a type that
// there is not).
TKeyTable GetTilingPatternKeys();
TKeyTable GetShadingPatternKeys();
TKeyTable GetShadingKeys();
TKeyTable GetShadingKeys(int type);
// The keys of every function, and those of its type (none for a type that there is not).
TKeyTable GetFunctionKeys();
TKeyTable GetFunctionKeys(int type);
// The numbers that the function of a shading of this type takes (0 for a type that there is not).
int GetShadingFunctionInputs(int type);

}  // namespace PDF
