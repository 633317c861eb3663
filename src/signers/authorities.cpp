// SPDX-License-Identifier: Apache-2.0
#include "signers/authorities.h"

#include <openssl/ocsp.h>
#include <openssl/ts.h>

#include <array>
#include <bit>
#include <new>

#include "base/bytes.h"
#include "base/error_codes.h"
#include "base/unicode.h"
#include "platform/random.h"
#include "signers/revocation_check.h"
#include "streams/file_cache.h"
#include "streams/memory_stream.h"
#include "streams/net/http_client.h"
#include "streams/net/proxy_environment.h"

// Fetches time stamps, OCSP responses and CRLs over HTTP and checks them before they are used.
// Requests go through Exchange(), which returns no bytes when a request fails. Obtain() puts a
// file cache in front of the revocation data and of the time stamp that serves as a size sample; a
// time stamp for given data is requested anew each time. A revoked certificate leaves as a thrown
// CSigningError, whereas a server without a usable answer gives a returned problem or an empty
// result.
QUARNEL_OPENSSL_OWNER(ASN1_INTEGER, ASN1_INTEGER_free(object));
QUARNEL_OPENSSL_OWNER(OCSP_REQUEST, OCSP_REQUEST_free(object));
QUARNEL_OPENSSL_OWNER(TS_MSG_IMPRINT, TS_MSG_IMPRINT_free(object));
QUARNEL_OPENSSL_OWNER(TS_REQ, TS_REQ_free(object));
QUARNEL_OPENSSL_OWNER(TS_RESP, TS_RESP_free(object));
QUARNEL_OPENSSL_OWNER(TS_VERIFY_CTX, TS_VERIFY_CTX_free(object));
QUARNEL_OPENSSL_OWNER(X509_ALGOR, X509_ALGOR_free(object));

namespace SIG {
namespace {

using ZEB::TOpenSslPtr;

constexpr int kTimeoutSeconds = 30;
constexpr long kClockSkewSeconds = 300;
constexpr int64_t kMaxReplySize = 64 << 20;

// A time stamp serves to tell how large the next one will be, which a server may change from one day to the next.
constexpr ZEB::TFileTime kTimeStampMaxAge = 24 * 60 * 60 * ZEB::kFileTimeSecond;

using TCache = ZEB::CFileCache<true>;
TCache g_timeStamps(u"Time Stamps");
TCache g_ocspResponses(u"OCSP Responses");
TCache g_crls(u"CRLs");

// What the cache has, if it is not older than `maxAge` and `accept` still takes it; else what `fetch` gives, if that
// is taken.
template <class Fetch, class Accept>
std::optional<TBytes> Obtain(TCache* cache, std::span<const uint8_t> subject, Fetch fetch, Accept accept,
                             std::optional<ZEB::TFileTime> maxAge = std::nullopt) {
  // The digest yields 64 hexadecimal digits whatever the subject contains, be it a URL or an
  // encoded request.
  const std::u16string key = ZEB::AnsiToWide(ZEB::ToHex(Digest(*EVP_sha256(), subject)));
  const auto find = [&] { return maxAge ? cache->Find(key, *maxAge) : cache->Find(key); };
  // A cached item is judged again, because it may have expired since it was stored.
  if (auto cached = cache ? ZEB::ReadAll(find()) : std::nullopt; cached && accept(*cached, true)) return cached;
  TBytes fresh = fetch();
  // For a revoked certificate accept throws, which happens before Add(), so that answer is not
  // stored.
  if (fresh.empty() || !accept(fresh, false)) return std::nullopt;
  if (cache) cache->Add(key, fresh);
  return fresh;
}

CSigningError Revoked(const CCertificate& certificate) {
  return {SIG_CREA_E_INVCERT, u"The certificate of \"" + certificate.GetName() + u"\" is revoked."};
}

// Also reported for a server whose answer was refused, since AddOCSPResponse() and AddCRL() return
// false in both cases.
CSigningError Unreachable(uint32_t code, const std::string& url) {
  return {code, ZEB::AnsiToWide(ZEB::CUri(url).ComposePublic())};
}

TOpenSslPtr<TS_REQ> MakeTimeStampRequest(const EVP_MD& digestAlgorithm, std::span<const uint8_t> digest) {
  std::array<uint8_t, sizeof(uint64_t)> random;
  Platform::FillRandom(random);

  TOpenSslPtr<TS_REQ> request(TS_REQ_new());
  const TOpenSslPtr<TS_MSG_IMPRINT> imprint(TS_MSG_IMPRINT_new());
  const TOpenSslPtr<X509_ALGOR> algorithm(X509_ALGOR_new());
  const TOpenSslPtr<ASN1_INTEGER> nonce(ASN1_INTEGER_new());
  if (!request || !imprint || !algorithm || !nonce) throw std::bad_alloc();
  X509_ALGOR_set_md(algorithm.get(), &digestAlgorithm);
  TS_MSG_IMPRINT_set_algo(imprint.get(), algorithm.get());
  TBytes value(digest.begin(), digest.end());
  TS_MSG_IMPRINT_set_msg(imprint.get(), value.data(), static_cast<int>(value.size()));
  // The nonce ties the reply to this request: Answers() compares it, so an earlier reply for the
  // same digest fails.
  ASN1_INTEGER_set_uint64(nonce.get(), std::bit_cast<uint64_t>(random));
  TS_REQ_set_version(request.get(), 1);
  TS_REQ_set_msg_imprint(request.get(), imprint.get());
  TS_REQ_set_nonce(request.get(), nonce.get());
  // Asks for the server's certificate inside the token. Answers() gives PKCS7_verify() no
  // certificates, so without it the signer would not be found.
  TS_REQ_set_cert_req(request.get(), 1);
  return request;
}

// The status, the imprint, the nonce and the signature. Whether to trust the signer is for the verifier to decide.
bool Answers(TS_RESP& response, TS_REQ& request) {
  // A context made from the request does not cover the token's signature, hence the separate
  // PKCS7_verify(). PKCS7_NOVERIFY leaves out the certificate chain.
  const TOpenSslPtr<TS_VERIFY_CTX> context(TS_REQ_to_TS_VERIFY_CTX(&request, nullptr));
  return context && TS_RESP_verify_response(context.get(), &response) == 1 &&
         PKCS7_verify(TS_RESP_get_token(&response), nullptr, nullptr, nullptr, nullptr, PKCS7_NOVERIFY) == 1;
}

}  // namespace

CAuthorities::CAuthorities(const CSigningParameters& parameters, std::string_view proxy,
                           std::string_view proxyCredentials)
    : m_url(parameters.timeStampURL), m_credentials(parameters.timeStampCredentials), m_usesCache(!parameters.noCache) {
  if (proxy.empty()) return;
  m_proxy = ZEB::CUri(std::string(proxy));
  // User info in the proxy URL itself takes precedence over the separate credentials.
  if (m_proxy->authority && m_proxy->authority->userInfo.IsEmpty()) m_proxy->authority->userInfo = proxyCredentials;
}

TBytes CAuthorities::Exchange(const std::string& url, std::span<const uint8_t> request, std::string_view contentType,
                              std::string_view credentials) const {
  // Without a proxy of the session, the one that the environment names.
  ZEB::CHttpClient client(m_proxy ? m_proxy : ZEB::FindEnvironmentProxy(ZEB::CUri(url)), kTimeoutSeconds);
  ZEB::CHttpResponse response;
  // An empty request means GET, as for CRLs. Credentials and content type only matter to a POST.
  if (request.empty()) {
    response.body = client.Get(ZEB::CUri(url));
  } else {
    ZEB::CHttpRequest post(ZEB::THttpMethod::Post, ZEB::CUri(url), ZEB::MakeObject<ZEB::CMemoryStream>(request),
                           contentType);
    if (!credentials.empty()) post.headers.SetHeader("Authorization", ZEB::MakeBasicAuthorization(credentials));
    if (!client.SendRequest(std::move(post), response) || !response.IsSuccess()) return {};
  }

  TBytes reply;
  std::array<uint8_t, 8192> block;
  // The limit is tested before each block, so a reply can pass 64 MiB by less than 8192 bytes. A
  // longer one is cut off and then fails to decode.
  while (const size_t count = response.body && std::ssize(reply) < kMaxReplySize ? response.body->ReadBlock(block) : 0)
    reply.insert(reply.end(), block.begin(), block.begin() + count);
  return reply;
}

std::optional<TBytes> CAuthorities::GetTimeStamp(std::span<const uint8_t> data) const {
  return GetTimeStamp(*EVP_sha256(), Digest(*EVP_sha256(), data));
}

// The digest must have been made with this algorithm, as the request names both. The result is the
// bare token without the response around it.
std::optional<TBytes> CAuthorities::GetTimeStamp(const EVP_MD& algorithm, std::span<const uint8_t> digest) const {
  const TOpenSslPtr<TS_REQ> request = MakeTimeStampRequest(algorithm, digest);
  const auto response = ZEB::DecodeDer(d2i_TS_RESP, Exchange(m_url, ZEB::EncodeDer(i2d_TS_REQ, request.get()),
                                                             "application/timestamp-query", m_credentials.Get()));
  if (!response || !Answers(*response, *request)) return std::nullopt;
  return ZEB::EncodeDer(i2d_PKCS7, TS_RESP_get_token(response.get()));
}

std::optional<size_t> CAuthorities::GetTimeStampSize() const {
  // Stamps empty data, as only the token's length counts. With the URL as subject each server has
  // its own entry: a cached token of 5800 bytes gives 5800 for 24 hours without a request. Nothing
  // is left for accept to check, since GetTimeStamp() verifies a token before it is stored.
  const auto token = Obtain(
      m_usesCache ? &g_timeStamps : nullptr, ZEB::AsBytes(m_url), [&] { return GetTimeStamp({}).value_or(TBytes()); },
      [](const TBytes&, bool) { return true; }, kTimeStampMaxAge);
  return token ? std::optional(token->size()) : std::nullopt;
}

// No problem is returned on success, but also when the certificate names no server. OCSP comes
// first, and the first usable answer ends the search. If two OCSP servers and a CRL all fail, the
// second OCSP server is reported.
std::optional<CSigningError> CAuthorities::AddRevocationInfo(const CCertificate& certificate,
                                                             const CCertificate& issuer, CValidationData& data) const {
  std::optional<CSigningError> problem;
  for (const std::string& url : certificate.GetOCSPUrls()) {
    if (AddOCSPResponse(url, certificate, issuer, data)) return std::nullopt;
    problem = Unreachable(SIG_CREA_E_OCSP, url);
  }
  for (const std::string& url : certificate.GetCRLUrls()) {
    if (AddCRL(url, certificate, issuer, data)) return std::nullopt;
    if (!problem) problem = Unreachable(SIG_CREA_E_CRL, url);
  }
  return problem;
}

bool CAuthorities::AddOCSPResponse(const std::string& url, const CCertificate& certificate, const CCertificate& issuer,
                                   CValidationData& data) const {
  const TOpenSslPtr<OCSP_CERTID> id(OCSP_cert_to_id(nullptr, certificate.Get(), issuer.Get()));
  const TOpenSslPtr<OCSP_REQUEST> request(OCSP_REQUEST_new());
  // OCSP_request_add0_id() takes ownership of what it gets, hence the duplicate; the id itself is
  // needed again to find the status in the reply.
  if (!id || !request || !OCSP_request_add0_id(request.get(), OCSP_CERTID_dup(id.get()))) return false;
  // Without a nonce, the same certificate and issuer give the same bytes each time, which lets
  // them serve as the cache subject.
  const TBytes question = ZEB::EncodeDer(i2d_OCSP_REQUEST, request.get());

  const auto accept = [&](const TBytes& reply, bool isCached) {
    const auto response = ZEB::DecodeDer(d2i_OCSP_RESPONSE, reply);
    const TOpenSslPtr<OCSP_BASICRESP> basic(response ? OCSP_response_get1_basic(response.get()) : nullptr);
    int status = V_OCSP_CERTSTATUS_UNKNOWN;
    ASN1_GENERALIZEDTIME* thisUpdate = nullptr;
    ASN1_GENERALIZEDTIME* nextUpdate = nullptr;
    if (!basic || !IsSignedFor(*basic, issuer) ||
        !OCSP_resp_find_status(basic.get(), id.get(), &status, nullptr, nullptr, &thisUpdate, &nextUpdate))
      return false;
    if (status == V_OCSP_CERTSTATUS_REVOKED) throw Revoked(certificate);
    // A response without nextUpdate counts only when fresh, as nothing tells how long a cached one
    // holds. The skew allows 5 minutes: a nextUpdate of 12:00 still passes at 12:04. The -1 sets
    // no limit on the age of thisUpdate.
    return status == V_OCSP_CERTSTATUS_GOOD && (nextUpdate || !isCached) &&
           OCSP_check_validity(thisUpdate, nextUpdate, kClockSkewSeconds, -1) == 1;
  };
  const auto response = Obtain(
      m_usesCache ? &g_ocspResponses : nullptr, question,
      [&] { return Exchange(url, question, "application/ocsp-request"); }, accept);
  if (response) data.ocspResponses.push_back(*response);
  return response.has_value();
}

bool CAuthorities::AddCRL(const std::string& url, const CCertificate& certificate, const CCertificate& issuer,
                          CValidationData& data) const {
  const auto accept = [&](const TBytes& reply, bool isCached) {
    constexpr int kListed = 1;
    const auto list = ZEB::DecodeDer(d2i_X509_CRL, reply);
    if (!list || X509_CRL_verify(list.get(), X509_get0_pubkey(issuer.Get())) != 1) return false;
    // OpenSSL returns 2 instead of 1 for an entry with the reason removeFromCRL, so such a
    // certificate does not count as revoked.
    if (X509_CRL_get0_by_cert(list.get(), nullptr, certificate.Get()) == kListed) throw Revoked(certificate);
    const ASN1_TIME* nextUpdate = X509_CRL_get0_nextUpdate(list.get());
    return nextUpdate ? X509_cmp_current_time(nextUpdate) > 0 : !isCached;
  };
  // With the URL as subject, certificates that share a list share its cached copy, and accept
  // searches it anew for each of them.
  const auto list = Obtain(
      m_usesCache ? &g_crls : nullptr, ZEB::AsBytes(url), [&] { return Exchange(url); }, accept);
  if (list) data.crls.push_back(*list);
  return list.has_value();
}

}  // namespace SIG
