#include "signers/signature_verifier.h"

namespace SIG {
namespace {

class CHashAdapter final : public PDF::ISignatureVerifier::IHash {
 public:
  explicit CHashAdapter(std::unique_ptr<CHash> hash) : m_hash(std::move(hash)) {}
  void Update(std::span<const uint8_t> bytes) override { m_hash->Update(bytes); }
  CHash& Get() { return *m_hash; }

 private:
  std::unique_ptr<CHash> m_hash;
};

class CSessionVerifier final : public PDF::ISignatureVerifier {
 public:
  CSessionVerifier(std::unique_ptr<CSession> session, std::u16string error)
      : m_session(std::move(session)), m_error(std::move(error)) {}

  bool IsValid() const override { return m_session != nullptr; }
  std::u16string GetLastErrorText() const override { return m_session ? m_session->GetLastErrorText() : m_error; }

  std::optional<std::string> GetDigestAlgorithm(std::span<const uint8_t> message, TKind kind) override {
    return m_session->GetDigestAlgorithm(message, static_cast<TSignatureKind>(kind));
  }

  std::unique_ptr<IHash> CreateHash(std::string_view algorithm) override {
    std::unique_ptr<CHash> hash = CSession::CreateHash(algorithm);
    return hash ? std::make_unique<CHashAdapter>(std::move(hash)) : nullptr;
  }

  int Verify(std::span<const uint8_t> message, IHash& hash, const ZEB::CDate& signingTime, TKind kind) override {
    return m_session->Verify(message, static_cast<CHashAdapter&>(hash).Get(), signingTime,
                             static_cast<TSignatureKind>(kind));
  }

 private:
  std::unique_ptr<CSession> m_session;
  std::u16string m_error;
};

}  // namespace

std::unique_ptr<PDF::ISignatureVerifier> CreateSignatureVerifier(std::u16string_view provider,
                                                                 CSessionProperties properties) {
  try {
    return std::make_unique<CSessionVerifier>(CSession::Create(provider, std::move(properties)), std::u16string());
  } catch (const CSigningError& error) {
    return std::make_unique<CSessionVerifier>(nullptr, error.message);
  }
}

}  // namespace SIG
