// SPDX-License-Identifier: Apache-2.0
#include "api/java/java_stream.h"

#include <algorithm>

#include "base/trace.h"

namespace API::Java {
namespace {

constexpr size_t kBufferSize = 64 << 10;

// The environment of the current thread, which is attached for the time being if need be.
class CEnvironment {
 public:
  explicit CEnvironment(JavaVM* machine) : m_machine(machine) {
    void* env = nullptr;
    const jint status = machine->GetEnv(&env, JNI_VERSION_1_4);
    if (status == JNI_EDETACHED) {
      m_isAttached = machine->AttachCurrentThread(&env, nullptr) == JNI_OK;
      if (!m_isAttached) ZEB::TraceError("JNI", "Failed to attach current thread to Java VM.");
    } else if (status == JNI_EVERSION) {
      ZEB::TraceError("JNI", "The specified JNI version is not supported.");
    }
    if (status == JNI_OK || m_isAttached) m_env = static_cast<JNIEnv*>(env);
  }

  ~CEnvironment() {
    if (m_isAttached) m_machine->DetachCurrentThread();
  }

  CEnvironment(const CEnvironment&) = delete;
  CEnvironment& operator=(const CEnvironment&) = delete;

  explicit operator bool() const { return m_env; }
  JNIEnv* operator->() const { return m_env; }

  // Whether the last call has thrown. The exception goes no further.
  bool Catch() const {
    const bool hasThrown = m_env->ExceptionCheck();
    m_env->ExceptionClear();
    return hasThrown;
  }

 private:
  JavaVM* m_machine;
  JNIEnv* m_env = nullptr;
  bool m_isAttached = false;
};

using TOwner = std::shared_ptr<CJavaStream>;

CJavaStream& Of(void* handle) { return **static_cast<TOwner*>(handle); }

}  // namespace

std::shared_ptr<CJavaStream> CJavaStream::Adapt(JNIEnv* env, jobject stream) {
  auto adapter = std::make_shared<CJavaStream>();
  if (!stream || env->GetJavaVM(&adapter->m_machine) != JNI_OK) return nullptr;

  const jclass type = env->GetObjectClass(stream);
  const auto find = [&](jmethodID& method, const char* name, const char* signature) {
    method = env->GetMethodID(type, name, signature);
    return method != nullptr;
  };
  if (find(adapter->m_getLength, "getLength", "()J") && find(adapter->m_seek, "seek", "(J)Z") &&
      find(adapter->m_tell, "tell", "()J") && find(adapter->m_read, "read", "([BII)I") &&
      find(adapter->m_write, "write", "([BII)V")) {
    adapter->m_stream = env->NewGlobalRef(stream);
    if (const jbyteArray buffer = env->NewByteArray(kBufferSize))
      adapter->m_buffer = static_cast<jbyteArray>(env->NewGlobalRef(buffer));
  }
  env->ExceptionClear();
  return adapter->m_stream && adapter->m_buffer ? adapter : nullptr;
}

TQuarnelStreamDescriptor CJavaStream::Describe(std::shared_ptr<CJavaStream> stream) {
  return {
      .pfGetLength = [](void* handle) { return Of(handle).Ask(Of(handle).m_getLength, 0); },
      .pfSeek = [](void* handle, uint64_t position) -> int32_t { return Of(handle).Seek(position); },
      .pfTell = [](void* handle) { return Of(handle).Ask(Of(handle).m_tell, -1); },
      .pfRead = [](void* handle, void* data, size_t size) { return Of(handle).Read(data, size); },
      .pfWrite = [](void* handle, const void* data, size_t size) { return Of(handle).Write(data, size); },
      .pfRelease = [](void* handle) { delete static_cast<TOwner*>(handle); },
      .pHandle = new TOwner(std::move(stream)),
  };
}

CJavaStream::~CJavaStream() {
  if (!m_stream) return;
  if (const CEnvironment env(m_machine); env) {
    env->DeleteGlobalRef(m_stream);
    env->DeleteGlobalRef(m_buffer);
  }
}

int64_t CJavaStream::Ask(jmethodID method, int64_t unanswered) {
  const CEnvironment env(m_machine);
  if (!env) return unanswered;
  const jlong answer = env->CallLongMethod(m_stream, method);
  return env.Catch() ? -1 : answer;
}

bool CJavaStream::Seek(uint64_t position) {
  const CEnvironment env(m_machine);
  if (!env) return false;
  const bool hasMoved = env->CallBooleanMethod(m_stream, m_seek, static_cast<jlong>(position));
  return !env.Catch() && hasMoved;
}

size_t CJavaStream::Read(void* data, size_t size) {
  constexpr jint kEnd = -1;
  const CEnvironment env(m_machine);
  if (!env) return Fail();
  const auto wanted = static_cast<jint>(std::min(size, kBufferSize));
  const jint count = env->CallIntMethod(m_stream, m_read, m_buffer, 0, wanted);
  if (env.Catch() || count < kEnd || count > wanted) return Fail();
  if (count == kEnd) return 0;
  env->GetByteArrayRegion(m_buffer, 0, count, static_cast<jbyte*>(data));
  return env.Catch() ? Fail() : count;
}

size_t CJavaStream::Write(const void* data, size_t size) {
  const CEnvironment env(m_machine);
  if (!env) return Fail();
  const auto count = static_cast<jint>(std::min(size, kBufferSize));
  env->SetByteArrayRegion(m_buffer, 0, count, static_cast<const jbyte*>(data));
  if (env.Catch()) return Fail();
  env->CallVoidMethod(m_stream, m_write, m_buffer, 0, count);
  return env.Catch() ? Fail() : count;
}

size_t CJavaStream::Fail() {
  m_hasFailed = true;
  return static_cast<size_t>(-1);
}

}  // namespace API::Java
