// SPDX-License-Identifier: Apache-2.0
#include "imaging/codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "base/bit_writer.h"
#include "base/bytes.h"
#include "base/checked_size.h"
#include "base/error.h"
#include "base/scoped_value.h"
#include "imaging/sample_rows.h"
#include "streams/buffer_stream.h"
#include "streams/buffered_input_stream.h"

namespace PDF {
namespace {

constexpr double kMinResolution = 12;

// A page that a file declares beyond the allocation cap is refused before its memory is asked for (SetRowLayout), and
// so are the other sizes that it dictates. Memory that the system refuses within the cap says nothing of the file: it
// ends the work with the out-of-memory error, as the library's own allocations do.
template <typename Operation>
bool WithinMemory(Operation operation) {
  try {
    return operation();
  } catch (const std::bad_alloc&) {
    throw ZEB::GetOutOfMemoryError();
  }
}

ZEB::CStreamPtr ToStream(std::vector<uint8_t> bytes) { return ZEB::MakeObject<ZEB::CBufferStream>(std::move(bytes)); }

std::vector<uint8_t> MaskColorKey(std::span<const uint8_t> indices, size_t width, uint8_t key) {
  ZEB::CBitWriter mask;
  for (; !indices.empty(); indices = indices.subspan(width)) {
    for (const uint8_t index : indices.first(width)) mask.WriteBit(index == key);
    mask.AlignToByte();
  }
  return mask.TakeData();
}

bool IsWritable(const CImageDescription& page) {
  const auto depth = static_cast<unsigned>(page.bitsPerComponent);
  const unsigned maxDepth = page.colorType == TColorType::eIndexed ? 8 : 16;
  return std::has_single_bit(depth) && depth <= maxDepth && page.components == GetComponentCount(page.colorType);
}

// The histogram of a radiograph, in 65536 pixels, and how far each of its bins may stray, from level 10 to level 254.
// The first three values of each table are fixed; the others are the library's own reference values, the mean of
// those three.
constexpr int kFirstReferenceLevel = 10;
constexpr int kLastReferenceLevel = 254;
constexpr size_t kReferenceBins = kLastReferenceLevel - kFirstReferenceLevel + 1;

constexpr std::array<double, kReferenceBins> ContinueWithMean(std::array<double, 3> given) {
  std::array<double, kReferenceBins> table{};
  const double mean = (given[0] + given[1] + given[2]) / 3;
  table.fill(mean);
  std::ranges::copy(given, table.begin());
  return table;
}

constexpr std::array<double, kReferenceBins> kReferenceCounts = ContinueWithMean({139.3684, 148.8421, 143.3158});
constexpr std::array<double, kReferenceBins> kTolerances = ContinueWithMean({0.692, 0.693, 0.804});

constexpr int kLevels = 256;
constexpr uint64_t kNormalTotal = 65536;
constexpr int kLeastStretchedRange = 3;
constexpr double kRadiographScoreLimit = 25000;
constexpr uint8_t kMaxGrayDeviation = 3;

using THistogram = std::array<uint64_t, kLevels>;

// The counts scaled to kNormalTotal, each cumulative count rounded half up, so that the bins add up to it exactly.
THistogram Normalize(const THistogram& counts) {
  uint64_t total = 0;
  for (const uint64_t count : counts) total += count;
  THistogram bins{};
  if (total == 0) return bins;
  unsigned __int128 cumulative = 0;
  uint64_t previous = 0;
  for (int i = 0; i < kLevels; ++i) {
    cumulative += counts[i];
    const auto scaled = static_cast<uint64_t>((2 * cumulative * kNormalTotal + total) / (2 * total));
    bins[i] = scaled - previous;
    previous = scaled;
  }
  return bins;
}

// Moves the levels from the lowest to the highest occupied one linearly onto 0 to 255, each to the nearest level (half
// up), as if the pixels had been stretched and counted again.
THistogram Stretch(const THistogram& bins) {
  const auto occupied = [](uint64_t count) { return count != 0; };
  const auto low = static_cast<int>(std::ranges::find_if(bins, occupied) - bins.begin());
  if (low == kLevels) return bins;
  const int high = kLevels - 1 - static_cast<int>(std::find_if(bins.rbegin(), bins.rend(), occupied) - bins.rbegin());
  const int range = high - low;
  if (range < kLeastStretchedRange) return bins;
  THistogram stretched{};
  for (int i = low; i <= high; ++i) stretched[(2 * (i - low) * (kLevels - 1) + range) / (2 * range)] += bins[i];
  return stretched;
}

// Low for a histogram near the reference and for black or white pixels; levels 2 to 9 raise it, level 1 is not counted.
double ScoreHistogram(const THistogram& bins) {
  double score = 0;
  for (int i = 2; i < kFirstReferenceLevel; ++i) score += 5.0 * static_cast<double>(bins[i]);
  score -= 25.0 * static_cast<double>(bins[0]) + 20.0 * static_cast<double>(bins[kLevels - 1]);
  for (size_t i = 0; i < kReferenceBins; ++i) {
    const double count = static_cast<double>(bins[kFirstReferenceLevel + i]);
    score += std::abs(kReferenceCounts[i] - count) / kTolerances[i];
  }
  return score;
}

}  // namespace

bool CCodec::MatchesRadiographHistogram() {
  if (m_currentPage < 1) return false;
  if (m_radiographHistogram) return *m_radiographHistogram;
  const CImageDescription& page = m_description;
  const bool isGray = page.colorType == TColorType::eGray && page.components == 1;
  const bool isRGB = page.colorType == TColorType::eRGB && page.components == 3;
  if (page.bitsPerComponent != 8 || (!isGray && !isRGB)) return false;
  const auto pixelSize = static_cast<size_t>(page.components);
  THistogram counts{};
  std::vector<uint8_t> row(m_rowBytes);
  bool matches = WithinMemory([&] {
    for (int y = 0; y < page.height; ++y) {
      if (!ReadRow(y, row)) return false;
      for (size_t x = 0; x < static_cast<size_t>(page.width); ++x) {
        const uint8_t* pixel = &row[x * pixelSize];
        if (isRGB) {
          const auto [least, most] = std::minmax({pixel[0], pixel[1], pixel[2]});
          if (most - least > kMaxGrayDeviation) return false;
        }
        ++counts[pixel[0]];
      }
    }
    return true;
  });
  matches = matches && ScoreHistogram(Stretch(Normalize(counts))) < kRadiographScoreLimit;
  m_radiographHistogram = matches;
  return matches;
}

bool CCodec::Open(const ZEB::CStreamPtr& stream) {
  Close();
  if (!stream || !stream->Reset()) return false;
  m_input = stream;
  if (WithinMemory([this] { return OpenReader(); })) return true;
  Close();
  return false;
}

bool CCodec::SelectPage(int page) {
  if (!m_input || page < 1 || page > m_pageCount) return false;
  if (page == m_currentPage) return true;
  m_currentPage = 0;
  ReleaseBuffers();
  if (!WithinMemory([&] { return LoadPage(page); })) return false;
  m_currentPage = page;
  return true;
}

bool CCodec::Close() {
  if (!m_input && !m_output) return false;
  // The codec is closed also where the format's close throws, so that a later close, as a destructor's, does nothing
  // and the first error stays the one reported.
  const ZEB::CScopeExit closed([this] {
    m_input = m_output = nullptr;
    m_currentPage = kNoPage;
    m_pageCount = 0;
    m_isWritingPage = false;
    ReleaseBuffers();
  });
  return WithinMemory([this] { return CloseFormat(); }) && !(m_output && m_output->HasWriteFailed());
}

void CCodec::CloseOnDestruction() noexcept {
  try {
    Close();
  } catch (...) {
  }
}

bool CCodec::HasRow(int row, size_t bufferSize) const {
  return row >= 0 && row < m_description.height && bufferSize >= m_rowBytes;
}

bool CCodec::GetRow(int row, std::span<uint8_t> buffer) {
  return m_currentPage >= 1 && HasRow(row, buffer.size()) && ReadRow(row, buffer.first(m_rowBytes));
}

ZEB::CStreamPtr CCodec::GetSamples() {
  if (m_samples || m_currentPage < 1) return m_samples;
  WithinMemory([this] {
    m_samples = GetEncodedStream();
    if (m_samples) return true;
    m_unreadRows = 0;
    m_description.compression = TImageCompression::eNone;
    HasAlpha(m_description.colorType) ? AssembleSamplesAndAlpha() : AssembleSamples();
    return true;
  });
  return m_samples;
}

void CCodec::AssembleSamples() {
  std::vector<uint8_t> samples(m_rowBytes * m_description.height);
  // One buffer serves every row, so that a row that cannot be read keeps what the buffer held.
  std::vector<uint8_t> row(m_rowBytes);
  for (int y = 0; y < m_description.height; ++y) {
    m_unreadRows += ReadRow(y, row) ? 0 : 1;
    std::ranges::copy(row, samples.begin() + y * m_rowBytes);
  }
  if (m_description.colorKey) m_colorKeyMask = ToStream(MaskColorKey(samples, m_rowBytes, *m_description.colorKey));
  m_samples = ToStream(std::move(samples));
}

// Every codec delivers pages with alpha in whole bytes.
void CCodec::AssembleSamplesAndAlpha() {
  const size_t pixels = static_cast<size_t>(m_description.width) * m_description.height;
  const size_t alphaSize = m_description.bitsPerComponent / 8;
  const size_t colorSize = (m_description.components - 1) * alphaSize;
  std::vector<uint8_t> colors(pixels * colorSize);
  std::vector<uint8_t> alpha(pixels * alphaSize);
  std::vector<uint8_t> row(m_rowBytes);

  auto nextColor = colors.begin();
  auto nextAlpha = alpha.begin();
  for (int y = 0; y < m_description.height; ++y) {
    m_unreadRows += ReadRow(y, row) ? 0 : 1;
    for (auto pixel = row.begin(); pixel != row.end(); pixel += colorSize + alphaSize) {
      nextColor = std::copy_n(pixel, colorSize, nextColor);
      nextAlpha = std::copy_n(pixel + colorSize, alphaSize, nextAlpha);
    }
  }
  const bool isOpaque = std::ranges::all_of(alpha, [](uint8_t byte) { return byte == kMaxSample; });
  if (!isOpaque) m_alphaMask = ToStream(std::move(alpha));
  m_samples = ToStream(std::move(colors));
}

bool CCodec::OpenForWriting(const ZEB::CStreamPtr& stream) {
  Close();
  if (!ZEB::IsUsable(stream)) return false;
  m_output = stream;
  if (OpenWriter()) return true;
  Close();
  return false;
}

bool CCodec::StartPage(const CImageDescription& page) {
  if (!m_output || m_isWritingPage || !IsWritable(page)) return false;
  m_description = page;
  m_isWritingPage = SetRowLayout() && WithinMemory([this] { return BeginPage(); });
  return m_isWritingPage;
}

bool CCodec::PutRow(int row, std::span<const uint8_t> data) {
  return m_isWritingPage && HasRow(row, data.size()) &&
         WithinMemory([&] { return WriteRow(row, data.first(m_rowBytes)); });
}

bool CCodec::FinishPage() {
  if (!std::exchange(m_isWritingPage, false)) return false;
  const bool written = WithinMemory([this] { return EndPage(); });
  ++m_pageCount;
  return written;
}

bool CCodec::SetRowLayout() {
  const CImageDescription& page = m_description;
  m_rowBytes = ZEB::CheckedRowBytes(page.width, page.components, page.bitsPerComponent).value_or(0);
  return ZEB::CheckedAllocationSize(m_rowBytes, page.height).value_or(0) != 0;
}

void CCodec::ReleaseBuffers() {
  m_samples = m_colorKeyMask = m_alphaMask = nullptr;
  m_radiographHistogram.reset();
  m_description = {};
  m_rowBytes = 0;
}

ZEB::CStreamPtr CCodec::GetUnbufferedInput() const {
  const auto buffered = ZEB::DynamicCast<ZEB::CBufferedInputStream>(m_input);
  return buffered && buffered->GetWrappedStream() ? buffered->GetWrappedStream() : m_input;
}

double CCodec::PlausibleResolution(double dotsPerInch) {
  return dotsPerInch >= kMinResolution ? dotsPerInch : kDefaultResolution;
}

bool CCodec::ContinuesWith(const ZEB::CStreamPtr& stream, std::string_view signature) {
  std::vector<uint8_t> found(signature.size());
  return stream->ReadBlock(found) == found.size() && ZEB::AsText(found) == signature;
}

}  // namespace PDF
