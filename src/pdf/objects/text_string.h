// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace PDF {

// The bytes of a PDF string, escapes resolved. They may include zeros; strings sort bytewise.
class CString : public std::string {
 public:
  CString() = default;
  CString(const char* text) : std::string(text ? text : "") {}
  CString(std::string bytes) : std::string(std::move(bytes)) {}
  CString(std::string_view bytes) : std::string(bytes) {}
  explicit CString(std::span<const uint8_t> bytes) : std::string(bytes.begin(), bytes.end()) {}

  std::string_view View() const { return *this; }
  std::span<const uint8_t> Bytes() const { return {reinterpret_cast<const uint8_t*>(data()), size()}; }

  // Zero outside the string.
  uint8_t At(int64_t index) const {
    return index >= 0 && static_cast<size_t>(index) < size() ? static_cast<uint8_t>(data()[index]) : 0;
  }

  void SetLength(size_t length) { resize(length); }
  void Clear() { clear(); }
  void Append(std::string_view bytes) { append(bytes); }
  void Append(uint8_t byte) { push_back(static_cast<char>(byte)); }
};

// A text string (ISO 32000-1, 7.9.2.2). The bytes are as in the file: PDFDocEncoding, or Unicode behind a byte-order
// mark (or, from some producers, UTF-16 without it).
class CTextString : public CString {
 public:
  CTextString() = default;
  // Takes the bytes as they are stored.
  template <std::same_as<CString> Bytes>
  CTextString(Bytes bytes) : CString(std::move(bytes)) {}
  // Encodes the text: in PDFDocEncoding if that has every character, else in UTF-16BE.
  explicit CTextString(std::u16string_view text);
  // The same for text in the system code page.
  explicit CTextString(std::string_view text);

  // The decoded text. It ends before the first zero character.
  std::u16string GetUnicode() const;
  // The decoded text with the zeros inside it, less those that end it: only a zero at the end is a terminator, and
  // other readers show the text that follows a zero inside.
  std::u16string GetWholeUnicode() const;
  std::string GetMultiByte() const;

  // Appends in the present encoding; PDFDocEncoding gives way to UTF-16BE when it has to.
  void Append(std::u16string_view text);
  void Append(std::string_view text);

  bool IsUnicode() const;
  // PDFDocEncoding, or Unicode in one of the forms of ISO 32000-2, 7.9.2.2: UTF-16BE or UTF-8 behind its byte-order
  // mark. Other readers take the other forms, which this class reads too, for PDFDocEncoding.
  bool HasStandardForm() const;
  // The text holds a zero, such as the terminator that some producers store: GetUnicode ends before it.
  bool HoldsZero() const;
  // Characters without a code become '?'.
  CString ToPDFDocEncoding() const;

  // Both compare the text, whatever its encoding.
  bool operator==(const CTextString& other) const;
  bool operator==(std::u16string_view text) const { return GetUnicode() == text; }
};

// ISO 32000-2, 7.9.2.2: the mark before a text string in UTF-8, which older readers take for PDFDocEncoding.
inline constexpr std::string_view kUtf8TextMark = "\xEF\xBB\xBF";

struct CWideConversion {
  std::u16string text;
  bool converted;  // False if the source was UTF-8.
};

struct CUtf8Conversion {
  std::string text;
  bool converted;  // False if the source was UTF-8 already.
};

// Read narrow text of unknown origin: as UTF-8 if it is that, else as WinAnsiEncoding, else in the system code page.
CWideConversion ConvertToWide(std::string_view text);
CUtf8Conversion ConvertToUtf8(std::string_view text);

}  // namespace PDF
