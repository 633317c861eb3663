// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "color/spaces/color.h"

// The rubber stamps that can be drawn from their name alone.
namespace PDF {

enum class TStandardStamp : uint32_t {
  Approved,
  Experimental,
  NotApproved,
  AsIs,
  Expired,
  NotForPublicRelease,
  Confidential,
  Final,
  Sold,
  Departmental,
  ForComment,
  TopSecret,
  Draft,
  ForPublicRelease,
  Completed,
  Void,
  PreliminaryResults,
  InformationOnly,
  Custom = 127,
};

enum class TStampColorScheme : uint32_t { Green, Red, Blue };

struct CStandardStamp {
  TStandardStamp stamp;
  std::string_view name;
  std::u16string_view text;
  TStampColorScheme scheme;
};

// Null for Custom.
const CStandardStamp* GetStandardStamp(TStandardStamp stamp);
// The stamp with whose name this one ends, as "SBDraft" does with "Draft"; else Custom.
TStandardStamp StandardStampFromName(std::string_view name);

// Four RGB colours: two light ones, then two dark ones.
using TStampPalette = std::array<DOC::CColor, 4>;
TStampPalette GetStampPalette(TStampColorScheme scheme);

}  // namespace PDF
