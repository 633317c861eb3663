// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "pdf/objects/object_ptr.h"

namespace PDF {

class CColorSpace;
class CDocument;
class CFont;

// A resource dictionary as a content stream uses it: resolves the names that are read, and makes up names for what is
// written. Fonts and colour spaces belong to the document.
class CResources : public CObjectPtr {
 public:
  // Leaves the overprint mode or an opacity out of a graphics state.
  static constexpr int kOmitted = -1;

  CResources() = default;
  explicit CResources(CObjectPtr dictionary) : CObjectPtr(std::move(dictionary)) {}

  // Turns to another dictionary and forgets what was cached.
  void Assign(CObjectPtr dictionary) { *this = CResources(std::move(dictionary)); }
  const CObjectPtr& GetObject() const { return *this; }

  CObjectPtr Lookup(std::string_view category, std::string_view name) const { return (*this)[category][name]; }
  CFont* GetFont(CDocument* document, std::string_view name);
  // Also knows the device spaces, their abbreviations and Pattern. No Default space is substituted.
  CColorSpace* GetColorSpace(CDocument* document, std::string_view name);
  CObjectPtr GetXObject(std::string_view name) const;
  CObjectPtr GetExtGState(std::string_view name) const { return Lookup("ExtGState", name); }
  CObjectPtr GetPattern(std::string_view name) const { return Lookup("Pattern", name); }
  CObjectPtr GetShading(std::string_view name) const { return Lookup("Shading", name); }
  CObjectPtr GetProperties(std::string_view name) const { return Lookup("Properties", name); }

  // The name under which the object stands in its category; a new one is the prefix and a number, which the document
  // gives if there is one, and which the dictionary `reserved` does not hold either. Empty if there is no resource
  // dictionary.
  std::string AddResource(CDocument* document, std::string_view category, std::string_view prefix,
                          const CObjectPtr& object, const CObjectPtr& reserved = {});
  std::string AddColorSpace(CDocument* document, const CObjectPtr& colorSpace, const CObjectPtr& reserved = {});
  std::string AddFont(CDocument* document, const CObjectPtr& font);
  std::string AddExtGState(CDocument* document, const CObjectPtr& state);
  std::string AddPattern(CDocument* document, const CObjectPtr& pattern, const CObjectPtr& reserved = {});
  std::string AddXObject(CDocument* document, const CObjectPtr& xObject);
  // The category's dictionary; an empty direct one is entered where there is none.
  CObjectPtr GetOrCreateCategory(std::string_view category);
  // An entry that has this name already stays as it is.
  void SetResource(std::string_view category, std::string_view name, const CObjectPtr& object);

  // The name of an ExtGState with these settings, made at the first request. An empty blend mode is left out.
  std::string GetOverprintState(CDocument* document, bool fillOverprint, bool strokeOverprint, int overprintMode);
  std::string GetTransparencyState(CDocument* document, double fillAlpha, double strokeAlpha,
                                   std::string_view blendMode, bool alphaIsShape, const CObjectPtr& softMask);

 private:
  template <class Value>
  using TNameMap = std::map<std::string, Value, std::less<>>;

  // The first name of each object in one category. Others may add to the category, so it catches up before it answers.
  class CNameIndex {
   public:
    const std::string* Find(const CObjectPtr& category, const CObjectPtr& object);

   private:
    CObjectPtr m_category;
    int m_indexedEnd = 0;
    std::unordered_map<const CObject*, std::string> m_names;
  };

  void Store(const CObjectPtr& entries, std::string_view name, const CObjectPtr& object);

  TNameMap<CColorSpace*> m_colorSpaces;
  TNameMap<CFont*> m_fonts;
  TNameMap<std::string> m_stateNames;
  TNameMap<CNameIndex> m_nameIndexes;
};

// The 8 hexadecimal digits that replace a resource name which is not UTF-8 or is longer than PDF/A allows. Nothing if
// the name can stay.
std::optional<std::string> ShortenLongName(std::string_view name);

// A new dictionary with the entries of both resource dictionaries, those of `first` where both have one; categories
// that both hold are joined in the same way.
CObjectPtr JoinResources(const CObjectPtr& first, const CObjectPtr& second);

}  // namespace PDF
