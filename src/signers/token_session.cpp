// SPDX-License-Identifier: Apache-2.0
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <p11-kit/pkcs11.h>

#include <map>
#include <mutex>

#include "base/ascii.h"
#include "base/bytes.h"
#include "base/dynamic_library.h"
#include "base/error_codes.h"
#include "base/format.h"
#include "base/scoped_value.h"
#include "base/unicode.h"
#include "signers/providers.h"

// Signs with private keys held by a PKCS#11 token: the driver gets a digest or a DigestInfo and
// returns raw signature bytes. CreateTokenSession loads the driver through LoadModule, opens a
// session on a matching slot and logs in. ListKeys then pairs certificates with private keys by
// their CKA_ID and hands out closures that call Sign. Those closures point back to the session, so
// it must outlive them. Drivers are shared through the CModules map, under its lock, until
// UnloadTokenModules drops the ones that no session holds.
QUARNEL_OPENSSL_OWNER(ECDSA_SIG, ECDSA_SIG_free(object));
QUARNEL_OPENSSL_OWNER(X509_SIG, X509_SIG_free(object));

namespace SIG {
namespace {

void Check(CK_RV result, uint32_t code, std::string_view operation) {
  if (result != CKR_OK)
    throw CSigningError{code, ZEB::FormatW(u"%s failed with PKCS#11 error 0x%X.", operation, uint64_t{result})};
}

// A loaded driver. The host may use it too, and then it is the host's to finalise.
class CModule {
 public:
  CModule(ZEB::CObjectPtr<ZEB::CDynamicLibrary> library, CK_FUNCTION_LIST& functions)
      : m_library(std::move(library)), m_functions(functions) {
    // The flag lets the driver use the system's own locks, so that several threads may call it.
    CK_C_INITIALIZE_ARGS arguments{.flags = CKF_OS_LOCKING_OK};
    const CK_RV result = functions.C_Initialize(&arguments);
    m_isOurs = result != CKR_CRYPTOKI_ALREADY_INITIALIZED;
    // If this throws, the destructor does not run, so a driver that failed to start is not
    // finalised.
    if (m_isOurs) Check(result, SIG_CREA_E_SESSION, "C_Initialize");
  }
  CModule(const CModule&) = delete;
  CModule& operator=(const CModule&) = delete;
  ~CModule() {
    if (m_isOurs) m_functions.C_Finalize(nullptr);
  }

  const CK_FUNCTION_LIST& GetFunctions() const { return m_functions; }

 private:
  // Keeps the driver's code loaded while m_functions points into it. Members are released after
  // the destructor's body, so C_Finalize can still be called there.
  ZEB::CObjectPtr<ZEB::CDynamicLibrary> m_library;
  CK_FUNCTION_LIST& m_functions;
  bool m_isOurs;
};

// By function list, so that two paths to one module share it.
struct CModules {
  // Never destroyed: at exit, a driver may be gone before us.
  static CModules& Get() {
    static CModules& modules = *std::make_unique<CModules>().release();
    return modules;
  }

  // Guards `loaded`; hold it for every access to the map.
  std::mutex lock;
  std::map<CK_FUNCTION_LIST*, std::shared_ptr<CModule>> loaded;
};

// Null if the library cannot be loaded or has no working C_GetFunctionList; a driver that fails to
// initialise throws instead.
std::shared_ptr<CModule> LoadModule(const std::string& path) {
  const auto library = ZEB::MakeObject<ZEB::CDynamicLibrary>(path);
  const auto getFunctions =
      library->IsValid() ? library->GetFunction<CK_RV(CK_FUNCTION_LIST**)>("C_GetFunctionList") : nullptr;
  CK_FUNCTION_LIST* functions = nullptr;
  if (!getFunctions || getFunctions(&functions) != CKR_OK) return nullptr;

  const std::scoped_lock lock(CModules::Get().lock);
  // The lookup adds a null entry for a new driver. If CModule's constructor throws, that entry
  // stays null and the next call tries again.
  std::shared_ptr<CModule>& module = CModules::Get().loaded[functions];
  if (!module) module = std::make_shared<CModule>(library, *functions);
  return module;
}

// RFC 8017, 9.2.
TBytes MakeDigestInfo(const EVP_MD& algorithm, std::span<const uint8_t> digest) {
  // CKM_RSA_PKCS only pads and signs, so the algorithm's name must be wrapped around the digest
  // here: 32 bytes of SHA-256 become a DigestInfo of 51 bytes.
  const ZEB::TOpenSslPtr<X509_SIG> info(X509_SIG_new());
  X509_ALGOR* identifier = nullptr;
  ASN1_OCTET_STRING* value = nullptr;
  X509_SIG_getm(info.get(), &identifier, &value);
  X509_ALGOR_set0(identifier, OBJ_nid2obj(EVP_MD_get_type(&algorithm)), V_ASN1_NULL, nullptr);
  ASN1_OCTET_STRING_set(value, digest.data(), static_cast<int>(digest.size()));
  return ZEB::EncodeDer(i2d_X509_SIG, info.get());
}

// A token gives the two numbers side by side.
TBytes EncodeECDSA(std::span<const uint8_t> raw) {
  const int half = static_cast<int>(raw.size() / 2);
  const ZEB::TOpenSslPtr<ECDSA_SIG> signature(ECDSA_SIG_new());
  // The signature takes over both numbers, so they are not freed here. For P-256, 64 raw bytes
  // split into 32 and 32.
  ECDSA_SIG_set0(signature.get(), BN_bin2bn(raw.data(), half, nullptr), BN_bin2bn(raw.data() + half, half, nullptr));
  return ZEB::EncodeDer(i2d_ECDSA_SIG, signature.get());
}

class CTokenSession final : public CSession {
 public:
  CTokenSession(std::shared_ptr<CModule> module, CSessionProperties properties)
      : CSession(std::move(properties)), m_module(std::move(module)), m_token(m_module->GetFunctions()) {
    // FindSlot needs m_token and the properties, which are set by now. Without CKF_RW_SESSION the
    // session is read-only, which is enough for signing.
    Check(m_token.C_OpenSession(FindSlot(), CKF_SERIAL_SESSION, nullptr, nullptr, &m_session), SIG_CREA_E_SESSION,
          "C_OpenSession");
  }
  ~CTokenSession() override { m_token.C_CloseSession(m_session); }

  void LogIn(const CSessionProperties& properties = {}) {
    std::optional<std::u16string> found = FindText(u"PIN", properties);
    if (!found) return;
    // PKCS #11 takes the PIN as UTF-8, which the narrow text is. Neither copy outlives the login.
    const ZEB::CSecret<std::u16string> pin(std::move(*found));
    ZEB::CSecret<std::string> text(ZEB::WideToAnsi(pin.Get()));
    // The module only reads the PIN.
    auto* utf8 = reinterpret_cast<CK_UTF8CHAR*>(const_cast<char*>(text.Get().data()));
    const CK_RV result = m_token.C_Login(m_session, CKU_USER, utf8, text.Get().size());
    // CreateTokenSession logs in once and ListKeys again, so a user who is already logged in is no
    // error.
    if (result != CKR_USER_ALREADY_LOGGED_IN) Check(result, SIG_CREA_E_SESSION, "C_Login");
  }

  void TestSession() override {
    CK_SESSION_INFO info;
    Check(m_token.C_GetSessionInfo(m_session, &info), SIG_CREA_E_SESSION, "C_GetSessionInfo");
  }

 private:
  CK_SLOT_ID FindSlot() const {
    CK_ULONG count = 0;
    // The first call, without a buffer, only asks for the count; CK_TRUE limits both calls to
    // slots that hold a token.
    Check(m_token.C_GetSlotList(CK_TRUE, nullptr, &count), SIG_CREA_E_SESSION, "C_GetSlotList");
    std::vector<CK_SLOT_ID> slots(count);
    Check(m_token.C_GetSlotList(CK_TRUE, slots.data(), &count), SIG_CREA_E_SESSION, "C_GetSlotList");

    const auto label = FindText(u"TokenLabel");
    for (const CK_SLOT_ID slot : slots) {
      CK_TOKEN_INFO info;
      if (m_token.C_GetTokenInfo(slot, &info) != CKR_OK || !(info.flags & CKF_TOKEN_INITIALIZED)) continue;
      // PKCS#11 pads the label with blanks to 32 characters and does not terminate it, hence the
      // trim. Without a TokenLabel the first initialised token is taken.
      if (!label || ZEB::Trim(ZEB::AsText(info.label)) == ZEB::WideToAnsi(*label)) return slot;
    }
    throw CSigningError{SIG_CREA_E_SESSION, u"The token was not found."};
  }

  // The search pattern points at `kind` and `id`, so both are parameters held by value that live
  // until the search is over.
  std::vector<CK_OBJECT_HANDLE> FindObjects(CK_OBJECT_CLASS kind, std::optional<TBytes> id = std::nullopt) const {
    std::vector<CK_ATTRIBUTE> pattern{{CKA_CLASS, &kind, sizeof kind}};
    if (id) pattern.push_back({CKA_ID, id->data(), id->size()});
    Check(m_token.C_FindObjectsInit(m_session, pattern.data(), pattern.size()), SIG_CREA_E_STORE, "C_FindObjectsInit");
    std::vector<CK_OBJECT_HANDLE> objects;
    CK_OBJECT_HANDLE object = 0;
    for (CK_ULONG found = 0; m_token.C_FindObjects(m_session, &object, 1, &found) == CKR_OK && found == 1;)
      objects.push_back(object);
    // A session allows one search at a time. Ending it here, with the handles already collected,
    // lets ListKeys search for keys while it walks the certificates.
    m_token.C_FindObjectsFinal(m_session);
    return objects;
  }

  // Asks for the length first and then for the value; empty if either call fails, for instance
  // because the object lacks the attribute.
  TBytes GetAttribute(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) const {
    CK_ATTRIBUTE attribute{type, nullptr, 0};
    if (m_token.C_GetAttributeValue(m_session, object, &attribute, 1) != CKR_OK) return {};
    TBytes value(attribute.ulValueLen);
    attribute.pValue = value.data();
    return m_token.C_GetAttributeValue(m_session, object, &attribute, 1) == CKR_OK ? value : TBytes();
  }

  TBytes Sign(CK_OBJECT_HANDLE key, const EVP_PKEY& publicKey, const EVP_MD& algorithm,
              std::span<const uint8_t> digest) const {
    const bool isRSA = EVP_PKEY_get_base_id(&publicKey) == EVP_PKEY_RSA;
    // For ECDSA the token takes the bare digest; for RSA, the DigestInfo.
    CK_MECHANISM mechanism{isRSA ? CKM_RSA_PKCS : CKM_ECDSA, nullptr, 0};
    TBytes input = isRSA ? MakeDigestInfo(algorithm, digest) : TBytes(digest.begin(), digest.end());
    TBytes signature(EVP_PKEY_get_size(&publicKey));
    CK_ULONG size = signature.size();
    Check(m_token.C_SignInit(m_session, &mechanism, key), SIG_CREA_E_PRIVKEY, "C_SignInit");
    Check(m_token.C_Sign(m_session, input.data(), input.size(), signature.data(), &size), SIG_CREA_E_PRIVKEY, "C_Sign");
    signature.resize(size);
    return isRSA ? signature : EncodeECDSA(signature);
  }

  std::vector<CSigningKey> ListKeys(const CSigningParameters& parameters) override {
    // Tokens commonly hide private keys until the user has logged in, so this comes before the
    // search.
    LogIn(parameters.properties);
    std::vector<CSigningKey> keys;
    for (const CK_OBJECT_HANDLE object : FindObjects(CKO_CERTIFICATE)) {
      auto decoded = ZEB::DecodeDer(d2i_X509, GetAttribute(object, CKA_VALUE));
      if (!decoded) continue;
      CSigningKey& entry = keys.emplace_back(CCertificate(std::move(decoded)));
      for (const CK_OBJECT_HANDLE key : FindObjects(CKO_PRIVATE_KEY, GetAttribute(object, CKA_ID))) {
        // If several private keys share the ID, the last one found is kept; if there is none,
        // `sign` stays unset.
        entry.sign = [this, key, certificate = entry.certificate](const EVP_MD& algorithm,
                                                                  std::span<const uint8_t> digest) {
          return Sign(key, *X509_get0_pubkey(certificate.Get()), algorithm, digest);
        };
      }
    }
    return keys;
  }

  // Must be declared before m_token, which refers into it and is initialised from it.
  std::shared_ptr<CModule> m_module;
  const CK_FUNCTION_LIST& m_token;
  CK_SESSION_HANDLE m_session = CK_INVALID_HANDLE;
};

}  // namespace

// Null means that no driver could be loaded from the path; a failing slot search, session or login
// throws CSigningError.
std::unique_ptr<CSession> CreateTokenSession(const std::string& modulePath, CSessionProperties properties) {
  const std::shared_ptr<CModule> module = LoadModule(modulePath);
  if (!module) return nullptr;
  auto session = std::make_unique<CTokenSession>(module, std::move(properties));
  session->LogIn();
  return session;
}

void UnloadTokenModules() {
  const std::scoped_lock lock(CModules::Get().lock);
  // A count of one means that only the map holds the driver. Erasing it finalises the driver, so
  // one with an open session has to stay.
  std::erase_if(CModules::Get().loaded, [](const auto& entry) { return entry.second.use_count() <= 1; });
}

}  // namespace SIG
