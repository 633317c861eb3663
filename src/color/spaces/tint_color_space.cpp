// SPDX-License-Identifier: Apache-2.0
#include "color/spaces/tint_color_space.h"

#include <algorithm>

#include "color/functions/function.h"
#include "color/spaces/icc_based_color_space.h"

namespace PDF {
namespace {

constexpr int kAlternateIndex = 2, kTintTransformIndex = 3;
constexpr int kExponentialType = 2;

// ISO 32000-1, 7.10.3: C0 and C1 are arrays of a value for each output, one as long as the other; each defaults to one
// value. A tint transform with another kind of value there, or with arrays of different lengths, is taken as one that
// readers cannot make.
bool HasUnfitValues(const CObjectPtr& function) {
  if (function["FunctionType"].GetIntegerValue() != kExponentialType) return false;
  const CObjectPtr c0 = function["C0"], c1 = function["C1"];
  const auto count = [](const CObjectPtr& values) { return values.IsArray() ? values.GetSize() : 1; };
  return (!c0.IsNull() && !c0.IsArray()) || (!c1.IsNull() && !c1.IsArray()) || count(c0) != count(c1);
}

}  // namespace

bool CTintColorSpace::LacksTintTransform(const CObjectPtr& space) {
  const CObjectPtr array = space.Resolve();
  if (!array.IsArray() || !array[0].EqualsAnyName({"Separation", "DeviceN"})) return false;
  // A tint transform is one function; readers make none of an array of them.
  const CObjectPtr tintTransform = array[kTintTransformIndex];
  return tintTransform.IsArray() || CFunction::LacksWhatItsTypeNeeds(tintTransform) || HasUnfitValues(tintTransform);
}

bool CTintColorSpace::CannotBeMade(const CObjectPtr& space) {
  const CObjectPtr array = space.Resolve();
  return LacksTintTransform(array) || (array.IsArray() && array[0].EqualsAnyName({"Separation", "DeviceN"}) &&
                                       CICCBasedColorSpace::LacksProfile(array[kAlternateIndex]));
}

CTintColorSpace::CTintColorSpace(CColorSpaceStore& store, const CObjectPtr& array) : PDF::CColorSpace(store, array) {}

CTintColorSpace::~CTintColorSpace() = default;

std::string_view CTintColorSpace::GetComponentName(int index) const {
  return static_cast<size_t>(index) < m_colorantNames.size() ? m_colorantNames[index] : std::string_view();
}

const CFunction* CTintColorSpace::GetTintTransform() const {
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
  if (!GetTintTransform()) return false;
  m_intermediateSamples.resize(count * GetBaseComponentCount());
  return OnSamplesToBase(input, m_intermediateSamples, count) &&
         m_alternate->ConvertSamples(m_intermediateSamples, output, count, format);
}

std::optional<DOC::CColor> CTintColorSpace::OnConvertColor(const DOC::CColor& color, DOC::TColorFormat format) const {
  const CFunction* tint = GetTintTransform();
  return tint ? m_alternate->ConvertColor(tint->Evaluate(color), format) : std::nullopt;
}

}  // namespace PDF
