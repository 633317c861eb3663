// SPDX-License-Identifier: Apache-2.0
#include "validator/context.h"

#include <algorithm>
#include <utility>

#include "base/unicode.h"
#include "color/spaces/device_n_color_space.h"
#include "fonts/pdf/font.h"
#include "pdf/objects/indirect_object.h"
#include "pdf/objects/inherited_value.h"

namespace PDF {
namespace {

// Puts into words where a finding lies, by looking outward from a description to the owner that
// its text should name. Descriptions form a linked stack: each pushes itself when constructed and
// pops itself when destroyed, so they have to end in the reverse order of their creation, as
// nested scopes do. Where a text names its owner, it includes the owner's own GetText, so phrases
// chain from the inside out, as in "content of page".
struct CAnnotationText {
  std::string_view subtype;
  std::u16string_view text;
};

// Logs are matched against these texts, so their spelling stays as it is.
constexpr CAnnotationText kAnnotationTexts[] = {
    {"Link", u"link"},
    {"Popup", u"popup"},
    {"Highlight", u"highlight annotation"},
    {"Text", u"sticky note"},
    {"Polygon", u"polygon annotation"},
    {"PolyLine", u"polyline annotation"},
    {"FreeText", u"free text annotation"},
    {"FileAttachment", u"file attachment annotation"},
    {"Line", u"line annotation"},
    {"Square", u"square annotation"},
    {"Circle", u"cicle annotation"},
    {"Underline", u"underline annotation"},
    {"Squiggly", u"squiggly annotation"},
    {"StrikeOut", u"strike out annotation"},
    {"Stamp", u"stamp annotation"},
    {"Ink", u"ink annotation"},
    {"Caret", u"caret annotation"},
    {"Sound", u"sound annotation"},
    {"Movie", u"movie annotation"},
    {"Screen", u"screen annotation"},
    {"PrinterMark", u"printer's mark annotation"},
    {"TrapNet", u"tarp network annotation"},
    {"Watermark", u"watermark annotation"},
    {"3D", u"3D annotation"},
    {"Redact", u"redact annotation"},
    {"Projection", u"projection annotation"},
    {"RichMedia", u"rich media annotation"},
};

// ISO 32000-1, Tables 226 and 230.
constexpr int kFieldFlagRadio = 0x8000;
// The tables count bits from 1, so this is bit 17 and the combo flag is bit 18. What a bit means
// depends on the field type, so FT has to be looked at before a flag is tested.
constexpr int kFieldFlagPushButton = 0x10000;
constexpr int kFieldFlagCombo = 0x20000;

// Null is of no kind, so callers need not test for it. A derived class counts as its base: char
// procs and tiling patterns are found as CFormContextDescription.
template <class... Kinds>
bool IsOneOf(const CContextDescription* description) {
  return (dynamic_cast<const Kinds*>(description) || ...);
}

// Finds the nearest match, whatever the order of the kinds, or null. The search starts at the
// outer description, so a description never finds itself.
template <class... Kinds>
const CContextDescription* FindEnclosing(const CContextDescription& inner) {
  const CContextDescription* outer = inner.GetOuter();
  while (outer && !IsOneOf<Kinds...>(outer)) outer = outer->GetOuter();
  return outer;
}

// "text of owner", or the text alone.
std::u16string Of(const std::u16string& text, const CContextDescription* owner) {
  return owner ? text + u" of " + owner->GetText() : text;
}

// FT and Ff are looked up with inheritance, since a widget may leave them to a parent field. The
// views returned are of literals and stay valid.
std::u16string_view DescribeWidget(const CObjectPtr& widget) {
  const CObjectPtr type = GetInheritedFieldValue(widget, "FT");
  const int flags = GetInheritedFieldValue(widget, "Ff").GetIntegerValue();
  if (type.EqualsName("Btn")) {
    // The push-button flag is tested first and wins if both are set: 0x18000 is a push-button,
    // 0x8000 a radio button and 0 a check box.
    if (flags & kFieldFlagPushButton) return u"widget of push-button";
    return flags & kFieldFlagRadio ? u"widget of radio button field" : u"widget of check box field";
  }
  if (type.EqualsName("Ch"))
    return flags & kFieldFlagCombo ? u"widget of combo box field" : u"widget of list box field";
  if (type.EqualsName("Tx")) return u"widget of text field";
  return type.EqualsName("Sig") ? u"widget of signature field" : u"widget";
}

std::u16string DescribeColorSpace(const CColorSpace& space) {
  using enum DOC::TColorSpaceFamily;
  switch (space.GetFamily()) {
    case eDeviceGray:
      return u"device gray color space";
    case eDeviceRGB:
      return u"device RGB color space";
    case eDeviceCMYK:
      return u"device CMYK color space";
    case eCalGray:
      return u"calibrated gray color space";
    case eCalRGB:
      return u"calibrated RGB color space";
    case eLab:
      return u"LAB color space";
    case eICCBased:
      return u"ICC profile color space";
    case eIndexed:
      return u"indexed color space";
    case ePattern:
      return u"pattern color space";
    case eSeparation: {
      const std::u16string name = ZEB::AnsiToWide(space.GetComponentName(0));
      return name.empty() ? u"separation colorant" : u"separation colorant '" + name + u"'";
    }
    case eDeviceN:
      // Both classes report the same family, so only the dynamic type tells them apart.
      return dynamic_cast<const CNChannelColorSpace*>(&space) ? u"N channel color space" : u"device N color space";
  }
  return u"color space";
}

}  // namespace

// The view points into the text that the top description holds, so it must not be kept beyond that
// description's scope.
std::u16string_view CContextStack::GetText() const { return m_top ? m_top->GetText() : std::u16string_view(); }

// The exchange makes this the top and keeps the former top as the outer one. It runs before the
// members of derived classes are initialised, so their initialisers must not ask the stack for its
// text.
CContextDescription::CContextDescription(CContextStack& stack)
    : m_stack(stack), m_outer(std::exchange(stack.m_top, this)) {}

const std::u16string& CContextDescription::GetText() const {
  if (!m_text) {
    // Building the text reads the file, and a finding about that asks for the text again.
    m_text.emplace();
    // A nested call meanwhile finds the empty string set above and returns it, instead of building
    // the text again without end.
    m_text = BuildText();
  }
  return *m_text;
}

std::u16string CStaticContextDescription::BuildText() const { return ZEB::AnsiToWide(m_literal); }

std::u16string CPageContextDescription::BuildText() const { return u"page"; }

std::u16string CContentContextDescription::BuildText() const {
  // The nearest owner wins. Directly on a page this gives "content of page", but within a form it
  // is the form's text alone, without "content of".
  const CContextDescription* owner = FindEnclosing<CPageContextDescription, CFormContextDescription>(*this);
  return IsOneOf<CFormContextDescription>(owner) ? owner->GetText() : Of(u"content", owner);
}

std::u16string CExtGStateContextDescription::BuildText() const {
  return Of(u"graphics state", FindEnclosing<CPageContextDescription, CFormContextDescription>(*this));
}

std::u16string CFontContextDescription::BuildText() const {
  return m_font ? u"font '" + m_font->GetNameW() + u"'" : u"font";
}

std::u16string CFontDescriptorContextDescription::BuildText() const {
  return Of(u"font descriptor", FindEnclosing<CFontContextDescription>(*this));
}

std::u16string CFontFileContextDescription::BuildText() const {
  return Of(u"font file", FindEnclosing<CFontContextDescription>(*this));
}

// Enclosing forms are not among the kinds searched for, so a form within a form on a page is still
// "form on page". In an annotation it reads "appearance of link", in a soft mask "form of soft
// mask", and with no such owner the text is empty.
std::u16string CFormContextDescription::BuildText() const {
  const CContextDescription* owner =
      FindEnclosing<CPageContextDescription, CAnnotContextDescription, CSMaskContextDescription>(*this);
  if (!owner) return {};
  if (IsOneOf<CPageContextDescription>(owner)) return u"form on " + owner->GetText();
  return Of(IsOneOf<CAnnotContextDescription>(owner) ? u"appearance" : u"form", owner);
}

// Names the font and not the page or annotation that a plain form would. As this is also a form,
// content inside it takes over this text.
std::u16string CCharProcContextDescription::BuildText() const {
  const CContextDescription* font = FindEnclosing<CFontContextDescription>(*this);
  return font ? Of(u"char proc", font) : u"char proc of ";
}

std::u16string CTilingPatternContextDescription::BuildText() const { return u"tiling pattern"; }

std::u16string CSMaskContextDescription::BuildText() const { return u"soft mask"; }

// Inline images are recognised by a reserved generation number. It is read here, so the
// description need not keep the image.
CImageContextDescription::CImageContextDescription(CContextStack& stack, const CObjectPtr& image, TImageRole role)
    : CContextDescription(stack),
      m_isInline(image.GetGenNumber() == CIndirectObject::kInlineImageGeneration),
      m_role(role) {}

std::u16string CImageContextDescription::BuildText() const {
  // Being inline takes precedence over the role.
  if (m_isInline) return u"inline image";
  if (m_role == TImageRole::SoftMask) return u"soft mask image";
  return m_role == TImageRole::Thumbnail ? u"thumbnail image" : u"image";
}

std::u16string CAnnotContextDescription::BuildText() const {
  const std::string_view subtype = m_annotation["Subtype"].GetName();
  // Widgets are not in the table, because their text depends on the field and not on the subtype
  // alone.
  if (subtype == "Widget") return std::u16string(DescribeWidget(m_annotation));
  const auto* found = std::ranges::find(kAnnotationTexts, subtype, &CAnnotationText::subtype);
  return std::u16string(found != std::end(kAnnotationTexts) ? found->text : u"annotation");
}

std::u16string CFormFieldContextDescription::BuildText() const { return u"form field"; }

std::u16string CActionContextDescription::BuildText() const {
  // Actions that enclose this one are skipped, so a chain of them on a link reads "action of link"
  // and does not repeat "action". The loop also ends at null, which leaves "action" alone.
  const CContextDescription* owner = GetOuter();
  while (IsOneOf<CActionContextDescription>(owner)) owner = owner->GetOuter();
  return Of(u"action", owner);
}

std::u16string CColorSpaceContextDescription::BuildText() const {
  // A document is set only by the constructor that takes a value, so it decides which source is
  // used. If neither gives a colour space, the text is empty.
  const CColorSpace* space = m_document ? CColorSpace::Create(*m_document, m_value) : m_space;
  return space ? DescribeColorSpace(*space) : std::u16string();
}

// Takes the directly enclosing description of whatever kind, where most others search for
// particular ones.
std::u16string CMetadataContextDescription::BuildText() const { return Of(u"metadata", GetOuter()); }

std::u16string CDocumentMetadataContextDescription::BuildText() const { return u"document metadata"; }

}  // namespace PDF
