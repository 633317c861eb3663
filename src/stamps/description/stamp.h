// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/geometry/rect.h"
#include "base/geometry/transform_matrix.h"
#include "color/spaces/color.h"
#include "pdf/objects/object_ptr.h"
#include "pdf/objects/page_set.h"
#include "streams/stream.h"

namespace PDF {

class CFont;

inline constexpr std::string_view kStamperComponent = "PDF Stamper";

// Thrown by whatever reads or builds a stamp, and caught by the stamper.
struct CStampError {
  std::u16string message;
};

// The sentence: prefix "text".
inline CStampError QuotingError(std::u16string_view prefix, std::u16string_view text) {
  return {std::u16string(prefix) + u'"' + std::u16string(text) + u"\"."};
}

// The first four text rendering modes of PDF.
enum class TStampTextMode { Fill, Stroke, FillAndStroke, Invisible };

struct CStampTextStyle {
  static constexpr double kAutomaticSize = 0;

  bool isWinAnsi = false;
  std::u16string fontName;
  double fontSize = kAutomaticSize;
  TStampTextMode mode = TStampTextMode::Fill;
  double lineWidth = 1;
  DOC::CColor color{0, 0, 0};
  bool isUnderlined = false;
  // Whether the text holds fields such as {PageCount}.
  bool isFormat = false;
};

struct CSOpTextSpan {
  static constexpr size_t kNoLink = SIZE_MAX;

  CStampTextStyle style;
  std::u16string text;
  // Its index among the links of the stamp.
  size_t link = kNoLink;
  CFont* font = nullptr;
  // At the origin once it is measured, and in its place once it is drawn.
  CRect box;
};

struct CSOpTextLine {
  std::vector<CSOpTextSpan> spans;
  double width = 0;
  double height = 0;
};

// The operators of a stamp's content.

struct CSOpSave {};
struct CSOpRestore {};

struct CSOpTransform {
  CTransformMatrix matrix;
};

struct CSOpRectangle {
  bool isFilled = false;
  double opacity = 1;
  // Zeros stand for the whole stamp.
  CRect rect;
  double lineWidth = 1;
  DOC::CColor color{0, 0, 0};
};

struct CSOpImage {
  enum class TCompression { AsCreated, DCT, Flate, CCITTFax };

  ZEB::CStreamPtr source;
  CRect rect;
  TCompression compression = TCompression::AsCreated;
};

struct CSOpText {
  // Left to right, and top to bottom.
  enum class TAlignment { Start, Center, End };
  static constexpr double kNoAnchor = -1;

  CPoint anchor{kNoAnchor, kNoAnchor};
  TAlignment horizontal = TAlignment::Start;
  TAlignment vertical = TAlignment::Start;
  std::vector<CSOpTextLine> lines;
  // From the layout.
  CRect box;
  CTransformMatrix matrix;
};

using CStampOperator = std::variant<CSOpSave, CSOpRestore, CSOpTransform, CSOpRectangle, CSOpImage, CSOpText>;

struct CStampLink {
  std::string uri;
  // Four for each span; none if the area says it all.
  std::vector<CPoint> quadPoints;
  CRect area;
};

// One stamp: where it goes, what it shows, and the form that shows it.
struct CXOStamp {
  enum class TType { Annotation, Foreground, Background };
  enum class TScale { None, RelativeToA4, ShrinkRelativeToA4 };
  // Annotation flags (ISO 32000-1, 12.5.3).
  static constexpr int kPrint = 4, kNoView = 32, kReadOnly = 64, kLocked = 128;

  template <class Visit>
  void ForEachText(Visit visit) {
    for (CStampOperator& operation : operators) {
      if (auto* text = std::get_if<CSOpText>(&operation)) visit(*text);
    }
  }

  template <class Visit>
  void ForEachSpan(Visit visit) {
    ForEachText([&](CSOpText& text) {
      for (CSOpTextLine& line : text.lines) {
        for (CSOpTextSpan& span : line.spans) visit(span, text);
      }
    });
  }

  CRect GetBox() const { return {0, 0, width, height}; }

  CPageSet pages;
  // A negative coordinate counts from the right or the top.
  CPoint position;
  // 0 is taken from the content.
  double width = 0;
  double height = 0;
  bool isCentered = false;
  bool isInMiddle = false;
  TScale scale = TScale::None;
  bool autoOrientation = false;
  int rotation = 0;
  double opacity = 1;
  TType type = TType::Annotation;
  std::u16string name;
  int annotationFlags = kPrint | kReadOnly | kLocked;
  std::vector<CStampOperator> operators;
  std::vector<CStampLink> links;

  bool needsTransparency = false;
  // The input has a stamp of this name, whose form this one replaces.
  bool isExisting = false;
  CObjectPtr form;
  CObjectPtr record;
};

}  // namespace PDF
