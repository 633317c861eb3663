// SPDX-License-Identifier: Apache-2.0
// ISO 19005-1, 6.5.3, and ISO 19005-2, 6.3.3.

#include "converter/rules/annotation_appearance.h"

#include <algorithm>
#include <optional>
#include <span>

#include "annotations/annotation.h"
#include "annotations/appearance_resources.h"
#include "annotations/link_annotation.h"
#include "base/bytes.h"
#include "base/format.h"
#include "base/scoped_value.h"
#include "converter/color/color_converter.h"
#include "converter/converter.h"
#include "converter/objects/content_streams.h"
#include "converter/objects/form_fields.h"
#include "pdf/content/graphics_state.h"
#include "pdf/content/number_limits.h"
#include "pdf/content/parser/content_parser.h"
#include "pdf/document/document.h"
#include "pdf/objects/conversions.h"
#include "pdf/objects/inherited_value.h"
#include "pdf/objects/syntax/characters.h"

namespace PDF {
namespace {

TAnnotationFlags ReadFlags(const CObjectPtr& annotation) {
  return TAnnotationFlags::FromBits(annotation["F"].GetIntegerValue());
}

bool IsHidden(const CConverter& converter, const CObjectPtr& annotation) {
  return IsEmptiedForPDFA(annotation, converter.GetInput(), converter.IsPDFA1());
}

CObjectPtr GetFirstValue(const CObjectPtr& dictionary) {
  for (const auto& [key, value] : dictionary.Entries()) return value;
  return {};
}

// The stream that a viewer shows, or else the nearest thing to it.
CObjectPtr SelectAppearance(const CObjectPtr& annotation) {
  const CObjectPtr appearances = annotation["AP"];
  CObjectPtr chosen;
  for (const char* key : {"N", "R", "D"}) {
    if (!chosen) chosen = appearances[key];
  }
  if (!chosen) chosen = GetFirstValue(appearances);
  if (chosen.IsStream()) return chosen;
  return annotation["AS"].IsName() ? chosen[annotation["AS"].GetName()] : GetFirstValue(chosen);
}

// Whether content paints anything: a path, a shading, text, an image or a form that paints. Content of only white
// space and comments, of q and Q, or of paths that it never paints, as the one that the conversion gives an annotation
// that was hidden, shows nothing, whatever its opacity or blend mode.
class CPaintSearch final : public CContentParser {
 public:
  CPaintSearch(CDocument& document, const CObjectPtr& content)
      : CContentParser(document, content.GetDecodedStream()), m_resources(content["Resources"]) {}

  bool Paints() {
    CParserContext context(&GetDocument(), m_resources);
    Parse(&context);
    return !IsNothingPainted();
  }

  // The search only judges; the copy of the appearance reports what is wrong with it, in its own place.
  void OnReportError(ZEB::CContextError& /*error*/) override {}

 private:
  const CObjectPtr m_resources;
};

class CAppearanceWriter {
 public:
  explicit CAppearanceWriter(CDictionaryCopy& copy)
      : m_converter(copy.converter),
        m_source(copy.GetObjectOrSource()),
        m_target(copy.target),
        m_subtype(m_target["Subtype"]),
        m_rect(ReadRect(m_source["Rect"])),
        m_isWidget(m_subtype.EqualsName("Widget")) {}

  void Write() {
    const bool isHidden = IsHidden(m_converter, m_source);
    if (!isHidden) ReportRectCutAtTheIntegers();
    // A pop-up belongs to the annotation it opens from, and viewers show it only where they show that one.
    if (isHidden || (m_subtype.EqualsName("Popup") && IsHidden(m_converter, m_source["Parent"]))) KeepClosed();
    // A C without components draws no border at all (ISO 32000-1, 12.5.2); without C, viewers draw a black one, also
    // beside an appearance.
    const CObjectPtr color = m_source["C"];
    const bool showsNoBorder = LosesBorderColor() && color.IsArray() && color.GetSize() == 0;
    if (showsNoBorder) RemoveBorder();
    const bool keepsBorderColor = !isHidden && LosesBorderColor() && !showsNoBorder;
    if (!isHidden && !NeedsAppearance()) {
      if (keepsBorderColor) DrawBorder();
      return;
    }
    if (isHidden) {
      Hide();
    } else if (m_converter.HasObjectMark(m_source, TObjectMark::AppearanceFailed)) {
      m_converter.ReportEvent(PDF_M_PDFA_EVNT_APGEN);
    }
    // An appearance that is no stream shows nothing, so the link shows its border alone, as one without an appearance.
    if (keepsBorderColor && !SelectAppearance(m_source).IsStream() && DrawBorder()) return;
    const bool isButton = m_isWidget && GetFieldTypeInOutput(m_converter, m_source).EqualsName("Btn");
    CObjectPtr normal = isButton ? CreateStates() : CreateStream();
    if (keepsBorderColor) normal = DrawBorderOver(normal);
    m_target.AddEntry("AP", MakeDictionary({{"N", normal}}));
  }

 private:
  // ISO 19005-2, 6.3.3, asks none of a pop-up, a link or an annotation without area, and each keeps the one it has:
  // viewers draw a pop-up's or a link's appearance like any other, and for an annotation without area one that shows
  // nothing there, where they draw a shape or an icon of their own for one without.
  bool NeedsAppearance() const {
    if (m_subtype.EqualsName("Stamp")) return true;
    if (m_converter.IsPDFA1()) return m_isWidget || m_source.Has("AP");
    if (m_subtype.EqualsName("Popup") || (m_rect.GetWidth() == 0 && m_rect.GetHeight() == 0)) return HasOwnAppearance();
    return !m_subtype.EqualsName("Link") || m_source.Has("AP");
  }

  // An appearance that the input has, not one that the analysis made where it had none.
  bool HasOwnAppearance() const {
    const CObjectPtr shown = SelectAppearance(m_source);
    return m_source.Has("AP") &&
           !(shown.IsIndirect() && shown.GetObjNumber() >= m_converter.GetAnalysis().firstCreatedObject);
  }

  // At PDF/A-1 the copy holds the numbers of the Rect to the integers, and viewers fit the appearance to the Rect, so
  // one that passes them and keeps some of its area within them, where a page can show it, draws the annotation
  // otherwise. Later parts keep such a number as a real.
  void ReportRectCutAtTheIntegers() const {
    if (!m_converter.IsPDFA1()) return;
    const double x1 = std::min(m_rect.x1, m_rect.x2), x2 = std::max(m_rect.x1, m_rect.x2);
    const double y1 = std::min(m_rect.y1, m_rect.y2), y2 = std::max(m_rect.y1, m_rect.y2);
    const bool isWithin =
        x1 >= kSmallestNumber && y1 >= kSmallestNumber && x2 <= kLargestNumber && y2 <= kLargestNumber;
    const bool keepsArea = x1 < kLargestNumber && y1 < kLargestNumber && x2 > kSmallestNumber && y2 > kSmallestNumber;
    if (!isWithin && keepsArea) m_converter.ReportEvent(PDF_M_PDFA_EVNT_CLIP);
  }

  // The flags or the optional content that hid the annotation are gone, so its appearance has to show nothing instead.
  void Hide() {
    if (m_isWidget) {
      m_rect = {m_rect.x1, m_rect.y1, m_rect.x1, m_rect.y1};
      m_target.AddEntry("Rect", MakeRectArray(m_rect));
    }
    if (m_subtype.EqualsName("Link")) RemoveBorder();
    // Some viewers draw a highlight of their own over its quadrilaterals, whatever its appearance; shrunk to the
    // corner of the rectangle, they cover nothing.
    if (m_subtype.EqualsName("Highlight") && m_source["QuadPoints"].IsArray()) {
      const double corner[] = {m_rect.x1, m_rect.y1, m_rect.x1, m_rect.y1, m_rect.x1, m_rect.y1, m_rect.x1, m_rect.y1};
      m_target.AddEntry("QuadPoints", m_converter.TraverseUnderKey(MakeRealArray(corner), RoleNumberArray));
    }
    m_emptyAppearance = CreateForm("% Empty appearance\n");
  }

  // Once its flags let it be shown, an annotation that was open would be shown open (ISO 32000-1, tables 172 and 183):
  // its note or pop-up window stays closed, as it showed nothing.
  void KeepClosed() {
    if (m_source["Open"].GetBooleanValue()) m_target.AddEntry("Open", MakeBoolean(false));
  }

  // Viewers draw the border of a link beside its appearance.
  void RemoveBorder() {
    m_target.AddEntry("Border", MakeArray({MakeInteger(0), MakeInteger(0), MakeInteger(0)}));
    m_target.DeleteEntry("BS");
  }

  // A link without an appearance shows the border that viewers draw in its colour C, and black once C is gone.
  bool LosesBorderColor() const {
    return m_subtype.EqualsName("Link") && m_source.Has("C") && DropsAnnotationColors(m_converter);
  }

  // The border drawn into an appearance keeps its colour: the copy of the appearance replaces its device colour space
  // by one that the target allows. False where the link draws no border.
  bool DrawBorder() {
    const CObjectPtr copy = CopyAppearance(m_converter, m_source, CreateLinkAppearance());
    if (!copy) return false;
    m_target.AddEntry("AP", MakeDictionary({{"N", copy}}));
    RemoveBorder();
    return true;
  }

  // Viewers draw the border of a link beside the appearance that it keeps as well: the border is drawn over that
  // appearance, as they draw it, in a form that shows both.
  CObjectPtr DrawBorderOver(const CObjectPtr& appearance) {
    const CObjectPtr shown = SelectAppearance(m_source);
    if (!appearance || !shown.IsStream()) return appearance;
    const CObjectPtr border = CopyAppearance(m_converter, m_source, CreateLinkAppearance());
    if (!border) return appearance;
    RemoveBorder();
    // ISO 32000-1, 12.5.5: the appearance's box, through its Matrix, fits the rectangle; the form's Do applies that
    // Matrix again. Within the form the page does not turn: viewers turn the whole form back upright for a link that
    // does not rotate with its page, as they turned its appearance and the border they drew beside it.
    const CAppearancePlacement placement =
        CAnnotation::ComputeAppearanceMatrix(shown, m_rect, /*pageRotation=*/0, ReadFlags(m_source));
    CTransformMatrix fit = placement.appearanceMatrix;
    fit.Multiply({1, 0, 0, 1, -m_rect.x1, -m_rect.y1});
    std::string content = "q";
    for (const double value : {fit.a, fit.b, fit.c, fit.d, fit.e, fit.f}) content += " " + ZEB::FormatDouble(value);
    content += " cm /A Do Q /B Do\n";
    return CreateForm(content, CRect(0, 0, m_rect.GetWidth(), m_rect.GetHeight()),
                      MakeDictionary({{"XObject", MakeDictionary({{"A", appearance}, {"B", border}})}}));
  }

  // Drawn in the input, where the annotation's page and colour are; empty where the link draws no border.
  CObjectPtr CreateLinkAppearance() const {
    CDocument& input = m_converter.GetInput();
    CPage_new* page = input.GetPageOf(input.GetPage(m_converter.GetCopyState().page));
    const ZEB::CObjectPtr<CAnnotation> annotation = page ? CAnnotation::FromObject(m_source, page) : nullptr;
    if (!annotation || !annotation->IsLink() || !annotation->GetDocument()) return {};
    // Viewers draw a border thinner than one unit as well, and in black once C is gone.
    auto& link = static_cast<CLinkAnnotation&>(*annotation);
    if (!link.CreateBorderAppearance(TAppearanceKind::Normal, {})) return {};
    return link.GetAppearance(TAppearanceKind::Normal);
  }

  // The box is the annotation's rectangle unless another is given; without resources given, the form has an empty
  // dictionary of them from PDF/A-2 on.
  CObjectPtr CreateForm(std::string_view content, const std::optional<CRect>& box = {},
                        const CObjectPtr& resources = {}) const {
    const CObjectPtr form = m_converter.GetOutputFile().CreateIndirectObject(MakeDictionary({
        {"Type", MakeName("XObject")},
        {"Subtype", MakeName("Form")},
        {"FormType", MakeInteger(1)},
        {"BBox", m_converter.TraverseUnderKey(MakeRectArray(box.value_or(m_rect)), RoleNumberArray)},
        {"Resources", resources                      ? resources
                      : m_converter.IsPDFA2OrLater() ? MakeDictionary()
                                                     : CObjectPtr()},
    }));
    form.Encode(ZEB::AsBytes(content));
    return form;
  }

  CObjectPtr CreateBlank() const { return m_emptyAppearance ? m_emptyAppearance : CreateForm(" "); }

  CObjectPtr Carry(const CObjectPtr& appearance) const {
    return m_emptyAppearance ? m_emptyAppearance : CopyAppearance(m_converter, m_source, appearance);
  }

  CObjectPtr CreateStream() const {
    // Strokes drawn translucent as a matter of course lose little when drawn opaque. A highlight is no such
    // case: drawn opaque, or without its blend mode, it covers the text it marks, so its loss is reported.
    bool& quiet = m_converter.GetCopyState().quietTransparency;
    const ZEB::CScopedValue saved(
        quiet, quiet || (m_converter.IsPDFA1() && m_source["Subtype"].EqualsAnyName({"Ink", "Polygon", "PolyLine"})));
    const CObjectPtr appearance = Carry(SelectAppearance(m_source));
    return appearance ? appearance : CreateBlank();
  }

  // A button's normal appearance is always a dictionary of states.
  CObjectPtr CreateStates() const {
    const CObjectPtr normal = m_source["AP"]["N"];
    const CObjectPtr value = GetInheritedFieldValue(m_source, "V");
    const CObjectPtr states = MakeDictionary();
    if (normal.IsStream()) {
      if (const CObjectPtr appearance = Carry(normal)) states.AddEntry(SelectState(value, m_source["AS"]), appearance);
    } else {
      for (const auto& [name, stream] : normal.Entries()) {
        const CObjectPtr appearance = stream.IsStream() ? Carry(stream) : CObjectPtr();
        if (appearance) states.AddEntry(m_converter.MakeValidName(name), appearance);
      }
      if (states.GetSize() != 0 && !m_source["AS"].IsName()) NameShownState(states, value);
    }
    if (states.GetSize() == 0) states.AddEntry(SelectState(m_source["AS"], value), CreateBlank());
    return states;
  }

  // ISO 32000-1, table 168: a dictionary of states needs the name of the one shown. That is the field's value where it
  // names one of them, and Off otherwise (12.7.4.2.3 and 12.7.4.2.4).
  void NameShownState(const CObjectPtr& states, const CObjectPtr& value) const {
    const std::string named = value.IsName() ? m_converter.MakeValidName(value.GetName()) : std::string();
    m_target.AddEntry("AS", MakeName(!named.empty() && states.Has(named) ? named : "Off"));
  }

  // Makes the first of the two that is a name the button's state, and returns it.
  std::string SelectState(const CObjectPtr& first, const CObjectPtr& second) const {
    std::string state = m_converter.MakeValidName(first.IsName()    ? first.GetName()
                                                  : second.IsName() ? second.GetName()
                                                                    : "Yes");
    m_target.AddEntry("AS", MakeName(state));
    return state;
  }

  CConverter& m_converter;
  const CObjectPtr m_source;
  const CObjectPtr m_target;
  const CObjectPtr m_subtype;
  CRect m_rect;
  const bool m_isWidget;
  CObjectPtr m_emptyAppearance;
};

}  // namespace

void WriteAppearance(CDictionaryCopy& annotation) { CAppearanceWriter(annotation).Write(); }

bool DropsAnnotationColors(CConverter& converter) {
  return converter.IsPDFA1() && converter.GetColors().GetOutputIntentFamily() != DOC::TColorSpaceFamily::eDeviceRGB;
}

bool ShowsNothing(CDocument& document, const CObjectPtr& annotation) {
  const CObjectPtr shown = SelectAppearance(annotation);
  return shown.IsStream() && ZEB::IsUsable(shown.GetDecodedStream()) && !CPaintSearch(document, shown).Paints();
}

// The graphics state tells the conversion of images how large they are drawn.
CObjectPtr CopyAppearance(CConverter& converter, const CObjectPtr& annotation, const CObjectPtr& appearance) {
  if (!appearance.IsStream()) return {};
  CGraphicsState state(&converter.GetInput());
  state.ctm = CAnnotation::ComputeAppearanceMatrix(appearance, ReadRect(annotation["Rect"]),
                                                   converter.GetPageRotation(), ReadFlags(annotation))
                  .appearanceMatrix;
  const ZEB::CScopedValue<const CGraphicsState*> saved(converter.GetCopyState().graphicsState, &state);
  const ZEB::CScopedValue drawnByReaders(converter.GetCopyState().drawnByReaders, true);
  CCopyState& copyState = converter.GetCopyState();
  const ZEB::CScopedValue inherited(copyState.sourceResources,
                                    HasOwnResources(appearance)
                                        ? copyState.sourceResources
                                        : copyState.appearanceResources.Find(annotation, copyState.pageResources,
                                                                             converter.GetInput().GetAcroForm()["DR"]));
  const CObjectPtr copy = converter.TraverseUnderKey(appearance, RoleForm);
  // A form needs its box (ISO 32000-1, 8.10.2). Readers draw an appearance without one not at all; a box without area
  // keeps it so.
  if (copy.IsStream() && !copy["BBox"].IsArray()) copy.AddEntry("BBox", MakeRectArray({}));
  return copy;
}

}  // namespace PDF
