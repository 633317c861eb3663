// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fonts/formats/truetype/ttf.h"

struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace Support {

std::string LiberationSans();

// Both fail the test when they fail.
std::unique_ptr<TTF::CTTF> ReadTTF(const std::string& bytes, TTF::GlyphCheck check = TTF::GlyphCheck::Decode,
                                   std::u16string_view face = {});
std::string WriteTTF(TTF::CTTF& font);

testing::AssertionResult PassesSanitizer(const std::string& font);

// A font file as FreeType sees it, in font units.
class CSfntJudge {
 public:
  struct CShape {
    bool operator==(const CShape&) const = default;

    long advance = 0;
    std::vector<long> points;  // x, y and kind of each.
  };

  // Throws if FreeType refuses the font.
  explicit CSfntJudge(std::string bytes, int face = 0);
  CSfntJudge(const CSfntJudge&) = delete;
  ~CSfntJudge();

  int GetGlyphCount() const;
  CShape GetShape(int glyph) const;
  // The exact bounds of the outline: left, bottom, right, top.
  std::vector<double> Measure(int glyph) const;
  int FindGlyph(const char* name) const;
  // Empty when there is no such subtable.
  std::map<uint32_t, int> GetCMap(TTF::CEncodingID id) const;
  // The glyphs that looking each code up gives, as drawing does, without those that give glyph 0.
  std::map<uint32_t, int> LookUp(TTF::CEncodingID id, uint32_t first, uint32_t last) const;

 private:
  bool SelectCMap(TTF::CEncodingID id) const;

  std::string m_bytes;
  FT_LibraryRec_* m_library = nullptr;
  FT_FaceRec_* m_face = nullptr;
};

testing::AssertionResult HaveEqualGlyphs(const CSfntJudge& a, const CSfntJudge& b);

}  // namespace Support
