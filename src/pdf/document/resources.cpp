// SPDX-License-Identifier: Apache-2.0
#include "pdf/document/resources.h"

#include "base/ascii.h"
#include "base/bytes.h"
#include "base/format.h"
#include "base/trace.h"
#include "base/unicode.h"
#include "color/spaces/color_space.h"
#include "fonts/pdf/font.h"
#include "pdf/document/document.h"
#include "streams/hash.h"

namespace PDF {
namespace {

// Resolves resource names to fonts, colour spaces and other objects, and finds or makes names for
// objects that written content refers to. Reading goes through Lookup, and fonts and colour spaces
// made from dictionary entries are cached by name. The typed Add methods end in AddResource, which
// asks the category's name index first, so an object already listed keeps its name. Graphics
// states are built here from their settings and remembered under a string made of those settings.
// Two free functions shorten unusable names and join two resource dictionaries.
constexpr std::string_view kComponent = "PDF Resources";
// ISO 19005-2, 6.1.13.
constexpr size_t kMaxNameLength = 127;
constexpr size_t kShortNameBytes = 4;

// An omitted opacity becomes a null object, which keeps its key out of the graphics state.
CObjectPtr MakeOpacity(double alpha) { return alpha == CResources::kOmitted ? nullptr : MakeReal(alpha); }

}  // namespace

// Only a font that was really made is cached, so a missing or failed one is looked up again at the
// next request. A cached font is returned even without a document.
CFont* CResources::GetFont(CDocument* document, std::string_view name) {
  if (const auto cached = m_fonts.find(name); cached != m_fonts.end()) return cached->second;
  const CObjectPtr dictionary = Lookup("Font", name);
  if (!dictionary) {
    ZEB::TraceError(kComponent, "Font resource not found %s", name);
    return nullptr;
  }
  CFont* font = document ? CFont::Create(*document, dictionary) : nullptr;
  if (font) m_fonts.emplace(name, font);
  return font;
}

CColorSpace* CResources::GetColorSpace(CDocument* document, std::string_view name) {
  if (const auto cached = m_colorSpaces.find(name); cached != m_colorSpaces.end()) return cached->second;
  if (!document) return nullptr;
  // A device name bypasses the dictionary, so an entry that happens to have such a name is not
  // used.
  const bool isDeviceName = !CDocument::GetDefaultColorSpaceName(name).empty();
  const CObjectPtr entry = isDeviceName ? nullptr : Lookup("ColorSpace", name);
  CColorSpace* space = entry ? CColorSpace::Create(*document, entry) : nullptr;
  // Reached for device names, missing entries and entries that gave no colour space. The result is
  // not cached here; the cache holds only spaces made from dictionary entries.
  if (!space) return CColorSpace::CreateDevice(*document, name);
  m_colorSpaces.emplace(name, space);
  return space;
}

CObjectPtr CResources::GetXObject(std::string_view name) const {
  CObjectPtr xObject = Lookup("XObject", name);
  if (!xObject) ZEB::TraceError(kComponent, "XObject resource not found %s", name);
  return xObject;
}

// Maps objects back to names without searching the category at each call. The pointer returned
// leads into the index and holds only until the index is reset, so callers copy the string.
const std::string* CResources::CNameIndex::Find(const CObjectPtr& category, const CObjectPtr& object) {
  // The index belongs to one particular dictionary. If the category now resolves to another, all
  // names and the position reached are dropped together.
  if (const CObjectPtr entries = category.Resolve(); entries != m_category) {
    *this = {};
    m_category = entries;
  }
  // Indexing resumes where the last call stopped, so entries added since then are picked up
  // whoever added them. As try_emplace keeps what is there, an object listed as F1 and later as F7
  // stays F1.
  for (const int end = m_category.GetEnd(); m_indexedEnd < end; ++m_indexedEnd) {
    if (const CObjectPtr value = m_category.GetValue(m_indexedEnd)) {
      m_names.try_emplace(value.Get(), m_category.GetKey(m_indexedEnd));
    }
  }
  const auto found = m_names.find(object.Get());
  if (found == m_names.end()) return nullptr;
  // The index may be out of date, so the name counts only if it still leads to this object.
  if (m_category[found->second] == object) return &found->second;
  // The entry was replaced or deleted.
  m_category = nullptr;
  // With the category cleared, the second pass starts from an empty index and reads all entries
  // afresh, which is why the recursion ends.
  return Find(category, object);
}

CObjectPtr CResources::GetOrCreateCategory(std::string_view category) {
  // The category is read back after it is entered, so the result is empty if there was no
  // dictionary to enter it in. AddResource relies on this.
  if (!(*this)[category].IsDictionary()) AddEntry(category, MakeDictionary());
  return (*this)[category];
}

void CResources::Store(const CObjectPtr& entries, std::string_view name, const CObjectPtr& object) {
  // A direct category is written as part of the object that holds it, so that object has to be
  // marked as changed. An indirect category is an object of its own.
  if (!entries.IsIndirect()) SetDirty();
  entries.AddEntry(name, object);
}

std::string CResources::AddResource(CDocument* document, std::string_view category, std::string_view prefix,
                                    const CObjectPtr& object, const CObjectPtr& reserved) {
  const CObjectPtr entries = GetOrCreateCategory(category);
  if (!entries) return {};
  if (const std::string* name = m_nameIndexes[std::string(category)].Find(entries, object)) return *name;
  // Without a document, counting starts at the number of entries. With F0, F1 and F3 present it
  // starts at 3, finds F3 taken and settles on F4.
  uint32_t ownCounter = entries.GetSize();
  std::string name;
  do {
    name = std::string(prefix) + std::to_string(document ? document->TakeResourceNumber() : ownCounter++);
  } while (entries.Has(name) || reserved.Has(name));
  Store(entries, name, object);
  return name;
}

std::string CResources::AddColorSpace(CDocument* document, const CObjectPtr& colorSpace, const CObjectPtr& reserved) {
  return AddResource(document, "ColorSpace", "CS", colorSpace, reserved);
}

std::string CResources::AddFont(CDocument* document, const CObjectPtr& font) {
  return AddResource(document, "Font", "F", font);
}

std::string CResources::AddExtGState(CDocument* document, const CObjectPtr& state) {
  return AddResource(document, "ExtGState", "GS", state);
}

std::string CResources::AddPattern(CDocument* document, const CObjectPtr& pattern, const CObjectPtr& reserved) {
  return AddResource(document, "Pattern", "P", pattern, reserved);
}

std::string CResources::AddXObject(CDocument* document, const CObjectPtr& xObject) {
  return AddResource(document, "XObject", "X", xObject);
}

void CResources::SetResource(std::string_view category, std::string_view name, const CObjectPtr& object) {
  const CObjectPtr entries = GetOrCreateCategory(category);
  if (!entries[name]) Store(entries, name, object);
}

std::string CResources::GetOverprintState(CDocument* document, bool fillOverprint, bool strokeOverprint,
                                          int overprintMode) {
  // An empty string means that the state has not been made yet, and a failed attempt leaves it
  // empty, to be tried again. The reference stays valid while the state is added, as a std::map
  // does not move its elements.
  std::string& name =
      m_stateNames[ZEB::FormatA("op=%d;OP=%d;OPM=%d", int{fillOverprint}, int{strokeOverprint}, overprintMode)];
  if (!name.empty()) return name;
  // In PDF, OP sets both kinds of overprint when op is absent, so op is written only where the two
  // differ. Fill and stroke both true give just OP true; fill false with stroke true needs op
  // false as well.
  const CObjectPtr state = MakeDictionary({
      {"op", fillOverprint != strokeOverprint ? MakeBoolean(fillOverprint) : nullptr},
      {"OP", MakeBoolean(strokeOverprint)},
      {"OPM", overprintMode != kOmitted ? MakeInteger(overprintMode) : nullptr},
  });
  return name = AddExtGState(document, state);
}

std::string CResources::GetTransparencyState(CDocument* document, double fillAlpha, double strokeAlpha,
                                             std::string_view blendMode, bool alphaIsShape,
                                             const CObjectPtr& softMask) {
  // Shared by both paths below. Without a mask, SMask is written as None rather than left out,
  // because an absent entry would leave an earlier mask in force.
  const auto addState = [&] {
    return AddExtGState(document, MakeDictionary({
                                      {"ca", MakeOpacity(fillAlpha)},
                                      {"CA", MakeOpacity(strokeAlpha)},
                                      {"BM", blendMode.empty() ? nullptr : MakeName(blendMode)},
                                      {"AIS", MakeBoolean(alphaIsShape)},
                                      {"SMask", softMask ? softMask : MakeName("None")},
                                  }));
  };
  // A direct mask has no number to tell it from another.
  if (softMask && !softMask.IsIndirect()) return addState();
  // The mask enters the key by its object number. These keys share a map with the overprint
  // states, and the different setting names keep the two kinds apart.
  std::string& name = m_stateNames[ZEB::FormatA("ca=%f;CA=%f;BM=%s;AIS=%d;SMask=%d", fillAlpha, strokeAlpha, blendMode,
                                                int{alphaIsShape}, softMask.GetObjNumber())];
  if (name.empty()) name = addState();
  return name;
}

std::optional<std::string> ShortenLongName(std::string_view name) {
  // The conversion serves only to test whether the name is valid UTF-8. A valid name of 127 bytes
  // stays, one of 128 is replaced.
  if (name.size() <= kMaxNameLength && ZEB::Utf8ToUtf32(name)) return std::nullopt;
  const auto digest = ZEB::CHashSHA1::Of(ZEB::AsBytes(name));
  // The digits depend on the name alone, so a name shortened in a content stream and in its
  // resource dictionary comes out the same.
  return ZEB::ToLower(ZEB::ToHex(std::span(digest).first(kShortNameBytes)));
}

CObjectPtr JoinResources(const CObjectPtr& first, const CObjectPtr& second) {
  const CObjectPtr joined = MakeDictionary();
  // The second dictionary goes in first, so that entries of the first replace those with the same
  // key.
  for (const auto& [key, value] : second.Entries()) joined.AddEntry(key, value);
  for (const auto& [key, value] : first.Entries()) {
    const CObjectPtr other = second[key];
    // A key that only one side has, or whose value is no dictionary on either side, is not merged:
    // the value of the first is taken whole.
    if (!value.IsDictionary() || !other.IsDictionary()) {
      joined.AddEntry(key, value);
      continue;
    }
    // A new dictionary is filled, so neither source changes. Fonts F1:a in the first and F1:b,
    // F2:c in the second give F1:a, F2:c.
    const CObjectPtr category = MakeDictionary();
    for (const auto& [name, resource] : other.Entries()) category.AddEntry(name, resource);
    for (const auto& [name, resource] : value.Entries()) category.AddEntry(name, resource);
    joined.AddEntry(key, category);
  }
  return joined;
}

}  // namespace PDF
