// SPDX-License-Identifier: Apache-2.0
#include "signatures/signer.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/error_codes.h"
#include "base/library.h"
#include "base/scoped_value.h"
#include "base/trace.h"
#include "base/unicode.h"
#include "pdf/document/metadata/metadata.h"
#include "pdf/objects/conversions.h"
#include "pdf/objects/file.h"
#include "pdf/objects/signature_placeholders.h"
#include "pdf/objects/syntax/parser.h"
#include "signatures/appearance.h"
#include "signatures/dss.h"
#include "signatures/field.h"
#include "signatures/signature_data.h"
#include "streams/file_error.h"

namespace PDF {
namespace {

// Signs an output document through the plug-in table. Sign() builds the field, has the plug-in
// estimate the signature's size and saves the document with a placeholder of that size.
// FillPlaceholders() then settles the byte range, and WriteSignature() lets the plug-in read the
// signed ranges back from the file and puts the result into the gap. For linearized output this
// second half waits in m_pending for SignLinearizedOutput(), which has to run before Reset(). A
// false result can still come with a signature in the file; isSigned tells.
constexpr size_t kMaxHistoryLength = 256;
// Print and Locked (ISO 32000-1, table 165).
constexpr int kSignedWidgetFlags = 132;
constexpr int32_t kTimeStampProblem = 5;

// An empty result, as for None, makes DescribeSignature() return nothing.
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

CObjectPtr MakeTextUnlessEmpty(std::u16string_view text) { return text.empty() ? CObjectPtr() : MakeTextString(text); }

const char16_t* NullIfEmpty(const std::u16string& text) { return text.empty() ? nullptr : text.c_str(); }
const char* NullIfEmpty(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// The record borrows its texts from the description and from both filter strings, and it keeps the
// session's address. These must stay in place and unchanged until the signature is made, which for
// linearized output happens in a later call. Empty texts become null, and what is not set here
// stays zero or null.
TPfSignatureRequest MakeRequest(const TQuarnelSignatureData& description, const std::string& filter,
                                const std::string& subFilter, const CSignerSettings& settings, TPfSession& session) {
  TPfSignatureRequest request{};
  request.version = kPfRequestVersion;
  request.filter = NullIfEmpty(filter);
  request.subFilter = NullIfEmpty(subFilter);
  request.name = NullIfEmpty(description.name);
  request.issuer = NullIfEmpty(description.issuer);
  request.serialNumber = NullIfEmpty(description.serialNumber);
  request.store = NullIfEmpty(description.store);
  request.storeLocation = description.storeLocation;
  request.timeStampURL = NullIfEmpty(description.timeStampURL);
  request.timeStampCredentials = NullIfEmpty(description.timeStampCredentials.Get());
  request.embedRevocationInfo = description.embedRevocationInfo;
  request.session = &session;
  std::ranges::copy(description.signerFingerprint, request.signerFingerprint);
  request.noCache = settings.noCache;
  return request;
}

// The signature dictionary of the field of that name among the form's fields.
CObjectPtr FindSignatureValue(CFile& file, std::u16string_view fieldName) {
  // Only the entries of Fields itself are compared, without descending into Kids, and the first
  // match wins. No match gives an empty pointer, which the caller tests.
  const CObjectPtr fields = file.GetRoot()["AcroForm"]["Fields"];
  for (int i = 0; i < fields.GetSize(); ++i) {
    if (fields[i]["T"].GetText() == fieldName) return fields[i]["V"];
  }
  return {};
}

// The two signed ranges of the saved file as one stream, [a, a + b) followed by [c, c + d). A failed read ends the
// data and is remembered, since the plug-in cannot tell it from the end.
class CByteRangeReader {
 public:
  CByteRangeReader(ZEB::IByteStream& file, std::span<const int64_t, 4> ranges) : m_file(file) {
    std::ranges::copy(ranges, m_ranges.begin());
  }

  const TPfDataReader& GetRecord() const { return m_record; }
  bool HasFailed() const { return m_hasFailed; }

 private:
  static uint64_t Length(void* context) {
    const CByteRangeReader& self = *static_cast<CByteRangeReader*>(context);
    return self.m_ranges[1] + self.m_ranges[3];
  }

  // With the ranges {0, 100, 150, 50} and a capacity of 128, the first call takes 100 bytes at
  // offset 0 and 28 at offset 150. The second finds range 0 used up and reads the last 22 bytes at
  // offset 178. The third returns 0.
  static uint64_t Read(void* context, uint8_t* buffer, uint64_t capacity) {
    CByteRangeReader& self = *static_cast<CByteRangeReader*>(context);
    const std::span<uint8_t> room(buffer, capacity);
    const size_t first = self.ReadFrom(0, room);
    if (self.m_position < self.m_ranges[1]) return first;
    return first + self.ReadFrom(1, room.subspan(first));
  }

  // From range 0 or 1, where the position lies.
  size_t ReadFrom(int range, std::span<uint8_t> room) {
    const int64_t offset = range == 0 ? m_position : m_position - m_ranges[1];
    const int64_t left = m_ranges[2 * range + 1] - offset;
    // A position beyond range 0 makes the remainder negative there, which also ends here. After
    // one failed read, later calls return 0 as well.
    if (left <= 0 || room.empty() || m_hasFailed) return 0;
    const std::span<uint8_t> block = room.first(std::min<uint64_t>(room.size(), left));
    if (!m_file.Seek(m_ranges[2 * range] + offset) || m_file.ReadBlock(block) != block.size()) {
      m_hasFailed = true;
      return 0;
    }
    m_position += std::ssize(block);
    return block.size();
  }

  ZEB::IByteStream& m_file;
  std::array<int64_t, 4> m_ranges{};
  int64_t m_position = 0;
  bool m_hasFailed = false;
  // The record holds the address of this object, so a copied reader would still send the plug-in
  // to the old one. The reader has to stay where it was built.
  TPfDataReader m_record{Length, Read, this};
};

}  // namespace

// Attaching overwrites the kind, so a caller who wants another one sets it afterwards.
void CSigner::SetSignature(TQuarnelSignatureData* description) {
  m_signature = description;
  if (description) description->kind = TSignatureKind::Approval;
}

bool CSigner::Sign(TQuarnelSignatureData& description) {
  // The properties serve one signing and are wiped on each way out, by return or by exception.
  // MakeBuildProperties() still reads them before that.
  const ZEB::CScopeExit consumeProperties([&] { SIG::WipeProperties(m_properties); });
  // What a signing writes into the description is derived anew, also when the description signed before.
  description.date.SetFromFileTime(ZEB::GetCurrentFileTime(), ZEB::kDateFieldsToSecond);
  description.fieldName.clear();
  // FillPlaceholders() appends to this list and WriteSignature() takes its first four numbers, so
  // ranges left from an earlier signing would be used again.
  description.byteRange.clear();
  description.isSigned = false;

  CCreator& document = GetCreator();
  const int pageCount = document.GetPageCount();
  // Pages count from 1, and a number out of range selects the last page: with 5 pages, 3 stays 3,
  // while 0 and 7 both give 5.
  const CPage page = document.GetPage(
      description.pageNumber >= 1 && description.pageNumber <= pageCount ? description.pageNumber : pageCount);
  const std::optional<CObjectPtr> appearance = CreateSignatureAppearance(document, page, description);
  if (!appearance) return false;
  const CObjectPtr field = AddSignatureField(document, page, description.rect, *appearance);
  description.fieldName = field["T"].GetText();

  if (!OpenSessionFor(description)) return false;
  // On the heap, because the request points at the filter strings inside this object. When the
  // signing moves to m_pending, only the owning pointer moves and those addresses stay valid.
  auto signing = std::make_unique<CSigning>();
  signing->filter = description.filter;
  signing->subFilter = description.subFilter;
  signing->description = &description;
  TPfSignatureRequest& request = signing->request =
      MakeRequest(description, signing->filter, signing->subFilter, m_signerSettings, m_session);
  if (!m_dss) m_dss = std::make_unique<CDSS>(GetInput(), CDSS::TAccess::Writable);

  signing->size =
      SIG::GetPluginTable().pfGetSignatureSize(&request, m_signerSettings.noDSS ? nullptr : &m_dss->GetRecord());
  // The size is the return value, while the error arrives in the session record, so both can be
  // nonzero. Signing then goes on, but the final result will be false.
  signing->isEstimated = m_session.code == 0;
  if (!signing->isEstimated) ReportEstimateProblem(request);
  if (signing->size == 0) {
    ZEB::TraceError(kSignerComponent, "Failed to get size of signature.");
    return false;
  }
  return CreateSignature(std::move(signing), field);
}

void CSigner::ReportEstimateProblem(TPfSignatureRequest& request) {
  ReportPluginFailure("pfGetSignatureSize() returned error %d: %S", m_session.code);
  // The signature is then made without a time stamp.
  if (m_session.code == kTimeStampProblem) request.timeStampURL = nullptr;
}

// Saving has to come before FillPlaceholders(), because the byte ranges are offsets in the
// finished file and the signed bytes are read from it.
bool CSigner::CreateSignature(std::unique_ptr<CSigning> signing, const CObjectPtr& field) {
  const TQuarnelSignatureData& description = *signing->description;
  const TPfSignatureRequest& request = signing->request;
  CCreator& document = GetCreator();
  CFile& file = *document.GetFile();
  // Reserves the estimated size. The gap is fixed once the document is saved, so WriteSignature()
  // refuses a signature that is larger.
  const auto contents = ZEB::MakeObject<CContentsObject>(signing->size);
  const auto byteRange = ZEB::MakeObject<CByteRangeObject>(contents);
  // Contents and ByteRange are filled in where they stand in the file, so the dictionary stays out of object streams.
  const CObjectPtr signature =
      file.CreateIndirectObject(MakeDictionary({
                                    {"Filter", MakeName(request.filter ? request.filter : "")},
                                    {"SubFilter", MakeName(request.subFilter ? request.subFilter : "")},
                                    {"Contents", contents},
                                    {"ByteRange", byteRange},
                                    {"Type", MakeName("Sig")},
                                    {"Name", MakeTextUnlessEmpty(description.name)},
                                    {"M", MakeDateString(description.date)},
                                    {"Location", MakeTextUnlessEmpty(description.location)},
                                    {"Reason", MakeTextUnlessEmpty(description.reason)},
                                    {"ContactInfo", MakeTextUnlessEmpty(description.contactInfo)},
                                    {"Prop_Build", MakeBuildProperties(request)},
                                }),
                                ObjectStreamGroup::None);
  field.AddEntry("V", signature);
  field.AddEntry("F", MakeInteger(kSignedWidgetFlags));
  // Written before Save(), so that what the size estimate added to the store is in the file whose
  // bytes get signed.
  m_dss->Write(document);
  field.SetDirty();
  field.Flush();
  document.GetCatalog().SetDirty();
  document.GetMetadata().AddHistoryEvent(
      u"signed", (u"Created signature " + FormatCertificateSelector(description)).substr(0, kMaxHistoryLength));
  document.SetModified();
  if (!document.Save()) ZEB::ThrowWriteFailure(file.GetOutputStream(), PDF_E_FILECREATE);

  if (GetLinearize()) {
    // True means here that the document is saved with its placeholders. A problem with the
    // estimate shows later, in the result of SignLinearizedOutput().
    m_pending = std::move(signing);
    return true;
  }
  return FillPlaceholders(*signing, file, *byteRange);
}

bool CSigner::SignLinearizedOutput(const ZEB::CStreamPtr& output) {
  // Taking the signing out first makes it usable once: whatever the outcome, a second call finds
  // none and returns false.
  const std::unique_ptr<CSigning> signing = std::move(m_pending);
  if (!signing) return false;
  CFile file(GetErrorContext());
  if (!file.Parse(output, FileAccess::Writable)) {
    ZEB::TraceError(kSignerComponent, "Failed to open linearized file");
    return false;
  }
  const ZEB::CScopeExit close([&] { file.Close(); });
  // Starts with size 0, since the reserved size is read from the file. It has to equal the size
  // noted by Sign(), or the signing stops.
  const auto contents = ZEB::MakeObject<CContentsObject>(0);
  const auto byteRange = ZEB::MakeObject<CByteRangeObject>(contents);
  const CObjectPtr signature = FindSignatureValue(file, signing->description->fieldName);
  if (!signature || !file.GetParser()->ReadSignatureRanges(signature, *byteRange) ||
      contents->GetReservedSize() != signing->size) {
    ZEB::TraceError(kSignerComponent, "Unable to find signature object in linearized file.");
    return false;
  }
  return FillPlaceholders(*signing, file, *byteRange);
}

bool CSigner::FillPlaceholders(CSigning& signing, CFile& file, CByteRangeObject& byteRange) {
  TQuarnelSignatureData& description = *signing.description;
  // The ranges go into the file first because they are themselves among the signed bytes; changing
  // them afterwards would break the signature.
  if (!file.UpdateByteRange(&byteRange)) {
    ZEB::TraceError(kSignerComponent, "Failed to update byte range.");
    return false;
  }
  const CObjectPtr ranges(&byteRange);
  for (int i = 0; i < 4; ++i) description.byteRange.push_back(ranges[i].GetInteger64Value(-1));
  // The order matters: with isEstimated tested first, a failed estimate would keep the signature
  // out of the file instead of only turning the result false.
  return WriteSignature(signing.request, file, byteRange.GetContents(), signing.size, description) &&
         signing.isEstimated;
}

bool CSigner::WriteSignature(TPfSignatureRequest& request, CFile& file, CContentsObject& contents, uint64_t size,
                             TQuarnelSignatureData& description) {
  const TPfTable& table = SIG::GetPluginTable();
  const CDSS store(GetInput(), CDSS::TAccess::ReadOnly);
  CByteRangeReader reader(*file.GetWorkStream(), std::span<const int64_t, 4>(description.byteRange.data(), 4));
  const int32_t code = table.pfCreateSignature(&request, &reader.GetRecord(), &store.GetRecord());
  const ZEB::CScopeExit free([&] { table.pfFreeSignature(&request); });
  // Tested before the plug-in's code, since a signature over cut-off data is useless even when the
  // plug-in reports success. The scope exit already stands, so the signature is freed on this path
  // too.
  if (reader.HasFailed()) throw ZEB::CError(PDF_E_FILEOPEN);

  if (code != 0) ReportPluginFailure("pfCreateSignature() returned error %d: %S", code);
  // Without revocation data or a time stamp the signature is still sound.
  const bool isUsable = code == 0 || code == 4 || code == kTimeStampProblem || code == 8;
  if (!isUsable) return false;
  if (!request.signature) {
    ZEB::ReportError(GetErrorContext(), SIG_CREA_E_FAILURE);
    return false;
  }
  if (request.signatureSize > size) {
    ZEB::TraceError(kSignerComponent, "Signature creation returns a length of %d which should not exceed %d.",
                    request.signatureSize, size);
    ZEB::ReportError(GetErrorContext(), PDF_E_SIGLENGTH,
                     {{"l1", static_cast<int64_t>(request.signatureSize)}, {"l2", static_cast<int64_t>(size)}});
    return false;
  }
  contents.SetStringValue(CString(std::span<const uint8_t>(request.signature, request.signatureSize)));
  if (!file.UpdateContents(&contents)) ZEB::ThrowWriteFailure(file.GetOutputStream(), PDF_E_FILECREATE);
  // The signature is now in the file. A usable code other than 0 still returns false, so callers
  // need this flag to tell the cases apart.
  description.isSigned = true;
  return code == 0;
}

// Name and revision are chosen separately, each from the request, then the session properties,
// then the library. MakeRequest() leaves both request fields null, so a value there comes from
// pfGetSignatureSize(). Without a name there is no dictionary at all.
CObjectPtr CSigner::MakeBuildProperties(const TPfSignatureRequest& request) const {
  std::optional<std::u16string> name =
      request.appName ? std::u16string(request.appName) : SIG::GetText(m_properties, u"Prop_Build.App.Name");
  if (!name) name = ZEB::CLibrary::GetProductNameW();
  if (!name) return {};
  const std::u16string revision =
      request.appREx
          ? std::u16string(request.appREx)
          : SIG::GetText(m_properties, u"Prop_Build.App.REx").value_or(ZEB::AnsiToWide(ZEB::CLibrary::GetVersion()));
  return MakeDictionary({{"App", MakeDictionary({{"Name", MakeName(*name)}, {"REx", MakeTextString(revision)}})}});
}

// A signed field goes by its signer, or by the name entry if that is empty. An unsigned one goes
// by its field name, as in: signature form field "Sig1". Without a prefix or a name there is no
// result.
std::optional<std::u16string> CSigner::DescribeSignature(const CSignatureFieldInfo& field) {
  const std::u16string_view prefix = field.isSigned ? GetDescriptionPrefix(field.kind) : u"signature form field";
  std::u16string name = field.isSigned ? SIG::GetSignerName(field.signatureValue) : field.fieldName;
  if (field.isSigned && name.empty()) name = field.name;
  if (prefix.empty() || name.empty()) return std::nullopt;
  return std::u16string(prefix) + u" \"" + name + u'"';
}

// Drops a pending signing that was not completed. The session record, its properties and the
// settings stay as they are.
void CSigner::Reset() {
  m_pending.reset();
  m_dss.reset();
  m_signature = nullptr;
  COCRProcessor::Reset();
}

}  // namespace PDF
