// SPDX-License-Identifier: Apache-2.0
#include "xmp/xml/uri.h"

#include <vector>

#include "xmp/scanner.h"

namespace XML {
namespace {

// Splits URI references into views, resolves them against a base and composes the result, while a
// pool keeps one object for each text. A composed text is split again, so that the parts of a CUri
// point into its own string and not into the URIs they came from. Pooling compares text alone: two
// spellings of one URI stay two objects.
std::u16string Compose(const SUriParts& parts) {
  std::u16string text;
  if (parts.scheme) text.append(*parts.scheme).append(u":");
  if (parts.authority) text.append(u"//").append(*parts.authority);
  text.append(*parts.path);
  if (parts.query) text.append(u"?").append(*parts.query);
  if (parts.fragment) text.append(u"#").append(*parts.fragment);
  return text;
}

std::u16string RemoveDotSegments(std::u16string_view path) {
  std::u16string kept;
  std::vector<size_t> segmentStarts;
  bool endsInDots = false;
  while (!path.empty()) {
    // The search starts at 1 so that a segment keeps its leading slash: "/a/../b" gives "/a",
    // "/.." and "/b", and "/b" is left.
    const std::u16string_view segment = path.substr(0, path.find(u'/', 1));
    path.remove_prefix(segment.size());
    endsInDots = segment == u"." || segment == u".." || segment == u"/." || segment == u"/..";
    if (!endsInDots) {
      segmentStarts.push_back(kept.size());
      kept += segment;
    } else if (segment == u"/.." && !segmentStarts.empty()) {
      kept.resize(segmentStarts.back());
      segmentStarts.pop_back();
    }
  }
  // A final dot segment names a directory: "/a/b/.." becomes "/a/".
  if (endsInDots) kept += u'/';
  return kept;
}

std::u16string MergePaths(const CUri& base, std::u16string_view path) {
  if (path.starts_with(u'/')) return std::u16string(path);
  const std::u16string_view basePath = base.GetPath().value_or(u"");
  const bool isBareAuthority = base.GetAuthority() && basePath.empty();
  // Without a slash rfind gives npos, and adding 1 wraps to 0: nothing of the base path is kept.
  return std::u16string(isBareAuthority ? u"/" : basePath.substr(0, basePath.rfind(u'/') + 1)).append(path);
}

}  // namespace

SUriParts SplitUri(std::u16string_view text) {
  SUriParts parts;
  // A colon ends a scheme only before any other delimiter: "a/b:c" has none.
  const size_t delimiter = text.find_first_of(u":/?#");
  if (delimiter != std::u16string_view::npos && text[delimiter] == u':') {
    parts.scheme = text.substr(0, delimiter);
    text.remove_prefix(delimiter + 1);
  }
  XMP::CScanner scanner(text);
  if (scanner.TakeKeyword(u"//")) parts.authority = scanner.TakeUntil(u"/?#");
  parts.path = scanner.TakeUntil(u"?#");
  if (scanner.Take(u'?')) parts.query = scanner.TakeUntil(u"#");
  if (scanner.Take(u'#')) parts.fragment = scanner.GetRest();
  return parts;
}

CUri::CUri(std::u16string_view text) : m_text(text), m_parts(SplitUri(m_text)) {}

CUri::CUri(const SUriParts& parts) {
  if (!parts.path) return;
  m_text = Compose(parts);
  m_parts = SplitUri(m_text);
}

const CUri* CUriPool::Get(std::u16string_view text) {
  const CUri* known = Find(text);
  // The temporary pointer holds the new object until the pool has its own reference.
  return known ? known : Intern(ZEB::MakeObject<CUri>(text).Get());
}

const CUri* CUriPool::GetFromParts(const SUriParts& parts) { return Intern(ZEB::MakeObject<CUri>(parts).Get()); }

const CUri* CUriPool::Find(std::u16string_view text) const {
  const auto found = m_uris.find(text);
  return found == m_uris.end() ? nullptr : found->second.Get();
}

const CUri* CUriPool::FindEqual(const CUri* uri) const {
  return uri && uri->IsValid() ? Find(uri->GetText()) : nullptr;
}

const CUri* CUriPool::Intern(const CUri* uri) {
  if (!uri || !uri->IsValid()) return nullptr;
  // The key is a view into the text of the stored object, so both must come from the same one; an
  // existing entry is left untouched.
  return m_uris.try_emplace(uri->GetText(), uri).first->second.Get();
}

const CUri* CUriPool::Resolve(const CUri* base, const CUri* reference) {
  if (!base || !reference || !reference->IsValid() || !reference->IsRelative()) return reference;

  SUriParts target{base->GetScheme(), reference->GetAuthority(), reference->GetPath(), reference->GetQuery(),
                   reference->GetFragment()};
  if (target.authority) return GetFromParts(target);

  target.authority = base->GetAuthority();
  if (target.path->empty()) {
    target.path = base->GetPath();
    // "#s" keeps the base's query, "?y" replaces it; the base's fragment is never taken over.
    if (!target.query) target.query = base->GetQuery();
    return GetFromParts(target);
  }
  // This string must outlive the call below, since the target only views it.
  const std::u16string path = RemoveDotSegments(MergePaths(*base, *target.path));
  target.path = path;
  return GetFromParts(target);
}

ZEB::CObjectPtr<CUriPool> PoolOrNew(CUriPool* pool) {
  return pool ? ZEB::CObjectPtr<CUriPool>(pool) : ZEB::MakeObject<CUriPool>();
}

}  // namespace XML
