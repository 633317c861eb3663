// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/geometry/path.h"
#include "base/geometry/rect.h"
#include "base/object.h"
#include "render/ren/span_generator.h"
#include "render/ren/surface.h"

struct FT_FaceRec_;
struct FT_Outline_;

namespace PDF {

class CFont;
class CFontProgram;
class CInstalledFont;
class CImageRendererDocument;

// What the renderer keeps of one glyph. Text keeps the coverage bitmap or the outline, or both (a glyph may be filled
// at one showing and stroked at another); a Type 3 glyph keeps its mask.
struct CGlyphEntry {
  // Of the bitmap's lower left corner from the glyph origin, in pixels; for a Type 3 mask the translation of the device
  // matrix that drew it.
  double originX = 0;
  double originY = 0;
  // The glyph box of a Type 3 glyph.
  CRect box;
  // One channel of coverage, bottom-up; 255 is fully covered.
  ZEB::CObjectPtr<REN::CSurface> bitmap;
  // Whether the bitmap was rendered. A glyph without pixels, as a space, keeps none and is not rendered again.
  bool bitmapRendered = false;
  // In pixels, from the glyph origin.
  std::optional<ZEB::CPath> outline;
};

// What changes the pixels of a FreeType glyph.
struct CGlyphKey {
  uint32_t glyph = 0;
  int32_t pixelSize = 0;
  // The FreeType transform, 16.16.
  std::array<int32_t, 4> transform{};
  // Rotated, anti-aliased and hinted, as bits 0 to 2.
  uint32_t flags = 0;

  bool operator==(const CGlyphKey&) const = default;
};

// A Type 3 glyph by its name and the linear part of its glyph-to-device matrix, in steps of 1e-5.
struct CType3GlyphKey {
  std::string name;
  std::array<int64_t, 4> matrix{};

  static CType3GlyphKey Of(std::string_view name, double a, double b, double c, double d);
  bool operator==(const CType3GlyphKey&) const = default;
};

struct CGlyphKeyHash {
  size_t operator()(const CGlyphKey& key) const;
  size_t operator()(const CType3GlyphKey& key) const;
};

// The FreeType face of one PDF font, from its embedded program or from an installed font, with the table from the
// font's codes to the face's glyphs and the glyphs rendered so far. A Type 3 font has no face; it keeps the masks of
// its glyphs.
class CImageRendererFont {
 public:
  CImageRendererFont(CFont& font, CImageRendererDocument& rendererDocument);
  CImageRendererFont(const CImageRendererFont&) = delete;
  CImageRendererFont& operator=(const CImageRendererFont&) = delete;
  virtual ~CImageRendererFont();

  CFont& GetFont() const { return m_font; }
  // Null for a Type 3 font.
  FT_FaceRec_* GetFace() const { return m_face; }
  // Empty when the face's character map is used instead.
  std::span<const uint16_t> GetCodeToGlyph() const { return m_codeToGlyph; }
  bool IsType3() const { return m_type3; }
  // Embedded programs draw glyph 0 like any other.
  bool DrawsGlyph0() const { return m_drawGlyph0; }
  // Codes go through Unicode to the face's character map.
  bool UsesUnicode() const { return m_useUnicode; }

  // The glyph of a code of a simple font when there is no table: through its Unicode value or the code itself.
  uint32_t GlyphOfCode(uint8_t code) const;
  // The Unicode value of a code (or CID): the encoding's, else the ToUnicode map's; 0 for none.
  char16_t UnicodeOf(uint16_t code) const;

  CGlyphEntry& GetGlyph(const CGlyphKey& key) { return m_glyphs[key]; }
  CGlyphEntry* FindType3Glyph(const CType3GlyphKey& key);
  CGlyphEntry& AddType3Glyph(const CType3GlyphKey& key, CGlyphEntry entry);

  // The steps of loading, in order; each does nothing once a face is open.
  void OpenEmbedded(CFontProgram& program);
  void OpenUnreadProgram();
  void OpenSubstitute();
  void BuildCodeTable();

 private:
  bool OpenMemoryFace(std::vector<uint8_t> data);
  // The glyph of a code of a simple font by the face's own glyph names and character maps; 0 for none.
  uint16_t FaceGlyphOf(uint8_t code) const;
  bool OpenInstalledFile(const CInstalledFont& installed);
  void BuildSymbolTable(bool zapfDingbats);

  CFont& m_font;
  CImageRendererDocument& m_rendererDocument;
  std::unique_ptr<CFontProgram> m_ownedProgram;
  FT_FaceRec_* m_face = nullptr;
  std::vector<uint16_t> m_codeToGlyph;
  bool m_type3 = false;
  bool m_drawGlyph0 = false;
  bool m_useUnicode = false;
  bool m_ownsFace = false;
  // Base name "Symbol" or "ZapfDingbats", substituted.
  std::optional<bool> m_symbolFont;
  std::vector<uint8_t> m_fontData;
  std::unordered_map<CGlyphKey, CGlyphEntry, CGlyphKeyHash> m_glyphs;
  std::unordered_map<CType3GlyphKey, std::unique_ptr<CGlyphEntry>, CGlyphKeyHash> m_type3Glyphs;
};

// A FreeType outline as a path, in pixels: FreeType's own decomposition, the coordinates divided by 64. False for a
// malformed outline; the path keeps what was converted up to the fault.
bool DecomposeOutline(const FT_Outline_& outline, ZEB::CPath& path);

// The coverage of a glyph bitmap placed with its lower left corner at the nearest whole pixel to (x, y).
class CGlyphSpanGenerator final : public REN::CSpanGenerator {
 public:
  CGlyphSpanGenerator(ZEB::CObjectPtr<REN::ISurface> glyph, double x, double y);

  std::span<const uint8_t> Generate(int32_t y, const REN::TSpan& span) override;

 private:
  ZEB::CObjectPtr<REN::ISurface> m_glyph;
  int32_t m_x;
  int32_t m_y;
};

}  // namespace PDF
