// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/byte_reader.h"
#include "imaging/gif/format.h"

namespace GIF {

// An image by itself: its place on the screen, and its pixels as far as its data go, rows in the order of the data.
struct CDecodedImage {
  CArea area;
  TRowOrder order = TRowOrder::eSequential;
  std::vector<uint8_t> pixels;
  // Whether the screen has grown to hold it; an image whose descriptor cannot be read is not placed.
  bool isPlaced = false;
};

// Reads a GIF file, or its variant "JIF99a" with zlib-compressed images, and draws the images on the screen. After the
// screen descriptor, NextBlock tells whether an extension or an image is to be read.
class CReader {
 public:
  static constexpr size_t kHeaderSize = 13;

  // Of the first bytes of a file.
  static TStatus CheckSignature(std::span<const uint8_t> start);

  // The file must outlive the reader.
  explicit CReader(std::span<const uint8_t> file, TErrorCallback onError = PrintError);

  TStatus ReadScreenDescriptor();
  // The trailer also stands for the end of the file and for an unknown block.
  TBlock NextBlock();
  TStatus ReadExtension();
  // The screen grows to hold the image. Of damaged data, the pixels before the damage are drawn.
  TStatus ReadImage();
  // The same, for a reader that draws the image itself: the screen grows in size, but holds no pixels.
  TStatus DecodeImage(CDecodedImage& image);
  // The pixels where no image lies: the transparent index, or else the background.
  uint8_t GetScreenFill() const { return m_control.transparentIndex.value_or(m_background); }

  size_t GetScreenWidth() const { return m_width; }
  size_t GetScreenHeight() const { return m_height; }
  // An index for each pixel, rows from the top; empty before the first image.
  std::span<const uint8_t> GetScreen() const { return m_screen; }
  // Red, green and blue of each entry: the image's own table, or else the file's.
  const std::vector<uint8_t>& GetColorTable() const { return m_localTable.empty() ? m_globalTable : m_localTable; }
  const CGraphicControl& GetGraphicControl() const { return m_control; }
  uint16_t GetLoopCount() const { return m_loopCount; }
  // Of the last comment or plain-text extension.
  const std::string& GetText() const { return m_text; }

 private:
  TStatus Report(TStatus status) const;
  TStatus ReportReading() const { return Report(m_input.HasFailed() ? TStatus::eReadError : TStatus::eSuccess); }

  std::vector<uint8_t> ReadColorTable(uint8_t packed);
  std::vector<uint8_t> ReadSubBlocks();
  void ReadGraphicControl(std::span<const uint8_t> data);
  bool GrowScreen(const CArea& area);
  void FitScreen(size_t previousWidth);
  void Draw(const CDecodedImage& image);

  ZEB::CByteReader m_input;
  TErrorCallback m_onError;
  bool m_isDeflated = false;
  size_t m_width = 0;
  size_t m_height = 0;
  uint8_t m_background = 0;
  std::vector<uint8_t> m_globalTable;
  std::vector<uint8_t> m_localTable;
  std::vector<uint8_t> m_screen;
  CGraphicControl m_control;
  uint8_t m_previousDisposal = 0;
  uint16_t m_loopCount = 0;
  std::string m_text;
};

}  // namespace GIF
