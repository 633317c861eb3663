// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <array>
#include <latch>
#include <random>
#include <thread>

#include "base/bit_writer.h"
#include "base/checked_size.h"
#include "base/trace_capture.h"
#include "streams/embedded_stream.h"
#include "streams/file_stream.h"
#include "streams/filters/ascii85.h"
#include "streams/filters/ascii_hex.h"
#include "streams/filters/base64.h"
#include "streams/filters/ccitt_fax.h"
#include "streams/filters/dct.h"
#include "streams/filters/flate.h"
#include "streams/filters/invert.h"
#include "streams/filters/jbig2.h"
#include "streams/filters/jpx.h"
#include "streams/filters/lzw.h"
#include "streams/filters/prediction.h"
#include "streams/filters/run_length.h"
#include "streams/test_streams.h"
#include "streams/text_output_stream.h"
#include "support/command.h"
#include "support/error_collector.h"
#include "support/heap.h"

namespace ZEB {
namespace {

using namespace Support;
using namespace std::string_literals;
using namespace std::string_view_literals;

// Evaluates an expression of the bytes `d`.
std::string Python(const std::string& expression, std::string_view input) {
  return OutputOf(
      "/usr/bin/python3 -c 'import sys, zlib, base64, itertools; d = sys.stdin.buffer.read(); "
      "sys.stdout.buffer.write(" +
          expression + ")'",
      input);
}

std::string DecodeWithQpdf(const std::string& dictionary, const std::string& encoded) {
  const std::string pdf =
      "%PDF-1.4\n1 0 obj <</Type/Catalog/Pages 2 0 R>> endobj\n2 0 obj <</Type/Pages/Kids[]/Count 0>> endobj\n3 0 obj "
      "<<" +
      dictionary + "/Length " + std::to_string(encoded.size()) + ">> stream\n" + encoded +
      "\nendstream endobj\ntrailer <</Root 1 0 R>>\n";
  const CTempDir dir;
  return OutputOf("qpdf --warning-exit-0 --show-object=3 --filtered-stream-data " + dir.Write("in.pdf", pdf));
}

struct SDecodeCase {
  std::string encoded;
  std::string decoded;
  std::vector<uint32_t> codes;
};

template <typename Decoder>
CObjectPtr<CDecodeFilter> MakeDecoder(CStreamPtr source, IErrorContext* errors) {
  if constexpr (std::is_same_v<Decoder, CLZWDecodeFilter>) {
    return MakeObject<Decoder>(source, CLZWParameters{}, errors);
  } else {
    return MakeObject<Decoder>(source, errors);
  }
}

// In blocks, again after a reset in the middle, and a byte at a time from a source that gives no more.
template <typename Decoder>
void ExpectDecoding(std::initializer_list<SDecodeCase> cases) {
  for (const auto& [encoded, decoded, codes] : cases) {
    SCOPED_TRACE(testing::PrintToString(encoded.substr(0, 40)));
    CErrorCollector errors;
    const auto filter = MakeDecoder<Decoder>(StreamOf(encoded), &errors);
    EXPECT_TRUE(Drain(filter) == decoded);
    EXPECT_EQ(errors.Codes(), codes);
    EXPECT_EQ(filter->Tell(), std::ssize(decoded));
    EXPECT_TRUE(filter->Seek(decoded.size() / 2) && filter->Reset());
    EXPECT_TRUE(Drain(filter) == decoded);
    EXPECT_TRUE(Drain(MakeDecoder<Decoder>(PipeOf(encoded, {.maxRead = 1, .canReset = true}), nullptr), 1) == decoded);
  }
}

template <typename Decoder>
std::string RestAfterEndMark(std::string_view data) {
  Decoder filter(StreamOf(data));
  uint8_t byte[1];
  filter.OnRead(byte);
  return filter.SkipToEnd() ? Drain(&filter.GetBufferedSource()) : "(no mark)";
}

const std::string kData = MixedData(150001);

int Occurrences(std::string_view text, std::string_view part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

TEST(Flate, AgreesWithPython) {
  ExpectDecoding<CFlateDecodeFilter>({{Python("zlib.compress(d)", kData) + "trailing", kData}, {"", ""}});
  EXPECT_TRUE(Python("zlib.decompress(d)", Encode<CFlateEncodeFilter>(kData)) == kData);
  const std::string raw = Encode<CFlateEncodeFilter>(kData, nullptr, FlateFormat::Raw);
  EXPECT_TRUE(Python("zlib.decompress(d, -15)", raw) == kData);
  EXPECT_TRUE(Drain(MakeObject<CFlateDecodeFilter>(StreamOf(raw), nullptr, FlateFormat::Raw)) == kData);
  EXPECT_EQ(Encode<CFlateEncodeFilter>(""), "\x78\x9C\x03\0\0\0\0\x01"s);
  EXPECT_EQ(Encode<CFlateEncodeFilter>("", nullptr, FlateFormat::Zlib, FlateLevel::Fast), "\x78\x01\x03\0\0\0\0\x01"s);
}

// zlib's work areas pass from stream to stream of a thread: every stream still compresses as with fresh memory, also
// when several are open at once or one ends on another thread than the one it began on.
TEST(Flate, CompressesEveryStreamAsZlibDoesAlone) {
  struct SCase {
    std::string data;
    FlateLevel level;
    std::string expected;
  };
  const std::string runs = std::string(100000, 'a') + MixedData(5000, 2);
  std::vector<SCase> cases = {{kData, FlateLevel::Default, ""},
                              {kData, FlateLevel::Fast, ""},
                              {runs, FlateLevel::Default, ""},
                              {MixedData(3000, 3), FlateLevel::Default, ""}};
  for (SCase& each : cases) {
    const char* level = each.level == FlateLevel::Fast ? "1" : "-1";
    each.expected = Python(
        "(lambda c: c.compress(d) + c.flush())(zlib.compressobj(" + std::string(level) + ", 8, 15, 9))", each.data);
  }
  for (int round = 0; round < 2; ++round) {
    for (const SCase& each : cases) {
      EXPECT_TRUE(Encode<CFlateEncodeFilter>(each.data, nullptr, FlateFormat::Zlib, each.level) == each.expected);
      EXPECT_TRUE(Drain(MakeObject<CFlateDecodeFilter>(StreamOf(each.expected))) == each.data);
    }
  }

  // Open together, with a decoder between them, each written in pieces by turns.
  std::vector<CObjectPtr<CMemoryStream>> targets;
  std::vector<CStreamPtr> encoders;
  for (const SCase& each : cases) {
    targets.push_back(StreamOf());
    encoders.push_back(MakeObject<CFlateEncodeFilter>(targets.back(), nullptr, FlateFormat::Zlib, each.level));
    const auto decoder = MakeObject<CFlateDecodeFilter>(StreamOf(cases[0].expected));
    EXPECT_TRUE(Drain(decoder, 1000).substr(0, 1000) == kData.substr(0, 1000));
  }
  constexpr size_t kPiece = 7000;
  for (size_t offset = 0; offset < kData.size() + kPiece; offset += kPiece) {
    for (size_t i = 0; i < cases.size(); ++i) {
      const std::string_view data = cases[i].data;
      if (offset < data.size()) {
        EXPECT_TRUE(encoders[i]->WriteAll(Bytes(data.substr(offset, kPiece))));
      }
    }
  }
  // Two end on another thread, which began none.
  std::thread([&] {
    encoders[0].Release();
    encoders[2].Release();
  }).join();
  encoders.clear();
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_TRUE(ContentOf(targets[i]) == cases[i].expected) << i;

  // One that another thread began, and that ends here after that thread has gone.
  const auto target = StreamOf();
  CStreamPtr encoder;
  std::thread([&] { encoder = MakeObject<CFlateEncodeFilter>(target); }).join();
  EXPECT_TRUE(encoder->WriteAll(Bytes(kData)));
  encoder.Release();
  EXPECT_TRUE(ContentOf(target) == cases[0].expected);
}

// The heap grows a little with each thread that it serves, less than one deflater's areas in all.
constexpr int64_t kHeapNoise = 256 * 1024;

// What threads keep of zlib's memory for their next streams stays small, however many streams a thread has open and
// however many threads have compressed, and is given back when a thread ends.
TEST(Flate, KeepsLittleMemoryForLaterStreams) {
  const std::optional<int64_t> start = HeapInUse();
  ASSERT_TRUE(start) << "the heap does not report what it holds";

  std::thread([] {
    const int64_t before = *HeapInUse();
    std::vector<CStreamPtr> streams;
    for (int i = 0; i < 3; ++i) {
      streams.push_back(MakeObject<CFlateEncodeFilter>(StreamOf()));
      EXPECT_TRUE(streams.back()->WriteAll(Bytes(kData)));
      streams.push_back(MakeObject<CFlateDecodeFilter>(StreamOf(Encode<CFlateEncodeFilter>(kData.substr(0, 100)))));
      EXPECT_EQ(Drain(streams.back()).size(), 100u);
    }
    streams.clear();
    // A deflater's areas and an inflater's, not those of all three of each.
    EXPECT_LT(*HeapInUse() - before, 600 * 1024);
  }).join();
  EXPECT_LT(*HeapInUse() - *start, kHeapNoise);

  constexpr int kThreads = 40;
  std::latch compressed(kThreads + 1);
  std::latch measured(1);
  std::vector<std::jthread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      EXPECT_FALSE(Encode<CFlateEncodeFilter>(kData.substr(0, 1000)).empty());
      compressed.arrive_and_wait();
      measured.wait();
    });
  }
  compressed.arrive_and_wait();
  // Less than the areas of the deflaters of half the threads.
  EXPECT_LT(*HeapInUse() - *start, kThreads / 2 * 390 * 1024);
  measured.count_down();
  threads.clear();
  EXPECT_LT(*HeapInUse() - *start, kHeapNoise);
}

// Streams that a thread's last destructors end or begin, after the thread has given back what it kept, still
// compress whole and leave nothing behind.
TEST(Flate, CompressesInTheLastDestructorsOfAThread) {
  struct SLate {
    CStreamPtr open;
    CObjectPtr<CMemoryStream> begunLate;
    ~SLate() {
      open.Release();
      CStreamPtr encoder = MakeObject<CFlateEncodeFilter>(begunLate);
      EXPECT_TRUE(encoder->WriteAll(Bytes(kData)));
    }
  };
  const std::string expected = Encode<CFlateEncodeFilter>(kData);
  const std::optional<int64_t> before = HeapInUse();
  const auto endedLate = StreamOf();
  const auto begunLate = StreamOf();
  std::thread([&] {
    // Constructed before the thread first keeps areas, so destroyed after it has given them back.
    thread_local SLate late;
    late.open = MakeObject<CFlateEncodeFilter>(endedLate);
    late.begunLate = begunLate;
    EXPECT_TRUE(Encode<CFlateEncodeFilter>(kData) == expected);
    EXPECT_TRUE(late.open->WriteAll(Bytes(kData)));
  }).join();
  EXPECT_TRUE(ContentOf(endedLate) == expected);
  EXPECT_TRUE(ContentOf(begunLate) == expected);
  if (before) {
    EXPECT_LT(*HeapInUse() - *before, kHeapNoise);
  }
}

// A deflater whose memory the system refuses ends the work with the memory error, where it was taken for a filter
// that could not be made and the stream went out unencoded, reported as damage. In a child process, on a thread of
// its own (which keeps no areas of zlib), the system leaves room for the filter's buffer and zlib's state but not for
// all of zlib's areas. With the C library's heap, the heap is filled with blocks of 16 KiB until the system refuses
// more, and the last two are given back: no room is left for the window of 64 KiB. Where the limit refuses no block
// of some KiB, it leaves 64 KiB, for the few pages that the sanitizer's runtime maps as the thread runs, and so no
// room for the hash table of 128 KiB. Where the limit counts only the heap's blocks, it leaves room for the two blocks
// that are given back.
TEST(Flate, ThrowsTheOutOfMemoryErrorWhereADeflaterGetsNoMemory) {
  const auto target = StreamOf();
  const auto encodeUnderLimit = [&target] {
    std::thread([&target] {
      constexpr size_t kBlock = 16 * 1024;
      const rlim_t room = kLimitCountsOnlyHeapBlocks ? 2 * kBlock : kLimitRefusesSmallBlocks ? 0 : 64 * 1024;
      if (target->GetBlockSize() > 8192 || !LeaveLittleAddressSpace(room)) _exit(3);
      if (kLimitRefusesSmallBlocks) {
        void* blocks = nullptr;
        while (void* block = std::malloc(kBlock)) {
          *static_cast<void**>(block) = blocks;
          blocks = block;
        }
        for (int i = 0; i < 2; ++i) std::free(std::exchange(blocks, *static_cast<void**>(blocks)));
      }
      try {
        MakeObject<CFlateEncodeFilter>(target);
      } catch (const IError& error) {
        _exit(error.GetCode() == ZEB_ERROR_MEMORY_ALLOCATE ? 0 : 1);
      } catch (const std::bad_alloc&) {
        _exit(4);
      }
      _exit(2);
    }).join();
  };
  const CRefusedAllocationsFail refusedAllocationsFail;
  EXPECT_EXIT(encodeUnderLimit(), testing::ExitedWithCode(0), "");
}

// Whether Flate data that just stop are cut short is found on a copy of zlib's state: a copy that gets no memory ends
// the work with the memory error, where the data were reported as cut short. In a child process, on a thread of its
// own (which keeps no areas of zlib, and has not asked before), the allocator refuses blocks of a KiB, too little for
// the copy's state and window.
TEST(Flate, ThrowsTheOutOfMemoryErrorWhereTheCopyThatFindsTheEndGetsNoMemory) {
  const std::string data(kData.substr(0, 5000));
  const std::string encoded = Encode<CFlateEncodeFilter>(data);
  const std::string cutShort = encoded.substr(0, encoded.size() - 10);
  const auto cutShortDecoder = MakeObject<CFlateDecodeFilter>(StreamOf(cutShort));
  ASSERT_TRUE(data.starts_with(Drain(cutShortDecoder)));
  ASSERT_TRUE(cutShortDecoder->IsCutShort());
  const auto askUnderLimit = [&cutShort, &data] {
    std::thread([&cutShort, &data] {
      const auto decoder = MakeObject<CFlateDecodeFilter>(StreamOf(cutShort));
      if (!data.starts_with(Drain(decoder)) || !RefuseSmallBlocks()) _exit(3);
      try {
        _exit(decoder->IsCutShort() ? 2 : 5);
      } catch (const IError& error) {
        _exit(error.GetCode() == ZEB_ERROR_MEMORY_ALLOCATE ? 0 : 1);
      } catch (const std::bad_alloc&) {
        _exit(4);
      }
    }).join();
  };
  const CRefusedAllocationsFail refusedAllocationsFail;
  const CSmallBlocksRefusable smallBlocksRefusable;
  EXPECT_EXIT(askUnderLimit(), testing::ExitedWithCode(0), "");
}

// A thread keeps the areas of zlib that a filter gives back for the next one without asking the heap for more, so a
// filter that ends where memory has run out gives them back all the same. In a child process, on a thread of its own
// (which keeps no areas of zlib, and has not asked before), the allocator refuses every block once the decoder has
// begun.
TEST(Flate, GivesItsAreasBackWhereNoMemoryIsLeft) {
  const std::string data(kData.substr(0, 5000));
  const std::string encoded = Encode<CFlateEncodeFilter>(data);
  const auto decodeThenRelease = [&encoded, &data] {
    std::thread([&encoded, &data] {
      auto decoder = MakeObject<CFlateDecodeFilter>(StreamOf(encoded));
      std::array<uint8_t, 16> begun;
      if (decoder->ReadSome(begun) != begun.size() || !data.starts_with(std::string(begun.begin(), begun.end())) ||
          !RefuseSmallBlocks())
        _exit(3);
      while (void* block = std::malloc(16)) *static_cast<volatile char*>(block) = 0;
      decoder = nullptr;
      _exit(0);
    }).join();
  };
  const CRefusedAllocationsFail refusedAllocationsFail;
  const CSmallBlocksRefusable smallBlocksRefusable;
  EXPECT_EXIT(decodeThenRelease(), testing::ExitedWithCode(0), "");
}

// A target that the system refuses memory once `isRefusing` is set, as a memory stream throws where it cannot grow.
class CRefusingStream final : public CMemoryStream {
 public:
  bool isRefusing = false;

  size_t Write(std::span<const uint8_t> data) override {
    if (isRefusing) GetOutOfMemoryError().Throw();
    return CMemoryStream::Write(data);
  }
};

// Memory that the target is refused while the encoder ends its data is no fault of the data: the encoder reports no
// Flate error and tells its caller that memory ran out, which passes on the out-of-memory error.
TEST(Flate, TellsOfMemoryThatRanOutWhileItEndsTheData) {
  CErrorCollector errors;
  const auto target = MakeObject<CRefusingStream>();
  const auto encoder = MakeObject<CFlateEncodeFilter>(target, &errors);
  std::mt19937 noise(7);
  std::string data(4000, '\0');
  for (char& byte : data) byte = static_cast<char>(noise());
  ASSERT_TRUE(encoder->WriteAll(Bytes(data)));
  target->isRefusing = true;
  EXPECT_FALSE(encoder->Finish());
  EXPECT_TRUE(encoder->HasRunOutOfMemory());
  EXPECT_TRUE(errors.Codes().empty()) << errors.Codes().front();
}

// An encoder whose data could not be ended tells so as it is destroyed, to a context whose report may itself fail, as
// where memory has run out: the destruction goes on.
TEST(Flate, IsDestroyedWhereTheReportOfDataNotEndedFails) {
  class CRefusingContext final : public CBasicErrorContext {
   public:
    CRefusingContext() : CBasicErrorContext(nullptr) {}
    int m_reports = 0;
    void OnReportError(CContextError&) override {
      ++m_reports;
      throw std::bad_alloc();
    }
  };
  CRefusingContext context;
  const auto target = MakeObject<CRefusingStream>();
  {
    const auto encoder = MakeObject<CFlateEncodeFilter>(target, &context);
    // More than the encoder's buffer holds, so that its data end only as they reach the target.
    std::mt19937 noise(7);
    std::string data(size_t{1} << 18, '\0');
    for (char& byte : data) byte = static_cast<char>(noise());
    ASSERT_TRUE(encoder->WriteAll(Bytes(data)));
    target->isRefusing = true;
    EXPECT_FALSE(encoder->Finish());
  }
  EXPECT_EQ(context.m_reports, 1);
}

// Decoders opened together, as the parts of one page's content are, hold zlib's state and an input buffer only while
// each is read, and read the same again after a reset; what was left behind the end mark is still known.
TEST(Flate, HoldsItsStateOnlyWhileItReads) {
  constexpr int kDecoders = 2000;
  const std::string data(kData.substr(0, 60));
  const std::string encoded = Encode<CFlateEncodeFilter>(data) + "endstream";
  const std::optional<int64_t> before = HeapInUse();
  ASSERT_TRUE(before) << "the heap does not report what it holds";
  std::vector<CObjectPtr<CFlateDecodeFilter>> decoders;
  for (int i = 0; i < kDecoders; ++i) decoders.push_back(MakeObject<CFlateDecodeFilter>(StreamOf(encoded)));
  for (const auto& decoder : decoders) ASSERT_TRUE(Drain(decoder) == data);
  // The sources, the decoders and their zlib fields: far less than the 15 KiB of a buffer and an inflater each.
  EXPECT_LT(*HeapInUse() - *before, kDecoders * 2 * 1024);
  for (const auto& decoder : decoders) {
    EXPECT_EQ(decoder->GetConsumedSize(), static_cast<int64_t>(encoded.size() - 9));
    EXPECT_FALSE(decoder->IsCutShort());
    ASSERT_TRUE(decoder->Reset());
    ASSERT_TRUE(Drain(decoder) == data);
  }
}

// Decoders over sources shorter than a block, opened together as the parts of a page's content are, take no buffer
// larger than the source, and LZW holds its tables only while it reads; each reads its source whole.
TEST(BufferedDecoders, TakeNoMoreRoomThanASmallSourceNeeds) {
  constexpr int kDecoders = 2000;
  using MakeDecoder = CStreamPtr (*)(CStreamPtr);
  const std::pair<std::string, MakeDecoder> cases[] = {
      {"48656C6C6F>", [](CStreamPtr source) -> CStreamPtr { return MakeObject<CASCIIHexDecodeFilter>(source); }},
      {"87cURDZ~>", [](CStreamPtr source) -> CStreamPtr { return MakeObject<CASCII85DecodeFilter>(source); }},
      {"\x04Hello\x80"s, [](CStreamPtr source) -> CStreamPtr { return MakeObject<CRunLengthDecodeFilter>(source); }},
      {"\x80\x12\x0C\xA6\xC3\x61\xBE\x02",
       [](CStreamPtr source) -> CStreamPtr { return MakeObject<CLZWDecodeFilter>(source); }},
  };
  for (const auto& [encoded, make] : cases) {
    SCOPED_TRACE(encoded);
    const std::optional<int64_t> before = HeapInUse();
    ASSERT_TRUE(before) << "the heap does not report what it holds";
    std::vector<CStreamPtr> decoders;
    for (int i = 0; i < kDecoders; ++i) decoders.push_back(make(StreamOf(encoded)));
    for (const CStreamPtr& decoder : decoders) ASSERT_EQ(Drain(decoder), "Hello");
    // A quarter of the block of 8 KiB that each took, beside the 20 KiB of tables of LZW.
    EXPECT_LT(*HeapInUse() - *before, kDecoders * 2 * 1024);
    for (const CStreamPtr& decoder : decoders) {
      ASSERT_TRUE(decoder->Reset());
      ASSERT_EQ(Drain(decoder), "Hello");
    }
  }
}

TEST(Flate, DeliversAllThatTruncatedDataHold) {
  const std::string encoded = Encode<CFlateEncodeFilter>(std::string(100000, 'a'));
  for (const size_t size : {30, 31, 60}) {
    const std::string cut = encoded.substr(0, size);
    ExpectDecoding<CFlateDecodeFilter>({{cut, Python("zlib.decompressobj().decompress(d)", cut)}});
  }
}

TEST(Flate, ResumesAtAFlushPointOrReportsTheDamage) {
  const std::string start = "\x78\x9C\0\x02\0\xFD\xFFhi\x07"s;
  CErrorCollector errors;
  const auto filter = MakeObject<CFlateDecodeFilter>(StreamOf(start + "junk\0\0\xFF\xFF\0\x02\0\xFD\xFFyo"s), &errors);
  EXPECT_EQ(Drain(filter), "hiyo");
  EXPECT_EQ(Text(ReadAll(filter).value()), "hiyo");
  EXPECT_TRUE(errors.Codes().empty());

  ExpectDecoding<CFlateDecodeFilter>({
      {start + "junk", "hi", {FLATE_ERROR_5}},
      {start + std::string(10000, 'x'), "hi", {FLATE_ERROR_5, 0x8A117FFE}},
      {"\x78\xBB\0\0\0\x01\x03\0"s, ""},
  });
}

TEST(Flate, FailsWithoutAStreamToWorkOn) {
  CErrorCollector errors;
  uint8_t byte[1];
  const auto decoder = MakeObject<CFlateDecodeFilter>(nullptr, &errors);
  EXPECT_FALSE(decoder->IsValid());
  EXPECT_EQ(decoder->ReadSome(byte), kReadFailed);
  EXPECT_EQ(decoder->ReadSome({}), 0u);
  const auto encoder = MakeObject<CFlateEncodeFilter>(nullptr, &errors);
  EXPECT_FALSE(encoder->IsValid());
  EXPECT_EQ(encoder->Write(Bytes("data")), 0u);
  EXPECT_EQ(encoder->Write({}), 0u);
  EXPECT_EQ(errors.Codes(), std::vector<uint32_t>{0x8A117FFE});
  const CStreamPtr unusable = MakeObject<CASCIIHexDecodeFilter>(nullptr);
  EXPECT_FALSE(MakeObject<CFlateDecodeFilter>(unusable)->IsValid());
  EXPECT_FALSE(MakeObject<CFlateEncodeFilter>(unusable)->IsValid());
}

TEST(AsciiHex, DecodesAndEncodes) {
  ExpectDecoding<CASCIIHexDecodeFilter>({
      {Python("d.hex(chr(10), 30).encode()", kData), kData},
      {"4a6 >41", "\x4A\x60"},
      {"4a6", "\x4A"},
      {"414G41", "A", {ZEB_ERROR_ASCIIHEX_CHAR}},
  });
  EXPECT_TRUE(DecodeWithQpdf("/Filter/ASCIIHexDecode", Encode<CASCIIHexEncodeFilter>(kData)) == kData);
  EXPECT_EQ(Encode<CASCIIHexEncodeFilter>(std::string(81, '\xAA')), std::string(160, 'A') + "\nAA>");
  EXPECT_EQ(RestAfterEndMark<CASCIIHexDecodeFilter>("41xx>EI"), "EI");
  EXPECT_EQ(RestAfterEndMark<CASCIIHexDecodeFilter>("4142"), "(no mark)");
}

TEST(Ascii85, DecodesAndEncodes) {
  ExpectDecoding<CASCII85DecodeFilter>({
      {Python("base64.a85encode(d, wrapcol=70)", kData) + "~>", kData},
      {"z!!~>", "\0\0\0\0\0"s},
      {"s8W-!s8W*~>", std::string(7, '\xFF')},
      {"!~>", "", {ZEB_ERROR_ASCII85_INCOMPLETE}},
      {"87cURD_", "Hell", {ZEB_ERROR_ASCII85_EOS}},
      {"87zcyUR~>", "Hell", {ZEB_ERROR_ASCII85_Z, ZEB_ERROR_ASCII85_CHAR}},
      {"uuuu!~>", "\xFF\xFF\xFF\xFF", {ZEB_ERROR_ASCII85_OVERFLOW}},
  });
  EXPECT_TRUE(Python("base64.a85decode(d, adobe=True)", Encode<CASCII85EncodeFilter>(kData)) == kData);
  EXPECT_EQ(Encode<CASCII85EncodeFilter>("Hello, world!"), "87cURD_*#TDfTZ)+T~>");
  EXPECT_EQ(Encode<CASCII85EncodeFilter>(std::string(8, '\0')), "z!!!!!~>");
  // A last group is written out in full, never as z.
  EXPECT_EQ(Encode<CASCII85EncodeFilter>(std::string(4, '\0')), "!!!!!~>");
  EXPECT_EQ(Encode<CASCII85EncodeFilter>("\0\x01"s), "!!*~>");
  EXPECT_EQ(Encode<CASCII85EncodeFilter>(""), "~>");
  EXPECT_EQ(RestAfterEndMark<CASCII85DecodeFilter>("87cURD_~>EI"), "EI");
}

TEST(Base64, DecodesAndEncodes) {
  {
    const CTraceCapture trace;
    EXPECT_EQ(Drain(MakeObject<CBase64DecodeFilter>(StreamOf("QU J*D\nQQ=*"))), "ABCA");
    EXPECT_EQ(Occurrences(trace.Read(), "Error decoding Base64: Invalid character"), 1);
  }
  ExpectDecoding<CBase64DecodeFilter>({
      {OutputOf("base64", kData), kData},
      {"QU J*D\nQQ=QUJD", "ABCA"},
      {"QUJDQQ", "ABC"},
  });
  for (const size_t size : {1, 2, 3, 48, 49, 96, 10000}) {
    EXPECT_EQ(Encode<CBase64EncodeFilter>(kData.substr(0, size)) + '\n',
              OutputOf("base64 -w 64", kData.substr(0, size)));
  }
  EXPECT_EQ(RestAfterEndMark<CBase64DecodeFilter>("QUJDQQ==\nrest"), "rest");
}

TEST(RunLength, DecodesAndEncodes) {
  const std::string runsOfPython = Python(
      "b\"\".join(bytes([(257 - len(list(run))) % 256, byte]) for i in range(0, len(d), 128) "
      "for byte, run in itertools.groupby(d[i:i + 128]))",
      kData);
  ExpectDecoding<CRunLengthDecodeFilter>({
      {runsOfPython, kData},
      {"\x02xyz\xFEw\x80\x01xx", "xyzwww"},
      {"\x02xyz\xFE", "xyz\xFF\xFF\xFF"},
      {"\x02x", "x\xFF\xFF"},
  });
  EXPECT_TRUE(DecodeWithQpdf("/Filter/RunLengthDecode", Encode<CRunLengthEncodeFilter>(kData)) == kData);
  EXPECT_EQ(Encode<CRunLengthEncodeFilter>("xxxy"), "\xFEx\0y\x80"s);
  EXPECT_EQ(Encode<CRunLengthEncodeFilter>("wxyyyz"), "\x01wx\xFEy\0z\x80"s);
  EXPECT_EQ(Encode<CRunLengthEncodeFilter>(std::string(130, 'x')), "\x81x\xFFx\x80");
  EXPECT_EQ(RestAfterEndMark<CRunLengthDecodeFilter>("\x02x\x80\x80\xFE\x80\x80rest"), "rest");
}

TEST(Invert, ComplementsEveryByte) {
  EXPECT_EQ(Drain(MakeObject<CInvertDecodeFilter>(StreamOf("\0\xFF\x5A"s))), "\xFF\0\xA5"s);
}

TEST(Lzw, DecodesAndReportsBadCodes) {
  const std::string example = "\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01";
  ExpectDecoding<CLZWDecodeFilter>({
      {example, "-----A---B"},
      {example.substr(0, 8), "-----A---B", {ZEB_ERROR_LZW_EOS}},
      {"", "", {ZEB_ERROR_LZW_EOS}},
      {"\x80\x40\x80", "", {ZEB_ERROR_LZW_CODE}},       // Clear, then the next free code.
      {"\x80\x0B\x60\x60", "-", {ZEB_ERROR_LZW_CODE}},  // A code beyond it.
      {"\0\x83\x04\x04"s, "A"},                         // Low bit first.
  });
  EXPECT_EQ(Encode<CLZWEncodeFilter>("-----A---B"), example);
  EXPECT_EQ(Encode<CLZWEncodeFilter>(""), "\x80\x80");
}

TEST(Lzw, RefusesTheCodeAfterAFullTable) {
  CLZWCodeSpace codes({});
  CBitWriter writer;
  writer.WriteBits('x', codes.GetWidth());
  size_t count = 1;
  for (; !codes.IsFull(); ++count) {
    writer.WriteBits('x', codes.GetWidth());
    codes.TakeCode();
    codes.Widen();
  }
  writer.WriteBits(codes.GetNextCode(), codes.GetWidth());
  ExpectDecoding<CLZWDecodeFilter>({{Text(writer.TakeData()), std::string(count, 'x'), {ZEB_ERROR_LZW_CODE}}});
}

TEST(Lzw, EndsCleanlyAtEveryCodeWidth) {
  std::mt19937 random;
  std::string noise(800, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  for (const int earlyChange : {0, 1}) {
    const CLZWParameters parameters{.earlyChange = earlyChange};
    const std::string dictionary = "/Filter/LZWDecode/DecodeParms<</EarlyChange " + std::to_string(earlyChange) + ">>";
    EXPECT_TRUE(DecodeWithQpdf(dictionary, Encode<CLZWEncodeFilter>(kData, parameters)) == kData);
    for (size_t size = 240; size < noise.size(); ++size) {
      CErrorCollector errors;
      const std::string encoded = Encode<CLZWEncodeFilter>(noise.substr(0, size), parameters);
      ASSERT_TRUE(Drain(MakeObject<CLZWDecodeFilter>(StreamOf(encoded), parameters, &errors)) == noise.substr(0, size));
      ASSERT_TRUE(errors.Codes().empty()) << size;
    }
  }
}

TEST(Prediction, AgreesWithQpdf) {
  const CPredictionParameters cases[] = {
      {15, 3, 11, 8}, {10, 1, 13, 1}, {12, 2, 5, 16}, {2, 3, 7, 8},
      {2, 3, 7, 16},  {2, 1, 24, 1},  {2, 3, 8, 2},   {2, 2, 9, 4},
  };
  for (const auto& parameters : cases) {
    const auto& [predictor, colors, columns, depth] = parameters;
    const size_t rowSize = (colors * columns * depth + 7) / 8;
    std::string rows;
    for (unsigned y = 0; y < 30; ++y) {
      if (predictor != 2) rows += static_cast<char>(y * 3 % 5);
      rows += MixedData(rowSize, y);
    }
    const std::string dictionary =
        FormatA("/Filter/FlateDecode/DecodeParms<</Predictor %d/Colors %d/Columns %d/BitsPerComponent %d>>", predictor,
                colors, columns, depth);
    const std::string expected = DecodeWithQpdf(dictionary, Encode<CFlateEncodeFilter>(rows));
    const auto filter = MakeObject<CPredictionDecodeFilter>(StreamOf(rows), parameters);
    EXPECT_EQ(Drain(filter), expected) << dictionary;
    EXPECT_TRUE(filter->Seek(rowSize + 1) && filter->Reset());
    EXPECT_EQ(Drain(filter, 1), expected) << dictionary;
  }
}

TEST(Prediction, CopesWithOddRowsAndParameters) {
  const auto make = [](std::string_view data, const CPredictionParameters& parameters) {
    return MakeObject<CPredictionDecodeFilter>(StreamOf(data), parameters);
  };
  EXPECT_EQ(Drain(make("\x05xy\x02\x01", {.predictor = 12, .columns = 2})), "xyyy");
  // What cannot be decoded is traced when the filter is made and again at every read.
  const std::pair<CPredictionParameters, std::string_view> unsupported[] = {
      {{.predictor = 3}, "Unimplemented predictor function 3."},
      {{.predictor = 2, .bitsPerComponent = 3}, "PDF Predictor: Bits per component is 3."},
  };
  for (const auto& [parameters, message] : unsupported) {
    const CTraceCapture trace;
    const auto filter = make("data", parameters);
    uint8_t byte[1];
    EXPECT_EQ(filter->OnRead(byte), 0u);
    EXPECT_EQ(filter->OnRead(byte), 0u);
    EXPECT_EQ(filter->OnRead({}), 0u);
    EXPECT_EQ(Occurrences(trace.Read(), message), 3) << message;
  }
  {
    const CTraceCapture trace;
    EXPECT_EQ(Drain(make("data", {})), "");
    EXPECT_EQ(trace.Read(), "");
  }
  for (const int columns : {0, -1, INT32_MAX}) {
    const auto filter = make("data", {.predictor = 12, .colors = INT32_MAX, .columns = columns});
    EXPECT_FALSE(filter->IsValid());
    EXPECT_EQ(Drain(filter), "");
  }
}

TEST(Prediction, CompletesARowCutShortAsIfItEndedInZeros) {
  struct Case {
    CPredictionParameters parameters;
    std::string_view data;
    std::string_view row;
  };
  const Case cases[] = {
      {{.predictor = 12, .columns = 5}, "\x01\x03\x04"sv, "\x03\x07\x07\x07\x07"sv},  // Sub
      {{.predictor = 12, .columns = 5}, "\x03\xC8\x0A"sv, "\xC8\x6E\x37\x1B\x0D"sv},  // Average
      {{.predictor = 12, .columns = 5}, "\x04\x03\x04"sv, "\x03\x07\x07\x07\x07"sv},  // Paeth
      {{.predictor = 12, .columns = 5}, "\x02\x03\x04"sv, "\x03\x04\x00\x00\x00"sv},  // Up
      {{.predictor = 12, .columns = 5},
       "\x00\x01\x02\x03\x04\x05\x02\x01"sv,
       "\x01\x02\x03\x04\x05\x02\x02\x03\x04\x05"sv},
      {{.predictor = 12, .colors = 2, .columns = 3}, "\x01\x01\x02\x03"sv, "\x01\x02\x04\x02\x04\x02"sv},
      {{.predictor = 12, .colors = 4, .columns = 2}, "\x01\x05\x06"sv, "\x05\x06\x00\x00\x05\x06\x00\x00"sv},
      {{.predictor = 2, .colors = 2, .columns = 5}, "\x01\x02\x03"sv, "\x01\x02\x04\x02\x04\x02\x04\x02\x04\x02"sv},
      {{.predictor = 2, .columns = 5, .bitsPerComponent = 16},
       "\x00\xFF\x01"sv,
       "\x00\xFF\x01\xFF\x01\xFF\x01\xFF\x01\xFF"sv},
      {{.predictor = 2, .columns = 20, .bitsPerComponent = 1}, "\x80"sv, "\xFF\xFF\xF0"sv},
      {{.predictor = 2, .colors = 3, .columns = 5, .bitsPerComponent = 2}, "\x6C"sv, "\x6D\xB6\xDB\x6C"sv},
  };
  for (const auto& [parameters, data, row] : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(data)));
    for (const size_t pieceSize : {1, 3, 4096}) {
      EXPECT_EQ(Drain(MakeObject<CPredictionDecodeFilter>(StreamOf(data), parameters), pieceSize), row) << pieceSize;
    }
  }
}

// A row that the data cut short is delivered as the same row ended in zeros would be, at every place of the cut, for
// each predictor and depth, after a whole row and as the only one.
TEST(Prediction, ARowCutAnywhereDecodesAsTheRowEndedInZeros) {
  std::mt19937 random(7);
  const CPredictionParameters shapes[] = {
      {.predictor = 12, .columns = 7},
      {.predictor = 12, .colors = 3, .columns = 5},
      {.predictor = 12, .colors = 2, .columns = 9, .bitsPerComponent = 16},
      {.predictor = 12, .colors = 3, .columns = 7, .bitsPerComponent = 2},
      {.predictor = 2, .colors = 3, .columns = 6},
      {.predictor = 2, .colors = 2, .columns = 5, .bitsPerComponent = 16},
      {.predictor = 2, .columns = 21, .bitsPerComponent = 1},
      {.predictor = 2, .colors = 3, .columns = 7, .bitsPerComponent = 2},
      {.predictor = 2, .colors = 2, .columns = 5, .bitsPerComponent = 4},
  };
  for (const CPredictionParameters& shape : shapes) {
    const bool isPng = shape.predictor >= 10;
    const size_t rowSize = *CheckedRowBytes(shape.bitsPerComponent, shape.colors, shape.columns) + (isPng ? 1 : 0);
    for (int tag = 0; tag < (isPng ? 5 : 1); ++tag) {
      for (const size_t wholeRows : {0, 1}) {
        std::string data(rowSize * (wholeRows + 1), '\0');
        for (char& byte : data) byte = static_cast<char>(random());
        if (isPng) data[0] = static_cast<char>(random() % 5), data[rowSize * wholeRows] = static_cast<char>(tag);
        // A tag without data ends the data.
        for (size_t cut = rowSize * wholeRows + (isPng ? 2 : 1); cut < data.size(); ++cut) {
          SCOPED_TRACE(testing::Message() << shape.predictor << " " << shape.colors << " " << shape.bitsPerComponent
                                          << " tag " << tag << " rows " << wholeRows << " cut " << cut);
          std::string padded = data.substr(0, cut);
          padded.resize(data.size(), '\0');
          const std::string expected = Drain(MakeObject<CPredictionDecodeFilter>(StreamOf(padded), shape));
          for (const size_t pieceSize : {1, 4096}) {
            EXPECT_EQ(Drain(MakeObject<CPredictionDecodeFilter>(StreamOf(data.substr(0, cut)), shape), pieceSize),
                      expected);
          }
        }
      }
    }
  }
}

TEST(Prediction, RowsClaimedHugeCostOnlyTheDataThatArrive) {
  struct Case {
    CPredictionParameters parameters;
    std::string_view data;
    uint8_t last;  // The last byte of the completed row.
  };
  const Case cases[] = {
      {{.predictor = 12, .columns = INT32_MAX}, "\x01\x61\x62"sv, 0xC3},
      {{.predictor = 12, .colors = INT32_MAX}, "\x01\x61\x62"sv, 0},
      {{.predictor = 12, .colors = INT32_MAX}, "\x03\x61\x62"sv, 0},
      {{.predictor = 2, .colors = 3, .columns = INT32_MAX / 3}, "\x01\x02\x03\x04"sv, 0x03},
      {{.predictor = 2, .columns = INT32_MAX, .bitsPerComponent = 1}, "\x40"sv, 0xFE},
  };
  for (const auto& [parameters, data, last] : cases) {
    const auto filter = MakeObject<CPredictionDecodeFilter>(StreamOf(data), parameters);
    const size_t rowSize = *CheckedRowBytes(parameters.bitsPerComponent, parameters.colors, parameters.columns);
    EXPECT_LE(filter->GetBlockSize(), kDefaultBlockSize);
    std::vector<uint8_t> piece(1 << 20);
    size_t total = 0;
    size_t count = 0;
    while ((count = filter->OnRead(piece)) != 0) total += count;
    EXPECT_EQ(total, rowSize);
    EXPECT_EQ(piece[(rowSize - 1) % piece.size()], last) << parameters.colors;
    EXPECT_LT(filter->GetPeakRowMemory(), 64u * 1024u) << parameters.colors;
  }
}

template <typename Encoder, auto... kArguments>
CObjectPtr<CEncodeFilter> Make(const CStreamPtr& target) {
  return MakeObject<Encoder>(target, kArguments...);
}

TEST(Encoders, WriteTheSameDataWhenFedAByteAtATime) {
  using Maker = CObjectPtr<CEncodeFilter> (*)(const CStreamPtr&);
  const Maker makers[] = {
      Make<CFlateEncodeFilter>,   Make<CLZWEncodeFilter>,    Make<CASCIIHexEncodeFilter>,
      Make<CASCII85EncodeFilter>, Make<CBase64EncodeFilter>, Make<CRunLengthEncodeFilter>,
  };
  const std::string data = kData.substr(0, 30000);
  for (const Maker& make : makers) {
    SCOPED_TRACE(&make - makers);
    const auto whole = StreamOf();
    EXPECT_TRUE(make(whole)->WriteAll(Bytes(data)));
    const auto pieces = StreamOf();
    const auto encoder = make(pieces);
    for (size_t i = 0; i < data.size(); ++i) ASSERT_EQ(encoder->Write(Bytes(data).subspan(i, 1)), 1u);
    EXPECT_TRUE(encoder->Finish());
    EXPECT_TRUE(ContentOf(pieces) == ContentOf(whole));
  }
}

TEST(Encoders, AFullDeviceFailsThemAll) {
  using Maker = CObjectPtr<CEncodeFilter> (*)(const CStreamPtr&);
  const Maker makers[] = {
      Make<CFlateEncodeFilter>,
      Make<CLZWEncodeFilter>,
      Make<CASCIIHexEncodeFilter>,
      Make<CASCII85EncodeFilter>,
      Make<CBase64EncodeFilter>,
      Make<CRunLengthEncodeFilter>,
      Make<CCCITTFaxEncodeFilter, CCCITTFaxParameters{.columns = 800}>,
      Make<CTextOutputStream, TextEncoding::Utf8>,
      [](const CStreamPtr& target) -> CObjectPtr<CEncodeFilter> {
        return MakeObject<CDCTEncodeFilter>(
            target, CDCTParameters{.width = 100, .height = 10000, .components = 1, .colorSpace = JpegColorSpace::Gray});
      },
  };
  const std::string data = MixedData(1000000);
  for (const Maker& make : makers) {
    SCOPED_TRACE(&make - makers);
    const auto openDevice = [] { return MakeObject<CFileStream>("/dev/full", OpenMode::CreateWrite); };
    EXPECT_FALSE(make(MakeObject<CBufferedOutputStream>(openDevice()))->WriteAll(Bytes(data)));

    const auto encoder = make(openDevice());
    EXPECT_TRUE(encoder->WriteAll(Bytes(data).first(100)));
    EXPECT_FALSE(encoder->Finish());

    const auto device = openDevice();
    make(MakeObject<CBufferedOutputStream>(device))->WriteAll(Bytes(data).first(100));
    EXPECT_TRUE(device->HasWriteFailed());
  }
}

// These code the whole image once they are finished.
TEST(Encoders, AFullDeviceFailsTheImageCoders) {
  using Maker = CObjectPtr<CEncodeFilter> (*)(const CStreamPtr&);
  const Maker makers[] = {
      [](const CStreamPtr& target) -> CObjectPtr<CEncodeFilter> {
        return MakeObject<CJBIG2EncodeFilter>(target, CJBIG2Parameters{.width = 800, .height = 100});
      },
      [](const CStreamPtr& target) -> CObjectPtr<CEncodeFilter> {
        return MakeObject<CJPXEncodeFilter>(
            target, CJPXParameters{.width = 100, .height = 100, .bitsPerComponent = 8, .components = 1});
      },
  };
  const std::string image = MixedData(10000);
  for (const Maker& make : makers) {
    SCOPED_TRACE(&make - makers);
    const auto openDevice = [] { return MakeObject<CFileStream>("/dev/full", OpenMode::CreateWrite); };
    const auto encoder = make(openDevice());
    EXPECT_TRUE(encoder->WriteAll(Bytes(image)));
    EXPECT_FALSE(encoder->Finish());

    const auto device = openDevice();
    EXPECT_TRUE(make(MakeObject<CBufferedOutputStream>(device))->WriteAll(Bytes(image)));
    EXPECT_TRUE(device->HasWriteFailed());

    const auto memory = StreamOf();
    EXPECT_TRUE(make(memory)->WriteAll(Bytes(image)));
    EXPECT_GT(ContentOf(memory).size(), 100u);
  }
}

TEST(Wrappers, AFullDeviceFailsThemAll) {
  const auto openDevice = [] { return MakeObject<CFileStream>("/dev/full", OpenMode::CreateWrite); };
  const CStreamPtr wrappers[] = {
      MakeObject<CDelegateFilter>(openDevice()),
      MakeObject<CEmbeddedStream>(openDevice(), 0, 0),
      MakeObject<CBufferedOutputStream>(openDevice()),
      MakeObject<CTextOutputStream>(openDevice(), TextEncoding::Utf8),
  };
  for (const CStreamPtr& wrapper : wrappers) {
    SCOPED_TRACE(&wrapper - wrappers);
    EXPECT_FALSE(wrapper->WriteAll(Bytes(kData)));
    EXPECT_TRUE(wrapper->HasWriteFailed());
  }
}

}  // namespace
}  // namespace ZEB
