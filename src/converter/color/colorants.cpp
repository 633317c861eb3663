// SPDX-License-Identifier: Apache-2.0
#include "converter/color/colorants.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/checked_size.h"
#include "color/functions/function.h"
#include "color/spaces/color_space_store.h"
#include "converter/color/color_converter.h"
#include "converter/color/unmade_spaces.h"
#include "converter/converter.h"
#include "converter/objects/name_text.h"
#include "streams/filter.h"

namespace PDF {
namespace {

using DOC::TColorSpaceFamily;

// Fills the input's colorants dictionary, which maps a colorant's name to a Separation space.
// Spaces that exist in the document go in first, those that readers cannot make are taken out
// again, and DeviceN spaces then supply names still absent, by sampling their tint transform along
// one colorant. The order matters, because a name that is already present keeps later spaces out.
// The names are repaired last, into a new dictionary that takes the place of the old.
constexpr int kTintCount = 256;
constexpr double kTopSample = 255;

// The first space of a name wins, as later ones find the entry taken. An array of other than four
// elements, or one whose second element is no name, is passed over.
void EnterSeparation(const CObjectPtr& colorants, const CObjectPtr& separation) {
  const CObjectPtr name = separation[1];
  if (separation.GetSize() == 4 && name.IsName() && !colorants[name.GetName()]) {
    colorants.AddEntry(name.GetName(), separation);
  }
}

// A colorant whose Separation space readers cannot make takes one derived from a DeviceN space that names it.
void LeaveOutUnmade(const CConverter& converter, const CObjectPtr& colorants) {
  std::vector<std::string> unmade;
  for (const auto& [name, space] : colorants.Entries()) {
    if (ReadersCannotMake(converter, space)) unmade.emplace_back(name);
  }
  // Deleted only after the walk, from copies of the names, so that the dictionary does not change
  // while it is being iterated.
  for (const std::string& name : unmade) colorants.DeleteEntry(name);
}

// What the tint transform gives while one colorant goes from 0 to 1 and the others stay 0.
std::vector<uint8_t> SampleColorant(const CFunction& tintTransform, int colorant, std::span<const double> ranges) {
  std::vector<uint8_t> samples;
  DOC::CColor tints;
  tints.SetCount(tintTransform.GetInputCount());
  for (int tint = 0; tint < kTintCount; ++tint) {
    tints[colorant] = tint / kTopSample;
    const DOC::CColor color = tintTransform.Evaluate(tints);
    for (size_t i = 0; i < ranges.size() / 2; ++i) {
      const auto [low, high] = DOC::CSampleRange::At(ranges, i);
      // Stretches the range of the component over a byte and rounds to the nearest: in a range of
      // -100 to 100, the value 0 gives 0.5 * 255 + 0.5 = 128. The cast holds values outside the
      // range at 0 or 255. The components of one tint lie next to each other, as a sampled
      // function expects.
      samples.push_back(ZEB::SaturatingCast<uint8_t>((color[i] - low) / (high - low) * kTopSample + 0.5));
    }
  }
  return samples;
}

// The function has no Decode, so readers map the bytes back onto Range, which undoes the scaling
// of SampleColorant. Both must therefore be given the same ranges.
CObjectPtr CreateSampledFunction(CFile& file, std::span<const uint8_t> samples, std::span<const double> ranges) {
  const CObjectPtr function = file.CreateIndirectObject(MakeDictionary({
      {"FunctionType", MakeInteger(0)},
      {"Domain", MakeArray({MakeReal(0), MakeReal(1)})},
      {"Range", MakeRealArray(ranges)},
      {"BitsPerSample", MakeInteger(8)},
      {"Size", MakeArray({MakeInteger(kTintCount)})},
  }));
  const ZEB::CStreamPtr encoder = function.GetEncodeFilter("FlateDecode");
  encoder->WriteAll(samples);
  ZEB::FinishEncoding(encoder);
  return function;
}

void DeriveSeparations(CDocument& document, const CColorSpace& deviceN) {
  const CObjectPtr& array = deviceN.GetObject();
  const CObjectPtr& colorants = document.GetColorants();
  const CColorSpace* alternate = deviceN.GetAlternateColorSpace();
  // Without a range for the alternate space there is nothing to scale the samples to.
  if (!alternate || alternate->GetRange().empty()) return;

  const CObjectPtr names = array[1];
  std::unique_ptr<CFunction> tintTransform;
  for (int i = 0; i < std::min(names.GetSize(), DOC::kMaxComponents); ++i) {
    const CObjectPtr name = AsColorantName(names[i]);
    if (!IsSpotColorant(name) || colorants[name.GetName()]) continue;
    // Made only once a colorant turns out to be missing, and then shared by the remaining names of
    // this space.
    if (!tintTransform) tintTransform = CFunction::Create(array[3]);
    if (!tintTransform) return;

    CFile& file = *document.GetFile();
    const std::span<const double> ranges = alternate->GetRange();
    const CObjectPtr function = CreateSampledFunction(file, SampleColorant(*tintTransform, i, ranges), ranges);
    // The alternate space is that of the DeviceN array, since the sampled function gives its
    // components.
    const CObjectPtr separation =
        file.CreateIndirectObject(MakeArray({MakeName("Separation"), name, array[2], function}));
    CColorSpace::Create(document, separation);
    colorants.AddEntry(name.GetName(), separation);
  }
}

CObjectPtr RepairNames(CConverter& converter, const CObjectPtr& colorants) {
  const CObjectPtr repaired = MakeDictionary();
  for (const auto& [key, space] : colorants.Entries()) {
    const std::optional<std::string> fixed = FixNameText(key);
    const std::string_view name = fixed ? *fixed : key;
    if (fixed) converter.ReportEvent(PDF_M_PDFA_EVNT_CLRUTF8, {{"name", name}});
    // Two keys can become the same name once repaired. The first one walked keeps the name, and
    // the other space is dropped and reported.
    if (repaired.Has(name)) {
      converter.ReportEvent(PDF_M_PDFA_EVNT_CLRCOLL, {{"name", name}});
    } else {
      repaired.AddEntry(name, space);
    }
  }
  return repaired;
}

}  // namespace

CObjectPtr AsColorantName(const CObjectPtr& colorant) {
  if (!colorant.IsString()) return colorant;
  const std::string text(std::string_view(colorant.GetStringValue()));
  if (text.empty()) return colorant;
  const std::optional<std::string> fixed = FixNameText(text);
  return MakeName(fixed ? *fixed : text);
}

void CColorConverter::ConvertColorants() {
  if (!m_converter.IsPDFA2OrLater()) return;
  CDocument& input = m_converter.GetInput();
  // A copy, because the list grows.
  const auto spaces = input.GetColorSpaceStore().GetSpaces();
  for (const auto& space : spaces) {
    if (space->GetFamily() == TColorSpaceFamily::eSeparation) EnterSeparation(input.GetColorants(), space->GetObject());
  }
  // This has to come before the DeviceN loop: only a name that has been taken out can receive a
  // derived space there.
  LeaveOutUnmade(m_converter, input.GetColorants());
  for (const auto& space : spaces) {
    if (space->GetFamily() == TColorSpaceFamily::eDeviceN) DeriveSeparations(input, *space.Get());
  }
  input.SetColorants(RepairNames(m_converter, input.GetColorants()));
}

}  // namespace PDF
