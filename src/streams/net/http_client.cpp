// SPDX-License-Identifier: Apache-2.0
#include "streams/net/http_client.h"

#include <algorithm>

#include "base/tls_error.h"
#include "base/trace.h"
#include "platform/system_error.h"
#include "streams/net/http_range_request_stream.h"

namespace ZEB {
namespace {

// Sends HTTP requests over one kept connection, directly or through a proxy, and follows
// redirections. Get works through Request, which lets SendRequest connect and exchange the
// messages and CheckResponse judge the answer. The connection and the buffered input over it are
// replaced together. A change of proxy, TLS context or target closes them, so that a kept
// connection fits the current settings.
constexpr char kComponent[] = "HTTP";
constexpr int kMaxRedirects = 10;
constexpr uint32_t kRedirections[] = {301, 302, 303, 307, 308};

template <class... Args>
bool Refuse(std::string_view format, const Args&... args) {
  TraceError(kComponent, format, args...);
  CTLSError::SetCode(Platform::kErrorInvalidParameter);
  return false;
}

// A target that no request can be sent to is told by the trace alone: the error it leaves is none.
template <class... Args>
bool RefuseTarget(std::string_view format, const Args&... args) {
  TraceError(kComponent, format, args...);
  CTLSError::SetCode(0);
  return false;
}

// Without user information the field is left alone, so a header that the caller supplied stays in
// place.
void Authorize(CHttpHeaders& headers, std::string_view field, const CUriAuthority& authority) {
  if (!authority.userInfo.IsEmpty()) headers.SetHeader(field, MakeBasicAuthorization(authority.userInfo.Get()));
}

// Why a resource is not to be fetched in ranges; null if it is.
const char* FindObstacleToRanges(const CHttpResponse& probe, std::optional<int64_t> length, int64_t blockSize) {
  if (!length)
    return "Not using range requests if content length is unknown (No 'Content-Length' header field received).";
  // At least two blocks are needed: with blocks of 1000 bytes, a length of 1999 halves to 999 and
  // is fetched whole, while 2000 may go in ranges. Halving the length cannot overflow, as doubling
  // the block size could.
  if (*length / 2 < blockSize) return "Not using range requests for small files.";
  if (!probe.headers.GetHeader("Accept-Ranges")) {
    return "Server presumably does not support range requests (No 'Accept-Ranges' header field received).";
  }
  if (probe.headers.Mentions("Accept-Ranges", "bytes")) return nullptr;
  return "Server presumably does not support byte-range requests ('Accept-Ranges' header field does not contain the "
         "value 'bytes').";
}

}  // namespace

CError MakeHttpStatusError(const CUri& target, uint32_t status) {
  return CError(ZEB_E_HTTP_RESP, {{"url", target.ComposePublic()}, {"code", status}});
}

std::optional<uint16_t> CHttpClient::CEndpoint::GetPort() const { return authority.GetTcpPort(isSecure ? 443 : 80); }

CHttpClient::CHttpClient(const std::optional<CUri>& proxy, int32_t timeout) : m_timeout(timeout) { SetProxy(proxy); }

bool CHttpClient::SetProxy(const std::optional<CUri>& proxy) {
  // Only the authority and the use of TLS count. A refused proxy leaves m_proxy empty, so giving
  // it again is checked and refused again.
  const bool isSame =
      proxy && m_proxy && proxy->authority == m_proxy->authority && (proxy->scheme == "https") == m_proxy->isSecure;
  if (isSame) return true;
  Close(TClosing::Graceful);
  m_proxy.reset();
  // Remembered so that Connect refuses as well, rather than going straight to the target past the
  // proxy that was asked for.
  m_isProxyInvalid = proxy && (!proxy->authority || (proxy->scheme != "http" && proxy->scheme != "https"));
  if (m_isProxyInvalid) return Refuse("Invalid Proxy URL scheme '%s:'", proxy->scheme.value_or(""));
  if (proxy) m_proxy = {*proxy->authority, proxy->scheme == "https"};
  return true;
}

void CHttpClient::SetSslContext(CObjectPtr<CSslContext> context) {
  Close(TClosing::Graceful);
  m_sslContext = std::move(context);
}

void CHttpClient::SetTarget(const CUriAuthority& authority, bool secure) {
  // User information is left out of the comparison: it travels in the headers of each request, so
  // a change of it needs no new connection. m_target takes the new one in either case.
  if (authority.WithoutUserInfo() != m_target.authority.WithoutUserInfo() || secure != m_target.isSecure)
    Close(TClosing::Graceful);
  m_target = {authority, secure};
}

bool CHttpClient::Open(const CUriAuthority& authority, bool secure) {
  SetTarget(authority, secure);
  return Connect();
}

bool CHttpClient::Close(TClosing closing) {
  m_input = {};
  // The member is emptied before the connection is closed, so the client holds none afterwards,
  // even if Close fails.
  const CObjectPtr<INetworkStream> connection = std::exchange(m_connection, {});
  // An abrupt closing only lets go of the client's references, without calling Close on the
  // connection.
  return !connection || closing == TClosing::Abrupt || connection->Close();
}

bool CHttpClient::Connect() {
  if (m_connection) {
    // Unread bytes are left over from an earlier response and would be taken for the start of the
    // next one.
    if (m_connection->IsValid() && m_connection->IsUsable() && !m_input->HasUnreadBytes()) return true;
    TraceInfo(kComponent, "Dropping invalid, closed or dirty connection.");
    Close(TClosing::Abrupt);
  }
  // With a proxy the TCP connection goes to the proxy, yet the target's host and port are checked
  // too, before anything is sent.
  const CEndpoint& peer = m_proxy ? *m_proxy : m_target;
  if (m_isProxyInvalid || peer.authority.host.empty() || m_target.authority.host.empty())
    return Refuse("There is no host to connect to.");
  if (!peer.GetPort() || !m_target.GetPort()) return Refuse("The port is out of range.");
  m_connection = CTCPStream::Connect(peer.authority.host, *peer.GetPort(), m_timeout);
  if (!m_connection) return false;
  m_input = MakeObject<CTCPInputStream>(m_connection);

  const bool needsTunnel = m_proxy && m_target.isSecure;
  // The order matters: TLS with the proxy comes first, then the CONNECT request through it, then
  // TLS with the target inside the tunnel. An https target behind an https proxy thus has two
  // layers of TLS.
  if ((!peer.isSecure || StartTls(peer)) && (!needsTunnel || (OpenTunnel() && StartTls(m_target)))) return true;
  Close(TClosing::Abrupt);
  return false;
}

bool CHttpClient::StartTls(const CEndpoint& peer) {
  if (!m_sslContext) m_sslContext = MakeObject<CSslContext>(TSslRole::Client);
  m_connection = MakeObject<CSslFilter>(m_sslContext, m_connection, TSslRole::Client, peer.authority.host);
  // The input must be made anew over the filter; the old one would go on reading the encrypted
  // bytes beneath it.
  m_input = MakeObject<CTCPInputStream>(m_connection);
  return m_connection->IsValid();
}

// RFC 7231, 4.3.6.
bool CHttpClient::OpenTunnel() {
  CUri target("https:");
  // The port is written out even where the URL leaves it to the default of 443. Connect has
  // already checked that there is one.
  target.authority = {m_target.authority.host, *m_target.GetPort()};
  CHttpRequest request(THttpMethod::Connect, target);
  request.headers.SetHeader("Host", m_target.authority.WithoutUserInfo().Compose());
  Authorize(request.headers, "Proxy-Authorization", m_proxy->authority);

  CHttpResponse response;
  // After a successful answer the bytes that follow belong to the tunnel, so no body is read.
  if (!request.WriteMessage(m_connection, TWithBody::No) || !response.ReadMessage(m_input, TWithBody::No)) return false;
  if (!response.IsSuccess()) CTLSError::Set(MakeHttpStatusError(target, response.status));
  return response.IsSuccess();
}

bool CHttpClient::SendRequest(CHttpRequest request, CHttpResponse& response) {
  CUri& target = request.target;
  // These checks come before Open because the scheme and the authority are optional and are
  // dereferenced from there on.
  if (!target.scheme) return RefuseTarget("URL does not include scheme, connection cannot be established.");
  if (target.scheme != "http" && target.scheme != "https")
    return RefuseTarget("URL scheme %s is not supported.", *target.scheme);
  if (!target.authority) return RefuseTarget("URL does not include authority, connection cannot be established.");
  if (!Open(*target.authority, target.scheme == "https")) return false;

  request.headers.SetHeader("Host", m_target.authority.WithoutUserInfo().Compose());
  Authorize(request.headers, "Authorization", m_target.authority);
  // A proxy without a tunnel needs the full URL to know where to send the request, and its
  // credentials with it. Otherwise the server gets the target without scheme and authority, and a
  // proxy has had its credentials in OpenTunnel.
  if (m_proxy && !m_target.isSecure) {
    Authorize(request.headers, "Proxy-Authorization", m_proxy->authority);
  } else {
    target.scheme.reset();
    target.authority.reset();
  }
  request.acceptsDeflate |= m_acceptDeflate;

  response = {};
  // The answer to HEAD may announce a length, but no body follows; reading one would wait for
  // bytes that do not come.
  const TWithBody withBody = request.method == THttpMethod::Head ? TWithBody::No : TWithBody::Yes;
  const bool succeeded = request.WriteMessage(m_connection, TWithBody::Yes) && response.ReadMessage(m_input, withBody);
  // After a failed exchange it is unknown where the next message would start, so the connection
  // cannot be kept.
  if (!succeeded || response.closeConnection) Close(TClosing::Abrupt);
  return succeeded;
}

// `target` is replaced only on a redirection, so that the caller can repeat the request with it;
// otherwise it stays as it was.
CHttpClient::TOutcome CHttpClient::CheckResponse(const CHttpResponse& response, CUri& target) {
  if (response.IsSuccess()) {
    if (response.status != 200)
      TraceInfo(kComponent, "Unexpected response status %d, interpreting as 200.", response.status);
    return TOutcome::Success;
  }
  const bool isRedirection = std::ranges::count(kRedirections, response.status) > 0;
  const std::optional<std::string_view> location = response.headers.GetHeader("Location");
  if (!isRedirection || !location) {
    if (isRedirection) TraceError(kComponent, "Redirection without 'Location' header field.");
    CTLSError::Set(MakeHttpStatusError(target, response.status));
    return TOutcome::Failure;
  }

  CUri next(*location);
  TraceInfo(kComponent, "Redirected to: %s", next.ComposePublic());
  next.Resolve(target);
  // A step from https to another scheme would send the credentials unencrypted, so they are not
  // carried over then.
  const bool losesTls = target.scheme == "https" && next.scheme != "https";
  if (next.authority && target.authority && next.authority->userInfo.IsEmpty() &&
      next.authority->host == target.authority->host && !losesTls) {
    next.authority->userInfo = target.authority->userInfo;
  }
  target = std::move(next);
  return TOutcome::Redirected;
}

CHttpClient::TOutcome CHttpClient::Request(THttpMethod method, CUri& target, const CHttpHeaders& headers,
                                           CHttpResponse& response) {
  CHttpRequest request(method, target);
  request.headers = headers;
  if (!SendRequest(std::move(request), response)) return TOutcome::Failure;
  // A redirection is resolved against `target`, which therefore has to keep the scheme and
  // authority that SendRequest may strip from the request.
  const TOutcome outcome = CheckResponse(response, target);
  // Its body may still be on its way, and would be taken for the next response.
  if (outcome != TOutcome::Success && response.body) Close(TClosing::Abrupt);
  return outcome;
}

// Each attempt probes, where ranges could be used, and then fetches; a redirection of either starts the next attempt.
CStreamPtr CHttpClient::Get(CUri target, const CHttpHeaders& extraHeaders, const CStreamPtr& cache, int64_t blockSize) {
  const bool mayUseRanges = cache && blockSize > 0;
  CHttpResponse response;
  // The first attempt follows no redirection, so eleven attempts allow ten of them. Those of the
  // probe and of the fetch count alike.
  for (int attempt = 0; attempt <= kMaxRedirects; ++attempt) {
    if (mayUseRanges) {
      const TOutcome probed = Request(THttpMethod::Head, target, extraHeaders, response);
      if (probed == TOutcome::Failure) return {};
      if (probed == TOutcome::Redirected) continue;
      const bool hasLength = response.headers.GetHeader("Content-Length").has_value();
      const std::optional<int64_t> length = hasLength ? response.GetContentLength() : std::nullopt;
      // A length that is present but cannot be read fails the whole call, whereas a missing one
      // merely rules out ranges.
      if (hasLength && !length) return {};
      if (const char* obstacle = FindObstacleToRanges(response, length, blockSize)) {
        TraceInfo(kComponent, obstacle);
      } else {
        const auto ranges = MakeObject<CHttpRangeRequestStream>(*this, target, *length, cache, blockSize, extraHeaders);
        Close(TClosing::Abrupt);
        return ranges;
      }
    }
    const TOutcome fetched = Request(THttpMethod::Get, target, extraHeaders, response);
    if (fetched == TOutcome::Failure) return {};
    if (fetched == TOutcome::Redirected) continue;
    if (!cache) return response.body;
    // The cache is filled from its start and rewound for the caller. A response without a body
    // passes, while a failure in any step gives null.
    return cache->Reset() && (!response.body || cache->CopyFrom(response.body)) && cache->Reset() ? cache : nullptr;
  }
  TraceError(kComponent, "Too many redirections");
  CTLSError::SetCode(ZEB_E_HTTP_REDIRECTION);
  return {};
}

}  // namespace ZEB
