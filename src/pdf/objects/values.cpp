// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/values.h"

#include <cmath>
#include <limits>

#include "base/unicode.h"

namespace PDF {
namespace {

// Up to here a linear search beats hashing.
constexpr size_t kMaxUnindexedEntries = 24;
constexpr size_t kInitialEntries = 6;

}  // namespace

// A cast of a double outside the range of int64_t is undefined, so the range is tested first. The
// bound is 2^63, which a double holds exactly, unlike the greatest int64_t. NaN fails the
// comparison and gives the smallest value too.
int64_t TruncateReal(double value) {
  constexpr int64_t kSmallest = std::numeric_limits<int64_t>::min();
  return std::abs(value) < -static_cast<double>(kSmallest) ? static_cast<int64_t>(value) : kSmallest;
}

CNameObject::CNameObject(std::u16string_view text) : CObject(ObjectType::Name), m_name(ZEB::WideToAnsi(text)) {}

void CArrayObject::SetAt(int index, CObjectPtr value) {
  if (Contains(index)) m_elements[index] = std::move(value);
}

void CArrayObject::SetSize(int count) {
  if (count >= 0) m_elements.resize(count);
}

// Opens an empty slot for SetAt to fill; an index equal to the size appends one.
void CArrayObject::Insert(int index) {
  if (index >= 0 && index <= GetSize()) m_elements.emplace(m_elements.begin() + index);
}

void CArrayObject::Delete(int index) {
  if (Contains(index)) m_elements.erase(m_elements.begin() + index);
}

CObjectPtr CDictionaryObject::operator[](std::string_view key) {
  const int position = Find(key);
  return position < 0 ? CObjectPtr() : m_entries[position].value;
}

// An entry with an empty value counts as absent here and in GetNext, though Find still gives its
// position and AddEntry refills it.
int CDictionaryObject::GetIndex(std::string_view key) {
  const int position = Find(key);
  return position >= 0 && m_entries[position].value ? position : -1;
}

int CDictionaryObject::GetNext(int position) {
  const int end = GetEnd();
  if (position < -1 || position >= end) return end;
  // DeleteEntry empties the value, so this one test passes over deleted entries as well as empty
  // ones.
  do {
    ++position;
  } while (position < end && !m_entries[position].value);
  return position;
}

std::string_view CDictionaryObject::GetKey(int position) {
  return IsLive(position) ? m_entries[position].key->GetName() : std::string_view();
}

CObjectPtr CDictionaryObject::GetValue(int position) {
  return IsLive(position) ? m_entries[position].value : CObjectPtr();
}

int CDictionaryObject::AddEntry(std::string_view key, CObjectPtr value) {
  // The key ends at its first NUL, for the lookup and for the stored name alike.
  key = key.substr(0, key.find('\0'));
  const int position = Find(key);
  if (position < 0) return Append(ZEB::MakeObject<CNameObject>(key), std::move(value));
  m_entries[position].value = std::move(value);
  return position;
}

int CDictionaryObject::AddEntry(CNamePtr key, CObjectPtr value) {
  const int position = Find(key->GetName());
  if (position < 0) return Append(std::move(key), std::move(value));
  m_entries[position].value = std::move(value);
  return position;
}

void CDictionaryObject::DeleteEntry(std::string_view key) {
  const int position = Find(key);
  if (position < 0) return;
  if (m_index) m_index->erase(key);
  --m_size;
  // The entry stays in place as a gap; adding the key again appends it at a new position.
  m_entries[position].deleted = true;
  m_entries[position].value = nullptr;
}

bool CDictionaryObject::IsLive(int position) const {
  return position >= 0 && static_cast<size_t>(position) < m_entries.size() && !m_entries[position].deleted;
}

int CDictionaryObject::Find(std::string_view key) const {
  if (m_index) {
    const auto found = m_index->find(key);
    return found == m_index->end() ? -1 : found->second;
  }
  for (size_t i = 0; i < m_entries.size(); ++i) {
    // A deleted entry keeps its key, so the same name may stand again further on.
    if (m_entries[i].key->GetName() == key && !m_entries[i].deleted) return static_cast<int>(i);
  }
  return -1;
}

int CDictionaryObject::Append(CNamePtr key, CObjectPtr value) {
  const int position = GetEnd();
  if (m_entries.empty()) m_entries.reserve(kInitialEntries);
  m_entries.push_back({std::move(key), std::move(value)});
  ++m_size;
  if (m_index) {
    // The index holds views into the name objects, which the entries keep alive and which stay put
    // when the vector grows. `key` has been moved from, hence GetKey.
    m_index->emplace(GetKey(position), position);
  } else if (m_entries.size() > kMaxUnindexedEntries) {
    // Built at the 25th entry, gaps included; from then on Append and DeleteEntry keep it in step.
    auto index = std::make_unique<Index>();
    for (int i = 0; i <= position; ++i) {
      if (IsLive(i)) index->emplace(GetKey(i), i);
    }
    m_index = std::move(index);
  }
  return position;
}

}  // namespace PDF
