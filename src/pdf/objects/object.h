// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string_view>

#include "base/error_context.h"
#include "base/object.h"
#include "pdf/objects/text_string.h"
#include "streams/stream.h"

namespace PDF {

class CFile;
class CObjectPtr;

enum class ObjectType : uint8_t { Null, Boolean, Integer, Real, String, Name, Array, Dictionary, Stream, Indirect };

// Which of a file's three open object streams takes an object when it is written.
enum class ObjectStreamGroup : uint8_t { First, Second, Third, None };

// Whether the changed objects that an object refers to are written along with it.
enum class WriteMode : uint8_t { ObjectOnly, WithReferences };

// What a higher layer attached to an object. The kind keeps one layer from mistaking another's value for its own.
struct CUserData {
  const void* kind = nullptr;
  void* value = nullptr;
};

// A PDF value. Any value can be asked for anything: the wrong kind answers with a neutral result and a trace line, and
// an indirect object answers for the value that it stands for. Code normally goes through CObjectPtr, which adds null.
class CObject : public ZEB::CObject, public ZEB::IErrorContext {
 public:
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;

  bool IsValid() const override { return true; }

  // Only an indirect object has a file to report to.
  ZEB::CErrorHandler* OnGetErrorHandler() override;
  void OnReportError(ZEB::CContextError& error) override;
  void OnReport(uint32_t code, ZEB::TFormatArgs arguments) override;
  void OnAddContextInfo(ZEB::CContextError& error) override;

  ObjectType GetType() const { return m_type; }
  // The same, but of the value that an indirect object stands for: Dictionary for a stream.
  ObjectType GetValueType() { return IsIndirect() ? GetTargetType() : m_type; }

  bool IsBoolean() { return GetValueType() == ObjectType::Boolean; }
  bool IsInteger() { return GetValueType() == ObjectType::Integer; }
  bool IsReal() { return GetValueType() == ObjectType::Real; }
  bool IsString() { return GetValueType() == ObjectType::String; }
  bool IsName() { return GetValueType() == ObjectType::Name; }
  bool IsArray() { return GetValueType() == ObjectType::Array; }
  bool IsDictionary() { return GetValueType() == ObjectType::Dictionary; }
  bool IsIndirect() const { return m_type == ObjectType::Indirect; }
  virtual bool IsStream() { return m_type == ObjectType::Stream; }
  virtual bool IsSignaturePlaceholder() const { return false; }

  // Whether both stand for the same indirect object, or not. Direct values have no comparison: both answer false.
  bool operator==(const CObject& other) const;
  bool operator!=(const CObject& other) const;
  bool EqualsName(std::string_view text) { return IsName() && GetName() == text; }

  // Scalars.
  virtual bool GetBooleanValue();
  virtual int32_t GetIntegerValue();
  virtual double GetRealValue();
  virtual int GetLength();
  virtual CString GetStringValue();
  virtual std::string_view GetName() { return {}; }

  // Dictionaries.
  virtual CObjectPtr operator[](std::string_view key);
  virtual int GetIndex(std::string_view key);
  virtual int GetBegin();
  virtual int GetNext(int position);
  virtual int GetEnd();
  virtual std::string_view GetKey(int position);
  virtual CObjectPtr GetValue(int position);
  virtual int AddEntry(std::string_view key, CObjectPtr value);
  virtual void DeleteEntry(std::string_view key);

  // Arrays.
  virtual int GetSize();
  virtual CObjectPtr operator[](int index);
  virtual void SetAt(int index, CObjectPtr value);
  virtual void Add(CObjectPtr value);
  virtual void SetSize(int count);
  virtual void Insert(int index);
  virtual void Delete(int index);

  // Streams.
  virtual ZEB::CStreamPtr GetStream();
  virtual ZEB::CStreamPtr GetRawStream();
  virtual ZEB::CStreamPtr GetWriteFilter(const ZEB::CStreamPtr& target);
  virtual ZEB::CStreamPtr OnGetDecodedStream();
  virtual ZEB::CStreamPtr OnGetEncodeFilter(std::string_view filter, const CObjectPtr& parameters);
  virtual bool Encode(const ZEB::CStreamPtr& data, std::string_view filter, const CObjectPtr& parameters);

  // Indirect objects.
  virtual int GetObjNumber() const;
  virtual int GetGenNumber() const;
  virtual CFile* GetFile() const;
  // The position of an indirect object; the value of a number at full width.
  virtual int64_t Tell() const;
  virtual void Seek(int64_t position);
  virtual bool IsDirty() const { return false; }
  virtual void SetDirty(bool /*dirty*/) {}
  virtual CObjectPtr GetStreamObject();
  virtual bool SetStreamObject(CObjectPtr object);
  virtual CObjectPtr GetValueObject();
  virtual bool SetValueObject(CObjectPtr object);
  virtual bool Flush(WriteMode /*mode*/) { return false; }
  virtual bool Load() { return false; }
  virtual bool Unlock() { return false; }
  virtual bool IsLocked() const { return false; }
  virtual bool Reload() { return true; }
  virtual void Unload() {}
  virtual ObjectStreamGroup GetObjectStreamGroup() const { return ObjectStreamGroup::None; }
  virtual void SetObjectStreamGroup(ObjectStreamGroup /*group*/) {}

  // Kept by dictionaries and indirect objects.
  virtual CUserData GetUserData() const { return {}; }
  virtual void SetUserData(CUserData /*data*/) {}

 protected:
  explicit CObject(ObjectType type) : m_type(type) {}

 private:
  virtual ObjectType GetTargetType() { return m_type; }

  const ObjectType m_type;
};

}  // namespace PDF
