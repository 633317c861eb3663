// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/checked_size.h"
#include "base/error.h"
#include "streams/buffer_stream.h"
#include "streams/buffered_input_stream.h"
#include "streams/cached_input_stream.h"
#include "streams/compound_stream.h"
#include "streams/embedded_stream.h"
#include "streams/filters/ascii_hex.h"
#include "streams/filters/flate.h"
#include "streams/filters/invert.h"
#include "streams/test_streams.h"
#include "streams/view_stream.h"
#include "support/cut_row.h"
#include "support/heap.h"

namespace ZEB {
namespace {

using namespace Support;
using namespace std::string_literals;

// A reader that knows from the first bytes how long its data are reads no further.
TEST(Stream, ReadOnAppendsUpToATotal) {
  const auto stream = StreamOf("abcdefgh");
  std::vector<uint8_t> data;
  ASSERT_TRUE(stream->ReadOn(data, 3));
  EXPECT_EQ(Text(data), "abc");
  ASSERT_TRUE(stream->ReadOn(data, 5));
  EXPECT_EQ(Text(data), "abcde");
  ASSERT_TRUE(stream->ReadOn(data, 100));
  EXPECT_EQ(Text(data), "abcdefgh");

  // Of a stream that claims 2 GB, the total asked for is all that is held.
  const auto cutRow = CutRowAfter("abc");
  std::vector<uint8_t> start;
  ASSERT_TRUE(cutRow->ReadOn(start, size_t{1} << 20));
  EXPECT_EQ(start.size(), size_t{1} << 20);
  EXPECT_LE(start.capacity(), size_t{2} << 20);
  EXPECT_EQ(Text(start).substr(0, 4), "abc"s + '\0');
}

TEST(Stream, CopiesACountAndFillsWithZerosOnRequest) {
  const auto target = StreamOf();
  EXPECT_TRUE(target->CopyFrom(StreamOf("abcd"), 2));
  EXPECT_TRUE(target->CopyFrom(StreamOf("efgh"), 10));
  EXPECT_TRUE(target->CopyFrom(StreamOf("ij"), 5, ShortSource::ZeroFill));
  EXPECT_TRUE(target->CopyFrom(StreamOf("kl"), -1));
  EXPECT_FALSE(target->CopyFrom(CStreamPtr()));
  EXPECT_EQ(ContentOf(target), "abefghij\0\0\0"s);
}

TEST(Stream, AViewReadsTheBytesItIsGivenAndChangesNone) {
  const std::string bytes = "abcdef";
  const CStreamPtr view = MakeObject<CViewStream>(Bytes(bytes));
  EXPECT_TRUE(view->Seek(-2));
  EXPECT_EQ(Drain(view->Duplicate()), "abcdef");
  EXPECT_EQ(Drain(view, 1), "ef");
  EXPECT_FALSE(view->Seek(7));
  EXPECT_TRUE(view->Seek(1));
  EXPECT_EQ(view->Write(Bytes("x")), 0u);
  EXPECT_EQ(bytes, "abcdef");
  EXPECT_EQ(view->Tell(), 1);
}

TEST(Stream, ComparesWhateverTheBlockSizes) {
  const auto compare = [](std::string_view a, std::string_view b) {
    return PipeOf(a, {.blockSize = 2})->Compare(PipeOf(b, {.blockSize = 3}));
  };
  EXPECT_EQ(compare("abcdefg", "abcdefg"), 0);
  EXPECT_LT(compare("abcz", "abda"), 0);
  EXPECT_LT(compare("ab", "abc"), 0);
  EXPECT_GT(compare("abc", "ab"), 0);
}

TEST(Stream, ReadsToTheEndWithAndWithoutALength) {
  const std::string data = MixedData(2 * kDefaultBlockSize);
  EXPECT_EQ(Text(ReadAll(PipeOf(data, {.maxRead = 1000})).value()), data);
  const auto memory = StreamOf(data);
  memory->Seek(100);
  std::vector<uint8_t> rest{1, 2, 3};
  EXPECT_TRUE(memory->ReadToEnd(rest));
  EXPECT_EQ(Text(rest), data.substr(100));
}

TEST(Stream, DoesNotTrustAClaimedLength) {
  std::vector<uint8_t> data;
  EXPECT_FALSE(MakeObject<CEmbeddedStream>(PipeOf("abc"), 0, int64_t{1} << 50)->ReadToEnd(data));
  EXPECT_EQ(Text(data), "abc");
}

TEST(Stream, AFailedReadFailsTheCopyThroughEveryWrapper) {
  const auto failing = [](std::string_view data = "6162") { return PipeOf(data, {.failsAtEnd = true}); };
  const auto compound = MakeObject<CCompoundStream>();
  compound->Append(failing());
  compound->Append(StreamOf("next"));
  const CStreamPtr sources[] = {
      failing(),
      compound,
      MakeObject<CBufferedInputStream>(failing()),
      MakeObject<CCachedInputStream>(failing()),
      MakeObject<CEmbeddedStream>(failing(), 0, 100),
      MakeObject<CDelegateFilter>(failing()),
      MakeObject<CInvertDecodeFilter>(failing()),
      MakeObject<CASCIIHexDecodeFilter>(failing()),
      MakeObject<CFlateDecodeFilter>(failing(Encode<CFlateEncodeFilter>(MixedData(1000)).substr(0, 50))),
  };
  for (const CStreamPtr& source : sources) EXPECT_FALSE(StreamOf()->CopyFrom(source)) << &source - sources;
}

TEST(MemoryStream, SeekingPastTheEndExtendsWithZeros) {
  for (const CStreamPtr& stream : {CStreamPtr(StreamOf()), CStreamPtr(MakeObject<CBufferStream>())}) {
    { const std::vector<char> dirty(65536, 'x'); }  // so that the stream may grow into memory that is not clear
    stream->WriteAll(Bytes("abc"));
    ASSERT_TRUE(stream->Seek(30000));
    EXPECT_EQ(Take(stream, 1), "");
    EXPECT_TRUE(stream->Seek(-10));
    EXPECT_EQ(stream->Tell(), 29990);
    EXPECT_FALSE(stream->Seek(int64_t{1} << 60));
    EXPECT_FALSE(stream->Skip(kCopyAll));
    EXPECT_EQ(Text(ReadAll(stream).value()), "abc" + std::string(29997, '\0'));
  }
}

// Growth that the system refuses ends the work with the out-of-memory error rather than cutting short what is written,
// such as the output of an encoder, whose writer might keep the beginning as if it were whole; so does a seek past the
// end of a buffer stream, which fills the bytes up to there. The system's limit is set in a child process.
TEST(MemoryStream, ThrowsTheOutOfMemoryErrorWhereTheSystemRefusesToLetItGrow) {
  const std::string block(size_t{1} << 20, 'x');
  enum class Growth { Write, Seek };
  const auto growUnderLimit = [&block](const CStreamPtr& output, Growth growth) {
    if (!LeaveLittleAddressSpace(rlim_t{32} << 20)) _exit(3);
    try {
      for (int i = 1; i <= 256; ++i) {
        if (growth == Growth::Write && output->Write(Bytes(block)) != block.size()) _exit(2);
        if (growth == Growth::Seek && !output->Seek(int64_t{i} << 20)) _exit(2);
      }
    } catch (const IError& error) {
      _exit(error.GetCode() == ZEB_ERROR_MEMORY_ALLOCATE && output->HasWriteFailed() ? 0 : 1);
    }
    _exit(4);
  };
  const CRefusedAllocationsFail refusedAllocationsFail;
  EXPECT_EXIT(growUnderLimit(StreamOf(), Growth::Write), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(growUnderLimit(MakeObject<CBufferStream>(), Growth::Write), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(growUnderLimit(MakeObject<CBufferStream>(), Growth::Seek), testing::ExitedWithCode(0), "");
}

// Room to grow into is asked for on top of what a write needs; where the system refuses twice the content, a quarter
// more is asked for, so that the writes that follow do not copy the content each time, and where it refuses that too
// but would give what the write needs, the write succeeds.
TEST(MemoryStream, GrowsByWhatAWriteNeedsWhereTheSystemRefusesToDoubleIt) {
  const auto growUnderLimit = [](rlim_t room, bool hasRoomToGrow) {
    const std::string head(size_t{24} << 20, 'h');
    const std::string tail(size_t{1} << 20, 't');
    const auto output = StreamOf();
    if (output->Write(Bytes(head)) != head.size()) _exit(5);
    if (!LeaveLittleAddressSpace(room)) _exit(3);
    try {
      if (output->Write(Bytes(tail)) != tail.size()) _exit(2);
    } catch (const IError&) {
      _exit(1);
    }
    const std::span<const uint8_t> bytes = output->GetBytes();
    if (!(bytes.size() == head.size() + tail.size() && bytes.front() == 'h' && bytes.back() == 't' &&
          bytes[head.size() - 1] == 'h' && bytes[head.size()] == 't')) {
      _exit(4);
    }
    if (!hasRoomToGrow) _exit(0);
    if (output->Write(Bytes(tail)) != tail.size()) _exit(2);
    _exit(output->GetBytes().data() == bytes.data() ? 0 : 6);
  };
  const CRefusedAllocationsFail refusedAllocationsFail;
  // Twice the content, 48 MiB, is beyond what is left in both; a quarter more, 30 MiB, only beyond the second; the
  // content and the tail, 25 MiB, in neither.
  EXPECT_EXIT(growUnderLimit(rlim_t{32} << 20, true), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(growUnderLimit(rlim_t{28} << 20, false), testing::ExitedWithCode(0), "");
}

// The content is held in one block, which may not pass the allocation cap, 2 GiB: room to grow into stops there, and
// a content that would pass it asks the system for nothing, whatever the system would grant.
TEST(MemoryStream, AsksForRoomWithinTheAllocationCapOnly) {
  constexpr size_t kCap = kMaxAllocation;
  constexpr size_t kMiB = size_t{1} << 20;
  const struct {
    size_t size;
    size_t capacity;
    std::array<size_t, 3> steps;
  } cases[] = {
      {100, 0, {256, 100, 0}},
      {5000, 4096, {8192, 5120, 5000}},
      {1536 * kMiB + 1, 1536 * kMiB, {kCap, 1920 * kMiB, 1536 * kMiB + 1}},
      {1800 * kMiB, 1700 * kMiB, {kCap, 1800 * kMiB, 0}},
      {kCap, 1900 * kMiB, {kCap, 0, 0}},
      {kCap + 1, 1024 * kMiB, {0, 0, 0}},
      {SIZE_MAX, 0, {0, 0, 0}},
  };
  for (const auto& [size, capacity, steps] : cases) {
    EXPECT_EQ(CMemoryStream::GetGrowthSteps(size, capacity), steps) << size << " in " << capacity;
  }
}

// A write or a seek that would take the content past the cap is refused before anything is asked of the system or
// copied: the stream keeps its content, size and position, and the write is noted as failed, not as memory that ran
// out. The data written lie in address space that may not be touched, and no more than that is reserved.
TEST(MemoryStream, RefusesContentBeyondTheAllocationCapAsItWas) {
  const size_t length = kMaxAllocation;
  void* const region = mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(region, MAP_FAILED);
  const auto memory = StreamOf("abc");
  const CStreamPtr buffer = MakeObject<CBufferStream>(std::vector<uint8_t>{'a', 'b', 'c'});
  for (const CStreamPtr& stream : {CStreamPtr(memory), buffer}) {
    ASSERT_TRUE(stream->Seek(1));
    try {
      EXPECT_EQ(stream->Write(std::span(static_cast<const uint8_t*>(region), length)), 0u);
    } catch (const IError& error) {
      ADD_FAILURE() << "A write beyond the cap was reported as error " << error.GetCode();
    }
    EXPECT_TRUE(stream->HasWriteFailed());
    EXPECT_FALSE(stream->Seek(static_cast<int64_t>(kMaxAllocation) + 1));
    EXPECT_EQ(stream->Tell(), 1);
    EXPECT_EQ(stream->GetLength(), 3);
  }
  munmap(region, length);
  EXPECT_FALSE(memory->HasRunOutOfMemory());
  EXPECT_EQ(Text(memory->GetBytes()), "abc");
}

TEST(MemoryStream, DuplicatesShareTheContentButNotThePosition) {
  auto stream = StreamOf("head ");
  const CStreamPtr duplicate = stream->Duplicate()->Duplicate();
  const std::string data = MixedData(20000) + "endstream";
  stream->Skip(kToEnd);
  stream->WriteAll(Bytes(data));
  EXPECT_EQ(stream->Find("endstream"), 20005);
  EXPECT_EQ(stream->Find("endstream\0"s), -1);
  EXPECT_EQ(stream->Find(""), -1);
  stream.Release();
  EXPECT_EQ(Drain(duplicate), "head " + data);
}

TEST(CompoundStream, SeparatesInsertsAndSeeks) {
  const auto stream = MakeObject<CCompoundStream>(" ");
  EXPECT_FALSE(stream->IsValid());
  EXPECT_FALSE(stream->Append(nullptr));
  stream->Append(StreamOf("bb"));
  stream->Append(StreamOf("ddd"));
  EXPECT_TRUE(stream->Append(StreamOf("a"), 0));
  EXPECT_TRUE(stream->Append(StreamOf("c"), 2));
  EXPECT_FALSE(stream->Append(StreamOf("x"), 4));
  EXPECT_EQ(stream->GetLength(), 10);
  stream->Append(PipeOf("eeee", {.canReset = true}));
  stream->Append(StreamOf("f"));
  EXPECT_EQ(stream->GetLength(), kUnknownLength);

  const std::string content = "a bb c ddd eeee f";
  EXPECT_EQ(Drain(stream), content);
  for (const size_t position : {16, 8, 3, 0, 17, 13}) {
    ASSERT_TRUE(stream->Seek(position)) << position;
    EXPECT_EQ(Take(stream, 2), content.substr(position, 2));
  }
  EXPECT_FALSE(stream->Seek(18));
}

TEST(CompoundStream, SkipsWithinAPartOnlyWhatThatPartCanSkip) {
  const auto stream = MakeObject<CCompoundStream>(" ");
  stream->Append(StreamOf("abc"));
  stream->Append(StreamOf("def"));
  ASSERT_TRUE(stream->Skip(6));
  EXPECT_TRUE(stream->Skip(-2));
  EXPECT_EQ(Take(stream, 2), "de");
  EXPECT_FALSE(stream->Skip(-3));
  EXPECT_EQ(stream->Tell(), 6);
  EXPECT_TRUE(stream->Skip(1) && stream->Tell() == 7);
  EXPECT_FALSE(stream->Skip(1));

  // A part that claims more than it holds cannot skip into the missing bytes.
  const auto short_ = MakeObject<CCompoundStream>();
  short_->Append(MakeObject<CCachedInputStream>(MakeObject<CEmbeddedStream>(PipeOf("abc"), 0, 100)));
  EXPECT_EQ(short_->GetLength(), 100);
  EXPECT_FALSE(short_->Skip(10));
  EXPECT_EQ(short_->Tell(), 0);
}

TEST(EmbeddedStream, IsCutAtTheEndOfItsSource) {
  const auto source = StreamOf("0123456789");
  const struct {
    int64_t offset, length;
    std::string_view content;
  } cases[] = {{2, 3, "234"}, {7, 50, "789"}, {7, 0, "789"}, {7, -1, "789"}, {11, 5, ""}, {11, 0, ""}, {-3, 5, ""}};
  for (const auto& [offset, length, content] : cases) {
    const auto window = MakeObject<CEmbeddedStream>(source, offset, length);
    EXPECT_EQ(window->GetLength(), std::ssize(content));
    EXPECT_EQ(Drain(window, 2), content);
  }
  EXPECT_EQ(source->GetLength(), 10);
}

TEST(EmbeddedStream, SeeksWritesAndFailsWhereItsSourceCannotGo) {
  const auto source = StreamOf("0123");
  const auto window = MakeObject<CEmbeddedStream>(source, 2, 0);
  EXPECT_TRUE(window->Seek(-1) && window->WriteAll(Bytes("abc")));
  EXPECT_EQ(ContentOf(source), "012abc");
  EXPECT_TRUE(window->Seek(500));
  EXPECT_EQ(window->Tell(), 4);

  uint8_t byte[1];
  EXPECT_EQ(MakeObject<CEmbeddedStream>(PipeOf("0123"), 2, 2)->ReadSome(byte), kReadFailed);
}

TEST(DelegateFilter, CursorsDoNotDisturbEachOther) {
  const auto first = MakeObject<CDelegateFilter>(StreamOf("0123456789"), u"name");
  const CStreamPtr second = first->Duplicate();
  second->Seek(5);
  EXPECT_EQ(Take(first, 2), "01");
  EXPECT_EQ(Take(second, 2), "56");
  EXPECT_EQ(Take(first, 2), "23");
  EXPECT_EQ(first->GetFileName(), u"name");
  EXPECT_TRUE(second->GetFileName().empty());
}

TEST(DecodeFilter, SeeksByDecoding) {
  const auto filter = MakeObject<CASCIIHexDecodeFilter>(StreamOf("61626364>"));
  EXPECT_TRUE(filter->Seek(2));
  EXPECT_EQ(Take(filter, 1), "c");
  EXPECT_TRUE(filter->Seek(1));
  EXPECT_EQ(Take(filter, 1), "b");
  EXPECT_FALSE(filter->Seek(5));
  EXPECT_TRUE(filter->IsEndOfData());
  EXPECT_EQ(filter->Write(Bytes("x")), 0u);
  EXPECT_FALSE(MakeObject<CASCIIHexDecodeFilter>(nullptr)->IsValid());
  EXPECT_EQ(Drain(MakeObject<CASCIIHexDecodeFilter>(nullptr)), "");
}

}  // namespace
}  // namespace ZEB
