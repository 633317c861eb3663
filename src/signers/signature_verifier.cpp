// SPDX-License-Identifier: Apache-2.0
#include "signers/signature_verifier.h"

namespace SIG {
namespace {

// Adapts a signing session to the validator's interface by forwarding its calls to the CSession it
// owns. CreateSignatureVerifier turns a CSigningError into a verifier without a session that keeps
// the error's text, so no such error reaches its caller. Check IsValid() before GetDigestAlgorithm
// or Verify, since both use the session unconditionally; CreateHash needs none.
class CSessionVerifier final : public PDF::ISignatureVerifier {
 public:
  CSessionVerifier(std::unique_ptr<CSession> session, std::u16string error)
      : m_session(std::move(session)), m_error(std::move(error)) {}

  bool IsValid() const override { return m_session != nullptr; }
  std::u16string GetLastErrorText() const override { return m_session ? m_session->GetLastErrorText() : m_error; }

  std::optional<std::string> GetDigestAlgorithm(std::span<const uint8_t> message, TKind kind) override {
    std::string algorithm;
    if (m_session->GetDigestAlgorithm(message, static_cast<TSignatureKind>(kind), algorithm) != kVerified)
      return std::nullopt;
    return algorithm;
  }

  std::unique_ptr<CHash> CreateHash(std::string_view algorithm) override { return CSession::CreateHash(algorithm); }

  TVerification Verify(std::span<const uint8_t> message, CHash& hash, const ZEB::CDate& signingTime,
                       TKind kind) override {
    // CSession::Verify takes the time by reference and may replace it with that of a time stamp;
    // the copy leaves the caller's value untouched.
    ZEB::CDate time = signingTime;
    return m_session->Verify(message, hash, time, static_cast<TSignatureKind>(kind));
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
