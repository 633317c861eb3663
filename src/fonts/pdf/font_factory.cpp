// SPDX-License-Identifier: Apache-2.0
#include "fonts/pdf/font_factory.h"

#include <algorithm>
#include <optional>

#include "base/trace.h"
#include "fonts/pdf/type0_font.h"
#include "fonts/pdf/type3_font.h"
#include "streams/cached_input_stream.h"

namespace PDF {
namespace {

// Picks the class for a font dictionary. MakeFont reads the declared Subtype, adjusts it for a
// descendant, and lets ChooseKind settle the kind from the dictionary's entries and the embedded
// program. The kind and the CIDFont flag then select the class: the program can change the kind,
// but the flag comes from the Subtype or the place alone.
enum class FontKind { Unknown, Type0, Type1, Type3, TrueType, CFF };

struct FontSubtype {
  std::string_view name;
  FontKind kind;
  bool isCIDFont;
};

constexpr FontSubtype kSubtypes[] = {
    {"Type1", FontKind::Type1, false},          {"MMType1", FontKind::Type1, false},
    {"TrueType", FontKind::TrueType, false},    {"Type3", FontKind::Type3, false},
    {"Type0", FontKind::Type0, false},          {"CIDFontType0", FontKind::Type1, true},
    {"CIDFontType2", FontKind::TrueType, true},
};

FontSubtype ReadSubtype(const CObjectPtr& dictionary) {
  const CObjectPtr subtype = dictionary["Subtype"];
  const FontSubtype* known = std::ranges::find(kSubtypes, subtype.GetName(), &FontSubtype::name);
  if (known != std::end(kSubtypes)) return *known;
  ZEB::TraceError("PDF Font", "Unimplemented font type %s", subtype.GetName());
  return {{}, FontKind::Unknown, false};
}

// No value means that the data is unusable or of no known format, so that the caller can fall back
// on the declared kind.
std::optional<FontKind> DetectKind(const ZEB::CStreamPtr& program) {
  if (!ZEB::IsUsable(program)) return std::nullopt;
  const auto data = ZEB::MakeObject<ZEB::CCachedInputStream>(program);
  if (CFontProgram::IsTrueType(*data)) return FontKind::TrueType;
  if (CFontProgram::IsType1(*data)) return FontKind::Type1;
  if (CFontProgram::IsCFF(*data)) return FontKind::CFF;
  return std::nullopt;
}

FontKind ChooseKind(const CObjectPtr& dictionary, const FontSubtype& declared) {
  // Some writers leave an empty array in the descendant itself.
  const CObjectPtr descendants = dictionary["DescendantFonts"];
  // For a declared CIDFont an empty array does not count, so it stays a CIDFont. For the others
  // the mere presence of the entry makes a Type 0 font, whatever the Subtype says.
  if (declared.isCIDFont ? descendants.GetSize() != 0 : !descendants.IsNull()) return FontKind::Type0;
  // A Type 3 font draws with its glyph procedures; a program that its descriptor names does not draw it. Without any
  // procedures, readers draw it with that program, as a font of the program's kind.
  if (declared.kind == FontKind::Type3 && dictionary["CharProcs"].IsDictionary()) return FontKind::Type3;
  const CObjectPtr descriptor = dictionary["FontDescriptor"];
  for (const std::string_view key : {"FontFile2", "FontFile3", "FontFile"}) {
    // The first entry present decides, even if its data is not recognized; later keys are then not
    // tried. A Type1 font whose FontFile3 holds TrueType data becomes TrueType.
    if (const CObjectPtr file = descriptor[key]; !file.IsNull()) {
      return DetectKind(file.GetDecodedStream()).value_or(declared.kind);
    }
  }
  return declared.kind;
}

template <class CIDFont, class SimpleFont>
std::unique_ptr<CFont> MakeEither(bool isCIDFont, CFontStore& store, const CObjectPtr& dictionary) {
  if (isCIDFont) return std::make_unique<CIDFont>(store, dictionary);
  return std::make_unique<SimpleFont>(store, dictionary);
}

}  // namespace

std::unique_ptr<CFont> MakeFont(CFontStore& store, const CObjectPtr& dictionary, FontPlace place) {
  FontSubtype subtype = ReadSubtype(dictionary);
  // Only the flag and an unknown kind change here, and ChooseKind may still overrule the kind. A
  // descendant declared TrueType with a CFF program ends as a CCIDType0CFont. Type 0 and Type 3
  // keep their own classes.
  if (place == FontPlace::Descendant && !subtype.isCIDFont && dictionary.IsDictionary() &&
      subtype.kind != FontKind::Type0 && subtype.kind != FontKind::Type3) {
    subtype = {{}, subtype.kind == FontKind::Unknown ? FontKind::Type1 : subtype.kind, true};
  }
  switch (ChooseKind(dictionary, subtype)) {
    case FontKind::Type0:
      return std::make_unique<CType0Font>(store, dictionary);
    case FontKind::Type3:
      return std::make_unique<CType3Font>(store, dictionary);
    case FontKind::Type1:
      return MakeEither<CCIDType0Font, CType1Font>(subtype.isCIDFont, store, dictionary);
    case FontKind::TrueType:
      return MakeEither<CCIDType2Font, CTrueTypeFont>(subtype.isCIDFont, store, dictionary);
    case FontKind::CFF:
      return MakeEither<CCIDType0CFont, CType1CFont>(subtype.isCIDFont, store, dictionary);
    case FontKind::Unknown:
      break;
  }
  // With the kind unknown, a BaseFont name or an Encoding is enough to take the dictionary for a
  // Type 1 font.
  if (!dictionary["BaseFont"].IsName() && dictionary["Encoding"].IsNull()) return nullptr;
  return std::make_unique<CType1Font>(store, dictionary);
}

}  // namespace PDF
