// SPDX-License-Identifier: Apache-2.0
#include "codecs/jpeg2000/code_stream.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <new>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "support/command.h"
#include "support/files.h"
#include "support/heap.h"

namespace JPX {
namespace {

// Reading a row changes the state of the decoding, which copies would share, on other threads too.
static_assert(!std::is_copy_constructible_v<CDecodedImage> && std::is_nothrow_move_constructible_v<CDecodedImage>);

constexpr uint32_t kWidth = 300;
constexpr uint32_t kHeight = 200;
// Of the SIZ marker: after the markers, the length and the capabilities come the image's and the tiles' extent.
constexpr size_t kImageExtent = 8;
constexpr size_t kTileExtent = 24;

std::span<const uint8_t> Bytes(const std::string& data) {
  return {reinterpret_cast<const uint8_t*>(data.data()), data.size()};
}

// Every sample of every row, component after component.
std::vector<uint16_t> ReadAll(CDecodedImage& image, const CImageLayout& layout) {
  std::vector<uint16_t> all;
  std::vector<uint16_t> row(layout.width);
  for (uint32_t y = 0; y < layout.height; ++y) {
    for (uint32_t component = 0; component < layout.components.size(); ++component) {
      EXPECT_TRUE(image.GetRow(component, 0, y, row));
      all.insert(all.end(), row.begin(), row.end());
    }
  }
  return all;
}

// A tile-part header of a tile with a COD marker that asks for more decomposition levels than there can be, which
// OpenJPEG refuses when it reads the tile.
std::string DamageTile(std::string data, uint16_t tile) {
  constexpr char kTilePart[] = {'\xFF', '\x90', '\x00', '\x0A'};
  constexpr char kBadCoding[] = {'\xFF', '\x52', '\x00', '\x0C', '\x00', '\x00', '\x00',
                                 '\x01', '\x00', '\xC8', '\x04', '\x04', '\x00', '\x01'};
  constexpr size_t kHeaderSize = 12;
  for (size_t at = data.find(kTilePart, 0, 4); at != std::string::npos; at = data.find(kTilePart, at + 1, 4)) {
    const auto byte = [&](size_t i) { return uint32_t{static_cast<uint8_t>(data[at + i])}; };
    if ((byte(4) << 8 | byte(5)) != tile) continue;
    const uint32_t length = (byte(6) << 24 | byte(7) << 16 | byte(8) << 8 | byte(9)) + sizeof kBadCoding;
    for (size_t i = 0; i < 4; ++i) data[at + 6 + i] = static_cast<char>(length >> (24 - 8 * i));
    data.insert(at + kHeaderSize, kBadCoding, sizeof kBadCoding);
    return data;
  }
  ADD_FAILURE() << "no tile " << tile;
  return data;
}

class CodeStream : public testing::Test {
 protected:
  // A code stream of kWidth x kHeight samples of three components that vary from place to place; the chroma of YCbCr
  // may be subsampled.
  std::string Compress(const std::string& options, bool subsamplesChroma = false) {
    const size_t chroma = subsamplesChroma ? size_t{kWidth / 2} * (kHeight / 2) : size_t{kWidth} * kHeight;
    std::string planes(size_t{kWidth} * kHeight + 2 * chroma, '\0');
    for (size_t i = 0; i < planes.size(); ++i) planes[i] = static_cast<char>((i * 7 + i / kWidth * 13) % 251);
    const std::string format = subsamplesChroma ? "300,200,3,8,u@1x1:2x2:2x2 -mct 0" : "300,200,3,8,u";
    Support::OutputOf("opj_compress -i " + m_dir.Write("in.raw", planes) + " -o " + m_dir.Path("out.j2k") + " -F " +
                      format + ' ' + options);
    return m_dir.Read("out.j2k");
  }

  struct CCase {
    std::string options;
    bool subsamplesChroma;
    CDecodingLimits limits;
  };
  struct CDecodings {
    CImageLayout layout;
    CDecodedImage whole;
    CDecodedImage inParts;
  };

  // The image that Compress makes of a case, decoded at once and with the case's limits.
  std::optional<CDecodings> DecodeBoth(const CCase& test) {
    m_data = Compress(test.options, test.subsamplesChroma);
    const std::optional<CImageLayout> layout = ReadLayout(Bytes(m_data));
    if (!layout) return std::nullopt;
    std::optional<CDecodedImage> whole = CDecodedImage::Decode(Bytes(m_data), *layout);
    std::optional<CDecodedImage> inParts = CDecodedImage::Decode(Bytes(m_data), *layout, test.limits);
    if (!whole || !inParts) return std::nullopt;
    return CDecodings{*layout, std::move(*whole), std::move(*inParts)};
  }

  // Decodes each case both ways, under a trace that names it, and hands the decodings to the check.
  template <typename Check>
  void ForEachDecoding(std::span<const CCase> cases, Check check) {
    for (const CCase& test : cases) {
      SCOPED_TRACE(test.options + (test.subsamplesChroma ? " 4:2:0" : ""));
      std::optional<CDecodings> decoded = DecodeBoth(test);
      ASSERT_TRUE(decoded);
      check(*decoded);
    }
  }

  // A few hundred bytes whose header claims `side` x `side` samples of one component.
  std::vector<uint8_t> ClaimHugeSize(uint32_t side, const std::string& options = "") {
    // Samples of the middle value code as nothing at all, whatever the image's size.
    Support::OutputOf("printf 'P5\\n64 64\\n255\\n' > " + m_dir.Path("in.pgm") + " && head -c 4096 " +
                      "/dev/zero | tr '\\0' '\\200' >> " + m_dir.Path("in.pgm") + " && opj_compress -i " +
                      m_dir.Path("in.pgm") + " -o " + m_dir.Path("out.j2k") + ' ' + options);
    ZEB::CByteWriter claim;
    claim.WriteBytes(Bytes(m_dir.Read("out.j2k")));
    for (const size_t at : {kImageExtent, kImageExtent + 4, kTileExtent, kTileExtent + 4}) claim.PatchUInt32(at, side);
    return claim.TakeData();
  }

  Support::CTempDir m_dir;
  std::string m_data;  // Which the images decoded read.
};

constexpr CDecodingLimits kInBands{.mostWholeSamples = 0, .mostBandSamples = 0};
constexpr CDecodingLimits kByTiles{.mostWholeSamples = 0, .mostBandSamples = UINT64_MAX};

// Decoded as its rows are asked for, an image gives the samples that it gives decoded at once: tile by tile where its
// tiles are small, in bands otherwise. A band holds whole tile rows where they fit and parts of a tile otherwise, and
// OpenJPEG decodes a part of a tile as it decodes the whole tile; a subsampled component finds its rows in the band
// that holds them.
TEST_F(CodeStream, DecodesAsItsRowsAreAskedForTheSamplesThatItDecodesAtOnce) {
  const CCase cases[] = {
      {"", false, kInBands},
      {"-I -r 20", false, kInBands},
      {"-t 100,70 -T 13,7 -d 21,9", false, kInBands},
      {"-t 300,150 -I", false, kInBands},
      {"-n 3 -c [32,32],[32,32] -p RPCL -b 16,16", false, kInBands},
      {"", true, kInBands},
      {"-t 100,70 -T 13,7 -d 21,9", false, kByTiles},
      {"-t 64,64 -I -r 10", true, kByTiles},
  };
  ForEachDecoding(cases, [](CDecodings& decoded) {
    auto& [layout, whole, inParts] = decoded;
    const std::vector<uint16_t> all = ReadAll(whole, layout);
    EXPECT_EQ(ReadAll(inParts, layout), all);
    EXPECT_LT(inParts.GetMostHeldSamples(), whole.GetMostHeldSamples());
    // Read again from the top, as after a reset.
    EXPECT_EQ(ReadAll(inParts, layout), all);
  });
}

// Rows asked for from the bottom up, as a region of the image or a reader that seeks may ask for them, are those of
// the image: a band or a tile row that was let go is decoded anew. The tile-parts of a tile may lie apart, and a
// subsampled component of an image and tiles that begin off the grid's origin has its rows in other bands.
TEST_F(CodeStream, GivesItsRowsInAnyOrder) {
  const CCase cases[] = {
      {"-t 100,70 -T 13,7 -d 21,9", false, kByTiles},
      {"-t 100,70 -TP R", false, kByTiles},
      {"-t 64,64", true, kByTiles},
      {"-t 300,64", true, kInBands},
      {"-t 64,64 -T 1,3 -d 3,5", true, kInBands},
      {"", false, kInBands},
  };
  ForEachDecoding(cases, [](CDecodings& decoded) {
    std::vector<uint16_t> expected(kWidth - 5);
    std::vector<uint16_t> row(kWidth - 5);
    for (uint32_t y = kHeight; y-- > 0;) {
      for (const uint32_t component : {2u, 0u, 1u}) {
        ASSERT_TRUE(decoded.whole.GetRow(component, 5, y, expected));
        ASSERT_TRUE(decoded.inParts.GetRow(component, 5, y, row)) << y;
        ASSERT_EQ(row, expected) << y << ' ' << component;
      }
    }
  });
}

// Damage in a tile of a later tile row is found when its rows are asked for: those before it are given and those of the
// damaged band fail, as do all after it when the image is read tile by tile; reading again from the top gives the same.
// Decoded at once, the image is not decoded at all.
TEST_F(CodeStream, GivesTheRowsBeforeADamagedTileRow) {
  const struct {
    std::string options;
    uint16_t damagedTile;
    uint32_t firstFailingRow;
    uint32_t rowAfterFailing;
    CDecodingLimits limits;
  } cases[] = {
      {"-t 100,70", 7, 140, kHeight, kByTiles},
      {"-t 300,150", 1, 150, kHeight, kInBands},
      {"-t 64,64", 13, 128, 192, kInBands},
  };
  for (const auto& [options, damagedTile, firstFailingRow, rowAfterFailing, limits] : cases) {
    SCOPED_TRACE(options);
    const std::string data = DamageTile(Compress(options), damagedTile);
    const std::optional<CImageLayout> layout = ReadLayout(Bytes(data));
    ASSERT_TRUE(layout);
    EXPECT_FALSE(CDecodedImage::Decode(Bytes(data), *layout));
    std::optional<CDecodedImage> image = CDecodedImage::Decode(Bytes(data), *layout, limits);
    ASSERT_TRUE(image);
    std::vector<uint16_t> row(kWidth);
    for (int pass = 0; pass < 2; ++pass) {
      for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t component = 0; component < layout->components.size(); ++component) {
          const bool isDamaged = y >= firstFailingRow && y < rowAfterFailing;
          EXPECT_NE(image->GetRow(component, 0, y, row), isDamaged) << pass << ' ' << y << ' ' << component;
        }
      }
    }
  }
}

// A few hundred bytes whose header claims 20,000 x 20,000 samples cost a band, not the whole image: the rows asked for
// are decoded, and no more than two bands are held.
TEST_F(CodeStream, AHugeClaimCostsABandOfRows) {
  constexpr uint32_t kSide = 20000;
  const std::vector<uint8_t> data = ClaimHugeSize(kSide);
  const std::optional<CImageLayout> layout = ReadLayout(data);
  ASSERT_TRUE(layout);
  ASSERT_EQ(layout->width, kSide);
  std::optional<CDecodedImage> image = CDecodedImage::Decode(data, *layout);
  ASSERT_TRUE(image);
  std::vector<uint16_t> row(kSide);
  for (const uint32_t y : {0u, 7000u, kSide - 1}) {
    ASSERT_TRUE(image->GetRow(0, 0, y, row));
    EXPECT_THAT(row, testing::Each(0x80)) << y;
  }
  EXPECT_LE(image->GetMostHeldSamples(), 2 * CDecodingLimits::kMostBandSamples);
}

// The code blocks of a tile cost OpenJPEG some hundred bytes each, however few bytes code them: a header whose blocks
// or precincts are small enough for a tile to hold more than the allocation cap admits, in the main header or in that
// of a tile-part, makes an image too large, as too many samples do, rather than one that takes the machine's memory.
TEST_F(CodeStream, TakesAnImageOfTooManyCodeBlocksInATileForTooLarge) {
  // A coding style segment of 4 x 4 blocks in the header of the first tile-part, whose length grows by it.
  const auto withTilePartStyle = [](std::vector<uint8_t> data) {
    const std::vector<uint8_t> style = {0xFF, 0x52, 0x00, 0x0C, 0x00, 0x00, 0x00,
                                        0x01, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00};
    const auto tilePart = std::ranges::search(data, std::vector<uint8_t>{0xFF, 0x90, 0x00, 0x0A}).begin();
    EXPECT_NE(tilePart, data.end());
    ZEB::CByteWriter patched;
    patched.WriteBytes(data);
    const size_t start = tilePart - data.begin();
    patched.PatchUInt32(
        start + 6, ZEB::CByteReader(std::span<const uint8_t>(data).subspan(start + 6)).ReadUInt32() + style.size());
    data = patched.TakeData();
    data.insert(data.begin() + static_cast<std::ptrdiff_t>(start + 12), style.begin(), style.end());
    return data;
  };
  const struct {
    uint32_t side;
    std::string options;
    bool tilePartStyle;
    bool fits;
  } cases[] = {
      {20000, "", false, true},          // 64 x 64 blocks: some 130,000
      {20000, "-b 4,4", false, false},   // 4 x 4 blocks: some 33 million
      {6000, "-b 4,4", false, true},     // some 3 million
      {6000, "-c [2,2]", false, false},  // precincts of 2 x 2 make blocks of 1 x 1 beyond the lowest resolution
      {20000, "", true, false},          // 4 x 4 blocks by the tile-part's header
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::to_string(test.side) + ' ' + test.options + (test.tilePartStyle ? " in the tile-part" : ""));
    std::vector<uint8_t> data = ClaimHugeSize(test.side, test.options);
    if (test.tilePartStyle) data = withTilePartStyle(data);
    const std::optional<CImageLayout> layout = ReadLayout(data);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->FitsInMemory(), test.fits) << layout->tileCodeBlocks;
  }
}

// OpenJPEG tells of memory that it could not get by its message alone: that message, and no other, marks the codec's
// failure as memory that ran out.
TEST(CodecErrors, TakeOnlyTheMessagesOfMemoryThatRanOut) {
  const struct {
    const char* message;
    bool outOfMemory;
  } cases[] = {
      {"Not enough memory for tile data\n", true},
      {"Not enough memory to decode tile\n", true},
      {"Cannot allocate memory\n", true},
      {"Cannot decode tile, memory error\n", true},
      {"Size of tile data exceeds system limits\n", true},
      {"Stream too short\n", false},
      {"Failed to decode the codestream in the JP2 file\n", false},
      {nullptr, false},
  };
  for (const auto& test : cases) {
    CCodecErrors errors;
    CCodecErrors::Note(test.message, &errors);
    EXPECT_EQ(errors.outOfMemory, test.outOfMemory) << (test.message ? test.message : "null");
    if (test.outOfMemory) {
      EXPECT_THROW(errors.ThrowIfOutOfMemory(), std::bad_alloc);
    } else {
      EXPECT_NO_THROW(errors.ThrowIfOutOfMemory());
    }
  }
}

// An image decoded whole whose memory the system refuses (20,000 x 20,000 samples, 1.6 GB as OpenJPEG holds them, in a
// child process left 4 MB) gives std::bad_alloc, which ends the work, rather than nothing, which passes for damage. The
// room is less than OpenJPEG's structures for the tile's code blocks take, even where only blocks larger than 128 KiB
// count against the limit, so that its own allocations fail before the samples are asked for. An operator new of ours
// that ran out first would throw std::bad_alloc whether OpenJPEG's failure is passed on or not: it ends the child with
// a code of its own.
TEST_F(CodeStream, PassesOnMemoryThatRunsOutInOpenJpeg) {
  constexpr uint32_t kSide = 20000;
  const std::vector<uint8_t> data = ClaimHugeSize(kSide);
  const std::optional<CImageLayout> layout = ReadLayout(data);
  ASSERT_TRUE(layout);
  const auto decodeUnderLimit = [&] {
    if (!Support::LeaveLittleAddressSpace(rlim_t{4} << 20)) _exit(3);
    std::set_new_handler([] { _exit(4); });
    try {
      CDecodedImage::Decode(data, *layout, {.mostWholeSamples = UINT64_MAX});
    } catch (const std::bad_alloc&) {
      _exit(0);
    }
    _exit(2);
  };
  const Support::CRefusedAllocationsFail refusedAllocationsFail;
  EXPECT_EXIT(decodeUnderLimit(), testing::ExitedWithCode(0), "");
}

// A main header that OpenJPEG cannot read is damage, not memory that ran out, however it fails: it tells of each
// fault that it finds there.
TEST_F(CodeStream, ADamagedMainHeaderIsNoLackOfMemory) {
  const std::vector<uint8_t> sound = ClaimHugeSize(64);
  constexpr size_t kAfterSize = 45;  // The SOC and the SIZ marker of one component.
  std::vector<uint8_t> noMarker = sound;
  noMarker[kAfterSize] = 0x00;
  std::vector<uint8_t> noCoding(sound.begin(), sound.begin() + kAfterSize);
  noCoding.insert(noCoding.end(), {0xFF, 0x90});
  const std::vector<uint8_t> cases[] = {
      std::vector<uint8_t>(sound.begin(), sound.begin() + kAfterSize + 3),
      noMarker,
      noCoding,
  };
  for (const std::vector<uint8_t>& data : cases) {
    SCOPED_TRACE(data.size());
    const std::optional<CImageLayout> layout = ReadLayout(data);
    ASSERT_TRUE(layout);
    EXPECT_FALSE(CDecodedImage::Decode(data, *layout));
  }
  EXPECT_TRUE(CDecodedImage::Decode(sound, ReadLayout(sound).value()));
  // Nor is any byte of the main header changed, or the code stream cut short anywhere in it: each is read or damage.
  const std::array<uint8_t, 2> tilePart = {0xFF, 0x90};
  const size_t mainHeader = std::ranges::search(sound, tilePart).begin() - sound.begin();
  ASSERT_LT(mainHeader, sound.size());
  for (size_t at = 0; at < mainHeader; ++at) {
    SCOPED_TRACE(at);
    const uint8_t byte = sound[at];
    std::vector<std::vector<uint8_t>> damaged(1, std::vector<uint8_t>(sound.begin(), sound.begin() + at));
    for (const int value : {0x00, 0xFF, byte ^ 0x01, byte ^ 0x80}) {
      damaged.push_back(sound);
      damaged.back()[at] = static_cast<uint8_t>(value);
    }
    for (const std::vector<uint8_t>& data : damaged) {
      const std::optional<CImageLayout> layout = ReadLayout(data);
      if (layout && layout->FitsInMemory()) {
        EXPECT_NO_THROW(CDecodedImage::Decode(data, *layout)) << data.size();
      }
    }
  }
}

// However little memory is left, an image whose header is sound gives std::bad_alloc or is decoded, never nothing,
// which passes for damage: OpenJPEG fails to read a main header without a word, gives an image without components, or
// gives no information of the code stream, only where it gets no memory. The image claims 20,000 x 20,000 samples,
// whose tile OpenJPEG cannot set up in the room given, so that the room runs out in the main header or in the tile's,
// where OpenJPEG tells of it, not in the middle of decoding the tile, where it may fail for damaged data too without
// saying why. In a child process the room grows from less than the header needs. With the C library's heap, the heap is
// filled with blocks of a KiB and smaller ones, and those of a KiB are given back one at a time. Where a limit on the
// address space refuses only blocks larger than 128 KiB, the image has 4,096 components, for which the header's image
// and the information of the code stream take such blocks, and the limit grows by 64 KiB at a time.
TEST_F(CodeStream, RunsOutOfMemoryOrDecodesHoweverLittleIsLeft) {
  constexpr uint32_t kSide = 20000;
  constexpr uint16_t kComponents = Support::kLimitRefusesSmallBlocks ? 1 : 4096;
  // OpenJPEG is loaded before the room is taken.
  const std::vector<uint8_t> sound = ClaimHugeSize(64);
  ASSERT_TRUE(CDecodedImage::Decode(sound, ReadLayout(sound).value()));
  std::vector<uint8_t> data = ClaimHugeSize(kSide);
  // The SIZ marker's length and count of components come before the components' formats.
  constexpr size_t kSizeLength = 4;
  constexpr size_t kComponentCount = 40;
  ZEB::CByteWriter claim;
  claim.WriteBytes(std::span(data).first(kComponentCount + 2));
  for (uint16_t component = 1; component < kComponents; ++component)
    claim.WriteBytes(std::span(data).subspan(kComponentCount + 2, 3));
  claim.WriteBytes(std::span(data).subspan(kComponentCount + 2));
  claim.PatchUInt16(kSizeLength, static_cast<uint16_t>(38 + 3 * kComponents));
  claim.PatchUInt16(kComponentCount, kComponents);
  data = claim.TakeData();
  const std::optional<CImageLayout> layout = ReadLayout(data);
  ASSERT_TRUE(layout);
  ASSERT_EQ(layout->components.size(), kComponents);
  const auto decodes = [&] {
    try {
      return CDecodedImage::Decode(data, *layout, {.mostWholeSamples = UINT64_MAX}).has_value();
    } catch (const std::bad_alloc&) {
      return true;
    }
  };
  const auto decodeUnderLimit = [&] {
    if (Support::kLimitRefusesSmallBlocks) {
      if (!Support::LeaveLittleAddressSpace(rlim_t{4} << 20)) _exit(3);
      std::vector<void*> room;
      room.reserve(2048);
      while (room.size() < room.capacity()) {
        void* block = std::malloc(1024);
        if (!block) _exit(4);
        room.push_back(block);
      }
      // Kept in a list, which the compiler cannot take for blocks that nothing uses.
      void* small = nullptr;
      while (void* block = std::malloc(64)) {
        *static_cast<void**>(block) = small;
        small = block;
      }
      for (; !room.empty(); room.pop_back()) {
        if (!decodes()) _exit(2);
        std::free(room.back());
      }
    } else {
      for (rlim_t room = rlim_t{1} << 20; room <= rlim_t{32} << 20; room += 64 * 1024) {
        if (!Support::LeaveLittleAddressSpace(room)) _exit(3);
        if (!decodes()) _exit(2);
      }
    }
    _exit(0);
  };
  const Support::CRefusedAllocationsFail refusedAllocationsFail;
  EXPECT_EXIT(decodeUnderLimit(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace JPX
