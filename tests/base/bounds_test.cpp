// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>

#include <cmath>

#include "base/bit_array.h"
#include "base/bit_reader.h"
#include "base/bit_writer.h"
#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "base/checked_size.h"
#include "base/scoped_value.h"
#include "base/walk_guards.h"

namespace ZEB {
namespace {

using testing::ElementsAre;

TEST(CheckedSize, FailsInsteadOfWrapping) {
  // The arguments may be of different integer types, yet the product is exact in 64 bits: 2^16 *
  // 2^16 * 2 is 2^33, which 32 bits could not hold.
  EXPECT_EQ(CheckedMultiply(0x10000, 0x10000u, uint8_t{2}), uint64_t{1} << 33);
  EXPECT_FALSE(CheckedMultiply(uint64_t{1} << 32, uint64_t{1} << 32));
  // A negative factor fails even where the product would be 0.
  EXPECT_FALSE(CheckedMultiply(0, -1));
  EXPECT_FALSE(CheckedAdd(UINT64_MAX, 1));
  EXPECT_FALSE(CheckedAdd(5, -1));
  EXPECT_FALSE(CheckedAllocationSize(kMaxAllocation + 1));
  // 3 * 3 * 1 is 9 bits, which round up to 2 bytes.
  EXPECT_EQ(CheckedRowBytes(3, 3, 1), 2u);
  EXPECT_FALSE(CheckedRowBytes(UINT64_MAX));
  // Added without a check, 2 + UINT64_MAX wraps to 1 and would seem to lie within 10.
  EXPECT_FALSE(IsRangeWithin(2, UINT64_MAX, 10));
  EXPECT_EQ(SaturatingCast<int64_t>(1e19), INT64_MAX);
  EXPECT_EQ(SaturatingCast<uint8_t>(-3), 0);
  EXPECT_EQ(SaturatingCast<int>(NAN), 0);
}

TEST(ByteReader, ReadsWhatTheWriterWrote) {
  CByteWriter writer;
  writer.WriteUInt16(0);
  writer.WriteUInt24(0x010203);
  writer.AlignTo(4);
  // Overwrites the first two bytes in place; the five bytes written before were already padded
  // with zeros to eight.
  writer.PatchUInt16(0, static_cast<uint16_t>(-2));
  EXPECT_THAT(writer.GetData(), ElementsAre(0xFF, 0xFE, 1, 2, 3, 0, 0, 0));

  CByteReader reader(writer.GetData());
  EXPECT_EQ(reader.ReadInt16(), -2);
  reader.SetByteOrder(TByteOrder::LittleEndian);
  EXPECT_EQ(reader.ReadUInt32(), 0x030201u);
  // The offset of a slice counts from the start of the data, not from the read position, and the
  // slice keeps the byte order: bytes 2 and 3 give 0x0302.
  EXPECT_EQ(reader.Slice(3, 2).ReadUInt16(), 0x0302);
  EXPECT_FALSE(reader.HasFailed());
}

TEST(ByteReader, FailsForGoodPastTheEnd) {
  CByteReader reader(AsBytes("abc"));
  EXPECT_TRUE(reader.Slice(4).HasFailed());
  EXPECT_TRUE(reader.Slice(1, UINT64_MAX).HasFailed());
  EXPECT_FALSE(reader.Slice(3).HasFailed());
  // Three bytes are too few for the read, which gives 0 and moves to the end. Seeking back then
  // succeeds but does not clear the failure.
  EXPECT_EQ(reader.ReadUInt32(), 0u);
  EXPECT_TRUE(reader.IsAtEnd());
  EXPECT_TRUE(reader.Seek(1));
  EXPECT_TRUE(reader.HasFailed());
  EXPECT_FALSE(reader.Skip(UINT64_MAX));
}

TEST(BitReader, ReadsFieldsOfEveryWidth) {
  constexpr uint64_t kPattern = 0xA5C3'96F1;
  CBitWriter writer;
  for (unsigned count = 0; count <= 32; ++count) writer.WriteBits(kPattern, count);
  writer.WriteBit(true);
  const std::vector<uint8_t> data = writer.TakeData();
  // The low bits of the pattern in widths 1, 2 and 3, highest bit first, then the first two bits
  // of the field of width 4.
  EXPECT_EQ(data[0], 0b1'01'001'00);

  CBitReader reader(data);
  for (unsigned count = 0; count <= 32; ++count) EXPECT_EQ(reader.ReadBits(count), kPattern % (uint64_t{1} << count));
  // The fields fill 528 bits, or 66 bytes, so the last bit written starts a byte of its own.
  // Peeking past its 8 bits gives zeros without failing, while skipping 9 fails.
  EXPECT_EQ(reader.PeekBits(16), 0x8000u);
  EXPECT_FALSE(reader.HasFailed());
  reader.SkipBits(9);
  EXPECT_TRUE(reader.HasFailed());
  EXPECT_EQ(reader.ReadBits(32), 0u);
}

TEST(BitArray, FieldsSpanBytesAndNewBitsAreClear) {
  CBitArray bits(12);
  // Only the low four bits of 0xFB, 1011, are stored, in bits 6 to 9 across the byte boundary. Bit
  // 12 lies outside the array, so setting it changes nothing.
  bits.SetBits(6, 4, 0xFB);
  bits.SetBit(0, true);
  bits.SetBit(12, true);
  EXPECT_THAT(bits.GetBytes(), ElementsAre(0x82, 0xC0));
  EXPECT_EQ(bits.GetBits(6, 4), 0xBu);
  bits.Resize(3);
  bits.Resize(20);
  EXPECT_THAT(bits.GetBytes(), ElementsAre(0x80, 0, 0));
}

// RFC 4648, section 10; the last three bits fill no character.
TEST(BitArray, Base32) { EXPECT_EQ(CBitArray(AsBytes("foobar")).ToBase32(), u"MZXW6YTBO"); }

TEST(WalkGuards, StopLoopsAndDepthButAllowSharing) {
  CVisitedSet<int> path;
  int depth = 0;
  // The second round passes only if the guards of the first have taken back their entry and their
  // depth.
  for (int round = 0; round < 2; ++round) {
    const CCycleGuard outer(path, 1);
    const CDepthGuard level(depth, 1);
    EXPECT_TRUE(outer && level);
    EXPECT_FALSE(CCycleGuard(path, 1));
    // The refused guard must not remove the entry that the outer guard owns.
    EXPECT_TRUE(path.Contains(1));
    EXPECT_TRUE(CCycleGuard(path, 2));
    // The guard before it has already released 2; this one is refused because the path holds one
    // entry, the limit given.
    EXPECT_FALSE(CCycleGuard(path, 2, 1));
    EXPECT_FALSE(CDepthGuard(depth, 1));
  }
}

TEST(ScopedValue, RestoresOnAThrow) {
  int value = 1;
  const auto fail = [&] {
    const CScopedValue changed(value, 2);
    throw value;
  };
  EXPECT_THROW(fail(), int);
  EXPECT_EQ(value, 1);
}

}  // namespace
}  // namespace ZEB
