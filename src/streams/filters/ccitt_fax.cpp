// SPDX-License-Identifier: Apache-2.0
#include "streams/filters/ccitt_fax.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "base/checked_size.h"
#include "base/error_context.h"
#include "codecs/fax/codes.h"
#include "codecs/fax/row_decoder.h"
#include "codecs/fax/row_encoder.h"

namespace ZEB {
namespace {

using FAX::RowEnd;

// From this K on only the first rows carry a tag bit, and the width may be left to be measured.
constexpr int32_t kMinSparseTagK = 1100;
constexpr int64_t kSparseTagRows = 2;

CCCITTFaxParameters NormalizeForEncoding(CCCITTFaxParameters parameters) {
  if (parameters.k < 0) {
    parameters.byteAlignedRows = false;
    parameters.endOfLine = false;
  }
  return parameters;
}

CCCITTFaxParameters NormalizeForDecoding(CCCITTFaxParameters parameters) {
  parameters = NormalizeForEncoding(parameters);
  if (!parameters.endOfLine) parameters.damagedRowsBeforeError = 0;
  if (parameters.endOfBlock || parameters.rows < 0) parameters.rows = 0;
  return parameters;
}

size_t RowSizeOf(const CCCITTFaxParameters& parameters) { return CheckedRowBytes(parameters.columns).value_or(0); }

FAX::BitOrder BitOrderOf(const CCCITTFaxParameters& parameters) {
  return parameters.reversedBitOrder ? FAX::BitOrder::LowFirst : FAX::BitOrder::HighFirst;
}

FAX::Color ColorOfOnes(const CCCITTFaxParameters& parameters) {
  return parameters.blackIs1 ? FAX::Color::Black : FAX::Color::White;
}

int CountBlockEndLines(const CCCITTFaxParameters& parameters) {
  if (!parameters.endOfBlock) return 0;
  return parameters.k < 0 ? FAX::kEndOfBlockLength : FAX::kReturnToControlLength;
}

}  // namespace

// One pass over the encoded data: what lies between the rows, and what to do about damage.
class CCCITTFaxDecodeFilter::CPageDecoder {
 public:
  CPageDecoder(CBufferedInputStream& input, const CCCITTFaxParameters& parameters, IErrorContext* errorContext)
      : m_parameters(parameters),
        m_errorContext(errorContext),
        m_reader(
            [&input] {
              const std::span<const uint8_t> piece = input.Peek();
              input.Advance(piece.size());
              return piece;
            },
            BitOrderOf(parameters)),
        m_reference(parameters.columns),
        m_row(parameters.columns) {}

  size_t GetConsumedSize() const { return m_reader.GetConsumedSize(); }

  // The width of a first row that is coded one-dimensionally, else 0.
  int32_t MeasureWidth() {
    if (!StartRow() || !m_reader.ReadBit()) return 0;
    int64_t width = 0;
    for (auto color = FAX::Color::White; const auto run = ReadRun(m_reader, color); color = Opposite(color)) {
      width += *run;
    }
    return std::in_range<int32_t>(width) ? static_cast<int32_t>(width) : 0;
  }

  bool DecodeRow(std::span<uint8_t> pixels) {
    if (m_hasEnded || (m_parameters.rows != 0 && m_rowCount == m_parameters.rows)) return false;
    if (m_parameters.encodedByteAlign && !m_parameters.endOfLine) AlignRowStart();
    if (!StartRow()) return false;

    const bool isResynchronized = IsOneDimensional() ? DecodeRuns() : DecodeModes();
    if (m_row.IsOverlong()) ZEB::ReportError(m_errorContext, ZEB_ERROR_CCITT_LINE);
    if (!m_row.HasRuns() && !isResynchronized) return false;
    if (m_parameters.byteAlignedRows && !m_parameters.endOfLine) m_reader.AlignToByte();

    m_row.FillWithWhite();
    m_row.Pack(pixels, ColorOfOnes(m_parameters));
    std::swap(m_reference, m_row);
    ++m_rowCount;
    m_linesSinceRow = 0;
    return true;
  }

  void SkipClosingLines() {
    for (; m_linesSinceRow < CountBlockEndLines(m_parameters); ++m_linesSinceRow) {
      if (IsAtEndOfLine(m_reader) && SkipEndOfLine(m_reader) && m_parameters.k > 0) m_reader.ReadBit();
    }
  }

 private:
  // ISO 32000-1, 7.4.6: the filter accepts EOLs even where EndOfLine does not promise them. Fill bits in front of an
  // EOL make it end on a byte boundary, as TIFF writes them, or put its last bit first in a byte; the row starts after
  // the EOL, which aligning would cut. Only data that have shown an EOL are read so: without EOLs, the zeros that
  // follow the fill belong to the first code of the aligned row (the make-up codes of 1792 and more begin with seven).
  void AlignRowStart() {
    if (!m_hasMetEndOfLine) return m_reader.AlignToByte();
    constexpr int kLookahead = 32;
    constexpr int kEndOfLineZeros = FAX::kEndOfLine.length - 1;
    const int zeros = std::countl_zero(m_reader.Peek(kLookahead));
    const int oneFromBoundary = zeros - m_reader.GetBitsLeftInByte();
    const bool isAtByteEdge = (oneFromBoundary + 1) % 8 == 0 || oneFromBoundary % 8 == 0;
    if (zeros >= kEndOfLineZeros && zeros < kLookahead && isAtByteEdge) {
      m_reader.Drop(zeros - kEndOfLineZeros);
    } else {
      m_reader.AlignToByte();
    }
  }

  // Consumes an EOL in front of the row. False at the end of the page or of the data.
  bool StartRow() {
    if (!IsAtEndOfLine(m_reader)) return !m_parameters.endOfLine || m_reader.Has(FAX::kEndOfLine.length);
    ++m_linesSinceRow;
    m_hasMetEndOfLine = true;
    return SkipEndOfLine(m_reader) && !m_reader.IsAt(FAX::kEndOfLine);
  }

  bool IsOneDimensional() {
    if (m_parameters.k <= 0) return m_parameters.k == 0;
    return (m_parameters.k < kMinSparseTagK || m_rowCount < kSparseTagRows) && m_reader.ReadBit();
  }

  // These two return whether the row was damaged and the data go on after it.
  bool DecodeRuns() {
    const RowEnd end = DecodeRow1D(m_reader, m_row);
    if (end != RowEnd::InvalidCode && end != RowEnd::UnsupportedExtension) return NoteEnd(end);
    if (m_damagedRowCount++ == m_parameters.damagedRowsBeforeError) {
      ZEB::ReportError(m_errorContext, end == RowEnd::InvalidCode ? ZEB_ERROR_CCITT_HUF1D : ZEB_ERROR_CCITT_1DEXT);
    }
    return FindEndOfLine(m_reader);
  }

  bool DecodeModes() {
    const RowEnd end = DecodeRow2D(m_reader, m_reference, m_row);
    if (end == RowEnd::UnsupportedExtension) ZEB::ReportError(m_errorContext, ZEB_ERROR_CCITT_2DEXT);
    if (end != RowEnd::InvalidCode) return NoteEnd(end);
    ZEB::ReportError(m_errorContext, ZEB_ERROR_CCITT_HUF2D);
    // The only EOLs of Group 4 are those that close the page.
    return FindEndOfLine(m_reader) && m_parameters.k > 0;
  }

  bool NoteEnd(RowEnd end) {
    m_hasEnded = end == RowEnd::EndOfData || end == RowEnd::InvalidHorizontalRun;
    return false;
  }

  const CCCITTFaxParameters m_parameters;
  IErrorContext* m_errorContext;
  FAX::CBitReader m_reader;
  FAX::CRow m_reference;
  FAX::CRow m_row;
  int64_t m_rowCount = 0;
  int64_t m_damagedRowCount = 0;
  int m_linesSinceRow = 0;
  bool m_hasMetEndOfLine = false;
  bool m_hasEnded = false;
};

CCCITTFaxDecodeFilter::CCCITTFaxDecodeFilter(CStreamPtr source, const CCCITTFaxParameters& parameters,
                                             IErrorContext* errorContext)
    : CRowDecodeFilter(std::move(source), errorContext), m_parameters(NormalizeForDecoding(parameters)) {
  if (m_parameters.columns == 0 && m_parameters.k >= kMinSparseTagK) {
    m_parameters.columns = CPageDecoder(*m_input, m_parameters, m_errorContext).MeasureWidth();
    m_input->Reset();
  }
  SetRowSize(RowSizeOf(m_parameters));
  m_page = std::make_unique<CPageDecoder>(*m_input, m_parameters, m_errorContext);
}

CCCITTFaxDecodeFilter::~CCCITTFaxDecodeFilter() = default;

bool CCCITTFaxDecodeFilter::SkipToEnd() {
  m_endOfData = true;
  m_page->SkipClosingLines();
  // The bit reader looks ahead.
  m_input->Seek(static_cast<int64_t>(m_page->GetConsumedSize()));
  return true;
}

int64_t CCCITTFaxDecodeFilter::GetLength() const {
  return m_parameters.rows == 0 ? kUnknownLength : static_cast<int64_t>(GetRowSize()) * m_parameters.rows;
}

bool CCCITTFaxDecodeFilter::Reset() {
  m_page = std::make_unique<CPageDecoder>(*m_input, m_parameters, m_errorContext);
  return CRowDecodeFilter::Reset();
}

size_t CCCITTFaxDecodeFilter::GetBlockSize() const {
  return GetRowBlockSize(GetRowSize(), static_cast<uint64_t>(m_parameters.rows));
}

bool CCCITTFaxDecodeFilter::DecodeRow(std::span<uint8_t> row) { return m_page->DecodeRow(row); }

// Encodes rows with what stands between and after them.
class CCCITTFaxEncodeFilter::CPageEncoder {
 public:
  CPageEncoder(CBufferedOutputStream& output, const CCCITTFaxParameters& parameters)
      : m_output(output),
        m_parameters(parameters),
        m_writer(BitOrderOf(parameters)),
        m_reference(parameters.columns),
        m_row(parameters.columns) {}

  void EncodeRow(std::span<const uint8_t> pixels) {
    std::swap(m_reference, m_row);
    m_row.Unpack(pixels, ColorOfOnes(m_parameters));
    Align();
    if (m_parameters.endOfLine) m_writer.Write(FAX::kEndOfLine);

    const int32_t k = m_parameters.k;
    const bool isOneDimensional = k == 0 || (k > 0 && m_rowCount % k == 0);
    if (k > 0) m_writer.Write(isOneDimensional ? FAX::kOneDimensionalTag : FAX::kTwoDimensionalTag);
    if (isOneDimensional) {
      EncodeRow1D(m_writer, m_row);
    } else {
      EncodeRow2D(m_writer, m_reference, m_row);
    }
    ++m_rowCount;
    PassOnBytes();
  }

  void EndPage() {
    Align();
    const int lineCount = std::max(CountBlockEndLines(m_parameters), m_parameters.endOfLine ? 1 : 0);
    for (int i = 0; i < lineCount; ++i) {
      m_writer.Write(FAX::kEndOfLine);
      if (m_parameters.k > 0) m_writer.Write(FAX::kOneDimensionalTag);
    }
    m_writer.PadTo();
    PassOnBytes();
  }

 private:
  void Align() {
    constexpr int kOffsetOfAlignedLine = 16 - FAX::kEndOfLine.length;
    if (m_parameters.byteAlignedRows && m_parameters.endOfLine) {
      m_writer.PadTo(kOffsetOfAlignedLine);
    } else if (m_parameters.byteAlignedRows || m_parameters.encodedByteAlign) {
      m_writer.PadTo();
    }
  }

  void PassOnBytes() {
    m_output.Write(m_writer.GetBytes());
    m_writer.GetBytes().clear();
  }

  CBufferedOutputStream& m_output;
  const CCCITTFaxParameters m_parameters;
  FAX::CBitWriter m_writer;
  FAX::CRow m_reference;
  FAX::CRow m_row;
  int64_t m_rowCount = 0;
};

CCCITTFaxEncodeFilter::CCCITTFaxEncodeFilter(CStreamPtr target, const CCCITTFaxParameters& parameters,
                                             IErrorContext* errorContext)
    : CBufferedEncodeFilter(std::move(target), errorContext),
      m_parameters(NormalizeForEncoding(parameters)),
      m_rowSize(RowSizeOf(m_parameters)),
      m_page(std::make_unique<CPageEncoder>(*m_output, m_parameters)) {}

CCCITTFaxEncodeFilter::~CCCITTFaxEncodeFilter() { Finish(); }

size_t CCCITTFaxEncodeFilter::GetBlockSize() const {
  return GetRowBlockSize(m_rowSize, static_cast<uint64_t>(std::max(m_parameters.rows, 0)));
}

size_t CCCITTFaxEncodeFilter::Write(std::span<const uint8_t> data) {
  if (!CanWrite()) return 0;
  size_t count = 0;
  for (; data.size() - count >= m_rowSize; count += m_rowSize) m_page->EncodeRow(data.subspan(count, m_rowSize));
  return Consumed(count);
}

bool CCCITTFaxEncodeFilter::OnFinish() {
  m_page->EndPage();
  return true;
}

}  // namespace ZEB
