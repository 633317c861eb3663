// SPDX-License-Identifier: Apache-2.0
// Fills a CPFB from the dictionary that its font program defines.

#include <algorithm>
#include <vector>

#include "base/checked_size.h"
#include "base/trace.h"
#include "fonts/formats/type1/charstring_operators.h"
#include "fonts/formats/type1/eexec.h"
#include "fonts/formats/type1/type1_font.h"
#include "pdf/objects/object_ptr.h"

namespace PFB {
namespace {

using PDF::CDictionaryEntry;
using PDF::CObjectPtr;

// Decrypts the charstrings and subroutines of one font.
class CCharStringDecoder {
 public:
  explicit CCharStringDecoder(int32_t lenIV) : m_lenIV(lenIV) {}

  CharString Decode(const CObjectPtr& value) {
    // The string must be longer than the leading bytes, or the erase below would run past its end:
    // with a lenIV of 4, a string of 4 bytes gives an empty charstring. One that exceeds what is
    // left of the budget is refused, yet a shorter one after it may still fit.
    if (!value.IsString() || value.GetLength() <= m_lenIV || value.GetLength() > m_budget) return {};
    m_budget -= value.GetLength();
    const PDF::CString string = value.GetStringValue();
    CharString bytes(string.begin(), string.end());
    if (m_lenIV >= 0) {
      // Each string starts again from the same key, so the strings can be decoded in any order. A
      // lenIV of 0 still decrypts, and drops nothing.
      CCipher(CCipher::kCharStringKey).Decrypt(bytes);
      bytes.erase(bytes.begin(), bytes.begin() + m_lenIV);
    }
    return bytes;
  }

 private:
  int32_t m_lenIV;
  // A program can store one long string under any number of keys; no real font comes near this.
  int64_t m_budget = int64_t{64} << 20;
};

std::string_view NameOf(const CObjectPtr& value) { return value.IsName() ? value.GetName() : std::string_view(); }

// A value of another kind counts as missing, and so gives the default. A number beyond 32 bits is held to their
// range, so that a lenIV of 2^32 + 4 stays far too large rather than turning into 4.
int32_t IntegerOr(const CObjectPtr& value, int32_t byDefault) {
  return value.IsNumber() ? ZEB::SaturatingCast<int32_t>(value.GetRealValue()) : byDefault;
}

double RealOr(const CObjectPtr& value, double byDefault) { return value.IsNumber() ? value.GetRealValue() : byDefault; }

bool BooleanOr(const CObjectPtr& value, bool byDefault) {
  return value.IsBoolean() ? value.GetBooleanValue() : byDefault;
}

// Anything but an array counts as empty, and a longer array is cut: 20 elements with a limit of 14
// give 14.
int SizeOf(const CObjectPtr& array, size_t limit) {
  return array.IsArray() ? std::min(array.GetSize(), static_cast<int>(limit)) : 0;
}

// Leaves the values as they are unless there is an array.
void ReadReals(const CObjectPtr& array, std::span<double> values) {
  if (!array.IsArray()) return;
  // The span sets the count, not the array, so a FontMatrix of 8 elements gives its first 6.
  // Vectors must be resized before they are passed in.
  for (int i = 0; i < std::ssize(values); ++i) values[i] = array[i].GetRealValue();
}

void ReadFontValues(CPFB& font, const CObjectPtr& dictionary) {
  font.m_fontName = font.InternGlyphName(NameOf(dictionary["FontName"]));
  const CObjectPtr encoding = dictionary["Encoding"];
  // A shorter array leaves the remaining codes as they were, and elements after the first 256 are
  // ignored.
  for (int code = 0; code < SizeOf(encoding, kEncodingSize); ++code) {
    font.m_encoding[code] = font.InternGlyphName(NameOf(encoding[code]));
  }
  font.m_paintType = IntegerOr(dictionary["PaintType"], 0);
  font.m_fontType = IntegerOr(dictionary["FontType"], font.m_fontType);
  ReadReals(dictionary["FontMatrix"], font.m_fontMatrix);
  ReadReals(dictionary["FontBBox"], font.m_fontBBox);
  font.m_uniqueID = IntegerOr(dictionary["UniqueID"], 0);
  font.m_strokeWidth = dictionary["StrokeWidth"].GetRealValue();
  font.m_fid = IntegerOr(dictionary["FID"], 0);
}

void ReadFontInfo(CPFB& font, const CObjectPtr& info) {
  // Without a FontInfo the font keeps its values; with one, each member below is assigned, whether
  // or not its key is there.
  if (!info.IsDictionary()) return;
  const auto text = [&](std::string_view key) { return font.InternString(info[key].GetStringValue()); };
  font.m_version = text("version");
  font.m_notice = text("Notice");
  font.m_copyright = text("Copyright");
  font.m_fullName = text("FullName");
  font.m_familyName = text("FamilyName");
  font.m_weight = text("Weight");
  font.m_italicAngle = info["ItalicAngle"].GetRealValue();
  font.m_isFixedPitch = info["isFixedPitch"].GetBooleanValue();
  font.m_underlinePosition = info["UnderlinePosition"].GetRealValue();
  font.m_underlineThickness = info["UnderlineThickness"].GetRealValue();
}

void ReadPrivate(CFontValues& font, const CObjectPtr& dictionary) {
  if (!dictionary.IsDictionary()) return;
  font.m_lenIV = IntegerOr(dictionary["lenIV"], font.m_lenIV);
  // A UniqueID in the Private dictionary wins over that of the font dictionary, which
  // ReadFontValues must have stored by now to serve as the default.
  font.m_uniqueID = IntegerOr(dictionary["UniqueID"], font.m_uniqueID);
  for (const HintArray& hints : kHintArrays) {
    const CObjectPtr array = dictionary[hints.key];
    (font.*hints.values).resize(SizeOf(array, hints.capacity));
    ReadReals(array, font.*hints.values);
  }
  font.m_blueScale = RealOr(dictionary["BlueScale"], font.m_blueScale);
  font.m_blueShift = IntegerOr(dictionary["BlueShift"], font.m_blueShift);
  font.m_blueFuzz = IntegerOr(dictionary["BlueFuzz"], font.m_blueFuzz);
  // The standard widths are stored as arrays of one number, hence the index.
  font.m_stdHW = dictionary["StdHW"][0].GetRealValue();
  font.m_stdVW = dictionary["StdVW"][0].GetRealValue();
  font.m_forceBold = dictionary["ForceBold"].GetBooleanValue();
  font.m_languageGroup = IntegerOr(dictionary["LanguageGroup"], 0);
  font.m_expansionFactor = RealOr(dictionary["ExpansionFactor"], font.m_expansionFactor);
}

// Glyphs keep the numbers that readers give them: those of the CharStrings in the order in which the program defines
// them, with .notdef swapped into place 0; a .notdef of their own, where the program has none, takes place 0 and sends
// the glyph defined first to the end. A CIDFont that holds the program names its glyphs by these numbers.
void ReadGlyphs(CPFB& font, const CObjectPtr& charStrings, CCharStringDecoder& decoder) {
  // Without a CharStrings dictionary the font gets no glyphs at all, not even a .notdef.
  if (!charStrings.IsDictionary()) return;
  std::vector<CDictionaryEntry> entries;
  for (const CDictionaryEntry& entry : charStrings.Entries()) entries.push_back(entry);
  const auto notdef = std::ranges::find(entries, kNotdef, &CDictionaryEntry::key);
  if (notdef != entries.end()) {
    // A, B, .notdef, C becomes .notdef, B, A, C: only two glyphs change places.
    std::iter_swap(entries.begin(), notdef);
  } else {
    ZEB::TraceDebug(kTraceComponent, ".notdef glyph is missing");
    font.AddGlyph(kNotdef, {static_cast<uint8_t>(Type1Operator::EndChar)});
    // A, B, C becomes B, C, A behind the new .notdef, so B is glyph 1 and A is glyph 3. The check
    // for entries keeps begin() + 1 within the vector.
    if (!entries.empty()) std::ranges::rotate(entries, entries.begin() + 1);
  }
  // A charstring that cannot be decoded still adds a glyph, with no bytes, so that the numbers of
  // those after it do not shift.
  for (const auto& [name, value] : entries) font.AddGlyph(name, decoder.Decode(value));
}

// In the Blend dictionary every number is replaced by an array with one number per master.
void ReadMasterMetrics(CFontValues& master, int index, const CFontValues& font, const CObjectPtr& blend) {
  master.m_fontBBox = font.m_fontBBox;
  if (const CObjectPtr box = blend["FontBBox"]; box.IsArray()) {
    for (int edge = 0; edge < std::ssize(master.m_fontBBox); ++edge) {
      // The edge comes first and the master second: in {{0 -5} {-200 -210} {900 950} {700 720}}
      // master 1 has the box -5, -210, 950, 720.
      master.m_fontBBox[edge] = box[edge][index].GetRealValue();
    }
  }
  const CObjectPtr info = blend["FontInfo"];
  const auto value = [&](std::string_view key, double ofFont) {
    // The choice is made for the whole FontInfo and not for each key: the font's own value is used
    // only where Blend has no FontInfo.
    return info.IsDictionary() ? info[key][index].GetRealValue() : ofFont;
  };
  master.m_italicAngle = value("ItalicAngle", font.m_italicAngle);
  master.m_underlinePosition = value("UnderlinePosition", font.m_underlinePosition);
  master.m_underlineThickness = value("UnderlineThickness", font.m_underlineThickness);
}

void ReadMasterHints(CFontValues& master, int index, const CFontValues& font, const CObjectPtr& dictionary) {
  // Without a Private in Blend the hints of the master stay untouched; the font's values stand in
  // only for single entries that a Private lacks.
  if (!dictionary.IsDictionary()) return;
  for (const HintArray& hints : kHintArrays) {
    const CObjectPtr array = dictionary[hints.key];
    std::vector<double>& values = master.*hints.values;
    if (!array.IsArray()) values = font.*hints.values;
    // Expects the vector of a new master to be empty, as it appends. BlueValues of [[-15 -20] [0
    // 0]] give master 1 the values -20 and 0. Where there is no array, the size is 0 and the copy
    // made above stays as it is.
    for (int i = 0; i < SizeOf(array, hints.capacity); ++i) values.push_back(array[i][index].GetRealValue());
  }
  master.m_blueScale = RealOr(dictionary["BlueScale"][index], font.m_blueScale);
  master.m_blueShift = IntegerOr(dictionary["BlueShift"][index], font.m_blueShift);
  master.m_blueFuzz = IntegerOr(dictionary["BlueFuzz"][index], font.m_blueFuzz);
  master.m_forceBold = BooleanOr(dictionary["ForceBold"][index], font.m_forceBold);
  // Two indices, as the array of one width holds an array with a width per master: [[50 80]] gives
  // master 1 the width 80.
  master.m_stdHW = RealOr(dictionary["StdHW"][0][index], font.m_stdHW);
  master.m_stdVW = RealOr(dictionary["StdVW"][0][index], font.m_stdVW);
}

void ReadMultipleMaster(CPFB& font, const CObjectPtr& dictionary) {
  MultipleMasterData& data = font.m_blend;
  const CObjectPtr weights = dictionary["WeightVector"];
  // The weights are read before the check for Blend, so a font without that dictionary keeps them
  // too.
  data.weightVector.resize(SizeOf(weights, MultipleMasterData::kMaxMasters));
  ReadReals(weights, data.weightVector);

  const CObjectPtr blend = dictionary["Blend"];
  if (!blend.IsDictionary()) return;
  data.forceBoldThreshold = dictionary["Private"]["ForceBoldThreshold"].GetRealValue();
  ReadReals(dictionary["DesignVector"], data.designVector);

  const CObjectPtr info = dictionary["FontInfo"];
  const CObjectPtr axisTypes = info["BlendAxisTypes"];
  for (int axis = 0; axis < SizeOf(axisTypes, MultipleMasterData::kMaxAxes); ++axis) {
    // The first two points of the axis's map are taken, each a pair of numbers: [[200 0] [800 1]]
    // is stored as 200, 0, 800, 1.
    const CObjectPtr map = info["BlendDesignMap"][axis];
    data.axes.push_back({font.InternGlyphName(NameOf(axisTypes[axis])), map[0][0].GetRealValue(),
                         map[0][1].GetRealValue(), map[1][0].GetRealValue(), map[1][1].GetRealValue()});
  }

  const CObjectPtr positions = info["BlendDesignPositions"];
  // The number of design positions decides how many masters there are, not the number of weights.
  for (int index = 0; index < SizeOf(positions, MultipleMasterData::kMaxMasters); ++index) {
    MultipleMasterData::Master& master = data.masters.emplace_back();
    ReadReals(positions[index], master.position);
    ReadMasterMetrics(master, index, font, blend);
    ReadMasterHints(master, index, font, blend["Private"]);
  }
  // Four masters with two weights, or with none, cannot be blended as given. The call comes last,
  // when the axes and masters are in place.
  if (!data.masters.empty() && data.masters.size() != data.weightVector.size()) font.ComputeWeightVector({});
}

}  // namespace

// The order matters. ReadPrivate settles lenIV before the decoder is made with it, and the masters
// come last because they fall back on the values of the font. Subroutines and glyphs share one
// decoder and so one budget, which the subroutines draw on first. Anything but a dictionary leaves
// the font cleared.
void CPFB::ParseFontDictionary(const CObjectPtr& font) {
  Clear();
  if (!font.IsDictionary()) return;
  ReadFontValues(*this, font);
  ReadFontInfo(*this, font["FontInfo"]);
  ReadPrivate(*this, font["Private"]);

  CCharStringDecoder decoder(m_lenIV);
  // A subroutine that cannot be decoded is stored empty rather than skipped, since charstrings
  // call subroutines by their number.
  for (const CObjectPtr& subr : font["Private"]["Subrs"].Elements()) m_subrs.push_back(decoder.Decode(subr));
  ReadGlyphs(*this, font["CharStrings"], decoder);
  ReadMultipleMaster(*this, font);
}

}  // namespace PFB
