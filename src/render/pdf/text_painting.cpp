// SPDX-License-Identifier: Apache-2.0
// PaintText: showing text with FreeType glyphs (ISO 32000-1, 9.4 and 9.7); Type 3 text is in type3_text.cpp.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

#include "base/trace.h"
#include "fonts/formats/encodings/encoding.h"
#include "fonts/pdf/font.h"
#include "render/erei/col_gen.h"
#include "render/erei/surface.h"
#include "render/pdf/image_renderer.h"
#include "render/pdf/renderer_document.h"
#include "render/pdf/renderer_font.h"
#include "render/pdf/text_run.h"
#include "render/ren/curve_converter.h"
#include "render/ren/vertex_transformer.h"

namespace PDF {
namespace {

// Turns the strings and numbers of a text-showing operation into positioned glyph indices and
// paints them through FreeType. PaintText selects the font and paints and decides what has to be
// drawn. LayOutGlyphs then advances the pen in text space, and PaintGlyphs maps each position to
// device space. Filled text below the bitmap limit is painted from cached bitmaps, while stroked,
// clipping and larger text goes through cached outlines. SetUpGlyphs has to run before a glyph is
// loaded, because size and transform are state of the FreeType face.
constexpr double kThousandth = 0.001;
// A larger index becomes glyph 0 before it is narrowed to 16 bits; 70000 would otherwise wrap to
// 4464.
constexpr uint16_t kMaxGlyphIndex = 65534;
// Filled glyphs below this many pixels per em are painted from cached bitmaps.
constexpr int32_t kLargestBitmapGlyph = 256;
// FreeType matrices hold 16.16 fixed-point numbers, so a factor of 0.5 is stored as 32768.
constexpr double kFixed16 = 65536;
// Applied in integer arithmetic to the pixel size: at 20 pixels per em, 20 * 210 / 1000 gives a
// shift of 4 whole pixels.
constexpr int32_t kRotateShiftPerMille = 210;
// Where the outline of a rotated glyph goes after its quarter turn, in ems.
constexpr double kRotatedShiftX = 0.1;
constexpr double kRotatedShiftY = 0.8;
// Glyphs are not rendered at more pixels per em.
constexpr double kLargestPixelSize = 1e6;

// Japan1 CIDs of glyphs that vertical text shows turned by a quarter.
constexpr std::pair<uint32_t, uint32_t> kRotatedJapan1Ranges[] = {
    {7887, 7916}, {8720, 9353}, {12870, 13319}, {16469, 16778}, {20961, 21070}};

// Both ends of a range belong to it: 7916 is turned, 7917 is not.
bool IsRotatedJapan1(uint32_t cid) {
  return std::any_of(std::begin(kRotatedJapan1Ranges), std::end(kRotatedJapan1Ranges),
                     [cid](const auto& range) { return cid >= range.first && cid <= range.second; });
}

// The glyph-loading settings of one operation.
struct CGlyphSetup {
  FT_Face face = nullptr;
  // The size that FreeType is given, rounded from `ppem`: 24.3 gives 24.
  int32_t pixelSize = 0;
  double ppem = 0;
  // The text rendering matrix divided by `ppem`, in 16.16 and in the order xx, xy, yx, yy of
  // FT_Matrix.
  std::array<int32_t, 4> transform{};
  bool antiAliased = true;
  bool hinted = false;
  FT_Int32 loadFlags = FT_LOAD_NO_HINTING;
  int fontObject = 0;

  // The key holds what changes the shape of a glyph, but neither its position nor the font, whose
  // own cache is asked. The last member packs three flags: an upright, anti-aliased, unhinted
  // glyph gives 2, and a rotated, anti-aliased, hinted one gives 7.
  CGlyphKey KeyOf(const CTextRun::CGlyph& glyph) const {
    return {glyph.index, pixelSize, transform,
            (glyph.rotated ? 1u : 0u) | (antiAliased ? 2u : 0u) | (hinted ? 4u : 0u)};
  }

  // Loads a glyph; a glyph that fails with hinting is loaded without, and so is the rest of the operation.
  bool Load(uint32_t index) {
    // Embedded bitmaps are refused because FreeType's transform does not apply to them and they
    // have no outline to convert.
    FT_Error error = FT_Load_Glyph(face, index, loadFlags | FT_LOAD_NO_BITMAP);
    if (error != 0 && (loadFlags & FT_LOAD_NO_HINTING) == 0) {
      loadFlags |= FT_LOAD_NO_HINTING;
      error = FT_Load_Glyph(face, index, loadFlags | FT_LOAD_NO_BITMAP);
    }
    if (error != 0) {
      ZEB::TraceError("PDF Renderer", "Error %d loading glyph %d (flags %d) of font obj %d.", static_cast<int>(error),
                      static_cast<int>(index), static_cast<int>(loadFlags), fontObject);
    }
    return error == 0;
  }
};

// The surface of a rendered glyph's bitmap, bottom-up; turned by a quarter for a rotated glyph.
ZEB::CObjectPtr<REN::CSurface> CopyBitmap(const FT_Bitmap& bitmap, bool rotated, REN::CColorTransformCache* cache) {
  // Both sizes are swapped for a rotated glyph, since its source columns become rows.
  const uint32_t width = bitmap.width;
  const uint32_t rows = bitmap.rows;
  auto surface = ZEB::MakeObject<REN::CSurface>(cache, nullptr, rotated ? rows : width, rotated ? width : rows, 1);
  if (!surface->HasData()) return {};
  const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
  for (uint32_t s = 0; s < rows; ++s) {
    // The pitch is the distance in bytes between rows, which padding can make larger than the
    // width, and it is signed; the index is therefore widened to a signed type first.
    const uint8_t* source = bitmap.buffer + static_cast<ptrdiff_t>(s) * bitmap.pitch;
    for (uint32_t i = 0; i < width; ++i) {
      // A mono bitmap packs eight pixels into a byte, leftmost in the highest bit: pixel 10 is bit
      // 5 of byte 1. Set bits become full coverage, 255, so both kinds end as one byte per pixel.
      const uint8_t value = mono ? ((source[i >> 3] >> (7 - (i & 7))) & 1 ? 255 : 0) : source[i];
      if (rotated) {
        surface->GetRow(width - 1 - i)[s] = value;
      } else {
        surface->GetRow(rows - 1 - s)[i] = value;
      }
    }
  }
  return surface;
}

// The font size, transform and load flags of one operation: FreeType renders at whole pixels per em, turned by the
// text rendering matrix.
std::optional<CGlyphSetup> SetUpGlyphs(const CTextRun& run, const CTransformMatrix& toDevice,
                                       const CImageRendererParams& params, uint32_t renderMode) {
  const PDFDOC::CTextState& text = run.text;
  CTransformMatrix rendering(text.horizontalScaling * text.fontSize, 0, 0, text.fontSize, 0, text.rise);
  rendering.Multiply(toDevice);
  CGlyphSetup setup;
  setup.face = run.font.GetFace();
  // The largest entry sets the size, so the factors left for the transform stay within -1 and 1.
  // With a font size of 20, a horizontal scaling of 0.5 and an identity `toDevice`, the size is 20
  // and the transform is {32768, 0, 0, 65536}.
  setup.ppem = std::max({std::abs(rendering.a), std::abs(rendering.b), std::abs(rendering.c), std::abs(rendering.d)});
  // Sizes that would round to 0 end here, which also keeps a zero out of the division below. The
  // upper limit keeps the conversion to an integer in range.
  if (!std::isfinite(setup.ppem) || setup.ppem + 0.5 < 1 || setup.ppem > kLargestPixelSize) return std::nullopt;
  setup.pixelSize = static_cast<int32_t>(setup.ppem + 0.5);
  const auto fixed = [&](double v) { return static_cast<int32_t>(std::trunc(v / setup.ppem * kFixed16)); };
  // b and c change places: the matrix here maps row vectors, while FT_Matrix maps column vectors.
  setup.transform = {fixed(rendering.a), fixed(rendering.c), fixed(rendering.b), fixed(rendering.d)};
  const auto size = static_cast<FT_UInt>(setup.pixelSize);
  if (FT_Set_Pixel_Sizes(setup.face, size, size) != 0) return std::nullopt;
  FT_Matrix matrix{setup.transform[0], setup.transform[1], setup.transform[2], setup.transform[3]};
  FT_Set_Transform(setup.face, &matrix, nullptr);

  setup.antiAliased = renderMode == static_cast<uint32_t>(EREI::TRenderMode::eAntiAliased);
  setup.hinted = !params.Has(CImageRendererParams::kNoHinting);
  if (setup.hinted) {
    // A threshold of 0 or less turns this test off. With a threshold of 10, text of 9 pixels per
    // em is loaded without hinting and text of 10 with it.
    setup.loadFlags = params.hintingThreshold > 0 && setup.pixelSize < params.hintingThreshold ? FT_LOAD_NO_HINTING : 0;
    // Below the size that the font recommends, hinted glyphs are drawn aliased.
    const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(setup.face, FT_SFNT_HEAD));
    if (head && head->Lowest_Rec_PPEM > setup.pixelSize) setup.antiAliased = false;
  }
  setup.fontObject = run.font.GetFont().GetObject().GetObjNumber();
  return setup;
}

// Renders a glyph's coverage into its entry; it keeps none when FreeType cannot, or the glyph has no pixels.
void MakeBitmap(CGlyphSetup& setup, const CTextRun::CGlyph& glyph, CGlyphEntry& entry,
                REN::CColorTransformCache* cache) {
  if (!setup.Load(glyph.index)) return;
  FT_GlyphSlot slot = setup.face->glyph;
  // The mode has to agree with `antiAliased`, which is part of the cache key; otherwise an entry
  // would hold the wrong kind of coverage.
  const FT_Error error = FT_Render_Glyph(slot, setup.antiAliased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO);
  if (error != 0) {
    ZEB::TraceError("PDF Renderer", "Error %d rendering glyph of font obj %d.", static_cast<int>(error),
                    setup.fontObject);
    return;
  }
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.rows == 0 || bitmap.width == 0) return;
  entry.bitmap = CopyBitmap(bitmap, glyph.rotated, cache);
  if (!entry.bitmap) return;
  // A double, because the FreeType count is unsigned and subtracting it from a smaller
  // `bitmap_top` would wrap.
  const double rows = bitmap.rows;
  if (glyph.rotated) {
    const int32_t r = setup.pixelSize * kRotateShiftPerMille / 1000;
    entry.originX = slot->bitmap_top - rows + r;
    entry.originY = setup.pixelSize - slot->bitmap_left - r - static_cast<double>(bitmap.width) + 1;
  } else {
    // The origin is the offset from the pen to the bitmap's lower left corner. FreeType gives the
    // top edge, so a top of 9 with 12 rows puts the lower edge at -3, below the baseline.
    entry.originX = slot->bitmap_left;
    entry.originY = slot->bitmap_top - rows;
  }
}

// Converts a glyph's outline into its entry; a malformed outline keeps what was converted.
bool MakeOutline(CGlyphSetup& setup, uint32_t index, CGlyphEntry& entry) {
  if (!setup.Load(index)) return false;
  // Set even when the glyph has no outline format, so an empty path is cached and the glyph is not
  // loaded again. After a failed load the entry stays unset, and a later use tries again.
  entry.outline.emplace();
  if (setup.face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
    DecomposeOutline(setup.face->glyph->outline, *entry.outline);
  return true;
}

// The outline at its device position; a rotated glyph turns by a quarter first.
ZEB::CPath Placed(const ZEB::CPath& outline, CPoint position, bool rotated, double ppem) {
  // The cached outline is shared by every use of the glyph, so the points are moved in a copy.
  ZEB::CPath placed;
  for (ZEB::TPathPoint point : outline.GetPoints()) {
    if (rotated) {
      // The old x is kept because point.x is overwritten before point.y needs it. Before the
      // shifts, (30, 70) becomes (70, -30).
      const double x = point.x;
      point.x = point.y + kRotatedShiftX * ppem + position.x;
      point.y = -x + kRotatedShiftY * ppem + position.y;
    } else {
      point.x += position.x;
      point.y += position.y;
    }
    placed.AppendPoint(point);
  }
  return placed;
}

}  // namespace

void CImageRenderer::PaintText(CResources& resources, const PDFDOC::CGraphicsState& glyphState, TOperands elements,
                               const CTransformMatrix& textMatrix, const PDFDOC::CTextState& textState,
                               const PDFDOC::CPaint& fill, const PDFDOC::CPaint& stroke,
                               const PDFDOC::CLineStyle& lineStyle, bool addToClip, double flatness,
                               const PDFDOC::CCompositingState& general, double /*smoothness*/) {
  if (!CanPaint()) return;
  CImageRendererFont* font = m_paintState.SelectFont(m_rendererDocument, textState.font, textState.fontSize);
  // A horizontal scaling of 0 would flatten all glyphs to lines without area.
  if (!font || textState.horizontalScaling == 0) return;
  CTextRun run{resources, glyphState, elements,  textMatrix, textState, fill,
               stroke,    lineStyle,  addToClip, flatness,   general,   *font};
  run.fills = !fill.IsEmpty();
  run.strokes = !stroke.IsEmpty();
  if (run.fills && !m_paintState.SelectFill(m_resources.Get(), fill)) return;
  if (run.strokes && !m_paintState.SelectStroke(m_resources.Get(), stroke)) return;

  if (font->IsType3()) {
    // Type 3 glyphs never clip.
    run.addToClip = false;
  } else {
    // A text object clips by all the clipping text it shows.
    m_textClipPending = m_textClipPending || addToClip;
    // The settings suppress painting only; `addToClip` is left alone, so suppressed text still
    // clips what follows.
    const CImageRendererParams& params = m_rendererDocument.GetParams();
    const bool normal = general.blendMode == 0;
    if (params.suppressText) {
      run.fills = run.strokes = false;
    } else if (params.suppressOpaqueText) {
      if (fill.alpha == 1.0 && normal) run.fills = false;
      if (stroke.alpha == 1.0 && normal) run.strokes = false;
    }
  }
  // Clipping counts as well, because the clip path is built from the same glyph outlines.
  run.paintNeeded = run.fills || run.strokes || run.addToClip;
  run.softMask = GetSoftMask(resources, general);
  run.transferTable = GetTransferTable(general);
  if (font->IsType3()) {
    PaintType3Text(run);
    return;
  }
  LayOutGlyphs(run);
  if (!run.paintNeeded || run.glyphs.empty()) return;
  CSoftMaskOnce softMask{true, run.softMask};
  PaintGlyphs(run, softMask);
}

// ISO 32000-1, 9.4.4: the glyphs and their positions in text space.
void CImageRenderer::LayOutGlyphs(CTextRun& run) {
  CImageRendererFont& rendererFont = run.font;
  CFont& font = rendererFont.GetFont();
  const PDFDOC::CTextState& text = run.text;
  const CEncoding* encoding = font.GetEncoding();
  const bool composite = font.IsComposite();
  // Without an encoding the bytes cannot be split into codes, so nothing is shown.
  if (composite && !encoding) return;
  const bool vertical = encoding && encoding->IsVertical();
  const bool japan1 = composite && encoding->GetOrdering() == "Japan1";
  const std::span<const uint16_t> table = rendererFont.GetCodeToGlyph();
  const std::span<double> widths = composite ? std::span<double>() : font.GetWidths();
  const double widthScale = font.GetUnitsScale();

  auto record = [&](uint32_t index, double x, double y, bool rotated) {
    // Without paint the pen still advances, but no glyphs are stored.
    if (!run.paintNeeded) return;
    run.glyphs.push_back({x, y, static_cast<uint16_t>(index > kMaxGlyphIndex ? 0 : index), rotated});
  };

  for (const CContentOperand& element : run.elements) {
    if (element.IsNumber()) {
      const CPoint move = NumberAdvance(text, element.real, vertical);
      run.dx += move.x;
      run.dy += move.y;
      continue;
    }
    if (!element.IsString()) continue;
    const std::string_view bytes = element.text;
    if (!composite) {
      for (const char byte : bytes) {
        const auto code = static_cast<uint8_t>(byte);
        // A code beyond a non-empty table shows glyph 0, and a code beyond the widths advances by
        // its spacing alone.
        const uint32_t index = table.empty() ? rendererFont.GlyphOfCode(code) : (code < table.size() ? table[code] : 0);
        record(index, run.dx, run.dy, false);
        run.dx += SimpleAdvance(text, code < widths.size() ? widths[code] : 0, widthScale, code);
      }
      continue;
    }
    for (size_t i = 0; i < bytes.size();) {
      const CCompositeCode code = ReadCompositeCode(*encoding, bytes, i);
      const bool isSpace = code.isSpace;
      uint16_t cid = code.cid;
      // Without a table the CID itself is the glyph index, unless the font is looked up through
      // Unicode.
      uint32_t index = cid;
      if (!table.empty()) {
        if (cid >= table.size()) cid = 0;
        index = table[cid];
      } else if (rendererFont.UsesUnicode()) {
        index = FT_Get_Char_Index(rendererFont.GetFace(), rendererFont.UnicodeOf(cid));
      }
      const bool rotated = rendererFont.UsesUnicode() && japan1 && run.paintNeeded && IsRotatedJapan1(cid);
      // A glyph 0 that is not drawn still advances the pen below, so the text after it keeps its
      // place.
      if (rendererFont.DrawsGlyph0() || index != 0) {
        // Vertical writing places the glyph by its position vector (ISO 32000-1, 9.7.4.3).
        const std::optional<CVerticalMetrics> metrics =
            vertical ? font.GetVerticalMetrics(cid) : std::optional<CVerticalMetrics>();
        // The vector is in thousandths of the font size: a vx of 500 at size 12 moves the glyph 6
        // units to the left of the pen.
        const double vx = metrics ? metrics->vx * kThousandth * text.fontSize : 0;
        const double vy = metrics ? metrics->vy * kThousandth * text.fontSize : 0;
        record(index, run.dx - vx, run.dy - vy, rotated);
      }
      const CPoint advance = CompositeAdvance(font, text, cid, isSpace, vertical);
      run.dx += advance.x;
      run.dy += advance.y;
    }
  }
}

void CImageRenderer::PaintGlyphs(CTextRun& run, CSoftMaskOnce& softMask) {
  const CRenderStateEntry& state = GetState();
  CTransformMatrix toDevice = run.textMatrix;
  toDevice.Multiply(state.ctm);
  std::optional<CGlyphSetup> setup =
      SetUpGlyphs(run, toDevice, m_rendererDocument.GetParams(), m_surface->GetRenderMode());
  if (!setup) return;
  // Aliased glyphs are not stroked with lines thinner than two pixels: the fill covers them.
  const bool strokes = run.strokes && !(!setup->antiAliased && run.fills && 2 * state.pixelSize >= run.lineStyle.width);
  const bool bitmaps = run.fills && !strokes && !run.addToClip && setup->pixelSize < kLargestBitmapGlyph;
  EREI::CColGenFactory& factory = *m_surface->GetColGenFactory();
  // Dashes and line width are in user space, where stroked outlines go back to; under a singular matrix they cannot.
  CTransformMatrix toUser = state.ctm;
  const bool canStroke = strokes && toUser.Invert();

  for (const CTextRun::CGlyph& glyph : run.glyphs) {
    // The rise is added here because the glyph transform carries no translation.
    CPoint position = toDevice.Map({glyph.x, glyph.y + run.text.rise});
    // Whole pixels let one cached bitmap serve every position: 10.4 goes to 10 and 10.5 to 11.
    // Clipping text keeps its exact place.
    if (!run.addToClip) position = {std::floor(position.x + 0.5), std::floor(position.y + 0.5)};
    CGlyphEntry& entry = run.font.GetGlyph(setup->KeyOf(glyph));

    if (bitmaps) {
      if (!entry.bitmapRendered) {
        // Set before rendering, so that a glyph that fails or has no pixels, such as a space, is
        // not tried again for each use.
        entry.bitmapRendered = true;
        MakeBitmap(*setup, glyph, entry, &m_rendererDocument.GetColorTransforms());
      }
      if (!entry.bitmap) continue;
      const double x = position.x + entry.originX;
      const double y = position.y + entry.originY;
      CFitPath area;
      area.AddRectangle(x, y, entry.bitmap->GetWidth(), entry.bitmap->GetHeight());
      REN::TFillRule rule = REN::TFillRule::NonZero;
      if (!ClipToCurrent(area, rule)) continue;
      // The fill supplies the colour and the glyph bitmap the coverage, placed at the same corner
      // as the rectangle being filled.
      ZEB::CObjectPtr<EREI::CColGen> generator =
          factory.CreateMasked(m_paintState.FillGenerator(area), factory.CreateGlyph(entry.bitmap, x, y));
      PrepareSurface(run.general, run.fill.alpha, softMask.surface);
      area.Rewind();
      m_surface->FillPath(area, rule, std::move(generator));
      continue;
    }

    if (!entry.outline && !MakeOutline(*setup, glyph.index, entry)) continue;
    ZEB::CPath placed = Placed(*entry.outline, position, glyph.rotated, setup->ppem);
    if (placed.IsEmpty()) continue;
    if (run.fills || run.addToClip) {
      REN::CFillPath closed(placed);
      REN::CCurveConverter flattened(&closed, run.flatness);
      CFitPath device(flattened);
      if (run.addToClip) {
        // Appended, not replaced: the clip path gathers the outlines of several glyphs and
        // operations.
        for (const ZEB::TPathPoint& point : device.GetPoints()) m_textClipPath.AppendPoint(point);
      }
      if (run.fills) {
        PaintDevicePath(device, REN::TFillRule::NonZero, TFitting::Nearest, TPaintSide::Fill, run.fill.alpha,
                        run.resources, run.general, softMask);
      }
    }
    if (canStroke) {
      // This moves the points of `placed` in place from device to user space, so it has to come
      // after the fill and the clip have used them.
      for (ZEB::TPathPoint& point : placed.GetPoints()) {
        const CPoint user = toUser.Map({point.x, point.y});
        point.x = user.x;
        point.y = user.y;
      }
      Stroke(run.resources, placed, run.stroke, run.lineStyle, run.flatness, run.general, softMask,
             TLineWidth::AsGiven);
    }
  }
}

}  // namespace PDF
