// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/geometry/transform_matrix.h"
#include "color/spaces/color.h"
#include "pdf/content/graphics_state.h"
#include "pdf/objects/object_ptr.h"

namespace PDF {
class CColorSpace;
class CDocument;
class CFont;
}  // namespace PDF

// The graphics state as the renderer's content interpreter keeps it (ISO 32000-1, 8.4), and the parts of it that the
// painting callbacks receive.
namespace PDFDOC {

using PDF::TPaintSide;

// What a fill or a stroke is painted with. Without a colour space nothing is painted with it.
struct CPaint {
  bool IsEmpty() const { return colorSpace == nullptr; }
  // The PatternType of the pattern, 0 without one.
  int GetPatternType() const;

  // The document owns it.
  PDF::CColorSpace* colorSpace = nullptr;
  DOC::CColor color;
  // The Pattern dictionary or stream, in a Pattern space.
  PDF::CObjectPtr pattern;
  double alpha = 1.0;
  bool overprint = false;
};

struct CLineStyle {
  double width = 1.0;
  int32_t cap = 0;
  int32_t join = 0;
  double miterLimit = 10.0;
  std::vector<double> dash;
  double dashPhase = 0;
  bool strokeAdjustment = false;
};

struct CTextState {
  double charSpacing = 0;
  double wordSpacing = 0;
  // A fraction: 1.0 is 100 %.
  double horizontalScaling = 1.0;
  double fontSize = 0;
  // The document owns it.
  PDF::CFont* font = nullptr;
  double rise = 0;
};

// The rendering intent as an index: 0 AbsoluteColorimetric, 1 RelativeColorimetric, 2 Saturation, 3 Perceptual.
inline constexpr int32_t kRelativeColorimetric = 1;

// What decides how painted pixels combine with those beneath (ISO 32000-1, 11.3).
struct CCompositingState {
  int32_t renderingIntent = kRelativeColorimetric;
  // One function fills all four; an array of four gives them in order.
  std::array<PDF::CObjectPtr, 4> transferFunctions;
  int32_t overprintMode = 0;
  // The index of the mode in the order of ISO 32000-1, Tables 136 and 137: 0 Normal to 15 Luminosity.
  int32_t blendMode = 0;
  bool alphaIsShape = false;
  // A soft-mask dictionary, the name None, or empty.
  PDF::CObjectPtr softMask;
  // From the space in which the soft mask was set to the device.
  CTransformMatrix softMaskMatrix;
};

// The fields of the state, one bit each in the set mask.
enum TStateField : uint32_t {
  kFlatness = 1u << 0,
  kRenderingIntent = 1u << 1,
  kBlendMode = 1u << 2,
  kSmoothness = 1u << 3,
  kFillColorSpace = 1u << 5,
  kFillColor = 1u << 6,
  kFillAlpha = 1u << 7,
  kFillOverprint = 1u << 8,
  kStrokeColorSpace = 1u << 9,
  kStrokeColor = 1u << 10,
  kStrokeAlpha = 1u << 11,
  kStrokeOverprint = 1u << 12,
  kLineWidth = 1u << 13,
  kLineCap = 1u << 14,
  kLineJoin = 1u << 15,
  kMiterLimit = 1u << 16,
  kDash = 1u << 17,
  kStrokeAdjustment = 1u << 18,
  kCharSpacing = 1u << 19,
  kWordSpacing = 1u << 20,
  kHorizontalScaling = 1u << 21,
  kLeading = 1u << 22,
  kFont = 1u << 23,
  kFontSize = 1u << 24,
  kTextRenderingMode = 1u << 25,
  kTextRise = 1u << 26,
  kTextKnockout = 1u << 27,
  kOverprintMode = 1u << 28,
  kAlphaIsShape = 1u << 29,
  kSoftMask = 1u << 30,
  kTransferFunctions = 1u << 31,
};
inline constexpr uint32_t kAllStateFields = ~(1u << 4);

// The initial colour of a colour space (ISO 32000-1, 8.6.8), of a Pattern space that of its underlying space.
DOC::CColor GetInitialColor(const PDF::CColorSpace* space);

// One level of the graphics state. Every setter records its field in the set mask, which Merge reads: so a caller can
// lay the fields that it has set over the defaults.
class CGraphicsState {
 public:
  // Reset with all fields.
  explicit CGraphicsState(PDF::CDocument& document);

  // The fields of the mask take their defaults; the colour spaces are the document's DeviceGray.
  void Reset(uint32_t mask);
  // Copies the fields that are set in the source.
  void Merge(const CGraphicsState& source);
  void Assign(const CGraphicsState& source) { *this = source; }

  uint32_t GetSetMask() const { return m_setMask; }
  PDF::CDocument& GetDocument() const { return *m_document; }

  CPaint& GetPaint(TPaintSide side) { return side == TPaintSide::Fill ? fill : stroke; }
  const CPaint& GetPaint(TPaintSide side) const { return side == TPaintSide::Fill ? fill : stroke; }

  void SetFlatness(double value) { Set(kFlatness, flatness, value); }
  void SetSmoothness(double value) { Set(kSmoothness, smoothness, value); }
  // These three keep the value before when they refuse one, and trace why.
  void SetRenderingIntent(const PDF::CObjectPtr& name);
  void SetBlendMode(const PDF::CObjectPtr& nameOrArray);
  void SetOverprintMode(int32_t mode);

  // Also sets the space's initial colour, without a pattern.
  void SetColorSpace(TPaintSide side, PDF::CColorSpace* space);
  // The components to fill, as many as the space has; empty, with nothing set, without a colour space.
  std::span<double> SetColor(TPaintSide side, const PDF::CObjectPtr& pattern = {});
  void SetAlpha(TPaintSide side, double alpha);
  void SetOverprint(TPaintSide side, bool overprint);

  void SetLineWidth(double value) { Set(kLineWidth, lineStyle.width, value); }
  void SetLineCap(int32_t value) { Set(kLineCap, lineStyle.cap, value); }
  void SetLineJoin(int32_t value) { Set(kLineJoin, lineStyle.join, value); }
  void SetMiterLimit(double value) { Set(kMiterLimit, lineStyle.miterLimit, value); }
  // The entries to fill.
  std::span<double> SetDash(double phase, size_t count);
  void SetStrokeAdjustment(bool value) { Set(kStrokeAdjustment, lineStyle.strokeAdjustment, value); }

  void SetCharSpacing(double value) { Set(kCharSpacing, text.charSpacing, value); }
  void SetWordSpacing(double value) { Set(kWordSpacing, text.wordSpacing, value); }
  void SetHorizontalScaling(double value) { Set(kHorizontalScaling, text.horizontalScaling, value); }
  void SetLeading(double value) { Set(kLeading, leading, value); }
  void SetFont(PDF::CFont* font, double size);
  void SetTextRenderingMode(int32_t value) { Set(kTextRenderingMode, textRenderingMode, value); }
  void SetTextRise(double value) { Set(kTextRise, text.rise, value); }
  void SetTextKnockout(bool value) { Set(kTextKnockout, textKnockout, value); }

  void SetAlphaIsShape(bool value) { Set(kAlphaIsShape, compositing.alphaIsShape, value); }
  // Also resets the soft-mask matrix.
  void SetSoftMask(const PDF::CObjectPtr& softMask);
  void SetTransferFunctions(const std::array<PDF::CObjectPtr, 4>& functions);

  CCompositingState compositing;
  double flatness = 1.0;
  // -1 when not set.
  double smoothness = -1.0;
  CPaint fill;
  CPaint stroke;
  CLineStyle lineStyle;
  CTextState text;
  bool textKnockout = true;
  double leading = 0;
  int32_t textRenderingMode = 0;

 private:
  // Every field at its default but the colour spaces, and none set.
  struct TUnset {};
  CGraphicsState(PDF::CDocument& document, TUnset) : m_document(&document) {}

  template <class T>
  void Set(uint32_t field, T& member, T value) {
    member = value;
    m_setMask |= field;
  }
  void CopyFields(const CGraphicsState& source, uint32_t mask);

  uint32_t m_setMask = 0;
  PDF::CDocument* m_document;
};

}  // namespace PDFDOC
