// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/crypt/standard_security_handler.h"

#include <unicode/usprep.h>
#include <unicode/ustring.h>

#include <memory>
#include <optional>

#include "pdf/objects/crypt/crypt_algorithm.h"
#include "pdf/objects/file.h"

namespace PDF {
namespace {

constexpr int kDefaultKeyBits = 40;
constexpr int kCryptFilterKeyBits = 128;
constexpr int kAes256KeyBits = 256;
constexpr int kFirstAes256Version = 5;
// ISO 32000-1, table 20: from this V on, Length gives the key length; before it, the key has 40 bits.
constexpr int kFirstKeyLengthVersion = 2;
constexpr int kBitsPerByte = 8;
constexpr int kFirstCryptFilterVersion = 4;
constexpr int kFirstUnicodeRevision = 5;

// ISO 32000-1, table 22.
constexpr uint32_t kPermissionBits = 0xF3C;
constexpr uint32_t kBitsAlwaysClear = 0x3;
constexpr uint32_t kBitsAlwaysSet = 0xFFFFF0C0;

struct OutputAlgorithm {
  int version;
  int revision;
  int keyLength;
};

OutputAlgorithm ChooseAlgorithm(const CEncryptionParameters& parameters) {
  const auto uses = [&](std::string_view name) {
    return parameters.stringMethod == name || parameters.streamMethod == name;
  };
  if (uses("AESV3")) return {.version = 5, .revision = 6, .keyLength = 32};
  if (uses("AESV2")) return {.version = 4, .revision = 4, .keyLength = 16};
  const int keyLength = parameters.keyLengthInBits / kBitsPerByte;
  if (parameters.keyLengthInBits > kDefaultKeyBits) return {.version = 2, .revision = 3, .keyLength = keyLength};
  return {.version = 1, .revision = 2, .keyLength = keyLength};
}

// The key length in bits of an RC4 Length, which writers give in bytes as often as in bits; none for a value that is
// no RC4 key length either way.
std::optional<int> RC4KeyBitsOf(const CObjectPtr& length) {
  constexpr int kMinRC4KeyBytes = 5;
  constexpr int kMaxRC4KeyBytes = 16;
  if (!length.IsNumber()) return std::nullopt;
  // Read whole and held to the shortest key first, so that neither a value beyond 32 bits nor one far below zero
  // wraps into a key length.
  const int64_t value = length.GetInteger64Value();
  if (value < kMinRC4KeyBytes) return std::nullopt;
  const int64_t bits = value <= kMaxRC4KeyBytes ? value * kBitsPerByte : value;
  const int64_t bytes = bits / kBitsPerByte;
  if (bytes < kMinRC4KeyBytes || bytes > kMaxRC4KeyBytes) return std::nullopt;
  return static_cast<int>(bits);
}

// The key length in bits that an RC4 crypt filter gives.
std::optional<int> RC4KeyBits(const CObjectPtr& filter) {
  if (!filter["CFM"].EqualsName("V2")) return std::nullopt;
  return RC4KeyBitsOf(filter["Length"]);
}

// ISO 32000-1, table 20: Length is given for V 2 and 3, so a dictionary of V 4 or 5 need not say. AES-128 and AES-256
// fix the key length; an RC4 crypt filter gives its own (table 25), which may be as short as 40 bits; that of embedded
// files counts where those of streams and strings give none, and where all three are Identity, that of a crypt filter
// that streams name in their own Filter (7.4.10). Otherwise the 128 bits of the crypt filters stand.
int DefaultKeyBits(const CObjectPtr& dictionary) {
  const int version = dictionary["V"].GetIntegerValue();
  if (version >= kFirstAes256Version) return kAes256KeyBits;
  if (version < kFirstCryptFilterVersion) return kDefaultKeyBits;
  const CObjectPtr filters = dictionary["CF"];
  bool namesAFilter = false;
  for (const std::string_view key : {"StmF", "StrF", "EFF"}) {
    const CObjectPtr filter = filters[dictionary[key].GetName()];
    namesAFilter = namesAFilter || filter.IsDictionary();
    if (const std::optional<int> bits = RC4KeyBits(filter)) return *bits;
  }
  if (namesAFilter) return kCryptFilterKeyBits;
  for (const auto& [name, filter] : filters.Entries()) {
    if (const std::optional<int> bits = RC4KeyBits(filter)) return *bits;
  }
  return kCryptFilterKeyBits;
}

// ISO 32000-1, table 20: Length gives the key length for V 2 and 3 only. AES-128 and AES-256 fix their own, so a
// Length that disagrees, such as 40 bits beside AESV2 crypt filters or 128 for V 5, is passed over, as poppler, MuPDF
// and qpdf pass over it.
std::optional<int> KeyBitsOfAes(const CObjectPtr& dictionary) {
  const int version = dictionary["V"].GetIntegerValue();
  if (version >= kFirstAes256Version) return kAes256KeyBits;
  if (version < kFirstCryptFilterVersion) return std::nullopt;
  const CObjectPtr filters = dictionary["CF"];
  for (const std::string_view key : {"StmF", "StrF", "EFF"}) {
    if (filters[dictionary[key].GetName()]["CFM"].EqualsName("AESV2")) return kCryptFilterKeyBits;
  }
  return std::nullopt;
}

// The key length in bits. An RC4 key given in bytes, such as a Length of 16 for 128 bits, is read as MuPDF reads it.
int KeyBits(const CObjectPtr& dictionary) {
  if (dictionary["V"].GetIntegerValue() < kFirstKeyLengthVersion) return kDefaultKeyBits;
  if (const std::optional<int> bits = KeyBitsOfAes(dictionary)) return *bits;
  const CObjectPtr length = dictionary["Length"];
  return RC4KeyBitsOf(length).value_or(length.GetIntegerValue(DefaultKeyBits(dictionary)));
}

// ISO 32000-1, table 20: StmF and StrF default to Identity.
bool LeftToIdentity(const CObjectPtr& dictionary, std::string_view key) {
  return dictionary["V"].GetIntegerValue() >= kFirstCryptFilterVersion && dictionary[key].IsNull();
}

std::unique_ptr<CCryptAlgorithm> ReadMethod(const CObjectPtr& dictionary, std::string_view key) {
  const CObjectPtr filters = dictionary["CF"];
  const CObjectPtr name = dictionary[key];
  if (LeftToIdentity(dictionary, key)) return nullptr;
  if (dictionary["V"].GetIntegerValue() < kFirstCryptFilterVersion || !filters.IsDictionary() || !name.IsName()) {
    return CreateCryptAlgorithm("V2");
  }
  const CObjectPtr method = filters[name.GetName()]["CFM"];
  return method.IsName() ? CreateCryptAlgorithm(method.GetName()) : nullptr;
}

// ISO 32000-1, 7.6.5: the crypt filter Identity, a name that CF cannot redefine, passes the data through.
bool NamesIdentity(const CObjectPtr& dictionary, std::string_view key) {
  return LeftToIdentity(dictionary, key) ||
         (dictionary["V"].GetIntegerValue() >= kFirstCryptFilterVersion && dictionary[key].EqualsName("Identity"));
}

// ISO 32000-1, 7.6.1, table 20: EFF names the crypt filter of embedded files, StmF's when it is missing.
bool NamesEmbeddedFileFilter(const CObjectPtr& dictionary) {
  return dictionary["V"].GetIntegerValue() >= kFirstCryptFilterVersion && dictionary["EFF"].IsName();
}

// ISO 32000-1, 7.6.5, table 25: a crypt filter whose AuthEvent is EFOpen asks for the password only when an embedded
// file is opened.
bool AsksOnlyForEmbeddedFiles(const CObjectPtr& dictionary) {
  const CObjectPtr filter = dictionary["CF"][dictionary["EFF"].GetName()];
  return NamesEmbeddedFileFilter(dictionary) && filter["AuthEvent"].EqualsName("EFOpen");
}

ZEB::CSecret<std::string> EncodePassword(const CTextString& password, int revision) {
  return ZEB::CSecret<std::string>(revision >= kFirstUnicodeRevision ? password.GetMultiByte()
                                                                     : password.ToPDFDocEncoding());
}

// ISO 32000-2, 7.6.4.3.3: from revision 5 on, the password that a user types is prepared by SASLprep (RFC 4013), so
// that a space of another kind, a soft hyphen or a character in another normal form opens the file as the writer's
// prepared form does. Unassigned characters pass, as in a query. None when the profile prohibits a character.
std::optional<ZEB::CSecret<std::string>> PrepareUnicodePassword(const CTextString& password) {
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UStringPrepProfile, decltype(&usprep_close)> profile(
      usprep_openByType(USPREP_RFC4013_SASLPREP, &status), &usprep_close);
  if (U_FAILURE(status)) return std::nullopt;
  const ZEB::CSecret<std::u16string> text(password.GetUnicode());
  const auto length = static_cast<int32_t>(text.Get().size());
  const int32_t preparedLength =
      usprep_prepare(profile.get(), text.Get().data(), length, nullptr, 0, USPREP_ALLOW_UNASSIGNED, nullptr, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
  status = U_ZERO_ERROR;
  std::u16string prepared(preparedLength, u'\0');
  usprep_prepare(profile.get(), text.Get().data(), length, prepared.data(), preparedLength, USPREP_ALLOW_UNASSIGNED,
                 nullptr, &status);
  const ZEB::CSecret<std::u16string> preparedText(std::move(prepared));
  if (U_FAILURE(status)) return std::nullopt;
  int32_t utf8Length = 0;
  u_strToUTF8(nullptr, 0, &utf8Length, preparedText.Get().data(), preparedLength, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
  status = U_ZERO_ERROR;
  std::string utf8(utf8Length, '\0');
  u_strToUTF8(utf8.data(), utf8Length, nullptr, preparedText.Get().data(), preparedLength, &status);
  ZEB::CSecret<std::string> result(std::move(utf8));
  if (U_FAILURE(status)) return std::nullopt;
  return result;
}

}  // namespace

bool CStandardSecurityHandler::LeavesStreamsInTheClear(const CObjectPtr& dictionary) {
  return NamesIdentity(dictionary, "StmF");
}

CStandardSecurityHandler::CStandardSecurityHandler(CFile& file) {
  const CObjectPtr& dictionary = file.GetEncrypt();
  m_algorithmVersion = dictionary["V"].GetIntegerValue();
  const int keyBits = KeyBits(dictionary);
  m_keyLength = keyBits / kBitsPerByte;
  m_stringMethod = ReadMethod(dictionary, "StrF");
  m_streamMethod = ReadMethod(dictionary, "StmF");
  m_stringsInClear = NamesIdentity(dictionary, "StrF");
  m_streamsInClear = NamesIdentity(dictionary, "StmF");
  if (NamesEmbeddedFileFilter(dictionary)) {
    m_embeddedFileMethod = ReadMethod(dictionary, "EFF");
    m_embeddedFilesInClear = NamesIdentity(dictionary, "EFF");
    const std::string_view method = m_embeddedFileMethod ? m_embeddedFileMethod->GetName() : std::string_view();
    m_embeddedFilesDiffer = method != GetStreamMethodName() || m_embeddedFilesInClear != m_streamsInClear;
  }
  m_documentOpensFreely = m_stringsInClear && m_streamsInClear && AsksOnlyForEmbeddedFiles(dictionary);
  ReadNamedFilters(dictionary);

  const int revision = dictionary["R"].GetIntegerValue();
  m_encryptMetadata = revision < 4 || dictionary["EncryptMetadata"].GetBooleanValue(true);
  m_encryption = {
      .revision = revision,
      .keyLength = m_keyLength,
      .p = dictionary["P"].GetIntegerValue(),
      .encryptMetadata = m_encryptMetadata,
      .fileId = file.GetStoredFileID()[0],
      .o = dictionary["O"].GetStringValue(),
      .u = dictionary["U"].GetStringValue(),
      .oe = dictionary["OE"].GetStringValue(),
      .ue = dictionary["UE"].GetStringValue(),
      .perms = dictionary["Perms"].GetStringValue(),
  };
  m_permissions = static_cast<int32_t>(m_encryption.p & kPermissionBits);
}

CStandardSecurityHandler::CStandardSecurityHandler(CFile& file, const CEncryptionParameters& parameters) {
  const OutputAlgorithm algorithm = ChooseAlgorithm(parameters);
  m_algorithmVersion = algorithm.version;
  m_keyLength = algorithm.keyLength;
  m_stringMethod = CreateCryptAlgorithm(parameters.stringMethod);
  m_streamMethod = CreateCryptAlgorithm(parameters.streamMethod);
  m_userPassword = parameters.userPassword;
  m_ownerPassword = parameters.ownerPassword.IsEmpty() ? parameters.userPassword : parameters.ownerPassword;
  m_permissions = parameters.permissions;
  m_encryption = {
      .revision = algorithm.revision,
      .keyLength = m_keyLength,
      .p = static_cast<int32_t>((m_permissions & ~kBitsAlwaysClear) | kBitsAlwaysSet),
      .fileId = file.GetFileID()[0],
  };
  if (!CSecurityHandler::IsValid()) return;
  m_fileKey = SetPasswords(m_encryption, EncodePassword(m_userPassword.Get(), algorithm.revision).Get(),
                           EncodePassword(m_ownerPassword.Get(), algorithm.revision).Get());
  m_ready = true;
}

// A crypt filter decrypts as the streams or the embedded files do where the encryption dictionary names it for them or
// gives it their method; any other that has a known method decrypts with that method of its own, for the streams that
// name it (ISO 32000-1, 7.4.10), such as those of a file whose StmF is Identity.
void CStandardSecurityHandler::ReadNamedFilters(const CObjectPtr& dictionary) {
  if (dictionary["V"].GetIntegerValue() < kFirstCryptFilterVersion) return;
  const std::string_view embeddedFileMethod = m_embeddedFileMethod ? m_embeddedFileMethod->GetName() : "";
  for (const auto& [name, filter] : dictionary["CF"].Entries()) {
    const std::string_view method = filter["CFM"].GetName();
    const bool isEmbeddedFiles =
        m_embeddedFilesDiffer && NamesEmbeddedFileFilter(dictionary) &&
        (dictionary["EFF"].EqualsName(name) || (!embeddedFileMethod.empty() && method == embeddedFileMethod));
    const bool isStreams = dictionary["StmF"].EqualsName(name) || (!method.empty() && method == GetStreamMethodName());
    if (isEmbeddedFiles) {
      m_namedFilters.emplace(name, TStreamCipher::EmbeddedFiles);
    } else if (isStreams) {
      m_namedFilters.emplace(name, TStreamCipher::Streams);
    } else if (std::unique_ptr<CCryptAlgorithm> own = method.empty() ? nullptr : CreateCryptAlgorithm(method)) {
      m_namedFilters.emplace(name, TStreamCipher::OwnFilter);
      m_ownFilterMethods.emplace(name, std::move(own));
    }
  }
}

bool CStandardSecurityHandler::IsValid() const {
  constexpr size_t kHashSize = 32;
  constexpr size_t kSaltedHashSize = 48;
  const auto holds = [](const std::string& a, const std::string& b, size_t size) {
    return a.size() >= size && b.size() >= size;
  };
  const CStandardEncryption& e = m_encryption;
  const bool isComplete = e.revision < kFirstUnicodeRevision
                              ? holds(e.u, e.o, kHashSize)
                              : holds(e.u, e.o, kSaltedHashSize) && holds(e.ue, e.oe, kHashSize);
  return isComplete && CSecurityHandler::IsValid();
}

bool CStandardSecurityHandler::Authenticate(const CTextString& password) {
  const int revision = m_encryption.revision;
  const ZEB::CSecret<std::string> given = EncodePassword(password, revision);
  const auto triesPrepared = [&] {
    if (revision < kFirstUnicodeRevision) return false;
    const std::optional<ZEB::CSecret<std::string>> prepared = PrepareUnicodePassword(password);
    return prepared && !(*prepared == given) && TryPassword(prepared->Get());
  };
  m_ready =
      TryPassword(given.Get()) || triesPrepared() ||
      (revision == kFirstUnicodeRevision && TryPassword(ZEB::CSecret<std::string>(password.ToPDFDocEncoding()).Get()));
  // Without the password only the embedded files stay closed, as they have no key.
  if (!m_ready && m_documentOpensFreely) {
    m_fileKey.clear();
    m_ready = true;
  }
  return m_ready;
}

bool CStandardSecurityHandler::TryPassword(std::string_view password) {
  std::optional<CKey> key = CheckUserPassword(m_encryption, password);
  if (!key) key = CheckOwnerPassword(m_encryption, password);
  if (key) m_fileKey = std::move(*key);
  return key.has_value();
}

CObjectPtr CStandardSecurityHandler::CreateEncryptDictionary() const {
  const CObjectPtr dictionary = MakeDictionary({
      {"Filter", MakeName("Standard")},
      {"V", MakeInteger(m_algorithmVersion)},
      {"Length", MakeInteger(m_keyLength * kBitsPerByte)},
      {"R", MakeInteger(m_encryption.revision)},
      {"O", MakeString(m_encryption.o)},
      {"U", MakeString(m_encryption.u)},
      {"P", MakeInteger(m_encryption.p)},
  });
  if (m_encryption.revision < 4) return dictionary;
  if (m_encryption.revision >= kFirstUnicodeRevision) {
    dictionary.AddEntry("OE", MakeString(m_encryption.oe));
    dictionary.AddEntry("UE", MakeString(m_encryption.ue));
    dictionary.AddEntry("Perms", MakeString(m_encryption.perms));
  }
  if (!m_encryptMetadata) dictionary.AddEntry("EncryptMetadata", MakeBoolean(false));
  AddCryptFilters(dictionary);
  return dictionary;
}

void CStandardSecurityHandler::AddCryptFilters(const CObjectPtr& dictionary) const {
  const auto makeFilter = [this](std::string_view method) {
    return MakeDictionary({
        {"Type", MakeName("CryptFilter")},
        {"CFM", MakeName(method.empty() ? "None" : method)},
        {"AuthEvent", MakeName("DocOpen")},
        {"Length", MakeInteger(m_keyLength)},
    });
  };
  if (m_stringMethod && GetStringMethodName() == GetStreamMethodName()) {
    dictionary.AddEntry("CF", MakeDictionary({{"StdCF", makeFilter(GetStreamMethodName())}}));
    dictionary.AddEntry("StrF", MakeName("StdCF"));
    dictionary.AddEntry("StmF", MakeName("StdCF"));
    return;
  }
  dictionary.AddEntry("CF", MakeDictionary({{"StmCF", makeFilter(GetStreamMethodName())},
                                            {"StrCF", makeFilter(GetStringMethodName())}}));
  dictionary.AddEntry("StmF", MakeName("StmCF"));
  dictionary.AddEntry("StrF", MakeName("StrCF"));
}

}  // namespace PDF
