// SPDX-License-Identifier: Apache-2.0
#include "color/spaces/tint_color_space.h"

#include "color/functions/function.h"
#include "color/spaces/icc_based_color_space.h"

namespace PDF {
namespace {

// Converts tints in two steps, first through the tint transform into the alternate space and then
// from there to the target format. Every conversion gets its function from GetTintTransform, which
// hands it out only when it fits both sides. The static checks work on the bare array, before any
// space is made.
constexpr int kAlternateIndex = 2, kTintTransformIndex = 3;

}  // namespace

bool CTintColorSpace::LacksTintTransform(const CObjectPtr& space) {
  const CObjectPtr array = space.Resolve();
  if (!array.IsArray() || !array[0].EqualsAnyName({"Separation", "DeviceN"})) return false;
  // A tint transform is one function; readers make none of an array of them.
  const CObjectPtr tintTransform = array[kTintTransformIndex];
  return tintTransform.IsArray() || CFunction::LacksWhatItsTypeNeeds(tintTransform);
}

bool CTintColorSpace::CannotBeMade(const CObjectPtr& space) {
  const CObjectPtr array = space.Resolve();
  // The family is tested again because LacksTintTransform is also false for other arrays, where
  // this position means something else.
  return LacksTintTransform(array) || (array.IsArray() && array[0].EqualsAnyName({"Separation", "DeviceN"}) &&
                                       CICCBasedColorSpace::LacksProfile(array[kAlternateIndex]));
}

CTintColorSpace::CTintColorSpace(CColorSpaceStore& store, const CObjectPtr& array) : PDF::CColorSpace(store, array) {}

// Defined here, where CFunction is a complete type, as deleting through the unique_ptr requires.
CTintColorSpace::~CTintColorSpace() = default;

std::string_view CTintColorSpace::GetComponentName(int index) const {
  // The cast turns a negative index into a huge one, so it also gets an empty name.
  return static_cast<size_t>(index) < m_colorantNames.size() ? m_colorantNames[index] : std::string_view();
}

const CFunction* CTintColorSpace::GetTintTransform() const {
  // Two colorants over a CMYK alternate need a function with two inputs and four outputs.
  const bool fits = m_tintTransform && m_alternate && m_tintTransform->GetInputCount() == GetComponentCount() &&
                    m_tintTransform->GetOutputCount() == m_alternate->GetComponentCount();
  return fits ? m_tintTransform.get() : nullptr;
}

bool CTintColorSpace::OnSamplesToBase(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count) const {
  const CFunction* tint = GetTintTransform();
  return tint && tint->EvaluateSamples(input, GetRange(), output, m_alternate->GetRange(), count);
}

bool CTintColorSpace::OnConvertSamples(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count,
                                       DOC::TColorFormat format) const {
  // Past this test the alternate is known to exist.
  if (!GetTintTransform()) return false;
  // Ten pixels over a CMYK alternate take 40 bytes.
  m_intermediateSamples.resize(count * GetBaseComponentCount());
  return OnSamplesToBase(input, m_intermediateSamples, count) &&
         m_alternate->ConvertSamples(m_intermediateSamples, output, count, format);
}

std::optional<DOC::CColor> CTintColorSpace::OnConvertColor(const DOC::CColor& color, DOC::TColorFormat format) const {
  const CFunction* tint = GetTintTransform();
  return tint ? m_alternate->ConvertColor(tint->Evaluate(color), format) : std::nullopt;
}

}  // namespace PDF
