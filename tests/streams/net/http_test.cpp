// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>
#include <zlib.h>

#include <charconv>

#include "base/tls_error.h"
#include "base/unicode.h"
#include "platform/system_error.h"
#include "streams/compound_stream.h"
#include "streams/input_opener.h"
#include "streams/memory_stream.h"
#include "streams/net/http_client.h"
#include "streams/net/inet_stream.h"
#include "streams/net/proxy_environment.h"
#include "streams/test_streams.h"
#include "support/command.h"
#include "support/error_collector.h"
#include "support/files.h"
#include "support/server.h"

namespace ZEB {
namespace {

using Support::CScriptedServer;
using testing::HasSubstr;

std::string Drain(const CStreamPtr& stream) {
  std::vector<uint8_t> data;
  return IsUsable(stream) && stream->ReadToEnd(data) ? Support::Text(data) : "failed";
}

TEST(Uri, ResolvesReferences) {
  const CUri base("http://u:p@[::1]:81/a/b?q#f");
  EXPECT_EQ(base.authority, (CUriAuthority{"[::1]", 81, "u:p"}));
  // The user information ends at the first "@".
  EXPECT_EQ(CUri("http://u:p@w@h/").authority, (CUriAuthority{"w@h", 0, "u:p"}));
  const std::pair<const char*, const char*> cases[] = {
      {"../c?r", "http://[::1]:81/c?r"}, {"", "http://[::1]:81/a/b?q"}, {"//h/x", "http://h/x"}, {"ftp:y", "ftp:y"}};
  for (const auto& [text, expected] : cases) {
    CUri reference(text);
    reference.Resolve(base);
    EXPECT_EQ(reference.ComposePublic(), expected);
  }
  // An empty path counts as "/" only below an authority that names something.
  for (const auto& [baseText, expected] :
       {std::pair{"s://", "s://c"}, {"s://h", "s://h/c"}, {"s://u@", "s://u@/c"}, {"s://:8", "s://:8/c"}}) {
    CUri reference("c");
    reference.Resolve(CUri(baseText));
    EXPECT_EQ(reference.Compose(), expected);
  }
  EXPECT_EQ(CUriAuthority{"1.2.3.255"}.GetHostKind(), CUriAuthority::THostKind::IPv4Address);
  EXPECT_EQ(CUriAuthority{"1.2.3.256"}.GetHostKind(), CUriAuthority::THostKind::Name);
}

TEST(HttpMessage, ReadsOrRefusesEachKindOfBody) {
  const std::pair<std::string, const char*> cases[] = {
      {"Content-Length: 2\r\n\r\nabc", "ab"},
      {"Content-Length: 4\r\n\r\nabc", "failed"},
      {"Content-Length: -1\r\n\r\n", "failed"},
      {"Content-Length: +2\r\n\r\nabc", "ab"},
      {"Transfer-Encoding:\r\n chunked\r\n\r\n2;x\r\nab\r\n1\r\nc\r\n0\r\nA: b\r\n\r\n", "abc"},
      {"Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\n", "failed"},
      {"Transfer-Encoding: chunked, deflate\r\n\r\n", "failed"},
      {"\r\nto the end", "to the end"},
      {"A: " + std::string(100'000, ':') + "\r\n\r\n", "failed"},
      // Coding names are case-insensitive; a long chunk extension is not read as data; trailers have no limit.
      {"Transfer-Encoding: Chunked\r\n\r\n1\r\na\r\n0\r\n\r\n", "a"},
      {"Transfer-Encoding: chunked\r\n\r\n2;" + std::string(200, 'x') + "\r\nab\r\n0\r\n\r\n", "ab"},
      {"Transfer-Encoding: chunked\r\n\r\n1\r\na\r\n0\r\n" +
           [] {
             std::string trailer;
             for (int i = 0; i < 1500; ++i) trailer += "T: x\r\n";
             return trailer;
           }() +
           "\r\n",
       "a"},
  };
  for (const auto& [text, expected] : cases) {
    CHttpResponse response;
    const bool isRead = response.ReadMessage(
        MakeObject<CTCPInputStream>(MakeObject<CMemoryStream>("HTTP/1.1 200 \r\n" + text)), TWithBody::Yes);
    EXPECT_EQ(isRead ? Drain(response.body) : "failed", expected) << text.substr(0, 60);
  }
}

// Without a length, only the end mark of the deflated data tells a whole body from one whose connection broke off.
TEST(HttpMessage, RefusesADeflatedBodyThatIsCutShortOrDamaged) {
  const std::string text(10'000, 'x');
  std::string deflated(compressBound(text.size()), '\0');
  uLongf size = deflated.size();
  ASSERT_EQ(compress(reinterpret_cast<Bytef*>(deflated.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                     text.size()),
            Z_OK);
  deflated.resize(size);
  const std::string cut = deflated.substr(0, deflated.size() - 5);
  std::string damaged = deflated;
  damaged[damaged.size() / 2] ^= 0x55;
  const auto chunked = [](const std::string& data) {
    char size[17];
    const char* const end = std::to_chars(size, size + 16, data.size(), 16).ptr;
    return std::string(size, end - size) + "\r\n" + data + "\r\n0\r\n\r\n";
  };

  const struct {
    std::string message;
    bool isWhole;
  } cases[] = {
      {"Transfer-Encoding: deflate\r\n\r\n" + deflated, true},
      {"Transfer-Encoding: deflate, chunked\r\n\r\n" + chunked(deflated), true},
      {"Transfer-Encoding: deflate\r\n\r\n" + cut, false},
      {"Transfer-Encoding: deflate, chunked\r\n\r\n" + chunked(cut), false},
      {"Transfer-Encoding: deflate\r\n\r\n" + damaged, false},
  };
  for (const auto& [message, isWhole] : cases) {
    CHttpResponse response;
    ASSERT_TRUE(response.ReadMessage(
        MakeObject<CTCPInputStream>(MakeObject<CMemoryStream>("HTTP/1.1 200 \r\n" + message)), TWithBody::Yes));
    EXPECT_TRUE(Drain(response.body) == (isWhole ? text : "failed")) << message.substr(0, 40);
  }
}

// A request's version is read as a C scan reads two numbers, which may be followed by anything.
TEST(HttpMessage, ReadsTheVersionOfARequest) {
  const std::pair<const char*, uint32_t> cases[] = {{"GET /a HTTP/1.1", 1100},  {"GET /a HTTP/1.0x", 1000},
                                                    {"GET /a HTTP/+1.1", 1100}, {"GET /a HTTP/1.x", 0},
                                                    {"GET /a HTTP/1", 0},       {"GET /a http/1.1", 0}};
  for (const auto& [line, version] : cases) {
    CHttpRequest request;
    request.version = 0;
    const auto input = MakeObject<CTCPInputStream>(MakeObject<CMemoryStream>(std::string(line) + "\r\n\r\n"));
    EXPECT_EQ(request.ReadMessage(input, TWithBody::Yes), version != 0) << line;
    if (version != 0) {
      EXPECT_EQ(request.version, version) << line;
    }
  }
}

TEST(HttpMessage, ReadsTheStartLineAndTheFieldsThatDecideTheConnection) {
  const struct {
    std::string head;
    bool isRead;
    bool closesConnection;
    bool hasBody;
  } cases[] = {
      {"HTTP/1.0 200 OK\r\n", true, true, true},
      {"HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\n", true, false, true},
      {"HTTP/1.1 200 OK\r\nConnection: keep-alive, close\r\n", true, true, true},
      {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n", true, false, true},
      {"HTTP/1.1 204 \r\n", true, false, false},
      {"HTTP/1.1 304 Not Modified\r\nContent-Length: 5\r\n", true, false, false},
      {"HTTP/1.1 204\r\n", false},
      {"HTTP/1.1 OK 200\r\n", false},
      {"\r\n", false},
      {"HTTP/1.1 200 OK\r\nNo colon\r\n", false},
      {"HTTP/1.1 200 OK\r\nNo colon\r\n continued: here\r\n", false},
      {"HTTP/1.10 200 OK\r\n", true, false, true},
      {"HTTP/1.1x 200 OK\r\n", false},
      // Fields beyond 64 KiB in all are refused, so that a peer cannot make a client hold what it sends.
      {"HTTP/1.1 200 OK\r\n" +
           [] {
             std::string fields;
             for (int i = 0; i < 17; ++i) fields += "X: " + std::string(4000, 'a') + "\r\n";
             return fields;
           }(),
       false},
  };
  for (const auto& [head, isRead, closesConnection, hasBody] : cases) {
    CHttpResponse response;
    const auto input = MakeObject<CTCPInputStream>(MakeObject<CMemoryStream>(head + "\r\n"));
    ASSERT_EQ(response.ReadMessage(input, TWithBody::Yes), isRead) << head;
    if (!isRead) {
      EXPECT_EQ(CTLSError::Get().GetCode(), ZEB_E_HTTP_MESSAGE) << head;
      continue;
    }
    EXPECT_EQ(response.closeConnection, closesConnection) << head;
    EXPECT_EQ(response.body != nullptr, hasBody) << head;
  }

  CHttpResponse response;
  const auto input = MakeObject<CTCPInputStream>(MakeObject<CMemoryStream>(
      "HTTP/1.1 200 OK\r\nAccept: a\r\nX: b\r\n\t c\r\naccept:  d \r\nContent-Length: 0\r\n\r\n"));
  ASSERT_TRUE(response.ReadMessage(input, TWithBody::Yes));
  EXPECT_EQ(response.headers.GetHeader("ACCEPT"), "a, d");
  EXPECT_EQ(response.headers.GetHeader("x"), "b c");
}

// RFC 4648, 10: each length of the last group.
TEST(HttpMessage, EncodesBasicCredentialsAndComposesOnlyLinesThatForgeNoOther) {
  for (const auto& [credentials, encoded] : {std::pair("", ""),
                                             {"f", "Zg=="},
                                             {"fo", "Zm8="},
                                             {"foo", "Zm9v"},
                                             {"foob", "Zm9vYg=="},
                                             {"fooba", "Zm9vYmE="},
                                             {"foobar", "Zm9vYmFy"}}) {
    EXPECT_EQ(MakeBasicAuthorization(credentials), std::string("Basic ") + encoded) << credentials;
  }

  CHttpHeaders headers;
  headers.SetHeader("Authorization", MakeBasicAuthorization("u:p"));
  headers.SetHeader("Host", "h");
  const auto head = headers.ComposeHead("GET / HTTP/1.1");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->Get(), "GET / HTTP/1.1\r\nAuthorization: Basic dTpw\r\nHost: h\r\n\r\n");
  headers.SetHeader("Host", "h\r\nX-Forged: 1");
  EXPECT_FALSE(headers.ComposeHead("GET / HTTP/1.1"));
  EXPECT_FALSE(CHttpHeaders().ComposeHead("GET /\n HTTP/1.1"));
}

TEST(HttpMessage, ChunksOrDeflatesABodyByItsLength) {
  const auto write = [](const std::string& body, bool deflates, bool isLengthKnown = true) {
    CHttpRequest request(THttpMethod::Put, CUri("http://h/"));
    request.body = isLengthKnown ? MakeObject<CMemoryStream>(body) : Support::PipeOf(body);
    request.deflateCoded = deflates;
    const auto wire = MakeObject<CMemoryStream>();
    EXPECT_TRUE(request.WriteMessage(wire, TWithBody::Yes));
    return Support::Text(wire->GetBytes());
  };
  EXPECT_THAT(write(std::string(64, 'x'), true), HasSubstr("Content-Length: 64\r\nConnection: keep-alive\r\n\r\n"));
  EXPECT_THAT(write(std::string(65, 'x'), true), HasSubstr("Transfer-Encoding: deflate, chunked\r\n"));
  EXPECT_THAT(write("", false), HasSubstr("Content-Length: 0\r\n"));

  const std::string wire = write(std::string(20'000, 'x'), false, false);
  EXPECT_THAT(wire, HasSubstr("Transfer-Encoding: chunked\r\nConnection: keep-alive\r\n\r\n2000\r\n"));
  EXPECT_THAT(wire, HasSubstr("xx\r\n2000\r\nxx"));
  EXPECT_THAT(wire, testing::EndsWith("xx\r\nE20\r\n" + std::string(0xE20, 'x') + "\r\n0\r\n\r\n"));

  CHttpRequest bodiless(THttpMethod::Get, CUri("http://h/"));
  const auto empty = MakeObject<CMemoryStream>();
  ASSERT_TRUE(bodiless.WriteMessage(empty, TWithBody::Yes));
  EXPECT_EQ(Support::Text(empty->GetBytes()), "GET http://h/ HTTP/1.1\r\nConnection: keep-alive\r\n\r\n");
}

// The start line goes out before the body is looked at.
TEST(HttpMessage, WritesOnlyTheStartLineForABodyThatIsNotValid) {
  CHttpRequest request(THttpMethod::Put, CUri("http://h/"), MakeObject<CCompoundStream>());
  const auto wire = MakeObject<CMemoryStream>();
  EXPECT_FALSE(request.WriteMessage(wire, TWithBody::Yes));
  EXPECT_EQ(Support::Text(wire->GetBytes()), "PUT http://h/ HTTP/1.1\r\n");
}

TEST(HttpMessage, DeflatesALongBody) {
  const std::string body(20'000, 'x');
  CHttpRequest written(THttpMethod::Post, CUri("HTTP://u:p@Host:80"), MakeObject<CMemoryStream>(body), "a/b");
  written.deflateCoded = true;
  const auto wire = MakeObject<CMemoryStream>();
  ASSERT_TRUE(written.WriteMessage(wire, TWithBody::Yes) && wire->Reset());
  EXPECT_THAT(Support::Text(wire->GetBytes()),
              testing::StartsWith(
                  "POST http://host/ HTTP/1.1\r\nContent-Type: a/b\r\nTransfer-Encoding: deflate, chunked\r\n"));
  CHttpRequest read;
  ASSERT_TRUE(read.ReadMessage(MakeObject<CTCPInputStream>(wire), TWithBody::Yes));
  EXPECT_EQ(Drain(read.body), body);
}

TEST(InputOpener, FetchesWithCredentialsThatItNeverShows) {
  const CScriptedServer server([](const auto& request) {
    return request.head.starts_with("GET /short")    ? "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc"
           : request.head.starts_with("GET /echo?q") ? CScriptedServer::Ok(request.head)
                                                     : "HTTP/1.1 404 No\r\n\r\n";
  });
  Support::CErrorCollector errors;
  const auto open = [&](const std::string& path) {
    return OpenInputStream(AnsiToWide("http://a:s%65cret@" + server.GetAuthority() + path), &errors);
  };
  EXPECT_THAT(Drain(open("/echo?q")), HasSubstr("Authorization: Basic YTpzZWNyZXQ=\r\n"));
  // The input is named by its whole URL, its port too, but without the credentials.
  EXPECT_EQ(WideToAnsi(open("/echo?q")->GetFileName()), server.GetUrl("/echo?q"));
  // A narrow name that is not UTF-8 asks for the URL of its Windows-1252 reading, as other narrow text reads.
  const std::string latin1 = "http://" + server.GetAuthority() + "/echo?q=caf\xE9";
  const std::string asked = Drain(OpenInputStream(PathToWide(latin1), &errors));
  EXPECT_THAT(asked, HasSubstr("GET /echo?q=caf"));
  EXPECT_EQ(asked, Drain(OpenInputStream(AnsiToWide(latin1), &errors)));
  for (const char* path : {"/missing", "/short", "/echo?q\r\nForged: 1"}) EXPECT_FALSE(open(path)->IsValid());
  EXPECT_THAT(errors.Codes(), testing::ElementsAre(ZEB_E_HTTP_RESP, ZEB_E_TCP_RESP, ZEB_E_HTTP_REQ));
  EXPECT_EQ(WideToAnsi(errors.Errors()[0]->GetMessage()),
            "Server returned HTTP status code 404 for URL " + server.GetUrl("/missing") + '.');
  EXPECT_FALSE(OpenInputStream(u"ftp://127.0.0.1/a")->IsValid());
}

// Sets the variables of a test and removes them again, so that other tests reach their servers directly.
class CProxyVariables {
 public:
  explicit CProxyVariables(std::initializer_list<std::pair<const char*, const char*>> variables) {
    for (const char* name : kNames) unsetenv(name);
    for (const auto& [name, value] : variables) setenv(name, value, 1);
  }
  ~CProxyVariables() {
    for (const char* name : kNames) unsetenv(name);
  }
  CProxyVariables(const CProxyVariables&) = delete;
  CProxyVariables& operator=(const CProxyVariables&) = delete;

 private:
  static constexpr const char* kNames[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                           "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
};

TEST(EnvironmentProxy, IsChosenAsCurlChoosesIt) {
  struct CCase {
    std::initializer_list<std::pair<const char*, const char*>> variables;
    const char* url;
    const char* proxy;  // null for none
  };
  const CCase cases[] = {
      {{}, "http://example.com/", nullptr},
      {{{"http_proxy", "proxy:3128"}}, "http://example.com/", "http://proxy:3128"},
      {{{"http_proxy", "proxy:3128"}}, "https://example.com/", nullptr},
      // Servers set HTTP_PROXY from a request's Proxy header, so it is never read.
      {{{"HTTP_PROXY", "proxy:3128"}}, "http://example.com/", nullptr},
      {{{"HTTPS_PROXY", "https://secure:443"}}, "https://example.com/", "https://secure:443"},
      {{{"https_proxy", "a:1"}, {"HTTPS_PROXY", "b:2"}}, "https://example.com/", "http://a:1"},
      {{{"ALL_PROXY", "all:1"}}, "https://example.com/", "http://all:1"},
      {{{"http_proxy", "p:1"}, {"all_proxy", "all:1"}}, "http://example.com/", "http://p:1"},
      {{{"http_proxy", "p:1"}}, "ftp://example.com/", nullptr},
      {{{"http_proxy", "http://user:pw@p:1"}}, "http://example.com/", "http://user:pw@p:1"},
      {{{"http_proxy", "p:1"}, {"no_proxy", "*"}}, "http://example.com/", nullptr},
      {{{"http_proxy", "p:1"}, {"no_proxy", "other.org, Example.COM"}}, "http://example.com/", nullptr},
      {{{"http_proxy", "p:1"}, {"NO_PROXY", ".example.com"}}, "http://www.example.com/", nullptr},
      {{{"http_proxy", "p:1"}, {"no_proxy", "example.com"}}, "http://www.example.com:8080/", nullptr},
      {{{"http_proxy", "p:1"}, {"no_proxy", "example.com"}}, "http://badexample.com/", "http://p:1"},
      {{{"http_proxy", "p:1"}, {"no_proxy", "::1,127.0.0.1"}}, "http://[::1]:80/", nullptr},
      {{{"http_proxy", "p:1"}, {"no_proxy", "127.0.0.1"}}, "http://127.0.0.2/", "http://p:1"},
  };
  for (const CCase& test : cases) {
    const CProxyVariables variables(test.variables);
    const auto proxy = FindEnvironmentProxy(CUri(test.url));
    EXPECT_EQ(proxy ? std::optional(proxy->Compose()) : std::nullopt,
              test.proxy ? std::optional<std::string>(test.proxy) : std::nullopt)
        << test.url << " with " << test.variables.begin()->first;
  }
}

TEST(InputOpener, FetchesThroughTheProxyOfTheEnvironment) {
  const CScriptedServer proxy([](const auto& request) { return CScriptedServer::Ok(request.head); });
  const CProxyVariables variables({{"http_proxy", proxy.GetAuthority().c_str()}, {"no_proxy", "skipped.invalid"}});
  const std::string asked = Drain(OpenInputStream(u"http://resource.invalid/path?q"));
  EXPECT_THAT(asked, testing::StartsWith("GET http://resource.invalid/path?q HTTP/1.1\r\n"));
  EXPECT_THAT(asked, HasSubstr("Host: resource.invalid\r\n"));
  EXPECT_EQ(proxy.GetConnectionCount(), 1);
  EXPECT_FALSE(OpenInputStream(u"http://skipped.invalid/")->IsValid());
  EXPECT_EQ(proxy.GetConnectionCount(), 1);
}

// A plug-in over a text, which counts the handles it has open.
struct CTextPlugin {
  static inline std::string text = "0123456789";
  static inline int64_t position = 0;
  static inline int openHandles = 0;

  static constexpr CInetEntryPoints kEntryPoints = {
      [](const char16_t* url) -> CInetEntryPoints::THandle {
        position = 0;
        return std::u16string_view(url).ends_with(u"/text") && ++openHandles ? &text : nullptr;
      },
      [](CInetEntryPoints::THandle) { --openHandles; },
      [](CInetEntryPoints::THandle, int32_t what) { return what == 2 ? std::ssize(text) : -1; },
      [](CInetEntryPoints::THandle, int64_t offset, CInetEntryPoints::TOrigin origin) {
        return position = (origin == CInetEntryPoints::kFromStart ? 0 : position) + offset;
      },
      [](CInetEntryPoints::THandle, void* buffer, uint32_t count) {
        const std::string piece = text.substr(position, count);
        std::ranges::copy(piece, static_cast<char*>(buffer));
        position += std::ssize(piece);
        return static_cast<int32_t>(piece.size());
      },
  };
};

TEST(InetStream, ReadsAndMovesThroughThePlugin) {
  {
    const auto stream = MakeObject<CInetStream>(u"https://h/text", u"name", CTextPlugin::kEntryPoints);
    ASSERT_TRUE(stream->IsValid());
    EXPECT_EQ(CTextPlugin::openHandles, 1);
    EXPECT_EQ(stream->GetLength(), 10);
    EXPECT_TRUE(stream->Seek(3) && stream->Skip(2));
    EXPECT_EQ(stream->Tell(), 5);
    EXPECT_EQ(Support::Take(stream, 3), "567");
    EXPECT_EQ(stream->GetFileName(), u"name");
  }
  EXPECT_EQ(CTextPlugin::openHandles, 0);

  for (const char16_t* url : {u"https://h/other", u"file:/text"}) {
    CInetStream closed(url, url, CTextPlugin::kEntryPoints);
    EXPECT_FALSE(closed.IsValid());
    EXPECT_EQ(closed.GetLength(), 0);
    EXPECT_EQ(closed.Tell(), kUnknownLength);
    EXPECT_TRUE(closed.IsSeekable());
    EXPECT_FALSE(closed.Seek(0));
    EXPECT_EQ(closed.GetFileName(), url);
  }
  EXPECT_EQ(CTextPlugin::openHandles, 0);
}

TEST(HttpClient, KeepsAPasswordFromPlainConnections) {
  CHttpResponse response;
  response.status = 302;
  for (const auto& [location, userInfo] :
       {std::pair("https://h/b", "u:p"), {"http://h/b", ""}, {"https://other/b", ""}}) {
    CUri target("https://u:p@h/a");
    response.headers.SetHeader("Location", location);
    ASSERT_EQ(CHttpClient::CheckResponse(response, target), CHttpClient::TOutcome::Redirected);
    EXPECT_EQ(target.authority->userInfo.Get(), userInfo);
  }
}

TEST(HttpClient, KeepsItsConnectionForTheSameServer) {
  std::vector<std::string> heads;
  const auto answer = [&](const CScriptedServer::CRequest& request) {
    heads.push_back(request.head);
    return request.head.starts_with("HEAD") ? "HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n"
                                            : "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
  };
  const CScriptedServer first(answer, CScriptedServer::TConnections::Keep);
  const CScriptedServer second(answer, CScriptedServer::TConnections::Keep);
  {
    CHttpClient client({}, 30);
    CHttpResponse response;
    for (const std::string& url : {"http://" + first.GetAuthority() + "/a", "http://u:p@" + first.GetAuthority() + "/b",
                                   "http://" + second.GetAuthority() + "/c"}) {
      for (const THttpMethod method : {THttpMethod::Head, THttpMethod::Get}) {
        ASSERT_TRUE(client.SendRequest(CHttpRequest(method, CUri(url)), response)) << url;
        EXPECT_EQ(Drain(response.body), method == THttpMethod::Head ? "failed" : "ok");
      }
    }
  }
  EXPECT_EQ(first.GetConnectionCount(), 1);
  EXPECT_EQ(second.GetConnectionCount(), 1);
  ASSERT_EQ(heads.size(), 6u);
  EXPECT_THAT(heads[1], testing::StartsWith("GET /a HTTP/1.1\r\nHost: 127.0.0.1:"));
  EXPECT_THAT(heads[1], testing::Not(HasSubstr("Authorization")));
  EXPECT_THAT(heads[3], HasSubstr("\r\nAuthorization: Basic dTpw\r\n"));
  EXPECT_THAT(heads[3], testing::Not(HasSubstr("u:p")));
}

TEST(HttpClient, AsksAPlainProxyForTheWholeUrl) {
  std::string head;
  const CScriptedServer proxy([&](const CScriptedServer::CRequest& request) {
    head = request.head;
    return CScriptedServer::Ok("ok");
  });
  CHttpClient client(CUri("http://pu:pp@" + proxy.GetAuthority()), 30);
  CHttpResponse response;
  ASSERT_TRUE(
      client.SendRequest(CHttpRequest(THttpMethod::Get, CUri("http://tu:tp@Target.Example:80/x?q#f")), response));
  EXPECT_EQ(Drain(response.body), "ok");
  EXPECT_EQ(head,
            "GET http://target.example/x?q HTTP/1.1\r\nHost: Target.Example:80\r\nAuthorization: Basic dHU6dHA=\r\n"
            "Proxy-Authorization: Basic cHU6cHA=\r\nConnection: keep-alive\r\n\r\n");
  // A client that holds a TLS context, as one does after an https: request, still tells the proxy who asks.
  client.SetSslContext(MakeObject<CSslContext>(TSslRole::Client));
  ASSERT_TRUE(client.SendRequest(CHttpRequest(THttpMethod::Get, CUri("http://target.example/y")), response));
  EXPECT_EQ(Drain(response.body), "ok");
  EXPECT_THAT(head, HasSubstr("Proxy-Authorization: Basic cHU6cHA=\r\n"));
}

TEST(HttpClient, FollowsTenRedirectionsButNotEleven) {
  const CScriptedServer server([](const CScriptedServer::CRequest& request) {
    int hops = 0;
    std::sscanf(request.head.c_str(), "GET /hop/%d", &hops);
    return hops == 0 ? CScriptedServer::Ok("arrived")
                     : "HTTP/1.0 302 Found\r\nLocation: " + std::to_string(hops - 1) + "\r\nContent-Length: 0\r\n\r\n";
  });
  CHttpClient client({}, 30);
  EXPECT_EQ(Drain(client.Get(CUri(server.GetUrl("/hop/10")))), "arrived");
  EXPECT_FALSE(client.Get(CUri(server.GetUrl("/hop/11"))));
  EXPECT_EQ(CTLSError::Get().GetCode(), ZEB_E_HTTP_REDIRECTION);
}

TEST(HttpClient, FetchesInRangesOnlyWhatIsLargeEnough) {
  for (const int64_t length : {1999, 2000}) {
    const std::string content = Support::MixedData(static_cast<size_t>(length));
    std::vector<std::string> requests;
    const CScriptedServer server([&](const CScriptedServer::CRequest& request) {
      const std::string line = request.head.substr(0, request.head.find('\r'));
      int64_t first = 0, last = 0;
      const size_t range = request.head.find("Range: bytes=");
      if (range != std::string::npos) std::sscanf(request.head.c_str() + range, "Range: bytes=%ld-%ld", &first, &last);
      requests.push_back(line + (range == std::string::npos ? "" : FormatA(" %lld-%lld", first, last)));
      // HTTP/1.0, which closes the connection as the server does.
      const std::string head = "HTTP/1.0 200 OK\r\nAccept-Ranges: bytes\r\nContent-Length: " + std::to_string(length);
      if (line.starts_with("HEAD")) return head + "\r\n\r\n";
      if (range == std::string::npos) return CScriptedServer::Ok(content);
      last = std::min(last, length - 1);
      return FormatA("HTTP/1.0 206 Part\r\nContent-Range: bytes %lld-%lld/%lld\r\nContent-Length: %lld\r\n\r\n", first,
                     last, length, last - first + 1) +
             content.substr(first, last - first + 1);
    });
    const CStreamPtr resource =
        CHttpClient({}, 30).Get(CUri(server.GetUrl("/r")), {}, MakeObject<CMemoryStream>(), 1000);
    ASSERT_TRUE(resource);
    EXPECT_EQ(resource->GetLength(), length);
    ASSERT_TRUE(resource->Seek(1500));
    std::vector<uint8_t> tail;
    ASSERT_TRUE(resource->ReadToEnd(tail));
    EXPECT_EQ(Support::Text(tail), content.substr(1500));
    const std::vector<std::string> expected =
        length == 1999 ? std::vector<std::string>{"HEAD /r HTTP/1.1", "GET /r HTTP/1.1"}
                       : std::vector<std::string>{"HEAD /r HTTP/1.1", "GET /r HTTP/1.1 1000-1999"};
    EXPECT_EQ(requests, expected);
  }
}

TEST(HttpClient, MarksOnlyTheBlocksThatAnAnswerCoversWhole) {
  for (const auto& [answered, isBlock1Loaded] : {std::pair("500-1999", true), {"500-1499", false}}) {
    const CScriptedServer server([answered = answered](const CScriptedServer::CRequest& request) {
      if (request.head.starts_with("HEAD"))
        return std::string("HTTP/1.0 200 OK\r\nContent-Length: 2000\r\nAccept-Ranges: bytes\r\n\r\n");
      int first = 0, last = 0;
      std::sscanf(answered, "%d-%d", &first, &last);
      return FormatA("HTTP/1.0 206 Part\r\nContent-Range: bytes %s/2000\r\nContent-Length: %d\r\n\r\n", answered,
                     last - first + 1) +
             std::string(last - first + 1, 'x');
    });
    const CStreamPtr resource = CHttpClient({}, 30).Get(CUri(server.GetUrl()), {}, MakeObject<CMemoryStream>(), 1000);
    ASSERT_TRUE(resource && resource->Seek(1000));
    uint8_t byte = 0;
    CTLSError::SetCode(0);
    EXPECT_EQ(resource->ReadSome({&byte, 1}), isBlock1Loaded ? 1u : kReadFailed) << answered;
    // A sound answer that leaves the block out fails the read with no error of its own.
    EXPECT_EQ(CTLSError::Get().GetCode(), 0u) << answered;
    ASSERT_TRUE(resource->Seek(0));
    EXPECT_EQ(resource->ReadSome({&byte, 1}), kReadFailed) << answered;
  }
}

TEST(HttpClient, RefusesAPortOutOfRange) {
  for (const char* url : {"http://127.0.0.1:65616/", "http://127.0.0.1:99999999999/"}) {
    CHttpResponse response;
    EXPECT_FALSE(CHttpClient({}, 30).SendRequest(CHttpRequest(THttpMethod::Get, CUri(url)), response)) << url;
    EXPECT_EQ(CTLSError::Get().GetCode(), Platform::kErrorInvalidParameter);
  }
}

// A target without scheme or authority, or of another scheme, is refused with a trace and leaves no error.
TEST(HttpClient, RefusesATargetWithoutSchemeOrAuthorityOrOfAnotherScheme) {
  for (const char* url : {"/x", "ftp://127.0.0.1/x", "http:x"}) {
    CTLSError::SetCode(ZEB_E_HTTP_MESSAGE);
    CHttpResponse response;
    EXPECT_FALSE(CHttpClient({}, 30).SendRequest(CHttpRequest(THttpMethod::Get, CUri(url)), response)) << url;
    EXPECT_EQ(CTLSError::Get().GetCode(), 0u) << url;
  }
}

TEST(HttpClient, DistrustsTheRangesOfAnAnswer) {
  for (const std::string answer :
       {"bytes 0-9/9999999\r\nContent-Length: 10\r\n\r\n0123456789", "bytes 0-9/20\r\nContent-Length: 3\r\n\r\n012"}) {
    const CScriptedServer server([&](const auto& request) {
      return request.head.starts_with("HEAD") ? "HTTP/1.0 200 OK\r\nContent-Length: 20\r\nAccept-Ranges: bytes\r\n\r\n"
                                              : "HTTP/1.0 206 Partial\r\nContent-Range: " + answer;
    });
    const CStreamPtr ranges = CHttpClient({}, 30).Get(CUri(server.GetUrl()), {}, MakeObject<CMemoryStream>(), 10);
    ASSERT_TRUE(ranges);
    EXPECT_EQ(Drain(ranges), "failed");
  }
}

TEST(HttpClient, GivesUpOnASilentServer) {
  const CScriptedServer server([](const auto&) { return ""; });
  const auto connection = CTCPStream::Connect("127.0.0.1", CUri(server.GetUrl()).authority->port, 0);
  uint8_t byte;
  EXPECT_EQ(connection->ReadSome({&byte, 1}), kReadFailed);
  EXPECT_EQ(CTLSError::Get().GetCode(), Platform::kErrorTimedOut);
}

TEST(HttpClient, SpeaksWithNginxDirectlyAndThroughAProxy) {
  const Support::CTempDir dir;
  const std::string port = std::to_string(Support::FindFreePort());
  const std::string proxyPort = std::to_string(Support::FindFreePort());
  std::string content;
  for (int i = 0; i < 9000; ++i) content += std::to_string(i);
  dir.Write("file", content);
  for (const char* name : {"server", "other"}) {
    Support::OutputOf("cd " + dir.Path() +
                      " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=localhost " +
                      "-addext subjectAltName=DNS:localhost,IP:127.0.0.2 -keyout " + name + ".key -out " + name +
                      ".pem");
  }
  dir.Write("nginx.conf",
            "daemon off; master_process off; pid pid; events {} http { access_log off; client_body_temp_path t;"
            "proxy_temp_path t; fastcgi_temp_path t; uwsgi_temp_path t; scgi_temp_path t; server { root .; listen "
            "127.0.0.1:" +
                port + " ssl; listen 127.0.0.2:" + port +
                " ssl; ssl_certificate server.pem; ssl_certificate_key server.key; absolute_redirect off;"
                "location /chunked { ssi on; ssi_types *; alias file; } location /moved { return 301 /file; } location "
                "/loop { return 302 /loop; } } }");
  const Support::CServerProcess nginx("nginx -e /dev/null -c nginx.conf -p " + dir.Path("/"), std::stoi(port));
  const Support::CServerProcess proxy(
      "tinyproxy -d >/dev/null -c " +
          dir.Write("proxy.conf", "Listen 127.0.0.1\nPort " + proxyPort + "\nTimeout 60\nBasicAuth user secret\n"),
      std::stoi(proxyPort));

  const auto get = [&](const std::string& host, const std::string& path, const char* anchor = "server.pem",
                       const std::optional<CUri>& through = {}) {
    const auto context = MakeObject<CSslContext>(TSslRole::Client);
    EXPECT_TRUE(context->AddTrustedCertificate(Support::Bytes(dir.Read(anchor))));
    CHttpClient client(through, 30);
    client.SetSslContext(context);
    return Drain(client.Get(CUri("https://" + host + ':' + port + path), {}, MakeObject<CMemoryStream>(), 4000));
  };
  for (const char* path : {"/file", "/chunked", "/moved"}) EXPECT_EQ(get("localhost", path), content) << path;
  EXPECT_EQ(get("127.0.0.2", "/file"), content);
  EXPECT_EQ(get("localhost", "/file", "server.pem", CUri("http://user:secret@127.0.0.1:" + proxyPort)), content);

  setenv("SSL_CERT_FILE", dir.Path("server.pem").c_str(), 1);
  Support::CErrorCollector errors;
  const CStreamPtr input = OpenInputStream(AnsiToWide("https://localhost:" + port + "/moved"), &errors);
  EXPECT_EQ(Drain(input), content);
  EXPECT_EQ(input->GetFileName(), AnsiToWide("https://localhost:" + port + "/moved"));
  EXPECT_FALSE(OpenInputStream(AnsiToWide("https://localhost:" + port + "/missing"), &errors)->IsValid());
  unsetenv("SSL_CERT_FILE");
  EXPECT_THAT(errors.Codes(), testing::IsEmpty());
  // A URL that does not open leaves why, said of the URL without its user information.
  EXPECT_FALSE(OpenInputStream(AnsiToWide("https://user:secret@localhost:" + port + "/file"), &errors)->IsValid());
  EXPECT_EQ(CTLSError::Get().GetMessage(),
            AnsiToWide("https://localhost:" + port + "/file: certificate verify failed"));

  EXPECT_EQ(get("localhost", "/loop"), "failed");
  EXPECT_EQ(CTLSError::Get().GetCode(), ZEB_E_HTTP_REDIRECTION);
  EXPECT_EQ(get("localhost", "/file", "server.pem", CUri("http://127.0.0.1:" + proxyPort)), "failed");
  EXPECT_EQ(CTLSError::Get().GetCode(), ZEB_E_HTTP_RESP);
  for (const auto& [host, anchor] : {std::pair("127.0.0.1", "server.pem"), {"localhost", "other.pem"}}) {
    EXPECT_EQ(get(host, "/file", anchor), "failed");
    EXPECT_EQ(CTLSError::Get().GetMessage(), u"certificate verify failed");
  }
}

}  // namespace
}  // namespace ZEB
