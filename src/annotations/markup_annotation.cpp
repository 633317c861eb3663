// SPDX-License-Identifier: Apache-2.0
#include "annotations/markup_annotation.h"

#include <cmath>
#include <utility>

#include "annotations/color_replacement.h"
#include "annotations/entries.h"
#include "annotations/popup_annotation.h"
#include "base/bytes.h"
#include "base/trace.h"
#include "pdf/objects/conversions.h"
#include "pdf/objects/file.h"

namespace PDF {
namespace {

// Handles what markup annotations have in common: their texts, opacity, pop-up and place in a
// chain of replies. A member of a group reads the shared entries from the annotation it refers to,
// and drops its own copies when saved. The pop-up is held either as a loaded object or as its
// dictionary, and saving turns the former into the latter. Changing the colour rewrites the
// appearance stream, while ScaleTo and RedrawIn fit an annotation to a new rectangle and have its
// appearance made again.
constexpr double kOpaque = 1;

// Absolute values let a rectangle with swapped corners count as well.
bool HasArea(const CRect& rect) {
  constexpr double kMinExtent = 1e-6;
  return std::abs(rect.GetWidth()) > kMinExtent && std::abs(rect.GetHeight()) > kMinExtent;
}

// A new stream with the entries of `original` and other data.
CObjectPtr CopyWithContent(CFile& file, const CObjectPtr& original, std::string_view content) {
  const CObjectPtr copy = file.CreateIndirectObject();
  if (!copy.Encode(ZEB::AsBytes(content), "FlateDecode")) return {};
  for (const auto& [key, value] : original.Entries()) {
    // The new data has its own filter and length. Those of the original would describe other
    // bytes.
    if (key != "AS" && key != "Filter" && key != "DecodeParms" && key != "Length") copy.AddEntry(key, value);
  }
  return copy;
}

}  // namespace

void CMarkupAnnotation::DetachFromDocument() {
  CAnnotation::DetachFromDocument();
  // Makes a later save leave IRT and RT untouched instead of writing them without a target.
  if (m_inReplyTo) m_replyUnresolved = true;
  // Replies may form a cycle, which this breaks. That can be the end of this object.
  m_inReplyTo.Release();
}

void CMarkupAnnotation::LoadEntries() {
  CAnnotation::LoadEntries();
  // Must come first, because the reply type chooses the source dictionary below.
  LoadReply();

  // The members of a group share these entries (ISO 32000-1, 12.5.6.2).
  const CObjectPtr source = m_replyType == TReplyType::Group ? m_object["IRT"] : m_object;
  m_title = source["T"].GetStringValue();
  m_popupDictionary = m_object["Popup"] ? m_object["Popup"] : source["Popup"];
  m_richContents = ReadTextOrStream(source["RC"]);
  m_creationDate = ReadDate(source["CreationDate"]);
  m_subject = source["Subj"].GetStringValue();

  m_opacity = ReadNumber(m_object["CA"], kOpaque);
  m_intent = m_object["IT"].GetName();
  // The dictionary stands in until the pop-up is loaded and sets itself here through SetPopup.
  m_popup = nullptr;
}

void CMarkupAnnotation::LoadReply() {
  const CObjectPtr target = m_object["IRT"];
  if (target.IsString()) ZEB::TraceError(kAnnotationComponent, "Cannot find IRT annotation by name.");

  m_replyType = TReplyType::None;
  ZEB::CObjectPtr<CAnnotation> annotation = target.IsIndirect() ? LoadLinkedAnnotation(target) : nullptr;
  // Read before the target is set: SetInReplyTo fills in Reply only where no type has been chosen,
  // so Group survives.
  if (annotation) SetReplyType(ReadName(m_object["RT"]));
  SetInReplyTo(std::move(annotation));
  // Has to follow SetInReplyTo, which clears this flag.
  m_replyUnresolved = !m_inReplyTo && !target.IsNull();
}

void CMarkupAnnotation::SaveEntries() {
  CAnnotation::SaveEntries();
  SaveReply();

  if (m_replyType == TReplyType::Group) {
    for (const std::string_view key : {"T", "Popup", "RC", "CreationDate", "Subj"}) m_object.DeleteEntry(key);
  } else {
    if (m_popup) m_popupDictionary = m_popup->Save(GetDocument());
    WriteEntry(m_object, "T", OptionalString(m_title));
    WriteEntry(m_object, "Popup", m_popupDictionary);
    // Free text keeps its rich text in a member of its own, so m_richContents must not be written
    // over it.
    if (!IsFreeText()) SaveRichText(m_richContents);
    WriteEntry(m_object, "CreationDate", m_creationDate.IsSet() ? MakeDateString(m_creationDate) : CObjectPtr());
    WriteEntry(m_object, "Subj", OptionalString(m_subject));
  }
  WriteEntry(m_object, "CA", OptionalReal(m_opacity, kOpaque));
  WriteEntry(m_object, "IT", OptionalName(m_intent));
}

void CMarkupAnnotation::SaveReply() {
  if (m_replyUnresolved) return;
  // Only Group is written. A plain reply needs no RT, since loading turns a target without a type
  // into Reply.
  const bool isGrouped = m_inReplyTo && m_replyType == TReplyType::Group;
  WriteEntry(m_object, "IRT", m_inReplyTo ? m_inReplyTo->Save(GetDocument()) : CObjectPtr());
  WriteEntry(m_object, "RT", isGrouped ? MakeName("Group") : CObjectPtr());
}

void CMarkupAnnotation::SaveRichText(const CTextString& text) const {
  WriteEntry(m_object, "RC", text.empty() ? CObjectPtr() : MakeTextOrStream(text, GetDocument()));
}

void CMarkupAnnotation::SetColor(const DOC::CColor& color) {
  // Copied before the base class replaces the colour, because the search in the stream needs the
  // old one.
  const DOC::CColor oldColor = m_color;
  CAnnotation::SetColor(color);
  if (oldColor == m_color || !oldColor.IsSet()) return;

  const CObjectPtr appearance = GetAppearance(TAppearanceKind::Normal, GetAppearanceState());
  CFile* file = m_object.GetFile();
  if (!appearance || !file) return;
  const std::optional<std::vector<uint8_t>> data = appearance.GetDecodedData();
  if (!data) return;

  std::string content(ZEB::AsText(*data));
  // On failure the new colour stays set and the appearance remains as it was.
  if (!ReplaceColorOperator(content, BuildColorReplacementMap(oldColor, m_color))) {
    ZEB::TraceError(kAnnotationComponent, "Failed to adjust appearance stream of annotation %d.",
                    m_object.GetObjNumber());
    return;
  }
  // A new stream is put in place of the old, so anything else that refers to the old one keeps its
  // look.
  if (CObjectPtr recolored = CopyWithContent(*file, appearance, content)) {
    SetAppearance(TAppearanceKind::Normal, GetAppearanceState(), std::move(recolored));
  }
}

void CMarkupAnnotation::SetCreationDate(const CObjectPtr& dateString) {
  m_creationDate = ReadDate(dateString);
  SetModified();
}

void CMarkupAnnotation::SetReplyType(std::optional<std::string_view> name) {
  if (!name) {
    SetReplyType(TReplyType::None);
  } else if (name == "R") {
    SetReplyType(TReplyType::Reply);
  } else if (name == "Group") {
    SetReplyType(TReplyType::Group);
  }
}

void CMarkupAnnotation::SetInReplyTo(ZEB::CObjectPtr<CAnnotation> annotation) {
  m_inReplyTo = std::move(annotation);
  m_replyUnresolved = false;
  if (!m_inReplyTo) {
    m_replyType = TReplyType::None;
  } else if (m_replyType == TReplyType::None) {
    m_replyType = TReplyType::Reply;
  }
  MarkChanged();
}

void CMarkupAnnotation::SetPopup(CPopupAnnotation* popup) {
  // While only the dictionary is known, a pop-up loaded from that same dictionary is no change, so
  // loading does not mark the annotation.
  const bool isSame = m_popupDictionary ? popup && popup->GetObject() == m_popupDictionary : popup == m_popup;
  if (!isSame) MarkChanged();
  m_popup = popup;
  m_popupDictionary.Release();
}

void CMarkupAnnotation::ForgetPopup(const CPopupAnnotation& popup) {
  // Another pop-up may have taken its place by now, and that link must stay.
  if (m_popup != &popup) return;
  m_popup = nullptr;
  // Keeps the Popup entry alive for later saves once the object is gone.
  m_popupDictionary = popup.GetObject();
}

bool CMarkupAnnotation::ScaleTo(const CRect& rect, std::span<std::vector<double>> pointLists) {
  const CRect old = GetRect();
  if (rect == old) return true;
  if (!HasArea(rect)) return false;

  // An old rectangle without area gives no scale, so the points stay and only the rectangle
  // changes.
  if (HasArea(old)) {
    const double sx = rect.GetWidth() / old.GetWidth();
    const double sy = rect.GetHeight() / old.GetHeight();
    for (std::vector<double>& values : pointLists) {
      for (size_t i = 0; i < values.size(); ++i) {
        // Even positions are x, odd ones y. When {0, 0, 10, 10} becomes {100, 0, 120, 10}, an x of
        // 5 turns into 2 * 5 + 100 = 110.
        values[i] = i % 2 == 0 ? sx * (values[i] - old.x1) + rect.x1 : sy * (values[i] - old.y1) + rect.y1;
      }
    }
  }
  SetRect(rect);
  return RegenerateAppearance();
}

bool CMarkupAnnotation::RedrawIn(const CRect& rect) {
  if (rect == GetRect()) return true;
  SetRect(rect);
  return RegenerateAppearance();
}

}  // namespace PDF
