// SPDX-License-Identifier: Apache-2.0
// The native methods of com.norvane.quarnel.QuarnelAPI.

#include <cstdint>
#include <cstdio>

#include "api/java/java_stream.h"
#include "api/java/marshal.h"
#include "api/output_buffer.h"
#include "base/library.h"
#include "base/string.h"
#include "base/unicode.h"

namespace API::Java {
namespace {

// The major and the minor number.
std::pair<int, int> ParseVersion(const std::string& text) {
  std::pair version(-1, -1);
  std::sscanf(text.c_str(), "%d.%d", &version.first, &version.second);
  return version;
}

void CheckVersion(JNIEnv* env, jstring javaVersion) {
  const std::string ours(ZEB::CLibrary::GetVersion());
  const std::u16string text = ReadString(env, javaVersion);
  CheckException(env);
  const std::string theirs = ZEB::WideToAnsi(text);
  if (ParseVersion(ours) != ParseVersion(theirs))
    Throw(env, "The library version " + ours + " doesn't match with the java interface version " + theirs + ".");
}

void StoreOutputs(JNIEnv* env, jobject self, jbyteArray document, jbyteArray log) {
  if (const jfieldID field = FindField(env, self, "_pdf", "[B")) env->SetObjectField(self, field, document);
  if (const jfieldID field = FindField(env, self, "_log", "[B")) env->SetObjectField(self, field, log);
}

jbyteArray ToArray(JNIEnv* env, const COutputBuffer& buffer) {
  return buffer.size && !env->ExceptionCheck() ? ToJava(env, buffer.data, buffer.size) : nullptr;
}

struct CMemoryResult {
  jboolean succeeded;
  jbyteArray document;
  jbyteArray log;
};

std::optional<CMemoryResult> ConvertInMemory(JNIEnv* env, jobject self, jbyteArray input, jstring password) {
  if (!GetHandle(env, self) || !input) return std::nullopt;
  StoreOutputs(env, self, nullptr, nullptr);
  COutputBuffer document, log;
  const CMemoryResult result{Call<jboolean, TLastError::Reset>(env, self, QuarnelConvertMemW, input, password,
                                                               &document.data, &document.size, &log.data, &log.size),
                             ToArray(env, document), ToArray(env, log)};
  return env->ExceptionCheck() ? std::nullopt : std::optional(result);
}

bool ConvertStreams(JNIEnv* env, jobject self, jobject input, jstring password, jobject output, jobject log) {
  auto* converter = static_cast<TQuarnelConverter*>(GetHandle(env, self));
  if (!converter) return false;
  const auto secret =
      ReportingRefusedTexts(converter, TLastError::Kept, [&] { return CArgument<jstring>(env, password); });
  const auto source = CJavaStream::Adapt(env, input);
  const auto target = CJavaStream::Adapt(env, output);
  const auto messages = CJavaStream::Adapt(env, log);
  if (!source || !target || (log && !messages)) {
    SetRefused(converter, TRefused::Stream);
    return false;
  }

  // An object given twice is one stream, which the conversion refuses as such; it is released once.
  const auto sourceDescriptor = CJavaStream::Describe(source);
  const auto describe = [&](jobject stream, const std::shared_ptr<CJavaStream>& adapter,
                            std::initializer_list<std::pair<jobject, const TQuarnelStreamDescriptor*>> earlier) {
    for (const auto& [object, descriptor] : earlier) {
      if (!env->IsSameObject(stream, object)) continue;
      TQuarnelStreamDescriptor again = *descriptor;
      again.pfRelease = nullptr;
      return again;
    }
    return CJavaStream::Describe(adapter);
  };
  const auto targetDescriptor = describe(output, target, {{input, &sourceDescriptor}});
  const auto logDescriptor = log ? describe(log, messages, {{input, &sourceDescriptor}, {output, &targetDescriptor}})
                                 : TQuarnelStreamDescriptor();
  // The conversion resets the last error.
  EndRefusal(converter);
  return QuarnelConvertStreamW(converter, &sourceDescriptor, std::get<0>(secret.Get()), &targetDescriptor,
                               log ? &logDescriptor : nullptr) &&
         !source->HasFailed() && !target->HasFailed() && !(log && messages->HasFailed());
}

bool SetMetadataStream(JNIEnv* env, jobject self, jobject stream) {
  auto* converter = static_cast<TQuarnelConverter*>(GetHandle(env, self));
  if (!converter) return false;
  const auto source = CJavaStream::Adapt(env, stream);
  if (!source) {
    SetRefused(converter, TRefused::Stream);
    return false;
  }
  const auto descriptor = CJavaStream::Describe(source);
  return ReportingRefusedTexts(
             converter, TLastError::Kept,
             [&] { return static_cast<jboolean>(QuarnelSetMetadataStream(converter, &descriptor)); }) &&
         !source->HasFailed();
}

// A java.util.Date, which counts years from 1900, months from 0 and the zone westwards.
struct CDate {
  jobject object;
};

// A java.util.Date numbers a year before Christ within that era, as 300 for 300 BC, which a TQuarnelDate cannot tell
// from AD 300. A GregorianCalendar reads the instant in the same calendars and time zone as the date, and names its
// era.
bool IsBeforeChrist(JNIEnv* env, jobject date) {
  constexpr jint kEraField = 0;      // Calendar.ERA
  constexpr jint kBeforeChrist = 0;  // GregorianCalendar.BC
  const jclass type = env->FindClass("java/util/GregorianCalendar");
  CheckException(env);
  const jmethodID create = env->GetMethodID(type, "<init>", "()V");
  const jmethodID setTime = env->GetMethodID(type, "setTime", "(Ljava/util/Date;)V");
  const jmethodID get = env->GetMethodID(type, "get", "(I)I");
  CheckException(env);
  const jobject calendar = env->NewObject(type, create);
  CheckException(env);
  env->CallVoidMethod(calendar, setTime, date);
  CheckException(env);
  const jint era = env->CallIntMethod(calendar, get, kEraField);
  CheckException(env);
  return era == kBeforeChrist;
}

}  // namespace

template <>
class CArgument<CDate> {
 public:
  CArgument(JNIEnv* env, CDate date) {
    if (!date.object) return;
    const auto ask = [&, type = env->GetObjectClass(date.object)](const char* name) {
      const jmethodID method = env->GetMethodID(type, name, "()I");
      const jint value = method ? env->CallIntMethod(date.object, method) : 0;
      CheckException(env);
      return value;
    };
    // A value that no field holds becomes 0xFFFF, which the date check refuses for the year, as it refuses five
    // digits, where the field would take it modulo 65536 and give another date. A year before Christ is refused so too.
    constexpr uint16_t kNoValue = UINT16_MAX;
    const auto field = [&](const char* name, int base = 0) {
      const int64_t value = int64_t{base} + ask(name);
      return value < 0 || value > kNoValue ? kNoValue : static_cast<uint16_t>(value);
    };
    m_date = {IsBeforeChrist(env, date.object) ? kNoValue : field("getYear", 1900),
              field("getMonth", 1),
              field("getDate"),
              field("getHours"),
              field("getMinutes"),
              field("getSeconds"),
              static_cast<int16_t>(-ask("getTimezoneOffset"))};
  }

  std::tuple<const TQuarnelDate*> Get() const { return m_date ? &*m_date : nullptr; }

 private:
  std::optional<TQuarnelDate> m_date;
};

}  // namespace API::Java

using namespace API;
using namespace API::Java;

#define NATIVE(...) QUARNEL_NATIVE(QuarnelAPI, __VA_ARGS__)

// The library and the object.

NATIVE(void, initialize, jstring version) {
  Guarded([&] { CheckVersion(env, version); });
  QuarnelInitialize();
}

NATIVE(void, terminate) { QuarnelTerminate(); }
NATIVE(jstring, getProductVersion) { return CallStatic<jstring>(env, QuarnelGetProductVersionW); }
NATIVE(jboolean, addFontDirectory, jstring folder) {
  return CallStatic<jboolean>(env, QuarnelAddFontDirectoryW, folder);
}

NATIVE(jboolean, createObject) {
  return Guarded([&] { return AdoptHandle(env, self, QuarnelCreateObject()); });
}

NATIVE(void, destroyObject) {
  auto* converter = static_cast<TQuarnelConverter*>(GetHandle(env, self));
  // The C function leaves a converter that is reading a caller's stream, as from that stream's callback, so the object
  // keeps its handle and takes calls again once the reading has ended, where it lost a converter that lived on.
  if (IsReadingCallerStream(converter)) return;
  // A converter made later may have the same address.
  EndRefusal(converter);
  CallStatic<void>(env, QuarnelDestroyObject, converter);
  ClearHandle(env, self);
}

// Its C function has an answer of its own for a missing handle.
NATIVE(jint, getErrorCode) {
  auto* converter = static_cast<TQuarnelConverter*>(GetHandle(env, self));
  if (IsRefused(converter)) return static_cast<jint>(GetRefusalCode());
  return CallStatic<jint>(env, QuarnelGetErrorCode, converter);
}

NATIVE(jstring, getErrorMessage) {
  if (const auto* converter = static_cast<TQuarnelConverter*>(GetHandle(env, self)); IsRefused(converter))
    return Guarded([&] { return GetRefusalMessage(env, converter); });
  return Call<jstring>(env, self, QuarnelGetErrorMessageW);
}
NATIVE(jint, getConversionErrors) { return Call<jint>(env, self, QuarnelGetConversionErrors); }

// Conversions.

NATIVE(jboolean, convert, jstring input, jstring password, jstring output, jstring log) {
  StoreOutputs(env, self, nullptr, nullptr);
  return Call<jboolean, TLastError::Reset>(env, self, QuarnelConvertW, input, password, output, log);
}

NATIVE(jobjectArray, convertMem, jbyteArray input, jstring password) {
  const auto result = ConvertInMemory(env, self, input, password);
  const jclass element = result ? env->FindClass("[B") : nullptr;
  const jobjectArray pair = element ? env->NewObjectArray(2, element, result->document) : nullptr;
  if (pair) env->SetObjectArrayElement(pair, 1, result->log);
  return pair;
}

NATIVE(jboolean, convertMem2, jbyteArray input, jstring password) {
  const auto result = ConvertInMemory(env, self, input, password);
  if (result) StoreOutputs(env, self, result->document, result->log);
  return result && result->succeeded;
}

NATIVE(jboolean, convertStream, jobject input, jstring password, jobject output, jobject log) {
  return Guarded([&] { return ConvertStreams(env, self, input, password, output, log); });
}

// What is added to the next output.

NATIVE(jstring, getInfoEntry, jstring key) { return Call<jstring>(env, self, QuarnelGetInfoEntryW, key); }
NATIVE(void, setInfoEntry, jstring key, jstring value) { Call<void>(env, self, QuarnelSetInfoEntryW, key, value); }
NATIVE(jboolean, setMetadata, jstring file) {
  return Call<jboolean, TLastError::Reset>(env, self, QuarnelSetMetadataW, file);
}
NATIVE(jboolean, setMetadataStream, jobject stream) {
  return Guarded([&] { return SetMetadataStream(env, self, stream); });
}
NATIVE(void, setToUnicodeFile, jstring file) { Call<void>(env, self, QuarnelSetToUnicodeFileW, file); }

NATIVE(jboolean, addEmbeddedFile, jstring file, jstring name) {
  return Call<jboolean>(env, self, QuarnelAddEmbeddedFileW, file, name);
}

NATIVE(jboolean, addAssociatedFile, jstring file, jstring name, jint associate, jstring relationship, jstring mimeType,
       jstring description, jobject modified) {
  return Call<jboolean>(env, self, QuarnelAddAssociatedFileW, file, name, associate, relationship, mimeType,
                        description, CDate{modified});
}

NATIVE(jboolean, addAssociatedFileMem, jbyteArray data, jstring name, jint associate, jstring relationship,
       jstring mimeType, jstring description, jobject modified) {
  return Call<jboolean>(env, self, QuarnelAddAssociatedFileMemW, data, name, associate, relationship, mimeType,
                        description, CDate{modified});
}

NATIVE(jboolean, addInvoiceXml, jint type, jstring file, jstring relationship) {
  return Call<jboolean>(env, self, QuarnelAddInvoiceXmlW, type, file, relationship);
}

NATIVE(jboolean, addInvoiceXmlMem, jint type, jbyteArray xml, jstring relationship) {
  return Call<jboolean>(env, self, QuarnelAddInvoiceXmlMemW, type, xml, relationship);
}

NATIVE(jboolean, addZUGFeRDXml, jstring file) { return Call<jboolean>(env, self, QuarnelAddZUGFeRDXmlW, file); }
NATIVE(jboolean, addZUGFeRDXmlMem, jbyteArray xml) { return Call<jboolean>(env, self, QuarnelAddZUGFeRDXmlMem, xml); }

// Text recognition.

// It asks, but its C function resets the last error, which a refusal stands for.
NATIVE(jint, getOCRPluginCount) {
  EndRefusal(static_cast<TQuarnelConverter*>(GetHandle(env, self)));
  return Call<jint>(env, self, QuarnelGetOCRPluginCount);
}
NATIVE(jstring, getOCRPluginName, jint index) { return Call<jstring>(env, self, QuarnelGetOCRPluginNameW, index); }
NATIVE(jboolean, setOCREngine, jstring engine) {
  return Call<jboolean, TLastError::ResetBySuccess>(env, self, QuarnelSetOCREngineW, engine);
}
NATIVE(jboolean, setOCRLanguages, jstring list) {
  return Call<jboolean, TLastError::ResetBySuccess>(env, self, QuarnelSetOCRLanguagesW, list);
}
NATIVE(jboolean, setOCRParams, jstring list) {
  return Call<jboolean, TLastError::ResetBySuccess>(env, self, QuarnelSetOCRParamsW, list);
}
NATIVE(jboolean, ExportText, jstring file) { return Call<jboolean>(env, self, QuarnelExportTextW, file); }

// Signing.

NATIVE(jboolean, addSignature, jobject signature) {
  return Call<jboolean>(env, self, QuarnelAddSignature, static_cast<TQuarnelSignature*>(GetHandle(env, signature)));
}

NATIVE(jboolean, beginSession, jstring provider) { return Call<jboolean>(env, self, QuarnelBeginSessionW, provider); }
NATIVE(jboolean, testSession) { return Call<jboolean>(env, self, QuarnelTestSession); }
NATIVE(jboolean, endSession) { return Call<jboolean>(env, self, QuarnelEndSession); }

NATIVE(jboolean, setSessionPropertyString, jstring name, jstring value) {
  return Call<jboolean>(env, self, QuarnelSetSessionPropertyStringW, name, value);
}

NATIVE(jboolean, setSessionPropertyBytes, jstring name, jbyteArray value) {
  return Call<jboolean>(env, self, QuarnelSetSessionPropertyBytesW, name, value);
}

// Settings. A getter asks even without a handle, since some C getters have answers of their own for that.

#define QUARNEL_JAVA_TYPE_Switch jboolean
#define QUARNEL_JAVA_TYPE_Count jint
#define QUARNEL_JAVA_TYPE_Short jint
#define QUARNEL_JAVA_TYPE_Level jint
#define QUARNEL_JAVA_TYPE_Real jfloat

#define QUARNEL_JAVA_SETTING_Path(Name)                                                                          \
  NATIVE(jstring, get##Name) {                                                                                   \
    return CallStatic<jstring>(env, QuarnelGet##Name##W, static_cast<TQuarnelConverter*>(GetHandle(env, self))); \
  }                                                                                                              \
  NATIVE(jboolean, set##Name, jstring file) {                                                                    \
    return Call<jboolean, TLastError::Reset>(env, self, QuarnelSet##Name##W, file);                              \
  }

#define QUARNEL_JAVA_SETTING(Name, Kind)                                                                \
  NATIVE(QUARNEL_JAVA_TYPE_##Kind, get##Name) {                                                         \
    return CallStatic<QUARNEL_JAVA_TYPE_##Kind>(env, QuarnelGet##Name,                                  \
                                                static_cast<TQuarnelConverter*>(GetHandle(env, self))); \
  }                                                                                                     \
  NATIVE(void, set##Name, QUARNEL_JAVA_TYPE_##Kind value) { Call<void>(env, self, QuarnelSet##Name, value); }

#define QUARNEL_JAVA_SETTING_Switch(Name) QUARNEL_JAVA_SETTING(Name, Switch)
#define QUARNEL_JAVA_SETTING_Count(Name) QUARNEL_JAVA_SETTING(Name, Count)
#define QUARNEL_JAVA_SETTING_Short(Name) QUARNEL_JAVA_SETTING(Name, Short)
#define QUARNEL_JAVA_SETTING_Level(Name) QUARNEL_JAVA_SETTING(Name, Level)
#define QUARNEL_JAVA_SETTING_Real(Name) QUARNEL_JAVA_SETTING(Name, Real)

#define QUARNEL_FIELD_SETTING(Name, Kind, field) QUARNEL_JAVA_SETTING_##Kind(Name)
#define QUARNEL_CHECKED_SETTING(Name, Kind, field) QUARNEL_JAVA_SETTING_##Kind(Name)
#define QUARNEL_OWN_SETTING(Name, Kind) QUARNEL_JAVA_SETTING_##Kind(Name)

#include "api/settings.def"
