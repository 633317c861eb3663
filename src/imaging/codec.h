// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "imaging/image_description.h"
#include "streams/stream.h"

namespace ZEB {
class IErrorContext;
}

namespace PDF {

// Reads or writes an image file of some format, page by page, in one description and one sample layout: rows from the
// top, each starting at a byte boundary, components interleaved with alpha last and the most significant bit first.
// Every failure is a false or null answer, but for memory that the system refuses, which throws the out-of-memory
// error.
class CCodec {
 public:
  // In dots per inch, where a file has no plausible resolution.
  static constexpr double kDefaultResolution = 96;

  // The codec for the format that the stream begins with; null if there is none.
  static std::unique_ptr<CCodec> Create(ZEB::IErrorContext* errorContext, const ZEB::CStreamPtr& stream);

  CCodec(const CCodec&) = delete;
  CCodec& operator=(const CCodec&) = delete;
  virtual ~CCodec() = default;

  // "JPEG", "JPEG2000", "TIFF", "BMP", "DIB", "PNG", "GIF", "JBIG2" or "PBM".
  virtual std::string_view GetFormatName() const = 0;
  // Whether a rewound stream begins like a file of this format.
  virtual bool Probe(const ZEB::CStreamPtr& stream) = 0;

  // Both take effect when a page is selected. Unless a codec is told otherwise, it offers no encoded data.
  void SetDecodeOnly(bool decodeOnly) { m_decodeOnly = decodeOnly; }
  void SetUnpackSubByte(bool unpack) { m_unpackSubByte = unpack; }

  bool Open(const ZEB::CStreamPtr& stream);
  int GetPageCount() const { return m_pageCount; }
  // Counted from 1.
  bool SelectPage(int page);
  // False if nothing was open, or a written file is incomplete.
  bool Close();

  // All that follows is of the selected page.
  const CImageDescription& GetDescription() const { return m_description; }
  size_t GetRowBytes() const { return m_rowBytes; }
  // Some formats deliver their rows only in order; row 0 starts over.
  bool GetRow(int row, std::span<uint8_t> buffer);
  // The data still compressed, where the codec can hand them over.
  ZEB::CStreamPtr GetEncodedStream() { return m_decodeOnly || m_currentPage < 1 ? nullptr : GetEncodedData(); }
  // Without alpha; encoded if the description says so. What could not be read is zero.
  ZEB::CStreamPtr GetSamples();
  bool HasReadError() const { return m_unreadRows != 0; }
  int CountUnreadRows() const { return m_unreadRows; }
  // One bit per pixel, set where it is transparent; null without a colour key.
  ZEB::CStreamPtr GetColorKeyMask() { return GetSamples() ? m_colorKeyMask : nullptr; }
  // As deep as the samples; null if the page is opaque.
  ZEB::CStreamPtr GetAlphaMask() { return GetSamples() ? m_alphaMask : nullptr; }
  // Whether the page is a grey image that looks like a radiograph. It may read the page's rows.
  virtual bool IsRadiograph() { return false; }

  // For each page: StartPage, PutRow for every row from the top, FinishPage. Close completes the file.
  bool OpenForWriting(const ZEB::CStreamPtr& stream);
  // The description's compression is a wish.
  bool StartPage(const CImageDescription& page);
  bool PutRow(int row, std::span<const uint8_t> data);
  bool FinishPage();

 protected:
  // For the destructors of codecs that hold what a close must finish or release. A close that no one asked for has no
  // one to tell that it failed, nor that memory ran out.
  void CloseOnDestruction() noexcept;

  static constexpr double kMetresPerInch = 0.0254;
  static constexpr double kInchesPerMetre = 39.37007874015748;

  explicit CCodec(ZEB::IErrorContext* errorContext) : m_errorContext(errorContext) {}

  // From m_input, which is rewound. Sets m_pageCount.
  virtual bool OpenReader() = 0;
  // Fills the description and calls SetRowLayout.
  virtual bool LoadPage(int page) = 0;
  // The row exists, and the buffer has its size. So it is for WriteRow. False where the row could not be read whole;
  // what the buffer then holds is taken as the row.
  virtual bool ReadRow(int row, std::span<uint8_t> buffer) = 0;
  virtual ZEB::CStreamPtr GetEncodedData() { return {}; }

  // To m_output. m_pageCount is the number of pages finished.
  virtual bool OpenWriter() { return true; }
  virtual bool BeginPage() = 0;
  virtual bool WriteRow(int row, std::span<const uint8_t> data) = 0;
  virtual bool EndPage() = 0;

  // Drops the format's own state. A codec that has work to do here calls Close in its destructor.
  virtual bool CloseFormat() = 0;

  // Derives m_rowBytes from the description; false if a dimension is not positive or the page cannot fit in memory.
  bool SetRowLayout();
  // Drops the result streams and the description.
  void ReleaseBuffers();
  // The stream beneath m_input if that only buffers it.
  ZEB::CStreamPtr GetUnbufferedInput() const;
  static double PlausibleResolution(double dotsPerInch);
  // Whether the selected page, 8-bit gray or 8-bit RGB whose components lie within 3 of each other, has the histogram
  // of a radiograph. Any other page does not. The rows are read once for each selected page.
  bool MatchesRadiographHistogram();
  // Whether the next bytes of the stream are these.
  static bool ContinuesWith(const ZEB::CStreamPtr& stream, std::string_view signature);

  ZEB::IErrorContext* const m_errorContext;
  ZEB::CStreamPtr m_input;
  ZEB::CStreamPtr m_output;
  CImageDescription m_description;
  size_t m_rowBytes = 0;
  int m_pageCount = 0;
  bool m_decodeOnly = true;
  bool m_unpackSubByte = false;

 private:
  static constexpr int kNoPage = -1;

  bool HasRow(int row, size_t bufferSize) const;
  void AssembleSamples();
  void AssembleSamplesAndAlpha();

  int m_currentPage = kNoPage;
  bool m_isWritingPage = false;
  int m_unreadRows = 0;
  std::optional<bool> m_radiographHistogram;
  ZEB::CStreamPtr m_samples;
  ZEB::CStreamPtr m_colorKeyMask;
  ZEB::CStreamPtr m_alphaMask;
};

}  // namespace PDF
