// The native methods of com.norvane.quarnel.Signature.

#include <array>

#include "api/java/marshal.h"

using namespace API::Java;

#define NATIVE(...) QUARNEL_NATIVE(Signature, __VA_ARGS__)

constexpr jsize kRectSize = 4;

NATIVE(jboolean, createObject) {
  return API::Guarded([&] { return AdoptHandle(env, self, QuarnelSignatureCreateObject()); });
}

NATIVE(void, destroyObject) {
  Call<void>(env, self, QuarnelSignatureDestroyObject);
  ClearHandle(env, self);
}

NATIVE(jfloatArray, getRect) {
  const auto* rect = Call<const float*>(env, self, QuarnelSignatureGetRect);
  const jfloatArray array = rect ? env->NewFloatArray(kRectSize) : nullptr;
  if (array) env->SetFloatArrayRegion(array, 0, kRectSize, rect);
  return array;
}

NATIVE(void, setRect, jfloatArray array) {
  if (!array || !GetHandle(env, self)) return;
  std::array<float, kRectSize> rect;
  env->GetFloatArrayRegion(array, 0, kRectSize, rect.data());
  if (!env->ExceptionCheck()) Call<void>(env, self, QuarnelSignatureSetRect, rect.data());
}

NATIVE(jbyteArray, getSignerFingerprint) {
  const auto* bytes = Call<const TQuarnelBytes*>(env, self, QuarnelSignatureGetSignerFingerprint);
  return bytes ? ToJava(env, bytes->pData, bytes->size) : nullptr;
}

#define SETTER(Type, Name) \
  NATIVE(void, set##Name, Type value) { Call<void>(env, self, QuarnelSignatureSet##Name, value); }

#define PROPERTY(Type, Name)                                                           \
  NATIVE(Type, get##Name) { return Call<Type>(env, self, QuarnelSignatureGet##Name); } \
  SETTER(Type, Name)

#define COLOR(Name)                                                                                                \
  NATIVE(jint, get##Name) { return GetHandle(env, self) ? Call<jint>(env, self, QuarnelSignatureGet##Name) : -1; } \
  SETTER(jint, Name)

#define TEXT(Name)                                                                              \
  NATIVE(jstring, get##Name) { return Call<jstring>(env, self, QuarnelSignatureGet##Name##W); } \
  NATIVE(void, set##Name, jstring text) { Call<void>(env, self, QuarnelSignatureSet##Name##W, text); }

TEXT(ContactInfo)
TEXT(FontName1)
TEXT(FontName2)
TEXT(ImageFileName)
TEXT(Issuer)
TEXT(Location)
TEXT(Name)
TEXT(Provider)
TEXT(Reason)
TEXT(SerialNumber)
TEXT(SignerFingerprintStr)
TEXT(Store)
TEXT(SubFilter)
TEXT(Text1)
TEXT(Text2)
TEXT(TimeStampCredentials)
TEXT(TimeStampURL)
PROPERTY(jboolean, EmbedRevocationInfo)
PROPERTY(jint, PageNo)
PROPERTY(jint, StoreLocation)
PROPERTY(jfloat, FontSize1)
PROPERTY(jfloat, FontSize2)
PROPERTY(jfloat, LineWidth)
COLOR(FillColor)
COLOR(StrokeColor)
SETTER(jbyteArray, SignerFingerprint)
SETTER(jbyteArray, Font1Mem)
SETTER(jbyteArray, Font2Mem)
