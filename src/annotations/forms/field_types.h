// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "base/flags.h"

namespace PDF {

inline constexpr char kFormsComponent[] = "PDF Forms";

// FT.
enum class TFieldType { Button, Text, Choice, Signature, None };

// Ff: ISO 32000-1, tables 221, 226, 228 and 230.
enum class TFieldFlag : uint32_t {
  ReadOnly = 0x1,
  Required = 0x2,
  NoExport = 0x4,
  Multiline = 0x1000,
  Password = 0x2000,
  Radio = 0x8000,
  Pushbutton = 0x10000,
  Combo = 0x20000,
  MultiSelect = 0x200000,
  Comb = 0x1000000,
  RichText = 0x2000000,        // Of text fields.
  RadiosInUnison = 0x2000000,  // Of buttons.
};
using TFieldFlags = ZEB::CFlags<TFieldFlag>;

}  // namespace PDF
