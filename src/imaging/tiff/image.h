// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/object.h"
#include "imaging/tiff/dictionary.h"
#include "streams/filters/ccitt_fax.h"

namespace TIFF {

class CDocument;
class CJPEGCopier;

// A strip or a tile in the file.
struct CExtent {
  uint32_t offset = 0;
  uint32_t size = 0;
};

// How many luma samples share a pair of chroma samples.
struct CSubsampling {
  bool operator==(const CSubsampling&) const = default;

  uint32_t horizontal = 2;
  uint32_t vertical = 2;
};
inline constexpr CSubsampling kNoSubsampling{1, 1};

// What the tags say about an image.
struct CDescription {
  bool IsJPEG() const { return compression == TCompression::eJPEG || compression == TCompression::eOldJPEG; }
  bool IsFax() const { return compression >= TCompression::eCCITTHuffman && compression <= TCompression::eCCITTT6; }
  bool IsPlanar() const { return planarConfiguration == ePlanar && samplesPerPixel > 1; }
  // Whether the strips decode to YCbCr data units. A JPEG decoder converts them itself.
  bool HasDataUnits() const { return photometric == TPhotometric::eYCbCr && !IsJPEG(); }
  // Whether the samples are integers, rather than floating-point or complex numbers.
  bool HasIntegerSamples() const {
    return sampleFormat != eFloatingPoint && sampleFormat != eComplexInteger && sampleFormat != eComplexFloatingPoint;
  }
  // Whether size, samples, colour model and compression agree.
  bool IsConsistent() const;

  // The bytes of a row of whole pixels, and of a row as a strip or tile of that width decodes: of one plane, or of
  // data units, which make up GetStoredRowHeight rows of pixels. 0 if they are beyond reason.
  size_t GetPixelRowSize() const;
  size_t GetStoredRowSize(uint32_t columns) const;
  uint32_t GetStoredRowHeight() const { return HasDataUnits() ? subsampling.vertical : 1; }
  // For decoding.
  ZEB::CCCITTFaxParameters GetFaxParameters() const;
  uint32_t GetStoredWidth() const { return tiles.empty() ? width : tileWidth; }
  // Whether tiles reach beyond the image.
  bool IsPadded() const { return !tiles.empty() && (tileWidth != width || tileLength != height); }

  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t samplesPerPixel = 0;
  uint32_t bitsPerSample = 0;
  TPhotometric photometric = TPhotometric::eWhiteIsZero;
  TCompression compression = TCompression::eMissing;
  std::vector<uint32_t> extraSamples;
  std::vector<uint32_t> colorMap;  // 16-bit values: all reds, then all greens, then all blues.
  CSubsampling subsampling;
  uint32_t planarConfiguration = 0;
  uint32_t fillOrder = 0;
  uint32_t predictor = 0;
  uint32_t sampleFormat = 0;
  uint32_t t4Options = 0;
  uint32_t t6Options = 0;
  int quality = 80;  // For writing.

  std::vector<CExtent> strips;
  std::vector<CExtent> tiles;
  uint32_t rowsPerStrip = 0;
  uint32_t tileWidth = 0;
  uint32_t tileLength = 0;

  double xResolution = 0;  // In dots per inch.
  double yResolution = 0;
  double xPosition = 0;  // In inches.
  double yPosition = 0;
  uint32_t orientation = 0;
  uint32_t newSubfileType = 0;
  std::optional<std::array<uint32_t, 2>> pageNumber;
  std::array<uint32_t, 2> imageLayer{};
  std::vector<uint32_t> subIFDs;
};

inline constexpr std::array<double, 3> kDefaultLumaCoefficients = {0.299, 0.587, 0.114};

// The image of one directory. Reading repairs the common inconsistencies of the tags. For writing, the caller fills
// the description and attaches the data.
class CImage : public ZEB::CObject {
 public:
  enum class TData { eRows, eCompressed };

  explicit CImage(CDocument& document);

  CDocument& GetDocument() const { return m_document; }
  const CDictionary& GetDictionary() const { return m_dictionary; }
  const CDescription& GetDescription() const { return m_description; }
  CDescription& GetDescription() { return m_description; }
  bool IsValid() const override;

  bool Read(uint32_t offset);
  std::vector<uint32_t> GetValues(TTag tag, size_t limit) const;
  uint32_t GetValue(TTag tag) const;  // 0 if it is missing.
  // Of decoded samples that are wider than a byte.
  ZEB::TByteOrder GetSampleByteOrder() const;

  // Each of these streams is null if the data cannot be provided.
  // Decoded rows of whole pixels, YCbCr converted to RGB.
  ZEB::CStreamPtr GetSampleStream();
  // The page as one piece of data that a PDF filter decodes without complaint.
  ZEB::CStreamPtr GetCompressedStream();
  ZEB::CStreamPtr GetTagStream(TTag tag) const;
  ZEB::CStreamPtr GetXMP() const { return GetTagStream(TTag::eXMLPacket); }
  ZEB::CStreamPtr GetICCProfile() const { return GetTagStream(TTag::eICCProfile); }
  ZEB::CStreamPtr CreateStripDecoder(ZEB::CStreamPtr source);
  ZEB::CStreamPtr CreateIntegerSampleStream(ZEB::CStreamPtr source);
  // A window on the file; an extent of size 0 holds nothing.
  ZEB::CStreamPtr OpenExtent(CExtent extent) const;
  // A sample stream made up rows of pixels, or parts of them, as zero where the data lack them. They are noted by
  // their index, so that the reader of the rows counts each as one it could not read, however far ahead the streams
  // above read and however many planes lack it.
  void NoteFilledRows(uint64_t first, uint64_t count);
  bool IsFilledRow(uint64_t row) const { return row < m_filledRows.size() && m_filledRows[row]; }

  // These write their data at once.
  bool AddStreamTag(TTag tag, TFieldType type, const ZEB::CStreamPtr& data);
  bool SetXMP(const ZEB::CStreamPtr& data) { return AddStreamTag(TTag::eXMLPacket, TFieldType::eByte, data); }
  bool SetICCProfile(const ZEB::CStreamPtr& data) {
    return AddStreamTag(TTag::eICCProfile, TFieldType::eUndefined, data);
  }
  bool WriteStrip(const ZEB::CStreamPtr& source, TData data);
  // For Write, as the next strip.
  void AttachPageData(ZEB::CStreamPtr source, TData data);
  // Writes the data, the values of the tags and the directory, once.
  virtual bool Write();

 private:
  void ReadSampleLayout();
  bool RepairColorModel();
  void RepairGray();
  void RepairRGB();
  bool ReadColorMap();
  void ReadPlacement();
  std::vector<CExtent> ReadExtents(TTag offsets, TTag sizes) const;
  void ReadStripsOrTiles();
  bool RepairCompression();
  bool LearnOldJPEGTransform();
  void LearnJPEGColorModel();

  std::optional<CExtent> GetOnlyExtent() const;
  ZEB::CStreamPtr AssembleRows();
  ZEB::CStreamPtr CreateDCTDecoder(ZEB::CStreamPtr source, ZEB::CStreamPtr tables) const;
  // Whether the page's data are decompressed to differences that a predictor has to undo.
  bool HasPredictor() const;
  ZEB::CStreamPtr UndoPredictor(ZEB::CStreamPtr source);
  ZEB::CStreamPtr FindCompressedData();
  bool DecodesCleanly(const ZEB::CStreamPtr& data) const;

  ZEB::CBufferedOutputStream& GetOutput() const;
  ZEB::CObjectPtr<ZEB::CEncodeFilter> CreateStripEncoder(const ZEB::CStreamPtr& target, uint32_t rows) const;
  bool EncodeStrip(const ZEB::CStreamPtr& source, uint32_t rows);
  bool WriteStrips();
  bool WriteJPEG();
  ZEB::CStreamPtr PrepareJPEGSource();
  ZEB::CStreamPtr EncodeJPEG(const ZEB::CStreamPtr& rows);
  void AddEntries(TTag tag, TFieldType type, std::span<const uint32_t> values);
  void AddShort(TTag tag, uint32_t value) { m_dictionary.AddEntry({tag, TFieldType::eShort, 1, value}); }
  void AddLong(TTag tag, uint32_t value) { m_dictionary.AddEntry({tag, TFieldType::eLong, 1, value}); }
  void AddSampleEntries();
  void AddCodingEntries();
  void AddOldJPEGEntries(const CJPEGCopier& jpeg);
  void AddStripEntries();
  void AddSubsamplingEntry();
  void AddPlacementEntries();

  CDocument& m_document;
  CDictionary m_dictionary;
  CDescription m_description;
  ZEB::CStreamPtr m_source;
  TData m_sourceData = TData::eCompressed;
  size_t m_nextStrip = 0;
  std::vector<bool> m_filledRows;
};

}  // namespace TIFF
