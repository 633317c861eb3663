// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <concepts>
#include <cstring>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "platform/com/object.h"

// Late binding: calls the members of a dual interface by their dispatch identifiers.
namespace COM {

// Maps C++ types to variant types, and on that basis turns a late-bound call into a call of a C++
// member. GetIDsOfNames finds the identifier for a name, and Invoke looks up the thunk for that
// identifier and kind in CTypeInfo. CInvocation::Call converts the arguments, calls the member and
// keeps its result as a variant. Arguments that do not fit are reported by the returned status,
// and a failure of the member itself by `outcome`. VT_EMPTY marks a type that has no variant type.
template <class Value>
constexpr VARTYPE kTypeOf = VT_EMPTY;
// Enumerations travel as 32 bits.
template <class Value>
requires std::is_enum_v<Value>
constexpr VARTYPE kTypeOf<Value> = VT_I4;
template <>
inline constexpr VARTYPE kTypeOf<int16_t> = VT_I2;
template <>
inline constexpr VARTYPE kTypeOf<int32_t> = VT_I4;
template <>
inline constexpr VARTYPE kTypeOf<float> = VT_R4;
template <>
inline constexpr VARTYPE kTypeOf<DATE> = VT_DATE;
template <>
inline constexpr VARTYPE kTypeOf<BSTR> = VT_BSTR;
// VARIANT_BOOL has to be a type distinct from int16_t, or this would specialise the same template
// twice.
template <>
inline constexpr VARTYPE kTypeOf<VARIANT_BOOL> = VT_BOOL;
template <>
inline constexpr VARTYPE kTypeOf<VARIANT> = VT_VARIANT;

// Gives a parameter the value of an argument, which goes on owning what it points to.
template <class Value>
HRESULT LoadArgument(VARIANT& given, Value& value) {
  VARIANT& argument = given.vt == (VT_BYREF | VT_VARIANT) && given.pvarVal ? *given.pvarVal : given;
  if constexpr (std::same_as<Value, VARIANT>) {
    value = argument;
  } else if constexpr (std::same_as<Value, VARIANT*>) {
    // Points at the caller's own variant, or the one it refers to, so what the member writes there
    // reaches the caller.
    value = &argument;
  } else if constexpr (std::same_as<Value, BSTR>) {
    // The pointer is borrowed, not copied. An empty argument leaves `value` as it was, which is
    // null when Call passes it in.
    if (argument.vt == VT_BSTR)
      value = argument.bstrVal;
    else if (argument.vt == (VT_BYREF | VT_BSTR) && argument.byref)
      value = *static_cast<BSTR*>(argument.byref);
    else if (argument.vt != VT_EMPTY)
      return DISP_E_TYPEMISMATCH;
  } else if constexpr (std::convertible_to<Value, IUnknown*>) {
    if (argument.vt != VT_DISPATCH && argument.vt != VT_UNKNOWN && argument.vt != VT_EMPTY) return DISP_E_TYPEMISMATCH;
    if (argument.vt == VT_EMPTY || !argument.punkVal) return S_OK;
    void* found = nullptr;
    if (Failed(argument.punkVal->QueryInterface(std::remove_pointer_t<Value>::kIID, &found)))
      return DISP_E_TYPEMISMATCH;
    value = static_cast<Value>(found);
    // QueryInterface added a reference. It is given back at once because the argument keeps its
    // own for the length of the call.
    value->Release();
  } else {
    VARIANT number{};
    if (const HRESULT result = VariantChangeType(&number, &argument, 0, kTypeOf<Value>); Failed(result)) return result;
    // VariantChangeType stored a number of the type kTypeOf names, which is as wide as `value`. It
    // owns nothing, so `number` needs no clearing.
    std::memcpy(&value, &number.storage, sizeof value);
  }
  return S_OK;
}

// One call of Invoke.
struct CInvocation {
  // The last comes first.
  std::span<VARIANT> arguments;
  // Index into `arguments`, and so counted from the last parameter.
  uint32_t badArgument = 0;
  VARIANT result{};
  HRESULT outcome = S_OK;

  // Fails only if the arguments do not fit; what the member returns is the `outcome`.
  template <class Interface, class... Parameters>
  HRESULT Call(Interface& object, HRESULT (Interface::*member)(Parameters...)) {
    // A last parameter that points to a value is the result.
    using Last = std::tuple_element_t<sizeof...(Parameters), std::tuple<void, Parameters...>>;
    // A pointer to a type without a variant type, such as an interface, is an ordinary argument. A
    // VARIANT* is the result in last place and an argument anywhere else.
    constexpr VARTYPE kResultType = std::is_pointer_v<Last> ? kTypeOf<std::remove_pointer_t<Last>> : VARTYPE{VT_EMPTY};
    // The result is not among the caller's arguments: two numbers and an int32_t* make 3 - 1 = 2.
    constexpr size_t kCount = sizeof...(Parameters) - (kResultType != VT_EMPTY);
    if (arguments.size() != kCount) return DISP_E_BADPARAMCOUNT;

    // Zeroed, since LoadArgument may succeed without setting a value.
    std::tuple<Parameters...> values{};
    HRESULT status = S_OK;
    // Loads in the order of the parameters and stops at the first failure, with `badArgument` left
    // on the culprit. Of three arguments, the first parameter takes index 2 and the last takes
    // index 0.
    [&]<size_t... i>(std::index_sequence<i...>) {
      (void)(... || Failed(status = LoadArgument(arguments[badArgument = kCount - 1 - i], std::get<i>(values))));
    }
    (std::make_index_sequence<kCount>());
    if (Failed(status)) return status;

    if constexpr (kResultType == VT_EMPTY) {
      outcome = std::apply(member, std::tuple_cat(std::tie(object), values));
    } else {
      std::remove_pointer_t<Last> value{};
      std::get<kCount>(values) = &value;
      outcome = std::apply(member, std::tuple_cat(std::tie(object), values));
      // Stored even if the member failed; Invoke then clears it.
      SetResult(value);
    }
    return S_OK;
  }

  // A variant is taken over whole, with its own type, rather than wrapped in another.
  void SetResult(const VARIANT& value) { result = value; }

  template <class Value>
  void SetResult(Value value) {
    result.vt = kTypeOf<Value>;
    std::memcpy(&result.storage, &value, sizeof value);
  }
};

// An interface as the type library describes it, and how to call each of its members, in the same order.
class CTypeInfo final : public CStaticObject<ITypeInfo> {
 public:
  using TThunk = HRESULT (*)(IDispatch&, CInvocation&);

  constexpr CTypeInfo(const TTypeLibrary& library, const TType& type, std::span<const TThunk> thunks)
      : m_library(library), m_type(type), m_thunks(thunks) {}

  const TType* GetType() override { return &m_type; }
  const TTypeLibrary* GetLibrary() override { return &m_library; }

  // Ignores the case of ASCII letters only. The first member of that name decides the identifier.
  DISPID FindId(std::u16string_view name) const {
    const auto fold = [](char16_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    for (const TMember& member : std::span(m_type.members, m_type.count)) {
      if (std::ranges::equal(name, std::string_view(member.name), {}, fold, fold)) return member.id;
    }
    return DISPID_UNKNOWN;
  }

  // The identifier alone is not enough, because reading and writing a property use the same one.
  // `kinds` is a mask, and the first member that shares a bit with it wins.
  TThunk FindThunk(DISPID id, uint16_t kinds) const {
    for (size_t i = 0; i < m_thunks.size(); ++i) {
      if (m_type.members[i].id == id && (m_type.members[i].kind & kinds)) return m_thunks[i];
    }
    return nullptr;
  }

 private:
  // Both are held by reference and must outlive this object.
  const TTypeLibrary& m_library;
  const TType& m_type;
  std::span<const TThunk> m_thunks;
};

template <class Interface, CTypeInfo& kInfo>
class CDispatchImpl : public Interface {
 public:
  HRESULT GetTypeInfoCount(uint32_t* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }

  HRESULT GetTypeInfo(uint32_t index, uint32_t, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    if (index != 0) return DISP_E_BADINDEX;
    // The count behind this is the server's lock count, so a client that holds the description
    // keeps the server loaded.
    kInfo.AddRef();
    *info = &kInfo;
    return S_OK;
  }

  // Names after the first would be those of arguments, which go by position only.
  HRESULT GetIDsOfNames(const GUID&, const char16_t* const* names, uint32_t count, uint32_t, DISPID* ids) override {
    if (!names || !count || !names[0] || !ids) return E_INVALIDARG;
    std::fill_n(ids, count, DISPID_UNKNOWN);
    ids[0] = kInfo.FindId(names[0]);
    // With more than one name the last identifier is still unknown, so the call fails although
    // ids[0] may be valid.
    return ids[count - 1] == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
  }

  HRESULT Invoke(DISPID id, const GUID&, uint32_t, uint16_t kinds, DISPPARAMS* arguments, VARIANT* result,
                 EXCEPINFO* exception, uint32_t* badArgument) override {
    if (!arguments || (arguments->cArgs && !arguments->rgvarg) ||
        (arguments->cNamedArgs && !arguments->rgdispidNamedArgs))
      return E_INVALIDARG;
    const CTypeInfo::TThunk thunk = kInfo.FindThunk(id, kinds);
    if (!thunk) return DISP_E_MEMBERNOTFOUND;
    const std::span named(arguments->rgdispidNamedArgs, arguments->cNamedArgs);
    // The one name allowed marks the new value of a property. It is the last parameter and comes
    // first in the array, where Call looks for it.
    if (named.size() > 1 || (named.size() == 1 && named[0] != DISPID_PROPERTYPUT)) return DISP_E_NONAMEDARGS;

    CInvocation invocation{{arguments->rgvarg, arguments->cArgs}};
    if (const HRESULT status = thunk(*this, invocation); Failed(status)) {
      if (badArgument) *badArgument = invocation.badArgument;
      return status;
    }
    // The caller takes over what the result owns. If the member failed or nobody wants the result,
    // it is released here.
    if (result && !Failed(invocation.outcome))
      *result = invocation.result;
    else
      VariantClear(&invocation.result);
    if (!Failed(invocation.outcome)) return S_OK;
    // The member's own code travels only in `scode`. A caller that passes no `exception` learns
    // just that the call failed.
    if (exception) *exception = {.scode = invocation.outcome};
    return DISP_E_EXCEPTION;
  }
};

}  // namespace COM
