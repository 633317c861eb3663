// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/objects/name.h"
#include "pdf/objects/object.h"
#include "pdf/objects/text_string.h"

namespace PDF {

class CElementRange;
class CEntryRange;

// Holds a PDF value; empty, it is the PDF null. Every operation is safe on null and on a value of the wrong kind, and
// looks through references, so look-ups chain:
//
//   if (page["Group"]["S"].EqualsName("Transparency")) ...
//   for (const auto& [name, font] : page["Resources"]["Font"].Entries()) ...
//
// Like any pointer, a const one can change what it points to. Two are equal if they hold the same object.
class CObjectPtr : public ZEB::CObjectPtr<CObject> {
 public:
  using ZEB::CObjectPtr<CObject>::CObjectPtr;
  CObjectPtr() = default;
  CObjectPtr(ZEB::CObjectPtr<CObject> object) : ZEB::CObjectPtr<CObject>(std::move(object)) {}

  // Kinds. An indirect stream is a stream and a dictionary.

  ObjectType GetType() const { return Get() ? Get()->GetType() : ObjectType::Null; }
  ObjectType GetValueType() const { return Get() ? Get()->GetValueType() : ObjectType::Null; }
  // Also true for a reference that leads to nothing.
  bool IsNull() const { return GetValueType() == ObjectType::Null; }
  bool IsBoolean() const { return GetValueType() == ObjectType::Boolean; }
  bool IsInteger() const { return GetValueType() == ObjectType::Integer; }
  bool IsReal() const { return GetValueType() == ObjectType::Real; }
  bool IsNumber() const { return IsInteger() || IsReal(); }
  bool IsString() const { return GetValueType() == ObjectType::String; }
  bool IsName() const { return GetValueType() == ObjectType::Name; }
  bool IsArray() const { return GetValueType() == ObjectType::Array; }
  bool IsDictionary() const { return GetValueType() == ObjectType::Dictionary; }
  bool IsStream() const { return Get() && Get()->IsStream(); }
  bool IsIndirect() const { return Get() && Get()->IsIndirect(); }
  bool IsSignaturePlaceholder() const { return Get() && Get()->IsSignaturePlaceholder(); }

  // Scalars. The fallback stands in for an empty pointer only; a value of another kind gives 0, false or nothing.

  bool GetBooleanValue(bool fallback = false) const { return Get() ? Get()->GetBooleanValue() : fallback; }
  int32_t GetIntegerValue(int32_t fallback = 0) const { return Get() ? Get()->GetIntegerValue() : fallback; }
  int64_t GetInteger64Value(int64_t fallback = 0) const;
  double GetRealValue(double fallback = 0) const { return Get() ? Get()->GetRealValue() : fallback; }
  CString GetStringValue(std::string_view fallback = {}) const;
  int GetLength() const { return Get() ? Get()->GetLength() : 0; }
  // The decoded text of a text string.
  std::u16string GetText() const;
  // A name or key that was read from a file stays valid until that file is closed; any other as long as its object.
  std::string_view GetName(std::string_view fallback = {}) const { return Get() ? Get()->GetName() : fallback; }
  bool EqualsName(std::string_view text) const { return Get() && Get()->EqualsName(text); }
  bool EqualsAnyName(std::initializer_list<std::string_view> texts) const;

  // Dictionaries. Entries keep the order of their insertion.

  CObjectPtr operator[](std::string_view key) const { return Get() ? (*Get())[key] : CObjectPtr(); }
  bool Has(std::string_view key) const { return GetIndex(key) >= 0; }
  // Skips null values. Entries may be added and deleted during the loop.
  CEntryRange Entries() const;
  // Sets or replaces the entry and returns its position, -1 on failure.
  int AddEntry(std::string_view key, CObjectPtr value) const;
  void DeleteEntry(std::string_view key) const;

  int GetIndex(std::string_view key) const { return Get() ? Get()->GetIndex(key) : -1; }
  int GetBegin() const { return Get() ? Get()->GetBegin() : 0; }
  int GetNext(int position) const { return Get() ? Get()->GetNext(position) : 0; }
  int GetEnd() const { return Get() ? Get()->GetEnd() : 0; }
  std::string_view GetKey(int position) const { return Get() ? Get()->GetKey(position) : std::string_view(); }
  CObjectPtr GetValue(int position) const { return Get() ? Get()->GetValue(position) : CObjectPtr(); }

  // Arrays.

  CObjectPtr operator[](int index) const { return Get() ? (*Get())[index] : CObjectPtr(); }
  // The number of elements, or of entries of a dictionary.
  int GetSize() const { return Get() ? Get()->GetSize() : 0; }
  // Includes null elements; yields nothing unless this is an array.
  CElementRange Elements() const;
  // Every element as a number.
  std::vector<double> GetRealValues() const;
  void Add(CObjectPtr value) const;
  void SetAt(int index, CObjectPtr value) const;
  void SetSize(int count) const;
  void Insert(int index, CObjectPtr value = {}) const;
  void Delete(int index) const;

  // Streams. An empty filter name means none.

  // Decrypted and decoded; empty if this is no stream or a filter cannot be made.
  ZEB::CStreamPtr GetDecodedStream() const;
  // All of that data; nothing if it cannot be read.
  std::optional<std::vector<uint8_t>> GetDecodedData() const;
  // Decrypted, but still encoded.
  ZEB::CStreamPtr GetStream() const;
  ZEB::CStreamPtr GetRawStream() const;
  // Replaces the data by what the caller writes into the result. The data is complete once that is released.
  ZEB::CStreamPtr GetEncodeFilter(std::string_view filter = {}, const CObjectPtr& parameters = {}) const;
  // Replaces the data. It is read and encoded when the object is written.
  bool Encode(const ZEB::CStreamPtr& data, std::string_view filter = {}, const CObjectPtr& parameters = {}) const;
  bool Encode(std::span<const uint8_t> data, std::string_view filter = {}, const CObjectPtr& parameters = {}) const;

  // Indirect objects.

  int GetObjNumber() const { return Get() ? Get()->GetObjNumber() : 0; }
  int GetGenNumber() const { return Get() ? Get()->GetGenNumber() : 0; }
  CFile* GetFile() const { return Get() ? Get()->GetFile() : nullptr; }
  int64_t Tell() const { return Get() ? Get()->Tell() : 0; }
  // What an indirect object holds; empty for a direct value.
  CObjectPtr GetValueObject() const { return Get() ? Get()->GetValueObject() : CObjectPtr(); }
  CObjectPtr GetStreamObject() const { return Get() ? Get()->GetStreamObject() : CObjectPtr(); }
  bool SetValueObject(CObjectPtr object) const { return Get() && Get()->SetValueObject(std::move(object)); }
  bool SetStreamObject(CObjectPtr object) const { return Get() && Get()->SetStreamObject(std::move(object)); }
  // The direct value, whether this is a reference to it or the value itself.
  CObjectPtr Resolve() const;

  // Changing an indirect object marks it. Changing a direct value inside it does not: call SetDirty.
  bool IsDirty() const { return Get() && Get()->IsDirty(); }
  void SetDirty(bool dirty = true) const;
  // Writes a changed object and drops its value from memory. False while it is locked.
  bool Flush(WriteMode mode = WriteMode::WithReferences) const { return Get() && Get()->Flush(mode); }
  // Loads and locks: the object is neither written nor unloaded until Unlock. See CObjectLockGuard.
  bool Load() const { return Get() && Get()->Load(); }
  bool Unlock() const { return Get() && Get()->Unlock(); }
  bool IsLocked() const { return Get() && Get()->IsLocked(); }
  bool Reload() const { return Get() && Get()->Reload(); }
  void Unload() const;
  ObjectStreamGroup GetObjectStreamGroup() const;
  void SetObjectStreamGroup(ObjectStreamGroup group) const;

  // A dictionary or indirect object carries one pointer for its users, which it does not own. It is found only under
  // the type that it was stored with; a Role tells two uses of one type apart.
  template <class T, class Role = T>
  T* GetUserData() const {
    const CUserData data = Get() ? Get()->GetUserData() : CUserData();
    return data.kind == &s_userDataKind<T, Role> ? static_cast<T*>(data.value) : nullptr;
  }
  template <class T, class Role = T>
  void SetUserData(std::type_identity_t<T>* value) const {
    if (Get()) Get()->SetUserData(value ? CUserData{&s_userDataKind<T, Role>, value} : CUserData());
  }
  // A plain marker in place of the pointer.
  template <class Marker>
  bool HasUserMark() const {
    return GetUserData<CObject, Marker>() != nullptr;
  }
  template <class Marker>
  void SetUserMark() const {
    SetUserData<CObject, Marker>(Get());
  }
  bool HasUserData() const { return Get() && Get()->GetUserData().kind; }
  void ClearUserData() const;

  // Reports through the object's file, with "Object No." added.
  void ReportError(const ZEB::IError& error) const { ZEB::ReportError(Get(), error); }
  void ReportError(uint32_t code, ZEB::TErrorProperties properties = {}) const {
    ZEB::ReportError(Get(), code, properties);
  }

 private:
  template <class T, class Role>
  static inline char s_userDataKind;
};

struct CDictionaryEntry {
  std::string_view key;
  CObjectPtr value;
};

class CElementRange {
 public:
  struct Iterator {
    using value_type = CObjectPtr;
    using difference_type = int;

    CObjectPtr operator*() const { return (*array)[index]; }
    Iterator& operator++() { return ++index, *this; }
    void operator++(int) { ++index; }
    bool operator==(std::default_sentinel_t) const { return !array || index >= array->GetSize(); }

    CObject* array;
    int index;
  };

  explicit CElementRange(const CObjectPtr& array) : m_array(array.IsArray() ? array : CObjectPtr()) {}

  Iterator begin() const { return {m_array.Get(), 0}; }
  std::default_sentinel_t end() const { return {}; }

 private:
  CObjectPtr m_array;
};

class CEntryRange {
 public:
  struct Iterator {
    using value_type = CDictionaryEntry;
    using difference_type = int;

    CDictionaryEntry operator*() const { return {dictionary->GetKey(position), dictionary->GetValue(position)}; }
    Iterator& operator++() { return position = dictionary->GetNext(position), *this; }
    void operator++(int) { ++*this; }
    bool operator==(std::default_sentinel_t) const { return !dictionary || position >= dictionary->GetEnd(); }

    CObject* dictionary;
    int position;
  };

  // Holds the direct dictionary, so that the loop survives an unloading of the object.
  explicit CEntryRange(const CObjectPtr& dictionary)
      : m_owner(dictionary), m_dictionary(dictionary.IsDictionary() ? dictionary.Resolve() : CObjectPtr()) {}

  Iterator begin() const { return {m_dictionary.Get(), m_dictionary.GetBegin()}; }
  std::default_sentinel_t end() const { return {}; }

 private:
  CObjectPtr m_owner;
  CObjectPtr m_dictionary;
};

inline CElementRange CObjectPtr::Elements() const { return CElementRange(*this); }
inline CEntryRange CObjectPtr::Entries() const { return CEntryRange(*this); }

// New direct values.
CObjectPtr MakeBoolean(bool value);
CObjectPtr MakeInteger(int64_t value);
CObjectPtr MakeReal(double value);
CObjectPtr MakeName(std::string_view text);
CObjectPtr MakeName(std::u16string_view text);  // Stored as UTF-8.
CObjectPtr MakeString(std::string_view bytes);
CObjectPtr MakeString(std::span<const uint8_t> bytes);
CObjectPtr MakeTextString(std::u16string_view text);
CObjectPtr MakeArray(std::initializer_list<CObjectPtr> elements = {});
CObjectPtr MakeRealArray(std::span<const double> values);
// Entries with a null value are left out.
CObjectPtr MakeDictionary(std::initializer_list<CDictionaryEntry> entries = {});
// The data part of a stream, for SetStreamObject. The bytes are written as they are.
CObjectPtr MakeStreamObject(const ZEB::CStreamPtr& data);

// Keeps an indirect object loaded and locked for a scope, and may write it out at the end. Memory that runs out
// while it is written passes on from the end of the scope, unless another exception is already leaving it.
class CObjectLockGuard {
 public:
  enum class Then : bool { Keep, Flush };

  explicit CObjectLockGuard(CObjectPtr object, Then then = Then::Keep);
  CObjectLockGuard(CObjectLockGuard&&) = default;
  ~CObjectLockGuard() noexcept(false);

 private:
  CObjectPtr m_object;
  Then m_then;
  int m_uncaughtExceptions = std::uncaught_exceptions();
};

}  // namespace PDF

template <>
struct std::hash<PDF::CObjectPtr> {
  size_t operator()(const PDF::CObjectPtr& object) const { return std::hash<const void*>()(object.Get()); }
};
