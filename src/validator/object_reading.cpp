// SPDX-License-Identifier: Apache-2.0
#include "validator/object_reading.h"

#include <array>

#include "base/walk_guards.h"
#include "streams/stream.h"

namespace PDF {

// Turns entries of varying shape into plain lists, drains streams and walks over directly written
// values. A null value gives an empty list.
std::vector<CObjectPtr> GetOneOrMany(const CObjectPtr& value) {
  std::vector<CObjectPtr> items;
  if (IsPresent(value) && !value.IsArray()) items.push_back(value);
  for (const CObjectPtr& element : value.Elements()) items.push_back(element);
  return items;
}

std::vector<CObjectPtr> GetElements(const CObjectPtr& array) {
  // Without this test a single value would come back as a list of one.
  if (!array.IsArray()) return {};
  return GetOneOrMany(array);
}

bool ReadAndDiscard(const ZEB::CStreamPtr& data) {
  if (!ZEB::IsUsable(data)) return false;
  std::array<uint8_t, 8192> block;
  for (;;) {
    const size_t count = data->ReadSome(block);
    // A count of zero is the end of the data and means success.
    if (count == 0 || count == ZEB::kReadFailed) return count == 0;
  }
}

void ForEachWrittenValue(const CObjectPtr& value, const std::function<void(const CObjectPtr&)>& visit, int depth) {
  const ZEB::CDepthGuard guard(depth, ZEB::kMaxWalkDepth);
  if (!guard) return;
  visit(value);
  if (value.IsArray()) {
    for (const CObjectPtr& item : value.Elements()) {
      // Staying within directly written values also keeps reference cycles out of the walk.
      if (!item.IsIndirect()) ForEachWrittenValue(item, visit, depth);
    }
  } else if (value.IsDictionary()) {
    for (const auto& [key, entry] : value.Entries()) {
      if (!entry.IsIndirect()) ForEachWrittenValue(entry, visit, depth);
    }
  }
}

}  // namespace PDF
