// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <span>
#include <type_traits>

#include "api/whole_text.h"
#include "quarnel/com/runtime.h"
#include "quarnel/quarnel.h"

// Between the values of COM and those of the C interface.
namespace COM {

// The elements of the array in a VARIANT, which is locked meanwhile.
class CArrayAccess {
 public:
  CArrayAccess(const VARIANT& variant, VARTYPE elementType);
  ~CArrayAccess();
  CArrayAccess(const CArrayAccess&) = delete;
  CArrayAccess& operator=(const CArrayAccess&) = delete;

  // E_INVALIDARG for anything but an array of the type asked for.
  HRESULT GetStatus() const { return m_status; }

  template <class Element>
  std::span<Element> Get() const {
    return {static_cast<Element*>(m_data), m_count};
  }

 private:
  SAFEARRAY* m_array = nullptr;
  void* m_data = nullptr;
  size_t m_count = 0;
  HRESULT m_status = E_INVALIDARG;
};

// Calls `use` with the pointer to the bytes of an array and their number, and returns its result.
template <class Use>
HRESULT WithBytes(const VARIANT& variant, Use use) {
  const CArrayAccess access(variant, VT_UI1);
  const auto bytes = access.Get<const uint8_t>();
  return Failed(access.GetStatus()) ? access.GetStatus() : use(bytes.data(), bytes.size());
}

// Null data leave the result empty.
HRESULT WriteBytes(const void* data, size_t size, VARIANT* result);
HRESULT WriteFloats(const float* data, size_t count, VARIANT* result);
HRESULT ReadRect(const VARIANT& variant, std::array<float, 4>& rect);

// Stands for the pointer that the C interface takes, which is null for the date 0.
class CDateArgument {
 public:
  explicit CDateArgument(DATE date);
  operator const TQuarnelDate*() const { return m_isGiven ? &m_date : nullptr; }

 private:
  TQuarnelDate m_date;
  bool m_isGiven;
};

// The result of a method, which the caller need not ask for.
inline HRESULT Done(int32_t succeeded, VARIANT_BOOL* result) {
  if (result) *result = succeeded ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// Whether the arguments of a member pass as those of the C interface: a BSTR must pass whole as its zero-terminated
// text (null passes as null). One that does not is a wrong argument, which calls nothing.
template <class Value>
bool PassesWhole(Value) {
  return true;
}
inline bool PassesWhole(BSTR text) { return !text || API::PassesWhole({text, SysStringLen(text)}); }

template <class... Arguments>
bool PassWhole(Arguments... arguments) {
  return (PassesWhole(arguments) && ...);
}

// A method with a result that the caller need not ask for, over a C function.
template <class Function, class... Arguments>
HRESULT Call(VARIANT_BOOL* done, Function function, Arguments... arguments) {
  if (!PassWhole(arguments...)) return E_INVALIDARG;
  return Done(function(arguments...), done);
}

// The get accessor of a property.
template <class Value, class Getter, class... Arguments>
HRESULT Get(Value* result, Getter getter, Arguments... arguments) {
  if (!result || !PassWhole(arguments...)) return E_INVALIDARG;
  if constexpr (std::is_same_v<Value, BSTR>)
    *result = SysAllocString(getter(arguments...));
  else if constexpr (std::is_same_v<Value, VARIANT_BOOL>)
    Done(getter(arguments...), result);
  else
    *result = static_cast<Value>(getter(arguments...));
  return S_OK;
}

// A put accessor, or a method without a result.
template <class Setter, class... Arguments>
HRESULT Put(Setter setter, Arguments... arguments) {
  [[maybe_unused]] const auto plain = []<class Value>(Value value) {
    if constexpr (std::is_same_v<Value, VARIANT_BOOL>)
      return int32_t{value != VARIANT_FALSE};
    else
      return value;
  };
  if (!PassWhole(arguments...)) return E_INVALIDARG;
  setter(plain(arguments)...);
  return S_OK;
}

}  // namespace COM

// Both accessors of a property, over C functions that take `m_handle`.
// NOLINTBEGIN(bugprone-macro-parentheses): Type is a type
#define QUARNEL_COM_PROPERTY(Type, Name, getter, setter)                              \
  HRESULT get_##Name(Type* result) override { return Get(result, getter, m_handle); } \
  HRESULT put_##Name(Type value) override { return Put(setter, m_handle, value); }
// NOLINTEND(bugprone-macro-parentheses)
