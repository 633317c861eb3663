// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdf/objects/object_ptr.h"

// The direct values. Most code makes them with MakeInteger, MakeName and their like and never names these classes.
namespace PDF {

// Truncates toward zero; what does not fit gives the smallest value.
int64_t TruncateReal(double value);

class CBooleanObject final : public CObject {
 public:
  explicit CBooleanObject(bool value) : CObject(ObjectType::Boolean), m_value(value) {}

  bool GetBooleanValue() override { return m_value; }

 private:
  bool m_value;
};

class CIntegerObject final : public CObject {
 public:
  explicit CIntegerObject(int64_t value) : CObject(ObjectType::Integer), m_value(value) {}

  int32_t GetIntegerValue() override { return static_cast<int32_t>(m_value); }
  double GetRealValue() override { return static_cast<double>(m_value); }
  int64_t Tell() const override { return m_value; }

 private:
  int64_t m_value;
};

class CRealObject final : public CObject {
 public:
  explicit CRealObject(double value) : CObject(ObjectType::Real), m_value(value) {}

  int32_t GetIntegerValue() override { return static_cast<int32_t>(Tell()); }
  double GetRealValue() override { return m_value; }
  int64_t Tell() const override { return TruncateReal(m_value); }

 private:
  double m_value;
};

class CStringObject : public CObject {
 public:
  explicit CStringObject(CString value = {}) : CObject(ObjectType::String), m_value(std::move(value)) {}

  int GetLength() override { return static_cast<int>(m_value.size()); }
  CString GetStringValue() override { return m_value; }
  std::string_view View() const { return m_value; }
  void SetStringValue(CString value) { m_value = std::move(value); }

 protected:
  CString m_value;
};

// Immutable, so that a file can share one among all uses of a name.
class CNameObject final : public CObject {
 public:
  explicit CNameObject(std::string_view text) : CObject(ObjectType::Name), m_name(text) {}
  explicit CNameObject(std::u16string_view text);

  std::string_view GetName() override { return m_name; }

 private:
  const CName m_name;
};

using CNamePtr = ZEB::CObjectPtr<CNameObject>;

class CArrayObject : public CObject {
 public:
  explicit CArrayObject(std::vector<CObjectPtr> elements = {})
      : CObject(ObjectType::Array), m_elements(std::move(elements)) {}

  using CObject::operator[];
  int GetSize() override { return static_cast<int>(m_elements.size()); }
  CObjectPtr operator[](int index) override { return Contains(index) ? m_elements[index] : CObjectPtr(); }
  void SetAt(int index, CObjectPtr value) override;
  void Add(CObjectPtr value) override { m_elements.push_back(std::move(value)); }
  void SetSize(int count) override;
  void Insert(int index) override;
  void Delete(int index) override;

 private:
  bool Contains(int index) const { return index >= 0 && static_cast<size_t>(index) < m_elements.size(); }

  std::vector<CObjectPtr> m_elements;
};

// Entries stay in the order of their insertion. A deleted one leaves a gap, so positions hold during a loop.
class CDictionaryObject final : public CObject {
 public:
  CDictionaryObject() : CObject(ObjectType::Dictionary) {}

  using CObject::operator[];
  CObjectPtr operator[](std::string_view key) override;
  int GetIndex(std::string_view key) override;
  int GetBegin() override { return GetNext(-1); }
  int GetNext(int position) override;
  int GetEnd() override { return static_cast<int>(m_entries.size()); }
  std::string_view GetKey(int position) override;
  CObjectPtr GetValue(int position) override;
  int AddEntry(std::string_view key, CObjectPtr value) override;
  void DeleteEntry(std::string_view key) override;
  int GetSize() override { return m_size; }
  CUserData GetUserData() const override { return m_userData; }
  void SetUserData(CUserData data) override { m_userData = data; }

  // Shares the name object instead of copying its text.
  int AddEntry(CNamePtr key, CObjectPtr value);
  CNamePtr GetKeyObject(int position) const { return IsLive(position) ? m_entries[position].key : CNamePtr(); }

 private:
  // A deleted entry keeps its key, which a loop may still be looking at.
  struct Entry {
    CNamePtr key;
    CObjectPtr value;
    bool deleted = false;
  };
  using Index = std::unordered_map<std::string_view, int>;

  bool IsLive(int position) const;
  int Find(std::string_view key) const;
  int Append(CNamePtr key, CObjectPtr value);

  int m_size = 0;
  std::vector<Entry> m_entries;
  std::unique_ptr<Index> m_index;  // Only large dictionaries have one.
  CUserData m_userData;
};

}  // namespace PDF
