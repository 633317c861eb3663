// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <exception>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/error.h"
#include "base/error_context.h"

// The boundary to libxml2, for the sources of this folder only.
namespace XML {

// Starts libxml2 unless it runs.
void AttachLibrary();

// A text as libxml2 takes it: UTF-8, with a blank for each character that XML 1.0 forbids.
class CXmlText {
 public:
  explicit CXmlText(std::u16string_view text);
  operator const xmlChar*() const { return reinterpret_cast<const xmlChar*>(m_text.c_str()); }
  const xmlChar* OrNull() const { return m_text.empty() ? nullptr : static_cast<const xmlChar*>(*this); }

 private:
  std::string m_text;
};

// Empty for null. TakeText also frees the text.
std::u16string ToWide(const xmlChar* text);
std::u16string TakeText(xmlChar* text);

// Between a namespace URI and the form in which libxml2 keeps it in a declaration.
std::u16string ToHref(std::u16string_view uri);
std::u16string FromHref(std::u16string_view href);

template <class T>
T* Allocated(T* object) {
  if (!object) throw ZEB::GetOutOfMemoryError();
  return object;
}

// Takes the messages that libxml2 raises on the calling thread while it lives, structured or not, which libxml2 would
// otherwise print, and puts back the handlers that were there: the host may use libxml2 too.
// A message without a structured error is a text that libxml2 formats, handed over without its last line feed.
class CThreadMessages {
 public:
  using TTextHandler = void (*)(void* data, std::string_view text);

  CThreadMessages(void* data, xmlStructuredErrorFunc structured, TTextHandler text);
  CThreadMessages(const CThreadMessages&) = delete;
  CThreadMessages& operator=(const CThreadMessages&) = delete;
  ~CThreadMessages();

 private:
  static void OnGenericMessage(void* self, const char* format, ...);

  void* m_data;
  TTextHandler m_text;
  void* m_structuredData;
  xmlStructuredErrorFunc m_structured;
  void* m_genericData;
  xmlGenericErrorFunc m_generic;
};

// The code of a message of libxml2 at its level.
uint32_t CodeOf(xmlErrorLevel level);
// The text of a message without its last line feed.
std::string_view MessageOf(const xmlError& error);

// What libxml2 says during one call outside the parser: its messages are reported to the context as those of a parse
// are, and memory that it could not get is noted, also where the call's result does not show it.
class CCallMessages {
 public:
  explicit CCallMessages(ZEB::IErrorContext* context);

  // Throws what a report threw, or the out-of-memory error where libxml2 ran out of memory.
  void Check() const;

 private:
  void OnMessage(const xmlError& error) noexcept;
  void Report(uint32_t code, std::string_view message, int line, int column) noexcept;

  ZEB::IErrorContext* m_context;
  bool m_isOutOfMemory = false;
  std::exception_ptr m_exception;
  CThreadMessages m_messages;
};

// Runs a call of libxml2 outside the parser, with its messages taken (CCallMessages).
template <typename Call>
auto CallLibrary(ZEB::IErrorContext* context, Call call) {
  const CCallMessages messages(context);
  if constexpr (std::is_void_v<decltype(call())>) {
    call();
    messages.Check();
  } else {
    auto result = call();
    messages.Check();
    return result;
  }
}

// Documents and attributes begin with the fields of a node.
inline xmlNode* AsNode(xmlDoc* document) { return reinterpret_cast<xmlNode*>(document); }
inline xmlNode* AsNode(xmlAttr* attribute) { return reinterpret_cast<xmlNode*>(attribute); }

}  // namespace XML
