// SPDX-License-Identifier: Apache-2.0
// BI ... ID ... EI (ISO 32000-1, 8.9.7).

#include <vector>

#include "base/checked_size.h"
#include "base/error_codes.h"
#include "base/trace.h"
#include "color/images/image.h"
#include "pdf/content/parser/inline_image_reader.h"
#include "pdf/document/document.h"
#include "pdf/objects/error.h"
#include "render/pdfdoc/content_stream_parser.h"
#include "render/ren/surface.h"
#include "streams/memory_stream.h"

namespace PDFDOC {
namespace {

constexpr std::string_view kRendererComponent = "PDF Renderer";

}  // namespace

size_t CContentStreamParser::PaintInlineImage() {
  const PDF::CInlineImage read = PDF::CInlineImageReader(*this, m_resources).Read();
  // The reader has traced why the data could not be read. An image without data and with EI in place paints nothing.
  if (!read.dictionary) return read.wellFormed ? 0 : Fail(PDF_E_OPERANDS);
  if (IsVisible() && !PaintInlineImage(read.dictionary)) return Fail(PDF_E_OPERANDS);
  return read.wellFormed ? 0 : Fail(PDF_E_OPERANDS);
}

// False when the data cannot be decoded.
bool CContentStreamParser::PaintInlineImage(const PDF::CObjectPtr& dictionary) {
  // The resources are the content's, which neither the image nor its filters know.
  if (const PDF::CObjectPtr name = dictionary["CS"]; name.IsName()) {
    if (PDF::CObjectPtr space = m_resources.Lookup("ColorSpace", name.GetName())) dictionary.AddEntry("CS", space);
  }
  const ZEB::CStreamPtr decoded = dictionary.GetDecodedStream();
  if (!ZEB::IsUsable(decoded)) {
    ZEB::TraceInfo(kRendererComponent, "Error decoding inline image");
    return false;
  }

  // The samples are padded to the size that the dictionary claims, so that size is held to the renderer's budget.
  const int64_t expected = PDF::CImage(dictionary, &GetDocument().GetColorSpaceStore()).GetDataSize();
  if (expected < 0 || static_cast<uint64_t>(expected) > REN::kMaxRasterBytes) {
    Report(ZEB_ERROR_MEMORY_ALLOCATE);
    return true;
  }
  std::vector<uint8_t> samples(expected > 0 ? static_cast<size_t>(expected) : ZEB::kDefaultBlockSize);
  size_t length = 0;
  for (;;) {
    length += ZEB::ZeroIfFailed(decoded->ReadFull(std::span(samples).subspan(length)));
    if (expected > 0 || length < samples.size() || samples.size() >= REN::kMaxRasterBytes) break;
    samples.resize(samples.size() * 2);
  }
  if (expected > 0 && length < samples.size()) {
    Report(PDF_E_IMAGEDATA, {{"l1", expected}, {"l2", static_cast<int64_t>(length)}});
  } else {
    samples.resize(length);
  }
  if (samples.empty()) return true;

  for (const std::string_view key : {"F", "Filter", "DP", "DecodeParms"}) dictionary.DeleteEntry(key);
  dictionary.SetStreamObject(PDF::MakeStreamObject(ZEB::MakeObject<ZEB::CMemoryStream>(samples)));
  PDF::CImage image(dictionary, &GetDocument().GetColorSpaceStore());
  PaintImage(image, true);
  return true;
}

}  // namespace PDFDOC
