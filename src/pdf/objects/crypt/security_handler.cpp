// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/crypt/security_handler.h"

#include <algorithm>

#include "base/bytes.h"
#include "base/scoped_value.h"
#include "base/trace.h"
#include "pdf/objects/crypt/crypt_filters.h"
#include "pdf/objects/crypt/standard_security_handler.h"
#include "pdf/objects/file.h"
#include "pdf/objects/values.h"

namespace PDF {
namespace {

// The values of V, with their key lengths in bytes.
struct Algorithm {
  int version;
  // Both limits are inclusive. IsValid refuses a V without a row, such as 3.
  int minKeyLength;
  int maxKeyLength;
};
constexpr Algorithm kAlgorithms[] = {{1, 5, 5}, {2, 5, 16}, {4, 16, 16}, {5, 32, 32}};

// ISO 32000-1, 7.6.5, table 25: a crypt filter of the RC4 method takes the key lengths of V 2, 40 to 128 bits.
constexpr int kVersionOfRC4Keys = 2;
constexpr int kFirstCryptFilterVersion = 4;

CSecurityHandler::ObjectId IdOf(const CObjectPtr& object) {
  return {static_cast<uint32_t>(object.GetObjNumber()), static_cast<uint32_t>(object.GetGenNumber())};
}

// ISO 32000-1, 7.4.10: a crypt filter comes first.
bool HasCryptFilter(const CObjectPtr& stream) {
  // Filter may be a single name or an array, and in an array only the first entry counts.
  // CryptFilterNameOf reads DecodeParms in the same way, so the name belongs to that filter.
  const CObjectPtr filter = stream["Filter"];
  return (filter.IsArray() ? filter[0] : filter).EqualsName("Crypt");
}

bool HasIdentityCryptFilter(const CObjectPtr& stream) {
  return HasCryptFilter(stream) && CryptFilterNameOf(stream) == "Identity";
}

bool IsDecryptedByItsCryptFilter(const CObjectPtr& stream) {
  return HasCryptFilter(stream) && !HasIdentityCryptFilter(stream) &&
         IsInTheClearUnderCryptFilter(stream.GetFile(), CryptFilterNameOf(stream));
}

CObjectPtr WithoutFirst(const CObjectPtr& array) {
  const CObjectPtr rest = MakeArray();
  // The array must have at least one entry.
  rest.SetSize(array.GetSize() - 1);
  for (int index = 1; index < array.GetSize(); ++index) rest.SetAt(index - 1, array[index]);
  return rest;
}

}  // namespace

bool IsInTheClearUnderCryptFilter(const CFile* file, std::string_view name) {
  // Without a file nothing is known about the data, so the answer is no. An encrypted file whose
  // handler is null or has no file key yet gets the same answer.
  if (!file) return false;
  const CSecurityHandler* handler = file->GetSecurityHandler();
  return !file->GetEncrypt() || (handler && handler->IsReady() && handler->DecryptsCryptFilter(name));
}

std::string_view CryptFilterNameOf(const CObjectPtr& stream) {
  const CObjectPtr parameters = stream["DecodeParms"];
  return (parameters.IsArray() ? parameters[0] : parameters)["Name"].GetName("Identity");
}

CSecurityHandler::CSecurityHandler() = default;

// Defined here, where CCryptAlgorithm is a complete type; the header only declares it, and the
// unique_ptr members need its destructor.
CSecurityHandler::~CSecurityHandler() = default;

// Checks that the key length suits the algorithm, that each kind of data has a method or is meant
// to stay in the clear, and that the methods in use are the same. Methods in m_ownFilterMethods
// are not compared.
bool CSecurityHandler::IsValid() const {
  const std::string_view embeddedFileMethod = m_embeddedFileMethod ? m_embeddedFileMethod->GetName() : "";
  const bool usesAes = GetStringMethodName().starts_with("AES") || GetStreamMethodName().starts_with("AES") ||
                       embeddedFileMethod.starts_with("AES");
  // V 4 with RC4 alone is held to the limits of V 2: a key of 5 bytes passes there, but fails as
  // soon as one of the three methods is AES, which needs 16.
  const int version =
      m_algorithmVersion == kFirstCryptFilterVersion && !usesAes ? kVersionOfRC4Keys : m_algorithmVersion;
  const bool isKnown = std::ranges::any_of(kAlgorithms, [this, version](const Algorithm& algorithm) {
    return algorithm.version == version && m_keyLength >= algorithm.minKeyLength &&
           m_keyLength <= algorithm.maxKeyLength;
  });
  // Strings, streams and embedded files may differ only where some of them stay in the clear.
  const bool hasMethods = (m_stringMethod || m_stringsInClear) && (m_streamMethod || m_streamsInClear) &&
                          (!m_embeddedFilesDiffer || m_embeddedFileMethod || m_embeddedFilesInClear);
  std::string_view method;
  const bool methodsAgree = std::ranges::all_of(
      std::initializer_list<std::string_view>{GetStringMethodName(), GetStreamMethodName(), embeddedFileMethod},
      [&method](std::string_view name) {
        // The first name that is not empty sets the standard for the others. An empty name means
        // no method and agrees with anything: "AESV2", "" and "AESV2" pass, "V2" and "AESV2" do
        // not.
        if (method.empty()) method = name;
        return name.empty() || name == method;
      });
  return isKnown && hasMethods && methodsAgree;
}

void CSecurityHandler::SetCurrentObject(const CObjectPtr& object) { m_current = IdOf(object); }

// Uses the key of the current object, so SetCurrentObject must come first. With AES, 48 bytes are
// a vector of 16 and a body of 32; if the last plain byte is 12, the result has 20 bytes.
CString CSecurityHandler::DecryptString(std::string_view encrypted) {
  if (!m_stringMethod) return encrypted;
  const size_t blockSize = m_stringMethod->InitDecrypt(*this);
  // Nothing follows the initialisation vector, so there is no text. This also ensures that plain
  // has a last byte to look at below.
  if (encrypted.size() <= blockSize) return {};
  CAesBlock iv{};
  std::copy_n(encrypted.begin(), blockSize, iv.begin());
  m_stringMethod->SetIV(iv);

  std::vector<uint8_t> plain(encrypted.size() - blockSize);
  m_stringMethod->DecryptBlocks(ZEB::AsBytes(encrypted.substr(blockSize)), plain);
  // RC4 has a block size of 0 and no padding; its last byte is data.
  if (blockSize != 0) {
    if (plain.back() > blockSize) ZEB::TraceError("PDF Security Handler", "Error in AES decrypt of string");
    // A padding length above 16 is only traced, and one block is dropped: a last byte of 200
    // removes 16 bytes.
    plain.erase(plain.end() - std::min<size_t>(plain.back(), blockSize), plain.end());
  }
  return CString(plain);
}

// Lays out the vector, the whole blocks and the padded rest one after the other. With AES, 20
// bytes get a buffer of 48: 16 for the vector, 16 from EncryptBlocks, and 16 from EncryptFinal for
// the remaining 4. With RC4 the buffer is as long as the text, and EncryptFinal adds nothing.
CString CSecurityHandler::EncryptString(std::string_view plain) {
  if (!m_stringMethod) return plain;
  const size_t blockSize = m_stringMethod->InitEncrypt(*this);
  std::vector<uint8_t> encrypted(m_stringMethod->GetEncryptedLength(std::ssize(plain)));
  // The key has to be set by InitEncrypt before this, and CreateIV also starts the cipher with the
  // vector it returns, so it must run before EncryptBlocks.
  std::copy_n(m_stringMethod->CreateIV().begin(), blockSize, encrypted.begin());
  const std::span<uint8_t> body = std::span(encrypted).subspan(blockSize);
  const size_t done = m_stringMethod->EncryptBlocks(ZEB::AsBytes(plain), body);
  m_stringMethod->EncryptFinal(ZEB::AsBytes(plain.substr(done)), body.subspan(done));
  return CString(encrypted);
}

ZEB::CStreamPtr CSecurityHandler::DecryptStream(ZEB::CStreamPtr source, ObjectId id, TStreamCipher cipher,
                                                std::string_view cryptFilter) {
  // Settled only now, because the file specification that marks the stream as an embedded file may
  // be met after GetStreamCipher was asked. The answer can be Unavailable, so that test comes
  // afterwards.
  if (cipher == TStreamCipher::StreamsUnlessEmbeddedFile) {
    cipher = m_embeddedFileNumbers.contains(id.number) ? GetEmbeddedFileCipher() : TStreamCipher::Streams;
  }
  if (cipher == TStreamCipher::Unavailable) return {};
  const auto own = m_ownFilterMethods.find(cryptFilter);
  const CCryptAlgorithm* method = cipher == TStreamCipher::EmbeddedFiles ? m_embeddedFileMethod.get()
                                  : cipher == TStreamCipher::Streams     ? m_streamMethod.get()
                                  : cipher == TStreamCipher::OwnFilter && own != m_ownFilterMethods.end()
                                      ? own->second.get()
                                      : nullptr;
  // Clear ends here, as does an OwnFilter whose name has no method: the source is handed back as
  // it is.
  if (!method) return source;
  // The filter derives its key from m_current in its constructor, so the stream's id has to be in
  // place while it is made.
  const ZEB::CScopedValue current(m_current, id);
  return ZEB::MakeObject<CDecryptFilter>(std::move(source), *method, *this);
}

// Takes the method for streams without asking GetStreamCipher; leaving out the streams that stay
// in the clear is up to the caller.
ZEB::CStreamPtr CSecurityHandler::EncryptStream(ZEB::CStreamPtr target, const CObjectPtr& object) {
  if (!m_streamMethod) return target;
  const ZEB::CScopedValue current(m_current, IdOf(object));
  return ZEB::MakeObject<CEncryptFilter>(std::move(target), *m_streamMethod, *this);
}

int64_t CSecurityHandler::GetEncryptedStreamLength(int64_t plainLength) const {
  // A negative length is passed on unchanged, and so is each length if streams have no method.
  return m_streamMethod && plainLength >= 0 ? m_streamMethod->GetEncryptedLength(plainLength) : plainLength;
}

// The order of the tests decides. Streams that stay in the clear come first, then a crypt filter
// that the stream names itself, and only then the rule for embedded files.
CSecurityHandler::TStreamCipher CSecurityHandler::GetStreamCipher(const CObjectPtr& stream) const {
  const CObjectPtr type = stream["Type"];
  if (type.EqualsName("XRef") || (type.EqualsName("Metadata") && !m_encryptMetadata) ||
      HasIdentityCryptFilter(stream)) {
    return TStreamCipher::Clear;
  }
  // ISO 32000-1, 7.6.5: EFF serves the embedded files that name no crypt filter of their own. Data of a crypt filter
  // that this handler cannot decrypt for is not decoded (the filter factory refuses that name).
  if (HasCryptFilter(stream)) {
    const auto named = m_namedFilters.find(CryptFilterNameOf(stream));
    // A name that the handler does not know falls back to the method for streams.
    if (named == m_namedFilters.end()) return TStreamCipher::Streams;
    if (named->second == TStreamCipher::OwnFilter && m_fileKey.empty()) return TStreamCipher::Unavailable;
    // An entry for embedded files goes through GetEmbeddedFileCipher, so that it too can turn out
    // to be clear or unavailable.
    return named->second == TStreamCipher::EmbeddedFiles ? GetEmbeddedFileCipher() : named->second;
  }
  if (!m_embeddedFilesDiffer) return TStreamCipher::Streams;
  if (type.EqualsName("EmbeddedFile")) return GetEmbeddedFileCipher();
  // A stream with another Type is an ordinary one. Without a Type the question stays open until
  // DecryptStream looks for its number among those of the embedded files.
  return type ? TStreamCipher::Streams : TStreamCipher::StreamsUnlessEmbeddedFile;
}

CSecurityHandler::TStreamCipher CSecurityHandler::GetEmbeddedFileCipher() const {
  // Data in the clear needs no key, so this is tested before the key.
  if (m_embeddedFilesInClear) return TStreamCipher::Clear;
  return m_fileKey.empty() ? TStreamCipher::Unavailable : TStreamCipher::EmbeddedFiles;
}

void CSecurityHandler::TakeAsEmbeddedFile(const CObjectPtr& stream) {
  // Only an indirect stream has a number to be found by later. If embedded files are treated like
  // other streams, the numbers would not be used.
  if (m_embeddedFilesDiffer && stream.IsStream() && stream.IsIndirect()) {
    m_embeddedFileNumbers.insert(static_cast<uint32_t>(stream.GetObjNumber()));
  }
}

void TakeAsEmbeddedFile(const CObjectPtr& stream) {
  const CFile* file = stream.GetFile();
  if (CSecurityHandler* handler = file ? file->GetSecurityHandler() : nullptr) handler->TakeAsEmbeddedFile(stream);
}

void DropCryptFilterOfCopy(const CObjectPtr& stream, const CObjectPtr& copy) {
  // Within one file the crypt filter still applies, so a copy there keeps it. The test looks at
  // the original, as it is that file's handler which decrypts the shared data.
  if (copy.GetFile() == stream.GetFile() || !IsDecryptedByItsCryptFilter(stream)) return;
  // The crypt filter comes first, and so do its parameters.
  const CObjectPtr filter = copy["Filter"];
  const CObjectPtr parameters = copy["DecodeParms"];
  // Crypt was the only filter, so nothing is left to decode and both entries go.
  if (!filter.IsArray() || filter.GetSize() < 2) {
    copy.DeleteEntry("Filter");
    copy.DeleteEntry("DecodeParms");
    return;
  }
  // Both arrays lose their first entry so that they stay in step: a Filter of Crypt and
  // FlateDecode becomes FlateDecode alone, still with its own parameters. Parameters that are not
  // an array belong to the first filter and go with it.
  copy.AddEntry("Filter", WithoutFirst(filter));
  if (parameters.IsArray()) {
    copy.AddEntry("DecodeParms", WithoutFirst(parameters));
  } else {
    copy.DeleteEntry("DecodeParms");
  }
}

CVersion CSecurityHandler::GetMinimumVersion() const {
  if (m_algorithmVersion < 3) return {1, 2};
  if (m_algorithmVersion == 4) return {1, 6};
  if (m_algorithmVersion == 5) return {1, 7};
  ZEB::TraceError("Encryption", "Unknown V value %d of security handler.", m_algorithmVersion);
  return {};
}

std::string_view CSecurityHandler::GetStringMethodName() const {
  // The empty name stands for data without a method, which IsValid relies on when it compares the
  // names.
  return m_stringMethod ? m_stringMethod->GetName() : std::string_view();
}

std::string_view CSecurityHandler::GetStreamMethodName() const {
  return m_streamMethod ? m_streamMethod->GetName() : std::string_view();
}

// A file without an encryption dictionary gives null with no error, so null alone does not tell an
// unencrypted file from an unsupported one.
std::unique_ptr<CSecurityHandler> CreateSecurityHandler(CFile& file) {
  const CObjectPtr& dictionary = file.GetEncrypt();
  if (!dictionary) return nullptr;
  if (dictionary["Filter"].EqualsName("Standard")) {
    auto handler = std::make_unique<CStandardSecurityHandler>(file);
    // A standard handler that is not valid goes on to the error for an unknown handler below. The
    // three SubFilter names are looked at only if Filter is not Standard, and are reported as an
    // algorithm that is not implemented.
    if (handler->IsValid()) return handler;
  } else if (dictionary["SubFilter"].EqualsAnyName({"adbe.pkcs7.s3", "adbe.pkcs7.s4", "adbe.pkcs7.s5"})) {
    file.ReportError(PDF_E_SECALGONIMP);
    return nullptr;
  }
  file.ReportError(PDF_E_UNKSECHANDLER);
  return nullptr;
}

}  // namespace PDF
