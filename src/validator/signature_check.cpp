// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <array>
#include <bit>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/walk_guards.h"
#include "pdf/document/document.h"
#include "pdf/document/signature_fields.h"
#include "pdf/objects/inherited_value.h"
#include "streams/net/openssl_ptr.h"
#include "streams/stream.h"
#include "validator/object_reading.h"
#include "validator/organisation_profile.h"
#include "validator/signature_verifier.h"
#include "validator/validator.h"

namespace PDF {
namespace {

using TKind = ISignatureVerifier::TKind;

constexpr size_t kBlockSize = 8192;
constexpr std::u16string_view kBadByteRange = u"Invalid signature byte range (pos 2).";

struct CByteRange {
  int64_t offset = 0;
  int64_t length = 0;

  int64_t GetEnd() const { return offset + length; }
};

std::optional<TKind> GetKind(const CSignatureFieldInfo& field) {
  if (field.filter == "Adobe.PPKLite" && field.subFilter == "adbe.pkcs7.detached") return TKind::Pkcs7Detached;
  if (field.filter == "Adobe.PPKMS" && field.subFilter == "adbe.pkcs7.sha1") return TKind::Pkcs7Sha1;
  return std::nullopt;
}

std::u16string DescribeInvalidKind(const CSignatureFieldInfo& field) {
  if (field.filter.empty() && field.subFilter.empty()) return u"Invalid signature type.";
  return ZEB::FormatW(u"Invalid signature type (Filter=\"%S\", SubFilter=\"%S\").", std::string_view(field.filter),
                      std::string_view(field.subFilter));
}

// At least two ranges, in order and inside the file; else nothing. Missing numbers count as 0.
std::optional<std::vector<CByteRange>> GetSignedRanges(std::vector<int64_t> numbers, int64_t fileLength) {
  numbers.resize(std::max<size_t>(4, numbers.size() + numbers.size() % 2));
  std::vector<CByteRange> ranges;
  for (size_t i = 0; i < numbers.size(); i += 2) {
    const CByteRange range{numbers[i], numbers[i + 1]};
    const int64_t earliest = ranges.empty() ? 0 : ranges.back().GetEnd();
    if (range.offset < earliest || range.length < 0 || range.length > fileLength - range.offset) return std::nullopt;
    ranges.push_back(range);
  }
  return ranges;
}

template <class Consumer>
bool ReadRange(ZEB::IByteStream& file, CByteRange range, Consumer consume) {
  if (range.length > 0 && !file.Seek(range.offset)) return false;
  std::array<uint8_t, kBlockSize> buffer;
  for (int64_t left = range.length; left > 0; left -= kBlockSize) {
    const std::span block = std::span(buffer).first(std::min<int64_t>(left, kBlockSize));
    if (file.ReadBlock(block) != block.size()) return false;
    consume(block);
  }
  return true;
}

// The gap between the signed ranges holds the signature as a hexadecimal string.
std::optional<std::vector<uint8_t>> ReadSignature(ZEB::IByteStream& file, CByteRange gap) {
  const auto digit = [](uint8_t character) { return std::max(ZEB::HexDigitValue(character), 0); };
  const int64_t size = std::max<int64_t>(gap.length - 2, 0) / 2;
  std::vector<uint8_t> bytes;
  const bool isRead = ReadRange(file, {gap.offset + 1, 2 * size}, [&](std::span<const uint8_t> block) {
    for (size_t i = 0; i < block.size(); i += 2) bytes.push_back(digit(block[i]) << 4 | digit(block[i + 1]));
  });
  return isRead ? std::optional(std::move(bytes)) : std::nullopt;
}

std::optional<std::vector<uint8_t>> ReadBytes(ZEB::IByteStream& file, CByteRange range) {
  std::vector<uint8_t> bytes;
  const bool isRead = ReadRange(
      file, range, [&](std::span<const uint8_t> block) { bytes.insert(bytes.end(), block.begin(), block.end()); });
  return isRead ? std::optional(std::move(bytes)) : std::nullopt;
}

// ISO 19005-2, 6.4.3: the ranges begin the file and end a revision, at its end-of-file marker, and leave out exactly
// the string of the signature.
bool CoversItsRevision(const std::vector<int64_t>& byteRange, ZEB::IByteStream& file) {
  if (byteRange.size() != 4 || byteRange[0] != 0) return false;
  const std::optional<std::vector<CByteRange>> ranges = GetSignedRanges(byteRange, file.GetLength());
  if (!ranges || (*ranges)[1].length == 0) return false;
  const CByteRange gap{(*ranges)[0].GetEnd(), (*ranges)[1].offset - (*ranges)[0].GetEnd()};
  const std::optional<std::vector<uint8_t>> start = ReadBytes(file, {gap.offset, 1});
  const std::optional<std::vector<uint8_t>> end = ReadBytes(file, {gap.GetEnd() - 1, 1});
  if (gap.length < 2 || !start || !end || (*start)[0] != '<' || (*end)[0] != '>') return false;

  constexpr std::string_view kEndOfFile = "%%EOF";
  const int64_t revisionEnd = (*ranges)[1].GetEnd();
  const int64_t tailLength = std::min<int64_t>(kEndOfFile.size() + 2, (*ranges)[1].length);
  const std::optional<std::vector<uint8_t>> tail = ReadBytes(file, {revisionEnd - tailLength, tailLength});
  if (!tail) return false;
  std::string_view text(reinterpret_cast<const char*>(tail->data()), tail->size());
  if (text.ends_with('\n')) text.remove_suffix(1);
  if (text.ends_with('\r')) text.remove_suffix(1);
  return text.ends_with(kEndOfFile);
}

// Parameters left out and NULL parameters name the same algorithm: RFC 3279, 2.2.1 asks for NULL, and writers that
// leave it out on one side of a certificate are read as its peers read them.
bool IsSameAlgorithm(const X509_ALGOR* first, const X509_ALGOR* second) {
  if (X509_ALGOR_cmp(first, second) == 0) return true;
  const auto identify = [](const X509_ALGOR* algorithm) {
    const ASN1_OBJECT* identifier = nullptr;
    int parameterType = V_ASN1_UNDEF;
    X509_ALGOR_get0(&identifier, &parameterType, nullptr, algorithm);
    return std::pair(identifier, parameterType == V_ASN1_UNDEF || parameterType == V_ASN1_NULL);
  };
  const auto [firstIdentifier, isFirstEmpty] = identify(first);
  const auto [secondIdentifier, isSecondEmpty] = identify(second);
  return isFirstEmpty && isSecondEmpty && OBJ_cmp(firstIdentifier, secondIdentifier) == 0;
}

// RFC 5280, 4.1: an X.509 certificate is of version 1, 2 or 3, has unique identifiers from version 2 and extensions
// only at version 3, and names its signature's algorithm alike inside and outside the signed part.
bool IsX509Certificate(const X509* certificate) {
  constexpr long kVersion2 = 1;
  constexpr long kVersion3 = 2;
  const long version = X509_get_version(certificate);
  if (version < 0 || version > kVersion3) return false;
  if (X509_get_ext_count(certificate) > 0 && version != kVersion3) return false;
  const ASN1_BIT_STRING* issuerId = nullptr;
  const ASN1_BIT_STRING* subjectId = nullptr;
  X509_get0_uids(certificate, &issuerId, &subjectId);
  if ((issuerId || subjectId) && version < kVersion2) return false;
  const X509_ALGOR* outerAlgorithm = nullptr;
  X509_get0_signature(nullptr, &outerAlgorithm, certificate);
  return outerAlgorithm && IsSameAlgorithm(X509_get0_tbs_sigalg(certificate), outerAlgorithm);
}

// The message carries only X.509 certificates, one of which is the one its signer names.
bool CarriesSignerCertificate(CMS_ContentInfo* message, CMS_SignerInfo* signer) {
  const ZEB::TOpenSslPtr<STACK_OF(X509)> certificates(CMS_get1_certs(message));
  if (!certificates || sk_X509_num(certificates.get()) == 0) return false;
  bool isSignerFound = false;
  for (int i = 0; i < sk_X509_num(certificates.get()); ++i) {
    X509* certificate = sk_X509_value(certificates.get(), i);
    if (!IsX509Certificate(certificate)) return false;
    if (CMS_SignerInfo_cert_cmp(signer, certificate) == 0) isSignerFound = true;
  }
  return isSignerFound;
}

enum class TElementOrder { Kept, Any };

bool IsSameElement(const ZEB::CDerElement& given, const ZEB::CDerElement& canonical, int& depth);

// The elements of both, in order, or in any order for those of a set.
bool HoldTheSameElements(std::span<const uint8_t> given, std::span<const uint8_t> canonical, TElementOrder order,
                         int& depth) {
  const ZEB::CDepthGuard nesting(depth, ZEB::kMaxWalkDepth);
  if (!nesting) return false;
  const auto takeAll = [](std::span<const uint8_t> rest) {
    std::vector<ZEB::CDerElement> elements;
    while (const std::optional<ZEB::CDerElement> element = ZEB::TakeDerElement(rest)) elements.push_back(*element);
    return rest.empty() ? std::optional(std::move(elements)) : std::nullopt;
  };
  std::optional<std::vector<ZEB::CDerElement>> givenElements = takeAll(given);
  std::optional<std::vector<ZEB::CDerElement>> canonicalElements = takeAll(canonical);
  if (!givenElements || !canonicalElements || givenElements->size() != canonicalElements->size()) return false;
  if (order == TElementOrder::Any) {
    const auto byEncoding = [](const ZEB::CDerElement& first, const ZEB::CDerElement& second) {
      return std::ranges::lexicographical_compare(first.whole, second.whole);
    };
    std::ranges::sort(*givenElements, byEncoding);
    std::ranges::sort(*canonicalElements, byEncoding);
  }
  for (size_t i = 0; i < givenElements->size(); ++i) {
    if (!IsSameElement((*givenElements)[i], (*canonicalElements)[i], depth)) return false;
  }
  return true;
}

// DER sorts the elements of a set by their encodings (X.690, 11.6), and OpenSSL writes them so, where many signers put
// the signer's certificate before the rest of its chain. The order is all that may differ: a set of certificates in
// another order is read alike and leaves the signature sound.
bool IsSameElement(const ZEB::CDerElement& given, const ZEB::CDerElement& canonical, int& depth) {
  if (std::ranges::equal(given.whole, canonical.whole)) return true;
  const size_t header = given.whole.size() - given.content.size();
  if (!given.isConstructed || !canonical.isConstructed ||
      !std::ranges::equal(given.whole.first(header),
                          canonical.whole.first(canonical.whole.size() - canonical.content.size()))) {
    return false;
  }
  // CMS holds its sets of certificates, revocation lists and attributes under context-specific implicit tags. A
  // sequence is written again in the order in which it was read, so that taking those under such tags in any order too
  // lets nothing else pass.
  const bool isSet =
      given.tagClass == V_ASN1_CONTEXT_SPECIFIC || (given.tagClass == V_ASN1_UNIVERSAL && given.tag == V_ASN1_SET);
  return HoldTheSameElements(given.content, canonical.content, isSet ? TElementOrder::Any : TElementOrder::Kept, depth);
}

// X.690, 10.1 and 8.1.2.4: DER gives a length, and a tag number, in as few octets as they take.
size_t GetShortestHeaderSize(int tag, size_t length) {
  constexpr int kLowTagNumbers = 31;
  constexpr size_t kShortLengths = 128;
  const auto base128Octets = [](uint64_t value) { return (std::bit_width(value) + 6) / 7; };
  const auto base256Octets = [](uint64_t value) { return (std::bit_width(value) + 7) / 8; };
  const size_t tagOctets = tag < kLowTagNumbers ? 1 : 1 + base128Octets(tag);
  return tagOctets + (length < kShortLengths ? 1 : 1 + base256Octets(length));
}

// OpenSSL keeps the signed part of a certificate or a revocation list as it read it and writes it again so, so that
// only a walk of the value itself finds a length there that takes more octets than DER allows.
bool HasShortestHeaders(std::span<const uint8_t> encoding, int& depth) {
  const ZEB::CDepthGuard nesting(depth, ZEB::kMaxWalkDepth);
  if (!nesting) return false;
  while (const std::optional<ZEB::CDerElement> element = ZEB::TakeDerElement(encoding)) {
    const size_t header = element->whole.size() - element->content.size();
    if (header != GetShortestHeaderSize(element->tag, element->content.size())) return false;
    if (element->isConstructed && !HasShortestHeaders(element->content, depth)) return false;
  }
  return encoding.empty();
}

// ISO 19005-2, 6.4.3: a DER-encoded PKCS#7 signed-data object of a single signer that carries the signer's X.509
// certificate. The string may go on with zeros after it.
bool IsPdfASignatureValue(std::span<const uint8_t> value) {
  const ZEB::COpenSslErrorMark mark;
  const unsigned char* end = value.data();
  const ZEB::TOpenSslPtr<CMS_ContentInfo> message(
      d2i_CMS_ContentInfo(nullptr, &end, static_cast<long>(std::min<size_t>(value.size(), LONG_MAX))));
  if (!message || OBJ_obj2nid(CMS_get0_type(message.get())) != NID_pkcs7_signed) return false;
  int depth = 0;
  if (!HasShortestHeaders(std::span(value.data(), end), depth)) return false;
  if (!HoldTheSameElements(std::span(value.data(), end), ZEB::EncodeDer(i2d_CMS_ContentInfo, message.get()),
                           TElementOrder::Kept, depth)) {
    return false;
  }
  STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(message.get());
  return sk_CMS_SignerInfo_num(signers) == 1 &&
         CarriesSignerCertificate(message.get(), sk_CMS_SignerInfo_value(signers, 0));
}

std::optional<std::u16string> DescribeResult(SIG::TVerification result, const ISignatureVerifier& verifier) {
  switch (result) {
    case SIG::kVerified:
      return std::nullopt;
    case SIG::kVerificationMalformed:
      return u"Malformed cryptographic message syntax (CMS).";
    case SIG::kVerificationDigestMismatch:
      return u"Digest mismatch (document has been modified).";
    case SIG::kVerificationSignerCertificateMissing:
      return u"Signer's certificate is missing.";
    case SIG::kVerificationSignatureInvalid:
      return u"Signature is not valid.";
    case SIG::kVerificationCertificateInvalid:
      return u"Invalid certificate: " + verifier.GetLastErrorText();
    case SIG::kVerificationUnsupportedAlgorithm:
      return u"Unsupported algorithm found.";
    default:
      // Findings that leave the signature valid, and codes above the known ones, count as verified.
      if (result > SIG::kVerificationSignatureInvalid && result < SIG::kVerificationCertificateInvalid) break;
      if (result > SIG::kVerificationCertificateMissing) break;
      return ZEB::FormatW(u"Signature validation error %d.", result);
  }
  return std::nullopt;
}

std::optional<std::u16string> VerifySignedBytes(ISignatureVerifier& verifier, const CSignatureFieldInfo& field,
                                                TKind kind, ZEB::IByteStream& file) {
  // No room between the two ranges for the signature is told before the ranges are held against the file.
  const auto number = [&field](size_t index) { return index < field.byteRange.size() ? field.byteRange[index] : 0; };
  if (int64_t end = 0; !__builtin_add_overflow(number(0), number(1), &end) && end == number(2)) {
    return u"Invalid signature byte range (empty content length).";
  }
  const std::optional<std::vector<CByteRange>> ranges = GetSignedRanges(field.byteRange, file.GetLength());
  if (!ranges) return std::u16string(kBadByteRange);
  const int64_t gapOffset = (*ranges)[0].GetEnd();
  const CByteRange gap{gapOffset, (*ranges)[1].offset - gapOffset};
  const std::optional<std::vector<uint8_t>> signature = ReadSignature(file, gap);
  if (!signature) return std::u16string(kBadByteRange);

  const std::optional<std::string> algorithm = verifier.GetDigestAlgorithm(*signature, kind);
  if (!algorithm) return u"Invalid CMS (message digest algorithm missing).";
  const std::unique_ptr<SIG::CHash> hash = verifier.CreateHash(*algorithm);
  if (!hash) return u"Hash algorithm not supported by cryptographic provider.";
  for (const CByteRange& range : *ranges) {
    const bool isRead = ReadRange(file, range, [&](std::span<const uint8_t> block) { hash->Update(block); });
    if (!isRead) return std::u16string(kBadByteRange);
  }
  return DescribeResult(verifier.Verify(*signature, *hash, field.date, kind), verifier);
}

}  // namespace

std::optional<std::u16string> CValidator::VerifySignature(const CSignatureFieldInfo& field) {
  ISignatureVerifier* verifier = m_profile ? m_profile->signatureVerifier : nullptr;
  if (!verifier) return std::u16string();
  if (!verifier->IsValid()) return verifier->GetLastErrorText();
  const std::optional<TKind> kind = GetKind(field);
  if (!kind) return DescribeInvalidKind(field);

  CFile& file = *GetDocument().GetFile();
  const CObjectPtr value = file.GetObject(field.fieldObjectNumber)["V"];
  if (!IsPresent(value)) return u"Signature not signed.";
  if (!value["Contents"].IsString() || value["Contents"].GetLength() == 0) return u"Invalid signature content.";
  return VerifySignedBytes(*verifier, field, *kind, *file.GetWorkStream());
}

// A signature that does not cover its revision, or whose value is no such message, makes a file that conforms no more.
void CValidator::CheckSignatureForm(const CObjectPtr& field) {
  if (!field["V"].IsDictionary() || !GetInheritedFieldValue(field, "FT").EqualsName("Sig")) return;
  const CSignatureFieldInfo info = LoadSignatureField(GetDocument(), field);
  ZEB::IByteStream& file = *GetDocument().GetFile()->GetWorkStream();
  if (!CoversItsRevision(info.byteRange, file) || !IsPdfASignatureValue(info.signatureValue)) {
    Report(PDF_E_PDFASIG, TIssue::FileFormat);
  }
}

void CValidator::CheckFieldSignature(const CObjectPtr& field) {
  if (!IsPresent(field["V"]) || !GetInheritedFieldValue(field, "FT").EqualsName("Sig")) return;
  const CSignatureFieldInfo info = LoadSignatureField(GetDocument(), field);
  if (const std::optional<std::u16string> problem = VerifySignature(info)) {
    Report(CHK_E_SIGVAL, TIssue::Profile, {{"name", info.fieldName}, {"msg", *problem}});
  }
}

}  // namespace PDF
