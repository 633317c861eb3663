// SPDX-License-Identifier: Apache-2.0
#include <algorithm>

#include "color/images/image.h"
#include "color/images/image_size_filter.h"
#include "imaging/codec.h"
#include "pdf/objects/file.h"

namespace PDF {
namespace {

// Turns the page selected in a codec into an image XObject. CreateFromCodec writes the dimensions,
// depth and colour space first, then stores either the codec's encoded stream as it is or its
// decoded samples. Only decoded samples go on through the size filter, the report on unread rows
// and the masks, which are images of their own linked to the main one. The colour space has to be
// set before the samples, because the expected data size and the fill value are taken from it.
constexpr uint8_t kBlackAndWhite[] = {0, 0, 0, 255, 255, 255};
constexpr double kInvertedCMYKDecode[] = {1, 0, 1, 0, 1, 0, 1, 0};

// A 1-bit palette of black and then white is what DeviceGray shows for 0 and 1, so such a page
// needs no lookup table. An empty palette, or one that cannot be encoded, gives an empty object,
// on which CreateFromCodec fails.
CObjectPtr MakeIndexedSpace(CFile& file, const CImageDescription& page) {
  if (page.bitsPerComponent == 1 && std::ranges::equal(page.palette, kBlackAndWhite)) return MakeName("DeviceGray");
  const int64_t entries = page.GetPaletteSize();
  if (entries == 0) return {};
  const CObjectPtr lookup = file.CreateIndirectObject();
  if (!lookup.Encode(page.palette, "FlateDecode")) return {};
  // Indexed takes the highest valid index, not the number of entries: a palette of 16 colours is
  // written with 15.
  return MakeArray({MakeName("Indexed"), MakeName("DeviceRGB"), MakeInteger(entries - 1), lookup});
}

// Empty for a colour model that is not imported.
CObjectPtr MakeColorSpace(CFile& file, const CImageDescription& page) {
  // The alpha variants share the space of their opaque counterparts, because alpha is not part of
  // the colour samples: StoreMasks puts it into a soft mask.
  switch (page.colorType) {
    case TColorType::eGray:
    case TColorType::eGrayAlpha:
      return MakeName("DeviceGray");
    case TColorType::eRGB:
    case TColorType::eRGBAlpha:
      return MakeName("DeviceRGB");
    case TColorType::eCMYK:
    case TColorType::eCMYKAlpha:
      return MakeName("DeviceCMYK");
    case TColorType::eIndexed:
      return MakeIndexedSpace(file, page);
    default:
      return {};
  }
}

// A compression without a PDF filter here gives an empty name, for which StoreEncodedData writes
// no Filter entry.
std::string_view GetFilterName(TImageCompression compression) {
  switch (compression) {
    case TImageCompression::eDCT:
      return "DCTDecode";
    case TImageCompression::eFlate:
      return "FlateDecode";
    case TImageCompression::eLZW:
      return "LZWDecode";
    case TImageCompression::eCCITTFax:
      return "CCITTFaxDecode";
    case TImageCompression::eJBIG2:
      return "JBIG2Decode";
    case TImageCompression::eJPX:
      return "JPXDecode";
    default:
      return {};
  }
}

bool StoreEncodedData(const CImage& image, const ZEB::CStreamPtr& data, const CImageDescription& page) {
  if (!image.SetStreamObject(MakeStreamObject(data))) return false;
  if (const std::string_view filter = GetFilterName(page.compression); !filter.empty()) {
    image.AddEntry("Filter", MakeName(filter));
  }
  // The width has to be passed on, since a CCITT decoder otherwise assumes rows of 1728 columns.
  if (page.compression == TImageCompression::eCCITTFax) image.AddEntry("DecodeParms", MakeGroup4Parameters(page.width));
  if (page.compression == TImageCompression::eDCT) {
    // Decoders assume a transform for three components and none for other counts, so the entry is
    // written only where the page differs. Four components with a transform get 1, three without
    // one get 0, and three with one get no entry.
    if (const bool transformed = page.colorTransform != 0; transformed != (page.components == 3)) {
      image.AddEntry("DecodeParms", MakeDictionary({{"ColorTransform", MakeInteger(transformed)}}));
    }
    // The reversed pairs invert the values when the image is shown, so the JPEG data itself stays
    // unchanged.
    if (page.invertedSamples && page.components == 4) image.AddEntry("Decode", MakeRealArray(kInvertedCMYKDecode));
  }
  return true;
}

enum class TMaskKind { Stencil, Soft };

CImage MakeMaskImage(CFile& file, const CImageDescription& page, TMaskKind kind) {
  CImage mask(file.CreateIndirectObject());
  mask.InitXObject();
  if (kind == TMaskKind::Stencil) mask.SetImageMask(true);
  mask.SetWidth(page.width);
  mask.SetHeight(page.height);
  // A stencil has one bit for each pixel whatever the depth of the page, while alpha samples have
  // the depth of the colour samples.
  mask.SetBitsPerComponent(kind == TMaskKind::Stencil ? 1 : page.bitsPerComponent);
  return mask;
}

bool StoreMasks(CImage& image, CFile& file, CCodec& codec) {
  const CImageDescription& page = codec.GetDescription();
  // The stencil gets no colour space, since an image mask only marks which pixels are painted.
  if (const ZEB::CStreamPtr bits = codec.GetColorKeyMask()) {
    CImage stencil = MakeMaskImage(file, page, TMaskKind::Stencil);
    if (!stencil.SetSamples(bits)) return false;
    image.SetMask(stencil);
  }
  if (const ZEB::CStreamPtr alpha = codec.GetAlphaMask()) {
    CImage softMask = MakeMaskImage(file, page, TMaskKind::Soft);
    softMask.SetColorSpace(MakeName("DeviceGray"));
    if (!softMask.SetSamples(alpha)) return false;
    if (page.premultipliedAlpha) {
      const CObjectPtr matte = MakeArray();
      // Starting at 1 leaves out the alpha component: a page of 4 components gets a Matte of three
      // zeros, one for each colour component.
      for (int i = 1; i < page.components; ++i) matte.Add(MakeInteger(0));
      softMask.SetMatte(matte);
    }
    image.SetSMask(softMask);
  }
  return true;
}

// The codec fills the rows it could not read, so that its samples are as long as the image and the size filter finds
// nothing short. The rows it lacked are reported as the filter reports the data a decoder lacks.
void ReportUnreadRows(CImage& image, const CCodec& codec) {
  // For example, 3000 bytes in 100 rows make 30 bytes a row. With 40 rows unread, l1 is 3000 and
  // l2 is 30 * 60 = 1800. The test of the height also protects the division.
  const int height = codec.GetDescription().height;
  if (!codec.HasReadError() || height <= 0) return;
  const uint64_t size = image.GetDataSize();
  const uint64_t rowSize = size / static_cast<uint64_t>(height);
  ZEB::ReportError(image.Get(), PDF_E_IMAGEDATA,
                   {{"l1", size}, {"l2", rowSize * static_cast<uint64_t>(height - codec.CountUnreadRows())}});
}

}  // namespace

bool CImage::CreateFromCodec(CCodec& codec) {
  CFile* file = GetFile();
  if (!file) return false;
  const CImageDescription& page = codec.GetDescription();
  InitXObject();
  SetWidth(page.width);
  SetHeight(page.height);
  SetBitsPerComponent(page.bitsPerComponent);
  CObjectPtr colorSpace = MakeColorSpace(*file, page);
  if (!colorSpace) return false;
  SetColorSpace(std::move(colorSpace));
  m_resolution = {page.resolutionX, page.resolutionY};

  // Encoded data ends the work here: it is never decoded, so there are no samples to measure or to
  // pad.
  if (const ZEB::CStreamPtr encoded = codec.GetEncodedStream()) return StoreEncodedData(*this, encoded, page);

  // Without a document the number of components is not known, and with it the size.
  const ZEB::CStreamPtr samples = codec.GetSamples();
  if (!samples || !GetColorSpace()) return false;
  if (!SetSamples(ZEB::MakeObject<CImageSizeFilter>(samples, Get(), GetDataSize(), GetColorSpace()),
                  codec.GetFormatName() == "PNG" ? "FlateDecode" : "")) {
    return false;
  }
  ReportUnreadRows(*this, codec);
  return StoreMasks(*this, *file, codec);
}

}  // namespace PDF
