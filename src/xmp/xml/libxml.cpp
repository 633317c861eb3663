// SPDX-License-Identifier: Apache-2.0
#include "xmp/xml/libxml.h"

#include <libxml/globals.h>
#include <libxml/parser.h>

#include <cstdarg>
#include <cstdio>

#include "base/library.h"
#include "base/scoped_value.h"
#include "base/trace.h"
#include "base/unicode.h"
#include "xmp/xml/characters.h"

namespace XML {
namespace {

// Starts libxml2, converts text on its way in and out, and routes its messages to an error
// context. CThreadMessages swaps the thread's handlers and puts them back, and CCallMessages
// builds on it for a single call. Exceptions and memory failures are held until Check, because
// they must not unwind through the C code of libxml2.
constexpr std::string_view kComponent = "libxml";
// In the form of LIBXML_VERSION: 2 * 10000 + 9 * 100 + 8 is 2.9.8.
constexpr int kOldestVersion = 20908;

// Before 2.13, libxml2 neither expands "&amp;" in a namespace declaration nor escapes what it writes into one.
constexpr bool kKeepsHrefEscaped = LIBXML_VERSION < 21300;
constexpr std::u16string_view kAmpersand = u"&#38;";
constexpr std::u16string_view kLessThan = u"&#60;";

bool Start(bool /*startedBefore*/) {
  xmlCheckVersion(kOldestVersion);
  ZEB::TraceInfo(kComponent, "Module initialized.");
  return true;
}

// The host may still be using libxml2, so nothing is cleaned up.
void Stop() { ZEB::TraceInfo(kComponent, "Module uninitialized."); }

// Initialized at compile time, so a static initializer elsewhere can already attach to it.
constinit ZEB::CLibraryHandle g_library(Start, Stop);

std::u16string ReplaceAll(std::u16string_view text, std::u16string_view from, std::u16string_view to) {
  std::u16string result;
  // Each match is cut off with the text before it, so a replacement is never searched again.
  // `from` must not be empty, or the loop would not end.
  for (size_t at; (at = text.find(from)) != std::u16string_view::npos; text.remove_prefix(at + from.size())) {
    result.append(text.substr(0, at)).append(to);
  }
  return result.append(text);
}

}  // namespace

CThreadMessages::CThreadMessages(void* data, xmlStructuredErrorFunc structured, TTextHandler text)
    : m_data(data),
      m_text(text),
      m_structuredData(xmlStructuredErrorContext),
      m_structured(xmlStructuredError),
      m_genericData(xmlGenericErrorContext),
      m_generic(xmlGenericError) {
  xmlSetStructuredErrorFunc(data, structured);
  // The context is this object and not `data`, since OnGenericMessage needs m_text as well.
  xmlSetGenericErrorFunc(this, OnGenericMessage);
}

void CThreadMessages::OnGenericMessage(void* self, const char* format, ...) {
  // Such a message is a line at most.
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (length <= 0) return;
  // Read up to the terminator, not by `length`, which exceeds the buffer when the message was cut
  // to 511 bytes.
  std::string_view message = text;
  if (message.ends_with('\n')) message.remove_suffix(1);
  if (!message.empty())
    static_cast<CThreadMessages*>(self)->m_text(static_cast<CThreadMessages*>(self)->m_data, message);
}

// Must run on the constructing thread, and nested objects must end in reverse order, as each
// restores the handlers it found.
CThreadMessages::~CThreadMessages() {
  xmlSetStructuredErrorFunc(m_structuredData, m_structured);
  xmlSetGenericErrorFunc(m_genericData, m_generic);
}

uint32_t CodeOf(xmlErrorLevel level) {
  if (level == XML_ERR_FATAL) return XML_E_GENERAL;
  return level == XML_ERR_ERROR ? XML_W_GENERAL : XML_I_GENERAL;
}

// The view points into the error and is good only as long as that message.
std::string_view MessageOf(const xmlError& error) {
  std::string_view message = error.message ? error.message : "";
  if (message.ends_with('\n')) message.remove_suffix(1);
  return message;
}

CCallMessages::CCallMessages(ZEB::IErrorContext* context)
    : m_context(context),
      m_messages(
          this, [](void* self, auto* error) { static_cast<CCallMessages*>(self)->OnMessage(*error); },
          [](void* self, std::string_view text) {
            // A plain text comes without level or position.
            static_cast<CCallMessages*>(self)->Report(XML_W_GENERAL, text, 0, 0);
          }) {}

void CCallMessages::Check() const {
  if (m_exception) std::rethrow_exception(m_exception);
  if (m_isOutOfMemory) ZEB::GetOutOfMemoryError().Throw();
}

void CCallMessages::OnMessage(const xmlError& error) noexcept {
  if (error.code == XML_ERR_NO_MEMORY) {
    // Only noted here; Check throws once libxml2 has returned.
    m_isOutOfMemory = true;
    return;
  }
  // For a parser error, libxml2 keeps the column in int2.
  Report(CodeOf(error.level), MessageOf(error), error.line, error.int2);
}

void CCallMessages::Report(uint32_t code, std::string_view message, int line, int column) noexcept {
  // The first exception is the one that Check rethrows, so later messages are dropped.
  if (m_exception) return;
  try {
    ZEB::ReportError(m_context, code, {{"message", message}, {"line", line}, {"column", column}});
  } catch (...) {
    m_exception = std::current_exception();
  }
}

void AttachLibrary() { ZEB::CLibrary::Attach(g_library); }

CXmlText::CXmlText(std::u16string_view text) : m_text(ZEB::WideToAnsi(BlankNonXmlCharacters(text))) {}

std::u16string ToWide(const xmlChar* text) {
  return text ? ZEB::AnsiToWide(reinterpret_cast<const char*>(text)) : std::u16string();
}

std::u16string TakeText(xmlChar* text) {
  if (!text) return {};
  const ZEB::CScopeExit release([text] { xmlFree(text); });
  return ToWide(text);
}

std::u16string ToHref(std::u16string_view uri) {
  if (!kKeepsHrefEscaped) return std::u16string(uri);
  // The ampersand goes first, or the one in "&#60;" would be escaped again.
  return ReplaceAll(ReplaceAll(uri, u"&", kAmpersand), u"<", kLessThan);
}

std::u16string FromHref(std::u16string_view href) {
  return kKeepsHrefEscaped ? ReplaceAll(href, kAmpersand, u"&") : std::u16string(href);
}

}  // namespace XML
