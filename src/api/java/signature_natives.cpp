// SPDX-License-Identifier: Apache-2.0
// The native methods of com.norvane.quarnel.Signature.

#include <array>

#include "api/java/marshal.h"

using namespace API::Java;

// Binds a Java object to its library handle: creation stores the handle, the other natives fetch
// it again through Call, and destruction clears it. Without a handle, setters do nothing and
// getters give null, false or 0, except colors, which give -1. The macros must be defined before
// the property list is included, since its entries expand them.
#define NATIVE(...) QUARNEL_NATIVE(Signature, __VA_ARGS__)

constexpr jsize kRectSize = 4;

NATIVE(jboolean, createObject) {
  return API::Guarded([&] { return AdoptHandle(env, self, QuarnelSignatureCreateObject()); });
}

NATIVE(void, destroyObject) {
  Call<void>(env, self, QuarnelSignatureDestroyObject);
  // Cleared last, because Call reads the handle from the object.
  ClearHandle(env, self);
}

NATIVE(jfloatArray, getRect) {
  const auto* rect = Call<const float*>(env, self, QuarnelSignatureGetRect);
  const jfloatArray array = rect ? env->NewFloatArray(kRectSize) : nullptr;
  // Skipped when the allocation fails, which leaves a null result and a pending exception.
  if (array) env->SetFloatArrayRegion(array, 0, kRectSize, rect);
  return array;
}

NATIVE(void, setRect, jfloatArray array) {
  if (!array || !GetHandle(env, self)) return;
  std::array<float, kRectSize> rect;
  env->GetFloatArrayRegion(array, 0, kRectSize, rect.data());
  // An array of fewer than four elements raises an exception in the copy, so the unfilled rect
  // never reaches the library.
  if (!env->ExceptionCheck()) Call<void>(env, self, QuarnelSignatureSetRect, rect.data());
}

NATIVE(jbyteArray, getSignerFingerprint) {
  const auto* bytes = Call<const TQuarnelBytes*>(env, self, QuarnelSignatureGetSignerFingerprint);
  return bytes ? ToJava(env, bytes->pData, bytes->size) : nullptr;
}

#define SETTER(Type, Name) \
  NATIVE(void, set##Name, Type value) { Call<void>(env, self, QuarnelSignatureSet##Name, value); }

// The Kind of an entry is pasted onto this prefix, so Real gives a jfloat getter and setter.
#define QUARNEL_JAVA_TYPE_Switch jboolean
#define QUARNEL_JAVA_TYPE_Signed jint
#define QUARNEL_JAVA_TYPE_Short jint
#define QUARNEL_JAVA_TYPE_Real jfloat

#define QUARNEL_SIGNATURE_NUMBER(Name, Kind, field)                              \
  NATIVE(QUARNEL_JAVA_TYPE_##Kind, get##Name) {                                  \
    return Call<QUARNEL_JAVA_TYPE_##Kind>(env, self, QuarnelSignatureGet##Name); \
  }                                                                              \
  SETTER(QUARNEL_JAVA_TYPE_##Kind, Name)

// Call alone would give 0 without a handle.
#define QUARNEL_SIGNATURE_COLOR(Name, field)                                                                       \
  NATIVE(jint, get##Name) { return GetHandle(env, self) ? Call<jint>(env, self, QuarnelSignatureGet##Name) : -1; } \
  SETTER(jint, Name)

#define QUARNEL_SIGNATURE_OWN_TEXT(Name)                                                        \
  NATIVE(jstring, get##Name) { return Call<jstring>(env, self, QuarnelSignatureGet##Name##W); } \
  NATIVE(void, set##Name, jstring text) { Call<void>(env, self, QuarnelSignatureSet##Name##W, text); }
#define QUARNEL_SIGNATURE_TEXT(Name, field) QUARNEL_SIGNATURE_OWN_TEXT(Name)
#define QUARNEL_SIGNATURE_NAME(Name) QUARNEL_SIGNATURE_OWN_TEXT(Name)

#include "api/signature_properties.def"

// CArgument turns the one Java array into two C arguments, pointer and size.
SETTER(jbyteArray, SignerFingerprint)
SETTER(jbyteArray, Font1Mem)
SETTER(jbyteArray, Font2Mem)
