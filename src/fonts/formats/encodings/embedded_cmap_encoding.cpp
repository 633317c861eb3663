// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/encodings/embedded_cmap_encoding.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <ranges>
#include <utility>
#include <vector>

#include "base/checked_size.h"
#include "base/error_context.h"
#include "base/trace.h"
#include "fonts/formats/encodings/cmap_syntax.h"
#include "fonts/formats/postscript/scanner.h"
#include "pdf/objects/error.h"
#include "pdf/objects/file.h"
#include "pdf/objects/object_ptr.h"

namespace PDF {
namespace {

// How many embedded CMaps a chain of UseCMap entries reads at most.
constexpr size_t kMaxParentCMaps = 8;

// Sorts the ranges and takes from each the codes that an earlier one holds.
void SeparateNotdefRanges(CCodeRangeMap& notdefs) {
  notdefs.Sort();
  if (notdefs.IsSearchable()) return;
  CCodeRangeMap separate;
  for (const CCodeRange& range : notdefs) {
    const int first = separate.empty() ? range.first : std::max<int>(range.first, separate.back().last + 1);
    if (first <= range.last) separate.Append(static_cast<uint16_t>(first), range.last, range.value);
  }
  notdefs = std::move(separate);
}

// Sorts the ranges; where they overlap, the later one takes the codes, as it does among codes of one and two bytes.
// From the last range back, each keeps the gaps that the ranges after it leave.
template <class Range>
void SeparateLongRanges(std::vector<Range>& ranges) {
  const auto key = [](const Range& range) { return std::pair(range.length, range.first); };
  std::map<std::pair<size_t, uint32_t>, Range> taken;
  std::vector<Range> gaps;
  for (const Range& range : std::views::reverse(ranges)) {
    const auto piece = [&](uint64_t first, uint64_t last) {
      if (first <= last) {
        gaps.push_back({range.length, static_cast<uint32_t>(first), static_cast<uint32_t>(last),
                        static_cast<uint32_t>(range.cid + (first - range.first))});
      }
    };
    auto next = taken.upper_bound(key(range));
    uint64_t first = range.first;
    if (next != taken.begin()) {
      const Range& before = std::prev(next)->second;
      if (before.length == range.length) first = std::max(first, uint64_t{before.last} + 1);
    }
    for (; next != taken.end() && next->second.length == range.length && next->second.first <= range.last; ++next) {
      piece(first, uint64_t{next->second.first} - 1);
      first = uint64_t{next->second.last} + 1;
    }
    piece(first, range.last);
    for (const Range& gap : gaps) taken.emplace(key(gap), gap);
    gaps.clear();
  }
  ranges.clear();
  for (const auto& [first, range] : taken) ranges.push_back(range);
}

}  // namespace

// Picks what it knows out of a CMap program, token by token, and passes over everything else.
class CEmbeddedCMapEncoding::CReader {
 public:
  enum class TParent { ByName, Embedded };

  CReader(CEmbeddedCMapEncoding& cmap, std::span<const uint8_t> program, ZEB::IErrorContext* errors,
          TParent parent = TParent::ByName)
      : m_cmap(cmap), m_scanner(program), m_errors(errors), m_parent(parent) {}

  void Parse() {
    std::optional<std::string> literalBefore;
    while (m_scanner.NextToken()) {
      const PS::Token kind = m_scanner.GetKind();
      if (kind == PS::Token::LiteralName || kind == PS::Token::ExecutableName) {
        if (m_scanner.GetName() != "usecmap") {
          OnName(m_scanner.GetName());
        } else if (literalBefore) {
          UseCMap(*literalBefore);
        }
      }
      literalBefore.reset();
      if (m_scanner.GetKind() == PS::Token::LiteralName) literalBefore = m_scanner.GetName();
    }
    SeparateNotdefRanges(m_cmap.m_oneByte.notdefs);
    SeparateNotdefRanges(m_cmap.m_twoByte.notdefs);
    SeparateLongRanges(m_cmap.m_longCodes);
  }

 private:
  enum class TEntry { Character, Range };
  enum class TLongCodes { Keep, Skip };
  using AddEntry = void (CReader::*)(Maps& maps, uint16_t low, uint16_t high, uint32_t cid);

  bool NextIs(PS::Token kind) { return m_scanner.NextToken() && m_scanner.GetKind() == kind; }

  void OnName(std::string_view name) {
    CCMapInfo& info = m_cmap.m_info;
    if (name == "CMapName") {
      if (NextIs(PS::Token::LiteralName)) info.name = m_scanner.GetName();
    } else if (name == "WMode") {
      // Readers take the mode by its low 32 bits, so that one of 4294967296 writes horizontally.
      if (NextIs(PS::Token::Integer)) {
        const bool vertical = static_cast<uint32_t>(m_scanner.GetInteger()) != 0;
        info.writingMode = vertical ? TWritingMode::Vertical : TWritingMode::Horizontal;
      }
    } else if (name == "CMapVersion") {
      if (NextIs(PS::Token::Real) || m_scanner.GetKind() == PS::Token::Integer) info.version = m_scanner.GetReal();
    } else if (name == "Registry") {
      if (NextIs(PS::Token::String)) info.registry = m_scanner.GetString();
    } else if (name == "Ordering") {
      if (NextIs(PS::Token::String)) info.ordering = m_scanner.GetString();
    } else if (name == "Supplement") {
      if (NextIs(PS::Token::Integer)) info.supplement = ZEB::SaturatingCast<int32_t>(m_scanner.GetReal());
    } else if (name == "begincodespacerange") {
      ReadCodespace();
    } else if (name == "begincidrange") {
      ReadBlock(TEntry::Range, &CReader::AddCIDs, TLongCodes::Keep);
    } else if (name == "begincidchar") {
      ReadBlock(TEntry::Character, &CReader::AddCIDs, TLongCodes::Keep);
    } else if (name == "beginnotdefrange") {
      ReadBlock(TEntry::Range, &CReader::AddNotdefs, TLongCodes::Skip);
    }
  }

  void UseCMap(const std::string& name) {
    m_cmap.m_info.useCMap = name;
    // The stream under the dictionary's UseCMap is the CMap that the name stands for (ISO 32000-1, 9.7.5.3).
    if (m_parent == TParent::Embedded) return;
    if (CCJKTables::FindPredefinedCMap(name)) {
      ZEB::TraceDebug("CMap Encoding", "Operator usecmap: %s", name);
      m_cmap.m_parent = std::make_unique<CStandardCMapEncoding>(name);
      return;
    }
    CError error(PDF_E_VALREQ);
    error.AddProperty("key", "usecmap");
    error.AddProperty("v1", name);
    error.AddProperty("v2", "a predefined CMap");
    ZEB::ReportError(m_errors, error);
  }

  // The block ends at the first token that does not fit, which is normally its closing keyword.
  void ReadBlock(TEntry form, AddEntry add, TLongCodes longCodes) {
    while (const std::optional<CCodeToken> low = ReadNextCode(m_scanner)) {
      const std::optional<CCodeToken> high = form == TEntry::Range ? ReadNextCode(m_scanner) : low;
      const std::optional<uint32_t> cid = high ? ReadNextCID(m_scanner) : std::nullopt;
      if (!cid) return;
      const int64_t entryCID = m_scanner.GetInteger();
      if (low->IsLong() && high->length == low->length && low->whole <= high->whole) {
        if (longCodes == TLongCodes::Keep) AddLongCIDs(low->length, low->whole, high->whole, *cid);
        const bool isWrapped = add == &CReader::AddCIDs && FindWrappedCodes(entryCID, high->whole - low->whole);
        m_cmap.m_longCodesHaveWrappedCIDs = m_cmap.m_longCodesHaveWrappedCIDs || isWrapped;
        continue;
      }
      if (!low->IsSupported() || !high->IsSupported() || low->value > high->value) continue;
      Maps& maps = low->length == 1 ? m_cmap.m_oneByte : m_cmap.m_twoByte;
      (this->*add)(maps, low->value, high->value, *cid);
      if (add != &CReader::AddCIDs) continue;
      maps.wrappedCIDs.Remove(low->value, high->value);
      if (const std::optional<CWrappedCodes> wrapped = FindWrappedCodes(entryCID, high->value - low->value)) {
        maps.wrappedCIDs.Replace(static_cast<uint16_t>(low->value + wrapped->firstOffset),
                                 static_cast<uint16_t>(low->value + wrapped->lastOffset), wrapped->cid);
      }
    }
  }

  // The codes of an entry, by their offsets from its first, to which readers that take CIDs in 32 bits give a CID
  // within the limit where the entry's CID lies beyond it, with the CID of the first of them.
  struct CWrappedCodes {
    uint64_t firstOffset;
    uint64_t lastOffset;
    uint16_t cid;
  };

  // Those readers keep the low 32 bits of the entry's CID and add the offset of a code in 32 bits, so that a code
  // after the first may come round to CID 0.
  static std::optional<CWrappedCodes> FindWrappedCodes(int64_t entryCID, uint64_t lastOffset) {
    if (entryCID >= 0 && entryCID <= kMaxCID) return std::nullopt;
    constexpr uint64_t kRound = uint64_t{UINT32_MAX} + 1;
    const uint64_t lowBits = static_cast<uint32_t>(static_cast<uint64_t>(entryCID));
    if (lowBits <= kMaxCID) {
      return CWrappedCodes{0, std::min(lastOffset, kMaxCID - lowBits), static_cast<uint16_t>(lowBits)};
    }
    const uint64_t roundOffset = kRound - lowBits;
    if (lastOffset < roundOffset) return std::nullopt;
    return CWrappedCodes{roundOffset, std::min(lastOffset, roundOffset + kMaxCID), 0};
  }

  void ReadCodespace() {
    while (const std::optional<CCodeToken> low = ReadNextCode(m_scanner)) {
      const std::optional<CCodeToken> high = ReadNextCode(m_scanner);
      if (!high || high->length != low->length || low->length == 0 || low->length > sizeof(uint32_t)) return;
      if (low->length == 1) continue;
      const auto lead = [](const CCodeToken& code) {
        return code.length == 2 ? uint32_t{code.value} >> 8 : code.whole >> (8 * (code.length - 1));
      };
      for (uint32_t byte = lead(*low); byte <= std::min<uint32_t>(lead(*high), UINT8_MAX); ++byte) {
        m_cmap.m_longerCodeLeads.set(byte);
      }
    }
  }

  void AddLongCIDs(size_t length, uint32_t low, uint32_t high, uint32_t cid) {
    if (cid > kMaxCID) return ZEB::ReportError(m_errors, CError(PDF_E_CIDMAX));
    if (high - low > kMaxCID - cid) {
      ZEB::ReportError(m_errors, CError(PDF_E_CIDMAX));
      high = low + (kMaxCID - cid);
    }
    m_cmap.m_longCodes.push_back({length, low, high, cid});
  }

  void AddCIDs(Maps& maps, uint16_t low, uint16_t high, uint32_t cid) {
    if (cid > kMaxCID) return AddCodesBeyondLimit(maps, low, high);
    const uint32_t lastValid = low + (kMaxCID - cid);
    if (high > lastValid) {
      AddCodesBeyondLimit(maps, static_cast<uint16_t>(lastValid + 1), high);
      high = static_cast<uint16_t>(lastValid);
    }
    maps.cids.AddRange(low, high, static_cast<uint16_t>(cid), CCodeRangeMap::TOverlaps::eResolve);
  }

  void AddNotdefs(Maps& maps, uint16_t low, uint16_t high, uint32_t cid) {
    if (cid > kMaxCID) return AddCodesBeyondLimit(maps, low, high);
    maps.notdefs.Append(low, high, static_cast<uint16_t>(cid));
  }

  void AddCodesBeyondLimit(Maps& maps, uint16_t low, uint16_t high) {
    ZEB::ReportError(m_errors, CError(PDF_E_CIDMAX));
    maps.beyondCIDLimit.Append(low, high, 0);
    maps.notdefs.Append(low, high, 0);
  }

  CEmbeddedCMapEncoding& m_cmap;
  PS::CScanner m_scanner;
  ZEB::IErrorContext* m_errors;
  const TParent m_parent;
};

CEmbeddedCMapEncoding::CEmbeddedCMapEncoding(const CObjectPtr& stream) {
  ZEB::CVisitedSet<CObjectPtr> path;
  Read(stream, path);
}

void CEmbeddedCMapEncoding::Read(const CObjectPtr& stream, ZEB::CVisitedSet<CObjectPtr>& path) {
  const ZEB::CCycleGuard onPath(path, stream, kMaxParentCMaps);
  if (!onPath) return;
  const CObjectPtr used = stream["UseCMap"];
  std::unique_ptr<CEmbeddedCMapEncoding> parent;
  if (used.IsStream()) {
    parent.reset(new CEmbeddedCMapEncoding());
    parent->Read(used, path);
  }
  const std::vector<uint8_t> program = ReadCMapProgram(stream).value_or(std::vector<uint8_t>());
  CReader(*this, program, stream.GetFile(), parent ? CReader::TParent::Embedded : CReader::TParent::ByName).Parse();
  if (parent) TakeParent(std::move(*parent));
  // The dictionary may name the predefined CMap where the program names none, or one that is not predefined
  // (ISO 32000-1, 9.7.5.3).
  if (used.IsName() && !m_parent && CCJKTables::FindPredefinedCMap(used.GetName())) {
    m_info.useCMap = used.GetName();
    m_parent = std::make_unique<CStandardCMapEncoding>(m_info.useCMap);
  }
  m_hasLongCodes = !m_longCodes.empty();
  m_cidCount = CountCIDs();
}

// A CMap that uses another one that is not predefined holds that one's entries beneath its own, so that it is written
// whole: ISO 19005-2, 6.2.11.3.3 lets a CMap use only a predefined one. That one's own parent becomes its parent.
void CEmbeddedCMapEncoding::TakeParent(CEmbeddedCMapEncoding&& parent) {
  for (auto [own, inherited] : {std::pair(&m_oneByte, &parent.m_oneByte), std::pair(&m_twoByte, &parent.m_twoByte)}) {
    CCodeRangeMap wrapped = std::move(inherited->wrappedCIDs);
    for (const CCodeRangeMap* mapped : {&own->cids, &own->beyondCIDLimit}) {
      for (const CCodeRange& range : *mapped) wrapped.Remove(range.first, range.last);
    }
    for (const CCodeRange& range : own->wrappedCIDs) wrapped.Replace(range.first, range.last, range.value);
    own->wrappedCIDs = std::move(wrapped);
    CCodeRangeMap cids = std::move(inherited->cids);
    for (const CCodeRange& range : own->cids) {
      cids.AddRange(range.first, range.last, range.value, CCodeRangeMap::TOverlaps::eResolve);
    }
    own->cids = std::move(cids);
    CCodeRangeMap notdefs = std::move(inherited->notdefs);
    for (const CCodeRange& range : own->notdefs) notdefs.Replace(range.first, range.last, range.value);
    own->notdefs = std::move(notdefs);
    for (const CCodeRange& range : inherited->beyondCIDLimit) own->beyondCIDLimit.Append(range.first, range.last, 0);
  }
  m_longCodesHaveWrappedCIDs = m_longCodesHaveWrappedCIDs || parent.m_longCodesHaveWrappedCIDs;
  std::vector<LongRange> longCodes = std::move(parent.m_longCodes);
  longCodes.insert(longCodes.end(), m_longCodes.begin(), m_longCodes.end());
  SeparateLongRanges(longCodes);
  m_longCodes = std::move(longCodes);
  if (m_longerCodeLeads.none()) m_longerCodeLeads = parent.m_longerCodeLeads;
  m_parent = std::move(parent.m_parent);
  m_info.useCMap = std::move(parent.m_info.useCMap);
}

CEmbeddedCMapEncoding::CEmbeddedCMapEncoding(std::span<const uint8_t> program, ZEB::IErrorContext* errors) {
  CReader(*this, program, errors).Parse();
  m_hasLongCodes = !m_longCodes.empty();
  m_cidCount = CountCIDs();
}

CEmbeddedCMapEncoding::CEmbeddedCMapEncoding(const CCMapRanges& ranges, std::string_view name, TWritingMode writingMode,
                                             std::string_view ordering) {
  m_info = {.name = std::string(name),
            .registry = "Adobe",
            .ordering = std::string(ordering),
            .useCMap = {},
            .writingMode = writingMode};
  SetOrdering(ordering);

  const auto fill = [](Maps& maps, CodeRanges cids, CodeRanges notdefs) {
    for (const CCodeRange& range : cids) maps.cids.AddRange(range.first, range.last, range.value);
    for (const CCodeRange& range : notdefs) maps.notdefs.Append(range.first, range.last, range.value);
  };
  fill(m_oneByte, ranges.oneByteCIDs, ranges.oneByteNotdefs);
  fill(m_twoByte, ranges.twoByteCIDs, ranges.twoByteNotdefs);
  m_cidCount = CountCIDs();
}

bool CEmbeddedCMapEncoding::IsIdentity() const {
  if (m_parent && m_oneByte.cids.empty() && m_twoByte.cids.empty()) return m_parent->IsIdentity();
  return MapsCodesToThemselves(GetRanges());
}

uint32_t CEmbeddedCMapEncoding::GetCID1(uint8_t code) const {
  if (const uint32_t cid = m_oneByte.cids.Lookup(code); cid != kNoCode) return cid;
  return m_parent ? m_parent->GetCID1(code) & kMaxCID : FindNotdef(m_oneByte.notdefs, code);
}

uint32_t CEmbeddedCMapEncoding::GetCID2(uint16_t code) const {
  if (const uint32_t cid = m_twoByte.cids.Lookup(code); cid != kNoCode) return cid;
  return m_parent ? m_parent->GetCID2(code) & kMaxCID : FindNotdef(m_twoByte.notdefs, code);
}

bool CEmbeddedCMapEncoding::GivesWrappedCID(size_t length, uint16_t code) const {
  if (length != 1 && length != 2) return false;
  const uint32_t taken = (length == 1 ? m_oneByte : m_twoByte).wrappedCIDs.Lookup(code);
  if (taken == kNoCode) return false;
  // An earlier entry, or the CMap that it uses, may give the code the CID that readers take from the low 32 bits.
  return (length == 1 ? GetCID1(static_cast<uint8_t>(code)) : GetCID2(code)) != taken;
}

uint32_t CEmbeddedCMapEncoding::GetLongCID(uint32_t code, size_t length) const {
  const auto after = std::ranges::upper_bound(m_longCodes, std::pair(length, code), {}, [](const LongRange& range) {
    return std::pair(range.length, range.first);
  });
  if (after == m_longCodes.begin()) return kNoCode;
  const LongRange& range = *std::prev(after);
  return range.length == length && code <= range.last ? range.cid + (code - range.first) : kNoCode;
}

// ISO 32000-1, 9.7.6.2: the codespace ranges tell a code of one byte from the first byte of a longer one. A program
// that states none of more than one byte has those of the predefined CMap that it uses, or leaves the length to the
// mappings.
bool CEmbeddedCMapEncoding::BeginsLongerCodes(uint8_t byte) const {
  if (GetMaxCodeLength() != 0 || m_longerCodeLeads.test(byte)) return true;
  if (m_parent) return m_parent->BeginsLongerCodes(byte);
  return m_longerCodeLeads.none();
}

CCharCode CEmbeddedCMapEncoding::EncodeCode(uint16_t cid) const {
  const CCharCode code = m_codes.Find(GetRanges(), cid);
  return code.length == 0 && m_parent ? m_parent->EncodeCode(cid) : code;
}

int CEmbeddedCMapEncoding::GetMaxCodeLength() const {
  if (!m_longCodes.empty()) return 0;
  // A CMap that only uses another one has that one's codes, as it is that one's identity where the other is one; a
  // length of 0 would read and write its two-byte codes as one byte each.
  if (m_parent && m_oneByte.cids.empty() && m_twoByte.cids.empty()) return m_parent->GetMaxCodeLength();
  const int length = CommonCodeLength(!m_oneByte.cids.empty(), !m_twoByte.cids.empty());
  return !m_parent || m_parent->GetMaxCodeLength() == length ? length : 0;
}

size_t CEmbeddedCMapEncoding::GetCodeCount() const {
  return m_cidCount != 0 ? m_cidCount : CCMapEncoding::GetCodeCount();
}

size_t CEmbeddedCMapEncoding::CountCIDs() const {
  size_t count = m_parent ? m_parent->GetCodeCount() : 0;
  for (const Maps* maps : {&m_oneByte, &m_twoByte}) {
    for (const CCodeRange& range : maps->cids) count = std::max(count, range.LastValue() + size_t{1});
  }
  for (const LongRange& range : m_longCodes)
    count = std::max<size_t>(count, range.cid + (range.last - range.first) + 1);
  return count;
}

}  // namespace PDF
