// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <jni.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>

#include "api/guarded.h"
#include "base/secret.h"
#include "quarnel/quarnel.h"

// Defines the function that the virtual machine binds to a native method of a class of ours.
#define QUARNEL_NATIVE(Class, Result, method, ...)                                 \
  extern "C" JNIEXPORT Result JNICALL Java_com_norvane_quarnel_##Class##_##method( \
      [[maybe_unused]] JNIEnv* env, [[maybe_unused]] jobject self __VA_OPT__(, ) __VA_ARGS__)

// Turns the arguments of a native method into those of the C interface, and the result back.
namespace API::Java {

// Leaves a native method when the virtual machine has raised an exception, which stays pending.
struct CPendingException {};

inline void CheckException(JNIEnv* env) {
  if (env->ExceptionCheck()) throw CPendingException();
}

// Leaves a native method without calling the library when a string does not pass whole as the text of the C
// interface, as one that cannot be adapted as a stream does.
struct CRefusedText {};

void Throw(JNIEnv* env, const std::string& message);
jfieldID FindField(JNIEnv* env, jobject object, const char* name, const char* signature);

// Null for a null object.
void* GetHandle(JNIEnv* env, jobject object);
// Stores a handle that has just been created. Throws a Java exception if there is none, or no place for it.
bool AdoptHandle(JNIEnv* env, jobject object, void* handle);
void ClearHandle(JNIEnv* env, jobject object);

// The characters of a string; empty for null.
std::u16string ReadString(JNIEnv* env, jstring text);

// Both give null for null.
jstring ToJava(JNIEnv* env, const char16_t* text);
jbyteArray ToJava(JNIEnv* env, const void* data, size_t size);

// Holds a Java value for the time of a call. `Get` gives the C arguments that it stands for.
template <class Value>
class CArgument {
 public:
  CArgument(JNIEnv*, Value value) : m_value(value) {}
  std::tuple<Value> Get() const { return m_value; }

 private:
  Value m_value;
};

// Refuses a string that `PassesWhole` does not pass.
template <>
class CArgument<jstring> {
 public:
  CArgument(JNIEnv* env, jstring text);
  std::tuple<const char16_t*> Get() const { return m_text ? m_text->Get().c_str() : nullptr; }

 private:
  // Any text may be a password, so the copy is overwritten when the call ends.
  std::optional<ZEB::CSecret<std::u16string>> m_text;
};

template <>
class CArgument<jbyteArray> {
 public:
  CArgument(JNIEnv* env, jbyteArray array);
  ~CArgument();
  CArgument(const CArgument&) = delete;
  CArgument& operator=(const CArgument&) = delete;

  std::tuple<const void*, size_t> Get() const { return {m_bytes, m_size}; }

 private:
  JNIEnv* m_env;
  jbyteArray m_array;
  jbyte* m_bytes = nullptr;
  size_t m_size = 0;
};

// A text refused by `CArgument`, or an object that cannot be adapted as a stream, is the last error of the converter
// whose call it was. The binding cannot report into the library, so it answers for the refusal itself until a later
// call of the converter reports an error there or resets the last error, as a call of the C interface would end an
// error that the library reported.
enum class TRefused { Text, Stream };
void SetRefused(const TQuarnelConverter* converter, TRefused what);
void EndRefusal(const TQuarnelConverter* converter);
bool IsRefused(const TQuarnelConverter* converter);
// Whether the converter is reading a caller's stream, while the C interface finds no converter behind its handle.
bool IsReadingCallerStream(const TQuarnelConverter* converter);
uint32_t GetRefusalCode();
// Under a refusal the last error of the library can no longer be asked for, so it is forgotten: a later call that
// reports an error of the same code then shows as one that reports.
void ForgetLastCode(TQuarnelConverter* converter);
// Null where the converter has no refusal.
jstring GetRefusalMessage(JNIEnv* env, const TQuarnelConverter* converter);

// What a function of the C interface does with the last error of its converter before it reports one of its own.
enum class TLastError {
  Kept,            // nothing: a setter, an addition, a session
  Reset,           // reset at the start: a conversion, or one that reads a file
  ResetBySuccess,  // reset unless the call fails before it begins: the OCR engine and its settings
};

// Runs a call of a converter's native that acts or sets something, noting whether one of its texts is refused. An
// earlier refusal stands unless the call resets the last error, or reports one of any code.
template <class Body>
auto ReportingRefusedTexts(TQuarnelConverter* converter, TLastError effect, Body body) {
  const bool wasRefused = IsRefused(converter);
  if (wasRefused) ForgetLastCode(converter);
  const uint32_t code = QuarnelGetErrorCode(converter);
  const auto settle = [&](bool succeeded) {
    const bool isEnded = effect == TLastError::Reset || (effect == TLastError::ResetBySuccess && succeeded) ||
                         QuarnelGetErrorCode(converter) != code;
    if (!wasRefused || isEnded) EndRefusal(converter);
  };
  try {
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      settle(false);
    } else {
      auto result = body();
      if constexpr (std::is_same_v<decltype(result), jboolean>)
        settle(result);
      else
        settle(false);
      return result;
    }
  } catch (const CRefusedText&) {
    SetRefused(converter, TRefused::Text);
    throw;
  }
}

// Calls a function of the C interface; throws where an argument does not pass. A `Result` of void drops what it
// returns.
template <class Result, class Function, class... Values>
Result Invoke(JNIEnv* env, Function function, Values... values) {
  const auto call = [&](const auto&... arguments) { return std::apply(function, std::tuple_cat(arguments.Get()...)); };
  if constexpr (std::is_same_v<Result, jstring>)
    return ToJava(env, call(CArgument<Values>(env, values)...));
  else if constexpr (std::is_same_v<Result, jboolean>)
    return static_cast<jboolean>(call(CArgument<Values>(env, values)...) != 0);
  else
    return static_cast<Result>(call(CArgument<Values>(env, values)...));
}

// The same, whose failure gives false, 0 or null.
template <class Result, class Function, class... Values>
Result CallStatic(JNIEnv* env, Function function, Values... values) noexcept {
  return Guarded([&] { return Invoke<Result>(env, function, values...); });
}

// The same with the handle of the Java object as the first argument. Without one, the result is false, 0 or null.
// A call of a converter that reads a text or a number asks; any other acts or sets something, and does to the last
// error what `kEffect` says.
template <class Result, TLastError kEffect = TLastError::Kept, class CResult, class Handle, class... Parameters,
          class... Values>
Result Call(JNIEnv* env, jobject self, CResult (*function)(Handle*, Parameters...), Values... values) noexcept {
  auto* handle = static_cast<Handle*>(GetHandle(env, self));
  if (!handle) return Result();
  constexpr bool kAsks = std::is_same_v<Result, jstring> || std::is_same_v<Result, jint>;
  if constexpr (std::is_same_v<Handle, TQuarnelConverter> && !kAsks) {
    return Guarded([&] {
      return ReportingRefusedTexts(handle, kEffect, [&] { return Invoke<Result>(env, function, handle, values...); });
    });
  } else {
    return CallStatic<Result>(env, function, handle, values...);
  }
}

}  // namespace API::Java
