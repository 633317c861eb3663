// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/truetype/glyph.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "base/byte_reader.h"
#include "base/trace.h"
#include "fonts/formats/truetype/ttf.h"

namespace TTF {
namespace {

constexpr uint8_t kXShort = 0x02, kYShort = 0x04, kRepeat = 0x08, kXSameOrPositive = 0x10, kYSameOrPositive = 0x20,
                  kOverlapSimple = 0x40, kReserved = 0x80;
constexpr uint8_t kKeptPointFlags = CPoint::kOnCurve | kOverlapSimple | kReserved;
constexpr uint16_t kKeptComponentFlags = CComponent::kArgsAreXYValues | CComponent::kUseMyMetrics |
                                         CComponent::kOverlapCompound | CComponent::kScaledOffset |
                                         CComponent::kUnscaledOffset;
constexpr size_t kShortestRun = 3, kLongestRun = 256;
constexpr size_t kGlyphAlignment = 4;
constexpr size_t kMaxGlyphDataSize = size_t{256} << 20;

using ZEB::CByteWriter;

void AppendWords(CByteWriter& out, auto... words) { (out.WriteUInt16(static_cast<uint16_t>(words)), ...); }

void AppendInstructions(CByteWriter& out, const CGlyph& glyph) {
  AppendWords(out, glyph.instructions.size());
  out.WriteBytes(glyph.instructions);
}

void AppendComponents(CByteWriter& out, const CGlyph& glyph) {
  for (const CComponent& component : glyph.components) {
    uint16_t flags = (component.flags & kKeptComponentFlags) | CComponent::kArgsAreWords;
    if (&component != &glyph.components.back()) {
      flags |= CComponent::kMoreComponents;
    } else if (!glyph.instructions.empty()) {
      flags |= CComponent::kHaveInstructions;
    }
    if (component.IsTransformed()) flags |= CComponent::kHaveTwoByTwo;
    AppendWords(out, flags, component.glyphIndex, component.dx, component.dy);
    if (component.IsTransformed()) {
      AppendWords(out, component.xscale, component.scale01, component.scale10, component.yscale);
    }
  }
  if (!glyph.instructions.empty()) AppendInstructions(out, glyph);
}

// Appends one coordinate, as a byte where it fits one, and gives the flags that announce this form. A coordinate that
// does not move is a short positive one: its flags hold both bits and it takes a zero byte.
uint8_t AppendDelta(CByteWriter& out, int delta, uint8_t shortFlag, uint8_t sameOrPositiveFlag) {
  if (std::abs(delta) > UINT8_MAX) {
    AppendWords(out, delta);
    return 0;
  }
  out.WriteUInt8(static_cast<uint8_t>(std::abs(delta)));
  return delta >= 0 ? shortFlag | sameOrPositiveFlag : shortFlag;
}

void AppendFlagRuns(CByteWriter& out, std::span<const uint8_t> flags) {
  for (size_t i = 0; i < flags.size();) {
    size_t run = 1;
    while (run < kLongestRun && i + run < flags.size() && flags[i + run] == flags[i]) ++run;
    if (run >= kShortestRun) {
      out.WriteUInt8(flags[i] | kRepeat);
      out.WriteUInt8(static_cast<uint8_t>(run - 1));
    } else {
      out.WriteBytes(flags.subspan(i, run));
    }
    i += run;
  }
}

void AppendContours(CByteWriter& out, const CGlyph& glyph) {
  for (const uint16_t end : glyph.endPtsOfContours) AppendWords(out, end);
  AppendInstructions(out, glyph);

  std::vector<uint8_t> flags;
  CByteWriter xs, ys;
  CPoint previous;
  for (const CPoint& point : glyph.points) {
    flags.push_back((point.flags & kKeptPointFlags) | AppendDelta(xs, point.x - previous.x, kXShort, kXSameOrPositive) |
                    AppendDelta(ys, point.y - previous.y, kYShort, kYSameOrPositive));
    previous = point;
  }
  AppendFlagRuns(out, flags);
  out.WriteBytes(xs.GetData());
  out.WriteBytes(ys.GetData());
}

}  // namespace

std::span<const CPoint> CGlyph::GetContour(size_t index) const {
  const size_t first = index == 0 ? 0 : endPtsOfContours[index - 1] + 1;
  return std::span(points).subspan(first, endPtsOfContours[index] + 1 - first);
}

std::vector<uint8_t> CGlyph::Encode() const {
  if (!IsSimple() && (!IsComposite() || components.empty())) return {};
  CByteWriter out;
  AppendWords(out, numberOfContours, box.xMin, box.yMin, box.xMax, box.yMax);
  IsSimple() ? AppendContours(out, *this) : AppendComponents(out, *this);
  out.AlignTo(kGlyphAlignment);
  return out.TakeData();
}

void CGlyph::Clear() {
  numberOfContours = 0;
  box = {};
  endPtsOfContours.clear();
  instructions.clear();
  points.clear();
  components.clear();
}

bool CGlyf::Read(CTTF&) {
  glyph.Clear();
  if (GetPosition() == GetLength()) return true;
  if (GetRemaining() < CGlyph::kHeaderLength) return false;
  GetFields(glyph.numberOfContours, glyph.box.xMin, glyph.box.yMin, glyph.box.xMax, glyph.box.yMax);

  if (glyph.numberOfContours < CGlyph::kComposite) {
    // Rasterisers draw such a glyph, as any negative number announces components.
    ZEB::TraceError(kTraceComponent, "Invalid numberOfContours.");
    glyph.numberOfContours = CGlyph::kComposite;
  }

  bool valid = true;
  if (glyph.IsComposite()) {
    ReadComposite();
  } else if (glyph.IsSimple()) {
    valid = ReadSimple();
  }
  if (valid && GetPosition() != kBeyondEnd) return true;
  glyph = {};
  return false;
}

bool CGlyf::ReadSimple() {
  glyph.endPtsOfContours = GetUShorts(glyph.numberOfContours);
  if (!std::ranges::is_sorted(glyph.endPtsOfContours)) {
    ZEB::TraceError(kTraceComponent, "Invalid end points.");
    return false;
  }
  const std::span<const uint8_t> instructions = GetBytes(GetUShort());
  glyph.instructions.assign(instructions.begin(), instructions.end());
  if (!ReadPointFlags()) return false;
  ReadCoordinates(&CPoint::x, kXShort, kXSameOrPositive);
  ReadCoordinates(&CPoint::y, kYShort, kYSameOrPositive);
  return true;
}

bool CGlyf::ReadPointFlags() {
  const size_t count = glyph.endPtsOfContours.back() + 1;
  glyph.points.reserve(count);
  while (glyph.points.size() < count && GetPosition() != kBeyondEnd) {
    const uint8_t flags = GetByte();
    const size_t run = flags & kRepeat ? 1 + GetByte() : 1;
    if (glyph.points.size() + run > count) {
      ZEB::TraceError(kTraceComponent, "Invalid repeat count");
      return false;
    }
    for (size_t point = 0; point < run; ++point) glyph.points.push_back({0, 0, flags});
  }
  return glyph.points.size() == count;
}

void CGlyf::ReadCoordinates(int16_t CPoint::*axis, uint8_t shortFlag, uint8_t sameOrPositiveFlag) {
  int16_t value = 0;
  for (CPoint& point : glyph.points) {
    const bool sameOrPositive = point.flags & sameOrPositiveFlag;
    if (point.flags & shortFlag) {
      value = static_cast<int16_t>(sameOrPositive ? value + GetByte() : value - GetByte());
    } else if (!sameOrPositive) {
      value = static_cast<int16_t>(value + GetShort());
    }
    point.*axis = value;
  }
}

void CGlyf::ReadComposite() {
  bool hasInstructions = false;
  do {
    glyph.components.push_back(ReadComponent());
    hasInstructions |= (glyph.components.back().flags & CComponent::kHaveInstructions) != 0;
  } while (glyph.components.back().flags & CComponent::kMoreComponents);
  if (!hasInstructions) return;

  const uint16_t length = GetUShort();
  if (length > GetRemaining()) {
    ZEB::TraceError(kTraceComponent, "Instruction length exceeds table length.");
    return;
  }
  const std::span<const uint8_t> instructions = GetBytes(length);
  glyph.instructions.assign(instructions.begin(), instructions.end());
}

CComponent CGlyf::ReadComponent() {
  CComponent component;
  GetFields(component.flags, component.glyphIndex);
  for (int16_t* argument : {&component.dx, &component.dy}) {
    if (component.flags & CComponent::kArgsAreWords) {
      *argument = GetShort();
    } else if (component.flags & CComponent::kArgsAreXYValues) {
      *argument = static_cast<int8_t>(GetByte());  // NOLINT(bugprone-signed-char-misuse): offsets are signed bytes
    } else {
      *argument = GetByte();
    }
  }
  if (component.flags & CComponent::kHaveScale) {
    component.xscale = component.yscale = GetShort();
  } else if (component.flags & CComponent::kHaveXAndYScale) {
    GetFields(component.xscale, component.yscale);
  } else if (component.flags & CComponent::kHaveTwoByTwo) {
    GetFields(component.xscale, component.scale01, component.scale10, component.yscale);
  }
  return component;
}

bool CGlyf::Write(CTTF&) {
  const std::vector<uint8_t> description = glyph.Encode();
  if (description.empty()) return true;
  if (GetPosition() > GetLength()) return false;
  SetLength(std::max(GetLength(), static_cast<uint32_t>(GetPosition() + description.size())));
  PutBytes(description);
  return true;
}

void CGlyf::MoveFrom(CGlyf& other) { glyph = std::exchange(other.glyph, {}); }

uint32_t CTTF_loca::GetEntry(const CHead& head, size_t index) const {
  const std::span<const uint8_t> data = GetData();
  const bool isLong = head.indexToLocFormat == CHead::kLongLoca;
  const size_t size = isLong ? 4 : 2;
  const size_t count = data.size() / size;
  if (count == 0) return 0;
  const uint8_t* entry = data.data() + std::min(index, count - 1) * size;
  if (!isLong) return 2 * (uint32_t{entry[0]} << 8 | entry[1]);
  return uint32_t{entry[0]} << 24 | uint32_t{entry[1]} << 16 | uint32_t{entry[2]} << 8 | entry[3];
}

void CTTF_loca::SetEntry(const CHead& head, size_t index, uint32_t offset) {
  const uint32_t size = GetEntrySize(head);
  SetPosition(static_cast<uint32_t>(index * size));
  SetLength(std::max(GetLength(), GetPosition() + size));
  head.indexToLocFormat == CHead::kLongLoca ? PutULong(offset) : PutUShort(static_cast<uint16_t>(offset / 2));
}

void CTTF_loca::SetEntries(const CHead& head, std::span<const uint32_t> offsets) {
  const bool isLong = head.indexToLocFormat == CHead::kLongLoca;
  ZEB::CByteWriter data;
  for (const uint32_t offset : offsets) {
    isLong ? data.WriteUInt32(offset) : data.WriteUInt16(static_cast<uint16_t>(offset / 2));
  }
  SetData(data.TakeData());
}

void CGlyfBuilder::Append(std::span<const uint8_t> description) {
  m_tooLarge |= m_data.GetSize() + description.size() > kMaxGlyphDataSize;
  if (m_tooLarge) return;
  m_data.WriteBytes(description);
  m_data.AlignTo(m_alignment);
  m_offsets.push_back(static_cast<uint32_t>(m_data.GetSize()));
}

void CGlyfBuilder::Reserve(size_t glyphCount, size_t dataSize) {
  m_offsets.reserve(glyphCount + 1);
  m_data.Reserve(std::min(dataSize, kMaxGlyphDataSize));
}

bool CGlyfBuilder::MoveInto(CTTF& font, int16_t indexToLocFormat) {
  if (m_tooLarge) return false;
  if (m_data.GetSize() >= kShortLocaLimit) indexToLocFormat = CHead::kLongLoca;
  font.head.indexToLocFormat = indexToLocFormat;
  font.head.MarkForRewrite();

  font.loca.SetEntries(font.head, m_offsets);
  // Readers take a table of length 0 for a missing one.
  if (m_data.GetSize() == 0) m_data.WriteZeros(kGlyphAlignment);
  font.glyf.SetData(m_data.TakeData());
  font.SetTable(MakeTag("loca"), font.loca);
  font.SetTable(MakeTag("glyf"), font.glyf);
  return true;
}

}  // namespace TTF
