// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/scoped_value.h"
#include "color/images/image.h"
#include "color/spaces/color_space.h"
#include "converter/color/device_families.h"
#include "converter/content/content_copier.h"
#include "converter/converter.h"
#include "converter/images/image_converter.h"
#include "converter/images/image_samples.h"
#include "converter/images/transfer_function.h"
#include "converter/objects/content_streams.h"
#include "pdf/content/content_nesting.h"
#include "pdf/content/number_limits.h"
#include "pdf/objects/conversions.h"
#include "streams/stream_error_handler.h"

namespace PDF {
namespace {

// Some readers draw a form without a box whole, others not at all. ISO 32000-1, 8.10.2, requires the box, and one as
// wide as numbers go in every part cuts off nothing that the content can reach. A transparency group without a box is
// drawn by none of them.
constexpr CRect kBoxOfUnboundedForm(-kPdfA1NumberLimit, -kPdfA1NumberLimit, kPdfA1NumberLimit, kPdfA1NumberLimit);

bool IsImage(const CObjectPtr& xobject) {
  const CObjectPtr subtype = xobject["Subtype"];
  return subtype ? subtype.EqualsName("Image") : xobject["Width"].IsInteger();
}

}  // namespace

void CConverterContentCopier::DoXObject(std::string_view name) {
  const CObjectPtr xobject = GetResources().GetXObject(name);
  if (!xobject) return;
  // Readers draw nothing for a resource that is no XObject, and kept it would leave the output malformed.
  if (!xobject.IsDictionary()) {
    return m_converter.ReportError({TEventKind::Corrupt}, PDF_E_UNKXOBJ, {{"name", std::string(name)}});
  }
  if (const CObjectPtr membership = xobject["OC"];
      membership && !ShowsAllOptionalContent() && !GetDocument().IsOCMDVisible(membership)) {
    return;
  }

  const ZEB::CScopedValue role(m_converter.GetCopyState().role, RoleXObject);
  // ISO 32000-1, 11.6.4.4: the non-stroking alpha applies to images as well, and what no reader shows stays unseen.
  const bool isUnseen = IsSeeThrough(TPaintSide::Fill) && IsInvisible(TPaintSide::Fill);
  if (IsImage(xobject)) {
    if (!isUnseen) DrawImage(name, xobject);
  } else if (isUnseen && xobject["Group"]["S"].EqualsName("Transparency")) {
    WriteBoundsOf(xobject);
  } else {
    DrawForm(name, xobject);
  }
}

void CConverterContentCopier::DrawImage(std::string_view name, const CObjectPtr& image) {
  if (const std::optional<ZEB::CError> fault = FindUndrawnImage(image)) {
    return m_converter.AddMessage({TEventKind::Corrupt}, ZEB::GetBoundedMessage(*fault));
  }
  if (const std::optional<ZEB::CError> fault = FindUnpaddableSamples(m_converter, image)) {
    return m_converter.AddMessage({TEventKind::Corrupt}, ZEB::GetBoundedMessage(*fault));
  }
  // An image dictionary without a stream has no samples, which readers take for no image at all.
  if (!image.IsStream()) {
    return m_converter.ReportError({TEventKind::Corrupt}, PDF_E_IMAGEDATA,
                                   {{"l1", CImage(image).GetDataSize()}, {"l2", int64_t{0}}});
  }
  const bool isMask = CImage(image).IsImageMask();
  // Readers draw no image in a space that they cannot make, nor one of JPEG 2000 data whose space is a name of none,
  // but Pattern, which poppler passes over (elsewhere the copy gives such an image DeviceGray).
  if (!isMask &&
      ReportSpaceReadersCannotMake(m_converter, CColorSpace::Create(m_converter.GetInput(), image["ColorSpace"]))) {
    return;
  }
  if (const CObjectPtr space = image["ColorSpace"]; !isMask && space.IsName() && !FindDeviceFamily(space.GetName()) &&
                                                    !space.EqualsName("Pattern") &&
                                                    HasFilter(image["Filter"], "JPXDecode")) {
    return m_converter.ReportError({TEventKind::Corrupt}, PDF_E_INVCS);
  }
  if (isMask) {
    PrepareToPaint(TPaintSide::Fill);
    ReportMasksOfStencil(image);
    // Its copy is of 1 bit.
    ReportStencilMaskOfAnotherDepth(m_converter, image);
  }

  m_converter.ClearOCRFailed();
  const CObjectPtr drawn = ProcessImage(name);
  if (m_converter.HasOCRFailed()) {
    m_converter.Log(PDF_M_PDFA_OCRERROR, m_converter.GetOCRErrorText());
    throw ZEB::CError(PDF_E_OCR, {{"msg", m_converter.GetOCRErrorText()}});
  }
  if (!isMask) AddDefaultColorSpaces(drawn["ColorSpace"]);
  if (m_converter.IsPDFA1()) ReportCoarseMask(image, drawn);
}

// The copy of a stencil mask leaves out its own masks. Some readers apply its soft mask, or the opacity of its JPEG
// 2000 data, where content draws it, and none where it is the Mask of another image.
void CConverterContentCopier::ReportMasksOfStencil(const CObjectPtr& image) {
  if (image["SMask"].IsStream()) m_converter.ReportEvent(PDF_M_PDFA_EVNT_IMGSMASKRM);
  if (CarriesOpacityInData(image)) m_converter.ReportEvent(PDF_M_PDFA_EVNT_IMGSMINDATA);
}

// At PDF/A-1 the copy of an image has the stencil mask that its soft mask became for the first place that draws it.
// Drawn larger here, that dither shows coarser than the soft mask did, which is reported.
void CConverterContentCopier::ReportCoarseMask(const CObjectPtr& image, const CObjectPtr& drawn) {
  const CObjectPtr softMask = image["SMask"];
  if (!drawn || (!softMask.IsStream() && image["SMaskInData"].GetIntegerValue() <= 0)) return;
  CheckMaskedDraw({drawn["Mask"], softMask.IsStream() ? softMask : image, GetState().ctm});
}

// The same for an image drawn through `draw.placement` on the page, where the content of a form draws it also for
// the later places of that form.
void CConverterContentCopier::CheckMaskedDraw(CImageConverter::CMaskedDraw draw) {
  CImageConverter& images = m_converter.GetImages();
  if (!images.IsDithered(draw.mask)) return;
  // The mask was made for the place in the space that a pattern paints in, as its cell is drawn there.
  CTransformMatrix judged = draw.placement;
  if (const auto& patternMatrix = m_converter.GetCopyState().patternMatrix) judged.Multiply(*patternMatrix);
  if (images.IsCoarserThanMade(draw.mask, CImage(draw.holder), judged)) {
    m_converter.ReportEvent(PDF_M_PDFA_EVNT_IMGSMASKDITHER);
  }
  if (const std::optional<int> form = ToSpaceOfDrawingForm(draw.placement))
    images.NoteDrawnInForm(*form, std::move(draw));
}

// Where this content is that of a form, `placement` is taken from the page into the space of that form, whose number
// is given.
std::optional<int> CConverterContentCopier::ToSpaceOfDrawingForm(CTransformMatrix& placement) const {
  const CParserContext& context = *GetParserContext();
  CTransformMatrix fromForm = context.initialState.ctm;
  if (!context.owner.IsStream() || !context.owner["Subtype"].EqualsName("Form") || !fromForm.Invert()) return {};
  placement.Multiply(fromForm);
  return context.owner.GetObjNumber();
}

// A form copied before does not draw its content here again, so the images of its content are checked from here.
void CConverterContentCopier::CheckMaskedDrawsOf(const CObjectPtr& form, const CTransformMatrix& place) {
  for (CImageConverter::CMaskedDraw draw : m_converter.GetImages().GetDrawnInForm(form.GetObjNumber())) {
    draw.placement.Multiply(place);
    CheckMaskedDraw(std::move(draw));
  }
}

// A path that paints nothing takes the place of the form.
void CConverterContentCopier::WriteBoundsOf(const CObjectPtr& form) {
  CContentGeneratorEx& generator = GetGenerator();
  const CTransformMatrix matrix = ReadMatrix(form["Matrix"]);
  const CRect box = ReadRect(form["BBox"]);
  if (!matrix.IsIdentity()) {
    generator.SaveGraphicsState();
    generator.ConcatMatrix(matrix);
  }
  const auto limit = [this](double value) { return FitToLimits(value, m_limits, nullptr); };
  generator.Rectangle(limit(box.x1), limit(box.y1), limit(box.GetWidth()), limit(box.GetHeight()));
  generator.EndPath();
  if (!matrix.IsIdentity()) generator.RestoreGraphicsState();
}

// The forms that are drawn, and the groups of soft masks, within each other, are as many as the analysis follows forms.
bool CConverterContentCopier::IsBeyondFormNesting() const {
  constexpr size_t kMaxDepth = CContentNesting::kMaxFormDepth;
  return m_converter.GetCopyProgress().formXObjectStack.size() >= kMaxDepth ||
         m_converter.GetCopyState().openForms.GetCount() >= kMaxDepth || IsBeyondContentNesting();
}

void CConverterContentCopier::DrawForm(std::string_view name, const CObjectPtr& form) {
  std::vector<CObjectPtr>& openForms = m_converter.GetCopyProgress().formXObjectStack;
  if (form == GetParserContext()->owner || std::ranges::count(openForms, form) > 0) {
    return m_converter.ReportError({TEventKind::Corrupt}, PDF_E_RECURXOBJ, {{"name", name}});
  }
  if (IsBeyondFormNesting()) {
    return m_converter.AddMessage({TEventKind::Corrupt}, ZEB::CError(PDF_E_STOPPED).GetMessage());
  }
  if (const CObjectPtr box = form["BBox"]; !box.IsArray() && form["Group"]["S"].EqualsName("Transparency")) {
    if (box.IsNull()) return m_converter.ReportError({TEventKind::Corrupt}, PDF_E_KEYREQ, {{"key", "BBox"}});
    return m_converter.ReportError({TEventKind::Corrupt}, PDF_E_VALTYPE, {{"key", "BBox"}, {"type", "array"}});
  }
  openForms.push_back(form);
  const ZEB::CScopeExit close([&openForms] { openForms.pop_back(); });

  // The form inherits these. It is copied once for every place that draws it, so the gray that content starts with
  // is selected here rather than in the form, where it would stand for the colours of the place that drew it first.
  for (const TPaintSide side : {TPaintSide::Stroke, TPaintSide::Fill}) {
    ApplyRequested(side);
    SelectImplicitDeviceGray(side);
  }
  FlushHorizontalScaling();

  std::string outputName = ShortenLongName(name).value_or(std::string(name));
  const CObjectPtr drawn = GetTargetResources().Lookup("XObject", outputName);
  // Content that writes into resources it shares with other content, as the glyph procedures of a Type 3 font do, can
  // find the name held by another form.
  const bool isHeldByOther = drawn && [&] {
    const CObjectPtr copied = m_converter.GetOutputFile().FindMappedObject(form.GetFile(), form.GetObjNumber());
    return !copied || copied.GetObjNumber() != drawn.GetObjNumber();
  }();
  // The output may hold several copies of the form: in PDF/A-1 one for each transparency in which it is drawn, one
  // for each transfer function that the samples of its images take on, and one for each style that a copy has taken
  // over.
  const bool mayTakeTransfer =
      FindTransferInForce(GetState()) || !m_converter.GetCopyProgress().transfersInForce.empty();
  if (!drawn || isHeldByOther || m_converter.IsPDFA1() || mayTakeTransfer ||
      m_converter.GetInheritedStyle(drawn.GetObjNumber()) != TInheritedStyle::None) {
    const CObjectPtr copy = m_converter.CopyContentXObject(form);
    if (!copy) return;
    TakeStyleOfForm(m_converter.GetInheritedStyle(copy.GetObjNumber()));
    if (drawn && drawn.GetObjNumber() != copy.GetObjNumber()) outputName = NameAnotherCopy(outputName, copy);
    if (!copy["BBox"].IsArray()) copy.AddEntry("BBox", MakeRectArray(kBoxOfUnboundedForm));
    GetTargetResources().SetResource("XObject", outputName, copy);
    if (m_converter.IsPDFA1()) {
      CTransformMatrix place = GetState().ctm;
      place.Concat(ReadMatrix(form["Matrix"]));
      CheckMaskedDrawsOf(form, place);
    }
  }
  CContentCopier::DoXObject(outputName);
}

// A form takes from this content what it inherits here, and so from the place that draws this content where this
// content left it as it inherited it. The scale of a stand-in is that of both places together.
void CConverterContentCopier::TakeStyleOfForm(TInheritedStyle parts) {
  if (Includes(parts, TInheritedStyle::StandIn)) m_takenStyle = m_takenStyle | TInheritedStyle::StandIn;
  if (Includes(parts, TInheritedStyle::Font)) TakeFont();
  if (Includes(parts, TInheritedStyle::FontSize)) TakeFontSize();
  if (Includes(parts, TInheritedStyle::Leading)) TakeLeading();
  if (Includes(parts, TInheritedStyle::TextPlacement)) TakeSpacings();
  if (Includes(parts, TInheritedStyle::RenderingMode)) TakeRenderingMode();
}

// The name under which the output resources hold `copy`, or a new one beside `name`. A form drawn at many places that
// differ has as many copies, which are named on from the last.
std::string CConverterContentCopier::NameAnotherCopy(const std::string& name, const CObjectPtr& copy) {
  const auto [named, isNew] = m_namesOfCopies.try_emplace(copy.GetObjNumber());
  if (!isNew) return named->second;
  for (int& number = m_lastCopyNumbers[name];;) {
    const std::string candidate = name + "_" + std::to_string(++number);
    std::string other = ShortenLongName(candidate).value_or(candidate);
    const CObjectPtr held = GetTargetResources().Lookup("XObject", other);
    if (!held || held.GetObjNumber() == copy.GetObjNumber()) return named->second = std::move(other);
  }
}

}  // namespace PDF
