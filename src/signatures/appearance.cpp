#include "signatures/appearance.h"

#include <algorithm>
#include <string>

#include "annotations/appearances/canvas.h"
#include "annotations/appearances/text_cursor.h"
#include "base/bytes.h"
#include "color/spaces/color_space.h"
#include "fonts/installed/installed_font_collection.h"
#include "fonts/installed/library.h"
#include "fonts/pdf/font_builder.h"
#include "pdf/objects/conversions.h"
#include "streams/file_stream.h"
#include "streams/memory_stream.h"

namespace PDF {
namespace {

constexpr CFontWishes kEmbeddedSubset{.subset = true, .embed = true};
constexpr double kTextMargin = 4;
constexpr double kLineGap = 2;

// The name is the path of a font file, or that of an installed font.
CFont* MakeFont(CCreator& creator, const TQuarnelSignatureData::TFontProgram& program, std::u16string name) {
  if (program)
    return creator.CreateFont(ZEB::MakeObject<ZEB::CMemoryStream>(std::span(*program)), {}, kIdentityH,
                              kEmbeddedSubset);
  const ZEB::CStreamPtr file = ZEB::MakeObject<ZEB::CFileStream>(std::u16string_view(name), ZEB::OpenMode::Read);
  if (file->IsValid()) return creator.CreateFont(file, name, kIdentityH, kEmbeddedSubset);
  std::erase(name, u' ');
  const CInstalledFont* face = CLibrary::GetInstance().GetInstalledFontCollection().FindFont(name);
  return face ? creator.CreateInstalledFont(*face, kIdentityH, kEmbeddedSubset) : nullptr;
}

// Starts a line below the current one. A tab is followed by a position, as in "\t10,40;".
void DrawTextBlock(CCanvas& canvas, CFont& font, double size, std::u16string_view text) {
  constexpr size_t kMaxDigits = 9;
  canvas.SetFont(&font);
  canvas.SetFontSize(size);
  canvas.MoveTextPosition(0, -size - kLineGap);
  for (CTextCursor cursor(text); !cursor.IsAtEnd();) {
    canvas.ShowTextUnicode(cursor.TakeUntil(u"\r\n\t"));
    if (cursor.ConsumeAny({u"\r\n", u"\r", u"\n"})) {
      canvas.MoveTextPosition(0, -size - kLineGap);
    } else if (cursor.Consume(u"\t")) {
      const int x = *cursor.TakeInteger(10, 0, kMaxDigits);
      cursor.Take(1);
      canvas.SetTextPosition(x, *cursor.TakeInteger(10, 0, kMaxDigits));
      cursor.Take(1);
    }
  }
}

bool DrawTexts(CCanvas& canvas, CCreator& creator, const TQuarnelSignatureData& description) {
  const auto orElse = [](const std::u16string& text, const std::u16string& fallback) {
    return text.empty() ? fallback : text;
  };
  const std::u16string fontName1 = orElse(description.fontName1, u"Arial");
  const struct {
    std::string_view label;
    std::u16string text;
    TQuarnelSignatureData::TFontProgram program;
    std::u16string fontName;
    double size;
  } blocks[] = {
      {"Font1", orElse(description.text1, description.name), description.font1, fontName1, description.fontSize1},
      {"Font2",
       orElse(description.text2, u"Digitally signed by " + description.name + u"\nReason: " + description.reason +
                                     u"\nTime: " + description.date.FormatW(ZEB::TDateForm::Pdf)),
       description.font2 || !description.fontName2.empty() ? description.font2 : description.font1,
       orElse(description.fontName2, fontName1), description.fontSize2},
  };

  canvas.SetFill({0, 0, 0});
  canvas.SetTextPosition(kTextMargin, canvas.GetBox().y2);
  for (const auto& [label, text, program, fontName, size] : blocks) {
    // A single blank stands for no text.
    if (text.empty() || text == u" ") continue;
    CFont* font = MakeFont(creator, program, fontName);
    if (!font) {
      ZEB::ReportError(creator.GetErrorContext(), PDF_E_UNKFONT, {{"name", label}});
      return false;
    }
    DrawTextBlock(canvas, *font, size, text);
  }
  return true;
}

bool DrawImage(CCanvas& canvas, CCreator& creator, const CPage& page, const TQuarnelSignatureData& description) {
  CImage image = creator.CreateImage(
      ZEB::MakeObject<ZEB::CFileStream>(std::u16string_view(description.imageFileName), ZEB::OpenMode::Read));
  if (!image.IsImage()) {
    ZEB::ReportError(creator.GetErrorContext(), PDF_E_SIGABG, {{"path", description.imageFileName}});
    return false;
  }
  // ISO 19005-2, 6.2.10.
  if (image.Has("SMask") && creator.GetPDFAIdentification().isPdfA &&
      creator.GetOutputIntentModel() == TOutputIntentModel::None && !page["Group"].Has("CS")) {
    page.AddEntry("Group", MakeDictionary(
                               {{"S", MakeName("Transparency")},
                                {"CS", creator.GetOutputColorSpace(DOC::TColorSpaceFamily::eDeviceRGB)->GetObject()}}));
  }
  image.Compress();

  const CRect box = canvas.GetBox();
  const CRect room = Inset(box, description.lineWidth);
  const double scale = std::min(room.GetWidth() / image.GetWidth(), room.GetHeight() / image.GetHeight());
  const double width = scale * image.GetWidth();
  const double height = scale * image.GetHeight();
  canvas.DrawXObject(image.GetObject(), (box.x2 - width) / 2, (box.y2 - height) / 2, width, height);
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
  // PDF/A-1 wants an appearance even for a widget that cannot be seen.
  if (description.rect.GetWidth() == 0 || description.rect.GetHeight() == 0)
    return creator.GetPDFAIdentification().part == 1 ? CreateBlankLayer(creator) : CObjectPtr();

  CCanvas canvas(creator, description.rect);
  const CRect box = canvas.GetBox();
  canvas.SaveGraphicsState();
  canvas.SetLineWidth(description.lineWidth);
  canvas.SetMiterLimit(4);
  if (!description.imageFileName.empty()) {
    if (!DrawImage(canvas, creator, page, description)) return std::nullopt;
  } else if (description.fillColor.IsSet() || description.strokeColor.IsSet()) {
    const bool fill = canvas.SetFill(description.fillColor);
    const bool stroke = canvas.SetStroke(description.strokeColor);
    canvas.AppendRect(box);
    canvas.Paint(fill, stroke);
  }
  if (!DrawTexts(canvas, creator, description)) return std::nullopt;
  canvas.RestoreGraphicsState();

  const CObjectPtr frame = CreateHolder(creator, box, {{"n0", CreateBlankLayer(creator)}, {"n2", canvas.FinishForm()}});
  const CObjectPtr top = CreateHolder(creator, box, {{"FRM", frame}});
  const int rotation = NormalizeRotation(page.GetRotate());
  top.AddEntry("Matrix", MakeMatrixArray(rotation == 180 ? GetQuarterTurn(rotation, box.x2, box.y2)
                                                         : GetQuarterTurn(rotation, box.y2, box.x2)));
  return top;
}

}  // namespace PDF
