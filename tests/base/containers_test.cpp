// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>

#include <map>
#include <random>

#include "base/array.h"
#include "base/buffer.h"
#include "base/error.h"
#include "base/map.h"

namespace ZEB {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::Pair;

TEST(BasicMap, KeepsTheOrderOfInsertion) {
  CStringMap<char> map;
  for (const char* key : {"c", "a", "b", "B"}) map.Insert(key, "old");
  // A key that exists keeps its place and takes the new value.
  EXPECT_EQ(map.Insert("c", "new"), 0u);
  EXPECT_EQ(map.RemoveKey("a"), "old");
  // The removed entry leaves its index unused, so the key comes back at index 4, behind the four
  // first inserted.
  EXPECT_EQ(map.Insert("a", "again"), 4u);
  const CStringMap<char> moved = std::move(map);
  EXPECT_THAT(std::vector(moved.begin(), moved.end()),
              ElementsAre(Pair("c", "new"), Pair("b", "old"), Pair("B", "old"), Pair("a", "again")));
}

TEST(BasicMap, AgreesWithTheStandardMap) {
  CBasicMap<uint32_t, int> map;
  std::map<uint32_t, int> reference;
  std::mt19937 random(1);
  for (int step = 0; step < 20'000; ++step) {
    // There are 500 possible keys, all multiples of 4096, so their low 12 bits never tell them
    // apart. The fixed seed makes each run the same.
    const uint32_t key = random() % 500 << 12;
    if (random() % 3 == 0) {
      ASSERT_EQ(map.RemoveKey(key).has_value(), reference.erase(key) == 1);
    } else {
      ASSERT_EQ(map[key] += step, reference[key] += step);
    }
  }
  EXPECT_EQ(map.GetCount(), reference.size());
  EXPECT_EQ(reference, decltype(reference)(map.begin(), map.end()));
}

TEST(BasicMap, MayChangeWhileItIsWalked) {
  CBasicMap<int, int> map;
  map.Insert(0, 0);
  int visited = 0;
  for (const auto& entry : map) {
    // The key is copied because the entry is removed before the key is used again. Each step
    // appends the entry that the next one visits, until the hundredth adds none.
    const int key = entry.first;
    map.RemoveKey(key);
    if (++visited < 100) map.Insert(key + 1, 0);
  }
  EXPECT_EQ(visited, 100);
}

TEST(BasicArray, ForgivesIndexesOutsideIt) {
  CObjectArray<CObject> array;
  CObject* const object = array.Add(MakeObject<CObject>()).Get();
  // The array holds the only reference, so storing the same object over itself must not destroy
  // it.
  array.SetAt(0, object);
  array.SetAt(1, object);
  array.RemoveAt(1);
  array.InsertAt(0);
  EXPECT_EQ(object->GetRefCount(), 1);
  EXPECT_FALSE(array.GetAt(-1));
  // The empty element inserted at 0 has moved the object to 1. In the string array below, 1 is the
  // count and means not found, as case matters.
  EXPECT_EQ(array.Find(object), 1u);
  EXPECT_EQ(CStringArray({u"a"}).Find(u"A"), 1u);
}

TEST(Buffer, GrowsByPowersOfTwo) {
  // Up to 8 bytes need no growth, and the heap starts at 32. For 2^63 + 1 the next power of two
  // does not fit in size_t, so the capacity is SIZE_MAX.
  for (const auto& [size, capacity] :
       {std::pair<size_t, size_t>(0, 8), {8, 8}, {9, 32}, {33, 64}, {4097, 8192}, {SIZE_MAX / 2 + 2, SIZE_MAX}}) {
    EXPECT_EQ(CBuffer::GetCapacity(size), capacity);
  }
  EXPECT_EQ(CSmallBuffer<20>::GetCapacity(21), 32u);
}

TEST(Buffer, KeepsItsContentBetweenInlineBytesAndHeap) {
  CBuffer buffer;
  std::ranges::fill(buffer.GetBytes(), 7);
  buffer.Reserve(9);
  // The failed call must leave the content as it was, which the copy then shows.
  EXPECT_THROW(buffer.Reserve(SIZE_MAX), CError);
  CBuffer copy = buffer;
  EXPECT_THAT(copy.GetBytes().first(8), Each(7));
  EXPECT_THAT(copy.GetBytes().subspan(8), Each(0));
  // Shrinking keeps two bytes and clears the rest of the eight inline ones, so no old 7 shows up
  // again.
  copy.Resize(2, CBuffer::TShrink::Yes);
  EXPECT_THAT(copy.GetBytes(), ElementsAre(7, 7, 0, 0, 0, 0, 0, 0));
}

}  // namespace
}  // namespace ZEB
