// SPDX-License-Identifier: Apache-2.0
// The page dictionary, its boundaries, its content and its blending colour space.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "annotations/annotation.h"
#include "annotations/appearance_resources.h"
#include "base/scoped_value.h"
#include "pdf/document/document.h"
#include "pdf/document/page.h"
#include "pdf/objects/conversions.h"
#include "validator/content_validator.h"
#include "validator/rules/blending_space.h"
#include "validator/validator.h"

namespace PDF {
namespace {

using namespace Keys;

constexpr CKeyRule kPageKeys[] = {
    {"Type", Name | Required, Is("Page")},
    {"Parent", Dictionary | Required | Indirect},
    {"LastModified", String, Since(ePDF13)},
    {"Resources", Dictionary | Required | Inheritable},
    {"MediaBox", Numbers | Required | Inheritable, AtLeast(4)},
    {"CropBox", Numbers | Inheritable, AtLeast(4)},
    {"BleedBox", Numbers, Since(ePDF13), AtLeast(4)},
    {"TrimBox", Numbers, Since(ePDF13), AtLeast(4)},
    {"ArtBox", Numbers, Since(ePDF13), AtLeast(4)},
    {"BoxColorInfo", Dictionary, Since(ePDF14)},
    {"Contents", Array | Stream},
    {"Rotate", Integer | Inheritable},
    {"Group", Dictionary, Since(ePDF14)},
    {"Thumb", Stream},
    {"B", Array, Since(ePDF11)},
    {"Dur", TolerantNumber, Since(ePDF11)},
    {"Trans", Dictionary, Since(ePDF11)},
    {"Annots", Array},
    {"AA", Dictionary, Since(ePDF12)},
    {"Metadata", Stream, Since(ePDF14)},
    {"PieceInfo", Dictionary, Since(ePDF13)},
    {"StructParents", Integer, Since(ePDF13)},
    {"ID", String, Since(ePDF13)},
    {"PZ", Number, Since(ePDF13)},
    {"SeparationInfo", Dictionary, Since(ePDF13)},
    {"Tabs", Name, Since(ePDF15)},
    {"TemplateInstantiated", Name, Since(ePDF15)},
    {"PresSteps", Dictionary, Since(ePDF15)},
    {"UserUnit", Number, Since(ePDF16)},
    {"VP", Array, Since(ePDF16)},
};

constexpr std::string_view kPageBoxes[] = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"};

// ISO 19005-2, 6.1.13.
constexpr double kMinPageSide = 3;
constexpr double kMaxPageSide = 14400;

// A stream, or a dictionary of streams by state.
CObjectPtr FindShownAppearance(const CObjectPtr& appearances) {
  for (const std::string_view key : {"N", "R", "D"}) {
    if (const CObjectPtr appearance = appearances[key]; !appearance.IsNull()) return appearance;
  }
  for (const auto& [key, appearance] : appearances.Entries()) return appearance;
  return {};
}

bool HasAppearanceFor(const CAnnotation& annotation, TAppearanceState state) {
  return std::ranges::any_of(
      kAppearanceKinds, [&](TAppearanceKind kind) { return static_cast<bool>(annotation.GetAppearance(kind, state)); });
}

// Without AS, which ISO 32000-1, 12.5.5, asks of appearances by state, a button keeps the states of its normal
// appearance, and any other annotation shows the first entry of its dictionary of states. Only a dictionary of one
// entry says which drawing the file means: viewers show that one, where of several they show none and draw their own,
// as the analysis does then. With AS, an annotation other than a button shows that state of the one dictionary that
// viewers take, which is all the conversion carries: where only a rollover or down appearance has the state, beside a
// normal appearance without it, viewers draw their own.
bool HasAppearance(const CAnnotation& annotation) {
  const TAppearanceState state = annotation.GetAppearanceState();
  const bool isButton = annotation.GetFieldType() == TFieldType::Button;
  const CObjectPtr states = FindShownAppearance(annotation.GetObject()["AP"]);
  if (state && !isButton) return states.IsStream() || states[*state].IsStream();
  if (HasAppearanceFor(annotation, state)) return true;
  if (state) return false;
  if (isButton) {
    return std::ranges::any_of(annotation.GetAppearanceStateNames(), [&](const std::string& name) {
      return static_cast<bool>(annotation.GetAppearance(TAppearanceKind::Normal, name));
    });
  }
  if (!states.IsDictionary() || states.GetSize() != 1) return false;
  for (const auto& [name, appearance] : states.Entries()) return appearance.IsStream();
  return false;
}

bool NeedsAppearance(const CAnnotation& annotation, bool formNeedsAppearances) {
  if (!annotation.IsVisible() || annotation.GetRect() == CRect() || annotation.IsLink()) return false;
  return !HasAppearance(annotation) || (formNeedsAppearances && annotation.IsTextOrChoiceWidget());
}

}  // namespace

TKeyTable GetPageKeys() { return kPageKeys; }

bool CValidator::OnPage(const CObjectPtr& page, const CObjectPtr& /*parent*/) {
  const CObjectNumberGuard number(m_objectNumber, page);
  const CPageContextDescription description(m_contexts, ++m_pageNumber);
  m_resourceChecks.memo.BeginPage();
  m_contentNesting.RenewBudget();
  m_transparencyUsed = m_pageHasUnicodeText = false;

  CheckKeys(kPageKeys, page);
  const ZEB::CScopedValue currentPage(m_currentPage, page);
  for (const std::string_view name : kPageBoxes) CheckPageBox(GetInheritedEntry(page, name), name);

  CContentValidatorContext context(&GetDocument(), GetInheritedEntry(page, "Resources"));
  context.hasOwnResources = !page["Resources"].IsNull();
  const ZEB::CScopedValue currentContext(m_parserContext, &context);

  CheckPageEntries(page);
  if (const CObjectPtr metadata = page["Metadata"]; !metadata.IsNull() && !OnMetadataStream(metadata)) return false;
  const CObjectPtr key = page["StructParents"];
  const CObjectPtr elements = m_checkStructure && key.IsInteger() ? GetParentTreeEntry(key.GetIntegerValue()) : nullptr;
  CheckAssociatedFiles(page["AF"]);

  const bool parsed = page["Contents"].IsNull() || CheckPageContent(page, context, elements);
  m_results.hasUnicodeText |= m_pageHasUnicodeText;

  OnGroup(page["Group"]);
  if (m_compliance.part >= 2) {
    if (m_transparencyUsed && !m_outputIntentProfile) CheckPageBlendingSpace(page["Group"]);
    ReportIfPresent(page, "PresSteps", TIssue::PdfReference);
  }
  return parsed;
}

void CValidator::CheckPageBox(const CObjectPtr& box, std::string_view name) {
  if (box.IsNull() || m_compliance.part < 2) return;
  const CRect rect = ReadRect(box);
  if (std::min(rect.GetWidth(), rect.GetHeight()) < kMinPageSide ||
      std::max(rect.GetWidth(), rect.GetHeight()) > kMaxPageSide) {
    Report(PDF_W_PAGEBOX, TIssue::PdfReference, {{"name", name}});
  }
}

void CValidator::CheckPageEntries(const CObjectPtr& page) {
  if (const CObjectPtr thumbnail = page["Thumb"]; !thumbnail.IsNull()) {
    const CObjectNumberGuard number(m_objectNumber, thumbnail);
    CheckImage(thumbnail, TImageRole::Thumbnail);
  }
  OnColorSpace(page["SeparationInfo"]["ColorSpace"]);

  for (const CObjectPtr& annotation : page["Annots"].Elements()) OnAnnotation(annotation);
  for (const CObjectPtr& popup : FindUnlistedPopups(page["Annots"])) OnAnnotation(popup);
  if (m_switches.streamErrorTracking) CheckAppearancesAsConverted(page);

  if (const CObjectPtr actions = page["AA"]; !actions.IsNull()) {
    // ISO 19005-1, 6.6.2 leaves a page its additional actions, which ISO 19005-2, 6.5.2 forbids.
    if (m_compliance.isPdfA && m_compliance.part >= 2) ReportIfPresent(page, "AA", TIssue::Actions);
    CheckAdditionalActions(actions);
  }
}

bool CValidator::CheckPageContent(const CObjectPtr& page, CContentValidatorContext& context,
                                  const CObjectPtr& elements) {
  const CContentContextDescription description(m_contexts);
  const std::optional<ZEB::CStreamPtr> data = GetContentStream(page["Contents"]);
  if (!data) return false;

  const int rotation = NormalizeRotation(GetInheritedEntry(page, "Rotate").GetIntegerValue());
  const auto content = CreateContentValidator(*data, ReadRect(GetInheritedEntry(page, "MediaBox")), rotation);
  content->SetStructureContext({elements, page, nullptr, nullptr});
  const bool parsed = ParseContent(*content, context);
  MarkUnusedStructParents(*content, page);
  m_pageHasUnicodeText |= content->HasUnicodeText();
  return parsed;
}

// ISO 19005-2, 6.2.10: without an output intent, a page with transparency has to say in which space it blends.
void CValidator::CheckPageBlendingSpace(const CObjectPtr& group) {
  const CObjectPtr value = group["S"].EqualsName("Transparency") ? group["CS"] : nullptr;
  const CColorSpace* space = CColorSpace::Create(GetDocument(), value);
  if (!value.IsNull() && (!space || !IsBlendingSpace(*space))) Report(PDF_E_BLENDCS, TIssue::DeviceColor);
  if (!space) Report(PDF_W_DEFBLENDCS, TIssue::DeviceColor);
}

// A conversion creates the appearances that are missing, so what they draw has to be analysed as well.
void CValidator::CheckAppearancesAsConverted(const CObjectPtr& page) {
  if (page["Annots"].IsNull()) return;
  const bool formNeedsAppearances = GetDocument().GetAcroForm()["NeedAppearances"].GetBooleanValue();
  const CPage model = GetDocument().GetPage(m_pageNumber);
  const int count = CDocument::GetPageAnnotationCount(model);
  for (int i = 0; i < count; ++i) {
    CAnnotation* annotation = CDocument::GetPageAnnotation(model, i);
    if (!annotation) continue;
    // A pop-up gets no appearance of its own, and keeps the one it has.
    if (annotation->IsPopup()) {
      CheckShownAppearance(*annotation, nullptr);
      continue;
    }
    const CObjectPtr created =
        NeedsAppearance(*annotation, formNeedsAppearances) ? CreateMissingAppearance(*annotation, page) : nullptr;
    CheckShownAppearance(*annotation, created);
  }
  for (const CObjectPtr& popup : FindUnlistedPopups(page["Annots"])) {
    CheckShownAppearance(popup, TFieldText::No, nullptr);
  }
}

CObjectPtr CValidator::CreateMissingAppearance(CAnnotation& annotation, const CObjectPtr& page) {
  m_firstCreatedObject = std::min(m_firstCreatedObject, GetDocument().GetFile()->GetObjectCount());
  const bool created =
      annotation.CreateAppearance(TAppearanceKind::Normal, annotation.GetAppearanceState(), TAppearanceFonts::Standard);
  annotation.Save(&GetDocument());
  const CObjectPtr appearance =
      created ? annotation.GetAppearance(TAppearanceKind::Normal, annotation.GetAppearanceState()) : nullptr;
  // The output shows what is drawn here, not what a reader drew for the input, so the report names the appearances
  // also where the standard asks for none (an annotation that is no widget, in PDF/A-1).
  if (created) m_verdict.issues |= TIssue::Appearances;

  const CObjectPtr dictionary = annotation.GetObject();
  if (dictionary.IsIndirect()) {
    if (!created) MarkObject(dictionary.GetObjNumber(), TObjectMark::AppearanceFailed);
    return appearance;
  }
  // The conversion empties what NoView hides, also where ToggleNoView lets it show, so that an appearance that could
  // not be made for it is no loss; one of an indirect annotation is weighed as it is copied.
  if (!created && !annotation.GetFlags().Has(TAnnotationFlag::NoView)) m_results.appearanceCreationFailed = true;
  const CObjectPtr annotations = page["Annots"];
  (annotations.IsIndirect() ? annotations : page).SetDirty();
  return appearance;
}

// The appearance that the analysis made is checked after those of the input, which it must not stand in for. An
// appearance without resources of its own draws on those that it inherits, as the conversion copies it: the fonts that
// it finds there are those that the output must embed.
void CValidator::CheckShownAppearance(const CAnnotation& annotation, const CObjectPtr& created) {
  CheckShownAppearance(annotation.GetObject(), annotation.IsTextOrChoiceWidget() ? TFieldText::Yes : TFieldText::No,
                       created);
}

void CValidator::CheckShownAppearance(const CObjectPtr& annotation, TFieldText fieldText, const CObjectPtr& created) {
  const CObject* const made = created ? created.Resolve().Get() : nullptr;
  const CObjectPtr appearance = FindShownAppearance(annotation["AP"]);
  std::vector<CObjectPtr> streams;
  if (appearance.IsStream()) {
    streams.push_back(appearance);
  } else {
    for (const auto& [name, stream] : appearance.Entries()) {
      if (stream.IsStream()) streams.push_back(stream);
    }
  }
  const bool inherits =
      std::ranges::any_of(streams, [](const CObjectPtr& stream) { return stream["Resources"].IsNull(); });
  const CObjectPtr form = GetDocument().GetAcroForm()["DR"];
  CContentValidatorContext formContext(
      &GetDocument(),
      inherits ? m_appearanceResources.Find(annotation, GetDocument().GetPage(m_pageNumber).GetResources(), form)
               : form);
  const ZEB::CScopedValue context(m_parserContext, &formContext);
  const CGraphicsState state(&GetDocument());
  const ZEB::CScopedValue widgetText(GetContentContext()->isWidgetText, fieldText == TFieldText::Yes);
  const ZEB::CScopedValue currentAnnotation(m_currentAnnotation, annotation);
  const ZEB::CScopedValue currentState(m_graphicsState, &state);
  const ZEB::CScopedValue drawn(
      m_drawsShownText, m_drawsShownText && !IsEmptiedForPDFA(annotation, GetDocument(), m_compliance.part == 1));

  std::ranges::stable_partition(streams, [made](const CObjectPtr& stream) { return stream.Resolve().Get() != made; });
  for (const CObjectPtr& stream : streams) {
    const ZEB::CScopedValue checkingCreated(m_checkingCreatedAppearance, made && stream.Resolve().Get() == made);
    OnAppearanceStream(stream);
  }
}

}  // namespace PDF
