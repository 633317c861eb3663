// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/formats/encodings/code_range_map.h"

namespace ZEB {
template <typename T>
class IBasicStream;
}

namespace PDF {

class CCodeRangeMap;
class CFingerprint;
class CFont;
struct CubicCoefficients;
struct GlyphPoint;
struct LineIntersection;
struct LineSegment;

// None and Type3 are answers of font dictionaries only.
enum class FontFormat { Type3 = -1, None = 0, Type1 = 1, TrueType = 2, CFF = 3 };

// The descriptor key that a program is embedded under.
enum class FontFileType { FontFile = 1, FontFile2 = 2, FontFile3 = 3 };

enum class FontLoad {
  Plain,    // Errors thrown while reading reach the caller.
  Checked,  // The glyph data is checked as well, and a thrown error only makes the font unreadable.
};

// ByNameOrCode finds a glyph by name and, for a code that the names leave empty, by the code itself in the subtable
// that the names use.
enum class CodeLookup { ByName, ByCode, ByNameOrCode };
enum class CodeSpace { Glyphs, Bytes };
enum class GlyphHints { Without, With };
enum class GlyphMetrics { Without, With };
enum class MergeResult { Impossible = 0, Merged = 1, NothingToAdd = 2 };

// ISO 32000-1, 9.8.2.
namespace FontFlag {
inline constexpr uint32_t kFixedPitch = 0x1;
inline constexpr uint32_t kSerif = 0x2;
inline constexpr uint32_t kSymbolic = 0x4;
inline constexpr uint32_t kScript = 0x8;
inline constexpr uint32_t kNonsymbolic = 0x20;
inline constexpr uint32_t kItalic = 0x40;
inline constexpr uint32_t kForceBold = 0x40000;
}  // namespace FontFlag

// How the fonts of a document select glyphs in a program: what preparing, subsetting and merging have to preserve.
namespace FontUse {
inline constexpr uint32_t kByGlyphIndex = 0x1;
inline constexpr uint32_t kNonSymbolic = 0x2;
inline constexpr uint32_t kSymbolic = 0x4;
inline constexpr uint32_t kBuiltInEncoding = 0x8;
}  // namespace FontUse

// The entry of a code-to-glyph table for a code without glyph.
inline constexpr uint16_t kNoGlyph = 0xFFFF;

// One name per glyph or per code; an empty name is no name.
using GlyphNames = std::span<const std::string_view>;
using FontMatrix = std::array<double, 6>;  // a b c d e f
using FontBBox = std::array<double, 4>;    // llx lly urx ury

struct FontWriteOptions {
  // Selects the format by the extension it contains: ".pfb", ".cff", ".ttf" or ".otf".
  std::string_view targetName;
  // Makes a font that works outside a PDF: a cmap that fits the PDF font, PFB segments and a metrics file.
  bool adjustCMap = false;
  // Gives every code of the PDF font a Unicode value (Type 1: a name) of its own.
  bool rebuildCMap = false;
};

// Where a glyph of a merged program comes from.
struct MergedGlyph {
  bool fromOther;
  uint16_t glyph;
};

// A font file in memory, of whatever format. Tables are built on first request and stay valid until the program is
// changed; an empty table means that the program has none. One thread at a time may use a program.
class CFontProgram {
 public:
  class COutline;
  class CPath;
  class CCompound;

  using Stream = ZEB::IBasicStream<uint8_t>;

  static constexpr size_t kEncodingSize = 256;
  static constexpr int kMaxGlyphCount = 65535;
  static constexpr char kTraceComponent[] = "PDF Font Program";

  // Recognises the format and reads the font; null when it is unknown or unreadable. `faceName` selects a face of a
  // collection, the first when it is empty.
  static std::unique_ptr<CFontProgram> Create(Stream& stream, std::u16string_view faceName = {},
                                              FontLoad mode = FontLoad::Plain);

  // These look at four bytes of the stream and leave its position anywhere.
  static bool IsTrueTypeCollection(Stream& stream);
  static bool IsTrueType(Stream& stream, int64_t offset = 0);
  static bool IsOpenType(Stream& stream, int64_t offset = 0);
  static bool IsType1(Stream& stream);
  static bool IsCFF(Stream& stream);

  // The index of a name in the standard glyph list, or -1.
  static int GetStandardGlyphIndex(std::string_view name);

  // Geometry for the conversion of outlines; the types are in glyph_outline.h.
  static GlyphPoint EvaluateCubic(const CubicCoefficients& cubic, double t);
  static GlyphPoint EvaluateCubicDerivative(const CubicCoefficients& cubic, double t);
  static std::optional<LineIntersection> IntersectLines(const LineSegment& a, const LineSegment& b);
  static GlyphPoint InterpolatePoint(const LineSegment& segment, double t);

  virtual ~CFontProgram();
  CFontProgram(const CFontProgram&) = delete;
  CFontProgram& operator=(const CFontProgram&) = delete;

  // Identity.

  // Glyphs are selected by CID or by index, not by name.
  virtual bool IsCIDKeyed() const = 0;
  virtual FontFormat GetFormat() const = 0;
  virtual FontFileType GetFontFileType() const = 0;
  // A format with one %d, for a running number.
  virtual std::string_view GetFileNamePattern() const = 0;

  // Reading and writing.

  virtual bool Load(Stream& stream, std::u16string_view faceName, FontLoad mode) = 0;
  // Writes the program for use with a PDF font, converted to the format of the target name.
  virtual bool WriteAs(Stream& stream, CFont& font, const FontWriteOptions& options) = 0;
  virtual bool Write(Stream& stream) = 0;
  // Drops what a PDF does not need. `uses` are FontUse bits.
  virtual bool PrepareForEmbedding(uint32_t uses) = 0;
  virtual bool RepairCMap() = 0;

  // As Load, Write and WriteAs, for a stream that may be unusable or may have lost a write.
  bool LoadFromStream(Stream& stream, std::u16string_view faceName, FontLoad mode);
  bool WriteToSink(Stream& sink);
  bool WriteAsToSink(Stream& sink, CFont& font, const FontWriteOptions& options);

  // Properties of the font. Lengths are in thousandths of the em.

  virtual std::u16string GetFontName() = 0;
  virtual int GetFirstChar() = 0;
  virtual int GetLastChar() = 0;
  virtual std::optional<FontMatrix> GetFontMatrix() = 0;
  virtual std::string_view GetFontStretch() = 0;
  virtual int GetWeight() = 0;
  // FontFlag bits.
  virtual uint32_t GetFlags() = 0;
  // False when the box is not to be trusted; a Type 1 program fills it in all the same.
  virtual bool GetFontBBox(FontBBox& box) = 0;
  virtual double GetItalicAngle() = 0;
  virtual double GetAscent() = 0;
  virtual double GetDescent() = 0;
  virtual double GetLeading() = 0;
  virtual double GetCapHeight() = 0;
  virtual double GetXHeight() = 0;
  virtual double GetStemV() = 0;
  virtual double GetStemH() = 0;
  double GetAverageWidth();
  double GetMaxWidth();
  // The two words of code-page bits, as in the OS/2 table.
  virtual std::array<uint32_t, 2> GetCodePageRanges();
  // The Length1 of the font file as it was read.
  virtual int64_t GetLength1() const = 0;

  // Tables with one entry per glyph.

  virtual int GetNumGlyphs() const = 0;
  virtual std::span<const double> GetWidths() = 0;
  // One entry of GetWidths (0 when there is none), without building the table where that is costly.
  virtual double GetGlyphWidth(int glyph);
  virtual GlyphNames GetGlyphNames() = 0;
  // 0 where unknown.
  virtual std::span<const char16_t> GetUnicodes() = 0;
  virtual std::span<const uint16_t> GetGlyphCodes() = 0;
  virtual bool HasGlyphOutline(int glyph) = 0;
  // Owned by the program; null for a glyph without outline. A cached outline is returned whatever `hints` says.
  virtual const COutline* GetOutline(int glyph, GlyphHints hints = GlyphHints::Without) = 0;

  // From codes to glyphs. The maps hold `count` entries, kNoGlyph where a code has no glyph.

  // The 256 names of the built-in encoding.
  virtual GlyphNames GetEncoding() = 0;
  // A program with a cmap looks up `unicodes` (one per code); a CFF program takes the code as CID or glyph index.
  virtual std::vector<uint16_t> GetCodeToGIDMap(size_t count, std::span<const char16_t> unicodes = {}) = 0;
  virtual std::vector<uint16_t> GetCodeToGIDMapByNames(size_t count, CodeLookup lookup, GlyphNames names) = 0;
  virtual bool GetUnicodeRanges(CCodeRangeMap& unicodeToGlyph, CCodeRangeMap& glyphToUnicode) = 0;
  // The glyphs of the characters beyond the Basic Multilingual Plane, sorted by character, with glyph indexes as keys;
  // empty where the program maps none.
  virtual std::vector<CCodePointRange> GetSupplementaryGlyphs() { return {}; }
  virtual int GetCodeCount(CodeSpace space) = 0;
  virtual int GetCodeBase() const = 0;

  // Changes. False means that the format cannot hold the value.

  virtual bool SetFontName(std::u16string_view name) = 0;
  virtual bool SetGlyphNames(GlyphNames names) = 0;
  virtual bool SetEncoding(GlyphNames names) = 0;
  // SetEncoding for a program whose encoding table may not have been built yet.
  bool PrepareSetEncoding(GlyphNames names);
  virtual bool SetUnicodes(std::span<const char16_t> unicodes) = 0;
  virtual bool SetWeight(int weight) = 0;
  // Sets FontFlag bits, and never clears one.
  virtual bool SetFlags(uint32_t flags) = 0;
  virtual bool UnionFontBBox(const FontBBox& box) = 0;
  virtual bool SetItalicAngle(double degrees) = 0;
  virtual bool ExtendAscent(double ascent) = 0;
  virtual bool ExtendDescent(double descent) = 0;
  virtual bool ExtendLeading(double leading) = 0;
  virtual bool SetCapHeight(double height) = 0;
  virtual bool SetXHeight(double height) = 0;
  virtual bool SetStemV(double width) = 0;
  virtual bool SetStemH(double width) = 0;
  // Appends a copy of glyph 0 under a code and a name (which may be empty). Returns its index, or 0 when refused.
  virtual int AddNotdefGlyph(int code, std::string_view name) = 0;

  // Subsetting: mark glyphs in GetGlyphUsage, then CompleteGlyphUsage, Subset, GetSubsetTag, Write. Merge before.

  // One byte per glyph, 1 for a glyph that has to survive subsetting; made on first request.
  std::span<uint8_t> GetGlyphUsage();
  bool HasGlyphUsage() const { return !m_glyphUsage.empty(); }
  // Marks the glyphs that the marked ones need.
  virtual bool CompleteGlyphUsage() = 0;
  // False when nothing was dropped. `uses` are FontUse bits.
  virtual bool Subset(uint32_t uses) = 0;
  // Six capitals derived from the usage flags; empty without flags.
  std::u16string GetSubsetTag() const;

  // Adds the glyphs of another subset of the same font. Nothing changes unless the result is Merged.
  MergeResult Merge(CFontProgram& other, uint32_t uses);
  virtual MergeResult MergeGlyphs(CFontProgram& other, uint32_t uses) = 0;
  // What two programs must have in common to be merged, and what makes two of their glyphs equal.
  virtual void WriteFingerprint(CFingerprint& fingerprint) = 0;
  virtual void WriteGlyphFingerprint(CFingerprint& fingerprint, int glyph, GlyphMetrics metrics) = 0;

  // Forgets all that was derived from the font data, for whoever changed that data directly. Usage flags stay.
  virtual void DropCaches();

 protected:
  CFontProgram();

  // False, and traced, where `lostBytes` says that bytes read from the font's file as they were used came out short or
  // from a file rewritten meanwhile: zeros would pass for the font's own outlines, so that what was built from them is
  // refused. Asked before the first byte goes out, so that a refusal leaves the stream as it was.
  static bool IsFileWhole(bool lostBytes);

  // DropCaches, and the usage flags go too.
  void Reset();

  // Whether every glyph of the program is marked, so that the glyphs which the marked ones need are marked as well and
  // completing the usage has nothing to find: a program embedded whole need not have each glyph read for that.
  bool UsesEveryGlyph() const;

  // Empty until built.
  std::vector<std::string_view> m_glyphNames;
  std::vector<std::string_view> m_encoding;
  std::vector<double> m_widths;
  std::vector<char16_t> m_unicodes;
  std::vector<uint16_t> m_glyphCodes;
  std::vector<std::unique_ptr<COutline>> m_outlines;

  std::vector<uint8_t> m_glyphUsage;

 private:
  // Lends its usage flags to its inner programs.
  friend class CFontProgramOpenType;
};

}  // namespace PDF
