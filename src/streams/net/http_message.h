// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/secret.h"
#include "streams/net/tcp_stream.h"
#include "streams/net/uri.h"

namespace ZEB {

// Header fields in the order in which they were last set. The case of a name does not matter. A value may carry
// credentials, so it is overwritten when it ends.
class CHttpHeaders {
 public:
  struct CField {
    ~CField() { Wipe(value); }

    std::string name;
    std::string value;
  };

  std::optional<std::string_view> GetHeader(std::string_view name) const;
  void SetHeader(std::string_view name, std::string value);
  void RemoveHeader(std::string_view name);
  // Both extend a list of values.
  void AppendHeader(std::string_view name, std::string_view value);
  void PrependHeader(std::string_view name, std::string_view value);
  // Whether the value contains a word, which is given in lower case.
  bool Mentions(std::string_view name, std::string_view word) const;

  // The start line, the fields and the empty line. Nothing if a line end inside one of them would forge another.
  std::optional<CSecret<std::string>> ComposeHead(std::string_view startLine) const;

 private:
  std::vector<CField> m_fields;
};

enum class TWithBody { No, Yes };

// An HTTP/1.1 message (RFC 7230).
class CHttpMessage {
 public:
  static constexpr uint32_t kVersion11 = 1100;

  virtual ~CHttpMessage() = default;

  // The body then reads from the connection, and has to be read to its end before the next message.
  bool ReadMessage(const CObjectPtr<CTCPInputStream>& input, TWithBody withBody);
  bool WriteMessage(const CStreamPtr& output, TWithBody withBody);
  // Nothing, with an error, when the field is missing or no number.
  std::optional<int64_t> GetContentLength() const;

  uint32_t version = kVersion11;
  CHttpHeaders headers;
  bool closeConnection = false;
  bool deflateCoded = false;
  bool acceptsDeflate = false;
  CStreamPtr body;

 protected:
  enum class TBodyMode { Never, Always, IfAnnounced };

  virtual bool ParseStartLine(std::string_view line) = 0;
  virtual std::optional<std::string> WriteStartLine() = 0;
  virtual TBodyMode GetBodyMode() const = 0;

  // A request's version may be followed by other text, a response's is followed by its status.
  enum class TVersionEnd { Whole, AnyText };
  bool ParseVersion(std::string_view text, TVersionEnd end);
  std::string ComposeVersion() const;

 private:
  enum class TCoding { None, Chunked, DeflatedAndChunked };

  bool ReadHeaders(CTCPInputStream& input);
  bool OpenBody(const CObjectPtr<CTCPInputStream>& input);
  bool UndoTransferCodings(std::string_view codings, const CObjectPtr<CTCPInputStream>& input);
  TCoding AnnounceBody(bool hasBody);
  bool WriteBody(const CStreamPtr& output, TCoding coding) const;
};

enum class THttpMethod { Unknown, Options, Get, Head, Post, Put, Delete, Trace, Connect };
std::string_view GetMethodName(THttpMethod method);

class CHttpRequest final : public CHttpMessage {
 public:
  CHttpRequest() = default;
  CHttpRequest(THttpMethod method, CUri target, CStreamPtr body = {}, std::string_view contentType = {});

  THttpMethod method = THttpMethod::Unknown;
  CUri target;

 private:
  bool ParseStartLine(std::string_view line) override;
  std::optional<std::string> WriteStartLine() override;
  TBodyMode GetBodyMode() const override { return TBodyMode::IfAnnounced; }
};

class CHttpResponse final : public CHttpMessage {
 public:
  bool IsSuccess() const { return status / 100 == 2; }

  uint32_t status = 0;
  std::string reason;

 private:
  bool ParseStartLine(std::string_view line) override;
  std::optional<std::string> WriteStartLine() override;
  TBodyMode GetBodyMode() const override;
};

// Traces the complaint, makes ZEB_E_HTTP_MESSAGE the thread's last error, and returns false.
bool FailHttpMessage(std::string_view format, std::string_view text = {});

// The value of an Authorization field (RFC 7617).
std::string MakeBasicAuthorization(std::string_view userInfo);

}  // namespace ZEB
