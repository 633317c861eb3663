// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/encodings/cmap_encoding.h"

#include <algorithm>

#include "base/trace.h"

namespace PDF {
namespace {

// Translates between character codes, CIDs and Unicode for composite fonts. Going from a code to
// text takes two steps: the levels of a predefined CMap give the CID, then the character
// collection chosen by SetOrdering gives the Unicode of that CID. The standard encoding sets its
// collection in the constructor and gathers the chain of parent CMaps, nearest first, which its
// lookups walk from front to back. Without a collection the Unicode lookups find nothing.
constexpr std::string_view kComponent = "Font Encoding";

// One past the last key of the final range, so the ranges must be sorted: a final key of 0xFFFF
// gives 65536.
size_t KeyBound(CodeRanges ranges) { return ranges.empty() ? 0 : ranges.back().last + size_t{1}; }

}  // namespace

size_t CCMapEncoding::GetCIDUnicode(const CCharacterCollection& collection, uint16_t cid, std::span<char16_t> text) {
  const uint32_t unicode = BinarySearchRange(collection.GetSingles(), cid);
  // The upper bound turns away kNoCode as well as the value 0xFFFF; these and 0 go on to the
  // sequences. The length is 1 even if the buffer is empty.
  if (unicode != 0 && unicode < UINT16_MAX) {
    if (!text.empty()) text[0] = static_cast<char16_t>(unicode);
    return 1;
  }
  const size_t length = LookupSequenceRange(collection.GetSequences(), collection.GetPool(), cid, text);
  if (length == 0) ZEB::TraceError("ToUnicode", "Unicode for CID %d not found.", cid);
  return length;
}

bool CCMapEncoding::HasMappings() const { return GetSingles().size() > 1; }

size_t CCMapEncoding::GetUnicode(uint16_t cid, std::span<char16_t> text) const {
  const size_t length = m_collection ? GetCIDUnicode(*m_collection, cid, text) : 0;
  if (length == 0) ZEB::TraceError(kComponent, "Unicode for CID %d not found.", cid);
  return length;
}

bool CCMapEncoding::GetUnicodes(std::span<char16_t> unicodes) const {
  // ExpandRanges leaves unmapped keys alone, so they need their 0 beforehand.
  std::ranges::fill(unicodes, 0);
  ExpandRanges(GetSingles(), unicodes);
  return !GetSingles().empty();
}

UnicodeRangeBits CCMapEncoding::GetUnicodeRanges() const {
  UnicodeRangeBits bits{};
  AddUnicodeRangeBits(GetSingles(), bits);
  return bits;
}

uint32_t CCMapEncoding::GetCode(char16_t unicode) const { return m_cidsByUnicode.FindKey(GetSingles(), unicode); }

void CCMapEncoding::SetOrdering(std::string_view ordering) {
  m_collection = CCJKTables::FindOrdering(ordering);
  // The reverse index may hold a table built from the previous collection and would go on
  // answering with its CIDs.
  m_cidsByUnicode.Invalidate();
}

std::string_view CCMapEncoding::GetOrdering() const { return m_collection ? m_collection->name : kIdentityOrdering; }

size_t CCMapEncoding::GetCodeCount() const {
  return m_collection ? std::max(KeyBound(GetSingles()), KeyBound(m_collection->GetSequences())) : 0;
}

CCharCode CCMapEncoding::CCodeFinder::Find(const CCMapRanges& ranges, uint16_t cid) const {
  if (const uint32_t code = m_oneByte.FindKey(ranges.oneByteCIDs, cid); code != kNoCode) {
    return {static_cast<uint8_t>(code), 1};
  }
  if (const uint32_t code = m_twoByte.FindKey(ranges.twoByteCIDs, cid); code != kNoCode) {
    return {static_cast<uint16_t>(code), 2};
  }
  return {};
}

bool CCMapEncoding::MapsCodesToThemselves(const CCMapRanges& ranges) {
  // Compares whole records, so the same mapping split into 0 to 127 and 128 to 255 is not
  // recognised.
  const auto isOnly = [](CodeRanges cids, CCodeRange range) { return cids.size() == 1 && cids[0] == range; };
  return (ranges.twoByteCIDs.empty() && isOnly(ranges.oneByteCIDs, {0, UINT8_MAX, 0})) ||
         (ranges.oneByteCIDs.empty() && isOnly(ranges.twoByteCIDs, {0, UINT16_MAX, 0}));
}

uint32_t CCMapEncoding::FindNotdef(CodeRanges notdefs, uint16_t code) {
  const CCodeRange* range = FindRange(notdefs, code);
  // All keys of a notdef range share its value: with 0 to 31 mapped to 1, code 5 gives 1, where
  // BinarySearchRange would give 6.
  return range ? range->value : kNoCode;
}

int CCMapEncoding::CommonCodeLength(bool hasOneByteCodes, bool hasTwoByteCodes) {
  // 0 means that there is no common length, whether both lengths occur or neither.
  if (hasOneByteCodes == hasTwoByteCodes) return 0;
  return hasOneByteCodes ? 1 : 2;
}

CStandardCMapEncoding::CStandardCMapEncoding(std::string_view name) {
  const CPredefinedCMap* cmap = CCJKTables::FindPredefinedCMap(name);
  if (!cmap) {
    if (name.data()) ZEB::TraceError(kComponent, "Unknown encoding %s.", name);
    cmap = CCJKTables::FindPredefinedCMap("Identity-H");
  }
  SetOrdering(cmap->ordering);
  // Ends at the first parent that the tables do not yield. Both vectors grow in step: the front is
  // the CMap itself, the back the root of its chain.
  for (; cmap; cmap = CCJKTables::FindPredefinedCMap(cmap->parent)) {
    m_chain.push_back(cmap);
    m_levels.push_back({cmap->GetRanges(), {}});
  }
}

bool CStandardCMapEncoding::IsIdentity() const {
  return m_levels.size() == 1 && MapsCodesToThemselves(m_levels.front().ranges);
}

uint32_t CStandardCMapEncoding::GetCID1(uint8_t code) const {
  return FindCID(&CCMapRanges::oneByteCIDs, &CCMapRanges::oneByteNotdefs, code);
}

uint32_t CStandardCMapEncoding::GetCID2(uint16_t code) const {
  return FindCID(&CCMapRanges::twoByteCIDs, &CCMapRanges::twoByteNotdefs, code);
}

// A CMap that has codes of one byte and of two tells them apart by the first byte (ISO 32000-1, 9.7.6.2): one that
// begins no codespace range of two bytes, such as 0x80 in 90ms-RKSJ-H, is a code of one byte even where that maps
// nothing, and one that does begins a code of two, such as the user-defined F040 there, even where that maps nothing.
bool CStandardCMapEncoding::BeginsLongerCodes(uint8_t byte) const {
  if (GetMaxCodeLength() != 0) return true;
  return std::ranges::any_of(
      m_chain, [byte](const CPredefinedCMap* cmap) { return FindRange(cmap->GetTwoByteLeads(), byte) != nullptr; });
}

uint32_t CStandardCMapEncoding::FindCID(CodeRanges CCMapRanges::*cids, CodeRanges CCMapRanges::*notdefs,
                                        uint16_t code) const {
  // The mappings of all levels go before any notdef range: in a single loop, a notdef range of the
  // CMap would hide a CID that its parent maps.
  for (const Level& level : m_levels) {
    if (const uint32_t cid = BinarySearchRange(level.ranges.*cids, code); cid != kNoCode) return cid;
  }
  for (const Level& level : m_levels) {
    if (const uint32_t cid = FindNotdef(level.ranges.*notdefs, code); cid != kNoCode) return cid;
  }
  return kNoCode;
}

CCharCode CStandardCMapEncoding::EncodeCode(uint16_t cid) const {
  for (const Level& level : m_levels) {
    if (const CCharCode code = level.codes.Find(level.ranges, cid); code.length != 0) return code;
  }
  return {};
}

int CStandardCMapEncoding::GetMaxCodeLength() const {
  const auto has = [this](CodeRanges CCMapRanges::*cids) {
    // Parents count too: two-byte CIDs here and one-byte CIDs in a parent give a length of 0.
    return std::ranges::any_of(m_levels, [cids](const Level& level) { return !(level.ranges.*cids).empty(); });
  };
  return CommonCodeLength(has(&CCMapRanges::oneByteCIDs), has(&CCMapRanges::twoByteCIDs));
}

size_t CStandardCMapEncoding::GetCodeCount() const {
  const CCMapRanges& root = m_levels.back().ranges;
  return std::max(KeyBound(root.oneByteCIDs), KeyBound(root.twoByteCIDs));
}

}  // namespace PDF
