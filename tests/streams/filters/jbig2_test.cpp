// SPDX-License-Identifier: Apache-2.0
#include "streams/filters/jbig2.h"

#include <gmock/gmock.h>
#include <unistd.h>

#include <new>
#include <stdexcept>
#include <utility>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "streams/memory_stream.h"
#include "support/error_collector.h"
#include "support/files.h"
#include "support/heap.h"
#include "support/judges.h"
#include "support/pdf_builder.h"

namespace ZEB {
namespace {

constexpr std::string_view kRows = "\x0F\x0F\xF0\xF0\x01\xFF";

std::string Encode() {
  const auto target = MakeObject<CMemoryStream>();
  MakeObject<CJBIG2EncodeFilter>(target, CJBIG2Parameters{.width = 16, .height = 3})->WriteAll(Support::Bytes(kRows));
  return Support::Text(target->GetBytes());
}

Support::PageImage Render(const std::string& filter, std::string_view data) {
  Support::CPdfBuilder pdf;
  const std::string image =
      pdf.AddStream("/Subtype/Image/Width 16/Height 3/BitsPerComponent 1/ColorSpace/DeviceGray" + filter, data);
  pdf.AddPage("200 0 0 200 0 0 cm /I Do", "/XObject<</I " + image + ">>");
  return Support::RenderWithPoppler(pdf.Build());
}

TEST(Jbig2Filter, AViewerShowsWhatWasEncoded) { EXPECT_EQ(Render("/Filter/JBIG2Decode", Encode()), Render("", kRows)); }

TEST(Jbig2Filter, ReadsTheGlobalsBeforeThePage) {
  const std::string data = Encode();
  const auto filter = MakeObject<CJBIG2DecodeFilter>(MakeObject<CMemoryStream>(data.substr(30)),
                                                     CJBIG2Parameters{MakeObject<CMemoryStream>(data.substr(0, 30))});
  EXPECT_NEAR(filter->GetParameters().xResolution, 300, 0.01);
  for (int pass = 0; pass < 2; ++pass) EXPECT_EQ(Support::Text(ReadAll(filter).value()), kRows);
}

TEST(Jbig2Filter, ReportsDataWithoutAPage) {
  Support::CErrorCollector errors;
  EXPECT_FALSE(
      MakeObject<CJBIG2DecodeFilter>(MakeObject<CMemoryStream>("junk"), CJBIG2Parameters(), &errors)->IsValid());
  EXPECT_THAT(errors.Codes(), testing::ElementsAre(ZEB_ERROR_JB2));
}

// A source that fails by throwing, as a stream of a damaged file might, or as one whose memory runs out does.
class CThrowingStream final : public IByteStream {
 public:
  // How memory runs out: as the library's own allocations tell, or as the standard library's do.
  enum class TFailure { Damage, MemoryError, BadAlloc };
  explicit CThrowingStream(TFailure failure = TFailure::Damage) : m_failure(failure) {}

  bool IsValid() const override { return true; }
  int64_t GetLength() const override { return kUnknownLength; }
  bool IsSeekable() const override { return false; }
  bool Reset() override { return true; }
  bool Skip(int64_t) override { return false; }
  int64_t Tell() const override { return 0; }
  bool Seek(int64_t) override { return false; }
  size_t GetBlockSize() const override { return kDefaultBlockSize; }
  size_t OnRead(std::span<uint8_t>) override {
    if (m_failure == TFailure::MemoryError) GetOutOfMemoryError().Throw();
    if (m_failure == TFailure::BadAlloc) throw std::bad_alloc();
    throw std::runtime_error("unreadable");
  }
  size_t ReadSome(std::span<uint8_t> buffer) override { return OnRead(buffer); }
  size_t Write(std::span<const uint8_t>) override { return 0; }

 private:
  TFailure m_failure;
};

TEST(Jbig2Filter, WhatEscapesTheCodecFailsTheStream) {
  Support::CErrorCollector errors;
  const auto filter = MakeObject<CJBIG2DecodeFilter>(MakeObject<CMemoryStream>(Encode()),
                                                     CJBIG2Parameters{MakeObject<CThrowingStream>()}, &errors);
  EXPECT_FALSE(filter->IsValid());
  ASSERT_THAT(errors.Codes(), testing::ElementsAre(ZEB_ERROR_JB2));
  EXPECT_EQ(errors.Errors()[0]->GetMessage(), u"The JB2 stream caused an error: 'Fatal error decompressing stream.'.");
}

// Memory that runs out while the data or the globals are read is no damage of them: the filter passes on the memory
// error and reports nothing, where the codec's fatal error was reported and the page was lost.
TEST(Jbig2Filter, PassesOnMemoryThatRunsOutWhileItReads) {
  using enum CThrowingStream::TFailure;
  for (const auto& [inGlobals, failure] : {std::pair{false, MemoryError}, {true, MemoryError}, {false, BadAlloc}}) {
    SCOPED_TRACE(testing::Message() << (inGlobals ? "globals " : "data ") << static_cast<int>(failure));
    Support::CErrorCollector errors;
    const auto starved = MakeObject<CThrowingStream>(failure);
    try {
      MakeObject<CJBIG2DecodeFilter>(inGlobals ? CStreamPtr(MakeObject<CMemoryStream>(Encode())) : CStreamPtr(starved),
                                     CJBIG2Parameters{inGlobals ? starved : nullptr}, &errors);
      ADD_FAILURE() << "The data were read without memory.";
    } catch (const IError& error) {
      EXPECT_EQ(error.GetCode(), ZEB_ERROR_MEMORY_ALLOCATE);
    }
    EXPECT_THAT(errors.Codes(), testing::IsEmpty());
  }
}

// Memory that runs out where the codec has no guard of its own, as when it reports damage or takes its document just
// after the data are read, is no damage either: the filter passes on the memory error, not the codec's fatal error.
// Here the report of the damage is refused memory, once.
TEST(Jbig2Filter, PassesOnMemoryThatRunsOutOutsideTheCodecsGuards) {
  class CStarvedCollector final : public Support::CErrorCollector {
   protected:
    void Log(const CContextError& error) override {
      if (!std::exchange(m_isRefused, true)) throw std::bad_alloc();
      CErrorCollector::Log(error);
    }

   private:
    bool m_isRefused = false;
  };
  CStarvedCollector errors;
  try {
    MakeObject<CJBIG2DecodeFilter>(MakeObject<CMemoryStream>("junk"), CJBIG2Parameters(), &errors);
    ADD_FAILURE() << "The damage was reported without memory.";
  } catch (const IError& error) {
    EXPECT_EQ(error.GetCode(), ZEB_ERROR_MEMORY_ALLOCATE);
  }
  EXPECT_THAT(errors.Codes(), testing::IsEmpty());
}

// The encoded page with the size of the page and of each region that it holds made `side` x `side` pixels, which gives
// the page that size in memory. Segment headers (T.88, 7.2) are read as the encoder writes them: a small segment
// number, no referred-to segments, a page association of one byte.
std::string ClaimSide(std::string data, uint32_t side) {
  constexpr uint8_t kPageInformation = 48;
  constexpr size_t kHeaderSize = 11;
  CByteWriter claim;
  claim.WriteBytes(Support::Bytes(data));
  for (size_t at = 0; at + kHeaderSize <= data.size();) {
    CByteReader header(Support::Bytes(data).subspan(at));
    header.Skip(4);
    const uint8_t type = header.ReadUInt8() & 0x3F;
    header.Skip(2);
    const uint32_t length = header.ReadUInt32();
    // Page information and the regions: generic, refinement, text and halftone, immediate or not.
    const bool isSized = type == kPageInformation || (type >= 4 && type <= 43);
    if (isSized && length >= 8) {
      claim.PatchUInt32(at + kHeaderSize, side);
      claim.PatchUInt32(at + kHeaderSize + 4, side);
    }
    at += kHeaderSize + length;
  }
  return Support::Text(claim.TakeData());
}

// A page within the codec's limits (20000 x 20000 pixels, 50 MB) whose memory the system refuses ends the work with the
// out-of-memory error, which the stream cannot take for damage: nothing is reported. The system's limit is set in a
// child process.
TEST(Jbig2Filter, ThrowsTheOutOfMemoryErrorWhereTheSystemRefusesThePage) {
  const std::string data = ClaimSide(Encode(), 20000);
  const auto decodeUnderLimit = [&] {
    if (!Support::LeaveLittleAddressSpace(rlim_t{32} << 20)) _exit(3);
    Support::CErrorCollector errors;
    try {
      const auto filter = MakeObject<CJBIG2DecodeFilter>(MakeObject<CMemoryStream>(data), CJBIG2Parameters(), &errors);
      if (filter->GetParameters().width != 20000) _exit(5);
      uint8_t first = 0;
      filter->ReadSome(std::span(&first, 1));
      _exit(errors.Codes().empty() ? 2 : 4);
    } catch (const IError& error) {
      _exit(error.GetCode() == ZEB_ERROR_MEMORY_ALLOCATE && errors.Codes().empty() ? 0 : 1);
    }
  };
  const Support::CRefusedAllocationsFail refusedAllocationsFail;
  EXPECT_EXIT(decodeUnderLimit(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ZEB
