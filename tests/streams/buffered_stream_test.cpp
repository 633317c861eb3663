// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "base/checked_size.h"
#include "base/error.h"
#include "streams/buffered_input_stream.h"
#include "streams/buffered_output_stream.h"
#include "streams/cached_input_stream.h"
#include "streams/embedded_stream.h"
#include "streams/test_streams.h"
#include "support/heap.h"

namespace ZEB {
namespace {

using namespace Support;

// A memory stream that fails or falls short where a test asks it to.
class CUnreliableStream final : public CMemoryStream {
 public:
  using CMemoryStream::CMemoryStream;

  size_t maxRead = SIZE_MAX;
  size_t blockSize = kDefaultBlockSize;
  bool seekFails = false;
  bool writeFails = false;
  bool readFails = false;
  bool junkOnFailure = false;

  bool Seek(int64_t position) override { return !seekFails && CMemoryStream::Seek(position); }
  size_t GetBlockSize() const override { return blockSize; }
  size_t OnRead(std::span<uint8_t> buffer) override {
    return CMemoryStream::OnRead(buffer.first(std::min(buffer.size(), maxRead)));
  }
  size_t ReadSome(std::span<uint8_t> buffer) override {
    if (!readFails) return OnRead(buffer);
    // A decoder that fails part way has already written some of what it decoded.
    if (junkOnFailure) std::fill(buffer.begin(), buffer.end(), uint8_t{'X'});
    return kReadFailed;
  }
  size_t Write(std::span<const uint8_t> data) override { return writeFails ? 0 : CMemoryStream::Write(data); }
};

TEST(BufferedInput, AgreesWithTheDataAfterAnySeek) {
  const std::string data = MixedData(20000);
  const CStreamPtr streams[] = {
      MakeObject<CBufferedInputStream>(StreamOf(data)),
      MakeObject<CBufferedInputStream>(StreamOf(data), TByteOrder::LittleEndian, 7),
      MakeObject<CBufferedInputStream>(PipeOf(data, {.maxRead = 999, .canReset = true})),
      MakeObject<CMemoryInputStream>(StreamOf(data)),
      MakeObject<CCachedInputStream>(PipeOf(data, {.maxRead = 999, .blockSize = 4096})),
  };
  std::mt19937 random;
  for (const CStreamPtr& stream : streams) {
    for (int i = 0; i < 300; ++i) {
      const size_t position = random() % data.size();
      const size_t count = random() % 9000;
      ASSERT_TRUE(stream->Seek(position));
      ASSERT_EQ(Take(stream, count), data.substr(position, count));
      ASSERT_EQ(stream->Tell(), std::min<int64_t>(position + count, data.size()));
    }
  }
}

TEST(BufferedInput, HoldsTheLastBlockAfterASeekNearTheEnd) {
  const auto source = StreamOf(MixedData(20000));
  CBufferedInputStream input(source);
  ASSERT_TRUE(input.Seek(19990));
  source->Reset();
  ASSERT_TRUE(input.Seek(11808));
  EXPECT_EQ(input.GetAvailable().size(), kDefaultBlockSize);
  EXPECT_EQ(source->Tell(), 0);

  EXPECT_TRUE(input.Skip(kToEnd));
  EXPECT_EQ(input.Tell(), 11808);
  // A skip before the start goes nowhere, rather than to the end that a position of -1 stands for.
  EXPECT_FALSE(input.Skip(-11809));
  EXPECT_FALSE(input.Seek(-2));
  EXPECT_EQ(input.Tell(), 11808);
  for (const int64_t position : {int64_t{30000}, kToEnd}) {
    EXPECT_TRUE(input.Reset() && input.Seek(position) && input.IsAtEnd());
    EXPECT_EQ(input.Tell(), 20000);
    EXPECT_EQ(input.GetChar(), -1);
  }
}

// A seekable source may give fewer bytes than asked: a seek reads on until it reaches its place.
TEST(BufferedInput, ReadsOnToItsPlaceWhereTheSourceGivesLittleAtATime) {
  const std::string data = MixedData(20000);
  const auto source = MakeObject<CUnreliableStream>(data);
  source->maxRead = 100;
  CBufferedInputStream input(source);
  for (const int64_t position : {19990, 12000, 5000, 19999}) {
    ASSERT_TRUE(input.Seek(position));
    EXPECT_EQ(input.Tell(), position);
    EXPECT_FALSE(input.IsAtEnd());
    EXPECT_EQ(input.GetChar(), static_cast<uint8_t>(data[position])) << position;
  }
}

TEST(BufferedInput, RefusesToGoBackInASourceThatCannot) {
  CBufferedInputStream input(PipeOf("0123456789", {.blockSize = 4}));
  ASSERT_TRUE(input.Seek(6));
  EXPECT_FALSE(input.Seek(1));
  EXPECT_FALSE(input.Reset());
  EXPECT_EQ(input.GetChar(), '6');
  EXPECT_FALSE(input.Skip(10));
  // Skipping to the very end of the data skips all there is.
  CBufferedInputStream whole(PipeOf("0123456789", {.blockSize = 4}));
  EXPECT_TRUE(whole.Skip(10));
  EXPECT_EQ(whole.Tell(), 10);
  EXPECT_EQ(whole.GetChar(), -1);

  // Reaching the end through a source that fails there is no success.
  EXPECT_FALSE(CBufferedInputStream(PipeOf("ab", {.failsAtEnd = true})).Seek(kToEnd));
  EXPECT_TRUE(CBufferedInputStream(PipeOf("ab")).Seek(kToEnd));
}

// A refill that reaches the end keeps the bytes that the buffer holds: going back into them reads nothing again. One
// that fails may have written over them, so going back reads them anew from the source.
TEST(BufferedInput, ReadsNothingThatAFailedRefillLeftInItsBuffer) {
  const std::string data = MixedData(20000);
  for (const bool junk : {false, true}) {
    SCOPED_TRACE(junk);
    const auto source = MakeObject<CUnreliableStream>(data);
    source->junkOnFailure = junk;
    CBufferedInputStream input(source);
    std::vector<uint8_t> first(kDefaultBlockSize);
    ASSERT_EQ(input.ReadSome(first), kDefaultBlockSize);
    source->readFails = true;
    EXPECT_EQ(input.GetChar(), -1);
    EXPECT_TRUE(input.HasReadFailed());
    EXPECT_EQ(input.Tell(), kDefaultBlockSize);
    source->readFails = false;
    ASSERT_TRUE(input.Seek(100));
    EXPECT_EQ(input.GetChar(), static_cast<uint8_t>(data[100]));
  }
  const auto source = MakeObject<CUnreliableStream>(std::string(100, 'a'));
  CBufferedInputStream input(source);
  std::vector<uint8_t> all(100);
  ASSERT_EQ(input.ReadSome(all), 100u);
  EXPECT_EQ(input.GetChar(), -1);
  EXPECT_FALSE(input.HasReadFailed());
  source->readFails = true;
  ASSERT_TRUE(input.Seek(50));
  EXPECT_EQ(input.GetChar(), 'a');
}

// byte. The stream is invalid instead.
TEST(BufferedStreams, AreInvalidOverAStreamOfNoBlockSize) {
  EXPECT_FALSE(CBufferedInputStream(PipeOf("abc", {.blockSize = 0})).IsValid());
  const auto target = MakeObject<CUnreliableStream>();
  target->blockSize = 0;
  CBufferedOutputStream output(target);
  EXPECT_FALSE(output.IsValid());
  EXPECT_FALSE(output.WriteString("abc"));
  EXPECT_FALSE(output.FlushBuffer());
  EXPECT_EQ(ContentOf(target), "");
}

// A buffer, for reading or for writing, or a block of a copy that the allocation cap admits (the cap itself, 2 GiB) and
// the system refuses is the machine's failure, not the data's: the out-of-memory error is thrown. One a byte beyond the
// cap, which a file may ask for, is not asked of the system: the stream is unusable and the copy fails, even where the
// system would give it. The system's limit is set in a child process, which refuses both.
TEST(BufferedStreams, ThrowTheOutOfMemoryErrorWhereTheSystemRefusesMemory) {
  constexpr size_t kAtTheCap = kMaxAllocation, kBeyondTheCap = kMaxAllocation + 1;
  const auto underLimit = [](const std::function<bool()>& action) {
    if (!LeaveLittleAddressSpace(rlim_t{32} << 20)) _exit(3);
    try {
      _exit(action() ? 2 : 4);
    } catch (const IError& error) {
      _exit(error.GetCode() == ZEB_ERROR_MEMORY_ALLOCATE ? 0 : 1);
    }
  };
  const auto buffer = [](size_t blockSize) {
    return [blockSize] { return CBufferedInputStream(PipeOf("abc", {.blockSize = blockSize})).IsValid(); };
  };
  const auto output = [](size_t blockSize) {
    return [blockSize] {
      const auto target = MakeObject<CUnreliableStream>();
      target->blockSize = blockSize;
      return CBufferedOutputStream(target).IsValid();
    };
  };
  const auto copy = [](size_t blockSize) {
    return [blockSize] { return MakeObject<CMemoryStream>()->CopyFrom(PipeOf("abc", {.blockSize = blockSize})); };
  };
  const CRefusedAllocationsFail refusedAllocationsFail;
  EXPECT_EXIT(underLimit(buffer(kAtTheCap)), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(underLimit(output(kAtTheCap)), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(underLimit(copy(kAtTheCap)), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(underLimit(buffer(kBeyondTheCap)), testing::ExitedWithCode(4), "");
  EXPECT_EXIT(underLimit(output(kBeyondTheCap)), testing::ExitedWithCode(4), "");
  EXPECT_EXIT(underLimit(copy(kBeyondTheCap)), testing::ExitedWithCode(4), "");
}

TEST(BufferedInput, ReadsIntegersAndLines) {
  CBufferedInputStream input(
      PipeOf("\x12\x34\x12\x34\x56\x78"
             "ab\r\ncd\rxyz\n!",
             {.blockSize = 3}));
  EXPECT_EQ(input.ReadUInt16(), 0x3412);
  input.SetByteOrder(TByteOrder::BigEndian);
  EXPECT_EQ(input.ReadUInt32(), 0x12345678u);
  char line[3];
  for (const char* expected : {"ab", "cd", "xy"}) {
    EXPECT_EQ(input.ReadLine(line), 2u);
    EXPECT_STREQ(line, expected);
  }
  EXPECT_EQ(input.ReadUInt16(), -1);
}

TEST(MemoryInput, SurvivesTheGrowthOfItsSource) {
  const auto source = StreamOf("ab");
  const auto input = MakeObject<CMemoryInputStream>(source);
  EXPECT_EQ(input->GetChar(), 'a');
  const std::string more = MixedData(100000);
  source->Skip(kToEnd);
  source->WriteAll(Bytes(more));
  EXPECT_EQ(Drain(input), "b" + more);

  ASSERT_TRUE(input->Seek(1));
  EXPECT_FALSE(input->Seek(2 + std::ssize(more)));
  EXPECT_TRUE(input->IsAtEnd());
  EXPECT_TRUE(input->Seek(1) && input->Seek(kToEnd) && input->Tell() == 2 + std::ssize(more));
  EXPECT_TRUE(input->Reset() && input->GetChar() == 'a');
}

TEST(BufferedOutput, PatchesBufferedAndFlushedBytes) {
  const auto target = StreamOf("..");
  target->Skip(kToEnd);
  const std::string filler(20000, '-');
  {
    CBufferedOutputStream output(target, TByteOrder::BigEndian);
    output.WriteString("0123456789");
    EXPECT_TRUE(output.Seek(4) && output.PutChar('x') && output.Skip(kToEnd));
    EXPECT_EQ(output.GetLength(), 12);
    EXPECT_EQ(target->GetLength(), 12);
    output.WriteString(filler);
    EXPECT_TRUE(output.Seek(8) && output.WriteUInt16(0x6162));
    output.SetByteOrder(TByteOrder::LittleEndian);
    EXPECT_TRUE(output.Skip(kToEnd) && output.WriteUInt32(0x61626364) && output.WriteUInt64(0x3132333435363738));
  }
  EXPECT_EQ(ContentOf(target), "..01x345ab89" + filler + "dcba87654321");
}

TEST(BufferedOutput, FlushesAsSoonAsTheBufferIsFull) {
  const auto target = StreamOf();
  CBufferedOutputStream output(target);
  output.WriteString("0123456789");
  EXPECT_TRUE(output.Seek(2) && output.PutChar('x'));
  EXPECT_TRUE(output.Skip(5));
  EXPECT_EQ(output.Tell(), 8);
  EXPECT_TRUE(output.FlushBuffer());
  EXPECT_EQ(ContentOf(target), "01x3456789");

  EXPECT_TRUE(output.Seek(10) && output.Skip(5));
  EXPECT_EQ(output.Tell(), 15);
  const std::string block(kDefaultBlockSize - 4, '-');
  EXPECT_TRUE(output.WriteString(block));
  EXPECT_EQ(target->GetLength(), 10);
  EXPECT_TRUE(output.WriteUInt32(0x61626364));
  EXPECT_EQ(ContentOf(target).substr(15), block + "dcba");
}

// A flush that has failed leaves its bytes unwritten, and no later one writes what follows them.
TEST(BufferedOutput, StaysFailedOnceAFlushHasFailed) {
  const auto target = MakeObject<CUnreliableStream>();
  CBufferedOutputStream output(target);
  output.WriteString("lost");
  target->writeFails = true;
  EXPECT_FALSE(output.FlushBuffer());
  target->writeFails = false;
  EXPECT_TRUE(output.WriteString(""));
  EXPECT_FALSE(output.WriteString(std::string(kDefaultBlockSize, '-')));
  EXPECT_FALSE(output.FlushBuffer());
  EXPECT_TRUE(output.HasWriteFailed());
  EXPECT_EQ(ContentOf(target), "");
}

// A text whose last byte fills the buffer is written only if the flush that follows succeeds.
TEST(BufferedOutput, TellsOfAFlushThatFailsOnTheLastByteOfAText) {
  const auto target = MakeObject<CUnreliableStream>();
  CBufferedOutputStream output(target);
  EXPECT_TRUE(output.WriteString(std::string(kDefaultBlockSize - 1, '-')));
  target->writeFails = true;
  EXPECT_FALSE(output.WriteString("!"));
  EXPECT_TRUE(output.HasWriteFailed());
}

// Going back to the start writes what is buffered where it belongs first.
TEST(BufferedOutput, ResetsToTheStartOfTheTarget) {
  const auto target = StreamOf("..");
  target->Skip(kToEnd);
  {
    CBufferedOutputStream output(target);
    output.WriteString("ab");
    EXPECT_TRUE(output.Reset());
    EXPECT_EQ(output.Tell(), 0);
    output.WriteString("X");
  }
  EXPECT_EQ(ContentOf(target), "X.ab");
}

TEST(CachedInput, LearnsItsLengthAndRefusesToSeekToIt) {
  const auto source = PipeOf(MixedData(10000), {.blockSize = 4096});
  CCachedInputStream cached(source);
  EXPECT_FALSE(cached.Skip(kToEnd));
  EXPECT_TRUE(cached.Seek(4096));
  EXPECT_EQ(source->Tell(), 8192);
  EXPECT_TRUE(cached.Seek(9000));
  EXPECT_EQ(source->Tell(), 10000);
  EXPECT_FALSE(cached.Seek(10000));
  EXPECT_EQ(cached.Tell(), 10000);
  EXPECT_EQ(cached.GetLength(), 10000);
  // Skipping before the start does not count back from the end, as a negative position of Seek does.
  EXPECT_FALSE(cached.Skip(-10001));
  EXPECT_EQ(cached.Tell(), 10000);
  EXPECT_TRUE(cached.Seek(-1000));
  EXPECT_EQ(cached.Tell(), 9000);

  // Reading up to the end of a block loads the next one, which tells that the data end there.
  const auto exact = MakeObject<CCachedInputStream>(PipeOf(MixedData(8192), {.blockSize = 4096}));
  EXPECT_EQ(Take(exact, 8192).size(), 8192u);
  EXPECT_EQ(exact->GetLength(), 8192);

  // A source without a block size of its own is read byte by byte.
  const auto bytewise = MakeObject<CCachedInputStream>(PipeOf("abc", {.blockSize = 0}));
  EXPECT_EQ(bytewise->GetBlockSize(), 1u);
  EXPECT_EQ(Take(bytewise, 5), "abc");
}

// Taking all that is left straight from the cache gives what reading it piece by piece gives: the data, the outcome,
// the position and what the cache learns of the length.
TEST(CachedInput, ReadsToTheEndAsReadingPieceByPieceDoes) {
  const std::string data = MixedData(10000);
  const struct {
    std::string_view name;
    std::function<CStreamPtr()> source;
    int64_t start;
  } cases[] = {
      {"unknown length", [&] { return PipeOf(data, {.maxRead = 999, .blockSize = 4096}); }, 0},
      {"unknown length, from the middle", [&] { return PipeOf(data, {.blockSize = 4096}); }, 5000},
      {"unknown length, failing at the end", [&] { return PipeOf(data, {.failsAtEnd = true}); }, 100},
      {"byte by byte", [&] { return PipeOf("abc", {.blockSize = 0}); }, 1},
      {"known length", [&] { return MakeObject<CEmbeddedStream>(PipeOf(data), 0, 10000); }, 3000},
      {"known length, byte by byte",
       [&] { return MakeObject<CEmbeddedStream>(PipeOf("abcd", {.blockSize = 0}), 0, 3); }, 1},
      {"shorter than it claims", [&] { return MakeObject<CEmbeddedStream>(PipeOf(data), 0, 20000); }, 10},
      {"longer than it claims", [&] { return MakeObject<CEmbeddedStream>(PipeOf(data), 0, 7000); }, 0},
      {"cut by a failure", [&] { return MakeObject<CEmbeddedStream>(PipeOf(data, {.failsAtEnd = true}), 0, 20000); },
       0},
      {"at the end", [&] { return MakeObject<CEmbeddedStream>(PipeOf(data), 0, 7000); }, 7000},
      {"empty", [] { return PipeOf(""); }, 0},
  };
  for (const auto& [name, source, start] : cases) {
    CCachedInputStream piecewise(source());
    CCachedInputStream whole(source());
    for (CCachedInputStream* stream : {&piecewise, &whole}) stream->Seek(start);
    std::vector<uint8_t> expected{1};
    std::vector<uint8_t> taken{1};
    const bool expectedResult = piecewise.IStreamBase<uint8_t>::ReadToEnd(expected);
    EXPECT_EQ(whole.ReadToEnd(taken), expectedResult) << name;
    EXPECT_EQ(taken, expected) << name;
    EXPECT_EQ(whole.Tell(), piecewise.Tell()) << name;
    EXPECT_EQ(whole.GetLength(), piecewise.GetLength()) << name;
  }
}

// What a source fails to give is neither the end of the data nor bytes of another place.
TEST(CachedInput, TakesNoFailureForData) {
  const std::string data = MixedData(10000);
  const auto source = MakeObject<CUnreliableStream>(data);
  CCachedInputStream cached(source);
  ASSERT_EQ(Take(MakeObject<CCachedInputStream>(source), 10), data.substr(0, 10));

  source->Seek(5000);
  source->seekFails = true;
  EXPECT_EQ(Take(MakeObject<CCachedInputStream>(source), 10), "");

  source->seekFails = false;
  source->readFails = true;
  EXPECT_FALSE(cached.Seek(100));
  std::vector<uint8_t> buffer(10);
  EXPECT_EQ(cached.ReadSome(buffer), kReadFailed);
  EXPECT_EQ(cached.GetLength(), 10000);
}

}  // namespace
}  // namespace ZEB
