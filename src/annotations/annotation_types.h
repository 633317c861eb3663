// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/flags.h"

namespace PDF {

inline constexpr char kAnnotationComponent[] = "PDF Annotation";

// In the order of ISO 32000-1, table 169.
enum class TAnnotationSubtype : uint32_t {
  Unknown,
  Text,
  Link,
  FreeText,
  Line,
  Square,
  Circle,
  Polygon,
  PolyLine,
  Highlight,
  Underline,
  Squiggly,
  StrikeOut,
  Stamp,
  Caret,
  Ink,
  Popup,
  FileAttachment,
  Sound,
  Movie,
  Widget,
  Screen,
  PrinterMark,
  TrapNet,
  Watermark,
  ThreeD,
};

// ISO 32000-1, table 165.
enum class TAnnotationFlag : uint32_t {
  Invisible = 0x1,
  Hidden = 0x2,
  Print = 0x4,
  NoZoom = 0x8,
  NoRotate = 0x10,
  NoView = 0x20,
  ReadOnly = 0x40,
  Locked = 0x80,
  ToggleNoView = 0x100,
  LockedContents = 0x200,
};
using TAnnotationFlags = ZEB::CFlags<TAnnotationFlag>;

enum class TOutputMedium : bool { Screen, Print };

enum class TAppearanceKind { Normal, Rollover, Down };
inline constexpr TAppearanceKind kAppearanceKinds[] = {TAppearanceKind::Normal, TAppearanceKind::Rollover,
                                                       TAppearanceKind::Down};

// The name of an appearance state, if there is one.
using TAppearanceState = std::optional<std::string_view>;
inline constexpr std::string_view kOffState = "Off";

// Whether generated text is set in installed substitutes of the standard fonts, or in the standard fonts themselves.
enum class TAppearanceFonts : bool { Installed, Standard };

enum class THighlightMode : uint32_t { None, Invert, Outline, Push, Toggle };

enum class TLineEnding : uint32_t {
  None,
  OpenArrow,
  ClosedArrow,
  Square,
  Circle,
  Diamond,
  Butt,
  ROpenArrow,
  RClosedArrow,
  Slash,
};

struct CLineEndings {
  bool IsSet() const { return start != TLineEnding::None || end != TLineEnding::None; }

  TLineEnding start = TLineEnding::None;
  TLineEnding end = TLineEnding::None;
};

// None for a name that is no line ending.
TLineEnding LineEndingFromName(std::string_view name);
std::string_view GetLineEndingName(TLineEnding ending);

// RD: how far the drawn shape lies inside of the annotation's rectangle, in the order of the array.
struct CRectDifferences {
  bool IsSet() const { return left != 0 || bottom != 0 || right != 0 || top != 0; }

  double left = 0;
  double bottom = 0;
  double right = 0;
  double top = 0;
};

}  // namespace PDF
