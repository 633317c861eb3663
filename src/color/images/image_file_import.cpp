// SPDX-License-Identifier: Apache-2.0
#include "color/images/image.h"
#include "imaging/codec.h"
#include "pdf/objects/file.h"
#include "streams/buffered_input_stream.h"

// Apart from the rest of CImage, because it alone makes a program link the image codecs.
namespace PDF {

bool CImage::CreateFromImageFile(const ZEB::CStreamPtr& imageFile) {
  const ZEB::CStreamPtr input = ZEB::MakeObject<ZEB::CBufferedInputStream>(imageFile);
  const std::unique_ptr<CCodec> codec = CCodec::Create(GetFile(), input);
  if (!codec) return false;
  // A file's own compression is kept wherever a PDF filter can carry it.
  codec->SetDecodeOnly(false);
  if (!codec->Open(input)) return false;
  const bool created = codec->SelectPage(1) && CreateFromCodec(*codec);
  codec->Close();
  return created;
}

}  // namespace PDF
