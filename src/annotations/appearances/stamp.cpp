// SPDX-License-Identifier: Apache-2.0
#include <string>

#include "annotations/appearances/canvas.h"
#include "annotations/stamp_annotation.h"
#include "base/format.h"
#include "base/trace.h"
#include "pdf/document/document.h"
#include "pdf/objects/conversions.h"

namespace PDF {
namespace {

// Builds the normal appearance of a stamp annotation: an image stretched over its rectangle, or a
// text in a rounded frame filled with a gradient. CreateAppearance keeps an appearance that is
// already there and changes just its opacity. Otherwise it looks up a form in the document's named
// objects under the key from GetFormKey, and CreateStampForm draws one if that entry is still
// empty. A text form has a box of its own size, which a viewer scales to the annotation's
// rectangle. A new property that changes the look of a form has to enter the key too.
constexpr double kHeight = 50;

CObjectPtr MakeIntegers(int first, int second) { return MakeArray({MakeInteger(first), MakeInteger(second)}); }

// From the second colour at the start of the axis to the first at its end.
CObjectPtr CreateGradientPattern(CFile& file, const CRect& axis, const DOC::CColor& first, const DOC::CColor& second) {
  // An exponential function with N = 1 blends linearly from C0 to C1. Both colours need three
  // components, because the shading below is in DeviceRGB.
  const CObjectPtr ramp = file.CreateIndirectObject(MakeDictionary({{"C0", first.ToArray()},
                                                                    {"C1", second.ToArray()},
                                                                    {"Domain", MakeIntegers(0, 1)},
                                                                    {"FunctionType", MakeInteger(2)},
                                                                    {"N", MakeInteger(1)}}));
  // Encode [1 0] feeds the ramp backwards: at 0.25 along the axis the ramp gets 0.75, which is a
  // quarter of the first colour and three quarters of the second. Bounds is empty because a single
  // function is stitched.
  const CObjectPtr reversed = file.CreateIndirectObject(MakeDictionary({{"Bounds", MakeArray()},
                                                                        {"Domain", MakeIntegers(0, 1)},
                                                                        {"Encode", MakeIntegers(1, 0)},
                                                                        {"FunctionType", MakeInteger(3)},
                                                                        {"Functions", MakeArray({ramp})}}));
  // Coords takes the corners of the rectangle as start and end point, so the colours run
  // diagonally. Extend goes on with the end colours beyond both points, so that no part of the
  // frame stays unpainted.
  const CObjectPtr shading =
      file.CreateIndirectObject(MakeDictionary({{"Coords", MakeRectArray(axis)},
                                                {"ColorSpace", MakeName("DeviceRGB")},
                                                {"Function", reversed},
                                                {"Extend", MakeArray({MakeBoolean(true), MakeBoolean(true)})},
                                                {"ShadingType", MakeInteger(2)}}));
  return file.CreateIndirectObject(MakeDictionary({{"Type", MakeName("Pattern")},
                                                   {"Matrix", MakeMatrixArray({})},
                                                   {"PatternType", MakeInteger(2)},
                                                   {"Shading", shading}}));
}

// CA applies to strokes and ca to fills, so each state sets both to the same opacity.
void AddStampExtGStates(CFile& file, const CObjectPtr& resources) {
  const auto create = [&](double opacity) {
    return file.CreateIndirectObject(MakeDictionary({{"AIS", MakeBoolean(false)},
                                                     {"BM", MakeName("Normal")},
                                                     {"CA", MakeReal(opacity)},
                                                     {"Type", MakeName("ExtGState")},
                                                     {"ca", MakeReal(opacity)}}));
  };
  resources.AddEntry("ExtGState", MakeDictionary({{"GS0", create(0.85)}, {"GS1", create(1)}}));
}

// Runs counterclockwise from the bottom edge and ends where it began. Each corner curve has its
// start as first control point and the corner itself as second. The rectangle has to be at least
// twice the radius, 14, in both directions, or the straight edges would run backwards.
void DrawRoundedFrame(CCanvas& canvas, const CRect& rect) {
  constexpr double kRadius = 7;
  const auto [left, bottom, right, top] = rect;
  canvas.MoveTo(left + kRadius, bottom);
  canvas.LineTo(right - kRadius, bottom);
  canvas.CurveTo(right - kRadius, bottom, right, bottom, right, bottom + kRadius);
  canvas.LineTo(right, top - kRadius);
  canvas.CurveTo(right, top - kRadius, right, top, right - kRadius, top);
  canvas.LineTo(left + kRadius, top);
  canvas.CurveTo(left + kRadius, top, left, top, left, top - kRadius);
  canvas.LineTo(left, bottom + kRadius);
  canvas.CurveTo(left, bottom + kRadius, left, bottom, left + kRadius, bottom);
  canvas.FillStrokePath();
}

CObjectPtr DrawTextStamp(CDocument& document, std::u16string_view text, TStampColorScheme scheme) {
  const auto [light, lighter, frameColor, textColor] = GetStampPalette(scheme);
  // The canvas starts without a box, since the width is known only after the text has been
  // measured. FinishForm gets the real one.
  CCanvas canvas(document, {});
  canvas.SetFont(document.CreateSimpleFont(u"Helvetica-BoldOblique", "WinAnsiEncoding"));
  canvas.SetFontSize(30);
  // Needs the font and size set above. The text starts at x = 9, so of the 22 extra units 13
  // remain on its right: a text 100 wide gives a box of 122 and ends at 109.
  const CRect box(0, 0, canvas.GetTextWidth(text) + 22, kHeight);

  const CObjectPtr gradient = CreateGradientPattern(*document.GetFile(), box, light, lighter);
  canvas.GetResources().AddEntry("Pattern", MakeDictionary({{"P0", gradient}}));
  canvas.SetFillColorSpace(document.GetDeviceColorSpace(DOC::TColorSpaceFamily::ePattern));
  canvas.SetFillColor({}, gradient);
  const bool isTranslucent = AllowsTransparency(document);
  if (isTranslucent) {
    AddStampExtGStates(*document.GetFile(), canvas.GetResources().GetObject());
    canvas.SetExtGState("GS0");
  }
  canvas.SetStroke(frameColor);
  DrawRoundedFrame(canvas, Inset(box, 3));
  // Back to full opacity, so that only the frame and its gradient let the page show through, not
  // the letters.
  if (isTranslucent) canvas.SetExtGState("GS1");

  canvas.SetFill(textColor);
  canvas.BeginText();
  canvas.SetTextPosition(9, 13);
  canvas.ShowTextUnicode(text);
  return canvas.FinishForm(box);
}

// Returns null if the number does not lead to an image stream; CreateStampForm passes that on and
// no appearance is set. The image fills the rectangle whatever its own proportions.
CObjectPtr DrawImageStamp(CDocument& document, int objectNumber, const CRect& rect) {
  const CObjectPtr image = document.GetFile()->GetObject(objectNumber);
  if (!image.IsStream() || !image["Subtype"].EqualsName("Image")) {
    ZEB::TraceDebug(kAnnotationComponent, "Failed to create image stamp appearance.");
    return {};
  }
  CCanvas canvas(document, rect);
  canvas.DrawXObject(image, 0, 0, rect.GetWidth(), rect.GetHeight());
  return canvas.FinishForm();
}

CObjectPtr CreateStampForm(const CStampAnnotation& stamp) {
  CDocument& document = *stamp.GetDocument();
  CFile& file = *document.GetFile();
  const CRect& rect = stamp.GetRect();
  CObjectPtr form = stamp.GetImageObjectNumber() > 0
                        ? DrawImageStamp(document, stamp.GetImageObjectNumber(), rect)
                        : DrawTextStamp(document, stamp.GetDisplayText(), stamp.GetColorScheme());
  if (!form) return {};
  form.DeleteEntry("Type");
  form.AddEntry("Name", MakeName("FRM"));
  if (AllowsTransparency(document))
    form.AddEntry("Group",
                  file.CreateIndirectObject(MakeDictionary(
                      {{"CS", MakeName("DeviceRGB")}, {"S", MakeName("Transparency")}, {"Type", MakeName("Group")}})));
  if (stamp.GetOpacity() < 1) form = WrapWithOpacity(file, form, stamp.GetOpacity());

  // Comes after the wrapping, so that the rotation goes on the form that is returned and not on
  // one nested inside it.
  form.DeleteEntry("Matrix");
  if (stamp.GetRotation() != 0)
    form.AddEntry("Matrix", MakeMatrixArray(GetQuarterTurn(stamp.GetRotation(), rect.GetWidth(), rect.GetHeight())));
  return form;
}

// Stamps that look the same share their form.
std::string GetFormKey(const CStampAnnotation& stamp) {
  // The size is part of the look of an image, whose form takes its box from the rectangle. The box
  // of a text form follows from the text, so the text and scheme are enough. Image object 12 at
  // 100 by 50, opaque and unrotated, gives STAMP_Image12_100.000000_50.000000_1.000000_0.
  const std::string look =
      stamp.GetImageObjectNumber() > 0
          ? ZEB::FormatA("Image%d_%f_%f", stamp.GetImageObjectNumber(), stamp.GetRect().GetWidth(),
                         stamp.GetRect().GetHeight())
          : ZEB::FormatA("Text%d_%s", static_cast<int>(stamp.GetColorScheme()), stamp.GetDisplayText());
  return ZEB::FormatA("STAMP_%s_%f_%d", look, stamp.GetOpacity(), stamp.GetRotation());
}

// Changes the graphics state R0 in place where there is one, even when the opacity goes back to 1.
// Without R0, an opaque stamp keeps its appearance as it is and a translucent one is wrapped.
CObjectPtr UpdateOpacity(CFile& file, const CObjectPtr& appearance, double opacity) {
  const CObjectPtr state = appearance["Resources"]["ExtGState"]["R0"];
  if (!state) return opacity < 1 ? WrapWithOpacity(file, appearance, opacity) : appearance;
  state.AddEntry("CA", MakeReal(opacity));
  state.AddEntry("ca", MakeReal(opacity));
  appearance.SetDirty();
  return appearance;
}

}  // namespace

bool CStampAnnotation::CreateAppearance(TAppearanceKind, TAppearanceState state, TAppearanceFonts) {
  if (!GetDocument()) return false;
  if (const CObjectPtr existing = GetAppearance(TAppearanceKind::Normal)) {
    SetAppearance(TAppearanceKind::Normal, state, UpdateOpacity(*GetDocument()->GetFile(), existing, GetOpacity()));
    return true;
  }

  // Has to come before GetFormKey, which reads the display text and the scheme that are filled in
  // here.
  if (m_imageObjectNumber == 0 && m_displayText.empty()) {
    const CStandardStamp* standard = PDF::GetStandardStamp(m_standardStamp);
    if (!standard) {
      ZEB::TraceError(kAnnotationComponent, "Failed to create appearance stream for stamp with non-standard name");
      return false;
    }
    SetDisplayText(standard->text, standard->scheme);
  }
  // A reference into the named objects, so that the assignment below also stores the form for
  // later stamps. If drawing fails, the entry stays null and the next call tries again.
  CObjectPtr& form = GetDocument()->GetNamedObjects()[GetFormKey(*this)];
  if (!form) form = CreateStampForm(*this);
  if (form) SetAppearance(TAppearanceKind::Normal, state, form);
  return static_cast<bool>(form);
}

}  // namespace PDF
