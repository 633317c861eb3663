// SPDX-License-Identifier: Apache-2.0
#include "annotations/annotation.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "annotations/entries.h"
#include "annotations/name_table.h"
#include "base/scoped_value.h"
#include "base/unicode.h"
#include "pdf/document/document.h"
#include "pdf/objects/conversions.h"
#include "pdf/objects/inherited_value.h"
#include "streams/uuid.h"

namespace PDF {
namespace {

// Holds the common entries of an annotation as members and moves them to and from its dictionary.
// LoadDictionary registers the object and then fills the members; setters change only members and
// mark the object modified; Save writes the entries back if that mark is set. While registered,
// the object can be found through the dictionary's user data and the document's cache, which the
// destructor undoes. Changes are noted in m_changed, but a date is set only when SetPage runs. The
// last functions judge a raw dictionary for PDF/A without loading an annotation from it.
constexpr CNameTable<THighlightMode, 5> kHighlightModes = {{"N", "I", "O", "P", "T"}};
constexpr CNameTable<TFieldType, 4> kFieldTypes = {{"Btn", "Tx", "Ch", "Sig"}};

// Zero is a valid key, so a missing entry needs a value of its own.
constexpr int32_t kNoStructParent = -1;

// Decides whether CreateDictionary makes up a name for a new annotation that has none. A type not
// listed here, Unknown included, gets one.
bool GetsGeneratedName(TAnnotationSubtype subtype) {
  using enum TAnnotationSubtype;
  switch (subtype) {
    case Link:
    case Popup:
    case Sound:
    case Movie:
    case Widget:
    case Screen:
    case PrinterMark:
    case TrapNet:
      return false;
    default:
      return true;
  }
}

}  // namespace

// The border exists from the start, because GetBorder dereferences it unchecked and LoadBorder may
// call Load on it.
CAnnotation::CAnnotation(std::string_view subtypeName, TAnnotationSubtype subtype)
    : m_subtypeName(subtypeName), m_subtype(subtype), m_border(ZEB::MakeObject<CAnnotBorder>(this)) {}

CAnnotation::~CAnnotation() { Unregister(); }

// The old border object is dropped with whatever was set on it, so this belongs before any change
// to the border.
void CAnnotation::UseBorderStyle() { m_border = ZEB::MakeObject<CAnnotBorderStyle>(this); }

void CAnnotation::Register() {
  m_object.SetUserData<CAnnotation>(this);
  if (m_document) m_document->CacheObject(m_object.GetObjNumber(), this);
}

// Another object may have been loaded from the same dictionary since, and taken this one's place.
void CAnnotation::Unregister() {
  if (m_object.GetUserData<CAnnotation>() == this) m_object.ClearUserData();
  const int number = m_object.GetObjNumber();
  if (m_document && m_document->FindCachedObject(number) == this) m_document->UncacheObject(number);
}

// Once m_document is null, Unregister no longer touches the cache, GetPage returns null and
// GetAcroForm is empty.
void CAnnotation::DetachFromDocument() {
  m_pageDictionary.Release();
  m_document = nullptr;
}

// Loading.

bool CAnnotation::LoadDictionary(const CObjectPtr& dictionary, CPage_new* page) {
  if (!dictionary.IsDictionary()) return false;
  // Values that loading sets are no edits: while this is false, SetPage sets no date and
  // MarkChanged leaves m_changed false. The former value returns at the end of the scope.
  const ZEB::CScopedValue noDating(m_automaticDate, false);
  // Must precede Load, since it clears the entries of the dictionary that m_object still refers
  // to.
  Unregister();
  Load(dictionary);
  // Also takes the document from the page, without which Register would skip the cache.
  SetPage(page);
  // Before any link is followed, so that one which leads back finds this object.
  Register();
  LoadEntries();
  // SetPage has marked the object modified. Clearing both marks lets a Save without further
  // changes return the dictionary untouched.
  m_changed = false;
  SetModified(false);
  return true;
}

void CAnnotation::LoadEntries() {
  m_rect = ReadRect(m_object["Rect"]);
  m_contents = m_object["Contents"].GetStringValue();
  m_name = m_object["NM"].GetStringValue();
  m_modificationDate = ReadDate(m_object["M"]);
  // The bits may be written as a signed or an unsigned number; by way of 64 bits, -1 and
  // 4294967295 both give 0xFFFFFFFF.
  m_flags = TAnnotationFlags::FromBits(static_cast<uint32_t>(m_object["F"].GetInteger64Value()));
  m_appearances.Load(m_object["AP"]);
  SetAppearanceState(ReadName(m_object["AS"]));
  LoadBorder();
  LoadColor();
  const CObjectPtr structParent = m_object["StructParent"];
  m_structParent = structParent.IsNumber() ? structParent.GetIntegerValue() : kNoStructParent;
}

// BS wins over Border when a dictionary has both.
void CAnnotation::LoadBorder() {
  if (const CObjectPtr style = m_object["BS"]; style.IsDictionary()) {
    m_border = ZEB::MakeObject<CAnnotBorderStyle>(this, style);
  } else if (const CObjectPtr array = m_object["Border"]; array.IsArray()) {
    m_border = ZEB::MakeObject<CAnnotBorder>(this, array);
  } else {
    // Reloads the present border in place, so that one chosen by UseBorderStyle keeps its class.
    m_border->Load({});
  }
}

// Anything else leaves the default of the class.
void CAnnotation::LoadColor() {
  const CObjectPtr color = m_object["C"];
  if (color.IsArray()) {
    // Other annotations keep a colour of two numbers as it stands: a link of one draws no border of its own, and keeps
    // the one that viewers draw in black beside it.
    m_color = IsMarkup() ? ReadMarkupColor(color) : ReadColor(color);
  } else if (color.IsReal()) {
    // A bare number in place of an array is taken as a colour with one component.
    m_color = {color.GetRealValue()};
  }
}

// Saving.

CObjectPtr CAnnotation::Save(CDocument* document) {
  if (m_object && !IsModified()) return m_object;
  if (!m_object && !document) return {};
  if (document) m_document = document;
  if (!m_object) CreateDictionary();
  // First, so that annotations which name each other are each written once.
  SetModified(false);
  SaveEntries();
  return m_object;
}

// Needs m_document, which Save ensures for a new annotation. The object is made indirect before
// Register, which files it under its object number.
void CAnnotation::CreateDictionary() {
  m_object = m_document->GetFile()->CreateIndirectObject(MakeDictionary());
  Register();
  if (m_name.empty() && GetsGeneratedName(m_subtype)) m_name = ZEB::WideToAnsi(ZEB::CreateUuidString());
}

void CAnnotation::SaveEntries() {
  m_object.AddEntry("Subtype", MakeName(m_subtypeName));
  m_object.AddEntry("Rect", MakeRectArray(m_rect));
  WriteEntry(m_object, "Contents", OptionalString(m_contents));
  // Only a page that is already cached is saved. Should it save its annotations in turn, this one
  // returns at once, as Save has already cleared the modified mark.
  if (CPage_new* page = FindCachedPage()) page->Save(m_document);
  WriteEntry(m_object, "P", m_pageDictionary.IsIndirect() ? m_pageDictionary : CObjectPtr());
  WriteEntry(m_object, "NM", OptionalString(m_name));

  // An unset date has two origins. SetModificationDate with an empty date also ends automatic
  // dating, so M is removed; a text that ReadDate could not read leaves dating automatic, so M
  // stays.
  if (m_modificationDate.IsSet()) {
    m_object.AddEntry("M", MakeDateString(m_modificationDate));
  } else if (!m_automaticDate || !m_object["M"].IsString()) {
    // Otherwise it is a text in another format, which M may hold (ISO 32000-1, table 164).
    m_object.DeleteEntry("M");
  }

  WriteEntry(m_object, "F", OptionalInteger(static_cast<int32_t>(m_flags.GetBits())));
  WriteEntry(m_object, "AP", m_appearances.Save());
  WriteEntry(m_object, "AS", m_appearanceState ? MakeName(*m_appearanceState) : CObjectPtr());

  // Both go first, as the border writes just one key, and a stale entry under the other would
  // contradict it.
  m_object.DeleteEntry("Border");
  m_object.DeleteEntry("BS");
  if (!m_border->IsDefault()) m_object.AddEntry(m_border->GetKey(), m_border->Save());

  SaveColorUnlessPart1("C", m_color);
  WriteEntry(m_object, "StructParent", OptionalInteger(m_structParent, kNoStructParent));
}

// Only the dictionary goes without the colour; the member keeps it. With no document the part is
// unknown, and the colour is written.
void CAnnotation::SaveColorUnlessPart1(std::string_view key, const DOC::CColor& color) const {
  const auto isPart1 = [](const CCompliance& compliance) { return compliance.isPdfA && compliance.part == 1; };
  const bool omit = !color.IsSet() || (m_document && isPart1(m_document->GetPDFAIdentification()));
  WriteEntry(m_object, key, omit ? CObjectPtr() : color.ToArray());
}

// A missing H means Invert, so that mode is not written, while Push gives "P".
void CAnnotation::SaveHighlightMode() const {
  const bool isDefault = m_highlightMode == THighlightMode::Invert;
  WriteEntry(m_object, "H", isDefault ? CObjectPtr() : MakeName(kHighlightModes[m_highlightMode]));
}

// Properties.

void CAnnotation::MarkChanged() {
  m_changed = m_automaticDate;
  SetModified();
}

// Looks only in the cache, where the number may belong to an object of another kind; the cast then
// gives null.
CPage_new* CAnnotation::FindCachedPage() const {
  return m_document ? dynamic_cast<CPage_new*>(m_document->FindCachedObject(m_pageDictionary.GetObjNumber())) : nullptr;
}

CPage_new* CAnnotation::GetPage() const {
  if (!m_document || !m_pageDictionary) return nullptr;
  CPage_new* page = FindCachedPage();
  return page ? page : m_document->GetPageOf(m_pageDictionary);
}

// A null page clears the link but keeps the document. As m_changed starts out true, a new markup
// annotation is dated when first put on a page; a later edit is dated only at the next SetPage.
void CAnnotation::SetPage(CPage_new* page) {
  m_pageDictionary = page ? page->GetObject() : CObjectPtr();
  if (page && page->GetDocument()) m_document = page->GetDocument();
  if (IsMarkup() && m_automaticDate && m_changed) m_modificationDate = ZEB::CDate::Now();
  SetModified();
}

void CAnnotation::SetRect(CRect rect) {
  // Normalized before the comparison, so that the same rectangle with swapped corners is no
  // change.
  rect.Normalize();
  Change(m_rect, rect);
}

// Points (10, 20) and (30, 20) with margin 2 give the box 8, 18, 32, 22. With margin 0 it would
// have no height, and the rectangle would stay as it is. An odd last coordinate is ignored.
void CAnnotation::CoverPointsIfRectHasNoArea(std::span<const double> coordinates, double margin) {
  if ((m_rect.GetWidth() != 0 && m_rect.GetHeight() != 0) || coordinates.size() < 2) return;
  CRect bounds(coordinates[0], coordinates[1], coordinates[0], coordinates[1]);
  for (size_t i = 2; i + 1 < coordinates.size(); i += 2) bounds.Include({coordinates[i], coordinates[i + 1]});
  bounds = {bounds.x1 - margin, bounds.y1 - margin, bounds.x2 + margin, bounds.y2 + margin};
  if (bounds.GetWidth() > 0 && bounds.GetHeight() > 0) SetRect(bounds);
}

bool CAnnotation::Transform(const CRect& rect) {
  SetRect(rect);
  return true;
}

void CAnnotation::SetFlags(TAnnotationFlags flags) {
  m_flags = flags;
  MarkChanged();
}

// Print looks at the Print flag and not at NoView: 0x24 (Print and NoView) shows on paper only,
// 0x120 (NoView and ToggleNoView) on screen only.
bool CAnnotation::IsVisible(TOutputMedium medium) const {
  using enum TAnnotationFlag;
  if (m_flags.Has(Invisible) && m_subtype == TAnnotationSubtype::Unknown) return false;
  if (m_flags.Has(Hidden)) return false;
  if (medium == TOutputMedium::Print) return m_flags.Has(Print);
  return !m_flags.Has(NoView) || m_flags.Has(ToggleNoView);
}

void CAnnotation::SetContents(const CTextString& contents) { Change(m_contents, contents); }

void CAnnotation::SetName(CString name) {
  m_name = std::move(name);
  // Not MarkChanged: a new name must be saved, but the modification date does not follow it. The
  // same holds for SetStructParent and SetAppearance.
  SetModified();
}

void CAnnotation::SetModificationDate(const ZEB::CDate& date) {
  m_modificationDate = date;
  m_automaticDate = false;
  SetModified();
}

void CAnnotation::SetStructParent(int32_t key) {
  m_structParent = key;
  SetModified();
}

void CAnnotation::SetColor(const DOC::CColor& color) { Change(m_color, color); }

void CAnnotation::SetAction(CObjectPtr action) {
  m_action = std::move(action);
  MarkChanged();
}

void CAnnotation::SetHighlightMode(std::string_view name) {
  Change(m_highlightMode, kHighlightModes.Find(name).value_or(THighlightMode::Invert));
}

// A rectangle 10, 20, 110, 40 gives 10, 20, 110, 20, 110, 40, 10, 40, counterclockwise from the
// lower left. The corners are kept, so a later SetRect does not move them, and storing them does
// not mark the annotation modified.
std::span<const double> CAnnotation::GetQuadPoints() {
  if (m_coordinates.empty() && m_rect != CRect()) {
    const auto [x1, y1, x2, y2] = m_rect;
    m_coordinates = {x1, y1, x2, y1, x2, y2, x1, y2};
  }
  return m_coordinates;
}

// Appearances.

void CAnnotation::SetAppearanceState(TAppearanceState state) {
  // The argument is only a view, so the member stores a copy of the name.
  Change(m_appearanceState, std::optional<std::string>(state));
}

void CAnnotation::SetAppearance(TAppearanceKind kind, TAppearanceState state, CObjectPtr stream) {
  m_appearances.Set(kind, state, std::move(stream));
  SetModified();
}

bool CAnnotation::CreateAppearance(TAppearanceKind, TAppearanceState, TAppearanceFonts) { return false; }

// The form field.

CObjectPtr CAnnotation::GetAcroForm() const { return m_document ? m_document->GetAcroForm() : CObjectPtr(); }

// Looks one level up at most, unlike GetInheritedFieldValue.
CObjectPtr CAnnotation::GetFieldEntry(std::string_view key) const {
  if (CObjectPtr value = m_object[key]) return value;
  const CObjectPtr parent = m_object["Parent"];
  return parent["Kids"] ? parent[key] : CObjectPtr();
}

CObjectPtr CAnnotation::GetInheritedFieldValue(std::string_view key, const CObjectPtr& acroForm) const {
  // Qualified because the member of the same name hides the free function.
  return PDF::GetInheritedFieldValue(m_object, key, acroForm);
}

TFieldType CAnnotation::GetFieldType() const {
  if (!IsWidget()) return TFieldType::None;
  return kFieldTypes.Find(GetInheritedFieldValue("FT", GetAcroForm()).GetName()).value_or(TFieldType::None);
}

TFieldFlags CAnnotation::GetFieldFlags() const {
  return TFieldFlags::FromBits(static_cast<uint32_t>(GetInheritedFieldValue("Ff", GetAcroForm()).GetInteger64Value()));
}

bool CAnnotation::IsTextOrChoiceWidget() const {
  const TFieldType type = GetFieldType();
  return type == TFieldType::Text || type == TFieldType::Choice;
}

namespace {

// Types of ISO 32000-1, table 169, and ISO 32000-2, table 171, that no class here stands for. Readers know them, so
// that the Invisible flag, which concerns only a type that a reader does not know (ISO 32000-1, table 165), hides
// none of them.
constexpr std::string_view kStandardSubtypesWithoutClass[] = {"Redact", "Projection", "RichMedia"};

// Asks a temporary object that is never loaded, so that the known types stay listed in
// NewBySubtype alone. A missing or malformed Subtype counts as unknown.
bool IsUnknownSubtype(const CObjectPtr& subtype) {
  if (!subtype.IsName()) return true;
  const std::string_view name = subtype.GetName();
  return std::ranges::find(kStandardSubtypesWithoutClass, name) == std::end(kStandardSubtypesWithoutClass) &&
         CAnnotation::NewBySubtype(name)->GetSubtype() == TAnnotationSubtype::Unknown;
}

}  // namespace

// Stricter than IsVisible: NoView is enough here, even with Print or ToggleNoView set.
bool IsEmptiedForPDFA(const CObjectPtr& annotation, const CDocument& document, bool isPDFA1) {
  const TAnnotationFlags flags = TAnnotationFlags::FromBits(annotation["F"].GetIntegerValue());
  if (flags.HasAny({TAnnotationFlag::Hidden, TAnnotationFlag::NoView})) return true;
  if (const CObjectPtr membership = annotation["OC"]; isPDFA1 && membership && !document.IsOCMDVisible(membership)) {
    return true;
  }
  return flags.Has(TAnnotationFlag::Invisible) && IsUnknownSubtype(annotation["Subtype"]);
}

}  // namespace PDF
