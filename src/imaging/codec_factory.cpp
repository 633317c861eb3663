// SPDX-License-Identifier: Apache-2.0
#include "imaging/codec.h"
#include "imaging/codec_bmp.h"
#include "imaging/codec_gif.h"
#include "imaging/codec_jbig2.h"
#include "imaging/codec_jpeg.h"
#include "imaging/codec_jpeg2000.h"
#include "imaging/codec_pbm.h"
#include "imaging/codec_png.h"
#include "imaging/codec_tiff.h"

namespace PDF {
namespace {

// Finds the codec for a stream by building each known one in turn and letting it probe the
// stream's first bytes. The first that accepts is handed to the caller, not yet opened.
template <typename Codec>
std::unique_ptr<CCodec> Make(ZEB::IErrorContext* errorContext) {
  return std::make_unique<Codec>(errorContext);
}

// In the order in which they are tried.
constexpr std::unique_ptr<CCodec> (*kMakers[])(ZEB::IErrorContext*) = {
    Make<CCodecJPEG>, Make<CCodecJPEG2000>, Make<CCodecTIFF>,  Make<CCodecBMP>,
    Make<CCodecPNG>,  Make<CCodecGIF>,      Make<CCodecJBIG2>, Make<CCodecPBM>,
};

}  // namespace

std::unique_ptr<CCodec> CCodec::Create(ZEB::IErrorContext* errorContext, const ZEB::CStreamPtr& stream) {
  if (!ZEB::IsUsable(stream)) return nullptr;
  for (const auto make : kMakers) {
    std::unique_ptr<CCodec> codec = make(errorContext);
    // A probe may consume bytes, so the stream is rewound before each. The winner's probe is not
    // undone, and the position stays where it left it.
    if (stream->Reset() && codec->Probe(stream)) return codec;
  }
  return nullptr;
}

}  // namespace PDF
