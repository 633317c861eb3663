// SPDX-License-Identifier: Apache-2.0
#include "pdf/document/object_hasher.h"

#include <array>
#include <bit>

#include "base/bytes.h"
#include "pdf/objects/object_ptr.h"

namespace PDF {

// Feeds a value into one MD5 digest as its type, then its size where it has one, then its content,
// with containers handled by recursion. Hash does this in one call, while a caller with several
// values uses Update and Traverse and then Finish. Numbers go in as their bytes in memory, so the
// key depends on byte order and type width.
template <class Number>
void CObjectHasher::AddNumber(Number number) {
  Update(std::bit_cast<std::array<uint8_t, sizeof number>>(number));
}

void CObjectHasher::AddText(std::string_view text) {
  // Without the length, "ab" and "c" would feed the same bytes as "a" and "bc".
  AddNumber(text.size());
  m_digest.Update(text);
}

std::string CObjectHasher::Hash(const CObjectPtr& value) {
  Traverse(value);
  return Finish();
}

void CObjectHasher::Traverse(const CObjectPtr& value) {
  // Keeps the integer 1 apart from the boolean true, and a string from a name of the same text.
  AddNumber(value.GetType());
  switch (value.GetType()) {
    case ObjectType::Null:
    case ObjectType::Stream:
      break;
    case ObjectType::Boolean:
      AddNumber(value.GetBooleanValue());
      break;
    case ObjectType::Integer:
      AddNumber(value.GetInteger64Value());
      break;
    case ObjectType::Real:
      AddNumber(value.GetRealValue());
      break;
    case ObjectType::String:
      AddText(value.GetStringValue());
      break;
    case ObjectType::Name:
      AddText(value.GetName());
      break;
    case ObjectType::Array:
      AddNumber(value.GetSize());
      for (const CObjectPtr& element : value.Elements()) Traverse(element);
      break;
    case ObjectType::Dictionary:
      AddNumber(value.GetSize());
      for (const auto& [key, entry] : value.Entries()) {
        AddText(key);
        Traverse(entry);
      }
      break;
    case ObjectType::Indirect:
      AddNumber(value.GetObjNumber());
      break;
  }
}

std::string CObjectHasher::Finish() { return ZEB::ToHex(m_digest.Final()); }

}  // namespace PDF
