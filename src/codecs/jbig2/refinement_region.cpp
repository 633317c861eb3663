// SPDX-License-Identifier: Apache-2.0
#include "codecs/jbig2/refinement_region.h"

#include <utility>

namespace JBIG2 {
namespace {

constexpr int kMaxContextBits = 13;
// T.88, Figure 14: in both templates, only the reference pixel in the centre is set.
constexpr uint32_t kTypicalContext = 0b000'010'000;

// The three by three pixels around a place that moves along a row, in reading order from the highest bit.
class CNeighbourhood {
 public:
  // Starts left of (x, y).
  CNeighbourhood(const CBitmap& bitmap, int64_t x, int64_t y) : m_bitmap(bitmap), m_right(x - 2), m_y(y) {
    MoveRight();
    MoveRight();
  }

  uint32_t MoveRight() {
    ++m_right;
    m_pixels = (m_pixels << 1 & 0b110'110'110) | m_bitmap.GetPixel(m_right, m_y - 1) << 6 |
               m_bitmap.GetPixel(m_right, m_y) << 3 | m_bitmap.GetPixel(m_right, m_y + 1);
    return m_pixels;
  }

 private:
  const CBitmap& m_bitmap;
  int64_t m_right;
  int64_t m_y;
  uint32_t m_pixels = 0;
};

void DecodeRow(CBitmap& bitmap, int32_t y, bool isTypical, const CReference& reference,
               const CRefinementTemplate& neighbours, CArithmeticDecoder& decoder, TContexts& contexts) {
  constexpr uint32_t kAllBlack = 0b111'111'111;
  const int64_t referenceY = y - reference.y;
  CNeighbourhood neighbourhood(reference.bitmap, -reference.x, referenceY);
  uint32_t above = bitmap.GetPixel(0, y - 1);
  uint32_t pixel = 0;

  for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
    uint32_t around = neighbourhood.MoveRight();
    above = (above << 1 & 0b110) | bitmap.GetPixel(x + 1, y - 1);

    if (isTypical && (around == 0 || around == kAllBlack)) {
      pixel = around & 1;
    } else if (neighbours.number == 0) {
      // T.88, Figure 12: the adaptive pixels stand in for the top left neighbours.
      const auto [own, other] = std::pair(neighbours.adaptivePixel, neighbours.adaptiveReferencePixel);
      around = (around & 0b011'111'111) | reference.bitmap.GetPixel(x - reference.x + other.x, referenceY + other.y)
                                              << 8;
      const uint32_t adapted = (above & 0b011) | bitmap.GetPixel(x + own.x, y + own.y) << 2;
      pixel = decoder.Decode(contexts[adapted << 10 | pixel << 9 | around]);
    } else {
      // T.88, Figure 13.
      pixel = decoder.Decode(contexts[above << 10 | pixel << 9 | (around & 0b010'111'011)]);
    }
    if (pixel) bitmap.SetPixel(x, y);
  }
}

}  // namespace

TContexts CRefinementTemplate::CreateContexts() { return TContexts(size_t{1} << kMaxContextBits); }

void DecodeRefinementRegion(CBitmap& bitmap, const CReference& reference, const CRefinementTemplate& neighbours,
                            CArithmeticDecoder& decoder, TContexts& contexts) {
  bool isTypical = false;
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
    if (neighbours.typicalPrediction) isTypical ^= decoder.Decode(contexts[kTypicalContext]) != 0;
    DecodeRow(bitmap, y, isTypical, reference, neighbours, decoder, contexts);
  }
}

}  // namespace JBIG2
