// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <libxml/tree.h>

#include <string>
#include <string_view>

#include "base/error.h"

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

// Documents and attributes begin with the fields of a node.
inline xmlNode* AsNode(xmlDoc* document) { return reinterpret_cast<xmlNode*>(document); }
inline xmlNode* AsNode(xmlAttr* attribute) { return reinterpret_cast<xmlNode*>(attribute); }

}  // namespace XML
