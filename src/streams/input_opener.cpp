// SPDX-License-Identifier: Apache-2.0
#include "streams/input_opener.h"

#include "base/error_context.h"
#include "base/text_error.h"
#include "base/tls_error.h"
#include "base/unicode.h"
#include "streams/file_stream.h"
#include "streams/net/http_client.h"
#include "streams/net/inet_stream.h"
#include "streams/net/proxy_environment.h"
#include "streams/net/simple_http.h"

namespace ZEB {
namespace {

constexpr int32_t kTimeoutSeconds = 60;

CStreamPtr Fail(const IError& error) {
  CTLSError::Set(error);
  return {};
}

CStreamPtr FailWithLastError(const CUri& url) {
  return Fail(CError(ZEB_E_TCP_RESP, {{"url", url.ComposePublic()}, {"code", CTLSError::Get().GetCode()}}));
}

// Through the proxy that the environment names, the client that speaks with proxies fetches the resource.
CStreamPtr FetchThroughProxy(CUri url, const CUri& proxy) {
  if (url.authority) url.authority->userInfo = PercentDecode(url.authority->userInfo.Get());
  CStreamPtr body = CHttpClient(proxy, kTimeoutSeconds).Get(url, {}, MakeObject<CTempFileStream>());
  return body ? body : FailWithLastError(url);
}

CStreamPtr FetchPlain(const CUri& url) {
  if (const auto proxy = FindEnvironmentProxy(url)) return FetchThroughProxy(url, *proxy);
  const CUriAuthority server = url.authority.value_or(CUriAuthority());
  CHTTP http;
  if (!http.Connect(server, std::nullopt, kTimeoutSeconds)) {
    return Fail(CError(ZEB_E_TCP_CONN, {{"host", server.host}, {"port", server.port == 0 ? 80 : server.port}}));
  }
  if (!server.userInfo.IsEmpty()) {
    http.SetBasicAuthorization(CSecret<std::string>(PercentDecode(server.userInfo.Get())).Get());
  }
  const std::string resource = (url.path.empty() ? "/" : url.path) + (url.query ? '?' + *url.query : "");
  if (!http.SendRequest(resource, THttpMethod::Get)) {
    return Fail(CError(ZEB_E_HTTP_REQ, {{"verb", "GET"}, {"host", server.host}, {"resource", resource}}));
  }
  const auto [status, body] = http.ReadResponse();
  if (status / 100 == 2 && body) return body;
  return status == 0 ? FailWithLastError(url) : Fail(MakeHttpStatusError(url, status));
}

}  // namespace

CStreamPtr OpenInputStream(std::u16string_view name, IErrorContext* context) {
  const bool isPlain = name.starts_with(u"http:");
  if (!isPlain && !name.starts_with(u"https:") && !name.starts_with(u"ftp:"))
    return MakeObject<CFileStream>(name, OpenMode::Read, context);

  // A URL is text, not a name of the system: a byte of a narrow name that is not UTF-8 reads as Windows-1252.
  const std::u16string text = PathToDisplay(name);
  const CUri url(WideToAnsi(text));
  const std::u16string publicName = AnsiToWide(url.ComposePublic());
  if (!isPlain) {
    // The plug-in reports nothing, and leaves why the URL did not open as the thread's last error: what the server
    // answered, which names the URL already, or what failed on the way, which is said of the URL without its user
    // information.
    const auto resource = MakeObject<CInetStream>(text, publicName);
    const CContextError& reason = CTLSError::Get();
    if (!resource->IsValid() && reason.GetCode() != 0 && reason.GetCode() != ZEB_E_HTTP_RESP)
      Fail(CTextError(reason.GetCode(), publicName + u": " + reason.GetMessage()));
    return resource;
  }
  const CStreamPtr resource = FetchPlain(url);
  if (!resource) ReportError(context, *CTLSError::Get().Clone());
  return MakeObject<CDelegateFilter>(resource, publicName);
}

bool IsHttpUrl(std::u16string_view name) { return name.starts_with(u"http://") || name.starts_with(u"https://"); }

}  // namespace ZEB
