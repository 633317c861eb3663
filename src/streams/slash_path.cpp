// SPDX-License-Identifier: Apache-2.0
#include "streams/slash_path.h"

#include <vector>

namespace ZEB {
namespace {

template <typename Char>
std::basic_string<Char> WithoutDotSegments(std::basic_string_view<Char> path) {
  std::basic_string<Char> result;
  if (path.empty()) return result;
  const bool isAbsolute = path.front() == '/';
  if (isAbsolute) {
    result += '/';
    path.remove_prefix(1);
  }

  std::vector<size_t> segmentStarts;
  while (!path.empty()) {
    const std::basic_string_view<Char> name = path.substr(0, path.find('/'));
    const std::basic_string_view<Char> segment = path.substr(0, name.size() + 1);
    path.remove_prefix(segment.size());
    const size_t dots = name.find_first_not_of('.') == name.npos ? name.size() : 0;
    if (dots == 2 && !segmentStarts.empty()) {
      result.resize(segmentStarts.back());
      segmentStarts.pop_back();
    } else if (dots == 2) {
      if (!isAbsolute) result += {'.', '.', '/'};
    } else if (dots != 1) {
      segmentStarts.push_back(result.size());
      result += segment;
    }
  }
  if (result.empty()) result = {'.', '/'};
  return result;
}

template <typename Char>
std::basic_string<Char> Resolve(std::basic_string_view<Char> relative, std::basic_string_view<Char> base) {
  if (relative.empty()) return WithoutDotSegments(base);
  if (relative.front() == '/') return WithoutDotSegments(relative);
  std::basic_string<Char> path(base.substr(0, base.rfind('/') + 1));
  return WithoutDotSegments<Char>(path.append(relative));
}

}  // namespace

bool AppendPathComponent(std::string& path, std::string_view component, TrailingSlash trailingSlash, char replacement) {
  if (!path.empty() && !path.ends_with('/')) path += '/';
  if (replacement == '\0' && component.find('/') != component.npos) return false;
  for (const char c : component) path += c == '/' ? replacement : c;
  if (trailingSlash == TrailingSlash::Yes) path += '/';
  return true;
}

std::string RemoveDotSegments(std::string_view path) { return WithoutDotSegments(path); }

std::u16string RemoveDotSegments(std::u16string_view path) { return WithoutDotSegments(path); }

std::string ResolveRelativePath(std::string_view relative, std::string_view base) { return Resolve(relative, base); }

std::u16string ResolveRelativePath(std::u16string_view relative, std::u16string_view base) {
  return Resolve(relative, base);
}

}  // namespace ZEB
