// SPDX-License-Identifier: Apache-2.0
#include "api/java/marshal.h"

#include <limits>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "api/c/handles.h"
#include "api/whole_text.h"
#include "base/error.h"
#include "base/error_codes.h"

namespace API::Java {
namespace {

jfieldID FindHandleField(JNIEnv* env, jobject object) { return FindField(env, object, "_handle", "J"); }

// The converters whose last call that acts or sets something was refused, and what was refused, for Java threads that
// may use different converters at once.
class CRefusals {
 public:
  void Set(const TQuarnelConverter* converter, TRefused what) {
    const std::scoped_lock lock(m_mutex);
    m_converters.insert_or_assign(converter, what);
  }

  void Erase(const TQuarnelConverter* converter) {
    const std::scoped_lock lock(m_mutex);
    m_converters.erase(converter);
  }

  std::optional<TRefused> Find(const TQuarnelConverter* converter) {
    const std::scoped_lock lock(m_mutex);
    const auto found = m_converters.find(converter);
    return found == m_converters.end() ? std::nullopt : std::optional(found->second);
  }

 private:
  std::mutex m_mutex;
  std::unordered_map<const TQuarnelConverter*, TRefused> m_converters;
};

CRefusals& GetRefusals() {
  static CRefusals refusals;
  return refusals;
}

}  // namespace

void SetRefused(const TQuarnelConverter* converter, TRefused what) { GetRefusals().Set(converter, what); }

void EndRefusal(const TQuarnelConverter* converter) { GetRefusals().Erase(converter); }

bool IsRefused(const TQuarnelConverter* converter) { return converter && GetRefusals().Find(converter).has_value(); }

bool IsReadingCallerStream(const TQuarnelConverter* converter) {
  return API::IsHandle(static_cast<const void*>(converter)) && !API::IsHandle(converter);
}

uint32_t GetRefusalCode() { return ZEB_E_INVARG; }

void ForgetLastCode(TQuarnelConverter* converter) {
  if (API::IsHandle(converter)) converter->errors.SetLastCode(0);
}

jstring GetRefusalMessage(JNIEnv* env, const TQuarnelConverter* converter) {
  const std::optional<TRefused> refused = converter ? GetRefusals().Find(converter) : std::nullopt;
  if (!refused) return nullptr;
  const char16_t* const argument = *refused == TRefused::Text
                                       ? u"text, which holds U+0000 before its end,"
                                       : u"stream, which is null or lacks getLength, seek, tell, read or write,";
  const std::u16string message = ZEB::CError(ZEB_E_INVARG, {{"argument", argument}}).GetMessage();
  return ToJava(env, message.c_str());
}

void Throw(JNIEnv* env, const std::string& message) {
  env->ExceptionClear();
  if (const jclass exception = env->FindClass("java/lang/Exception")) env->ThrowNew(exception, message.c_str());
}

jfieldID FindField(JNIEnv* env, jobject object, const char* name, const char* signature) {
  if (!object || env->ExceptionCheck()) return nullptr;
  return env->GetFieldID(env->GetObjectClass(object), name, signature);
}

void* GetHandle(JNIEnv* env, jobject object) {
  const jfieldID field = FindHandleField(env, object);
  // NOLINTNEXTLINE(performance-no-int-to-ptr): Java keeps the handle as a long
  return field ? reinterpret_cast<void*>(env->GetLongField(object, field)) : nullptr;
}

bool AdoptHandle(JNIEnv* env, jobject object, void* handle) {
  const jfieldID field = FindHandleField(env, object);
  if (!field || !handle) {
    Throw(env, "The initialization fails.");
    return false;
  }
  env->SetLongField(object, field, reinterpret_cast<jlong>(handle));
  return true;
}

void ClearHandle(JNIEnv* env, jobject object) {
  if (const jfieldID field = FindHandleField(env, object)) env->SetLongField(object, field, 0);
}

jstring ToJava(JNIEnv* env, const char16_t* text) {
  if (!text) return nullptr;
  return env->NewString(reinterpret_cast<const jchar*>(text), static_cast<jsize>(std::u16string_view(text).size()));
}

jbyteArray ToJava(JNIEnv* env, const void* data, size_t size) {
  if (!data) return nullptr;
  // Asked for the largest length, the virtual machine raises its own OutOfMemoryError.
  const auto length = static_cast<jsize>(std::min<size_t>(size, std::numeric_limits<jsize>::max()));
  const jbyteArray array = env->NewByteArray(length);
  if (array) env->SetByteArrayRegion(array, 0, length, static_cast<const jbyte*>(data));
  return array;
}

std::u16string ReadString(JNIEnv* env, jstring text) {
  const jsize length = text ? env->GetStringLength(text) : 0;
  std::u16string copy(length, u'\0');
  if (text) env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(copy.data()));
  return copy;
}

CArgument<jstring>::CArgument(JNIEnv* env, jstring text) {
  if (!text) return;
  m_text.emplace(ReadString(env, text));
  CheckException(env);
  if (!PassesWhole(m_text->Get())) throw CRefusedText();
}

CArgument<jbyteArray>::CArgument(JNIEnv* env, jbyteArray array) : m_env(env), m_array(array) {
  if (!array) return;
  m_size = env->GetArrayLength(array);
  m_bytes = env->GetByteArrayElements(array, nullptr);
  if (!m_bytes) throw CPendingException();
}

CArgument<jbyteArray>::~CArgument() {
  if (m_bytes) m_env->ReleaseByteArrayElements(m_array, m_bytes, JNI_ABORT);
}

}  // namespace API::Java
