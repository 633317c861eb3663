// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/geometry/transform_matrix.h"
#include "color/spaces/color.h"
#include "pdf/objects/object_ptr.h"

namespace PDF {

class CColorSpace;
class CDocument;
class CFont;

enum class TPaintSide { Stroke, Fill };
enum class TFillRule : bool { NonZero, EvenOdd };
enum class TKeepTransparency : bool { No, Yes };

enum class TRenderingIntent { Undefined = -1, AbsoluteColorimetric, RelativeColorimetric, Saturation, Perceptual };

// clang-format off
enum class TBlendMode {
  Undefined = -1,
  Normal, Multiply, Screen, Overlay, Darken, Lighten, ColorDodge, ColorBurn,
  HardLight, SoftLight, Difference, Exclusion, Hue, Saturation, Color, Luminosity,
};
// clang-format on

// Empty for Undefined.
std::string_view GetRenderingIntentName(TRenderingIntent intent);
std::string_view GetBlendModeName(TBlendMode mode);
std::optional<TRenderingIntent> FindRenderingIntent(std::string_view name);

// The colour that selecting a space makes current (ISO 32000-1, 8.6.8). A Pattern space has none.
DOC::CColor GetInitialColor(const CColorSpace& space);

// What one of stroking and filling paints with.
struct CPaint {
  CColorSpace* colorSpace = nullptr;
  DOC::CColor color = {0.0};
  CObjectPtr pattern;
  double alpha = 1;
  bool overprint = false;
};

struct CDashPattern {
  static constexpr int kMaxCount = 16;

  CDashPattern() = default;
  // Both drop the lengths beyond kMaxCount.
  CDashPattern(std::span<const double> newLengths, double newPhase);
  // From the D entry of an ExtGState, which is an array of a dash array and a phase (ISO 32000-1, Table 58); an entry
  // of another shape gives none, and readers keep the dash pattern in force.
  static std::optional<CDashPattern> FromEntry(const CObjectPtr& entry);

  std::span<const double> GetLengths() const { return std::span(lengths).first(count > 0 ? count : 0); }
  bool operator==(const CDashPattern& other) const;

  int count = 0;
  std::array<double, kMaxCount> lengths{};
  double phase = 0;
};

// The graphics state (ISO 32000-1, 8.4) without the clipping path, as parsers read it and generators track it. Colour
// spaces and fonts belong to the document.
struct CGraphicsState {
  // Of a width, limit, style, mode, count or opacity, after SetUndefined.
  static constexpr int kUndefined = -1;

  // Without a document there are no colour spaces.
  explicit CGraphicsState(CDocument* owner = nullptr);

  void Reset() { *this = CGraphicsState(document); }
  void Assign(const CGraphicsState& other) { *this = other; }
  // What Q does: takes every parameter of `saved` but those of the text object, the count and the text matrices, which
  // are not part of the graphics state (ISO 32000-1, 9.4.1) and so go on where a Q inside BT and ET left them.
  void RestoreKeepingTextObject(CGraphicsState saved);
  // Gives the parameters values that no content sets. The matrices stay.
  void SetUndefined(TKeepTransparency keepTransparency);

  // Whether painting would give the same result. The text-object count plays no part.
  bool operator==(const CGraphicsState& other) const;

  CPaint& GetPaint(TPaintSide side) { return side == TPaintSide::Stroke ? stroke : fill; }
  const CPaint& GetPaint(TPaintSide side) const { return side == TPaintSide::Stroke ? stroke : fill; }

  // An unknown name gives RelativeColorimetric.
  void SetRenderingIntent(std::string_view name);
  // False, and Normal, for an unknown name.
  bool SetBlendModeName(std::string_view name);
  // From a name, or from the first known name of an array.
  void SetBlendMode(const CObjectPtr& value);
  // Takes the font with its writing mode and glyph scale.
  void SetFont(CFont& newFont);
  // Applies an entry of an ExtGState, except Font. Unknown keys are ignored.
  void SetParameter(std::string_view key, const CObjectPtr& value, std::string_view traceComponent);
  // Forgets TR and TR2, which an ExtGState that holds either sets anew.
  void ClearTransferFunctions();

  // How far showing a code or CID, or a whole string, moves the pen in text space. They need a font.
  double GetAdvance(double glyphWidth, bool isWordSpace) const;
  double GetStringAdvance(std::string_view bytes) const;
  // The length of the longest start of `bytes`, at most `limit` bytes long, that cuts no code of the font in two.
  size_t CutBetweenCodes(std::string_view bytes, size_t limit) const;
  // The same for a number in a TJ array.
  double GetAdjustmentAdvance(double adjustment) const;
  // Moves the text matrix in the direction of writing.
  void AdvanceText(double distance);

  CTransformMatrix ctm;
  CPaint stroke;
  CPaint fill;

  int textObjectCount = 0;  // How many have begun; negative outside of one.
  double charSpacing = 0;
  double wordSpacing = 0;
  double horizontalScaling = 1;
  double leading = 0;  // The operand of TL: positive when lines go down.
  CFont* font = nullptr;
  double fontSize = 1;
  int textRenderingMode = 0;
  double textRise = 0;
  bool textKnockout = true;
  CTransformMatrix textMatrix;
  CTransformMatrix textLineMatrix;

  double lineWidth = 1;
  int lineCap = 0;
  int lineJoin = 0;
  double miterLimit = 10;
  CDashPattern dash;

  TRenderingIntent renderingIntent = TRenderingIntent::RelativeColorimetric;
  int overprintMode = 0;
  // BG, BG2, UCR, UCR2, TR, TR2 and HT.
  std::array<CObjectPtr, 7> deviceFunctions;
  double flatness = 1;
  double smoothness = 1;
  bool strokeAdjustment = false;

  TBlendMode blendMode = TBlendMode::Normal;
  CObjectPtr softMask;
  bool alphaIsShape = false;

  // Derived from the font. The two widths are in text space.
  double glyphScale = 0.001;
  double averageGlyphWidth = 0.2;
  double spaceWidth = 0.2;
  bool compositeFont = false;
  bool verticalWriting = false;

  // In a glyph after d1, and in an uncoloured pattern: the colour comes from outside.
  bool uncolored = false;

  CDocument* document;
};

}  // namespace PDF
