// SPDX-License-Identifier: Apache-2.0
#include "xmp/xml/libxml.h"

#include <libxml/globals.h>
#include <libxml/parser.h>

#include "base/library.h"
#include "base/scoped_value.h"
#include "base/trace.h"
#include "base/unicode.h"
#include "xmp/xml/characters.h"

namespace XML {
namespace {

constexpr std::string_view kComponent = "libxml";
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

constinit ZEB::CLibraryHandle g_library(Start, Stop);

std::u16string ReplaceAll(std::u16string_view text, std::u16string_view from, std::u16string_view to) {
  std::u16string result;
  for (size_t at; (at = text.find(from)) != std::u16string_view::npos; text.remove_prefix(at + from.size())) {
    result.append(text.substr(0, at)).append(to);
  }
  return result.append(text);
}

}  // namespace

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
  return ReplaceAll(ReplaceAll(uri, u"&", kAmpersand), u"<", kLessThan);
}

std::u16string FromHref(std::u16string_view href) {
  return kKeepsHrefEscaped ? ReplaceAll(href, kAmpersand, u"&") : std::u16string(href);
}

}  // namespace XML
