// SPDX-License-Identifier: Apache-2.0
#include "color/spaces/tint_color_space.h"

#include <algorithm>

#include "color/functions/function.h"
#include "color/spaces/icc_based_color_space.h"

namespace PDF {
namespace {

constexpr int kAlternateIndex = 2, kTintTransformIndex = 3;
constexpr int kSampledType = 0, kExponentialType = 2, kStitchingType = 3, kCalculatorType = 4;
constexpr int kFunctionTypes[] = {kSampledType, kExponentialType, kStitchingType, kCalculatorType};

// ISO 32000-1, 7.10.3: the values of an exponential function are numbers, C0 and C1 arrays of them.
bool HoldsOnlyNumbers(const CObjectPtr& values) {
  return values.IsArray() &&
         std::ranges::all_of(values.Elements(), [](const CObjectPtr& value) { return value.IsNumber(); });
}

}  // namespace

bool CTintColorSpace::LacksTintTransform(const CObjectPtr& space) {
  const CObjectPtr array = space.Resolve();
  if (!array.IsArray() || !array[0].EqualsAnyName({"Separation", "DeviceN"})) return false;
  const CObjectPtr tintTransform = array[kTintTransformIndex];
  const CObjectPtr type = tintTransform["FunctionType"];
  if (!type.IsInteger() || std::ranges::count(kFunctionTypes, type.GetIntegerValue()) == 0) return true;
  // Entries that the copy cannot make up for.
  const int known = type.GetIntegerValue();
  if (!tintTransform["Domain"].IsArray()) return true;
  if ((known == kSampledType || known == kCalculatorType) && !tintTransform.IsStream()) return true;
  if (known == kExponentialType) {
    const CObjectPtr c0 = tintTransform["C0"], c1 = tintTransform["C1"];
    if (!tintTransform["N"].IsNumber() || (!c0.IsNull() && !HoldsOnlyNumbers(c0)) ||
        (!c1.IsNull() && !HoldsOnlyNumbers(c1))) {
      return true;
    }
  }
  return (known == kSampledType && !tintTransform["Size"].IsArray()) ||
         (known == kStitchingType && !tintTransform["Functions"].IsArray());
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
