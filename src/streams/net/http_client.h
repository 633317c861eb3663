// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>

#include "streams/net/http_message.h"
#include "streams/net/ssl.h"

namespace ZEB {

// An HTTP/1.1 client that keeps one connection, over TLS and through a proxy where that is asked for. User information
// in a URL is sent as Basic authorization, and nowhere else.
class CHttpClient {
 public:
  enum class TOutcome { Success, Redirected, Failure };
  enum class TClosing { Abrupt, Graceful };
  static constexpr int64_t kNoRanges = -1;

  // The time-out holds for each read, in seconds.
  CHttpClient(const std::optional<CUri>& proxy, int32_t timeout);

  // After false, for a scheme other than http and https, no connection is made: it would bypass the proxy.
  bool SetProxy(const std::optional<CUri>& proxy);
  void SetSslContext(CObjectPtr<CSslContext> context);
  void SetAcceptDeflate(bool accepts) { m_acceptDeflate = accepts; }

  // A connection for the caller's own protocol.
  bool Open(const CUriAuthority& authority, bool secure);
  const CObjectPtr<INetworkStream>& GetConnection() const { return m_connection; }
  bool Close(TClosing closing);

  // One exchange. The status is the caller's to judge.
  bool SendRequest(CHttpRequest request, CHttpResponse& response);
  // A redirection changes `target`.
  static TOutcome CheckResponse(const CHttpResponse& response, CUri& target);

  // Downloads, following redirections; null on failure. Without a `cache` the result reads from the connection. With
  // one, it holds the resource, or, given a block size and a willing server, the blocks of it that have been read.
  CStreamPtr Get(CUri target, const CHttpHeaders& extraHeaders = {}, const CStreamPtr& cache = {},
                 int64_t blockSize = kNoRanges);

 private:
  struct CEndpoint {
    std::optional<uint16_t> GetPort() const;

    CUriAuthority authority;
    bool isSecure = false;
  };

  void SetTarget(const CUriAuthority& authority, bool secure);
  bool Connect();
  bool StartTls(const CEndpoint& peer);
  bool OpenTunnel();
  TOutcome Request(THttpMethod method, CUri& target, const CHttpHeaders& headers, CHttpResponse& response);

  int32_t m_timeout;
  bool m_acceptDeflate = false;
  CObjectPtr<CSslContext> m_sslContext;
  CEndpoint m_target;
  std::optional<CEndpoint> m_proxy;
  bool m_isProxyInvalid = false;
  CObjectPtr<INetworkStream> m_connection;
  CObjectPtr<CTCPInputStream> m_input;
};

// ZEB_E_HTTP_RESP.
CError MakeHttpStatusError(const CUri& target, uint32_t status);

}  // namespace ZEB
