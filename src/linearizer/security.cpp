// SPDX-License-Identifier: Apache-2.0
#include "linearizer/security.h"

#include <algorithm>

#include "base/byte_reader.h"
#include "base/unicode.h"
#include "pdf/objects/crypt/ciphers.h"
#include "pdf/objects/pdf_doc_encoding.h"

namespace PDL {
namespace {

using PDF::CryptMethod;
using TType = PDValue::TType;

// Derives the file key from passwords and applies it to the strings and the stream of one object
// at a time. For reading, the encryption dictionary sets version, method and filters before a
// password is tried. For writing, the level has to be settled before the passwords, because the
// key and the encoding of the passwords depend on it, and the dictionary is created from the state
// that results. Both directions meet in Transform, which does nothing while m_key is empty.
constexpr int kFirstCryptFilterVersion = 4;
constexpr std::string_view kIdentityFilter = "/Identity";
constexpr int kFirstCryptFilterRevision = 4;
constexpr int kFirstUnicodeRevision = 5;

struct CLevel {
  // The largest level that the row serves. The rows must rise by it, since SetEncryptionLevel
  // searches them with lower_bound.
  int highest;
  int revision;
  int version;
  int keyBits;
  CryptMethod method;
};

// A small level counts the generations of the algorithm; a large one is a key length in bits.
constexpr CLevel kLevels[] = {
    {4, 2, 1, 40, CryptMethod::RC4},
    {5, 3, 2, 128, CryptMethod::RC4},
    {7, 4, 4, 128, CryptMethod::AESV2},
    {10, 6, 5, 256, CryptMethod::AESV3},
    {40, 2, 1, 40, CryptMethod::RC4},
    {128, 4, 4, 128, CryptMethod::AESV2},
    {INT32_MAX, 6, 5, 256, CryptMethod::AESV3},
};

// By CryptMethod.
constexpr std::string_view kMethodNames[] = {"/V2", "/AESV2", "/AESV3"};

// Gives UTF-16 units, from either of the two encodings that a password may come in. Surrogates
// stay separate units.
std::u16string ToCharacters(std::string_view password) {
  std::u16string characters;
  if (password.starts_with(kByteOrderMark)) {
    // Only whole units are read, so an odd byte at the end is left out.
    ZEB::CByteReader units(ZEB::AsBytes(password.substr(kByteOrderMark.size())));
    while (units.GetRemaining() >= 2) characters += static_cast<char16_t>(units.ReadUInt16());
    return characters;
  }
  for (const uint8_t byte : ZEB::AsBytes(password)) {
    // Bytes up to the space pass as they are; above it, a byte for which the table holds zero is
    // dropped.
    if (byte <= ' ' || PDF::kPDFDocToUnicode[byte]) characters += byte <= ' ' ? byte : PDF::kPDFDocToUnicode[byte];
  }
  return characters;
}

PDString DecryptAes(const PDF::CKey& key, std::string_view data) {
  PDF::CAesBlock iv;
  // The first block is the initialization vector, and at least one block of data must follow it.
  // Anything shorter gives an empty result.
  if (data.size() < 2 * iv.size()) return {};
  std::ranges::copy(data.substr(0, iv.size()), iv.begin());
  const std::vector<uint8_t> plain =
      PDF::ApplyAesCbc(PDF::CAesCbc::Direction::Decrypt, key, iv, ZEB::AsBytes(data.substr(iv.size())));
  // The last byte tells how much padding to remove: 32 bytes that end in 5 leave 27. A value above
  // the block size is no padding, and then everything is kept.
  return {plain.begin(), plain.end() - (plain.back() <= PDF::kAesBlockSize ? plain.back() : 0)};
}

PDString EncryptAes(const PDF::CKey& key, std::string_view data) {
  PDF::CAesBlock iv;
  PDF::GetRandomBytes(iv);
  // Padding is never empty: 20 bytes get 12 more, and 16 bytes get a whole block. With the vector
  // in front, 20 bytes thus become 48.
  const size_t padding = PDF::kAesBlockSize - data.size() % PDF::kAesBlockSize;
  const PDString padded = PDString(data).append(padding, static_cast<char>(padding));
  return PDString(ZEB::AsText(iv))
      .append(ZEB::AsText(PDF::ApplyAesCbc(PDF::CAesCbc::Direction::Encrypt, key, iv, ZEB::AsBytes(padded))));
}

// Of the crypt filter of that name. An unknown method, or a filter that is not there, is taken for RC4.
CryptMethod GetMethod(const PDValue& encryptDictionary, std::string_view filter) {
  // The position in kMethodNames is the value of the enumerator, so the two must keep the same
  // order.
  const auto* method = std::ranges::find(kMethodNames, encryptDictionary["/CF"][filter]["/CFM"].text);
  return method == std::end(kMethodNames) ? CryptMethod::RC4 : static_cast<CryptMethod>(method - kMethodNames);
}

// An entry may be a single value or an array of them. An empty array is returned itself. The
// result refers into `value` and must not outlive it.
const PDValue& FirstOf(const PDValue& value) { return value.elements.empty() ? value : value.elements[0]; }

// ISO 32000-1, 7.4.10: a crypt filter comes first.
bool HasCryptFilter(const PDValue& stream) { return FirstOf(stream["/Filter"]).IsToken("/Crypt"); }

PDValue MakeDictionary(std::initializer_list<PDAttr> entries) {
  PDValue dictionary{TType::Dictionary};
  for (const auto& [key, value] : entries) dictionary.table.Set(key, value);
  return dictionary;
}

}  // namespace

// Leaves m_key alone, so Authenticate has to follow. When it returns false, the version and some
// of the filter state have already changed, but m_encryption has not.
bool CSecurity::ReadEncryptDict(const PDValue& dictionary, std::string_view fileId) {
  const auto bytesOf = [&](std::string_view key) {
    return dictionary[key] ? PDDecodeString(dictionary[key].text) : "";
  };
  m_version = dictionary["/V"].GetInt();
  m_method = GetMethod(dictionary, "/StdCF");
  if (m_version >= kFirstCryptFilterVersion) {
    // Streams and strings use the crypt filters that these name, of any name, and embedded files the one that /EFF
    // names, by default that of streams (ISO 32000-1, 7.6.5).
    const auto filterOf = [&](std::string_view key) -> std::string_view {
      // Without its entry, a kind of data counts as not encrypted.
      return dictionary[key].Is(TType::Token) ? dictionary[key].text : kIdentityFilter;
    };
    const std::string_view streams = filterOf("/StmF");
    const std::string_view strings = filterOf("/StrF");
    const std::string_view embeddedFiles = dictionary["/EFF"].Is(TType::Token) ? dictionary["/EFF"].text : streams;
    m_encryptsStreams = streams != kIdentityFilter;
    m_encryptsStrings = strings != kIdentityFilter;
    m_encryptsEmbeddedFiles = embeddedFiles != kIdentityFilter;
    // One method serves all, so that nothing is decrypted with another's.
    std::optional<CryptMethod> method;
    for (const auto& [isEncrypted, filter] : {std::pair(m_encryptsStreams, streams),
                                              {m_encryptsStrings, strings},
                                              {m_encryptsEmbeddedFiles, embeddedFiles}}) {
      // A kind that is not encrypted has no say in the method: AESV2 for streams with Identity for
      // strings is accepted, AESV2 with V2 is not.
      if (!isEncrypted) continue;
      if (method && GetMethod(dictionary, filter) != *method) return false;
      method = GetMethod(dictionary, filter);
    }
    // If nothing is encrypted, the method found for /StdCF stays.
    m_method = method.value_or(m_method);
    // The list starts out with the handler's own filter, which this file need not define with the
    // chosen method.
    m_encryptingFilters.clear();
    for (const PDAttr& filter : dictionary["/CF"].table) {
      // A filter with another method is left out, and IsStreamEncrypted then leaves a stream that
      // names it unchanged.
      if (GetMethod(dictionary, filter.key) == m_method) m_encryptingFilters.push_back(filter.key);
    }
  }

  // Length counts bits here and matters from version 2 on: 64 gives a key of 8 bytes, 256 is held
  // to 128 bits, and version 1 has 40 bits whatever it says.
  int keyBits = m_version >= 2 && dictionary["/Length"] ? std::clamp(dictionary["/Length"].GetInt(), 40, 128) : 40;
  // From version 4 on the method alone decides, and Length is ignored.
  if (m_version >= kFirstCryptFilterVersion) keyBits = m_method == CryptMethod::AESV3 ? 256 : 128;
  const int revision = dictionary["/R"] ? dictionary["/R"].GetInt() : 2;
  const PDValue& metadata = dictionary["/EncryptMetadata"];
  // Metadata counts as encrypted unless the revision is at least 4 and /EncryptMetadata is there
  // with a value other than true.
  m_encryption = {revision,
                  keyBits / 8,
                  dictionary["/P"].GetInt(),
                  revision < 4 || !metadata || metadata.IsToken("true"),
                  PDString(fileId),
                  bytesOf("/O"),
                  bytesOf("/U"),
                  bytesOf("/OE"),
                  bytesOf("/UE"),
                  bytesOf("/Perms")};
  return true;
}

// Brings a password into the form that the revision hashes: UTF-8 from revision 5 on,
// PDFDocEncoding before it. The revision must therefore be known before the call.
ZEB::CSecret<PDString> CSecurity::PreparePassword(std::string_view password) const {
  constexpr size_t kMaxLength = 127;
  const bool wantsUtf8 = m_encryption.revision >= kFirstUnicodeRevision;
  // Before revision 5 a byte-order mark needs a character after it to make the password UTF-16.
  const bool isUtf16 = password.starts_with(kByteOrderMark) && password.size() > kByteOrderMark.size();
  // Such a password is already in PDFDocEncoding. It is passed on byte for byte, without the cut
  // at the end of this function.
  if (!wantsUtf8 && !isUtf16) return PDString(password);

  PDString prepared;
  for (const char16_t character : ToCharacters(password)) {
    const bool isSurrogate = character >= 0xD800 && character <= 0xDFFF;
    if (wantsUtf8) {
      // Units are encoded one by one, so a surrogate pair cannot be joined, and both its halves
      // are dropped.
      if (!isSurrogate) ZEB::EncodeUtf8(prepared, character);
    } else if (const auto code = character <= ' ' ? character : PDF::GetPDFDocCode(character)) {
      // Characters that PDFDocEncoding lacks are left out.
      prepared += static_cast<char>(*code);
    }
  }
  // The limit counts bytes, not characters: 64 characters of two bytes make 128, and the last of
  // them loses its second byte.
  prepared.resize(std::min(prepared.size(), kMaxLength));
  return ZEB::CSecret<PDString>(std::move(prepared));
}

// Tries the password as the user's and then as the owner's. A failed attempt also discards the key
// of an earlier successful one.
bool CSecurity::Authenticate(std::string_view password) {
  const ZEB::CSecret<PDString> prepared = PreparePassword(password);
  // At revision 2 the whole of U is compared, as ISO 32000-1 has it.
  constexpr auto kCheck = PDF::TRevision2Check::All32Bytes;
  m_key = PDF::CheckUserPassword(m_encryption, prepared.Get(), kCheck);
  if (!m_key) m_key = PDF::CheckOwnerPassword(m_encryption, prepared.Get(), kCheck);
  return AreKeysReady();
}

void CSecurity::SetPermissions(uint32_t bits) {
  constexpr uint32_t kDefinedBits = 0xF3F;
  constexpr uint32_t kRevision3Bits = 0xF00;
  // Bits outside the defined ones are written as ones, so with no permission at all P becomes
  // -3904.
  m_encryption.p = static_cast<int32_t>(bits | ~kDefinedBits);
  // Revision 2 cannot express these bits, so clearing one of them selects level 5, which has
  // revision 3. A level set afterwards replaces that choice.
  if ((bits & kRevision3Bits) != kRevision3Bits) SetEncryptionLevel(5);
}

void CSecurity::SetEncryptionLevel(int level) {
  // Finds the first row whose highest level is not below the one asked for: 6 gets the row of 7,
  // and 41 that of 128. The last row reaches INT32_MAX, so there is always a match to dereference.
  const CLevel& chosen = *std::ranges::lower_bound(kLevels, level, {}, &CLevel::highest);
  m_encryption.revision = chosen.revision;
  m_encryption.keyLength = chosen.keyBits / 8;
  m_version = chosen.version;
  m_method = chosen.method;
  // A key made for the former level does not fit. Until a password is set again, data passes
  // unchanged.
  m_key.reset();
}

void CSecurity::SetUserPassword(std::string_view password, std::string_view fileId) {
  m_userPassword = password;
  EstablishKey(fileId);
}

void CSecurity::SetOwnerPassword(std::string_view password, std::string_view fileId) {
  m_ownerPassword = password;
  EstablishKey(fileId);
}

// Runs for each password that is set and uses both, so the key after the second call covers the
// two of them in either order.
void CSecurity::EstablishKey(std::string_view fileId) {
  // Version 0 means that no level has been chosen yet; the lowest, RC4 with 40 bits, is then used.
  if (m_version == 0) SetEncryptionLevel(0);
  m_encryption.fileId = fileId;
  // Without an owner password the user password takes both parts.
  const ZEB::CSecret<PDString>& owner = m_ownerPassword.IsEmpty() ? m_userPassword : m_ownerPassword;
  m_key =
      PDF::SetPasswords(m_encryption, PreparePassword(m_userPassword.Get()).Get(), PreparePassword(owner.Get()).Get());
}

// Describes the state as it is now. It belongs after the passwords, since the entries for checking
// them are taken from m_encryption.
PDValue CSecurity::CreateEncryptDict() const {
  const auto token = PDValue::FromText;
  const auto integer = [](int value) { return PDValue::FromInt(TType::Integer, value); };
  const auto hex = [](std::string_view bytes) {
    return PDValue{TType::String, 0, PDEncodeString(bytes, TStringForm::Hexadecimal)};
  };

  // This Length is in bits, while that of the crypt filter below is in bytes: 128 here goes with
  // 16 there.
  PDValue dictionary = MakeDictionary({{"/Filter", token("/Standard")},
                                       {"/V", integer(m_version)},
                                       {"/R", integer(m_encryption.revision)},
                                       {"/Length", integer(m_encryption.keyLength * 8)},
                                       {"/O", hex(m_encryption.o)},
                                       {"/U", hex(m_encryption.u)},
                                       {"/P", integer(m_encryption.p)}});
  PDAttrTable& table = dictionary.table;
  // A missing entry is read as true, so only false has to be written.
  if (m_encryption.revision >= kFirstCryptFilterRevision && !m_encryption.encryptMetadata) {
    table.Set("/EncryptMetadata", token("false"));
  }
  // A copied V 4 below revision 4 gets its crypt filters too: without them strings and streams would read as plain.
  if (DefinesCryptFilters()) {
    const PDValue filter = MakeDictionary({{"/Type", token("/CryptFilter")},
                                           {"/CFM", token(kMethodNames[static_cast<size_t>(m_method)])},
                                           {"/AuthEvent", token("/DocOpen")},
                                           {"/Length", integer(m_encryption.keyLength)}});
    table.Set("/CF", MakeDictionary({{PDString(kOwnFilter), filter}}));
    table.Set("/StrF", token(m_encryptsStrings ? kOwnFilter : kIdentityFilter));
    table.Set("/StmF", token(m_encryptsStreams ? kOwnFilter : kIdentityFilter));
    // A reader takes the filter of streams for embedded files when /EFF is missing, so the entry
    // is needed only where the two differ.
    if (m_encryptsEmbeddedFiles != m_encryptsStreams)
      table.Set("/EFF", token(m_encryptsEmbeddedFiles ? kOwnFilter : kIdentityFilter));
  }
  if (m_encryption.revision >= kFirstUnicodeRevision) {
    table.Set("/OE", hex(m_encryption.oe));
    table.Set("/UE", hex(m_encryption.ue));
    table.Set("/Perms", hex(m_encryption.perms));
  }
  return dictionary;
}

bool CSecurity::DefinesCryptFilters() const {
  return m_encryption.revision >= kFirstCryptFilterRevision || m_version >= kFirstCryptFilterVersion;
}

void CSecurity::Decrypt(PDObj& object) const { Transform(object, TDirection::Decrypt); }

void CSecurity::Encrypt(PDObj& object) const { Transform(object, TDirection::Encrypt); }

// ISO 32000-1, 7.6.1 and 7.6.5. A stream that names a crypt filter in its own Filter (7.4.10) is read with it where it
// decrypts with the method, and written with the one filter of the output.
bool CSecurity::IsStreamEncrypted(const PDValue& dictionary, TDirection direction) const {
  // A filter that the stream names itself goes before the rules for embedded files and metadata,
  // so this test has to come first.
  if (HasCryptFilter(dictionary)) {
    const PDValue& name = FirstOf(dictionary["/DecodeParms"])["/Name"];
    // A crypt filter without a name stands for Identity, which changes nothing.
    if (!name.Is(TType::Token) || name.IsToken(kIdentityFilter)) return false;
    return direction == TDirection::Encrypt ||
           std::ranges::find(m_encryptingFilters, name.text) != m_encryptingFilters.end();
  }
  if (dictionary["/Type"].IsToken("/EmbeddedFile")) return m_encryptsEmbeddedFiles;
  return m_encryptsStreams && (m_encryption.encryptMetadata || !dictionary["/Type"].IsToken("/Metadata"));
}

void CSecurity::Transform(PDObj& object, TDirection direction) const {
  if (!m_key) return;
  // The key depends on the object's number and generation. Decrypt therefore needs those of the
  // file that was read, and an object has to be renumbered between the two calls, not after
  // Encrypt.
  const PDF::CKey key = PDF::ComputeObjectKey(m_method, *m_key, object.number, object.generation);
  // AES gives other bytes each time. Only in hexadecimal do they take the room that the measuring pass has found.
  const bool needsHexadecimal = direction == TDirection::Encrypt && UsesAes();
  object.value.ForEachValue([&](PDValue& value) {
    if (!value.Is(TType::String) || !m_encryptsStrings) return;
    // With AES, 20 bytes become 48 and so take 98 characters in hexadecimal every time, while the
    // length of a literal would vary with its escapes. Otherwise a string keeps the form it came
    // in.
    const TStringForm form =
        needsHexadecimal || value.text.starts_with('<') ? TStringForm::Hexadecimal : TStringForm::Literal;
    value.text = PDEncodeString(Transform(PDDecodeString(value.text), key, direction), form);
  });
  if (object.value.stream && IsStreamEncrypted(object.value, direction)) {
    object.value.SetStreamBytes(Transform(*object.value.stream, key, direction));
    // Comes after the test above, which needs the parameters that the stream arrived with.
    if (direction == TDirection::Encrypt) NameOwnFilter(object.value);
  }
}

// The output's encryption dictionary defines no other crypt filter that a stream could name.
void CSecurity::NameOwnFilter(PDValue& stream) const {
  if (!HasCryptFilter(stream) || !DefinesCryptFilters()) return;
  PDValue parameters = stream["/DecodeParms"];
  // The crypt filter is the first one, so in an array its parameters are the first element. The
  // others stay as they are.
  PDValue& own = parameters.elements.empty() ? parameters : parameters.elements[0];
  own.table.Set("/Name", PDValue::FromText(kOwnFilter));
  stream.table.Set("/DecodeParms", std::move(parameters));
}

PDString CSecurity::Transform(std::string_view data, const PDF::CKey& objectKey, TDirection direction) const {
  // RC4 is its own inverse, so the direction does not matter, and the length stays the same.
  if (!UsesAes()) return PDString(ZEB::AsText(PDF::ApplyRC4(objectKey, ZEB::AsBytes(data))));
  return direction == TDirection::Encrypt ? EncryptAes(objectKey, data) : DecryptAes(objectKey, data);
}

}  // namespace PDL
