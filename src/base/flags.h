// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <initializer_list>
#include <type_traits>

namespace ZEB {

// A set of the bits that an enumeration names: CFlags<TStyle> style = {TStyle::Bold, TStyle::Italic}.
template <class Enum>
requires std::is_enum_v<Enum>
class CFlags {
 public:
  using TBits = std::make_unsigned_t<std::underlying_type_t<Enum>>;

  constexpr CFlags() = default;
  constexpr CFlags(Enum flag) : m_bits(static_cast<TBits>(flag)) {}
  constexpr CFlags(std::initializer_list<Enum> flags) {
    for (const Enum flag : flags) m_bits |= static_cast<TBits>(flag);
  }

  // For values from and to a file or the API; bits without a name are kept.
  static constexpr CFlags FromBits(TBits bits) {
    CFlags flags;
    flags.m_bits = bits;
    return flags;
  }
  constexpr TBits GetBits() const { return m_bits; }

  constexpr bool IsEmpty() const { return m_bits == 0; }
  // Whether all of the given flags are set.
  constexpr bool Has(CFlags flags) const { return (m_bits & flags.m_bits) == flags.m_bits; }
  constexpr bool HasAny(CFlags flags) const { return (m_bits & flags.m_bits) != 0; }

  constexpr void Set(CFlags flags, bool on = true) { *this = on ? *this | flags : Without(flags); }
  constexpr void Clear(CFlags flags) { *this = Without(flags); }
  constexpr CFlags Without(CFlags flags) const { return FromBits(m_bits & ~flags.m_bits); }

  constexpr CFlags& operator|=(CFlags flags) { return *this = *this | flags; }
  constexpr CFlags& operator&=(CFlags flags) { return *this = *this & flags; }
  friend constexpr CFlags operator|(CFlags a, CFlags b) { return FromBits(a.m_bits | b.m_bits); }
  friend constexpr CFlags operator&(CFlags a, CFlags b) { return FromBits(a.m_bits & b.m_bits); }
  friend constexpr bool operator==(CFlags a, CFlags b) = default;

 private:
  TBits m_bits = 0;
};

}  // namespace ZEB
