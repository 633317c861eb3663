// SPDX-License-Identifier: Apache-2.0
#include "converter/converter.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/scoped_value.h"
#include "color/cms/lcms_profile.h"
#include "converter/attachments.h"
#include "converter/color/color_converter.h"
#include "converter/color/profile_rules.h"
#include "converter/converter_validator.h"
#include "converter/embedded_files.h"
#include "converter/fonts/font_converter.h"
#include "converter/images/image_converter.h"
#include "fonts/pdf/font.h"
#include "pdf/objects/indirect_object.h"
#include "pdf/objects/traverser.h"
#include "streams/buffer_stream.h"
#include "streams/file_stream.h"
#include "streams/stream_error_handler.h"

namespace PDF {

CConverter::CConverter(ZEB::IErrorContext* context)
    : CSigner(context),
      m_attachments(std::make_unique<CAttachments>()),
      m_embeddedFiles(std::make_unique<CEmbeddedFileConverter>(*this)),
      m_colors(std::make_unique<CColorConverter>(*this)),
      m_images(std::make_unique<CImageConverter>(*this)),
      m_fonts(std::make_unique<CFontConverter>(*this)) {}

CConverter::~CConverter() = default;

bool CConverter::SetColorSpaceProfile(std::u16string_view path) { return StoreProfile(path).has_value(); }

bool CConverter::SetOutputIntentProfile(std::u16string_view path) {
  const std::optional<DOC::TColorSpaceFamily> family = StoreProfile(path);
  if (family) m_settings.outputIntentRequest = family;
  return family.has_value();
}

std::optional<DOC::TColorSpaceFamily> CConverter::StoreProfile(std::u16string_view path) {
  if (path.empty()) return std::nullopt;
  const auto refuse = [this](uint32_t code) {
    ZEB::ReportError(GetErrorContext(), code);
    return std::nullopt;
  };

  ZEB::CStreamPtr file = ZEB::MakeObject<ZEB::CFileStream>(path, ZEB::OpenMode::Read, GetErrorContext());
  if (!file->IsValid()) return refuse(PDF_E_FILEOPEN);
  // A pipe would give nothing, or wait for a writer, when the conversion reads the profile again.
  std::vector<uint8_t> read;
  if (!file->IsSeekable()) {
    std::optional<std::vector<uint8_t>> bytes = ZEB::ReadAll(file);
    if (!bytes || bytes->empty()) return refuse(PDF_E_ICCINVALID);
    read = std::move(*bytes);
    file = ZEB::MakeObject<ZEB::CBufferStream>(read);
  }
  const DOC::ClcmsProfile profile(file);
  if (!profile.IsValid()) return refuse(PDF_E_ICCINVALID);
  if (!IsProfileVersionAllowed(profile.GetVersion(), GetCompliance())) return refuse(PDF_W_ICCVERSION);
  const std::optional<DOC::TColorSpaceFamily> family = GetProfileFamily(profile.GetColorSpace());
  if (!family) return refuse(PDF_E_ICCINVALID);

  m_settings.colorSpaceProfiles[*family] = path;
  m_settings.profilesRead[*family] = std::move(read);
  return family;
}

void CConverter::NestIn(const CConverter& outer, const CCompliance& target, std::u16string_view fileName) {
  m_settings = outer.m_settings;
  m_settings.compliance = target;
  m_settings.postAnalyze = false;
  BorrowOCR(outer);
  m_inputName = m_outputName = fileName;
  m_nestingDepth = outer.m_nestingDepth + 1;
}

void CConverter::MergeNestedResults(CConverter& nested) {
  m_conversionErrors |= nested.m_conversionErrors;
  m_events.Merge(nested.m_events);
}

void CConverter::Cleanup() {
  // Every part is reset also where one before it throws, as an output whose close runs out of memory, so that nothing
  // of this run is left to the next; the first error is passed on.
  std::exception_ptr first;
  const auto reset = [&first](auto&& part) {
    try {
      part();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  };
  // An output that is still open belongs to an aborted conversion. It must not be completed to look like a result.
  reset([this] {
    if (!GetOutput().IsOpen()) return;
    GetOutput().SetModified(false);
    GetOutput().Close();
  });
  m_state = {};
  m_repairedNameCuts = {};
  m_inputDestinations.reset();
  m_progress = {};
  reset([this] { m_fonts->Reset(); });
  reset([this] { m_images->Reset(); });
  reset([this] { m_colors->Reset(); });
  reset([this] { m_attachments->Clear(); });
  reset([this] { m_events.Clear(); });
  reset([this] { ReleaseInput(); });
  reset([this] { CSigner::Reset(); });
  if (first) std::rethrow_exception(first);
}

void CConverter::ReleaseInput() {
  m_embeddedFiles->Reset();
  m_analysis = {};
  m_validator.reset();
  CloseInput();
}

std::unique_ptr<CValidator> CConverter::CreateValidator(CDocument& document) {
  return std::make_unique<CConverterValidator>(document, *m_embeddedFiles);
}

bool CConverter::IsShownOutsideActualText(CFont& font, int code) const {
  if (!m_validator) return true;
  const auto record = m_validator->GetFontTable().find(&font);
  if (record == m_validator->GetFontTable().end()) return true;
  const std::vector<uint8_t>& shown = record->second.shownWithoutActualText;
  return shown.size() < font.GetCodeCount() || static_cast<size_t>(code) >= shown.size() || shown[code] != 0;
}

bool CConverter::IsShownInsideActualText(CFont& font, int code) const {
  if (!m_validator) return false;
  const auto record = m_validator->GetFontTable().find(&font);
  if (record == m_validator->GetFontTable().end()) return false;
  const std::vector<uint8_t>& shown = record->second.shownWithActualText;
  return static_cast<size_t>(code) < shown.size() && shown[code] != 0;
}

const std::vector<bool>* CConverter::GetCodesShownWhereKept(const CFont& font) const {
  if (!m_validator) return nullptr;
  const auto record = m_validator->GetFontTable().find(&font);
  return record == m_validator->GetFontTable().end() ? nullptr : &record->second.shownWhereKept;
}

const std::vector<bool>* CConverter::GetCompositeCodesShown(const CFont& font) const {
  if (!m_validator) return nullptr;
  const auto record = m_validator->GetFontTable().find(&font);
  return record == m_validator->GetFontTable().end() ? nullptr : &record->second.shownCodes;
}

void CConverter::ReportEvent(uint32_t messageCode, ZEB::TErrorProperties properties) {
  ReportError(GetEventType(messageCode), messageCode, properties);
}

void CConverter::ReportExternalData(const CObjectPtr& stream) {
  if (stream.IsStream() && stream.Has("F")) ReportEvent(PDF_M_PDFA_EVNT_EXTSTM);
}

// The reading of such an object passed over a broken token, such as a value without its key or a word among its keys:
// what the token held is lost, and readers disagree on what the object holds.
void CConverter::ReportDamagedObject(const CObjectPtr& source) {
  const CIndirectObject* object = CIndirectObject::From(source);
  if (!object || object->GetReadError() != PDF_E_TOKEN) return;
  ReportError({TEventKind::Corrupt}, PDF_E_TOKEN);
  m_progress.reportedDamage.insert(object->GetObjNumber());
}

namespace {

// The numbers of the objects that the trailer, the catalog and the pages lead to, past what the copy removes unread:
// the others, which the analysis may read, are no part of the output, and the copy loses nothing of them. The copy
// removes the additional actions of the catalog, of pages and templates, of annotations and of fields (ISO 19005-2,
// 6.6.2), the scripts, renditions and slide shows of the names dictionary (ISO 32000-1, 7.7.4), and from PDF/A-2 on the
// CharSet and CIDSet of a font's descriptor, which the output goes without; a dictionary of another kind, such as a
// form or a writer's private data, keeps these entries as it keeps any other.
class CReachedObjects : public CObjectTraverser {
 public:
  explicit CReachedObjects(CConverter& converter)
      : m_catalog(converter.GetInput().GetCatalog().Resolve()),
        m_names(m_catalog["Names"].Resolve()),
        m_dropsGlyphLists(!converter.IsPDFA1()) {
    CBTree* pages = converter.GetInput().GetPageTree();
    AddInteractiveParts(pages);
    Traverse(converter.GetInputFile().GetTrailer());
    Traverse(converter.GetInput().GetCatalog());
    // Pages that a damaged page tree does not lead to, but that the copy found all the same.
    for (int number = 1; pages && number <= pages->GetPageCount(); ++number) Traverse(pages->GetPage(number));
  }
  bool Contains(int number) const { return m_numbers.contains(number); }

  // Also past locked objects, such as the pages that the page tree holds.
  CObjectPtr OnIndirect(const CObjectPtr& object) override {
    if (object.GetGenNumber() < 0) return CObjectTraverser::OnIndirect(object);
    if (!m_numbers.insert(object.GetObjNumber()).second) return object;
    RunOrDefer([this, object] {
      Traverse(object.GetValueObject());
      Traverse(object.GetStreamObject());
    });
    return object;
  }

  CObjectPtr OnDictionary(const CObjectPtr& dictionary) override {
    const ZEB::CScopedValue removed(m_removedUnread, KeysRemovedUnread(dictionary));
    const ZEB::CScopedValue isFont(m_isFont, dictionary["Type"].EqualsName("Font"));
    return CObjectTraverser::OnDictionary(dictionary);
  }

  CObjectPtr OnDictionaryEntry(std::string_view key, const CObjectPtr& value) override {
    if (std::ranges::count(m_removedUnread, key) != 0) return value;
    if (m_isFont && m_dropsGlyphLists && key == "FontDescriptor") {
      const CObjectPtr descriptor = value.Resolve();
      if (descriptor.IsDictionary()) m_descriptors.emplace(descriptor.Get(), descriptor);
    }
    return Traverse(value);
  }

 private:
  std::span<const std::string_view> KeysRemovedUnread(const CObjectPtr& dictionary) const {
    static constexpr std::string_view kOfNames[] = {"JavaScript", "AlternatePresentations", "Renditions"};
    static constexpr std::string_view kOfInteractiveParts[] = {"AA"};
    static constexpr std::string_view kOfDescriptors[] = {"CharSet", "CIDSet"};
    if (m_names.IsDictionary() && dictionary.Get() == m_names.Get()) return kOfNames;
    if (m_dropsGlyphLists &&
        (dictionary["Type"].EqualsName("FontDescriptor") || m_descriptors.contains(dictionary.Get()))) {
      return kOfDescriptors;
    }
    const bool isCatalog = dictionary.Get() == m_catalog.Get();
    if (isCatalog || dictionary["Type"].EqualsAnyName({"Page", "Template"}) ||
        m_interactiveParts.contains(dictionary.Get())) {
      return kOfInteractiveParts;
    }
    return {};
  }

  // The pages that the page tree leads to and its nodes, the annotations that the pages list, with their pop-ups,
  // parents and the annotations they reply to, and the fields of the form with their kids: the copy takes these, and
  // no dictionary elsewhere, as pages, annotations and fields.
  void AddInteractiveParts(CBTree* pages) {
    std::vector<std::pair<CObjectPtr, bool>> pending;
    for (int number = 1; pages && number <= pages->GetPageCount(); ++number) {
      // The copy takes what the page tree leads to as a page, whatever its Type says.
      const CObjectPtr page = pages->GetPage(number).Resolve();
      if (page.IsDictionary()) m_interactiveParts.emplace(page.Get(), page);
      for (const CObjectPtr& annotation : page["Annots"].Elements()) pending.emplace_back(annotation, false);
    }
    // The output's page tree is a new one, which takes none of the additional actions of the nodes.
    std::vector<CObjectPtr> nodes = {m_catalog["Pages"]};
    while (!nodes.empty()) {
      const CObjectPtr node = nodes.back().Resolve();
      nodes.pop_back();
      if (!node.Has("Kids") || node.IsStream() || !m_interactiveParts.emplace(node.Get(), node).second) continue;
      for (const CObjectPtr& kid : node["Kids"].Elements()) nodes.push_back(kid);
    }
    for (const CObjectPtr& field : m_catalog["AcroForm"]["Fields"].Elements()) pending.emplace_back(field, true);
    while (!pending.empty()) {
      const auto [value, isField] = pending.back();
      pending.pop_back();
      const CObjectPtr part = value.Resolve();
      if (!part.IsDictionary() || part.IsStream() || (!isField && !part["Subtype"].IsName())) continue;
      if (!m_interactiveParts.emplace(part.Get(), part).second) continue;
      if (isField) {
        for (const CObjectPtr& kid : part["Kids"].Elements()) pending.emplace_back(kid, true);
      } else {
        for (const std::string_view key : {"Popup", "Parent", "IRT"}) pending.emplace_back(part[key], false);
      }
    }
  }

  const CObjectPtr m_catalog;
  const CObjectPtr m_names;
  const bool m_dropsGlyphLists;
  std::span<const std::string_view> m_removedUnread;
  bool m_isFont = false;
  // Held, so that an unloading does not give their places to other dictionaries.
  std::unordered_map<const CObject*, CObjectPtr> m_interactiveParts;
  std::unordered_map<const CObject*, CObjectPtr> m_descriptors;
  std::unordered_set<int> m_numbers;
};

}  // namespace

void CConverter::ReportObjectLosses() {
  std::optional<CReachedObjects> reached;
  // The walk may read objects that are lost too, and the list grows.
  const std::vector<CObjectLoss> losses = GetInputFile().GetObjectLosses();
  for (const CObjectLoss& loss : losses) {
    if (loss.number != CObjectLoss::kWholeFile) {
      if (!reached) reached.emplace(*this);
      if (!reached->Contains(loss.number)) continue;
    }
    GetInputFile().ReportError(loss.code);
  }
}

void CConverter::ReportUnsaidDamage() {
  std::optional<CReachedObjects> reached;
  for (const auto& [number, generation] : GetInputFile().GetDamagedObjects()) {
    if (m_progress.reportedDamage.contains(number)) continue;
    if (!reached) reached.emplace(*this);
    if (!reached->Contains(number)) continue;
    const CIndirectObject* object = CIndirectObject::From(GetInputFile().GetObject(number, generation));
    if (object && object->GetReadError() == PDF_E_TOKEN) return ReportError({TEventKind::Corrupt}, PDF_E_TOKEN);
  }
}

void CConverter::ReportError(CEventType type, uint32_t messageCode, ZEB::TErrorProperties properties) {
  AddMessage(type, ZEB::GetBoundedMessage(ZEB::CError(messageCode, properties)));
}

void CConverter::AddMessage(CEventType type, std::u16string_view text) {
  const CConversionEvent& event = m_events.Add({.type = type,
                                                .message = std::u16string(text),
                                                .contextText = std::u16string(m_contextStack.GetText()),
                                                .inputName = m_inputName,
                                                .page = m_state.page});
  if (event.count == 1) ReportConversionEvent(event);
}

void CConverter::ReportTransparencyLoss(uint32_t messageCode) {
  if (!m_state.quietTransparency) return ReportEvent(messageCode);
  for (const int number : m_state.quietCopies) {
    std::vector<uint32_t>& unsaid = m_progress.unsaidTransparency[number];
    if (std::ranges::count(unsaid, messageCode) == 0) unsaid.push_back(messageCode);
  }
}

void CConverter::ReportUnsaidTransparency(const CObjectPtr& source) {
  const auto unsaid = m_progress.unsaidTransparency.find(source.GetObjNumber());
  if (unsaid == m_progress.unsaidTransparency.end()) return;
  const std::vector<uint32_t> events = unsaid->second;
  if (!m_state.quietTransparency) m_progress.unsaidTransparency.erase(unsaid);
  for (const uint32_t event : events) ReportTransparencyLoss(event);
}

void CConverter::OnRepaired(CFile&) { ReportEvent(PDF_M_PDFA_EVNT_RECOVER); }

std::u16string CConverter::GetLastErrorMessage() const {
  ZEB::CErrorHandler* handler = ZEB::GetErrorHandler(GetErrorContext());
  if (auto* keeper = dynamic_cast<ZEB::CAPIErrorHandler*>(handler)) {
    const char16_t* message = keeper->GetErrorMessage();
    return message ? message : u"";
  }
  return handler ? ZEB::GetMessageText(handler->GetLastCode()) : u"";
}

}  // namespace PDF
