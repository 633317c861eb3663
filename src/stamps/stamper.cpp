// SPDX-License-Identifier: Apache-2.0
#include "stamps/stamper.h"

#include <algorithm>
#include <optional>

#include "base/bytes.h"
#include "base/trace.h"
#include "base/unicode.h"
#include "color/spaces/color_space.h"
#include "fonts/installed/installed_font_collection.h"
#include "fonts/installed/library.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_builder.h"
#include "pdf/document/metadata/metadata.h"
#include "pdf/objects/conversions.h"
#include "stamps/content.h"
#include "stamps/description/parser.h"
#include "stamps/description/text_formatter.h"
#include "stamps/layout.h"
#include "stamps/page_stamper.h"
#include "streams/buffer_stream.h"
#include "streams/file_stream.h"

namespace PDF {
namespace {

// Builds each described stamp as a form in the output document, has the forms placed on pages, and
// records them in the catalog so that a later run can find them by name. PrepareStamps opens the
// records of input and output, parses the description, then binds, lays out and draws every stamp.
// StampPage then works from the finished list, and RecordStamps writes the records last, because
// it depends on what was copied and placed. When copying, Substitute maps input objects to their
// replacements, so references copied afterwards lead to the new ones. All of this shares m_run,
// which ResetStamps empties before the next conversion.
constexpr std::string_view kPieceName = "Norvane";

// Records are accepted with the form under either key, and X wins if both exist. BindForm itself
// writes only X.
CObjectPtr GetForm(const CObjectPtr& record) { return record.Has("X") ? record["X"] : record["XObject"]; }

// An entry of any other type is replaced by an empty dictionary. The holder is marked dirty even
// if nothing was added, since callers go on to change the dictionary they get back.
CObjectPtr GetOrAdd(const CObjectPtr& dictionary, std::string_view key) {
  if (!dictionary[key].IsDictionary()) dictionary.AddEntry(key, MakeDictionary());
  dictionary.SetDirty();
  return dictionary[key];
}

// A side of 0 is taken from the content.
void SettleSide(double& side, double ofContent) {
  // With content 120 wide, a side of 0 becomes 120, while a side of 100 stays 100 and is only
  // traced.
  if (side == 0)
    side = ofContent;
  else if (side < ofContent)
    ZEB::TraceInfo(kStamperComponent, "Stamp size too small for content");
}

}  // namespace

CStamper::CRecords CStamper::CRecords::Of(const CDocument& document) {
  // A document without stamp records gives empty pointers here; OpenRecords creates the
  // dictionaries that the output lacks.
  const CObjectPtr data = document.GetCatalog()["PieceInfo"][kPieceName]["Private"];
  return {data["Stamps"], data["Fonts"]};
}

CStamper::CStamper(ZEB::IErrorContext* context) : CDocumentCopierT(context), m_creator(context) {
  SetOutputDocument(&m_creator);
}

// m_creator is a member and is destroyed before the base class, so the base must let go of it
// first.
CStamper::~CStamper() { SetOutputDocument(nullptr); }

bool CStamper::PrepareStamps(TStampMode mode) {
  // A second call is refused while stamps of an earlier one remain, even if that one failed;
  // ResetStamps clears them.
  if (!GetInput().IsOpen() || !m_creator.IsOpen() || !m_run.description || !m_run.stamps.empty()) return false;
  m_mode = mode;
  OpenRecords();

  std::optional<std::u16string> failure;
  // A failing stamp does not stop the others from being prepared, but only the last message is
  // kept: if the second and the fifth fail, the fifth is reported. Exceptions other than
  // CStampError pass through.
  const auto attempt = [&](auto step) {
    try {
      step();
    } catch (const CStampError& error) {
      failure = error.message;
    }
  };
  attempt([&] { ReadDescription(); });
  for (CXOStamp& stamp : m_run.stamps) attempt([&] { PrepareStamp(stamp); });

  if (failure) {
    ZEB::ReportError(GetErrorContext(), PDF_STMP_E_PS, {{"msg", *failure}});
    ZEB::TraceError(kStamperComponent, "%S", *failure);
    return false;
  }
  m_run.description = nullptr;
  return true;
}

void CStamper::OpenRecords() {
  m_run.input = CRecords::Of(GetInput());
  if (IsInPlace()) m_run.output = CRecords::Of(m_creator);
  // Both dictionaries must be indirect objects in the output, because Substitute maps by object
  // number. It runs here, before pages are copied, so that no reference to the input's records
  // brings the old ones along.
  for (const auto member : {&CRecords::stamps, &CRecords::fonts}) {
    CObjectPtr& output = m_run.output.*member;
    if (!output.IsDictionary()) output = m_creator.GetFile()->CreateIndirectObject(MakeDictionary());
    output.Load();
    if (!IsInPlace()) Substitute(m_run.input.*member, output);
  }
}

void CStamper::ReadDescription() {
  try {
    m_run.stamps = ParseStampDescription(m_run.description);
  } catch (const CStampError& error) {
    throw CStampError{u"Invalid XML stamp file" + (error.message.empty() ? u"." : u": " + error.message)};
  }
}

// The order matters: binding may supply the sides from an earlier form, placeholders must be
// expanded and fonts known before the text is measured, and the sides must be settled before they
// go into BBox.
void CStamper::PrepareStamp(CXOStamp& stamp) {
  BindForm(stamp);
  stamp.ForEachSpan([&](CSOpTextSpan& span, const CSOpText&) {
    if (span.style.isFormat) span.text = FormatStampText(span.text, GetInput().GetPageCount());
  });
  stamp.ForEachSpan([&](CSOpTextSpan& span, const CSOpText&) { span.font = GetFont(span.style); });

  const CRect extent = LayOutStamp(stamp, m_creator);
  SettleSide(stamp.width, extent.x2);
  SettleSide(stamp.height, extent.y2);
  if (!stamp.form.Has("BBox")) stamp.form.AddEntry("BBox", MakeRectArray(stamp.GetBox()));

  GenerateStampContent(stamp, m_creator);
  if (stamp.needsTransparency) stamp.form.AddEntry("Group", MakeTransparencyGroup());
  stamp.form.Flush();
}

// Gives the stamp its form and its record. They take the place of those of an earlier stamp of that name.
void CStamper::BindForm(CXOStamp& stamp) {
  const std::string key = ZEB::WideToAnsi(stamp.name);
  const CObjectPtr earlierRecord = key.empty() ? CObjectPtr() : m_run.input.stamps[key];
  const CObjectPtr earlierForm = GetForm(earlierRecord);
  stamp.isExisting = earlierForm.IsStream();
  if (stamp.isExisting) {
    // When copying, an earlier box 200 wide only fills in a width of 0, and a described width of
    // 150 stands. In place, 200 is used regardless, which matches the BBox that PrepareStamp
    // leaves on the existing form.
    const CRect box = ReadRect(earlierForm["BBox"]);
    if (stamp.width == 0 || IsInPlace()) stamp.width = box.GetWidth();
    if (stamp.height == 0 || IsInPlace()) stamp.height = box.GetHeight();
  } else if (stamp.pages.IsEmpty()) {
    // A stamp without pages can only update an earlier one. One without a name has no key to look
    // up, so it always needs pages.
    throw CStampError{u"Stamp not used: No pages configured and no existing stamp named \"" + stamp.name +
                      u"\" found."};
  }

  if (stamp.isExisting && IsInPlace()) {
    // The form object itself is reused, so pages that already draw it show the new content without
    // being changed.
    stamp.record = m_run.output.stamps[key];
    stamp.form = GetForm(stamp.record);
  } else {
    stamp.form = m_creator.GetFile()->CreateIndirectObject(MakeDictionary({{"Subtype", MakeName("Form")}}));
    if (stamp.isExisting) Substitute(earlierForm, stamp.form);
    // An unnamed stamp gets a form but no record: later runs cannot find it, and it skips
    // UpdateDate.
    if (!key.empty()) m_run.output.stamps.AddEntry(key, stamp.record = MakeDictionary({{"X", stamp.form}}));
  }
  GetOrAdd(stamp.form, "Resources");
  if (stamp.record) UpdateDate(stamp, earlierRecord);
}

// The annotations of a stamp share one date object with its record.
void CStamper::UpdateDate(const CXOStamp& stamp, const CObjectPtr& earlierRecord) {
  // An existing stamp gets a new date only if its earlier record had one; a new stamp gets one
  // only if it is an annotation.
  if (stamp.isExisting ? !earlierRecord.Has("M") : stamp.type != CXOStamp::TType::Annotation) return;
  const CObjectPtr now = MakeDateString(ZEB::CDate::Now());
  if (const CObjectPtr date = stamp.record["M"]) {
    // The value is changed inside the shared object, so annotations that refer to it follow. When
    // copying, the record is new and has no date yet; a new object is made below and mapped over
    // the input's for the same effect.
    date.SetValueObject(now);
    date.Flush();
    return;
  }
  stamp.record.AddEntry("M", m_creator.GetFile()->CreateIndirectObject(now));
  if (stamp.isExisting) Substitute(earlierRecord["M"], stamp.record["M"]);
}

CFont* CStamper::GetFont(const CStampTextStyle& style) {
  // The reference points into the map, so assigning to it caches the font. If the search throws,
  // the entry stays null and the next request for that style searches again.
  CFont*& font = m_run.fonts[{style.fontName, style.isWinAnsi}];
  if (font) return font;

  std::u16string name = style.fontName;
  // Read rather than mapped, as an installed face is: the program lives until the file is saved, and another program
  // may cut the font file meanwhile.
  ZEB::CStreamPtr data = name.empty() ? nullptr : ZEB::MakeObject<ZEB::CFileStream>(name, ZEB::OpenMode::Read);
  if (!ZEB::IsUsable(data)) {
    // The name did not open as a file, so it is looked up among installed fonts without its
    // spaces: "Times New Roman" becomes "TimesNewRoman". An empty name means Arial.
    std::erase(name, u' ');
    const CInstalledFont* face =
        CLibrary::GetInstance().GetInstalledFontCollection().FindFont(name.empty() ? u"Arial" : name);
    data = face ? face->OpenStream() : nullptr;
    if (face) name = face->GetName();
  }
  if (ZEB::IsUsable(data))
    font = style.isWinAnsi ? GetRecordedFont(data, name)
                           : m_creator.CreateFont(data, name, kIdentityH, {.subset = true, .embed = true});
  if (!font) throw QuotingError(u"Unable to find font ", style.fontName);
  return font;
}

// WinAnsi fonts are embedded whole, so that later runs can use them too.
CFont* CStamper::GetRecordedFont(const ZEB::CStreamPtr& data, std::u16string_view name) {
  const std::unique_ptr<CFontProgram> program = CFontProgram::Create(*data, name);
  if (!program) return nullptr;
  // The records are keyed by the PostScript name in UTF-8; a name that has none is not recorded.
  const std::optional<std::string> fontName = ZEB::Utf16ToUtf8(program->GetFontName());
  const std::string key = fontName ? *fontName + '-' + std::string(kWinAnsiEncoding) : std::string();

  // The output's records are tried first, then, when copying, a copy of the input's font. If
  // neither yields a usable font, a new one is embedded and recorded under the key.
  CObjectPtr recorded = key.empty() ? CObjectPtr() : m_run.output.fonts[key];
  if (!recorded && !key.empty() && !IsInPlace()) recorded = Copy(m_run.input.fonts[key]);
  if (CFont* font = recorded ? CFont::Create(m_creator, recorded) : nullptr) return font;

  CFont* font = m_creator.CreateFont(data, name, kWinAnsiEncoding, {.embed = true});
  if (font && !key.empty()) m_run.output.fonts.AddEntry(key, font->GetObject());
  return font;
}

void CStamper::StampPage(int pageNumber, const CObjectPtr& page) {
  if (m_run.stamps.empty()) return;
  CPageStamper pageStamper(*this, page);
  for (const CXOStamp& stamp : m_run.stamps) {
    // Page ranges are resolved against the input's page count. The flags below are set only for
    // stamps that reach a page, and they decide the wording of the history event.
    if (!stamp.pages.Contains(pageNumber, GetInput().GetPageCount())) continue;
    (stamp.isExisting ? m_run.modifiedExisting : m_run.createdNew) = true;
    pageStamper.Place(stamp);
  }
  pageStamper.Finish();
}

void CStamper::StampAllPages() {
  for (int number = 1; number <= m_creator.GetPageCount(); ++number) {
    const CPage page = m_creator.GetPage(number);
    {
      // The inner scope ends the guard, and with it flushes the page, before ReleasePage is
      // called.
      const CObjectLockGuard guard(page.GetObject(), CObjectLockGuard::Then::Flush);
      StampPage(number, page.GetObject());
    }
    m_creator.ReleasePage(page);
  }
}

void CStamper::RecordStamps() {
  // Nothing is recorded in this case, not even stamps placed in the same run.
  if (m_removesLegacyStamps && !m_run.foundLegacy) {
    ZEB::TraceError(kStamperComponent, "No legacy stamps found to remove.");
    return;
  }
  if (!HasStamps()) return;
  if (!IsInPlace()) CarryOverRecords();
  WriteRecords();
  m_creator.SetModified();

  std::u16string parameters = m_run.createdNew ? u"Created new stamps" : u"";
  if (m_run.createdNew && m_run.modifiedExisting) parameters += u'\n';
  if (m_run.modifiedExisting) parameters += u"Modified existing stamps";
  if (!parameters.empty()) m_creator.GetMetadata().AddHistoryEvent(u"stamped", parameters);
}

// Those of earlier runs whose forms and fonts are still in use.
void CStamper::CarryOverRecords() {
  for (const auto& [key, record] : m_run.input.stamps.Entries()) {
    // A form counts as in use if the output has an object mapped to it. That includes forms
    // replaced in this run: the copied record then refers to the new form and date through the
    // mapping.
    if (FindInOutput(GetForm(record))) m_run.output.stamps.AddEntry(key, Copy(record));
  }
  for (const auto& [key, font] : m_run.input.fonts.Entries()) {
    if (const CObjectPtr copy = FindInOutput(font)) m_run.output.fonts.AddEntry(key, copy);
  }
}

void CStamper::WriteRecords() {
  const auto& [stamps, fonts] = m_run.output;
  stamps.Unlock();
  fonts.Unlock();
  // With nothing to record, the catalog is left without a PieceInfo entry of ours.
  if (stamps.GetSize() == 0 && fonts.GetSize() == 0) return;

  const CObjectPtr pieces = GetOrAdd(m_creator.GetCatalog(), "PieceInfo");
  if (!pieces[kPieceName].IsDictionary())
    pieces.AddEntry(kPieceName, m_creator.GetFile()->CreateIndirectObject(MakeDictionary()));
  const CObjectPtr piece = pieces[kPieceName];
  piece.AddEntry("LastModified", MakeDateString(ZEB::CDate::Now()));
  const CObjectPtr data = GetOrAdd(piece, "Private");
  data.AddEntry("Stamps", stamps);
  data.AddEntry("Fonts", fonts);
  for (const CObjectPtr& changed : {stamps, fonts, data, piece, pieces}) changed.Flush();
}

void CStamper::ResetStamps() {
  m_run = {};
  CloseInput();
}

// Whatever refers to the input's object will be copied as a reference to the output's.
void CStamper::Substitute(const CObjectPtr& inputObject, const CObjectPtr& outputObject) {
  if (!inputObject.IsIndirect()) return;
  // The output object must be indirect, since only its number is stored.
  m_creator.GetFile()->SetMappedObject(inputObject.GetFile(), inputObject.GetObjNumber(), outputObject.GetObjNumber());
  m_run.replaced.insert(inputObject.GetObjNumber());
}

bool CStamper::IsReplacedByStamp(const CObjectPtr& inputObject) const {
  // The set holds bare object numbers, which are unique only within one file, so the file is
  // compared as well.
  return inputObject.IsIndirect() && inputObject.GetFile() == GetInput().GetFile() &&
         m_run.replaced.contains(inputObject.GetObjNumber());
}

CObjectPtr CStamper::FindInOutput(const CObjectPtr& inputObject) {
  return inputObject.IsIndirect()
             ? m_creator.GetFile()->FindMappedObject(inputObject.GetFile(), inputObject.GetObjNumber())
             : CObjectPtr();
}

CObjectPtr CStamper::GetSaveStateStream() {
  CObjectPtr& stream = m_run.saveStateStream;
  // Created on first use and kept in m_run, so each conversion gets its own.
  if (!stream) {
    stream = m_creator.GetFile()->CreateIndirectObject();
    stream.Encode(ZEB::AsBytes("q\n"));
    stream.Flush();
  }
  return stream;
}

CObjectPtr CStamper::MakeTransparencyGroup() {
  // The colour space is asked for only when the output is PDF/A and has no output intent;
  // otherwise CS is given an empty pointer.
  const bool needsSpace =
      m_creator.GetPDFAIdentification().isPdfA && m_creator.GetOutputIntentModel() == TOutputIntentModel::None;
  const CColorSpace* space = needsSpace ? m_creator.GetOutputColorSpace(DOC::TColorSpaceFamily::eDeviceRGB) : nullptr;
  return MakeDictionary({{"S", MakeName("Transparency")}, {"CS", space ? space->GetObject() : CObjectPtr()}});
}

void CStamper::RemoveLegacyStamps(std::vector<CObjectPtr> streams) {
  m_removesLegacyStamps = true;
  m_run.legacyStreams = std::move(streams);
}

ZEB::CStreamPtr CStamper::GetPageContentWithoutLegacyStamps(const CObjectPtr& contents) {
  if (!m_removesLegacyStamps) return GetPageContentStream(contents);

  const CObjectPtr kept = MakeArray();
  for (const CObjectPtr& part : contents.Elements()) {
    if (std::ranges::find(m_run.legacyStreams, part) == m_run.legacyStreams.end()) kept.Add(part);
  }
  // If a page has three parts and one is a legacy stream, two are kept and the byte search below
  // is skipped. A single stream always goes on to that search.
  if (contents.IsArray() && kept.GetSize() < contents.GetSize()) {
    m_run.foundLegacy = true;
    return GetPageContentStream(kept);
  }

  // The stamp may have been merged into the content.
  auto content = ZEB::ReadAll(GetPageContentStream(contents));
  // The first stream has been read from by now, so a fresh one is returned with the content
  // unchanged.
  if (!content) return GetPageContentStream(contents);
  for (const CObjectPtr& legacy : m_run.legacyStreams) {
    // Only the first occurrence of each legacy stream is cut. One that cannot be decoded counts as
    // empty, and an empty pattern gives an empty match, so nothing is erased and foundLegacy is
    // not set.
    const auto found = std::ranges::search(*content, legacy.GetDecodedData().value_or(std::vector<uint8_t>()));
    m_run.foundLegacy |= !found.empty();
    content->erase(found.begin(), found.end());
  }
  return ZEB::MakeObject<ZEB::CBufferStream>(std::move(*content));
}

}  // namespace PDF
