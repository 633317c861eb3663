// SPDX-License-Identifier: Apache-2.0
#include "render/page_raster.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "color/spaces/color_space.h"
#include "render/pdf/image_renderer.h"
#include "render/pdf/renderer_document.h"
#include "render/pdf/renderer_resources.h"
#include "render/pdfdoc/content_stream_parser.h"
#include "render/ren/transparent_surface.h"
#include "support/command.h"
#include "support/files.h"

namespace PDF {
namespace {

constexpr int kBlock = 8;
// Measured on the 0 to 255 scale as a block's mean difference, and only values above it count. The
// field shareAbove48 carries the number in its name, so change both together.
constexpr double kVisibleStep = 48;
// A raster pixel: alpha, shape, then red, green and blue.
constexpr size_t kLeadingBytes = 2;

}  // namespace

Support::PageImage RenderPage(CDocument& document, int number, double dpi, uint32_t flags) {
  CImageRendererParams params;
  params.flags = flags;
  return RenderPage(document, number, dpi, params);
}

Support::PageImage RenderPage(CDocument& document, int number, double dpi, const CImageRendererParams& params) {
  const CPage page = document.GetPage(number);
  const CRect box = page.GetCropBox();
  // The remainder keeps the sign of /Rotate in C++, hence the second step: -90 gives -90, then
  // 270.
  const int rotation = ((page.GetRotate() % 360) + 360) % 360;
  const double scale = dpi / 72;

  // The box moves to the origin, turns as /Rotate says and is scaled; device y points up, as in user space.
  CTransformMatrix matrix(1, 0, 0, 1, -box.x1, -box.y1);
  const CRect atOrigin(0, 0, box.GetWidth(), box.GetHeight());
  matrix.Multiply(CTransformMatrix(rotation, atOrigin));
  matrix.Multiply(CTransformMatrix(scale, 0, 0, scale, 0, 0));
  // A quarter turn swaps the sides of the raster. Both are rounded up so that no part of the box
  // is cut off: a height of 792.5 pixels gives 793 rows, and the 0.5 left over becomes the shift
  // of matrix.f below.
  const bool turned = rotation == 90 || rotation == 270;
  const auto width = static_cast<int32_t>(std::ceil((turned ? box.GetHeight() : box.GetWidth()) * scale));
  const double exactHeight = (turned ? box.GetWidth() : box.GetHeight()) * scale;
  const auto height = static_cast<int32_t>(std::ceil(exactHeight));
  // The top of the box lies on the top of the raster, as in poppler's renderings.
  matrix.f += height - exactHeight;

  CImageRendererDocument rendererDocument(params);
  rendererDocument.Attach(document);
  const ZEB::CObjectPtr<CImageRenderer> renderer = CreateImageRenderer(
      rendererDocument, document.GetDeviceColorSpace(DOC::TColorSpaceFamily::eDeviceRGB), box, matrix,
      {.nonIsolated = false, .nonKnockout = true, .opaque = false}, TPlacement::Clamp, width, height);
  // The resources need the renderer they belong to, so they can be set only once it exists, and
  // must be in place before parsing starts.
  renderer->SetResources(ZEB::MakeObject<CImageRendererResources>(*renderer, rendererDocument, page.GetResources()));
  renderer->SaveGraphicsState();
  PDFDOC::CContentStreamParser parser(document, page.GetContents(), CResources(page.GetResources()), nullptr,
                                      PDFDOC::TColored::Yes, {});
  // The result is not used: content that stops at an error still gives an image of what was
  // painted until then.
  parser.Parse(*renderer, 0);

  const ZEB::CObjectPtr<REN::CTransparentSurface> raster = renderer->DetachRaster();
  // Blends what is transparent into white, so that the colour bytes can be copied below without
  // regard to alpha.
  raster->FlattenOnWhite();
  Support::PageImage image{.width = static_cast<int>(raster->GetWidth()),
                           .height = static_cast<int>(raster->GetHeight())};
  image.samples.reserve(static_cast<size_t>(image.width) * image.height * 3);
  // Row 0 is the bottom one, as device y points up, while the image starts at the top. The
  // decrement within the condition lets the unsigned counter end at 0 without wrapping.
  for (uint32_t row = raster->GetHeight(); row-- > 0;) {
    const std::span<const uint8_t> pixels = raster->GetRow(row);
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* color = &pixels[static_cast<size_t>(x) * raster->GetPixelSize() + kLeadingBytes];
      image.samples.append(reinterpret_cast<const char*>(color), 3);
    }
  }
  return image;
}

Support::PageImage RenderWithPopplerAt144(std::string_view pdf, int page) {
  // Must live until the output has been read, since the PDF that pdftoppm opens lies in it.
  const Support::CTempDir folder;
  const std::string number = std::to_string(page);
  return Support::ParsePpm(Support::OutputOf("pdftoppm -r 144 -cropbox -hide-annotations -singlefile -f " + number +
                                             " -l " + number + ' ' + folder.Write("file.pdf", pdf)));
}

CBlockComparison CompareBlocks(const Support::PageImage& a, const Support::PageImage& b) {
  CBlockComparison result;
  // Rounding may differ by a pixel between renderers. Only the area that both images share is
  // compared below, so the other results say nothing about a mismatch in size.
  result.sizesMatch = std::abs(a.width - b.width) <= 1 && std::abs(a.height - b.height) <= 1;
  const int width = std::min(a.width, b.width);
  const int height = std::min(a.height, b.height);
  int blocks = 0;
  int above = 0;
  double total = 0;
  for (int by = 0; by < height; by += kBlock) {
    for (int bx = 0; bx < width; bx += kBlock) {
      // The sums keep their signs, so +100 and -100 within a block cancel out and an edge that is
      // merely smoothed differently hardly counts.
      std::array<double, 3> sums{};
      int count = 0;
      for (int y = by; y < std::min(by + kBlock, height); ++y) {
        for (int x = bx; x < std::min(bx + kBlock, width); ++x, ++count) {
          const Support::Rgb p = a.At(x, y);
          const Support::Rgb q = b.At(x, y);
          sums[0] += p.red - q.red;
          sums[1] += p.green - q.green;
          sums[2] += p.blue - q.blue;
        }
      }
      // The worst channel decides: red off by 50 in all 64 pixels gives 3200 / 64 = 50, above the
      // limit. Blocks at the right and bottom edges divide by their smaller count.
      const double difference =
          std::max({std::abs(sums[0]), std::abs(sums[1]), std::abs(sums[2])}) / std::max(count, 1);
      total += difference;
      above += difference > kVisibleStep;
      ++blocks;
    }
  }
  // Without any block, when an image is empty, both values are 0 rather than a division by zero.
  result.meanDifference = blocks ? total / blocks : 0;
  result.shareAbove48 = blocks ? static_cast<double>(above) / blocks : 0;
  return result;
}

void WritePpm(const Support::PageImage& image, const std::string& path) {
  // Binary mode keeps sample bytes that equal a line feed from being changed on Windows.
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image.width << ' ' << image.height << "\n255\n" << image.samples;
}

}  // namespace PDF
