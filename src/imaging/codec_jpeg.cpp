// SPDX-License-Identifier: Apache-2.0
#include "imaging/codec_jpeg.h"

#include <optional>
#include <vector>

#include "imaging/jpeg_syntax.h"
#include "imaging/sample_rows.h"
#include "imaging/trial_decode.h"
#include "streams/buffer_stream.h"

namespace PDF {
namespace {

using ZEB::CDCTParameters;
using ZEB::JpegColorSpace;

// Reads and writes JPEG files of one page row by row, without a page buffer. OpenReader sets up
// the decoder and fills the description from its header, after which ReadRow pulls the rows in
// order. GetEncodedData offers the compressed file itself instead, stripped of metadata and proven
// by a trial decode. For writing, BeginPage picks an encoder layout from the colour type, WriteRow
// feeds it, and CloseFormat must run to finish the stream.
TColorType ToColorType(JpegColorSpace colorSpace) {
  switch (colorSpace) {
    case JpegColorSpace::Gray:
      return TColorType::eGray;
    case JpegColorSpace::RGB:
    case JpegColorSpace::YCbCr:
      return TColorType::eRGB;
    case JpegColorSpace::CMYK:
    case JpegColorSpace::YCCK:
      return TColorType::eCMYK;
    default:
      return TColorType::eUnknown;
  }
}

struct CEncodedLayout {
  // What the encoder receives, which may differ from the page: RGB with alpha has four components
  // there but three here.
  JpegColorSpace colorSpace;
  uint32_t components;
  int32_t colorTransform;
};

// Types with alpha share the layout of their opaque kind, and indexed pages are encoded as RGB.
// WriteRow flattens the samples to match. No layout means that BeginPage refuses the page.
std::optional<CEncodedLayout> ChooseEncoding(TColorType type) {
  switch (type) {
    case TColorType::eGray:
    case TColorType::eGrayAlpha:
      return CEncodedLayout{JpegColorSpace::Gray, 1, CDCTParameters::kAutomaticTransform};
    case TColorType::eRGB:
    case TColorType::eRGBAlpha:
    case TColorType::eIndexed:
      return CEncodedLayout{JpegColorSpace::RGB, 3, CDCTParameters::kYCbCrTransform};
    case TColorType::eCMYK:
    case TColorType::eCMYKForWriting:
      return CEncodedLayout{JpegColorSpace::CMYK, 4, CDCTParameters::kAutomaticTransform};
    default:
      return std::nullopt;
  }
}

struct CBareData {
  std::vector<uint8_t> bytes;
  // Empty when no segment states a transform, which is not the same as a transform of 0.
  std::optional<uint8_t> adobeTransform;
};

// The file without its metadata; nothing unless it has a single, Huffman-coded scan.
std::optional<CBareData> StripMetadata(std::span<const uint8_t> file) {
  ZEB::CByteReader input(file);
  ZEB::CByteWriter output;
  std::optional<uint8_t> adobeTransform;
  int scans = 0;
  while (const std::optional<JPEG::CSegment> segment = JPEG::ReadSegment(input)) {
    // The counter advances only at a start of scan, so the first passes and a second one rejects
    // the file.
    if (segment->IsArithmeticFrame() || (segment->marker == JPEG::eSOS && ++scans > 1)) return std::nullopt;
    const std::optional<uint8_t> transform = segment->GetAdobeTransform();
    if (transform) adobeTransform = transform;
    // The segment with the transform is kept although it may count as metadata, because a decoder
    // needs it to interpret the colours.
    if (transform || !segment->IsMetadata()) segment->WriteTo(output);
  }
  // The end marker is written here in any case, so the result is closed even if the input stops
  // without one.
  JPEG::CSegment{JPEG::eEOI}.WriteTo(output);
  return CBareData{output.TakeData(), adobeTransform};
}

}  // namespace

bool CCodecJPEG::OpenReader() {
  m_decoder = ZEB::MakeObject<ZEB::CDCTDecodeFilter>(m_input, CDCTParameters(), m_errorContext);
  m_pageCount = 1;
  // The page is loaded at once, so a header whose row layout is refused already fails the opening.
  return m_decoder->HasDecompressor() && LoadPage(1);
}

bool CCodecJPEG::LoadPage(int) {
  const CDCTParameters& header = m_decoder->GetParameters();
  m_description = {
      .width = static_cast<int>(header.width),
      .height = static_cast<int>(header.height),
      .bitsPerComponent = 8,
      .components = static_cast<int>(header.components),
      .colorType = ToColorType(header.colorSpace),
      .compression = m_decodeOnly ? TImageCompression::eNone : TImageCompression::eDCT,
      .resolutionX = PlausibleResolution(header.xResolution),
      .resolutionY = PlausibleResolution(header.yResolution),
      .colorTransform = header.colorTransform,
      .orientation = header.orientation,
  };
  return SetRowLayout();
}

bool CCodecJPEG::ReadRow(int row, std::span<uint8_t> buffer) {
  // Rows come from a sequential decoder and `row` only serves to detect a restart. Asking for row
  // 0 again rewinds; any other jump would return the wrong row.
  if (row == 0 && m_decoder->Tell() != 0 && !m_decoder->Reset()) return false;
  if (m_decoder->ReadBlock(buffer) != buffer.size()) return false;
  if (m_description.invertedSamples && m_description.colorType == TColorType::eCMYK) Complement(buffer);
  return true;
}

ZEB::CStreamPtr CCodecJPEG::GetEncodedData() {
  const std::optional<std::vector<uint8_t>> file = ZEB::ReadAll(m_input);
  std::optional<CBareData> bare = file ? StripMetadata(*file) : std::nullopt;
  if (!bare) return {};
  const ZEB::CStreamPtr data = ZEB::MakeObject<ZEB::CBufferStream>(std::move(bare->bytes));
  // The data are offered only if they decode to the full size of the page. The trial consumes the
  // stream, so it is rewound for the caller.
  if (!CTrialDecode().RunDCT(data, m_rowBytes * m_description.height) || !data->Reset()) return {};

  // The description changes only after the trial has passed, so a refusal leaves it as LoadPage
  // set it.
  m_description.compression = TImageCompression::eDCT;
  if (bare->adobeTransform) m_description.colorTransform = *bare->adobeTransform;
  m_description.invertedSamples = bare->adobeTransform && m_description.colorType == TColorType::eCMYK;
  return data;
}

bool CCodecJPEG::BeginPage() {
  const std::optional<CEncodedLayout> layout = ChooseEncoding(m_description.colorType);
  // The format holds one page, so a second is refused.
  if (m_pageCount > 0 || !layout) return false;
  const CDCTParameters parameters{
      .xResolution = m_description.resolutionX,
      .yResolution = m_description.resolutionY,
      .width = static_cast<uint32_t>(m_description.width),
      .height = static_cast<uint32_t>(m_description.height),
      .components = layout->components,
      .colorSpace = layout->colorSpace,
      .colorTransform = layout->colorTransform,
      .quality = m_description.quality,
  };
  m_encoder = ZEB::MakeObject<ZEB::CDCTEncodeFilter>(m_output, parameters, m_errorContext);
  return m_encoder->IsValid();
}

bool CCodecJPEG::WriteRow(int, std::span<const uint8_t> data) {
  std::vector<uint8_t> samples = FlattenRow(data, m_description);
  // CMYK samples are stored inverted, the usual convention for such files. GetEncodedData reports
  // it through invertedSamples.
  if (IsCMYK(m_description.colorType)) Complement(samples);
  return m_encoder->WriteAll(samples);
}

bool CCodecJPEG::CloseFormat() {
  // The encoder must finish before it is released. After reading there is none, which counts as
  // complete.
  const bool complete = !m_encoder || m_encoder->Finish();
  m_decoder = nullptr;
  m_encoder = nullptr;
  return complete;
}

}  // namespace PDF
