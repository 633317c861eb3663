// SPDX-License-Identifier: Apache-2.0
#include "color/images/bitonal_filter.h"

#include <algorithm>

#include "base/trace.h"

namespace PDF {
namespace {

// Turns 8-bit gray rows into packed 1-bit rows, one per call of DecodeRow. The algorithm decides
// how row m_y is prepared: a plain read, error diffusion over the rows in m_lines, or averages of
// 4 by 4 blocks in m_blockLevels. DecodeRow then asks a predicate for each pixel, packs the
// answers and advances m_y. Rows have to be taken in order, since the diffusion methods find the
// current row already read ahead and altered by the rows above it; Reset goes back to the start.
constexpr int kBlockSize = 4;
constexpr int kWhiteFrom = 128;
constexpr int kThreeLevelGrayFrom = 64;
constexpr int kThreeLevelWhiteFrom = 191;

using TThresholds = int[kBlockSize][kBlockSize];
// Each table holds 0 to 15 once, so level n makes n of 16 cells white. In kBayer successive values
// lie apart, which scatters the dots; in kSpiral they wind outwards from the middle into one
// cluster.
constexpr TThresholds kBayer = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
constexpr TThresholds kSpiral = {{6, 7, 8, 9}, {5, 0, 1, 10}, {4, 3, 2, 11}, {15, 14, 13, 12}};

// 0 to 16, of the sum of `count` gray values.
int ToLevel(int sum, int count = 1) { return (sum + 8 * count) / (16 * count); }

// Level 0 is white nowhere and level 16 everywhere. ToLevel gives 0 for gray 7, 1 for gray 8 and
// 16 for gray 255.
bool Exceeds(int level, const TThresholds& thresholds, int row, int column) {
  return level > thresholds[row % kBlockSize][column % kBlockSize];
}

// What remains once the pixel has become 0 or 255: gray 100 leaves 100, gray 200 leaves -55.
int ErrorOf(int gray) { return gray < kWhiteFrom ? gray : gray - 255; }

// Returns what was handed on: nothing beyond the ends of the line.
int Diffuse(std::span<uint8_t> line, int x, int error) {
  if (x < 0 || x >= std::ssize(line)) return 0;
  // A sum outside 0 to 255 is cut off, yet the full error counts as handed on, so the excess goes
  // to no other pixel.
  line[x] = static_cast<uint8_t>(std::clamp(line[x] + error, 0, 255));
  return error;
}

template <class TIsWhite>
void Pack(std::span<uint8_t> row, int width, TIsWhite isWhite) {
  // The bits are added with OR, highest first, so the row must start as zeros. This also clears
  // the padding after the last pixel.
  std::ranges::fill(row, 0);
  for (int x = 0; x < width; ++x) row[x / 8] |= isWhite(x) << (7 - x % 8);
}

}  // namespace

CConvertToBitonalFilter::CConvertToBitonalFilter(ZEB::CStreamPtr source, const CImageInfo& info,
                                                 TDitheringAlgorithm algorithm)
    : CSampleRowFilter(std::move(source), info), m_algorithm(algorithm) {
  if (info.bitsPerComponent != 8 || !SetOutputFormat(1) || !IsValid()) return;
  // An unknown code would otherwise reach the default branch of DecodeRow and be drawn with the
  // three-level method.
  if (algorithm < TDitheringAlgorithm::eThreshold || algorithm > TDitheringAlgorithm::eAtkinson) {
    ZEB::TraceError("Image Filter", "Convert to bitonal filter: dithering algorithmus %d not implemented.", algorithm);
    m_algorithm = TDitheringAlgorithm::eFloydSteinberg;
  }
}

bool CConvertToBitonalFilter::Reset() {
  m_y = 0;
  m_lines = {};
  return CSampleRowFilter::Reset();
}

// A short read leaves the line as it was.
bool CConvertToBitonalFilter::ReadLine(int y) {
  m_incoming.resize(m_info.width);
  if (m_input->ReadBlock(m_incoming) < m_incoming.size()) return false;
  GetLine(y).swap(m_incoming);
  return true;
}

bool CConvertToBitonalFilter::DecodeRow(std::span<uint8_t> row) {
  // Bound before the row is read: ReadLine swaps the contents of this vector, so the reference
  // then shows the new row.
  const std::vector<uint8_t>& gray = GetLine(m_y);
  // m_y advances after packing, because the ordered predicates use it to find their place in the
  // threshold table.
  const auto emit = [&](bool available, auto isWhite) {
    if (!available) return false;
    Pack(row, m_info.width, isWhite);
    ++m_y;
    return true;
  };
  // The same cut as in ErrorOf, so that each bit matches the error that was spread for it.
  const auto threshold = [&](int x) { return gray[x] >= kWhiteFrom; };

  switch (m_algorithm) {
    case TDitheringAlgorithm::eThreshold:
      return emit(ReadLine(m_y), threshold);
    case TDitheringAlgorithm::eFloydSteinberg:
      return emit(DiffuseFloydSteinberg(), threshold);
    case TDitheringAlgorithm::eAtkinson:
      return emit(DiffuseAtkinson(), threshold);
    case TDitheringAlgorithm::eHalftone:
      return emit(AverageBlocks(), [&](int x) { return Exceeds(m_blockLevels[x / kBlockSize], kBayer, x, m_y); });
    case TDitheringAlgorithm::eBayer:
      return emit(ReadLine(m_y), [&](int x) { return Exceeds(ToLevel(gray[x]), kBayer, m_y, x); });
    default:
      return emit(ReadLine(m_y), [&](int x) {
        // Gray 64 has level 4, which lights the middle 2 by 2 cells of the spiral; gray 190 has
        // level 12.
        return gray[x] >= kThreeLevelWhiteFrom ||
               (gray[x] >= kThreeLevelGrayFrom && Exceeds(ToLevel(gray[x]), kSpiral, m_y, x));
      });
  }
}

bool CConvertToBitonalFilter::DiffuseFloydSteinberg() {
  if (m_y == 0 && !ReadLine(0)) return false;
  // One row is read ahead to receive errors. Where there is none, the current row is still output,
  // as the last.
  m_endOfData = !ReadLine(m_y + 1);
  const std::span<uint8_t> line = GetLine(m_y);
  const std::span<uint8_t> below = m_endOfData ? std::span<uint8_t>() : GetLine(m_y + 1);
  for (int x = 0; x < m_info.width; ++x) {
    const int error = ErrorOf(line[x]);
    // The divisions truncate, so the last neighbour gets the remainder instead of its own
    // sixteenth: an error of 100 gives 43, 18 and 31, then 8. It also gets the share that finds no
    // pixel below left of the first column.
    const int handedOn = Diffuse(line, x + 1, error * 7 / 16) + Diffuse(below, x - 1, error * 3 / 16) +
                         Diffuse(below, x, error * 5 / 16);
    Diffuse(below, x + 1, error - handedOn);
  }
  return true;
}

bool CConvertToBitonalFilter::DiffuseAtkinson() {
  if (m_y == 0 && !ReadLine(0)) return false;
  // Row 0 needs both rows below it. Later rows lack just the second, which takes the slot of the
  // finished row m_y - 1.
  if (m_y > 0 || ReadLine(1)) ReadLine(m_y + 2);
  // Rows ahead that the source did not deliver keep what they held, so only the height ends the image.
  m_endOfData = m_y + 1 >= m_info.height;

  // Rows that the source has never delivered are black.
  for (std::vector<uint8_t>& line : m_lines) line.resize(m_info.width);
  const auto lineAt = [this](int y) { return y == m_y || y < m_info.height ? GetLine(y) : std::span<uint8_t>(); };
  const std::span<uint8_t> line = lineAt(m_y), below = lineAt(m_y + 1), twoBelow = lineAt(m_y + 2);
  for (int x = 0; x < m_info.width; ++x) {
    const int error = ErrorOf(line[x]), share = error / 8;
    for (const int neighbour : {x + 1, x + 2}) Diffuse(line, neighbour, share);
    for (const int neighbour : {x - 1, x, x + 1}) Diffuse(below, neighbour, share);
    // Three quarters of the error are spread in all, and this pixel evens out the rounding: an
    // error of 100 gives five shares of 12 and then 15, together 75.
    Diffuse(twoBelow, x, 3 * error / 4 - 5 * share);
  }
  return true;
}

bool CConvertToBitonalFilter::AverageBlocks() {
  // The levels serve four output rows, so the source is read at the first of them only. Slot 0
  // takes each row in turn, as just the sums are kept; a block cut short by the end of the source
  // is averaged over the rows it got.
  if (m_y % kBlockSize == 0) {
    m_blockLevels.assign((m_info.width + kBlockSize - 1) / kBlockSize, 0);
    int rows = 0;
    for (; rows < kBlockSize && ReadLine(0); ++rows) {
      for (int x = 0; x < m_info.width; ++x) m_blockLevels[x / kBlockSize] += GetLine(0)[x];
    }
    if (rows == 0) return false;
    for (int block = 0; block < std::ssize(m_blockLevels); ++block) {
      // The last block may be narrower: a width of 10 makes 3 blocks, the last with 2 columns.
      const int columns = std::min(kBlockSize, m_info.width - block * kBlockSize);
      m_blockLevels[block] = ToLevel(m_blockLevels[block], rows * columns);
    }
  }
  m_endOfData = m_y + 1 == m_info.height;
  return true;
}

}  // namespace PDF
