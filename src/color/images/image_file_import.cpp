// SPDX-License-Identifier: Apache-2.0
#include "color/images/image.h"
#include "imaging/codec.h"
#include "pdf/objects/file.h"
#include "streams/buffered_input_stream.h"

// Apart from the rest of CImage, because it alone makes a program link the image codecs.
namespace PDF {

bool CImage::CreateFromImageFile(const ZEB::CStreamPtr& imageFile, int* orientation) {
  const ZEB::CStreamPtr input = ZEB::MakeObject<ZEB::CBufferedInputStream>(imageFile);
  const std::unique_ptr<CCodec> codec = CCodec::Create(GetFile(), input);
  // The codec decodes the samples: a file's own compression may be one that the document's level forbids, such as
  // JPEG 2000 in PDF/A-1 (ISO 19005-1 6.1.10) or a bare JPEG 2000 code stream (ISO 19005-2 6.2.8.3).
  if (!codec || !codec->Open(input)) return false;
  const bool created = codec->SelectPage(1) && CreateFromCodec(*codec);
  if (orientation) {
    // Viewers show a file whose orientation is none of the eight, or that has none, as its samples are stored.
    constexpr uint32_t kUpright = 1;
    constexpr uint32_t kLastOrientation = 8;
    const uint32_t found = codec->GetDescription().orientation;
    *orientation = static_cast<int>(found >= kUpright && found <= kLastOrientation ? found : kUpright);
  }
  codec->Close();
  return created;
}

}  // namespace PDF
