// SPDX-License-Identifier: Apache-2.0
#include "base/secret.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace ZEB {
namespace {

// Checks that a secret leaves no readable copy in storage it has left, and that it otherwise
// copies, assigns and resizes like its value. The tests fill a string with one marker character,
// wipe or move it, and let CountInStorage look for markers over the whole capacity, so that
// characters past the end are found as well.
size_t CountInStorage(const std::string& text, char character) {
  return std::count(text.data(), text.data() + text.capacity(), character);
}

TEST(Secret, WipeOverwritesTheStorageAlsoBeyondTheEnd) {
  std::string text(40, 'x');
  // Shrinking writes a terminator at index 10 and leaves the characters after it in the storage,
  // where only a look beyond size() finds them.
  text.resize(10);
  const char* storage = text.data();
  Wipe(text);
  EXPECT_TRUE(text.empty());
  ASSERT_EQ(text.data(), storage) << "the storage is kept, overwritten";
  EXPECT_EQ(CountInStorage(text, 'x'), 0u);
}

// A short string keeps its characters within itself, where no allocator sees them.
TEST(Secret, OverwritesWhatItTakesOverWhereItWas) {
  for (const size_t length : {4, 40}) {
    // What a move leaves behind is what this looks at.
    std::string pin(length, '7');
    CSecret<std::string> secret(std::move(pin));
    EXPECT_EQ(secret.Get(), std::string(length, '7'));
    EXPECT_EQ(CountInStorage(pin, '7'), 0u) << length;  // NOLINT(bugprone-use-after-move)

    const CSecret<std::string> moved(std::move(secret));
    EXPECT_TRUE(secret.IsEmpty());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(CountInStorage(secret.Get(), '7'), 0u) << length;
    EXPECT_EQ(moved.Get(), std::string(length, '7'));
  }
}

TEST(Secret, CopiesAndAssignsLikeItsValue) {
  const std::string kept = "the caller's";
  CSecret<std::string> secret(kept);
  EXPECT_EQ(kept, "the caller's") << "a copied value stays the caller's";
  CSecret<std::string> copy = secret;
  secret = std::string("another");
  EXPECT_EQ(copy.Get(), "the caller's");
  EXPECT_EQ(secret.Get(), "another");
  secret = copy;
  EXPECT_EQ(secret.Get(), "the caller's");
  secret = CSecret<std::string>();
  EXPECT_TRUE(secret.IsEmpty());
}

TEST(Secret, BytesOfAKeyGrowAndShrinkAsAVector) {
  CSecretBytes key(16, 0xAB);
  // Growing past the capacity moves the bytes to another block; the first 8 of the original 16
  // must survive that.
  key.resize(1000, 0xCD);
  key.resize(8);
  EXPECT_EQ(key, CSecretBytes(8, 0xAB));
}

}  // namespace
}  // namespace ZEB
