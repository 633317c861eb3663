// SPDX-License-Identifier: Apache-2.0
// Text in Type 3 fonts: glyphs drawn by their procedures, shape glyphs once into cached masks (ISO 32000-1, 9.6.5).

#include <cmath>

#include "color/spaces/color_space.h"
#include "fonts/formats/encodings/encoding.h"
#include "fonts/pdf/font.h"
#include "pdf/document/document.h"
#include "render/erei/col_gen.h"
#include "render/erei/surface.h"
#include "render/pdf/image_renderer.h"
#include "render/pdf/renderer_document.h"
#include "render/pdf/renderer_font.h"
#include "render/pdf/renderer_resources.h"
#include "render/pdf/text_run.h"
#include "render/pdf/type3_shape_computer.h"
#include "render/pdfdoc/char_proc_type_parser.h"
#include "render/pdfdoc/content_stream_parser.h"
#include "render/ren/transparent_surface.h"

namespace PDF {
namespace {

// Paints a run of Type 3 text glyph by glyph, moving run.textMatrix after each one so that the
// next starts where it ended. For each code the font's glyph cache is asked first; on a miss the
// procedure is measured and, if it is a shape, rendered by a child renderer into a mask. Drawing
// then either fills through the mask or replays the procedure into this renderer. The entry and
// procedure references carry the outcome of the cache step to the drawing step.
constexpr double kThousandth = 0.001;
// Offset, within a pixel of the child raster, of the byte from which the mask is made.
constexpr size_t kGrayByte = 2;

// One number of a TJ array (ISO 32000-1, 9.4.4).
void AdjustTextPosition(CTextRun& run, bool vertical, bool moveTextMatrix, double number) {
  // A positive number moves back: 250 at font size 12 gives -3, and horizontal scaling of 0.5
  // makes that -1.5.
  const double v = -number * kThousandth * run.text.fontSize;
  if (vertical) {
    run.dy += v;
    return;
  }
  const double t = v * run.text.horizontalScaling;
  run.dx += t;
  if (moveTextMatrix) {
    run.textMatrix.e += t * run.textMatrix.a;
    run.textMatrix.f += t * run.textMatrix.b;
  }
}

}  // namespace

void CImageRenderer::PaintType3Text(CTextRun& run) {
  CFont& font = run.font.GetFont();
  // A glyph that shows text in its own font, or fonts nested too deeply, draw nothing further.
  const auto entered = m_rendererDocument.EnterContent(font.GetObject().Get());
  if (!entered) return;
  const CTransformMatrix fontMatrix = font.GetFontMatrix();
  CObjectPtr fontResources = font.GetObject()["Resources"];
  // A font without its own Resources uses those of the content that shows the text.
  CResources resources(fontResources ? fontResources : run.resources.GetObject());
  const CEncoding* encoding = font.GetEncoding();
  const bool vertical = encoding && encoding->IsVertical();
  for (const CContentOperand& element : run.elements) {
    if (element.IsString()) {
      PaintType3String(run, resources, fontMatrix, element.text);
    } else if (element.IsNumber()) {
      AdjustTextPosition(run, vertical, true, element.real);
    }
  }
}

void CImageRenderer::PaintType3String(CTextRun& run, CResources& resources, const CTransformMatrix& fontMatrix,
                                      std::string_view string) {
  CFont& font = run.font.GetFont();
  const PDFDOC::CTextState& text = run.text;
  const CEncoding* encoding = font.GetEncoding();
  const std::span<double> widths = font.GetWidths();
  const double widthScale = font.GetUnitsScale();
  // Font size, scaling and rise stay the same for the whole string; only run.textMatrix changes
  // between glyphs.
  const CTransformMatrix textSpace(text.fontSize * text.horizontalScaling, 0, 0, text.fontSize, 0, text.rise);
  for (const char byte : string) {
    const auto code = static_cast<uint8_t>(byte);
    // Without an encoding there is no glyph name to look up. The advance below is made even so, as
    // later text depends on it.
    if (run.paintNeeded && encoding) {
      const CTransformMatrix glyph = fontMatrix * textSpace * run.textMatrix;
      // Matrices apply from left to right: glyph space, text space, user space, then device space.
      const CTransformMatrix toDevice = glyph * GetState().ctm;
      const std::string_view name = encoding->GetGlyphName(code);
      // The key leaves out e and f, so one mask serves the glyph at any position; DrawType3Glyph
      // adds the position.
      const CType3GlyphKey key = CType3GlyphKey::Of(name, toDevice.a, toDevice.b, toDevice.c, toDevice.d);
      ZEB::CStreamPtr procedure;
      CGlyphEntry* entry = run.font.FindType3Glyph(key);
      // The cache step runs only on a miss. When it returns false the glyph is skipped, but its
      // width still counts.
      if (entry || CacheType3Glyph(run, entry, procedure, name, resources, toDevice, key)) {
        DrawType3Glyph(run, entry, procedure, name, resources, glyph, toDevice);
      }
    }
    const double t = SimpleAdvance(text, code < widths.size() ? widths[code] : 0, widthScale, code);
    run.dx += t;
    run.textMatrix.e += t * run.textMatrix.a;
    run.textMatrix.f += t * run.textMatrix.b;
  }
}

// Has three outcomes: true with an entry means draw the mask, true with a null entry means replay
// the procedure, and false means draw nothing.
bool CImageRenderer::CacheType3Glyph(CTextRun& run, CGlyphEntry*& entry, ZEB::CStreamPtr& procedure,
                                     std::string_view name, CResources& resources,
                                     const CTransformMatrix& glyphToDevice, const CType3GlyphKey& key) {
  entry = nullptr;
  CDocument* document = m_rendererDocument.GetDocument();
  procedure = run.font.GetFont().GetCharProc(name);
  if (!ZEB::IsUsable(procedure) || !document) return true;

  // The measuring pass starts from a fresh state and an identity matrix, so the box is in glyph
  // space and owes nothing to the run's paint. The stream is read four times in this method, to
  // measure, classify, read the type and draw, and each pass needs the Reset before it.
  CType3ShapeComputer shape;
  {
    PDFDOC::CGraphicsState fresh(*document);
    procedure->Reset();
    PDFDOC::CContentStreamParser parser(*document, procedure, resources, &fresh, PDFDOC::TColored::Yes, {});
    parser.Parse(shape, PDFDOC::kDefaultTextState);
  }
  procedure->Reset();
  const CType3ShapeComputer::CClassification kind = shape.ClassifyGlyph(*document, procedure);
  // A coloured glyph brings its own colours, which a one-channel mask can't hold, so it is
  // replayed at each showing.
  if (!kind.shape) return true;

  // Dropping the translation goes with the key, which has none; otherwise the mask would depend on
  // where the glyph was first shown.
  const ZEB::CObjectPtr<CImageRenderer> child = CreateImageRenderer(
      m_rendererDocument, document->GetDeviceColorSpace(DOC::TColorSpaceFamily::eDeviceGray), kind.box, glyphToDevice,
      {.nonIsolated = false, .nonKnockout = true, .opaque = true}, TPlacement::DropTranslation, 0, 0);
  REN::CTransparentSurface* raster = child->GetRasterTarget();
  if (!raster || !raster->HasData() || child->GetWidth() == 0) return false;
  child->SetResources(ZEB::MakeObject<CImageRendererResources>(*child, m_rendererDocument, resources.GetObject()));
  child->SaveGraphicsState();
  bool colored = false;
  double width = 0;
  CRect glyphBox = kind.box;
  procedure->Reset();
  PDFDOC::CCharProcTypeParser typeParser(*document, procedure);
  // With no flags, any d0 glyph counts as coloured here, even one that was classified as a shape
  // because it sets no colour. It is then parsed as coloured content, while a d1 glyph is rendered
  // as shape only.
  typeParser.Parse(colored, width, glyphBox, 0);
  if (!colored) child->SetShapeOnly(true);
  PDFDOC::CGraphicsState fresh(*document);
  procedure->Reset();
  PDFDOC::CContentStreamParser parser(*document, procedure, resources, &fresh,
                                      colored ? PDFDOC::TColored::Yes : PDFDOC::TColored::No, {});
  parser.Parse(*child, PDFDOC::kDefaultTextState);

  CGlyphEntry made;
  made.originX = child->GetState().ctm.e;
  made.originY = child->GetState().ctm.f;
  made.box = kind.box;
  made.bitmap = ZEB::MakeObject<REN::CSurface>(&m_rendererDocument.GetColorTransforms(), nullptr, raster->GetWidth(),
                                               raster->GetHeight(), 1);
  if (!made.bitmap->HasData()) return false;
  for (uint32_t y = 0; y < raster->GetHeight(); ++y) {
    const uint8_t* pixel = raster->GetRow(y).data();
    uint8_t* out = made.bitmap->GetRow(y).data();
    for (uint32_t x = 0; x < raster->GetWidth(); ++x, pixel += raster->GetPixelSize()) {
      // Turns gray into coverage: black 0 becomes 255, white 255 becomes 0, and 55 becomes 200.
      out[x] = static_cast<uint8_t>(255 - pixel[kGrayByte]);
    }
  }
  // The font's cache takes over the glyph, and entry points into that cache.
  entry = &run.font.AddType3Glyph(key, std::move(made));
  return true;
}

void CImageRenderer::DrawType3Glyph(CTextRun& run, const CGlyphEntry* entry, ZEB::CStreamPtr& procedure,
                                    std::string_view name, CResources& resources, const CTransformMatrix& glyphMatrix,
                                    const CTransformMatrix& glyphToDevice) {
  if (entry) {
    if (!entry->bitmap || !run.fills) return;
    // Rounds the glyph origin to a whole pixel, so the mask is not resampled. With e = 100.6 and
    // originX = 3, floor(101.1) - 3 puts the left edge at 98.
    const double px = std::floor(glyphToDevice.e + 0.5) - entry->originX;
    const double py = std::floor(glyphToDevice.f + 0.5) - entry->originY;
    CFitPath area;
    area.AddRectangle(px, py, entry->bitmap->GetWidth(), entry->bitmap->GetHeight());
    REN::TFillRule rule = REN::TFillRule::NonZero;
    if (!ClipToCurrent(area, rule)) return;
    FitToPixels(area, TFitting::Nearest, REN::TFillRule::EvenOdd);
    if (!m_paintState.SelectFill(m_resources.Get(), run.fill)) return;
    EREI::CColGenFactory& factory = *m_surface->GetColGenFactory();
    // Colour comes from the run's fill at this showing and coverage from the mask, so one entry
    // serves text of any colour.
    ZEB::CObjectPtr<EREI::CColGen> generator =
        factory.CreateMasked(m_paintState.FillGenerator(area), factory.CreateGlyph(entry->bitmap, px, py));
    PrepareSurface(run.general, run.fill.alpha, run.softMask);
    area.Rewind();
    m_surface->FillPath(area, REN::TFillRule::NonZero, std::move(generator));
    return;
  }

  CDocument* document = m_rendererDocument.GetDocument();
  // Still null if the caller had none to pass or the earlier lookup found none.
  if (!procedure) procedure = run.font.GetFont().GetCharProc(name);
  if (!ZEB::IsUsable(procedure) || !document) return;
  procedure->Reset();
  PDFDOC::CContentStreamParser parser(*document, procedure, resources, &run.glyphState, PDFDOC::TColored::Yes, {});
  const bool shapeOnly = m_shapeOnly;
  SaveGraphicsState();
  // Takes the matrix without the CTM, because the current state already holds it; glyphToDevice
  // would apply it twice.
  ConcatMatrix(glyphMatrix);
  parser.Parse(*this, PDFDOC::kDefaultTextState);
  RestoreGraphicsState();
  // Put back by hand, so that what the procedure does to this member does not reach the content
  // after the glyph.
  m_shapeOnly = shapeOnly;
}

}  // namespace PDF
