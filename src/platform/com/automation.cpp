// SPDX-License-Identifier: Apache-2.0
// Strings, arrays, variants and dates.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

#include "quarnel/com/runtime.h"

namespace COM {

// The elements follow it in memory.
struct alignas(VARIANT) SAFEARRAY {
  VARTYPE type;
  int32_t lowerBound;
  uint32_t count;
  // SafeArrayDestroy refuses to free the array until this is back at 0.
  uint32_t locks;
};

namespace {

// The length in bytes stands right before the text. The allocation starts there too, so this is
// the address to free.
uint32_t* PrefixOf(BSTR text) { return reinterpret_cast<uint32_t*>(text) - 1; }

// Calls `visit` with a value of the C++ type that stands for a numeric variant type. False for any other.
template <class Visitor>
bool VisitNumberType(VARTYPE type, Visitor visit) {
  // Types with the same representation share a case, so a visitor cannot tell VT_BOOL from VT_I2,
  // or VT_DATE from VT_R8, by the value it gets.
  switch (type) {
    case VT_I1:  // NOLINT(bugprone-branch-clone): each case visits another type
      visit(int8_t());
      return true;
    case VT_UI1:
      visit(uint8_t());
      return true;
    case VT_I2:
    case VT_BOOL:
      visit(int16_t());
      return true;
    case VT_I4:
    case VT_INT:
      visit(int32_t());
      return true;
    case VT_I8:
      visit(int64_t());
      return true;
    case VT_R4:
      visit(float());
      return true;
    case VT_R8:
    case VT_DATE:
      visit(double());
      return true;
    default:
      return false;
  }
}

// Nothing if the variant holds no number. Follows one level of reference to another variant, and
// that one may itself refer to a number.
std::optional<long double> ReadNumber(const VARIANT& given) {
  const VARIANT& variant = given.vt == (VT_BYREF | VT_VARIANT) && given.pvarVal ? *given.pvarVal : given;
  // An empty variant counts as 0 and not as a mismatch.
  if (variant.vt == VT_EMPTY) return 0;
  const void* place = variant.vt & VT_BYREF ? variant.byref : &variant.storage;
  std::optional<long double> number;
  if (place) {
    // Only VT_BYREF is masked out. An array of numbers keeps its VT_ARRAY bit and so matches no
    // case.
    VisitNumberType(variant.vt & ~VT_BYREF, [&](auto value) {
      std::memcpy(&value, place, sizeof value);
      number = value;
    });
  }
  return number;
}

template <class Number>
HRESULT WriteNumber(long double number, VARIANT& variant) {
  using Limits = std::numeric_limits<Number>;
  // Rounds before the range check. In the default rounding mode halves go to the even neighbour:
  // 2.5 becomes 2, while 32767.5 becomes 32768 and overflows int16_t.
  if (Limits::is_integer) number = std::nearbyint(number);
  // Written as a negation so that NaN, for which both comparisons are false, is refused as well.
  if (!(number >= Limits::lowest() && number <= Limits::max())) return DISP_E_OVERFLOW;
  const auto value = static_cast<Number>(number);
  std::memcpy(&variant.storage, &value, sizeof value);
  return S_OK;
}

}  // namespace

// Null for a null text, for one whose bytes do not fit the 32-bit length, and when memory runs
// out. The length leaves out the terminator, which is copied all the same.
BSTR SysAllocString(const char16_t* text) {
  if (!text) return nullptr;
  const size_t size = std::u16string_view(text).size() * sizeof *text;
  auto* prefix =
      static_cast<uint32_t*>(size <= UINT32_MAX ? std::malloc(sizeof(uint32_t) + size + sizeof *text) : nullptr);
  if (!prefix) return nullptr;
  *prefix = static_cast<uint32_t>(size);
  return static_cast<BSTR>(std::memcpy(prefix + 1, text, size + sizeof *text));
}

void SysFreeString(BSTR text) {
  if (text) std::free(PrefixOf(text));
}

// The prefix holds bytes: 6 stands for 3 units.
uint32_t SysStringLen(BSTR text) { return text ? *PrefixOf(text) / sizeof *text : 0; }

// Null for a type that is neither a number nor VT_VARIANT, for too high an upper bound, and when
// memory runs out.
SAFEARRAY* SafeArrayCreateVector(VARTYPE type, int32_t lowerBound, uint32_t count) {
  size_t size = sizeof(VARIANT);
  if (type != VT_VARIANT && !VisitNumberType(type, [&](auto value) { size = sizeof value; })) return nullptr;
  // The sum is done in 64 bits so that it cannot wrap. From lower bound 1 a count of 2147483647
  // just fits; from 2 it does not.
  if (int64_t{lowerBound} + count - 1 > INT32_MAX) return nullptr;
  // Zeroed memory makes each VARIANT element VT_EMPTY, so SafeArrayDestroy can clear elements that
  // were never filled.
  auto* array = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY) + size * count));
  if (array) *array = {type, lowerBound, count, 0};
  return array;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (!array) return S_OK;
  if (array->locks) return DISP_E_ARRAYISLOCKED;
  if (array->type == VT_VARIANT) {
    // Variants may own strings, objects or arrays. The other element types are plain numbers and
    // need no clearing.
    for (VARIANT& element : std::span(reinterpret_cast<VARIANT*>(array + 1), array->count)) VariantClear(&element);
  }
  std::free(array);
  return S_OK;
}

// Each success adds a lock that one call of SafeArrayUnaccessData must take back. The pointer is
// to the first element, whatever the lower bound.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
  if (!array || !data) return E_INVALIDARG;
  ++array->locks;
  *data = array + 1;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
  if (!array) return E_INVALIDARG;
  if (!array->locks) return E_UNEXPECTED;
  --array->locks;
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, uint32_t dimension, int32_t* bound) {
  if (!array || !bound) return E_INVALIDARG;
  // Dimensions count from 1, and these arrays have just one.
  if (dimension != 1) return DISP_E_BADINDEX;
  *bound = array->lowerBound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, uint32_t dimension, int32_t* bound) {
  const HRESULT result = SafeArrayGetLBound(array, dimension, bound);
  // Lower bound 1 and count 3 give 3. An empty array gives one less than its lower bound.
  if (!Failed(result)) *bound = static_cast<int32_t>(int64_t{*bound} + array->count - 1);
  return result;
}

// Overwrites without releasing, so a variant that owns something must go through VariantClear
// instead.
void VariantInit(VARIANT* variant) { *variant = {}; }

// Frees only what the variant owns: with VT_BYREF it just forgets the pointer. If its array is
// locked, the call fails and the variant stays as it was.
HRESULT VariantClear(VARIANT* variant) {
  if (!variant) return E_INVALIDARG;
  if (variant->vt == VT_BSTR) {
    SysFreeString(variant->bstrVal);
  } else if (variant->vt == VT_UNKNOWN || variant->vt == VT_DISPATCH) {
    if (variant->punkVal) variant->punkVal->Release();
  } else if ((variant->vt & (VT_ARRAY | VT_BYREF)) == VT_ARRAY) {
    if (const HRESULT result = SafeArrayDestroy(variant->parray); Failed(result)) return result;
  }
  VariantInit(variant);
  return S_OK;
}

HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, uint16_t, VARTYPE type) {
  if (!target || !source) return E_INVALIDARG;
  auto number = ReadNumber(*source);
  if (!number) return DISP_E_TYPEMISMATCH;
  // Tests the number before WriteNumber can round it, so 0.4 is true and does not become 0.
  if (type == VT_BOOL) number = *number != 0 ? VARIANT_TRUE : VARIANT_FALSE;

  VARIANT converted{type};
  HRESULT result = DISP_E_TYPEMISMATCH;
  // A target type that is no number, such as VT_BSTR, is not visited and leaves the mismatch in
  // `result`.
  VisitNumberType(type, [&](auto value) { result = WriteNumber<decltype(value)>(*number, converted); });
  // The target is cleared only after the conversion has worked. A failure therefore leaves it
  // unchanged, and it may be the same variant as the source.
  if (!Failed(result)) result = VariantClear(target);
  if (!Failed(result)) *target = converted;
  return result;
}

// The whole part counts days from 30 December 1899, and the fraction is the time of day, which
// runs forward even in negative dates: -1.25 is 29 December 1899, 06:00. Returns 0 and leaves
// `time` alone for a date out of range or NaN.
int32_t VariantTimeToSystemTime(DATE date, SYSTEMTIME* time) {
  using namespace std::chrono;
  constexpr sys_days kEpoch = 1899y / December / 30;
  constexpr days kFirst = sys_days(100y / January / 1) - kEpoch;
  constexpr days kLast = sys_days(9999y / December / 31) - kEpoch;

  double whole = 0;
  const duration<double, days::period> fraction(std::abs(std::modf(date, &whole)));
  if (!time || !(whole >= kFirst.count() && whole <= kLast.count())) return 0;
  const sys_seconds instant = kEpoch + days(static_cast<int>(whole)) + round<seconds>(fraction);
  // The day is taken after rounding, which can reach the next midnight: a fraction of 0.999999 is
  // 86399.9 seconds and rounds to 86400.
  const sys_days midnight = floor<days>(instant);
  const year_month_day day(midnight);
  const hh_mm_ss clock(instant - midnight);
  const auto field = [](int64_t value) { return static_cast<uint16_t>(value); };
  *time = {field(int(day.year())),
           field(unsigned(day.month())),
           field(weekday(midnight).c_encoding()),
           field(unsigned(day.day())),
           field(clock.hours().count()),
           field(clock.minutes().count()),
           field(clock.seconds().count()),
           0};
  return 1;
}

}  // namespace COM
