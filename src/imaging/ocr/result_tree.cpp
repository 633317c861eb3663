// SPDX-License-Identifier: Apache-2.0
#include "imaging/ocr/result_tree.h"

#include <iterator>

#include "base/string_table.h"

namespace TIFF {
namespace {

// clang-format off
constexpr std::u16string_view kBarcodeTypeNameList[] = {
    u"", u"Code11", u"Code39", u"Code93", u"Code128", u"Codabar", u"Inter2of5", u"PatchCode", u"EAN8", u"UPCE",
    u"EAN13", u"UPCA", u"Plus2", u"Plus5", u"PDF417", u"DataMatrix", u"QRCode", u"Postnet", u"Planet", u"RM4SCC",
    u"AustraliaPost", u"IntelligentMail", u"Code39Extended", u"MicroQRCode", u"PharmaCode", u"UCC128", u"RSS14",
    u"RSSLimited", u"RSSExpanded", u"Indu2of5", u"IATA25", u"Matrix25", u"Aztec", u"MaxiCode", u"Code32"};
// clang-format on
constexpr auto kBarcodeTypeNames = ZEB::MakeStringTable<kBarcodeTypeNameList>();
// Names are looked up by enum value, so a new type needs its entry at the same position; this
// checks the count, not the order.
static_assert(kBarcodeTypeNames.size() == static_cast<size_t>(TBarcodeType::Code32) + 1);

}  // namespace

void COcrTraverser::VisitChildren(COcrContainer& container) {
  // The container keeps its own cursor, so without this a second walk could start where the last
  // one ended.
  container.Rewind();
  while (IOcrElement* child = container.GetNextChild()) child->Accept(*this);
}

std::u16string_view GetBarcodeTypeName(TBarcodeType type) {
  const auto index = static_cast<size_t>(type);
  return index < kBarcodeTypeNames.size() ? kBarcodeTypeNames[index] : std::u16string_view();
}

// Pixel rows count down from the top, the unit square up from the bottom. In an image of 200 by
// 100, left 20, top 10, right 60, bottom 30 gives {0.1, 0.7, 0.3, 0.9}.
PDF::CRect ToUnitSquare(const COcrBlock& box, double width, double height) {
  return {box.left / width, (height - box.bottom) / height, box.right / width, (height - box.top) / height};
}

}  // namespace TIFF
