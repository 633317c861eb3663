// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <functional>

#include "color/spaces/color_space.h"
#include "pdf/content/content_fixture.h"
#include "render/pdf/image_renderer.h"
#include "render/pdf/renderer_document.h"
#include "render/pdf/renderer_resources.h"
#include "render/ren/surface.h"

namespace PDF {
namespace {

// A 10 x 10 renderer over a one-page document whose ExtGState resources hold soft masks and transfer functions.
struct CMaskRendering {
  explicit CMaskRendering(const std::function<std::string(CPdfBuilder&)>& extGStates)
      : document(Build(extGStates)), rendererDocument(params) {
    rendererDocument.Attach(document);
    renderer = CreateImageRenderer(rendererDocument, document.GetDeviceColorSpace(DOC::TColorSpaceFamily::eDeviceRGB),
                                   {0, 0, 10, 10}, {}, {}, TPlacement::Clamp, 0, 0);
    resources = CResources(document.GetPage(1).GetResources());
    renderer->SetResources(ZEB::MakeObject<CImageRendererResources>(*renderer, rendererDocument, resources));
    renderer->SaveGraphicsState();
  }

  static std::string Build(const std::function<std::string(CPdfBuilder&)>& extGStates) {
    CPdfBuilder pdf;
    const std::string states = extGStates(pdf);
    pdf.AddPage("", "/ExtGState<<" + states + ">>");
    return pdf.Build();
  }

  PDFDOC::CCompositingState State(std::string_view name) {
    PDFDOC::CCompositingState state;
    state.softMask = resources.GetExtGState(name)["SMask"];
    const CObjectPtr transfer = resources.GetExtGState(name)["TR"];
    for (int k = 0; k < transfer.GetSize() && k < 4; ++k) state.transferFunctions[static_cast<size_t>(k)] = transfer[k];
    return state;
  }

  // The mask's value at a device pixel; -1 without a mask.
  int MaskAt(std::string_view name, uint32_t x, uint32_t y) {
    const auto* mask = static_cast<REN::CSoftMask*>(renderer->GetSoftMask(resources, State(name)));
    return mask ? mask->GetValue(x, y) : -1;
  }

  COpenDocument document;
  CImageRendererParams params;
  CImageRendererDocument rendererDocument;
  ZEB::CObjectPtr<CImageRenderer> renderer;
  CResources resources;
};

// A group that paints its left half white.
std::string Group(CPdfBuilder& pdf, std::string_view groupEntries) {
  return pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 10 10]" + std::string(groupEntries), "1 g 0 0 5 10 re f");
}

TEST(SoftMasks, ComeFromTheLuminosityOrAlphaOfTheirGroup) {
  CMaskRendering rendering([](CPdfBuilder& pdf) {
    const std::string gray = "/Group<</S/Transparency/CS/DeviceGray>>";
    return "/L<</SMask<</S/Luminosity/G " + Group(pdf, gray) + ">>>>" + "/B<</SMask<</S/Luminosity/BC[1]/G " +
           pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 5 10]" + gray, "0 g 0 0 5 10 re f") + ">>>>" +
           "/T<</SMask<</S/Luminosity/TR<</FunctionType 2/Domain[0 1]/C0[1]/C1[0]/N 1>>/G " + Group(pdf, gray) +
           ">>>>" + "/I<</SMask<</S/Luminosity/TR/Identity/G " + Group(pdf, gray) + ">>>>" + "/A<</SMask<</S/Alpha/G " +
           Group(pdf, "") + ">>>>" + "/N<</SMask<</S/Luminosity/G " + Group(pdf, "") + ">>>>" +
           "/S<</SMask<</S/Shape/G " + Group(pdf, gray) + ">>>>" + "/O<</SMask<</S/Luminosity/BC[1]/G " +
           pdf.AddStream("/Type/XObject/Subtype/Form/BBox[20 20 30 30]" + gray, "0 g 20 20 10 10 re f") + ">>>>";
  });
  // White where the group paints, the black backdrop elsewhere; BC [1] makes the outside white.
  EXPECT_EQ(rendering.MaskAt("L", 2, 5), 255);
  EXPECT_EQ(rendering.MaskAt("L", 8, 5), 0);
  EXPECT_EQ(rendering.MaskAt("B", 2, 5), 0);
  EXPECT_EQ(rendering.MaskAt("B", 8, 5), 255);
  // A transfer function that inverts inverts outside the group's area too; Identity is none.
  EXPECT_EQ(rendering.MaskAt("T", 2, 5), 0);
  EXPECT_EQ(rendering.MaskAt("T", 8, 5), 255);
  EXPECT_EQ(rendering.MaskAt("I", 2, 5), 255);
  // Alpha needs no colour space; luminosity does, and another S is no mask.
  EXPECT_EQ(rendering.MaskAt("A", 2, 5), 255);
  EXPECT_EQ(rendering.MaskAt("A", 8, 5), 0);
  EXPECT_EQ(rendering.MaskAt("N", 2, 5), -1);
  EXPECT_EQ(rendering.MaskAt("S", 2, 5), -1);
  // A group wholly outside the clip leaves the backdrop's value everywhere.
  EXPECT_EQ(rendering.MaskAt("O", 2, 5), 255);
}

// In a CMYK group the default backdrop is black (full ink), also where the group's area is left unpainted.
TEST(SoftMasks, BlendACmykGroupWithItsBackdrop) {
  CMaskRendering rendering([](CPdfBuilder& pdf) {
    const std::string cmyk = "/Group<</S/Transparency/CS/DeviceCMYK>>";
    return "/K<</SMask<</S/Luminosity/G " + Group(pdf, cmyk) + ">>>>" + "/W<</SMask<</S/Luminosity/BC[0 0 0 0]/G " +
           pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 10 10]" + cmyk, "0 0 0 1 k 0 0 5 10 re f") + ">>>>";
  });
  EXPECT_EQ(rendering.MaskAt("K", 2, 5), 255);
  EXPECT_EQ(rendering.MaskAt("K", 8, 5), 0);
  EXPECT_EQ(rendering.MaskAt("W", 2, 5), 0);
  EXPECT_EQ(rendering.MaskAt("W", 8, 5), 255);
}

TEST(SoftMasks, AreBuiltOncePerMatrix) {
  CMaskRendering rendering([](CPdfBuilder& pdf) {
    return "/L<</SMask<</S/Luminosity/G " + Group(pdf, "/Group<</S/Transparency/CS/DeviceGray>>") + ">>>>";
  });
  const PDFDOC::CCompositingState state = rendering.State("L");
  REN::CSurface* first = rendering.renderer->GetSoftMask(rendering.resources, state);
  EXPECT_EQ(rendering.renderer->GetSoftMask(rendering.resources, state), first);
  // After a cm the group covers the whole raster.
  rendering.renderer->ConcatMatrix({2, 0, 0, 1, 0, 0});
  EXPECT_EQ(rendering.MaskAt("L", 8, 5), 255);
}

// The mask is made for the area that the clip leaves: a wider clip later makes it again.
TEST(SoftMasks, AreBuiltAgainForAWiderClip) {
  CMaskRendering rendering([](CPdfBuilder& pdf) {
    return "/R<</SMask<</S/Luminosity/G " +
           pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 10 10]/Group<</S/Transparency/CS/DeviceGray>>",
                         "1 g 5 0 5 10 re f") +
           ">>>>";
  });
  CImageRenderer& renderer = *rendering.renderer;
  renderer.SaveGraphicsState();
  ZEB::CPath left;
  left.AddRectangle(0, 0, 3, 10);
  renderer.PaintPath(rendering.resources, left, {}, TFillRule::NonZero, {}, {}, true, TFillRule::NonZero, 1, {}, -1);
  EXPECT_EQ(rendering.MaskAt("R", 8, 5), 0);
  renderer.RestoreGraphicsState();
  EXPECT_EQ(rendering.MaskAt("R", 8, 5), 255);
}

TEST(TransferTables, NeedAllFourFunctions) {
  CMaskRendering rendering([](CPdfBuilder&) {
    const std::string invert = "<</FunctionType 2/Domain[0 1]/C0[1]/C1[0]/N 1>>";
    return "/F<</TR[" + invert + " /Identity " + invert + " /Identity]>>/G<</TR[" + invert + " " + invert + " " +
           invert + "]>>";
  });
  const uint8_t* table = rendering.renderer->GetTransferTable(rendering.State("F"));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table[0], 255);
  EXPECT_EQ(table[256 + 0], 0);
  EXPECT_EQ(table[256 + 200], 200);
  EXPECT_EQ(table[512 + 255], 0);
  EXPECT_EQ(rendering.renderer->GetTransferTable(rendering.State("G")), nullptr);
}

}  // namespace
}  // namespace PDF
