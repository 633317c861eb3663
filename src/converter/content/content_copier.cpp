// SPDX-License-Identifier: Apache-2.0
#include "converter/content/content_copier.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "base/scoped_value.h"
#include "color/spaces/color_space.h"
#include "converter/converter.h"
#include "pdf/objects/limits.h"
#include "validator/findings.h"

namespace PDF {
namespace {

// The largest powers of two within the number limits.
constexpr double kLargestPdfA1Factor = 1 << 14;
constexpr double kLargestFactor = 1 << 30;

std::array<double, 6> EntriesOf(const CTransformMatrix& m) { return {m.a, m.b, m.c, m.d, m.e, m.f}; }

CTransformMatrix MakeScaling(double factor) { return {factor, 0, 0, factor, 0, 0}; }

// The percentage of a horizontal scaling held as a fraction. Dividing the operand by 100 and multiplying it back can
// miss a whole percent by a unit in the last place, which is no fraction of the content's.
double PercentOf(double fraction) {
  constexpr double kPercent = 100;
  constexpr double kRoundTrip = 4 * std::numeric_limits<double>::epsilon();
  const double percent = fraction * kPercent;
  const double whole = std::round(percent);
  return std::abs(percent - whole) <= std::abs(percent) * kRoundTrip ? whole : percent;
}

}  // namespace

CConverterContentCopier::CConverterContentCopier(CConverter& converter, const ZEB::CStreamPtr& content,
                                                 const CRect& box, int rotation)
    : COCRContentProcessor(converter.GetInput(), content, box, rotation, converter.GetOutput(), converter),
      m_converter(converter),
      m_limits(converter.IsPDFA1() ? TNumberLimits::PdfA1 : TNumberLimits::General) {
  SetNumberLimits(TNumberLimits::General);
  // PDF/A-1 has no optional content, so what is hidden has to go.
  SetShowAllOptionalContent(!converter.IsPDFA1());
  // Text at size 0 paints nothing, but readers extract it: producers lay it under a scan to be searched.
  SetShowTextOfSizeZero(true);
}

// A form that a glyph procedure draws is drawn inside the text object that shows the glyph as well.
bool CConverterContentCopier::DrawsGlyph() const { return m_converter.GetCopyState().openGlyphs.GetCount() != 0; }

bool CConverterContentCopier::Copy(CParserContext& source, CGeneratorContext& target, const ZEB::CStreamPtr& output) {
  return CopyContent(&source, target, output);
}

void CConverterContentCopier::BeginCopy(CParserContext* source) {
  SetNumberChecks(false);
  m_paintingsAtStrayRestore.reset();
  m_namesOfCopies.clear();
  m_lastCopyNumbers.clear();
  // PDF/A-1 allows no array of more than 8191 elements (ISO 19005-1, 6.1.12). At every level readers of content, the
  // analysis of the output among them, take a bounded number of operands, of which a text array takes one for each
  // element and each bracket; a longer one goes on in another TJ, which shows its glyphs as one does.
  GetGenerator().SetTextArrayLimit(m_converter.IsPDFA1() ? Limits::kMaxArrayLength : kMaxOperands - 2);
  if (!source || source->initialState.uncolored) return;

  // An inherited space has been converted already, but it is these resources that have to remap it.
  SetContext(source);
  for (const TPaintSide side : {TPaintSide::Stroke, TPaintSide::Fill}) {
    const CColorSpace* inherited = source->initialState.GetPaint(side).colorSpace;
    if (inherited && inherited != GetDocument().GetDeviceGray()) AddDefaultColorSpaces(inherited->GetObject());
  }
}

// A Q without its q changes nothing for MuPDF, which draws what the content paints after it, as the output does;
// poppler draws nothing of the content from there on. So the input is reported as corrupt where something is painted
// after it.
void CConverterContentCopier::EndCopy() {
  if (m_paintingsAtStrayRestore && CountPaintings() > *m_paintingsAtStrayRestore) {
    m_converter.ReportError({TEventKind::Corrupt}, PDF_E_GSUF);
  }
}

// Resources.

CObjectPtr CConverterContentCopier::CopyExtGState(const CObjectPtr& state) {
  // The group of a soft mask does not inherit the state in which the mask is set.
  const ZEB::CScopedValue outsideOfContent(m_converter.GetCopyState().graphicsState, nullptr);
  return m_converter.TraverseUnderKey(state, RoleExtGState);
}

CObjectPtr CConverterContentCopier::CopyColorSpace(const CObjectPtr& colorSpace) {
  return m_converter.TraverseUnderKey(colorSpace, RoleColorSpace);
}

CObjectPtr CConverterContentCopier::CopyPattern(const CObjectPtr& pattern) {
  return m_converter.TraverseUnderKey(pattern, RolePattern);
}

CObjectPtr CConverterContentCopier::CopyFont(const CObjectPtr& font) {
  return m_converter.TraverseUnderKey(font, RoleFont);
}

// A shading copied before, under other resources with the same Default spaces, leaves them to be added to these.
CObjectPtr CConverterContentCopier::CopyShading(const CObjectPtr& shading) {
  const CObjectPtr copy = m_converter.TraverseUnderKey(shading, RoleShading);
  AddDefaultColorSpaces(copy["ColorSpace"]);
  return copy;
}

CObjectPtr CConverterContentCopier::CopyProperties(const CObjectPtr& properties) {
  return m_converter.TraverseUnderKey(properties, RoleNone);
}

// Saving and restoring.

void CConverterContentCopier::SaveGraphicsState() {
  FlushHorizontalScaling();
  if (m_converter.GetAnalysis().reduceNesting) {
    const bool clipsBeneath =
        !m_saveLevels.empty() &&
        (m_saveLevels.back().clips || (m_saveLevels.back().dropped && m_saveLevels.back().clipsBeneath));
    CSaveLevel& level = m_saveLevels.emplace_back(CSaveLevel{.dropped = CanDropSave(), .clipsBeneath = clipsBeneath});
    if (!level.dropped && !clipsBeneath && CanRestartLevel()) {
      const CContentGeneratorEx& generator = GetGenerator();
      level.dropped = true;
      level.start = std::make_unique<CLevelStart>(
          CLevelStart{GetState(), m_actual, generator.GetState(), generator.GetCurrentMatrix()});
    }
    if (level.dropped) return;
  }
  m_savedActual.push_back(m_actual);
  CContentCopier::SaveGraphicsState();
}

// Whether q would only save what the enclosing q has saved.
bool CConverterContentCopier::CanDropSave() const {
  return !m_saveLevels.empty() && !m_saveLevels.back().clips && GetState() == GetSavedStates().back();
}

// Whether a q that the output cannot nest (ISO 19005-2, 6.1.13: 28 levels) can be left out: its Q then restores the
// last q written and saves it again, and what the levels since then have set is written again. That needs a state
// that differs from the one saved only in what the generator writes again, and, as the caller sees, no clipping path
// since, which only Q could undo.
bool CConverterContentCopier::CanRestartLevel() const {
  if (GetSavedStates().size() < Limits::kMaxSavedStates) return false;
  const CGraphicsState& saved = GetSavedStates().back();
  CGraphicsState state = GetState();
  state.ctm = saved.ctm;
  for (const TPaintSide side : {TPaintSide::Stroke, TPaintSide::Fill}) {
    CPaint& paint = state.GetPaint(side);
    const CPaint& savedPaint = saved.GetPaint(side);
    paint.colorSpace = savedPaint.colorSpace;
    paint.color = savedPaint.color;
    paint.pattern = savedPaint.pattern;
  }
  state.charSpacing = saved.charSpacing;
  state.wordSpacing = saved.wordSpacing;
  state.horizontalScaling = saved.horizontalScaling;
  state.leading = saved.leading;
  state.font = saved.font;
  state.fontSize = saved.fontSize;
  state.textRenderingMode = saved.textRenderingMode;
  state.textRise = saved.textRise;
  state.textMatrix = saved.textMatrix;
  state.textLineMatrix = saved.textLineMatrix;
  state.lineWidth = saved.lineWidth;
  state.lineCap = saved.lineCap;
  state.lineJoin = saved.lineJoin;
  state.miterLimit = saved.miterLimit;
  state.dash = saved.dash;
  state.renderingIntent = saved.renderingIntent;
  state.flatness = saved.flatness;
  state.glyphScale = saved.glyphScale;
  state.averageGlyphWidth = saved.averageGlyphWidth;
  state.spaceWidth = saved.spaceWidth;
  state.compositeFont = saved.compositeFont;
  state.verticalWriting = saved.verticalWriting;
  return state == saved;
}

void CConverterContentCopier::RestoreGraphicsState() {
  if (GetSavedStates().empty()) {
    if (!m_paintingsAtStrayRestore) m_paintingsAtStrayRestore = CountPaintings();
    return;
  }
  m_pendingHorizontalScaling.reset();
  if (!m_saveLevels.empty()) {
    const CSaveLevel level = std::move(m_saveLevels.back());
    m_saveLevels.pop_back();
    if (level.start) return RestartLevelAt(*level.start);
    if (level.dropped) return RestartLevel();
  }
  CContentCopier::RestoreGraphicsState();
  m_actual = std::move(m_savedActual.back());
  m_savedActual.pop_back();
}

void CConverterContentCopier::RestartLevel() {
  CContentCopier::RestoreGraphicsState();
  CContentCopier::SaveGraphicsState();
  m_actual = m_savedActual.back();
}

// The colours in force are those restored: they stand in for the requested ones until painting writes those.
void CConverterContentCopier::RestartLevelAt(const CLevelStart& start) {
  RestartLevel();
  CGraphicsState& state = GetState();
  const CActualGraphicsState restored = m_actual;
  const CPaint restoredPaints[] = {state.GetPaint(TPaintSide::Stroke), state.GetPaint(TPaintSide::Fill)};
  state.RestoreKeepingTextObject(start.state);
  m_actual = start.requested;
  for (const TPaintSide side : {TPaintSide::Stroke, TPaintSide::Fill}) {
    const size_t index = static_cast<size_t>(side);
    const CPaint& inForce = restored[index].standIn ? *restored[index].standIn : restoredPaints[index];
    const CPaint& wanted = state.GetPaint(side);
    const bool differs =
        inForce.colorSpace != wanted.colorSpace || inForce.color != wanted.color || inForce.pattern != wanted.pattern;
    GetActual(side).standIn = differs ? std::optional<CPaint>(inForce) : std::nullopt;
  }
  GetGenerator().ResumeState(start.written, start.matrix);
}

void CConverterContentCopier::MarkClipAtLevel() {
  if (!m_saveLevels.empty()) m_saveLevels.back().clips = true;
}

// Matrices.

bool CConverterContentCopier::IsWithinLimits(const CTransformMatrix& matrix) const {
  return std::ranges::all_of(EntriesOf(matrix), [this](double entry) { return PDF::IsWithinLimits(entry, m_limits); });
}

// A matrix beyond the limits is written as a product of scalings and a rest that fits.
void CConverterContentCopier::ConcatMatrix(const CTransformMatrix& matrix) {
  if (!std::ranges::all_of(EntriesOf(matrix), [](double entry) { return std::isfinite(entry); })) {
    return ReportNumberLimit(this, m_limits);
  }
  const double largestFactor = m_limits == TNumberLimits::PdfA1 ? kLargestPdfA1Factor : kLargestFactor;
  CTransformMatrix rest = matrix;
  while (!IsWithinLimits(rest)) {
    double factor = 2;
    while (factor < largestFactor && !IsWithinLimits(rest * MakeScaling(1 / factor))) factor *= 2;
    WriteMatrix(MakeScaling(factor));
    GetGenerator().FlushState();
    rest.Multiply(MakeScaling(1 / factor));
  }
  WriteMatrix(rest);
}

// The generator merges matrices that follow each other, which must not take their product beyond the limits.
void CConverterContentCopier::WriteMatrix(const CTransformMatrix& matrix) {
  CContentGeneratorEx& generator = GetGenerator();
  const CTransformMatrix current = generator.GetCurrentMatrix();
  if (CTransformMatrix written = generator.GetState().ctm; written != current) {
    if (!written.Invert() || !IsWithinLimits(matrix * current * written)) generator.FlushState();
  }
  CContentCopier::ConcatMatrix(matrix);
}

// Other parameters.

void CConverterContentCopier::SetLineWidth(double width) { CContentCopier::SetLineWidth(ClipNumber(width)); }

// The parameters that no operator spreads over several are clipped to the limits of the target.
void CConverterContentCopier::SetMiterLimit(double limit) { CContentCopier::SetMiterLimit(ClipNumber(limit)); }

void CConverterContentCopier::SetDash(std::span<const double> lengths, double phase) {
  std::vector<double> clipped(lengths.begin(), lengths.end());
  for (double& length : clipped) length = ClipNumber(length);
  CContentCopier::SetDash(clipped, ClipNumber(phase));
}

void CConverterContentCopier::SetCharSpacing(double spacing) { CContentCopier::SetCharSpacing(ClipNumber(spacing)); }

void CConverterContentCopier::SetWordSpacing(double spacing) { CContentCopier::SetWordSpacing(ClipNumber(spacing)); }

void CConverterContentCopier::SetTextLeading(double leading) { CContentCopier::SetTextLeading(ClipNumber(leading)); }

void CConverterContentCopier::SetTextRise(double rise) { CContentCopier::SetTextRise(ClipNumber(rise)); }

DOC::CColor CConverterContentCopier::ClipComponents(DOC::CColor color) {
  for (double& component : color.GetComponents()) component = ClipNumber(component);
  return color;
}

void CConverterContentCopier::SetRenderingIntent(std::string_view name) {
  if (FindRenderingIntent(name)) CContentCopier::SetRenderingIntent(name);
}

void CConverterContentCopier::SetExtGState(std::string_view name) {
  FlushHorizontalScaling();
  // A name that the input does not define changes nothing for any reader, and would name a resource that the output
  // lacks. The parser reports it.
  const CObjectPtr state = GetResources().GetExtGState(name);
  // A stream is no graphics state dictionary (ISO 32000-1, 8.4.5), and some readers pass over it, but others apply
  // the entries of its dictionary, as the copy does, and a dictionary that a stray "stream" keyword cut short is one.
  if (state.IsStream()) m_converter.ReportError({TEventKind::Corrupt}, PDF_E_UNKGS, {{"name", std::string(name)}});
  if (!state.IsDictionary()) return CContentParser::SetExtGState(name);
  // A soft mask whose group draws, through its content, the state that sets the mask never ends. Readers give up on
  // it, and the state is left out there as a form that draws itself is. PDF/A-1 keeps no soft mask.
  if (const CObjectPtr group = state["SMask"]["G"];
      !m_converter.IsPDFA1() && group.IsStream() &&
      m_converter.GetCopyState().openForms.Contains(group.GetObjNumber())) {
    return m_converter.ReportError({TEventKind::Corrupt}, PDF_E_RECURXOBJ, {{"name", FormatReference(group)}});
  }
  // The analysis of the output, as readers, stops at a group nested deeper, and the state is left out there.
  if (!m_converter.IsPDFA1() && state["SMask"]["G"].IsStream() && IsBeyondFormNesting()) {
    return m_converter.AddMessage({TEventKind::Corrupt}, ZEB::CError(PDF_E_STOPPED).GetMessage());
  }
  CContentCopier::SetExtGState(name);
}

void CConverterContentCopier::FlushHorizontalScaling(TClipWarning warning) {
  constexpr double kPercent = 100;
  if (!m_pendingHorizontalScaling) return;
  const double percentage = PercentOf(*std::exchange(m_pendingHorizontalScaling, std::nullopt));
  const double clipped =
      warning == TClipWarning::Report ? ClipNumber(percentage) : FitToLimits(percentage, m_limits, nullptr);
  CContentCopier::SetHorizontalScaling(clipped / kPercent);
}

// Path construction.

// At PDF/A-1 a real beyond the limits becomes the nearest integer, which moves the point by up to half a unit. That is
// a loss where the space is scaled up; in the content of a page, whose space and unit are known, a move of less than a
// thousandth of a point (a thirtieth of a device pixel at 2400 dpi) is one that no reader shows, as where a producer
// draws in hundred-thousandths of a point. A form, a pattern or a glyph may be shown at other scales than the one it is
// copied at, and every move there is said.
void CConverterContentCopier::FitCoordinates(std::span<double> coordinates) {
  constexpr double kUnseenMove = 0.001;
  std::array<double, 2> moved{};
  for (size_t index = 0; index < coordinates.size(); ++index) {
    double& value = coordinates[index];
    if (PDF::IsWithinLimits(value, m_limits)) continue;
    if (!PDF::IsWithinLimits(value, TNumberLimits::General)) {
      value = ClipNumber(value);
      continue;
    }
    const double nearest = std::round(value);
    moved[index % 2] += std::abs(nearest - value);
    value = nearest;
  }
  if (moved[0] == 0 && moved[1] == 0) return;
  const CTransformMatrix& ctm = GetState().ctm;
  const double shift = moved[0] * std::hypot(ctm.a, ctm.b) + moved[1] * std::hypot(ctm.c, ctm.d);
  if (!m_pageUnit || !(shift * *m_pageUnit < kUnseenMove)) ReportNumberLimit(this, m_limits);
}

void CConverterContentCopier::MoveTo(double x, double y) {
  std::array point{x, y};
  FitCoordinates(point);
  CContentCopier::MoveTo(point[0], point[1]);
}

void CConverterContentCopier::LineTo(double x, double y) {
  std::array point{x, y};
  FitCoordinates(point);
  CContentCopier::LineTo(point[0], point[1]);
}

void CConverterContentCopier::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  std::array points{x1, y1, x2, y2, x3, y3};
  FitCoordinates(points);
  CContentCopier::CurveTo(points[0], points[1], points[2], points[3], points[4], points[5]);
}

void CConverterContentCopier::Rectangle(double x, double y, double width, double height) {
  std::array corner{x, y, width, height};
  FitCoordinates(corner);
  CContentCopier::Rectangle(corner[0], corner[1], corner[2], corner[3]);
}

}  // namespace PDF
