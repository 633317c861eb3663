// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/walk_guards.h"
#include "fonts/formats/encodings/cmap_encoding.h"

namespace ZEB {
class IErrorContext;
}

namespace PDF {

enum class TWritingMode { Horizontal, Vertical };

// What a CMap program says about itself.
struct CCMapInfo {
  std::string name = "Unknown";
  double version = 1.0;
  std::string registry;
  std::string ordering;
  int32_t supplement = 0;
  std::string useCMap;
  TWritingMode writingMode = TWritingMode::Horizontal;
};

// A CMap that is read from a stream, or put together to be written to one. Codes of three and four bytes select CIDs
// too, but have no place among the ranges.
class CEmbeddedCMapEncoding final : public CCMapEncoding {
 public:
  // Faults of the program are reported to the stream's file. The character collection stays unset. A CMap stream
  // under UseCMap is read as well, and its entries lie beneath those of this one; a predefined CMap that UseCMap names
  // is the parent where the program uses none.
  explicit CEmbeddedCMapEncoding(const CObjectPtr& stream);
  CEmbeddedCMapEncoding(std::span<const uint8_t> program, ZEB::IErrorContext* errors);
  // Each list of ranges has to be sorted and free of overlaps.
  CEmbeddedCMapEncoding(const CCMapRanges& ranges, std::string_view name, TWritingMode writingMode,
                        std::string_view ordering);

  bool IsIdentity() const override;
  std::string_view GetName() const override { return m_info.name; }
  bool IsVertical() const override { return m_info.writingMode == TWritingMode::Vertical; }
  uint32_t GetCID1(uint8_t code) const override;
  uint32_t GetCID2(uint16_t code) const override;
  CCharCode EncodeCode(uint16_t cid) const override;
  int GetMaxCodeLength() const override;
  size_t GetCodeCount() const override;
  uint32_t GetLongCID(uint32_t code, size_t length) const override;
  bool BeginsLongerCodes(uint8_t byte) const override;

  const CCMapInfo& GetInfo() const { return m_info; }
  // Its own ranges, with those of an embedded CMap that it uses but without those of a predefined one.
  CCMapRanges GetRanges() const { return {m_oneByte.cids, m_twoByte.cids, m_oneByte.notdefs, m_twoByte.notdefs}; }
  // The codes of one and of two bytes that its program maps to CIDs beyond the limit, also by a notdef range. They
  // read as notdef codes of CID 0; a later entry may have mapped them anew.
  std::pair<CodeRanges, CodeRanges> GetCodesBeyondCIDLimit() const {
    return {m_oneByte.beyondCIDLimit, m_twoByte.beyondCIDLimit};
  }
  // Whether its program gives the code of one or two bytes a CID beyond the limit that readers, which take CIDs in 32
  // bits, read as a CID within it, no later entry maps it anew, and it reads as another CID. Such a code is among the
  // codes beyond the limit.
  bool GivesWrappedCID(size_t length, uint16_t code) const;
  // Whether its program gives a code of three or four bytes such a CID.
  bool GivesLongCodesWrappedCIDs() const { return m_longCodesHaveWrappedCIDs; }
  // The predefined CMap that it uses, if any.
  const CStandardCMapEncoding* GetPredefinedParent() const { return m_parent.get(); }

  // Codes of one length from `first` to `last` select consecutive CIDs from `cid` on.
  struct LongRange {
    size_t length;
    uint32_t first;
    uint32_t last;
    uint32_t cid;
  };
  // Those of three and four bytes, sorted by length and first code.
  std::span<const LongRange> GetLongRanges() const { return m_longCodes; }

 private:
  class CReader;

  struct Maps {
    CCodeRangeMap cids;
    CCodeRangeMap notdefs;
    CCodeRangeMap beyondCIDLimit;
    // The codes whose last entry gives them a CID beyond the limit that readers take in 32 bits as one within it,
    // with those CIDs; sorted.
    CCodeRangeMap wrappedCIDs;
  };

  CEmbeddedCMapEncoding() = default;
  void Read(const CObjectPtr& stream, ZEB::CVisitedSet<CObjectPtr>& path);
  void TakeParent(CEmbeddedCMapEncoding&& parent);
  size_t CountCIDs() const;

  Maps m_oneByte;
  Maps m_twoByte;
  // Sorted by length and first code, without overlaps.
  std::vector<LongRange> m_longCodes;
  // The first bytes of its codespace ranges of more than one byte.
  std::bitset<UINT8_MAX + 1> m_longerCodeLeads;
  CCMapInfo m_info;
  bool m_longCodesHaveWrappedCIDs = false;
  std::unique_ptr<CStandardCMapEncoding> m_parent;
  CCodeFinder m_codes;
  size_t m_cidCount = 0;
};

}  // namespace PDF
