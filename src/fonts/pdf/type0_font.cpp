// SPDX-License-Identifier: Apache-2.0
#include "fonts/pdf/type0_font.h"

#include <algorithm>

#include "base/bytes.h"
#include "base/trace.h"
#include "base/unicode.h"
#include "fonts/formats/encodings/cmap_encoding.h"
#include "fonts/pdf/font_store.h"
#include "platform/code_page.h"

namespace PDF {
namespace {

// Answers for a composite font by handing questions about CIDs to its descendant font, with a
// fallback where there is none. The descendant is looked up once and kept, as is the code count,
// which may be worked out here and handed down. The ordering that is read along with the encoding
// later picks the code page for decoding the font's name.
struct OrderingCodePage {
  std::string_view ordering;
  int codePage;
};

// In the order in which they are tried when the ordering does not help.
constexpr OrderingCodePage kCodePages[] = {{"Japan1", 932}, {"CNS1", 950}, {"GB1", 936}, {"Korea1", 949}};

std::optional<std::u16string> DecodeByCodePage(std::string_view name, std::string_view ordering) {
  const auto* own = std::ranges::find(kCodePages, ordering, &OrderingCodePage::ordering);
  if (own != std::end(kCodePages)) {
    if (auto text = Platform::DecodeCodePage(own->codePage, name)) return text;
  } else if (ordering != kIdentityOrdering) {
    ZEB::TraceInfo("PDF Font", "Unknown ordering %s", ordering);
  }
  // Reached also when the ordering's own code page failed. For GB1 the tries are 936, then 932,
  // 950, 936 again and 949, and the first that decodes the name wins.
  for (const OrderingCodePage& candidate : kCodePages) {
    if (auto text = Platform::DecodeCodePage(candidate.codePage, name)) return text;
  }
  return std::nullopt;
}

// Reads the name as if it were text shown in this font. A single code without a CID or a Unicode
// value rejects the whole name, so no half-decoded one gets out.
std::optional<std::u16string> DecodeByCMap(std::span<const uint8_t> name, const CEncoding& cmap) {
  std::u16string text;
  while (!name.empty()) {
    const auto [code, cid] = cmap.ReadCharacter(name);
    const char16_t unicode = IsMappedCID(cid) ? cmap.GetSingleUnicode(static_cast<uint16_t>(cid)) : 0;
    if (unicode == 0) return std::nullopt;
    text += unicode;
    name = name.subspan(code.length);
  }
  return text;
}

}  // namespace

CCIDFont* CType0Font::GetDescendantFont() {
  // The optional tells a descendant not yet looked up from one that was not found, so a null is
  // kept too and the store is not asked again.
  if (!m_descendant)
    m_descendant = dynamic_cast<CCIDFont*>(GetStore().GetFont((*this)["DescendantFonts"][0], FontPlace::Descendant));
  return *m_descendant;
}

FontFormat CType0Font::GetFontProgramFormat() {
  CCIDFont* descendant = GetDescendantFont();
  return descendant ? descendant->GetFontProgramFormat() : FontFormat::None;
}

std::string CType0Font::GetName() {
  CCIDFont* descendant = GetDescendantFont();
  return descendant ? descendant->GetName() : CFont::GetName();
}

std::u16string CType0Font::DecodeName() {
  const std::string name = GetName();
  // Plain ASCII is well-formed UTF-8, so such a name is done here and never meets the code pages.
  if (ZEB::IsWellFormedUtf8(name)) return ZEB::AnsiToWide(name);
  if (auto text = DecodeByCodePage(name, GetEncoding()->GetOrdering())) return *text;
  if (auto text = DecodeByCMap(ZEB::AsBytes(name), *GetEncoding())) return *text;
  return ConvertToWide(name).text;
}

std::optional<int> CType0Font::GetNameCodePage() {
  // Unlike DecodeByCodePage, this makes no guess: Identity or an unknown ordering gives no code
  // page.
  const auto* own = std::ranges::find(kCodePages, GetEncoding()->GetOrdering(), &OrderingCodePage::ordering);
  return own != std::end(kCodePages) ? std::optional(own->codePage) : std::nullopt;
}

std::unique_ptr<CEncoding> CType0Font::CreateEncoding() {
  std::unique_ptr<CEncoding> encoding = CEncoding::Create((*this)["Encoding"], this, TEncodingKind::CMap);
  // Other methods here dereference GetEncoding unchecked, so there has to be an encoding even if
  // the entry yields none.
  if (!encoding) encoding = std::make_unique<CStandardCMapEncoding>();
  if (const CCIDFont* descendant = GetDescendantFont()) {
    CObjectPtr systemInfo = (*descendant)["CIDSystemInfo"];
    // This font's own entry counts only if the descendant has none at all, not if that one merely
    // lacks an Ordering string.
    if (systemInfo.IsNull()) systemInfo = (*this)["CIDSystemInfo"];
    const CObjectPtr ordering = systemInfo["Ordering"];
    if (ordering.IsString()) encoding->SetOrdering(CTextString(ordering.GetStringValue()).GetMultiByte());
  }
  return encoding;
}

double CType0Font::GetWidth(uint16_t cid) {
  CCIDFont* descendant = GetDescendantFont();
  return descendant ? descendant->GetWidth(cid) : 0;
}

std::span<double> CType0Font::GetWidths() {
  GetCodeCount();  // This may be what tells the descendant how many there are.
  CCIDFont* descendant = GetDescendantFont();
  return descendant ? descendant->GetWidths() : std::span<double>();
}

double CType0Font::GetAverageWidth() {
  constexpr double kEm = 1000;
  const CEncoding& cmap = *GetEncoding();
  // Both 0 and kNoCode mean that there is no space to measure. A width of 0 likewise counts as
  // unknown, here and below, and the next source is asked.
  if (const uint32_t space = cmap.GetCode(u' '); space != 0 && space != kNoCode) {
    if (const double width = GetWidth(static_cast<uint16_t>(space)); width != 0) return width;
  }
  if (CCIDFont* descendant = GetDescendantFont()) {
    if (const double width = descendant->GetAverageWidthCached(); width != 0) return width;
  }
  return cmap.IsVertical() ? kEm : GuessTypicalWidth();
}

double CType0Font::GetVerticalAdvance(uint16_t cid) {
  CCIDFont* descendant = GetDescendantFont();
  return descendant ? descendant->GetVerticalAdvance(cid) : 0;
}

std::optional<CVerticalMetrics> CType0Font::GetVerticalMetrics(uint16_t cid) {
  CCIDFont* descendant = GetDescendantFont();
  return descendant ? descendant->GetVerticalMetrics(cid) : std::nullopt;
}

CFontDescriptor* CType0Font::GetFontDescriptor() {
  CCIDFont* descendant = GetDescendantFont();
  return descendant ? descendant->GetFontDescriptor() : nullptr;
}

size_t CType0Font::GetCodeCount() {
  if (!m_codeCount) {
    CCIDFont* descendant = GetDescendantFont();
    size_t count = descendant ? descendant->GetCodeCount() : 0;
    // Zero from the descendant counts as not known. The codes are then counted here and the
    // descendant is told, with 0 as the old count.
    if (count == 0) {
      count = CountCodes();
      if (descendant) descendant->SetCodeCount(0, count);
    }
    m_codeCount = count;
  }
  return *m_codeCount;
}

std::span<const uint16_t> CType0Font::GetCodeToGIDMap() {
  CCIDFont* descendant = GetDescendantFont();
  return descendant ? descendant->GetCodeToGIDMap() : std::span<const uint16_t>();
}

void CType0Font::SetCodeCount(size_t oldCount, size_t newCount) {
  if (CCIDFont* descendant = GetDescendantFont()) descendant->SetCodeCount(oldCount, newCount);
  CFont::SetCodeCount(oldCount, newCount);
}

}  // namespace PDF
