// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

// The numbers of TIFF 6.0 and its supplements.
namespace TIFF {

enum class TTag : uint16_t {
  eNewSubfileType = 254,
  eImageWidth = 256,
  eImageLength = 257,
  eBitsPerSample = 258,
  eCompression = 259,
  ePhotometric = 262,
  eFillOrder = 266,
  eImageDescription = 270,
  eStripOffsets = 273,
  eOrientation = 274,
  eSamplesPerPixel = 277,
  eRowsPerStrip = 278,
  eStripByteCounts = 279,
  eXResolution = 282,
  eYResolution = 283,
  ePlanarConfiguration = 284,
  eXPosition = 286,
  eYPosition = 287,
  eT4Options = 292,
  eT6Options = 293,
  eResolutionUnit = 296,
  ePageNumber = 297,
  eArtist = 315,
  ePredictor = 317,
  eColorMap = 320,
  eTileWidth = 322,
  eTileLength = 323,
  eTileOffsets = 324,
  eTileByteCounts = 325,
  eSubIFDs = 330,
  eInkSet = 332,
  eExtraSamples = 338,
  eSampleFormat = 339,
  eJPEGTables = 347,
  eJPEGProc = 512,
  eJPEGInterchangeFormat = 513,
  eJPEGInterchangeFormatLength = 514,
  eJPEGRestartInterval = 515,
  eJPEGQTables = 519,
  eJPEGDCTables = 520,
  eJPEGACTables = 521,
  eYCbCrCoefficients = 529,
  eYCbCrSubSampling = 530,
  eYCbCrPositioning = 531,
  eXMLPacket = 700,
  eICCProfile = 34675,
  eImageLayer = 34732,
};

enum class TFieldType : uint16_t {
  eByte = 1,
  eASCII,
  eShort,
  eLong,
  eRational,
  eSignedByte,
  eUndefined,
  eSignedShort,
  eSignedLong,
  eSignedRational,
  eFloat,
  eDouble,
};

enum class TPhotometric : uint32_t {
  eWhiteIsZero = 0,
  eBlackIsZero = 1,
  eRGB = 2,
  ePalette = 3,
  eTransparencyMask = 4,
  eSeparated = 5,
  eYCbCr = 6,
  eCIELab = 8,
};

enum class TCompression : uint32_t {
  eMissing = 0,
  eNone = 1,
  eCCITTHuffman = 2,
  eCCITTT4 = 3,
  eCCITTT6 = 4,
  eLZW = 5,
  eOldJPEG = 6,
  eJPEG = 7,
  eDeflate = 8,
  ePackBits = 32773,
  eOldDeflate = 32946,
  eJPEG2000 = 34712,
  eJBIG2 = 34715,
};

// Values of the tags of these names. In a description, 0 stands for a missing tag.
enum TFillOrder : uint32_t { eMsbFirst = 1, eLsbFirst = 2 };
enum TPlanarConfiguration : uint32_t { eChunky = 1, ePlanar = 2 };
enum TPredictor : uint32_t { eNoPrediction = 1, eHorizontalDifferences = 2 };
enum TResolutionUnit : uint32_t { eInch = 2, eCentimetre = 3 };
enum TSampleFormat : uint32_t { eFloatingPoint = 3, eComplexInteger = 5, eComplexFloatingPoint = 6 };
enum TExtraSample : uint32_t { eUnspecifiedSample = 0, eAssociatedAlpha = 1, eUnassociatedAlpha = 2 };
enum TT4Options : uint32_t { eTwoDimensional = 0x1, eFillBits = 0x4 };
enum TSubfileType : uint32_t { eOnePageOfMany = 2 };

inline constexpr uint16_t kVersion = 42;

}  // namespace TIFF
