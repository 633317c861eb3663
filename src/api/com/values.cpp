// SPDX-License-Identifier: Apache-2.0
#include "api/com/values.h"

#include <algorithm>

namespace COM {
namespace {

// Moves arrays, rectangles and dates between VARIANTs and plain C++ values. WriteBytes and
// WriteFloats build a new array through WriteArray, and ReadRect reads one. Both directions reach
// the elements through CArrayAccess, which locks the array for its own lifetime and reports
// failure by its status.
template <class Element, class Source, class Convert>
HRESULT WriteArray(VARTYPE type, const Source* data, size_t count, VARIANT* result, Convert convert) {
  // The old content is released first. Null data then counts as success and leaves the VARIANT
  // empty.
  if (const HRESULT status = VariantClear(result); Failed(status) || !data) return status;
  SAFEARRAY* array = count <= INT32_MAX ? SafeArrayCreateVector(type, 0, static_cast<uint32_t>(count)) : nullptr;
  if (!array) return E_FAIL;
  // The VARIANT owns the array from here on, so a failure below leaks nothing: clearing the
  // VARIANT frees it.
  result->vt = VT_ARRAY | type;
  result->parray = array;
  const CArrayAccess access(*result, type);
  if (!Failed(access.GetStatus())) std::transform(data, data + count, access.Get<Element>().begin(), convert);
  return access.GetStatus();
}

// What is not a number in this list counts as 0 instead of failing: a VT_I4 of 72 gives 72, the
// text "72" gives 0.
float ToFloat(const VARIANT& element) {
  constexpr VARTYPE kNumbers[] = {VT_I1, VT_I2, VT_I4, VT_I8, VT_R4, VT_R8};
  VARIANT number{};
  return std::ranges::count(kNumbers, element.vt) && !Failed(VariantChangeType(&number, &element, 0, VT_R4))
             ? number.fltVal
             : 0;
}

}  // namespace

CArrayAccess::CArrayAccess(const VARIANT& variant, VARTYPE elementType) {
  if (variant.vt == (VT_ARRAY | elementType))
    m_array = variant.parray;
  else if (variant.vt == (VT_BYREF | VT_ARRAY | elementType) && variant.pparray)
    m_array = *variant.pparray;

  int32_t first = 0;
  int32_t last = 0;
  // If neither form matched, the array is still null, and this call supplies the error status.
  m_status = SafeArrayGetLBound(m_array, 1, &first);
  if (!Failed(m_status)) m_status = SafeArrayGetUBound(m_array, 1, &last);
  if (!Failed(m_status)) m_status = SafeArrayAccessData(m_array, &m_data);
  // Both bounds are inclusive: 0 to 19 gives 20, and an upper bound one below the lower gives 0.
  // The 64 bits keep the subtraction from overflowing.
  if (!Failed(m_status)) m_count = int64_t{last} - first + 1;
}

CArrayAccess::~CArrayAccess() {
  if (!Failed(m_status)) SafeArrayUnaccessData(m_array);
}

HRESULT WriteBytes(const void* data, size_t size, VARIANT* result) {
  return WriteArray<uint8_t>(VT_UI1, static_cast<const uint8_t*>(data), size, result, std::identity());
}

HRESULT WriteFloats(const float* data, size_t count, VARIANT* result) {
  // Scripts commonly handle only arrays of VARIANT, so the floats go out in that form; ReadRect
  // takes either.
  return WriteArray<VARIANT>(VT_VARIANT, data, count, result,
                             [](float value) { return VARIANT{.vt = VT_R4, .fltVal = value}; });
}

HRESULT ReadRect(const VARIANT& variant, std::array<float, 4>& rect) {
  // An array of plain floats is tried first, then one of VARIANTs. Any other count than four ends
  // in E_INVALIDARG with rect untouched.
  if (const CArrayAccess floats(variant, VT_R4); floats.Get<float>().size() == rect.size()) {
    std::ranges::copy(floats.Get<float>(), rect.begin());
    return S_OK;
  }
  const CArrayAccess variants(variant, VT_VARIANT);
  if (variants.Get<VARIANT>().size() != rect.size()) return E_INVALIDARG;
  std::ranges::transform(variants.Get<VARIANT>(), rect.begin(), ToFloat);
  return S_OK;
}

CDateArgument::CDateArgument(DATE date) : m_isGiven(date != 0) {
  SYSTEMTIME time{};
  VariantTimeToSystemTime(date, &time);
  m_date = {time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond, 0};
}

}  // namespace COM
