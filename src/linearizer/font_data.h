// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "linearizer/encodings.h"
#include "linearizer/file_reader.h"

namespace PDL {

struct CTextState {
  double fontSize = 1;
  double characterSpacing = 0;
  double wordSpacing = 0;
  double horizontalScaling = 100;  // Per cent.
};

// A width and a spacing for each character. Of those that one code stands for, the last has them all.
struct CMeasuredText {
  std::u16string text;
  std::vector<double> widths;
  std::vector<double> spacings;
};

// A simple font, as far as measuring and recoding its text needs.
class PDFontData {
 public:
  explicit PDFontData(PDString name = {}, PDEncoding::TPtr encoding = {});
  virtual ~PDFontData() = default;

  void Read(PDFileReader& file, const PDValue& font);

  void SetEncoding(PDEncoding::TPtr encoding) { m_encoding = std::move(encoding); }
  // WinAnsi when the font has none.
  const PDEncoding::TPtr& GetEncoding() const { return m_encoding ? m_encoding : PDEncoding::WinAnsi(); }
  const PDEncoding::TPtr& GetToUnicode() const { return m_toUnicode; }
  const PDString& GetName() const { return m_name; }
  const std::array<double, 6>& GetMatrix() const { return m_matrix; }
  const std::array<int16_t, 4>& GetBBox() const { return m_bbox; }
  bool IsBold() const;
  bool IsItalic() const;

  // In thousandths of the font size.
  virtual uint32_t GetWidth(uint32_t) const { return 0; }
  // `encoding` is that of the text, if it is not the font's.
  CMeasuredText MeasureText(std::string_view text, const CTextState& state = {},
                            const PDEncoding* encoding = nullptr) const;
  // From WinAnsi to the font's codes.
  virtual void Reencode(PDString& text) const;

 protected:
  PDEncoding::TPtr m_encoding;

 private:
  void ReadEncoding(PDFileReader& file, const PDValue& encoding);
  uint32_t ToOwnCode(uint32_t code, const PDEncoding& encoding) const;

  PDString m_name;
  PDEncoding::TPtr m_toUnicode;
  uint32_t m_flags = 0;
  std::array<double, 6> m_matrix;
  std::array<int16_t, 4> m_bbox;
};

// A font with a width for each code.
class PDAsciiFont final : public PDFontData {
 public:
  using TWidths = std::array<uint32_t, PDF::kSimpleCodeCount>;

  // `codeMap` holds the WinAnsi code of each code, for a font without an encoding.
  PDAsciiFont(PDString name, PDEncoding::TPtr encoding, const TWidths& widths, PDString codeMap = {});

  uint32_t GetWidth(uint32_t code) const override { return code < m_widths.size() ? m_widths[code] : 0; }
  void Reencode(PDString& text) const override;

 private:
  TWidths m_widths;
  PDString m_codeMap;
};

// One of the standard fonts, under any encoding.
class PDStandardFont final : public PDFontData {
 public:
  // Helvetica, Times and Courier in four styles each, then ZapfDingbats and Symbol.
  static std::span<const std::shared_ptr<const PDFontData>> InitTables();

  explicit PDStandardFont(std::shared_ptr<const PDAsciiFont> base);

  uint32_t GetWidth(uint32_t code) const override;

 private:
  std::shared_ptr<const PDAsciiFont> m_base;
};

}  // namespace PDL
