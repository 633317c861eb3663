// SPDX-License-Identifier: Apache-2.0
#include "streams/net/http_message.h"

#include <openssl/evp.h>

#include <algorithm>
#include <charconv>

#include "base/ascii.h"
#include "base/bytes.h"
#include "base/tls_error.h"
#include "base/trace.h"
#include "streams/filters/flate.h"
#include "streams/net/http_body.h"

namespace ZEB {
namespace {

constexpr char kComponent[] = "HTTP";
constexpr size_t kMaxHeaderBytes = size_t{64} * 1024;
constexpr int64_t kLongestUndeflated = 64;
constexpr uint32_t kHttpPort = 80;

// By THttpMethod.
constexpr std::string_view kMethodNames[] = {"", "OPTIONS", "GET", "HEAD", "POST", "PUT", "DELETE", "TRACE", "CONNECT"};

void TraceStartLine(const CStreamPtr& stream, std::string_view format, std::string_view line) {
  if (const auto connection = DynamicCast<INetworkStream>(stream))
    TraceDebug(kComponent, format, connection->GetSocket(), line);
}

bool IsOneLine(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool FailWriting(std::string_view complaint) {
  TraceError(kComponent, complaint);
  return false;
}

}  // namespace

bool FailHttpMessage(std::string_view format, std::string_view text) {
  TraceError(kComponent, format, text);
  CTLSError::SetCode(ZEB_E_HTTP_MESSAGE);
  return false;
}

// The credentials are encoded in place, so that no other copy of them is left behind.
std::string MakeBasicAuthorization(std::string_view userInfo) {
  constexpr std::string_view kScheme = "Basic ";
  constexpr size_t kGroup = 3;
  constexpr size_t kCharactersPerGroup = 4;
  std::string text(kScheme);
  // Base64 without line breaks (RFC 4648, 4), and the NUL that OpenSSL writes after it.
  text.resize(kScheme.size() + (userInfo.size() + kGroup - 1) / kGroup * kCharactersPerGroup + 1);
  const int length =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data() + kScheme.size()),
                      reinterpret_cast<const unsigned char*>(userInfo.data()), static_cast<int>(userInfo.size()));
  text.resize(kScheme.size() + static_cast<size_t>(length));
  return text;
}

std::string_view GetMethodName(THttpMethod method) { return kMethodNames[static_cast<size_t>(method)]; }

std::optional<std::string_view> CHttpHeaders::GetHeader(std::string_view name) const {
  const auto field =
      std::ranges::find_if(m_fields, [&](const CField& one) { return EqualsIgnoreCase(one.name, name); });
  return field == m_fields.end() ? std::nullopt : std::optional<std::string_view>(field->value);
}

void CHttpHeaders::SetHeader(std::string_view name, std::string value) {
  RemoveHeader(name);
  m_fields.push_back({std::string(name), std::move(value)});
  Wipe(value);
}

void CHttpHeaders::RemoveHeader(std::string_view name) {
  std::erase_if(m_fields, [&](const CField& field) { return EqualsIgnoreCase(field.name, name); });
}

void CHttpHeaders::AppendHeader(std::string_view name, std::string_view value) {
  const auto old = GetHeader(name);
  SetHeader(name, (old ? std::string(*old) + ", " : "") + std::string(value));
}

void CHttpHeaders::PrependHeader(std::string_view name, std::string_view value) {
  const auto old = GetHeader(name);
  SetHeader(name, std::string(value) + (old ? ", " + std::string(*old) : ""));
}

bool CHttpHeaders::Mentions(std::string_view name, std::string_view word) const {
  return ToLower(GetHeader(name).value_or("")).find(word) != std::string::npos;
}

std::optional<CSecret<std::string>> CHttpHeaders::ComposeHead(std::string_view startLine) const {
  // Room for all at once: a string that grows leaves the credentials behind in the storage that it gives up.
  constexpr size_t kSeparators = 4;
  size_t size = startLine.size() + kSeparators;
  for (const CField& field : m_fields) size += field.name.size() + field.value.size() + kSeparators;
  std::string head;
  head.reserve(size);
  const auto addField = [&](const CField& field) {
    head.append(field.name).append(": ").append(field.value).append("\r\n");
    return IsOneLine(field.name) && IsOneLine(field.value);
  };
  head.append(startLine).append("\r\n");
  const bool isWhole = IsOneLine(startLine) && std::ranges::all_of(m_fields, addField);
  head.append("\r\n");
  CSecret<std::string> composed(std::move(head));
  if (isWhole) return composed;
  CTLSError::SetCode(ZEB_E_HTTP_MESSAGE);
  return std::nullopt;
}

bool CHttpMessage::ParseVersion(std::string_view text, TVersionEnd end) {
  constexpr std::string_view kPrefix = "HTTP/";
  if (!text.starts_with(kPrefix)) return false;
  text.remove_prefix(kPrefix.size());
  // Each number as a C scan reads it: after blanks, with an optional sign.
  const auto readNumber = [&text]() -> std::optional<uint32_t> {
    text = SkipBlanks(text);
    const bool isNegative = text.starts_with('-');
    if (isNegative || text.starts_with('+')) text.remove_prefix(1);
    uint32_t number = 0;
    const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc()) return std::nullopt;
    text.remove_prefix(rest - text.data());
    return isNegative ? 0 - number : number;
  };
  const std::optional<uint32_t> major = readNumber();
  if (!major || !text.starts_with('.')) return false;
  text.remove_prefix(1);
  const std::optional<uint32_t> minor = readNumber();
  if (!minor || (end == TVersionEnd::Whole && !text.empty())) return false;
  version = (*major * 10 + *minor) * 100;
  return true;
}

std::string CHttpMessage::ComposeVersion() const { return FormatA("HTTP/%d.%d", version / 1000, version % 1000 / 100); }

std::optional<int64_t> CHttpMessage::GetContentLength() const {
  const std::string_view text = headers.GetHeader("Content-Length").value_or("");
  // Read as a decimal number with an optional sign.
  const std::string_view digits = text.starts_with('+') ? text.substr(1) : text;
  int64_t length = -1;
  std::from_chars(digits.data(), digits.data() + digits.size(), length);
  if (length >= 0) return length;
  FailHttpMessage("Invalid content length value '%s'.", text);
  return std::nullopt;
}

bool CHttpMessage::ReadMessage(const CObjectPtr<CTCPInputStream>& input, TWithBody withBody) {
  headers = {};
  body = {};
  deflateCoded = false;
  const std::optional<std::string> line = input->ReadLine();
  if (!line) return false;
  if (line->empty()) return FailHttpMessage("Empty line or EOF instead of message start line.");
  TraceStartLine(input->GetWrappedStream(), "[%u] <-- %s", *line);
  if (!ParseStartLine(*line) || !ReadHeaders(*input)) return false;

  closeConnection = headers.Mentions("Connection", "close") ||
                    (version < kVersion11 && !headers.Mentions("Connection", "keep-alive"));
  acceptsDeflate = headers.Mentions("TE", "deflate");
  const bool isAnnounced = headers.GetHeader("Content-Length") || headers.GetHeader("Transfer-Encoding");
  const bool hasBody = GetBodyMode() == TBodyMode::Always || (GetBodyMode() == TBodyMode::IfAnnounced && isAnnounced);
  return withBody == TWithBody::No || !hasBody || OpenBody(input);
}

bool CHttpMessage::ReadHeaders(CTCPInputStream& input) {
  std::vector<std::string> fields;
  for (size_t total = 0;;) {
    const std::optional<std::string> line = input.ReadLine();
    if (!line) return false;
    if (line->empty()) break;
    total += line->size();
    if (total > kMaxHeaderBytes) return FailHttpMessage("HTTP header is too long.");
    if (IsBlank(line->front()) && !fields.empty()) {
      fields.back().append(" ").append(SkipBlanks(*line));
    } else if (line->find(':') == std::string::npos) {
      return FailHttpMessage("HTTP header line missing ':'.");
    } else {
      fields.push_back(*line);
    }
  }
  for (const std::string_view field : fields) {
    const size_t colon = field.find(':');
    headers.AppendHeader(Trim(field.substr(0, colon)), Trim(field.substr(colon + 1)));
  }
  return true;
}

bool CHttpMessage::OpenBody(const CObjectPtr<CTCPInputStream>& input) {
  body = input;
  if (const auto codings = headers.GetHeader("Transfer-Encoding")) return UndoTransferCodings(*codings, input);
  if (!headers.GetHeader("Content-Length")) {
    TraceInfo(kComponent, "Deprecated: Message length defined by EOS.");
    return true;
  }
  const std::optional<int64_t> length = GetContentLength();
  body = length ? MakeObject<CHttpBodyFilter>(input, *length) : nullptr;
  return length.has_value();
}

bool CHttpMessage::UndoTransferCodings(std::string_view codings, const CObjectPtr<CTCPInputStream>& input) {
  constexpr size_t kNone = std::string_view::npos;
  for (bool isLast = true; !codings.empty(); isLast = false) {
    const size_t comma = codings.rfind(',');
    // Transfer-coding names are case-insensitive (RFC 7230, 4).
    const std::string_view token = Trim(codings.substr(comma + 1));
    const std::string coding = ToLower(token);
    codings = codings.substr(0, comma == kNone ? 0 : comma);
    if (coding.find("chunked") != kNone) {
      if (!isLast) return FailHttpMessage("Transfer-Encoding 'chunked' must be the last one in the filter chain.");
      body = MakeObject<CChunkedDecodeFilter>(input);
    } else if (coding.find("deflate") != kNone) {
      body = MakeObject<CFlateDecodeFilter>(body, nullptr, FlateFormat::Zlib, FlateIntegrity::Whole);
      deflateCoded = true;
    } else if (coding.find("identity") == kNone) {
      return FailHttpMessage("Unsupported Transfer-Encoding '%s'.", token);
    }
  }
  return true;
}

CHttpMessage::TCoding CHttpMessage::AnnounceBody(bool hasBody) {
  headers.RemoveHeader("Transfer-Encoding");
  headers.RemoveHeader("Content-Length");
  if (!hasBody) return TCoding::None;
  const int64_t length = body ? body->GetLength() : 0;
  const bool deflates = deflateCoded && (length == kUnknownLength || length > kLongestUndeflated);
  if (length != kUnknownLength && !deflates) {
    headers.SetHeader("Content-Length", std::to_string(length));
    return TCoding::None;
  }
  headers.SetHeader("Transfer-Encoding", "chunked");
  if (deflates) headers.PrependHeader("Transfer-Encoding", "deflate");
  return deflates ? TCoding::DeflatedAndChunked : TCoding::Chunked;
}

bool CHttpMessage::WriteMessage(const CStreamPtr& output, TWithBody withBody) {
  const std::optional<std::string> startLine = WriteStartLine();
  if (!startLine || !IsOneLine(*startLine) || !output->WriteAll(AsBytes(*startLine + "\r\n")))
    return FailWriting("Error writing start line.");
  TraceStartLine(output, "[%u] --> %s", *startLine);
  if (body && !body->IsValid()) return false;

  const bool hasBody = GetBodyMode() == TBodyMode::Always || (GetBodyMode() == TBodyMode::IfAnnounced && body);
  const TCoding coding = AnnounceBody(hasBody);
  headers.SetHeader("Connection", closeConnection ? "close" : "keep-alive");
  if (acceptsDeflate) headers.SetHeader("TE", "deflate");
  const std::optional<CSecret<std::string>> head = headers.ComposeHead(*startLine);
  // The start line is on its way already.
  if (!head || !output->WriteAll(AsBytes(head->Get()).subspan(startLine->size() + 2)))
    return FailWriting("Error writing message header.");
  return withBody == TWithBody::No || !hasBody || !body || WriteBody(output, coding) ||
         FailWriting("Error writing message body");
}

bool CHttpMessage::WriteBody(const CStreamPtr& output, TCoding coding) const {
  if (coding == TCoding::None) return output->CopyFrom(body);
  const auto chunked = MakeObject<CChunkedEncodeFilter>(output);
  if (coding == TCoding::Chunked) return chunked->CopyFrom(body) && chunked->Finish();
  const auto deflated = MakeObject<CFlateEncodeFilter>(chunked);
  return deflated->CopyFrom(body) && deflated->Finish() && chunked->Finish();
}

CHttpRequest::CHttpRequest(THttpMethod method, CUri target, CStreamPtr body, std::string_view contentType)
    : method(method), target(std::move(target)) {
  this->body = std::move(body);
  if (!contentType.empty()) headers.SetHeader("Content-Type", std::string(contentType));
}

bool CHttpRequest::ParseStartLine(std::string_view line) {
  const size_t first = line.find(' ');
  const size_t last = line.rfind(' ');
  if (std::ranges::count(line, ' ') != 2 || !ParseVersion(line.substr(last + 1), TVersionEnd::AnyText))
    return FailHttpMessage("Invalid start line in request.");

  const auto* name = std::ranges::find(kMethodNames, line.substr(0, first));
  method = name == std::end(kMethodNames) ? THttpMethod::Unknown : static_cast<THttpMethod>(name - kMethodNames);
  const std::string_view text = line.substr(first + 1, last - first - 1);
  target = CUri(method == THttpMethod::Connect ? "//" + std::string(text) : text);
  if (method != THttpMethod::Connect) target.Normalize(kHttpPort);
  return true;
}

std::optional<std::string> CHttpRequest::WriteStartLine() {
  const bool isTunnel = method == THttpMethod::Connect;
  if (method == THttpMethod::Unknown || (isTunnel && !target.authority)) return std::nullopt;
  if (!isTunnel) target.Normalize(kHttpPort);
  target.fragment.reset();
  const std::string text = isTunnel ? target.authority->WithoutUserInfo().Compose() : target.ComposePublic();
  return std::string(GetMethodName(method)) + ' ' + text + ' ' + ComposeVersion();
}

bool CHttpResponse::ParseStartLine(std::string_view line) {
  const size_t first = line.find(' ');
  const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  if (second == std::string_view::npos || !ParseVersion(line.substr(0, first), TVersionEnd::Whole) ||
      std::from_chars(line.data() + first + 1, line.data() + second, status).ec != std::errc()) {
    return FailHttpMessage("Invalid start line in response.");
  }
  reason = line.substr(second + 1);
  return true;
}

std::optional<std::string> CHttpResponse::WriteStartLine() {
  return FormatA("%s %u %s", ComposeVersion(), status, reason);
}

CHttpMessage::TBodyMode CHttpResponse::GetBodyMode() const {
  constexpr uint32_t kNoContent = 204;
  constexpr uint32_t kNotModified = 304;
  return status / 100 == 1 || status == kNoContent || status == kNotModified ? TBodyMode::Never : TBodyMode::Always;
}

}  // namespace ZEB
