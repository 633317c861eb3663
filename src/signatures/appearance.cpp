// SPDX-License-Identifier: Apache-2.0
#include "signatures/appearance.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>

#include "annotations/appearances/canvas.h"
#include "annotations/appearances/text_cursor.h"
#include "base/bytes.h"
#include "base/format.h"
#include "base/unicode.h"
#include "color/spaces/color_space.h"
#include "fonts/installed/installed_font_collection.h"
#include "fonts/installed/library.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_builder.h"
#include "pdf/content/generator/glyph_selector.h"
#include "pdf/objects/conversions.h"
#include "streams/file_stream.h"
#include "streams/memory_stream.h"
#include "streams/stream_error_handler.h"

namespace PDF {
namespace {

constexpr CFontWishes kEmbeddedSubset{.subset = true, .embed = true};
constexpr double kTextMargin = 4;
constexpr double kLineGap = 2;

constexpr size_t kMaxInstalledFontName = 79;

// The path of a font file, else the name of an installed font, without its blanks. A file that does not open is
// reported before the installed fonts are searched. A name holds a narrow caller's bytes, as a file name does; as the
// name of a face, those that are not UTF-8 read as Windows-1252.
CFont* MakeFont(CCreator& creator, std::u16string name) {
  const ZEB::CStreamPtr file =
      ZEB::MakeObject<ZEB::CFileStream>(std::u16string_view(name), ZEB::OpenMode::Read, creator.GetErrorContext());
  if (file->IsValid()) return creator.CreateFont(file, name, kIdentityH, kEmbeddedSubset);
  name = ZEB::PathToDisplay(name);
  std::erase(name, u' ');
  name.resize(std::min(name.size(), kMaxInstalledFontName));
  const CInstalledFont* face = CLibrary::GetInstance().GetInstalledFontCollection().FindFont(name);
  return face ? creator.CreateInstalledFont(*face, kIdentityH, kEmbeddedSubset) : nullptr;
}

CFont* MakeFont(CCreator& creator, const TQuarnelSignatureData::TFontProgram& program) {
  return creator.CreateFont(ZEB::MakeObject<ZEB::CMemoryStream>(std::span(*program)), {}, kIdentityH, kEmbeddedSubset);
}

// "U+" and at least four hexadecimal digits. The width of a field is the most digits that the formatter writes, so a
// character beyond the basic plane is formatted without one.
std::string NameCharacter(char32_t character) {
  return ZEB::FormatA(character > UINT16_MAX ? "U+%X" : "U+%04X", static_cast<int>(character));
}

// The characters of a signature's texts that its fonts lack, each reported once.
class CMissingGlyphs {
 public:
  explicit CMissingGlyphs(CCreator& creator) : m_creator(creator) {}

  // The generator shows a character that the font lacks as a bullet, a space or a question mark. The text is the
  // caller's, so the log names each such character, also where the log of a conversion takes only its messages, as
  // while a signature is made after the copy.
  void Report(CFont& font, std::u16string_view run) {
    const ZEB::CErrorLogging logging(m_creator.GetErrorContext());
    for (size_t position = 0; position < run.size();) {
      const char32_t character = ZEB::DecodeUtf16(run, position);
      CGlyphSelector selector(font, TTextKind::Unicode, CGlyphSelector::TPurpose::Measure, true);
      selector.Select(character);
      if (selector.IsComplete() || !m_reported.insert({&font, character}).second) continue;
      ZEB::ReportError(m_creator.GetErrorContext(), PDF_E_GLYPHMISSING,
                       {{"cid", NameCharacter(character)}, {"font", font.GetUntaggedNameW()}});
    }
  }

 private:
  CCreator& m_creator;
  std::set<std::pair<const CFont*, char32_t>> m_reported;
};

// Starts a line below the current one. A tab is followed by a position, as in "\t10,40;". A carriage return, alone or
// before a line feed, ends a line too. The font is selected only once there is something to show: the creator leaves
// out of the file a font from which no glyph is shown, so selecting one would name a resource that the output lacks.
void DrawTextBlock(CCanvas& canvas, CFont& font, double size, std::u16string_view text, CMissingGlyphs& missing) {
  constexpr size_t kMaxDigits = 9;
  bool selected = false;
  const auto show = [&](std::u16string_view run) {
    if (run.empty()) return;
    if (!std::exchange(selected, true)) {
      canvas.SetFont(&font);
      canvas.SetFontSize(size);
    }
    if (!canvas.ShowTextUnicode(run)) missing.Report(font, run);
  };
  canvas.MoveTextPosition(0, -size - kLineGap);
  for (CTextCursor cursor(text); !cursor.IsAtEnd();) {
    show(cursor.TakeUntil(u"\r\n\t"));
    if (cursor.ConsumeAny({u"\r\n", u"\r", u"\n"})) {
      canvas.MoveTextPosition(0, -size - kLineGap);
    } else if (cursor.Consume(u"\t")) {
      // What the text lacks of the position reads as 0.
      const int x = *cursor.TakeInteger(10, 0, kMaxDigits);
      cursor.Take(1);
      canvas.SetTextPosition(x, *cursor.TakeInteger(10, 0, kMaxDigits));
      cursor.Take(1);
    }
  }
}

struct CTextBlock {
  std::u16string text;
  CFont* font;
  double size;
};

// A single blank stands for no text.
bool IsDrawn(const std::u16string& text) { return !text.empty() && text != u" "; }

// A measure that is no finite number, or one below the least of its kind, has no place in content, where it would be
// written as something else or as an operand out of range, so that the signature would show nothing or no longer
// conform; the description is refused, naming the property.
bool IsMeasure(CCreator& creator, std::initializer_list<double> values, std::string_view property,
               double least = -HUGE_VAL) {
  if (std::ranges::all_of(values, [least](double value) { return std::isfinite(value) && value >= least; }))
    return true;
  ZEB::ReportError(creator.GetErrorContext(), ZEB_E_INVARG, {{"argument", property}});
  return false;
}

// The blocks that are drawn with their fonts, with the defaults filled in; nothing after a report. Without a name of
// its own, the lower block shares the upper one's font.
std::optional<std::vector<CTextBlock>> PrepareTexts(CCreator& creator, const TQuarnelSignatureData& description) {
  const std::u16string fontName1 = description.fontName1.empty() ? u"Arial" : description.fontName1;
  const std::u16string text1 = description.text1.empty() ? description.name : description.text1;
  const std::u16string text2 = description.text2.empty()
                                   ? u"Digitally signed by " + description.name + u"\nReason: " + description.reason +
                                         u"\nTime: " + description.date.FormatW(ZEB::TDateForm::Pdf)
                                   : description.text2;
  std::vector<CTextBlock> blocks;
  CFont* font1 = nullptr;
  if (IsDrawn(text1)) {
    if (!IsMeasure(creator, {description.fontSize1}, "FontSize1")) return std::nullopt;
    font1 = description.font1 ? MakeFont(creator, description.font1) : MakeFont(creator, fontName1);
    if (!font1) {
      ZEB::ReportError(creator.GetErrorContext(), PDF_E_UNKFONT, {{"name", "Font1"}});
      return std::nullopt;
    }
    blocks.push_back({text1, font1, description.fontSize1});
  }
  if (IsDrawn(text2)) {
    if (!IsMeasure(creator, {description.fontSize2}, "FontSize2")) return std::nullopt;
    CFont* font2 = description.font2                ? MakeFont(creator, description.font2)
                   : !description.fontName2.empty() ? MakeFont(creator, description.fontName2)
                   : font1                          ? font1
                                                    : MakeFont(creator, fontName1);
    if (!font2) {
      ZEB::ReportError(creator.GetErrorContext(), PDF_E_UNKFONT, {{"name", "Font2"}});
      return std::nullopt;
    }
    blocks.push_back({text2, font2, description.fontSize2});
  }
  return blocks;
}

void DrawTexts(CCanvas& canvas, CCreator& creator, const std::vector<CTextBlock>& blocks) {
  canvas.SetFill({0, 0, 0});
  canvas.SetTextPosition(kTextMargin, canvas.GetBox().y2);
  CMissingGlyphs missing(creator);
  for (const auto& [text, font, size] : blocks) DrawTextBlock(canvas, *font, size, text, missing);
}

bool DrawImage(CCanvas& canvas, CCreator& creator, const CPage& page, const TQuarnelSignatureData& description) {
  int orientation = 1;
  CImage image = creator.CreateImage(
      ZEB::MakeObject<ZEB::CFileStream>(std::u16string_view(description.imageFileName), ZEB::OpenMode::Read),
      &orientation);
  if (!image.IsImage()) {
    ZEB::ReportError(creator.GetErrorContext(), PDF_E_SIGABG,
                     {{"path", ZEB::PathToDisplay(description.imageFileName)}});
    return false;
  }
  const CRect box = canvas.GetBox();
  const CRect room = Inset(box, description.lineWidth);
  // A line of half the width or height or more leaves the picture no room, and fitted into less than none it would
  // be drawn turned over; the rectangle then shows no picture.
  if (room.GetWidth() <= 0 || room.GetHeight() <= 0) return true;
  // ISO 19005-2, 6.2.10.
  if (image.Has("SMask") && creator.GetPDFAIdentification().isPdfA &&
      creator.GetOutputIntentModel() == TOutputIntentModel::None && !page["Group"]["S"].EqualsName("Transparency")) {
    page.AddEntry("Group", MakeDictionary(
                               {{"S", MakeName("Transparency")},
                                {"CS", creator.GetOutputColorSpace(DOC::TColorSpaceFamily::eDeviceRGB)->GetObject()}}));
  }
  image.Compress();

  // The picture is fitted as it is shown: the orientations from 5 on exchange its width and height.
  constexpr int kFirstTransposedOrientation = 5;
  const bool isTransposed = orientation >= kFirstTransposedOrientation;
  const double shownWidth = isTransposed ? image.GetHeight() : image.GetWidth();
  const double shownHeight = isTransposed ? image.GetWidth() : image.GetHeight();
  const double scale = std::min(room.GetWidth() / shownWidth, room.GetHeight() / shownHeight);
  const double width = scale * shownWidth;
  const double height = scale * shownHeight;
  canvas.DrawXObject(image.GetObject(), (box.x2 - width) / 2, (box.y2 - height) / 2, width, height, orientation);
  return true;
}

CObjectPtr CreateLayer(CCreator& creator, const CRect& box, std::string_view content, const CObjectPtr& resources) {
  const CObjectPtr form = creator.CreateFormXObject(box);
  form.Encode(ZEB::AsBytes(content));
  if (resources) form.AddEntry("Resources", resources);
  return form;
}

CObjectPtr CreateBlankLayer(CCreator& creator) {
  return CreateLayer(creator, {0, 0, 100, 100}, "% DSBlank\n",
                     creator.GetPDFAIdentification().part >= 2 ? MakeDictionary() : CObjectPtr());
}

// A form that paints others, in their order.
CObjectPtr CreateHolder(CCreator& creator, const CRect& box, std::initializer_list<CDictionaryEntry> layers) {
  std::string content;
  for (const auto& [name, layer] : layers) content += "q 1 0 0 1 0 0 cm /" + std::string(name) + " Do Q\n";
  return CreateLayer(creator, box, content, MakeDictionary({{"XObject", MakeDictionary(layers)}}));
}

}  // namespace

std::optional<CObjectPtr> CreateSignatureAppearance(CCreator& creator, const CPage& page,
                                                    const TQuarnelSignatureData& description) {
  const CRect& rect = description.rect;
  if (!IsMeasure(creator, {rect.x1, rect.y1, rect.x2, rect.y2}, "Rect")) return std::nullopt;
  // PDF/A-1 wants an appearance even for a widget that cannot be seen.
  if (rect.GetWidth() == 0 || rect.GetHeight() == 0)
    return creator.GetPDFAIdentification().part == 1 ? CreateBlankLayer(creator) : CObjectPtr();

  if (!IsMeasure(creator, {description.lineWidth}, "LineWidth", 0)) return std::nullopt;
  const std::optional<std::vector<CTextBlock>> texts = PrepareTexts(creator, description);
  if (!texts) return std::nullopt;
  CCanvas canvas(creator, description.rect);
  const CRect box = canvas.GetBox();
  canvas.SaveGraphicsState();
  // The line style is written whole, also where it equals the initial one.
  canvas.InvalidateState();
  canvas.SetLineWidth(description.lineWidth);
  canvas.SetLineJoin(0);
  canvas.FlushState();
  canvas.SetLineCap(0);
  canvas.SetMiterLimit(4);
  canvas.SetDash({}, 0);
  canvas.FlushState();
  if (!description.imageFileName.empty()) {
    if (!DrawImage(canvas, creator, page, description)) return std::nullopt;
  } else if (description.fillColor.IsSet() || description.strokeColor.IsSet()) {
    const bool fill = canvas.SetFill(description.fillColor);
    const bool stroke = canvas.SetStroke(description.strokeColor);
    canvas.AppendRect(box);
    canvas.Paint(fill, stroke);
  }
  if (!texts->empty()) DrawTexts(canvas, creator, *texts);
  canvas.RestoreGraphicsState();

  const CObjectPtr frame = CreateHolder(creator, box, {{"n0", CreateBlankLayer(creator)}, {"n2", canvas.FinishForm()}});
  const CObjectPtr top = CreateHolder(creator, box, {{"FRM", frame}});
  const int rotation = NormalizeRotation(page.GetRotate());
  top.AddEntry("Matrix", MakeMatrixArray(rotation == 180 ? GetQuarterTurn(rotation, box.x2, box.y2)
                                                         : GetQuarterTurn(rotation, box.y2, box.x2)));
  return top;
}

}  // namespace PDF
