// SPDX-License-Identifier: Apache-2.0
#include "fonts/pdf/font_store.h"

#include <utility>

#include "fonts/installed/installed_font.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_descriptor.h"
#include "fonts/pdf/font_factory.h"
#include "fonts/pdf/font_file.h"
#include "pdf/document/object_hasher.h"
#include "pdf/objects/indirect_object.h"

namespace PDF {
namespace {

// An indirect object is known by its number, so every reference to object 12 gives "12". A direct
// one has no number and goes by its hash, so direct objects with the same hash share a key.
std::string IdentityKey(const CObjectPtr& object) {
  return object.IsIndirect() ? std::to_string(object.GetObjNumber()) : CObjectHasher().Hash(object);
}

std::string EncodingKey(const CFont& font) {
  const CObjectPtr encoding = font["Encoding"];
  if (encoding.IsNull()) return "-none";
  if (encoding.IsName()) return '-' + std::string(encoding.GetName());
  return (encoding.IsIndirect() ? "-enc" : "-") + IdentityKey(encoding);
}

std::string CompositeKey(const CFont& font) { return font.IsComposite() ? "-C" : "-S"; }

// A font without a descriptor gets a mark of its own, "-?", and so does not share a font file with
// fonts whose flags say nonsymbolic.
std::string SymbolicKey(CFont& font) {
  const CFontDescriptor* descriptor = font.GetFontDescriptor();
  if (!descriptor) return "-?";
  return descriptor->GetFlags() & FontFlag::kSymbolic ? "-s" : "-n";
}

}  // namespace

CObjectPtr GetValueHolder(const CObjectPtr& object) {
  CObjectPtr holder = object;
  // The bound ends the walk where references form a circle; the object passed in is then the
  // result. With 5 leading to 6 and 6 holding a dictionary, the walk returns the reference to 6.
  for (int hops = 1; hops < CIndirectObject::kMaxReferenceChain; ++hops) {
    const CObjectPtr next = holder.GetValueObject();
    if (!next.IsIndirect()) return holder;
    holder = next;
  }
  return object;
}

CFontStore::CFontStore(CDocument* document) : m_document(document) {}

CFontStore::~CFontStore() { Clear(); }

CFont* CFontStore::GetFont(const CObjectPtr& reached, FontPlace place) {
  const CObjectPtr dictionary = GetValueHolder(reached);
  const bool isIndirect = dictionary.IsIndirect();
  const std::string key = isIndirect ? std::string() : IdentityKey(dictionary);
  if (isIndirect) {
    if (CFont* known = dictionary.GetUserData<CFont>()) return known;
  } else if (const auto changed = m_changedFonts.find(dictionary); changed != m_changedFonts.end()) {
    // This comes before the lookup by content, because a dictionary changed in place may now hash
    // like that of another font.
    return changed->second;
  } else if (const auto known = m_directFonts.find(key); known != m_directFonts.end()) {
    return known->second;
  }

  std::unique_ptr<CFont> made = MakeFont(*this, dictionary, place);
  // A failure is not recorded, so the next request for this dictionary tries again.
  if (!made) return nullptr;
  CFont* font = m_fonts.emplace_back(std::move(made)).get();
  if (isIndirect) {
    dictionary.SetUserData<CFont>(font);
  } else {
    m_directFonts.emplace(key, font);
  }
  return font;
}

void CFontStore::Reenter(CFont& font) {
  // An indirect font needs no entry: GetFont finds it by the user data on its object, whatever its
  // content.
  if (!font.IsIndirect()) m_changedFonts.insert_or_assign(font.GetObject(), &font);
}

CFontDescriptor* CFontStore::GetDescriptor(CFont* font, const CObjectPtr& reached) {
  const CObjectPtr dictionary = GetValueHolder(reached);
  std::string key = IdentityKey(dictionary);
  // Object 12 reached from a simple font without Encoding has the key "12-S-none"; without a font
  // it is just "12", which makes a separate descriptor.
  if (font) key += CompositeKey(*font) + EncodingKey(*font);
  std::unique_ptr<CFontDescriptor>& descriptor = m_descriptors[key];
  if (!descriptor) descriptor = std::make_unique<CFontDescriptor>(*this, dictionary);
  return descriptor.get();
}

CFontFile* CFontStore::GetFontFile(CFont* font, const CObjectPtr& reached) {
  const CObjectPtr stream = GetValueHolder(reached);
  std::string key = IdentityKey(stream);
  if (font) key += CompositeKey(*font) + SymbolicKey(*font) + EncodingKey(*font);
  std::unique_ptr<CFontFile>& file = m_fontFiles[key];
  if (!file) file = std::make_unique<CFontFile>(*this, stream);
  return file.get();
}

CFontProgram* CFontStore::GetInstalledProgram(const CInstalledFont& face) {
  // The entry starts out null and stays so if the face cannot be read, so a failed face is not
  // opened again until Clear.
  const auto [entry, isNew] = m_installedPrograms.try_emplace(&face);
  if (isNew) {
    if (const ZEB::CStreamPtr data = face.OpenStream(); ZEB::IsUsable(data)) {
      entry->second = CFontProgram::Create(*data, face.GetName());
    }
  }
  return entry->second.get();
}

// Destroys what the store owns, so pointers obtained from its getters to fonts, descriptors, font
// files and installed programs must not be used afterwards.
void CFontStore::Clear() {
  m_directFonts.clear();
  m_changedFonts.clear();
  m_fonts.clear();
  m_descriptors.clear();
  m_fontFiles.clear();
  m_installedPrograms.clear();
}

}  // namespace PDF
