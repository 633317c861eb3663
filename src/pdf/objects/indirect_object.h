// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string_view>

#include "pdf/objects/object_ptr.h"

namespace PDF {

// How objects, which may outlive their file, refer to it. Closing the file cuts the link.
struct CFileLink : ZEB::CObject {
  explicit CFileLink(CFile* linked) : file(linked) {}

  CFile* file;
};

// Stands for one indirect object of a file, and reads its value when that is first needed. The file drops clean values
// again when nobody but its cross-reference table holds the object.
class CIndirectObject final : public CObject {
 public:
  // The position of an object that is new or changed.
  static constexpr int64_t kNotInFile = -1;
  // The generations of objects that have no cross-reference entry.
  static constexpr int kUnknownGeneration = -1;
  static constexpr int kInlineImageGeneration = -2;
  // The most references that may lead to a value, each being all that the one before holds.
  static constexpr int kMaxReferenceChain = 32;

  CIndirectObject(int number, int generation, CFile* file, int64_t position, ObjectStreamGroup group);
  // An anonymous object.
  CIndirectObject(int generation, CFile* file, int64_t position);

  // Null if the object is direct.
  static CIndirectObject* From(const CObjectPtr& object) {
    return object.IsIndirect() ? static_cast<CIndirectObject*>(object.Get()) : nullptr;
  }

  ZEB::CErrorHandler* OnGetErrorHandler() override;
  void OnReportError(ZEB::CContextError& error) override;
  void OnReport(uint32_t code, ZEB::TFormatArgs arguments) override;
  void OnAddContextInfo(ZEB::CContextError& error) override;

  bool IsStream() override;

  bool GetBooleanValue() override;
  int32_t GetIntegerValue() override;
  double GetRealValue() override;
  int GetLength() override;
  CString GetStringValue() override;
  std::string_view GetName() override;

  CObjectPtr operator[](std::string_view key) override;
  int GetIndex(std::string_view key) override;
  int GetBegin() override;
  int GetNext(int position) override;
  int GetEnd() override;
  std::string_view GetKey(int position) override;
  CObjectPtr GetValue(int position) override;
  int AddEntry(std::string_view key, CObjectPtr value) override;
  void DeleteEntry(std::string_view key) override;

  int GetSize() override;
  CObjectPtr operator[](int index) override;
  void SetAt(int index, CObjectPtr value) override;
  void Add(CObjectPtr value) override;
  void SetSize(int count) override;
  void Insert(int index) override;
  void Delete(int index) override;

  ZEB::CStreamPtr GetStream() override;
  ZEB::CStreamPtr OnGetDecodedStream() override;
  ZEB::CStreamPtr OnGetEncodeFilter(std::string_view filter, const CObjectPtr& parameters) override;
  bool Encode(const ZEB::CStreamPtr& data, std::string_view filter, const CObjectPtr& parameters) override;
  // One decode filter over `source`. Also reports what the file's target compliance forbids.
  ZEB::CStreamPtr CreateDecodeFilter(std::string_view name, const CObjectPtr& parameters,
                                     const ZEB::CStreamPtr& source);

  int GetObjNumber() const override { return m_number; }
  int GetGenNumber() const override { return m_generation; }
  CFile* GetFile() const override { return m_link ? m_link->file : nullptr; }
  int64_t Tell() const override { return m_position; }
  void Seek(int64_t position) override;
  bool IsDirty() const override { return m_position < 0; }
  void SetDirty(bool dirty) override;
  CObjectPtr GetStreamObject() override;
  bool SetStreamObject(CObjectPtr object) override;
  CObjectPtr GetValueObject() override;
  bool SetValueObject(CObjectPtr object) override;
  bool Flush(WriteMode mode) override;
  bool Load() override;
  bool Unlock() override;
  bool IsLocked() const override { return m_lockCount > 0; }
  bool Reload() override;
  void Unload() override;
  ObjectStreamGroup GetObjectStreamGroup() const override { return m_group; }
  void SetObjectStreamGroup(ObjectStreamGroup group) override { m_group = group; }
  CUserData GetUserData() const override { return m_userData; }
  void SetUserData(CUserData data) override { m_userData = data; }

  // For the file, its table, parser and generator. None of these loads the object or marks it as changed.
  bool IsLoaded() const { return static_cast<bool>(m_value); }
  void StoreValue(CObjectPtr value) { m_value = std::move(value); }
  void StoreStreamObject(CObjectPtr object) { m_streamObject = std::move(object); }
  void StoreNumber(int number) { m_number = number; }
  void StoreLocation(int generation, int64_t position);
  void DropValue();
  // The error that the last read from the file met where it found no value at the object's place, a value that
  // "endobj" does not follow, or one that held a token that it passed over: what is there is damaged, and may hold
  // less than its writer meant. 0 when it was whole.
  uint32_t GetReadError() const { return m_readError; }
  void StoreReadError(uint32_t code) { m_readError = code; }
  // How many errors have been reported about the object, so that a step can tell whether one that failed said why.
  uint32_t GetReportedErrorCount() const { return m_reportedErrors; }

 private:
  friend class CObjectLoader;

  enum class LoadState : uint8_t { Idle, Loading, Failed };

  ObjectType GetTargetType() override;
  void OnReleaseUnderflow(int32_t count) const override;
  const CObjectPtr& Value() {
    if (!m_value) ReadValue();
    return m_value;
  }
  bool ReadValue();
  // Leaves the value as it is: the object is written, never read again.
  void MarkChanged();
  // Makes a value null that is a reference leading in a circle, or too far.
  void DropEndlessReference();
  // The value to change, made by `make` if the object is new. Marks the object.
  CObjectPtr ValueToChange(CObjectPtr (*make)());
  void RemoveFilterEntries();
  ZEB::CStreamPtr CreateDecodeChain(ZEB::CStreamPtr data);
  void CheckFilterAllowed(std::string_view name, const CObjectPtr& parameters);

  ObjectStreamGroup m_group;
  LoadState m_loadState = LoadState::Idle;
  bool m_cached = false;
  bool m_buildingDecoder = false;
  uint32_t m_readError = 0;
  uint32_t m_reportedErrors = 0;
  int m_number;
  int m_generation;
  int m_lockCount = 0;
  int64_t m_position;
  ZEB::CObjectPtr<CFileLink> m_link;
  CObjectPtr m_value;
  CObjectPtr m_streamObject;
  CUserData m_userData;
};

// The dictionary of an inline image: an unnumbered object of the file that can take stream data.
CObjectPtr MakeInlineImageObject(CFile* file);

}  // namespace PDF
