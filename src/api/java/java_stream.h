// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <jni.h>

#include <memory>

#include "quarnel/stream.h"

namespace API::Java {

// Lets the library use a Java object that has the five methods of a stream, from any thread.
class CJavaStream {
 public:
  // Null, with no exception pending, if the object is null or lacks a method.
  static std::shared_ptr<CJavaStream> Adapt(JNIEnv* env, jobject stream);
  // The descriptor keeps the adapter alive until it is released, so it has to be handed to the library.
  static TQuarnelStreamDescriptor Describe(std::shared_ptr<CJavaStream> stream);

  CJavaStream() = default;
  ~CJavaStream();
  CJavaStream(const CJavaStream&) = delete;
  CJavaStream& operator=(const CJavaStream&) = delete;

  // Whether a read or a write has thrown.
  bool HasFailed() const { return m_hasFailed; }

 private:
  // `unanswered` stands where the thread has no environment.
  int64_t Ask(jmethodID method, int64_t unanswered);
  bool Seek(uint64_t position);
  size_t Read(void* data, size_t size);
  size_t Write(const void* data, size_t size);
  size_t Fail();

  JavaVM* m_machine = nullptr;
  jobject m_stream = nullptr;
  jbyteArray m_buffer = nullptr;
  jmethodID m_getLength = nullptr;
  jmethodID m_seek = nullptr;
  jmethodID m_tell = nullptr;
  jmethodID m_read = nullptr;
  jmethodID m_write = nullptr;
  bool m_hasFailed = false;
};

}  // namespace API::Java
