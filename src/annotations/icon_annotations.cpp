// SPDX-License-Identifier: Apache-2.0
#include "annotations/icon_annotations.h"

#include "annotations/entries.h"

namespace PDF {
namespace {

// Places the icons of text and file attachment annotations and carries their entries between the
// dictionary and the members. Transform takes only the upper left corner from the rectangle it is
// given and computes the other edges from a size constant. In both classes loading and saving run
// the base class first and then handle the entries of their own.
constexpr TAnnotationFlags kIconFlags = {TAnnotationFlag::NoZoom, TAnnotationFlag::NoRotate};

struct CIconSize {
  double width;
  double height;
};

constexpr CIconSize kCommentSize = {20, 18};
constexpr CIconSize kNoteSize = {18, 20};
constexpr CIconSize kAttachmentSize = {10, 20};

// The y axis points up, so y2 is the upper edge: {100, 500, 200, 600} with a size of 18 by 20
// gives {100, 580, 118, 600}.
CRect HangFromUpperLeft(const CRect& rect, CIconSize size) {
  return {rect.x1, rect.y2 - size.height, rect.x1 + size.width, rect.y2};
}

}  // namespace

CTextAnnotation::CTextAnnotation() : CMarkupAnnotation("Text", TAnnotationSubtype::Text) {
  SetFlags(GetFlags() | kIconFlags);
}

bool CTextAnnotation::Transform(const CRect& rect) {
  if (rect != GetRect()) SetRect(HangFromUpperLeft(rect, m_iconName == "Comment" ? kCommentSize : kNoteSize));
  return true;
}

void CTextAnnotation::SetIconName(std::optional<std::string_view> name) {
  // An absent name never equals the stored string, so resetting to the default marks a change even
  // if the icon is the default already.
  if (name == m_iconName) return;
  m_iconName = name.value_or(kDefaultIcon);
  MarkChanged();
}

void CTextAnnotation::LoadEntries() {
  CMarkupAnnotation::LoadEntries();
  m_open = m_object["Open"].GetBooleanValue();
  SetIconName(ReadName(m_object["Name"]));
  m_state = m_object["State"].GetStringValue();
  m_stateModel = m_object["StateModel"].GetStringValue();
  // Repeated after loading, so that both flags are set whatever the base class has read.
  SetFlags(GetFlags() | kIconFlags);
}

void CTextAnnotation::SaveEntries() {
  if (!GetFlags().Has(kIconFlags)) {
    SetFlags(GetFlags() | kIconFlags);
    SetModified(false);
  }
  CMarkupAnnotation::SaveEntries();
  WriteEntry(m_object, "Open", OptionalFlag(m_open));
  WriteEntry(m_object, "Name", m_iconName == kDefaultIcon ? CObjectPtr() : MakeName(m_iconName));
  WriteEntry(m_object, "State", OptionalString(m_state));
  WriteEntry(m_object, "StateModel", OptionalString(m_stateModel));
}

CFileAttachmentAnnotation::CFileAttachmentAnnotation()
    : CMarkupAnnotation("FileAttachment", TAnnotationSubtype::FileAttachment) {
  SetFlags(GetFlags() | kIconFlags);
}

bool CFileAttachmentAnnotation::Transform(const CRect& rect) {
  const CRect icon = HangFromUpperLeft(rect, kAttachmentSize);
  // The second test catches a rectangle of another size whose icon would land where it already is:
  // for an icon at {10, 80, 20, 100}, the request {10, 50, 60, 100} changes nothing.
  const bool isInPlace = rect == GetRect() || (icon.x1 == GetRect().x1 && icon.y1 == GetRect().y1);
  if (!isInPlace) SetRect(icon);
  return true;
}

void CFileAttachmentAnnotation::LoadEntries() {
  CMarkupAnnotation::LoadEntries();
  m_fileSpecification = m_object["FS"];
  m_iconName = m_object["Name"].GetName();
}

void CFileAttachmentAnnotation::SaveEntries() {
  CMarkupAnnotation::SaveEntries();
  WriteEntry(m_object, "FS", m_fileSpecification);
}

}  // namespace PDF
