// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "codecs/jbig2/bitmap.h"

// The segments that JBIG2 data consists of (T.88, 7.2), and the files that hold them (Annex D).
namespace JBIG2 {

// T.88, 7.3.
enum class TSegmentType : uint8_t {
  SymbolDictionary = 0,
  IntermediateText = 4,
  ImmediateText = 6,
  LosslessText = 7,
  PatternDictionary = 16,
  IntermediateHalftone = 20,
  ImmediateHalftone = 22,
  LosslessHalftone = 23,
  IntermediateGeneric = 36,
  ImmediateGeneric = 38,
  LosslessGeneric = 39,
  IntermediateRefinement = 40,
  ImmediateRefinement = 42,
  LosslessRefinement = 43,
  PageInformation = 48,
  EndOfPage = 49,
  EndOfStripe = 50,
  EndOfFile = 51,
  Profiles = 52,
  CodeTable = 53,
  Extension = 62,
};

struct CSegment {
  bool IsRegion() const;
  // An intermediate region is kept for refinement instead of being drawn.
  bool IsIntermediateRegion() const;

  uint32_t number = 0;
  TSegmentType type{};
  uint32_t page = 0;  // 0 for segments that all pages may use.
  std::vector<uint32_t> referred;
  std::vector<uint8_t> data;
};

enum class TOrganisation { File, Embedded };

// Appends the segments of a file or of embedded data, and throws at the first that is damaged. A segment whose data is
// cut short is appended before that.
void ReadSegments(std::span<const uint8_t> data, std::vector<CSegment>& segments);
std::vector<uint8_t> WriteSegments(std::span<const CSegment> segments, TOrganisation organisation);

// Takes a word of flags apart, from its lowest bit on.
class CFlagReader {
 public:
  explicit CFlagReader(uint32_t flags) : m_flags(flags) {}
  uint32_t Next(int bits = 1) { return std::exchange(m_flags, m_flags >> bits) & ((1u << bits) - 1); }

 private:
  uint32_t m_flags;
};

// What every region segment begins with (7.4.1).
struct CRegionInformation {
  static CRegionInformation Read(ZEB::CByteReader& reader);
  void Write(ZEB::CByteWriter& writer) const;

  uint32_t width = 0;
  uint32_t height = 0;
  int32_t x = 0;
  int32_t y = 0;
  TCombination combination = TCombination::Or;
};

// T.88, 7.4.8.
struct CPageInformation {
  static constexpr uint32_t kUnknownHeight = 0xFFFFFFFF;

  static CPageInformation Read(ZEB::CByteReader& reader);
  void Write(ZEB::CByteWriter& writer) const;

  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t xResolution = 0;  // Dots per metre.
  uint32_t yResolution = 0;
  bool isLossless = false;
  bool startsBlack = false;
};

TCombination ToCombination(uint32_t code);

}  // namespace JBIG2
