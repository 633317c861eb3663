// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/object.h"

namespace XML {

// The components of RFC 3986, without their delimiters. A missing component differs from an empty one.
struct SUriParts {
  std::optional<std::u16string_view> scheme;
  std::optional<std::u16string_view> authority;
  std::optional<std::u16string_view> path;
  std::optional<std::u16string_view> query;
  std::optional<std::u16string_view> fragment;
};

// Splits a URI reference; no character is validated or decoded. The parts are views into `text`.
SUriParts SplitUri(std::u16string_view text);

// An immutable URI reference. Two URIs of one pool are equal exactly when they are the same object. The namespaces of
// the built-in schema sets are shared by all threads, so references are counted for many threads.
class CUri : public ZEB::CThreadSafeObject {
 public:
  explicit CUri(std::u16string_view text);
  // Not valid without a path.
  explicit CUri(const SUriParts& parts);
  CUri(const CUri&) = delete;
  CUri& operator=(const CUri&) = delete;

  bool IsValid() const override { return m_parts.path.has_value(); }
  bool IsRelative() const { return !m_parts.scheme; }

  std::u16string_view GetText() const { return m_text; }
  std::optional<std::u16string_view> GetScheme() const { return m_parts.scheme; }
  std::optional<std::u16string_view> GetAuthority() const { return m_parts.authority; }
  std::optional<std::u16string_view> GetPath() const { return m_parts.path; }
  std::optional<std::u16string_view> GetQuery() const { return m_parts.query; }
  std::optional<std::u16string_view> GetFragment() const { return m_parts.fragment; }

 private:
  std::u16string m_text;
  SUriParts m_parts;  // Views into m_text.
};

// The text of a URI that may be missing.
inline std::u16string_view TextOf(const CUri* uri) { return uri ? uri->GetText() : std::u16string_view(); }

// Holds one CUri for each distinct text. A pool only grows: what it returns lives as long as the pool. The pool of the
// built-in schema sets' namespaces is shared by all threads once it is complete, so references are counted for many
// threads.
class CUriPool : public ZEB::CThreadSafeObject {
 public:
  bool IsValid() const override { return true; }

  // The object with this text, created on first use.
  const CUri* Get(std::u16string_view text);
  const CUri* GetFromParts(const SUriParts& parts);

  // Null when the pool has no such text.
  const CUri* Find(std::u16string_view text) const;
  const CUri* FindEqual(const CUri* uri) const;

  // This pool's object with the text of `uri`. When there is none yet, the pool shares `uri` itself.
  const CUri* Intern(const CUri* uri);

  // RFC 3986, 5.2, except that a reference with a scheme or an authority keeps its dot segments.
  const CUri* Resolve(const CUri* base, const CUri* reference);

 private:
  std::unordered_map<std::u16string_view, ZEB::CObjectPtr<const CUri>> m_uris;
};

// The pool itself, or a new one for null.
ZEB::CObjectPtr<CUriPool> PoolOrNew(CUriPool* pool);

}  // namespace XML
