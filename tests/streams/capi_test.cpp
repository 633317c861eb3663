// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>

#include "streams/capi_initializer.h"
#include "streams/capi_stream_adapter.h"
#include "streams/capi_string.h"
#include "streams/test_streams.h"

namespace ZEB {
namespace {

using namespace Support;

class CallerStream : public testing::Test {
 protected:
  static CallerStream& Of(void* handle) { return *static_cast<CallerStream*>(handle); }
  static CMemoryStream& DataOf(void* handle) { return *Of(handle).m_data; }
  static int& WriteCountOf(void* handle) { return Of(handle).m_writeCount; }
  CStreamPtr Adapt() { return MakeObject<CCAPIStreamAdapter>(&m_descriptor); }

  CObjectPtr<CMemoryStream> m_data = StreamOf("0123456789");
  int m_releaseCount = 0;
  int m_writeCount = 0;
  TQuarnelStreamDescriptor m_descriptor{
      [](void* handle) { return Of(handle).m_data->GetLength(); },
      [](void* handle, uint64_t position) -> int32_t { return Of(handle).m_data->Seek(position); },
      [](void* handle) { return Of(handle).m_data->Tell(); },
      [](void* handle, void* data, size_t size) {
        return Of(handle).m_data->OnRead({static_cast<uint8_t*>(data), size});
      },
      [](void* handle, const void* data, size_t size) {
        return Of(handle).m_data->Write({static_cast<const uint8_t*>(data), size});
      },
      [](void* handle) { ++Of(handle).m_releaseCount; },
      this,
  };
};

TEST_F(CallerStream, DuplicatesKeepTheirPositionsAndReleaseOnce) {
  m_data->Seek(7);
  CStreamPtr stream = Adapt();
  EXPECT_EQ(Take(stream, 3), "012");
  CStreamPtr duplicate = stream->Duplicate()->Duplicate();
  EXPECT_EQ(Take(stream, 2), "34");
  EXPECT_EQ(Take(duplicate, 2), "01");
  duplicate.Release();
  EXPECT_EQ(m_data->Tell(), 5);

  duplicate = stream->Duplicate();
  stream.Release();
  EXPECT_EQ(m_releaseCount, 0);
  duplicate.Release();
  EXPECT_EQ(m_releaseCount, 1);
}

TEST_F(CallerStream, WorksWithAReadCallbackAlone) {
  m_descriptor = {.pfRead = m_descriptor.pfRead, .pHandle = this};
  const CStreamPtr stream = Adapt();
  EXPECT_TRUE(stream->IsValid());
  EXPECT_FALSE(stream->IsSeekable() || stream->Reset() || stream->Skip(1) || stream->Duplicate());
  EXPECT_EQ(stream->GetLength(), kUnknownLength);
  EXPECT_EQ(stream->Tell(), kUnknownLength);
  EXPECT_EQ(Drain(stream), "0123456789");
  EXPECT_FALSE(CCAPIStreamAdapter(nullptr).IsValid());
}

TEST_F(CallerStream, FailuresAndImpossibleCountsAreFailures) {
  uint8_t buffer[4];
  m_descriptor.pfRead = [](void*, void*, size_t) { return SIZE_MAX; };
  EXPECT_EQ(Adapt()->ReadSome(buffer), kReadFailed);
  m_descriptor.pfRead = [](void*, void*, size_t size) { return size + 1; };
  EXPECT_EQ(Adapt()->ReadSome(buffer), kReadFailed);

  // An answer other than 1 is a failure, unless the stream is already where it was to go. Within the data, what is
  // read next would come from anywhere, so it counts as a failed read; a damaged file may point beyond its end.
  m_descriptor.pfSeek = [](void*, uint64_t) { return 2; };
  const auto unmoved = MakeObject<CCAPIStreamAdapter>(&m_descriptor);
  EXPECT_TRUE(unmoved->Reset());
  EXPECT_FALSE(unmoved->Seek(11) || unmoved->HasReadFailed());
  EXPECT_FALSE(unmoved->Seek(5));
  EXPECT_TRUE(unmoved->HasReadFailed());
  // So too before each transfer of a cursor that keeps its own position: the bytes would come from anywhere.
  EXPECT_EQ(unmoved->Duplicate()->ReadSome(buffer), kReadFailed);

  m_descriptor.pfWrite = [](void*, const void*, size_t size) { return size + 1; };
  const CStreamPtr stream = Adapt();
  EXPECT_FALSE(stream->Duplicate()->WriteAll(Bytes("x")));
  EXPECT_TRUE(stream->HasWriteFailed());

  // A write that failed leaves a gap, so nothing more is written behind it.
  m_descriptor.pfWrite = [](void* handle, const void* data, size_t size) -> size_t {
    if (WriteCountOf(handle)++ == 0) return 0;
    return DataOf(handle).Write({static_cast<const uint8_t*>(data), size});
  };
  const CStreamPtr gap = Adapt();
  EXPECT_EQ(gap->Write(Bytes("a")), 0u);
  EXPECT_EQ(gap->Write(Bytes("b")), 0u);
  EXPECT_EQ(m_writeCount, 1);
  EXPECT_EQ(ContentOf(m_data), "0123456789");
}

// A stream that cannot tell its position gives the stream that it is duplicated from no known place to read from.
TEST_F(CallerStream, ACursorAtAnUnknownPlaceTransfersNothing) {
  m_descriptor.pfTell = nullptr;
  const CStreamPtr stream = Adapt();
  EXPECT_EQ(Take(stream, 3), "012");
  const CStreamPtr duplicate = stream->Duplicate();
  EXPECT_EQ(stream->Tell(), kUnknownLength);
  uint8_t buffer[2];
  EXPECT_EQ(stream->ReadSome(buffer), kReadFailed);
  EXPECT_EQ(stream->Write(Bytes("x")), 0u);
  EXPECT_EQ(Take(duplicate, 2), "01");
  // Once placed, it reads again.
  EXPECT_TRUE(stream->Seek(3));
  EXPECT_EQ(Take(stream, 2), "34");
  EXPECT_EQ(ContentOf(m_data), "0123456789");
}

TEST_F(CallerStream, AnEndShortOfTheLengthIsAFailure) {
  uint8_t buffer[4];
  const auto atTheEnd = MakeObject<CCAPIStreamAdapter>(&m_descriptor);
  EXPECT_EQ(Drain(atTheEnd), "0123456789");
  EXPECT_EQ(atTheEnd->ReadSome(buffer), 0u);
  EXPECT_FALSE(atTheEnd->HasReadFailed());

  // Its length says ten bytes, but the data end after four.
  m_descriptor.pfRead = [](void* handle, void* data, size_t size) -> size_t {
    CMemoryStream& stream = DataOf(handle);
    const auto rest = static_cast<size_t>(std::max<int64_t>(4 - stream.Tell(), 0));
    return rest ? stream.OnRead({static_cast<uint8_t*>(data), std::min(size, rest)}) : 0;
  };
  const auto early = MakeObject<CCAPIStreamAdapter>(&m_descriptor);
  EXPECT_EQ(Take(early, 4), "0123");
  EXPECT_EQ(early->ReadSome(buffer), kReadFailed);
  EXPECT_TRUE(early->HasReadFailed());

  // A duplicate, which keeps its own position, fails the same way, and so does the stream that it was made from.
  const auto original = MakeObject<CCAPIStreamAdapter>(&m_descriptor);
  const CStreamPtr duplicate = original->Duplicate();
  EXPECT_EQ(Take(duplicate, 4), "0123");
  EXPECT_EQ(duplicate->ReadSome(buffer), kReadFailed);
  EXPECT_TRUE(original->HasReadFailed());

  // Without a length the end is where the data end.
  m_descriptor.pfGetLength = nullptr;
  const auto unknown = MakeObject<CCAPIStreamAdapter>(&m_descriptor);
  EXPECT_EQ(Drain(unknown), "0123");
  EXPECT_FALSE(unknown->HasReadFailed());
}

TEST_F(CallerStream, DataBeyondTheLengthAreAFailure) {
  // Its length says six bytes, but the data go on to ten.
  m_descriptor.pfGetLength = [](void*) -> int64_t { return 6; };
  uint8_t buffer[4];
  const auto stream = MakeObject<CCAPIStreamAdapter>(&m_descriptor);
  EXPECT_EQ(Take(stream, 4), "0123");
  EXPECT_FALSE(stream->HasReadFailed());
  EXPECT_EQ(stream->ReadSome(buffer), kReadFailed);
  EXPECT_TRUE(stream->HasReadFailed());

  // Up to the length exactly, nothing is wrong.
  const auto exact = MakeObject<CCAPIStreamAdapter>(&m_descriptor);
  EXPECT_EQ(Take(exact, 6), "012345");
  EXPECT_FALSE(exact->HasReadFailed());

  // A duplicate tells the stream that it was made from.
  const auto original = MakeObject<CCAPIStreamAdapter>(&m_descriptor);
  const CStreamPtr duplicate = original->Duplicate();
  EXPECT_TRUE(duplicate->Seek(4));
  EXPECT_EQ(duplicate->ReadSome(buffer), kReadFailed);
  EXPECT_TRUE(original->HasReadFailed());
}

TEST(ApiString, KeepsNullApartFromEmpty) {
  EXPECT_EQ(CCAPIString(static_cast<const char*>(nullptr)).GetW(), nullptr);
  EXPECT_STREQ(CCAPIString(u"").GetA(), "");
  EXPECT_STREQ(CCAPIString(u"\u20AC").GetA(), "\xE2\x82\xAC");
  EXPECT_EQ(std::u16string(CCAPIString("\xE2\x82\xAC").GetW()), u"\u20AC");
}

// An unpaired call counts too: the client that follows it does not start the library.
TEST(ApiInitializer, RunsItsHooksForTheFirstAndTheLastClient) {
  struct : CCAPIInitializer {
    void OnStart() override { events += '+'; }
    void OnStop() override { events += '-'; }
    std::string events;
  } initializer;
  for (const char step : std::string_view(")(()))("))
    step == '(' ? initializer.Initialize() : initializer.UnInitialize();
  EXPECT_EQ(initializer.events, "+-");
}

}  // namespace
}  // namespace ZEB
