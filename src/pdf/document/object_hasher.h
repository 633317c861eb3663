// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "streams/hash.h"

namespace PDF {

class CObjectPtr;

// Makes a key under which equal direct values can be shared. A reference counts by its object number and is not
// followed. A hasher serves for one digest.
class CObjectHasher {
 public:
  std::string Hash(const CObjectPtr& value);

  // Hash in steps, for a key that is made of more than one value.
  void Update(std::span<const uint8_t> bytes) { m_digest.Update(bytes); }
  void Traverse(const CObjectPtr& value);
  // 32 hexadecimal digits.
  std::string Finish();

 private:
  template <class Number>
  void AddNumber(Number number);
  void AddText(std::string_view text);

  ZEB::CHashMD5 m_digest;
};

}  // namespace PDF
