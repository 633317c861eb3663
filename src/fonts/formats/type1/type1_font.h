// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fonts/formats/type1/charstring_operators.h"
#include "fonts/formats/type1/font_values.h"

namespace ZEB {
template <typename T>
class IBasicStream;
}

namespace PDF {
class CObjectPtr;
}

namespace PFB {

inline constexpr std::string_view kNotdef = ".notdef";
inline constexpr char kTraceComponent[] = "PFB";

// Whether an entry of an encoding is in use.
inline bool NamesGlyph(std::string_view name) { return !name.empty() && name != kNotdef; }

// A charstring or subroutine, decrypted.
using CharString = std::vector<uint8_t>;

enum class CharStringCheck { Skip, Run };

enum class Segments {
  Without,  // The three bare sections of a FontFile stream.
  With,     // A PFB file.
};

// What turns design coordinates into one instance of a multiple-master font.
struct MultipleMasterData {
  static constexpr size_t kMaxAxes = 4;
  static constexpr size_t kMaxMasters = 16;

  struct Axis {
    std::string_view type;
    // The first two points of the axis's map from design to normalised coordinates.
    double designFrom = 0;
    double normalizedFrom = 0;
    double designTo = 0;
    double normalizedTo = 0;
  };

  struct Master : CFontValues {
    std::array<double, kMaxAxes> position = {};
  };

  std::vector<Axis> axes;
  std::vector<Master> masters;
  std::array<double, kMaxAxes> designVector = {};
  // One weight per master. A snapshot of an instance has weights even though it has no masters.
  std::vector<double> weightVector;
  double forceBoldThreshold = 0;
};

// A Type 1 font in memory. All names and texts are views of strings that the font has interned, and stay valid until it
// is cleared; an empty one is absent.
class CPFB : public CFontValues {
 public:
  using Stream = ZEB::IBasicStream<uint8_t>;

  // "0 0 hsbw": what readers take a charstring without metrics to start from, its point at the origin and no advance.
  static constexpr std::array<uint8_t, 3> kAssumedMetrics = {SmallInteger::kOneByteBias, SmallInteger::kOneByteBias,
                                                             static_cast<uint8_t>(Type1Operator::Hsbw)};

  struct Glyph {
    std::string_view name;
    CharString charString;
  };

  CPFB() = default;
  CPFB(CPFB&&) = default;
  CPFB& operator=(CPFB&&) = default;
  virtual ~CPFB() = default;

  // Back to a font without glyphs, in which every value has its default.
  void Clear() { *this = CPFB(); }

  // Reads the PFA or the PFB form.
  bool Read(Stream& input, CharStringCheck check);
  // Takes over what a font program has defined. Whatever is missing or of the wrong type gets its default.
  void ParseFontDictionary(const PDF::CObjectPtr& font);
  // Also changes the font: codes without glyph become .notdef, and a glyph with many codes is duplicated.
  bool Write(Stream& output, Segments segments);

  std::string_view InternString(std::string_view text);
  std::string_view InternGlyphName(std::string_view name) { return name == kNotdef ? kNotdef : InternString(name); }
  // An empty argument leaves its names as they are.
  void SetNames(std::string_view familyName, std::string_view fontName);

  std::span<const Glyph> GetGlyphs() const { return m_glyphs; }
  // The first glyph of that name.
  std::optional<size_t> FindGlyph(std::string_view name) const;
  // The glyph that StandardEncoding has at a code, which is how `seac` names its components.
  std::optional<size_t> FindStandardGlyph(int code) const;
  size_t AddGlyph(std::string_view name, CharString charString);
  void SetCharString(size_t glyph, CharString charString) { m_glyphs[glyph].charString = std::move(charString); }
  // Renames every glyph of that name.
  void RenameGlyph(std::string_view name, std::string_view newName);
  // Removes the glyphs whose flag is 0.
  void KeepGlyphs(std::span<const uint8_t> flags);

  bool IsCIDKeyed() const { return !m_registry.empty(); }

  // One design coordinate per axis; axes beyond the given ones take the font's own.
  void ComputeWeightVector(std::span<const double> design);
  // The weighted sum of one value per master.
  double Blend(std::span<const double> values) const;

  std::string_view m_fontName;
  std::string_view m_version;
  std::string_view m_notice;
  std::string_view m_copyright;
  std::string_view m_fullName;
  std::string_view m_familyName;
  std::string_view m_weight;
  std::array<std::string_view, kEncodingSize> m_encoding = {};
  std::vector<CharString> m_subrs;

  MultipleMasterData m_blend;

  // Only a font that was converted from CFF can be CID-keyed.
  std::string_view m_cidFontName;
  std::string_view m_registry;
  std::string_view m_ordering;
  CIDValues m_cid;
  std::vector<CPFB> m_fdFonts;
  std::vector<uint8_t> m_fdSelect;

  // The form in which the font was read.
  bool m_isPFB = false;
  bool m_isHexEncrypted = false;
  // The program did what PostScript interpreters refuse to run, such as putting an encoding entry for a code above 255
  // or into something that is no array, looping over a procedure that calls an undefined name, or defining more
  // charstrings than it made room for; the reading passed over it.
  bool m_hasFailedOperation = false;
  // The glyphs whose charstrings gave no side bearing and width, in which validators find no glyph; each was given
  // kAssumedMetrics in front.
  std::unordered_set<std::string_view> m_glyphsGivenMetrics;
  // The lengths of the clear text, the encrypted section and the trailer, as last read or written.
  int64_t m_length1 = 0;
  int64_t m_length2 = 0;
  int64_t m_length3 = 0;

 private:
  void IndexGlyphs();

  std::unordered_set<std::string> m_namePool;
  std::vector<Glyph> m_glyphs;
  std::unordered_map<std::string_view, size_t> m_glyphsByName;
};

}  // namespace PFB
