#include "signatures/signer.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "base/library.h"
#include "base/trace.h"
#include "base/unicode.h"
#include "pdf/document/metadata/metadata.h"
#include "pdf/objects/conversions.h"
#include "pdf/objects/signature_placeholders.h"
#include "signatures/appearance.h"
#include "signatures/field.h"
#include "signatures/signature_data.h"

namespace PDF {
namespace {

constexpr std::string_view kCAdES = "ETSI.CAdES.detached";
constexpr size_t kMaxHistoryLength = 255;

std::u16string_view GetDescriptionPrefix(TSignatureKind kind) {
  switch (kind) {
    case TSignatureKind::Approval:
      return u"document signature of";
    case TSignatureKind::Certification:
      return u"DocMDP signature of";
    case TSignatureKind::UsageRights:
      return u"usage rights signature of";
    case TSignatureKind::DocumentTimeStamp:
      return u"document time-stamp signature from";
    case TSignatureKind::None:
      break;
  }
  return {};
}

SIG::CSigningParameters MakeParameters(const TQuarnelSignatureData& description, const CSignerSettings& settings,
                                       const SIG::CSessionProperties& properties) {
  return {.fingerprint = description.signerFingerprint,
          .issuer = description.issuer,
          .serialNumber = description.serialNumber,
          .name = description.name,
          .store = description.store,
          .isUserStore = description.storeLocation != TQuarnelSignatureData::kMachineStore,
          .isCAdES = std::string_view(description.subFilter) == kCAdES,
          .timeStampURL = ZEB::WideToAnsi(description.timeStampURL),
          .timeStampCredentials = description.timeStampCredentials,
          .embedRevocationInfo = description.embedRevocationInfo,
          .noCache = settings.noCache,
          .properties = properties};
}

CObjectPtr MakeTextUnlessEmpty(std::u16string_view text) { return text.empty() ? CObjectPtr() : MakeTextString(text); }

void ReadRange(ZEB::IByteStream& file, int64_t start, int64_t length,
               const std::function<void(std::span<const uint8_t>)>& consume) {
  std::array<uint8_t, 8192> buffer;
  if (!file.Seek(start)) throw ZEB::CError(PDF_E_FILEOPEN);
  while (length > 0) {
    const std::span<uint8_t> block = std::span(buffer).first(std::min<int64_t>(length, buffer.size()));
    if (file.ReadBlock(block) != block.size()) throw ZEB::CError(PDF_E_FILEOPEN);
    consume(block);
    length -= std::ssize(block);
  }
}

// The file has been saved with room for the signature.
bool FillPlaceholders(CFile& file, CByteRangeObject& byteRange, SIG::IPendingSignature& pending) {
  if (!file.UpdateByteRange(&byteRange)) {
    ZEB::TraceError(kSignerComponent, "Failed to update byte range.");
    throw SIG::CSigningError{SIG_CREA_E_FAILURE};
  }
  const CObjectPtr ranges(&byteRange);
  const SIG::TBytes signature = pending.Sign([&](const auto& consume) {
    for (const int i : {0, 2})
      ReadRange(*file.GetWorkStream(), ranges[i].GetInteger64Value(), ranges[i + 1].GetInteger64Value(), consume);
  });
  if (signature.size() > pending.GetMaxSize()) {
    ZEB::TraceError(kSignerComponent, "Signature creation returns a length of %d which should not exceed %d.",
                    signature.size(), pending.GetMaxSize());
    ZEB::ReportError(&file, PDF_E_SIGLENGTH,
                     {{"l1", std::ssize(signature)}, {"l2", static_cast<int64_t>(pending.GetMaxSize())}});
    return false;
  }
  byteRange.GetContents().SetStringValue(CString(std::span(signature)));
  if (!file.UpdateContents(&byteRange.GetContents())) throw ZEB::CError(PDF_E_FILECREATE);
  return true;
}

}  // namespace

void CSigner::SetSignature(TQuarnelSignatureData* description) {
  m_signature = description;
  if (description) description->kind = TSignatureKind::Approval;
}

bool CSigner::BeginSession(std::u16string_view provider) {
  try {
    OpenSession(provider, std::exchange(m_properties, {}));
    m_isCallersSession = true;
  } catch (const SIG::CSigningError& error) {
    Report(error);
  }
  return m_isCallersSession;
}

void CSigner::OpenSession(std::u16string_view provider, SIG::CSessionProperties properties) {
  EndSession();
  m_session = SIG::CSession::Create(provider, std::move(properties));
}

bool CSigner::TestSession() {
  m_properties.clear();
  try {
    if (m_session) m_session->TestSession();
    return true;
  } catch (const SIG::CSigningError& error) {
    Report(error);
    return false;
  }
}

void CSigner::EndSession() {
  m_session.reset();
  m_isCallersSession = false;
}

bool CSigner::Sign(TQuarnelSignatureData& description) {
  try {
    return CreateSignature(description, std::exchange(m_properties, {}));
  } catch (const SIG::CSigningError& error) {
    Report(error);
    return false;
  }
}

bool CSigner::CreateSignature(TQuarnelSignatureData& description, const SIG::CSessionProperties& properties) {
  // Whatever can refuse comes first, and leaves the document as it is.
  if (!m_isCallersSession) OpenSession(description.provider, properties);
  const SIG::CSigningParameters parameters = MakeParameters(description, m_signerSettings, properties);
  const std::unique_ptr<SIG::IPendingSignature> pending = m_session->Prepare(parameters);
  const bool isPrepared = ReportProblems(*pending);

  CCreator& document = GetCreator();
  CFile& file = *document.GetFile();
  description.date.SetFromFileTime(ZEB::GetCurrentFileTime(), ZEB::kDateFieldsToSecond);
  const int pageCount = document.GetPageCount();
  const CPage page = document.GetPage(
      description.pageNumber >= 1 && description.pageNumber <= pageCount ? description.pageNumber : pageCount);
  const std::optional<CObjectPtr> appearance = CreateSignatureAppearance(document, page, description);
  if (!appearance) return false;

  const auto contents = ZEB::MakeObject<CContentsObject>(pending->GetMaxSize());
  const auto byteRange = ZEB::MakeObject<CByteRangeObject>(contents);
  AddSignatureField(document, page, description.rect, *appearance,
                    file.CreateIndirectObject(MakeDictionary({
                        {"Filter", MakeName("Adobe.PPKLite")},
                        {"SubFilter", MakeName(parameters.isCAdES ? kCAdES : "adbe.pkcs7.detached")},
                        {"Contents", contents},
                        {"ByteRange", byteRange},
                        {"Type", MakeName("Sig")},
                        {"Name", MakeTextUnlessEmpty(description.name)},
                        {"M", MakeDateString(description.date)},
                        {"Location", MakeTextUnlessEmpty(description.location)},
                        {"Reason", MakeTextUnlessEmpty(description.reason)},
                        {"ContactInfo", MakeTextUnlessEmpty(description.contactInfo)},
                        {"Prop_Build", MakeBuildProperties(properties)},
                    })));
  if (!m_signerSettings.noDSS) WriteDSS(pending->GetValidationData());
  document.GetMetadata().AddHistoryEvent(
      u"signed", (u"Created signature " + FormatCertificateSelector(description)).substr(0, kMaxHistoryLength));
  document.SetModified();
  if (!document.Save()) throw ZEB::CError(PDF_E_FILECREATE);

  return FillPlaceholders(file, *byteRange, *pending) && ReportProblems(*pending) && isPrepared;
}

CObjectPtr CSigner::MakeBuildProperties(const SIG::CSessionProperties& properties) const {
  auto name = m_session->FindText(u"Prop_Build.App.Name", properties);
  if (!name) name = ZEB::CLibrary::GetProductNameW();
  if (!name) return {};
  const std::u16string revision =
      m_session->FindText(u"Prop_Build.App.REx", properties).value_or(ZEB::AnsiToWide(ZEB::CLibrary::GetVersion()));
  return MakeDictionary({{"App", MakeDictionary({{"Name", MakeName(*name)}, {"REx", MakeTextString(revision)}})}});
}

// ISO 32000-2, 12.8.4.3.
void CSigner::WriteDSS(const SIG::CValidationData& data) {
  if (data.certificates.empty()) return;
  CFile& file = *GetOutput().GetFile();
  const CObjectPtr& catalog = GetOutput().GetCatalog();
  if (!catalog["DSS"].IsDictionary()) catalog.AddEntry("DSS", file.CreateIndirectObject(MakeDictionary()));
  const CObjectPtr store = catalog["DSS"];

  for (const auto& [key, items] : {std::pair("Certs", &data.certificates), std::pair("OCSPs", &data.ocspResponses),
                                   std::pair("CRLs", &data.crls)}) {
    std::set<SIG::TBytes> stored;
    const CObjectPtr existing = store[key];
    for (const CObjectPtr& stream : existing.Elements()) stored.insert(stream.GetDecodedData().value_or(SIG::TBytes()));
    for (const SIG::TBytes& item : *items) {
      if (!stored.insert(item).second) continue;
      const CObjectPtr stream = file.CreateIndirectObject();
      stream.Encode(item, "FlateDecode");
      AppendToEntry(store, key, stream);
    }
  }
  catalog.SetDirty();
  store.Flush();
}

bool CSigner::ReportProblems(SIG::IPendingSignature& signature) const {
  const std::vector<SIG::CSigningError> problems = signature.TakeProblems();
  for (const SIG::CSigningError& problem : problems) Report(problem);
  return problems.empty();
}

void CSigner::Report(const SIG::CSigningError& error) const {
  ZEB::TraceError(kSignerComponent, "Signing failed with error 0x%08X: %S", error.code, error.message);
  ZEB::CError report(error.code);
  if (!error.message.empty()) report.AddProperty("msg", error.message);
  ZEB::ReportError(GetErrorContext(), report);
}

std::optional<std::u16string> CSigner::DescribeSignature(const CSignatureFieldInfo& field) {
  const std::u16string_view prefix = field.isSigned ? GetDescriptionPrefix(field.kind) : u"signature form field";
  std::u16string name = field.isSigned ? SIG::GetSignerName(field.signatureValue) : field.fieldName;
  if (field.isSigned && name.empty()) name = field.name;
  if (prefix.empty() || name.empty()) return std::nullopt;
  return std::u16string(prefix) + u" \"" + name + u'"';
}

void CSigner::Reset() {
  m_signature = nullptr;
  COCRProcessor::Reset();
}

}  // namespace PDF
