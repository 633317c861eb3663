// SPDX-License-Identifier: Apache-2.0
#include <openssl/pem.h>

#include <algorithm>

#include "base/error_codes.h"
#include "base/scoped_value.h"
#include "base/unicode.h"
#include "signers/providers.h"
#include "streams/file_finder.h"
#include "streams/file_stream.h"

namespace SIG {
namespace {

using TKey = std::shared_ptr<EVP_PKEY>;

// Gathers what the files of one or more store folders hold, so that keys and certificates can be
// paired whatever files they came from. ReadFolder passes each readable file to ReadFile, which
// appends here; ListKeys then matches keys to certificates, while LoadStoredAuthorities takes the
// certificates alone. hasLockedFile records that a PKCS#12 container gave nothing, as with a wrong
// password.
struct CStoreContents {
  std::vector<CCertificate> certificates;
  std::vector<TKey> keys;
  bool hasLockedFile = false;
};

constexpr std::u16string_view kDefaultStore = u"MY";
constexpr std::u16string_view kAuthorityStores[] = {u"CA", u"ROOT"};

// A store is a folder of the stores' folder, never one elsewhere.
bool IsStoreName(std::u16string_view name) { return name.find(u'/') == name.npos && name != u"." && name != u".."; }

ZEB::CFile GetStoreFolder(std::u16string_view store, bool isUserStore) {
  return isUserStore ? ZEB::CFile(ZEB::CFile::GetLocalAppDataFolder(), u"Norvane/Certificates", store)
                     : ZEB::CFile(ZEB::CFile(u"/etc/norvane/certificates"), store);
}

// Without a callback, OpenSSL would ask at the terminal.
int GivePassword(char* buffer, int size, int, void* password) {
  // OpenSSL wants the number of bytes written, not a terminated string; copy() gives just that and
  // cuts a password longer than the buffer.
  return static_cast<int>(static_cast<std::string*>(password)->copy(buffer, size));
}

void ReadFile(std::span<const uint8_t> data, std::string password, CStoreContents& store) {
  // What decodes as PKCS#12 never reaches the PEM readers below, even if the password does not
  // open it.
  if (const auto container = ZEB::DecodeDer(d2i_PKCS12, data)) {
    auto [key, certificate, chain] = ZEB::ParsePkcs12(*container, password);
    store.hasLockedFile |= !key && !certificate && !chain;
    if (key) store.keys.emplace_back(std::move(key));
    if (certificate) store.certificates.emplace_back(std::move(certificate));
    for (int i = 0; i < sk_X509_num(chain.get()); ++i)
      store.certificates.push_back(CCertificate::Share(*sk_X509_value(chain.get(), i)));
    return;
  }
  const auto text = ZEB::OpenMemoryBio(data);
  while (X509* certificate = PEM_read_bio_X509(text.get(), nullptr, GivePassword, &password))
    store.certificates.emplace_back(ZEB::TOpenSslPtr<X509>(certificate));
  // A fresh BIO starts again at the top, since the loop above has used up the first; the key may
  // thus stand before or after the certificates. Only the first key of a PEM file is read.
  if (EVP_PKEY* key = PEM_read_bio_PrivateKey(ZEB::OpenMemoryBio(data).get(), nullptr, GivePassword, &password))
    store.keys.emplace_back(ZEB::TOpenSslPtr<EVP_PKEY>(key));
}

void ReadFolder(const ZEB::CFile& folder, const std::string& password, CStoreContents& store) {
  for (ZEB::CFileFinder finder(folder, ZEB::CFileFinder::Folders::Skip); finder.HasEntry(); finder.Next()) {
    if (const auto data = ZEB::ReadAll(ZEB::MakeObject<ZEB::CFileStream>(finder.GetFile(), ZEB::OpenMode::Read)))
      ReadFile(*data, password, store);
  }
}

TBytes SignDigest(EVP_PKEY& key, const EVP_MD& algorithm, std::span<const uint8_t> digest) {
  const ZEB::TOpenSslPtr<EVP_PKEY_CTX> context(EVP_PKEY_CTX_new(&key, nullptr));
  // This size is an upper bound that EVP_PKEY_sign replaces with the real length: for a P-256 key
  // it is 72, while the DER signature often has 70 or 71 bytes.
  TBytes signature(EVP_PKEY_get_size(&key));
  size_t size = signature.size();
  if (!context || EVP_PKEY_sign_init(context.get()) != 1 ||
      EVP_PKEY_CTX_set_signature_md(context.get(), &algorithm) != 1 ||
      EVP_PKEY_sign(context.get(), signature.data(), &size, digest.data(), digest.size()) != 1)
    throw CSigningError{SIG_CREA_E_PRIVKEY, u"The key cannot sign."};
  signature.resize(size);
  return signature;
}

class CStoreSession final : public CSession {
 public:
  explicit CStoreSession(CSessionProperties properties) : CSession(std::move(properties)) {}

 private:
  std::vector<CSigningKey> ListKeys(const CSigningParameters& parameters) override {
    const std::u16string name(parameters.store.empty() ? kDefaultStore : parameters.store);
    const ZEB::CFile folder = GetStoreFolder(name, parameters.isUserStore);
    if (!IsStoreName(name) || !folder.IsDirectory()) throw CSigningError{SIG_CREA_E_STORE};

    CStoreContents store;
    {
      const ZEB::CSecret<std::u16string> secret(FindText(u"Password", parameters.properties).value_or(u""));
      const ZEB::CSecret<std::string> password(ZEB::WideToAnsi(secret.Get()));
      ReadFolder(folder, password.Get(), store);
    }
    // A locked container is an error only if no other file gave a key; otherwise it is passed
    // over.
    if (store.hasLockedFile && store.keys.empty())
      throw CSigningError{SIG_CREA_E_PRIVKEY, u"The password is wrong or missing."};

    std::vector<CSigningKey> keys;
    for (const CCertificate& certificate : store.certificates) {
      // A certificate without a key is listed too, with its `sign` left unset.
      CSigningKey& entry = keys.emplace_back(certificate);
      const auto found = std::ranges::find_if(store.keys, [&](const TKey& key) {
        // EVP_PKEY_eq gives 0 or a negative value for keys that differ or cannot be compared, so
        // only 1 is a match.
        return EVP_PKEY_eq(X509_get0_pubkey(certificate.Get()), key.get()) == 1;
      });
      // The closure holds its own reference to the key, which must outlive `store`.
      if (found != store.keys.end())
        entry.sign = [key = *found](const EVP_MD& algorithm, std::span<const uint8_t> digest) {
          return SignDigest(*key, algorithm, digest);
        };
    }
    return keys;
  }
};

}  // namespace

std::unique_ptr<CSession> CreateStoreSession(CSessionProperties properties) {
  return std::make_unique<CStoreSession>(std::move(properties));
}

std::vector<CCertificate> LoadStoredAuthorities() {
  CStoreContents contents;
  for (const bool isUserStore : {true, false}) {
    for (const std::u16string_view store : kAuthorityStores)
      ReadFolder(GetStoreFolder(store, isUserStore), {}, contents);
  }
  return contents.certificates;
}

// Keep this in step with ListKeys and LoadStoredAuthorities, whose folders it names. An empty
// store gives MY and the four authority folders, five in all; a name such as "a/b", which ListKeys
// rejects, leaves just the four.
std::vector<ZEB::CFile> GetFoldersReadBySigning(std::u16string_view store, bool isUserStore) {
  std::vector<ZEB::CFile> folders;
  const std::u16string_view name = store.empty() ? kDefaultStore : store;
  if (IsStoreName(name)) folders.push_back(GetStoreFolder(name, isUserStore));
  for (const bool isUser : {true, false}) {
    for (const std::u16string_view authorities : kAuthorityStores)
      folders.push_back(GetStoreFolder(authorities, isUser));
  }
  return folders;
}

}  // namespace SIG
