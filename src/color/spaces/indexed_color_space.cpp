// SPDX-License-Identifier: Apache-2.0
#include "color/spaces/indexed_color_space.h"

#include <algorithm>
#include <functional>

#include "base/checked_size.h"
#include "base/trace.h"
#include "color/spaces/color_space_store.h"

namespace PDF {
namespace {

// Expands palette indices into samples of the base space and lets the base do the colour
// conversion. The constructor settles the highest index and the entry size before it reads the
// lookup, because the size of the palette depends on both. Every later access goes through
// GetEntry, which clamps the index. Rows of samples are mapped through a table kept for each
// target format, while a single colour goes to the base directly.
constexpr char kComponent[] = "PDF Color";
constexpr int kMaxIndex = 255;
constexpr double kIndexRange[] = {0, kMaxIndex};

}  // namespace

CIndexedColorSpace::CIndexedColorSpace(CColorSpaceStore& store, const CObjectPtr& array)
    : DOC::CColorSpace(store.GetCMS()),
      PDF::CColorSpace(store, array),
      m_base(CreatePart(array[1])),
      m_hiVal(std::clamp(array[2].GetIntegerValue(), 0, kMaxIndex)) {
  // Without a usable base the entry size stays 0, which makes the palette and every entry empty.
  if (m_base && m_base->GetComponentCount() <= DOC::kMaxComponents) m_entrySize = m_base->GetComponentCount();
  // The new bytes are zero, so entries that a short string does not reach stay 0. A highest index
  // of 255 over three components takes 768 bytes.
  m_lookup.resize((m_hiVal + 1) * m_entrySize);
  ReadLookup(array[3]);
}

bool CIndexedColorSpace::LacksLookup(const CObjectPtr& space) {
  const CObjectPtr array = space.Resolve();
  if (!array.IsArray() || !array[0].EqualsAnyName({"Indexed", "I"})) return false;
  const CObjectPtr lookup = array[3];
  return !lookup.IsString() && !lookup.IsStream();
}

void CIndexedColorSpace::ReadLookup(const CObjectPtr& lookup) {
  if (lookup.IsString()) {
    const CString bytes = lookup.GetStringValue();
    std::copy_n(bytes.begin(), std::min(bytes.size(), m_lookup.size()), m_lookup.begin());
  } else if (!lookup.IsStream()) {
    ZEB::TraceError(kComponent, "Missing lookup table");
  } else if (const ZEB::CStreamPtr data = lookup.GetDecodedStream(); ZEB::IsUsable(data)) {
    data->ReadBlock(m_lookup);
  } else {
    ZEB::TraceError(kComponent, "Invalid lookup table");
    // Entry i gets the value i in each component: with three components, bytes 3 to 5 hold 1. An
    // entry size of 0 leaves no bytes, so the division is not reached.
    for (size_t i = 0; i < m_lookup.size(); ++i) m_lookup[i] = static_cast<uint8_t>(i / m_entrySize);
  }
}

std::span<const uint8_t> CIndexedColorSpace::GetEntry(int index) const {
  return GetLookup().subspan(std::clamp(index, 0, m_hiVal) * m_entrySize, m_entrySize);
}

bool CIndexedColorSpace::HasUniformEntries() const {
  for (int i = 0; i <= m_hiVal; ++i) {
    const std::span<const uint8_t> entry = GetEntry(i);
    // Looks for two neighbouring components that differ; an entry of one component has none.
    if (std::ranges::adjacent_find(entry, std::not_equal_to()) != entry.end()) return false;
  }
  return true;
}

bool CIndexedColorSpace::IsGray() const {
  // An RGB base is judged by the palette's contents, another base by its own answer.
  return m_base && (m_hiVal == 1 || (HasRGBBase() ? HasUniformEntries() : m_base->IsGray()));
}

bool CIndexedColorSpace::IsColor() const {
  return m_base && (HasRGBBase() ? !HasUniformEntries() : m_hiVal != 1 && m_base->IsColor());
}

std::span<const double> CIndexedColorSpace::GetRange() const { return kIndexRange; }

bool CIndexedColorSpace::OnSamplesToBase(std::span<const uint8_t> input, std::span<uint8_t> output, size_t) const {
  auto target = output.begin();
  for (const uint8_t index : input) target = std::ranges::copy(GetEntry(index), target).out;
  return true;
}

bool CIndexedColorSpace::OnConvertSamples(std::span<const uint8_t> input, std::span<uint8_t> output, size_t,
                                          DOC::TColorFormat format) const {
  const auto convertPalette = [&](std::span<const uint8_t> indices, std::span<uint8_t> results, size_t count) {
    std::vector<uint8_t> samples(count * m_entrySize);
    return SamplesToBase(indices, samples, count) && m_base->ConvertSamples(samples, results, count, format);
  };
  DOC::CSampleTable& table = m_converted[format];
  // Fill runs the palette conversion once per format and remembers a failure too. Indices above
  // the highest one repeat the last entry.
  if (format == DOC::TColorFormat::eXYZ || !table.Fill(GetPixelSize(format), convertPalette)) return false;
  table.Map(input, output);
  return true;
}

std::optional<DOC::CColor> CIndexedColorSpace::OnConvertColor(const DOC::CColor& color,
                                                              DOC::TColorFormat format) const {
  if (m_entrySize == 0) return std::nullopt;
  // Adding 0.5 before the cast rounds to the nearest index, so 2.6 selects entry 3.
  const std::optional<DOC::CColor> entry = m_base->ColorFrom8Bit(GetEntry(ZEB::SaturatingCast<int>(color[0] + 0.5)));
  return entry ? m_base->ConvertColor(*entry, format) : std::nullopt;
}

}  // namespace PDF
