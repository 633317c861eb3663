// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "base/messages.h"
#include "color/color_fixture.h"
#include "render/ren/color_transform.h"
#include "render/ren/image_span_generator.h"
#include "render/ren/span_generator.h"
#include "render/ren/transparent_surface.h"
#include "support/error_collector.h"

namespace REN {
namespace {

using Support::TBytes;
using testing::AssertionFailure;
using testing::AssertionResult;
using testing::AssertionSuccess;
using TGroup = CTransparentSurface::TGroup;
using TStart = CSurface::TStart;
using TImageGenerator = CImageSpanGenerator<CImageAccessor>;
using TPatternGenerator = CImageSpanGenerator<CPatternAccessor>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr uint32_t kHuge = std::numeric_limits<uint32_t>::max();

// What files can make the rasteriser's colour and surface code do, and what it does instead.
class HostileInput : public Support::CColorFixture {
 public:
  ZEB::CObjectPtr<CTransparentSurface> Surface(const char* space, uint32_t width, uint32_t height) {
    return ZEB::MakeObject<CTransparentSurface>(&m_cache, false, TGroup::eNonKnockout, TStart::eTransparent,
                                                space ? Space(space) : nullptr, width, height, space ? 0 : 1);
  }

  // File-chosen sizes beyond the byte budget, or beyond 64 bits, make no raster; the maker is told so.
  AssertionResult HugeRasters() {
    const struct {
      uint32_t width, height, components;
    } kSizes[] = {{kHuge, kHuge, 4}, {100000, 100000, 3}, {kHuge, 1, kHuge}, {1 << 14, 1 << 14, 1}};
    for (const auto& size : kSizes) {
      auto surface = ZEB::MakeObject<CTransparentSurface>(nullptr, false, TGroup::eNonKnockout, TStart::eOpaque,
                                                          nullptr, size.width, size.height, size.components);
      Support::CErrorCollector errors;
      if (surface->HasData() || CheckAllocated(*surface, &errors)) return AssertionFailure() << size.width;
      if (errors.Codes() != std::vector<uint32_t>{ZEB_ERROR_MEMORY_ALLOCATE}) return AssertionFailure() << "no report";
      // What is painted into it goes nowhere.
      surface->WriteSpan({0, 5, 255}, 0, TBytes(30, 200));
      surface->FlattenOnWhite();
      TImageGenerator image(nullptr, surface, CImageAccessor(2, 2, {2, 0, 0, 2, 0, 0}), {});
      if (!image.Generate(0, {0, 2, 255}).empty()) return AssertionFailure() << "sampled nothing";
    }
    Support::CErrorCollector errors;
    return CheckAllocated(CSurface(nullptr, nullptr, 4000, 4000, 4), &errors) && errors.Codes().empty()
               ? AssertionSuccess()
               : AssertionFailure() << "a page-sized raster refused";
  }

  // Samples of the target's own space are still whole target pixels, with alpha and shape in front.
  AssertionResult EqualSpaces() {
    auto source = ZEB::MakeObject<CSurface>(&m_cache, Space("/DeviceRGB"), 1, 1, 0);
    std::ranges::copy(TBytes{10, 20, 30}, source->GetRow(0).begin());
    const auto target = Surface("/DeviceRGB", 4, 1);
    TImageGenerator image(target.Get(), source, CImageAccessor(1, 1, {}), {});
    const std::span<const uint8_t> pixels = image.Generate(0, {0, 1, 90});
    return TBytes(pixels.begin(), pixels.end()) == TBytes{90, 90, 10, 20, 30} ? AssertionSuccess() : AssertionFailure();
  }

  // The soft-mask generators read whole group pixels, not their first byte.
  AssertionResult WholeGroupPixels() {
    const auto group = Surface("/DeviceRGB", 1, 1);
    group->WriteSpan({0, 1, 255}, 0, TBytes{200, 100, 1, 2, 3});
    TImageGenerator image(nullptr, group, CImageAccessor(1, 1, {}), {}, TUntargeted::ePixels);
    const std::span<const uint8_t> pixels = image.Generate(0, {0, 1, 255});
    return TBytes(pixels.begin(), pixels.end()) == TBytes{200, 100, 1, 2, 3} ? AssertionSuccess() : AssertionFailure();
  }

  // Matrices that overflow, vanish or are not numbers sample the edges or nothing, in every mode.
  AssertionResult WildMatrices() {
    auto source = ZEB::MakeObject<CSurface>(&m_cache, nullptr, 2, 1, 1);
    const CTransformMatrix matrices[] = {
        {1e300, 0, 0, 1e300, 0, 0}, {kNaN, 0, 0, 1, 0, 0}, {1e-300, 0, 0, 1e-300, 0, 0}, {0, 0, 0, 0, 0, 0}};
    const TImageFlags flagSets[] = {{}, TImageFlag::eNoClamp, TImageFlag::eInterpolate, TImageFlag::eFilter};
    for (const CTransformMatrix& matrix : matrices) {
      for (const TImageFlags flags : flagSets) {
        TImageGenerator image(nullptr, source, CImageAccessor(2, 1, matrix), flags);
        if (image.Generate(-5, {-1000, 2000, 255}).size() != 2000) return AssertionFailure();
      }
    }
    return AssertionSuccess();
  }

  // Pattern steps of 0, NaN, tiny or huge negative size neither divide by zero nor loop.
  AssertionResult WildSteps() {
    auto source = ZEB::MakeObject<CSurface>(&m_cache, nullptr, 2, 1, 1);
    for (const double step : {0.0, kNaN, 1e-300, -1e300, -3.0}) {
      TPatternGenerator tiles(nullptr, source, CPatternAccessor({}, {}, PDF::CRect(0, 0, 2, 1), step, step), {});
      if (tiles.Generate(3, {-50, 100, 255}).size() != 100) return AssertionFailure() << step;
    }
    return AssertionSuccess();
  }

  // Spans partly or wholly off the surface, or with fewer pixels than they claim, are cut to what exists.
  AssertionResult StraySpans() {
    const auto surface = Surface("/DeviceGray", 3, 2);
    CSoftMask mask(*Surface("/DeviceGray", 1, 1));
    surface->SetSoftMask(&mask, true);
    const TBytes pixels(9, 255);
    for (const TSpan span : {TSpan{-2, 4, 255}, TSpan{2, 100, 255}, TSpan{-100, 1, 255}, TSpan{1, -5, 255}}) {
      for (const int32_t y : {-1, 0, 2, 1 << 30}) surface->WriteSpan(span, y, pixels);
    }
    surface->SetSoftMask(nullptr, false);
    surface->SetBackdrop(Surface("/DeviceGray", 1, 1));
    surface->WriteSpan({0, 3, 255}, 1, pixels);
    surface->RemoveBackdrop();
    surface->CopyFrom(*Surface("/DeviceRGB", 1, 1), 0, 0);
    surface->CopyFrom(*Surface("/DeviceGray", 1, 1), 5, 5);
    return AssertionSuccess();
  }

  // Colours and alphas that are not numbers, as a function may compute them, become 0.
  AssertionResult NaNColours() {
    const auto target = Surface("/DeviceRGB", 1, 1);
    CSolidColorSpanGenerator solid(*target, Space("/DeviceRGB"), DOC::CColor{kNaN, 2, -1});
    const std::span<const uint8_t> pixel = solid.Generate(0, {0, 1, 255});
    target->SetConstantAlpha(kNaN, true);
    CRasterColor color;
    const double values[] = {kNaN, 0.5};
    color.FromDoubles(2, values);
    return TBytes(pixel.begin(), pixel.end()) == TBytes{255, 255, 0, 255, 0} && target->GetConstantAlpha() == 0 &&
                   color.components[0] == 0 && color.components[1] == 128
               ? AssertionSuccess()
               : AssertionFailure();
  }

  // Unknown blend modes paint as Normal.
  AssertionResult UnknownBlendMode() {
    const auto surface = Surface("/DeviceGray", 1, 1);
    surface->SetBlendMode(kHuge);
    return surface->GetBlendMode() == TBlendMode::eNormal ? AssertionSuccess() : AssertionFailure();
  }

  CColorTransformCache m_cache;
};

TEST_F(HostileInput, IsHandledSafely) {
  const struct {
    const char* what;
    AssertionResult (HostileInput::*check)();
  } kCases[] = {
      {"raster beyond the byte budget", &HostileInput::HugeRasters},
      {"image in the target's own space", &HostileInput::EqualSpaces},
      {"group pixels for a soft mask", &HostileInput::WholeGroupPixels},
      {"non-finite and degenerate image matrices", &HostileInput::WildMatrices},
      {"zero, non-finite and negative pattern steps", &HostileInput::WildSteps},
      {"spans off the surface", &HostileInput::StraySpans},
      {"colours that are not numbers", &HostileInput::NaNColours},
      {"unknown blend mode", &HostileInput::UnknownBlendMode},
  };
  for (const auto& test : kCases) EXPECT_TRUE((this->*test.check)()) << test.what;
}

}  // namespace
}  // namespace REN
