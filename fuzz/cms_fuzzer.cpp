// SPDX-License-Identifier: Apache-2.0
// The input is the /Contents of a signature field: a CMS message, padded or not. It is verified as each kind of
// signature, and read as revocation data for the certificate that signed it. A message that signs kSignedBytes gets
// past its signature check, so that its mutations reach the certificates, time stamps and revocation data behind it.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "signers/revocation_check.h"
#include "signers/session.h"
#include "signers/signed_message.h"

namespace {

using namespace SIG;

constexpr std::string_view kSignedBytes = "signed bytes\n";
constexpr TSignatureKind kKinds[] = {TSignatureKind::Pkcs7Detached, TSignatureKind::Pkcs7Sha1,
                                     TSignatureKind::DocumentTimeStamp, TSignatureKind::CAdESDetached};

void CheckRevocation(std::span<const uint8_t> data) {
  const std::optional<CSignedMessage> message = CSignedMessage::Decode(data);
  const std::optional<CCertificate> signer = message ? message->GetSignerCertificate() : std::nullopt;
  if (!signer) return;
  const TBytes bytes(data.begin(), data.end());
  CValidationData revocation{.ocspResponses = {bytes}, .crls = {bytes}};
  ReadRevocationInfo(data, revocation);
  FindRevocationStatus(*signer, *signer, revocation, std::time(nullptr));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::unique_ptr<CSession> session = CSession::Create(u"", {});
  const std::span message(data, size);
  GetSignerName(message);
  for (const TSignatureKind kind : kKinds) {
    std::string algorithm;
    if (session->GetDigestAlgorithm(message, kind, algorithm) != kVerified) algorithm = "SHA256";
    const std::unique_ptr<CHash> hash = CSession::CreateHash(algorithm);
    if (!hash) continue;
    hash->Update({reinterpret_cast<const uint8_t*>(kSignedBytes.data()), kSignedBytes.size()});
    ZEB::CDate signingTime;
    session->Verify(message, *hash, signingTime, kind, {.certificates = {TBytes(message.begin(), message.end())}});
  }
  CheckRevocation(message);
  return 0;
}
