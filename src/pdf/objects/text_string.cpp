// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/text_string.h"

#include <optional>

#include "base/unicode.h"
#include "pdf/objects/pdf_doc_encoding.h"

namespace PDF {
namespace {

// Works out from the first bytes how a text string is encoded, and decodes, extends, compares and
// converts it accordingly. The form is never stored: the methods ask FormOf again, so whatever
// writes bytes must leave them such that FormOf recognises the intended form. New text goes into
// PDFDocEncoding where possible and otherwise into marked UTF-16BE. ConvertToWide and
// ConvertToUtf8 stand apart and work on plain narrow text, without these forms.
enum class Form { PDFDoc, Utf16BE, Utf16LE, Utf8, UnmarkedUtf16BE, UnmarkedUtf16LE };

constexpr std::string_view kUtf16BEMark = "\xFE\xFF";
constexpr std::string_view kUtf16LEMark = "\xFF\xFE";

// PDFDocEncoding has no character 0, so text whose first byte pair holds one zero is UTF-16 that lacks its mark, as
// some producers write it; read as PDFDocEncoding it would end before its first character.
Form UnmarkedFormOf(std::string_view bytes) {
  // 00 41 is taken for big-endian and 41 00 for little-endian. 41 42, 00 00 and anything of odd
  // length stay PDFDocEncoding.
  if (bytes.size() < 2 || bytes.size() % 2 != 0 || (bytes[0] == 0) == (bytes[1] == 0)) return Form::PDFDoc;
  return bytes[0] == 0 ? Form::UnmarkedUtf16BE : Form::UnmarkedUtf16LE;
}

Form FormOf(std::string_view bytes) {
  if (bytes.starts_with(kUtf16BEMark)) return Form::Utf16BE;
  if (bytes.starts_with(kUtf16LEMark)) return Form::Utf16LE;
  return bytes.starts_with(kUtf8TextMark) ? Form::Utf8 : UnmarkedFormOf(bytes);
}

bool IsBigEndian(Form form) { return form == Form::Utf16BE || form == Form::UnmarkedUtf16BE; }

bool IsUnmarked(Form form) { return form == Form::UnmarkedUtf16BE || form == Form::UnmarkedUtf16LE; }

template <class Char>
std::basic_string_view<Char> UpToZero(std::basic_string_view<Char> text) {
  // Without a zero, find gives npos and the whole text remains.
  return text.substr(0, text.find(Char()));
}

void AppendUtf16(std::string& bytes, std::u16string_view text, Form form) {
  for (const char16_t unit : text) {
    // U+20AC splits into 20 and AC, written in that order for big-endian and as AC 20 for
    // little-endian.
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit);
    bytes += IsBigEndian(form) ? high : low;
    bytes += IsBigEndian(form) ? low : high;
  }
}

std::string ToUnicodeForm(std::u16string_view text) {
  std::string bytes(kUtf16BEMark);
  AppendUtf16(bytes, text, Form::Utf16BE);
  return bytes;
}

std::u16string DecodeUtf16(std::string_view bytes, Form form) {
  std::u16string text;
  // Both marks have two bytes, so one size serves either form. An odd byte at the end is dropped.
  for (size_t i = IsUnmarked(form) ? 0 : kUtf16BEMark.size(); i + 1 < bytes.size(); i += 2) {
    // Made unsigned first, since a negative char would set the upper bits of the combined unit.
    const uint8_t first = bytes[i];
    const uint8_t second = bytes[i + 1];
    text += static_cast<char16_t>(IsBigEndian(form) ? first << 8 | second : second << 8 | first);
  }
  return text;
}

// A broken sequence, such as the end of a text cut inside a character, gives one replacement character; the text
// around it stays.
std::u16string DecodeUtf8(std::string_view bytes) {
  std::u16string text;
  // DecodeUtf8 moves the position itself, so the loop has no step of its own.
  for (size_t position = kUtf8TextMark.size(); position < bytes.size();) {
    const char32_t character = ZEB::DecodeUtf8(bytes, position);
    const bool isBroken = character > ZEB::kMaxCodePoint || ZEB::IsSurrogate(character);
    ZEB::EncodeUtf16(text, isBroken ? ZEB::kReplacementCharacter : character);
  }
  return text;
}

std::u16string DecodePDFDoc(std::string_view bytes) {
  std::u16string text;
  for (const uint8_t byte : bytes) {
    const char16_t character = kPDFDocToUnicode[byte];
    // A 0 in the table means no character. Control codes such as a line feed then stand for
    // themselves, and so does a zero byte, which GetUnicode and GetWholeUnicode look for
    // afterwards; other bytes give the replacement character.
    text += character ? character : byte < ' ' ? byte : ZEB::kReplacementCharacter;
  }
  return text;
}

// Nothing if a character has no code, or if the result would be mistaken for Unicode.
std::optional<std::string> AppendedInPDFDoc(std::string bytes, std::u16string_view text,
                                            std::optional<uint8_t> (*codeOf)(char32_t)) {
  for (const char16_t character : text) {
    const std::optional<uint8_t> code = codeOf(character);
    if (!code) return std::nullopt;
    bytes += static_cast<char>(*code);
  }
  // The text U+00FE U+00FF, for example, has the codes FE FF, which would read back as the mark of
  // UTF-16BE.
  if (FormOf(bytes) != Form::PDFDoc) return std::nullopt;
  return bytes;
}

std::string EncodeText(std::u16string_view text) {
  std::optional<std::string> bytes = AppendedInPDFDoc({}, text, GetPDFDocCode);
  return bytes ? std::move(*bytes) : ToUnicodeForm(text);
}

std::string EncodeText(std::string_view text) {
  // Text with the UTF-8 mark stays Unicode even if PDFDocEncoding has all its characters; its mark
  // is replaced by that of UTF-16BE.
  if (text.starts_with(kUtf8TextMark)) return ToUnicodeForm(ZEB::AnsiToWide(text.substr(kUtf8TextMark.size())));
  return EncodeText(ZEB::AnsiToWide(text));
}

uint8_t PDFDocCodeOrQuestionMark(char32_t character) { return FindPDFDocCode(character).value_or('?'); }

}  // namespace

CTextString::CTextString(std::u16string_view text) : CString(EncodeText(text)) {}

CTextString::CTextString(std::string_view text) : CString(EncodeText(text)) {}

std::u16string CTextString::GetUnicode() const {
  const Form form = FormOf(View());
  // UTF-8 can be cut before decoding, because a zero byte there is always the character zero.
  // UTF-16 must be decoded first: the letter A in it is 00 41.
  if (form == Form::Utf8) return DecodeUtf8(UpToZero(View()));
  std::u16string text = form == Form::PDFDoc ? DecodePDFDoc(View()) : DecodeUtf16(View(), form);
  text.resize(UpToZero<char16_t>(text).size());
  return text;
}

std::u16string CTextString::GetWholeUnicode() const {
  const Form form = FormOf(View());
  std::u16string text = form == Form::Utf8     ? DecodeUtf8(View())
                        : form == Form::PDFDoc ? DecodePDFDoc(View())
                                               : DecodeUtf16(View(), form);
  // "A", 0, "B", 0, 0 becomes "A", 0, "B". If there are only zeros, npos + 1 wraps to 0 and the
  // text becomes empty.
  text.resize(text.find_last_not_of(u'\0') + 1);
  return text;
}

std::string CTextString::GetMultiByte() const { return ZEB::WideToAnsi(GetUnicode()); }

void CTextString::Append(std::u16string_view text) {
  const Form form = FormOf(View());
  if (form == Form::Utf8) {
    append(ZEB::WideToAnsi(text));
  } else if (form != Form::PDFDoc) {
    // Drops half a unit at the end, which would shift all appended bytes: FE FF 00 41 00 shrinks
    // from 5 bytes to 4.
    resize(size() - size() % 2);
    AppendUtf16(*this, text, form);
  } else if (std::optional<std::string> bytes = AppendedInPDFDoc(*this, text, FindPDFDocCode)) {
    assign(std::move(*bytes));
  } else {
    // The two encodings cannot be mixed in one string, so the present text is decoded and written
    // anew together with the addition.
    assign(ToUnicodeForm(GetUnicode().append(text)));
  }
}

void CTextString::Append(std::string_view text) { Append(ZEB::AnsiToWide(text)); }

bool CTextString::IsUnicode() const { return FormOf(View()) != Form::PDFDoc; }

bool CTextString::HasStandardForm() const {
  const Form form = FormOf(View());
  return form == Form::PDFDoc || form == Form::Utf16BE || form == Form::Utf8;
}

bool CTextString::HoldsZero() const {
  const Form form = FormOf(View());
  if (form == Form::PDFDoc || form == Form::Utf8) return View().find('\0') != std::string_view::npos;
  // Searched in whole units, since zero bytes are ordinary halves of UTF-16 characters.
  return DecodeUtf16(View(), form).find(u'\0') != std::u16string::npos;
}

CString CTextString::ToPDFDocEncoding() const {
  const Form form = FormOf(View());
  if (form == Form::PDFDoc) return View();
  CString bytes;
  if (form == Form::Utf8) {
    for (size_t position = kUtf8TextMark.size(); position < size();) {
      bytes.Append(PDFDocCodeOrQuestionMark(ZEB::DecodeUtf8(View(), position)));
    }
  } else {
    for (const char16_t unit : DecodeUtf16(View(), form)) {
      // Goes unit by unit, so a character stored as a surrogate pair becomes two question marks,
      // whereas in UTF-8 it becomes one.
      bytes.Append(unit < ' ' ? static_cast<uint8_t>(unit) : PDFDocCodeOrQuestionMark(unit));
    }
  }
  return bytes;
}

bool CTextString::operator==(const CTextString& other) const {
  // Equal forms are compared by their bytes, without decoding. An empty string equals only another
  // without bytes, not one that holds a mark alone.
  if (empty() || other.empty() || FormOf(View()) == FormOf(other.View())) return View() == other.View();
  return GetUnicode() == other.GetUnicode();
}

CWideConversion ConvertToWide(std::string_view text) {
  // Empty text counts as converted here, while ConvertToUtf8 answers false for it.
  if (ZEB::IsWellFormedUtf8(text)) return {ZEB::AnsiToWide(text), text.empty()};
  std::u16string wide;
  for (const uint8_t byte : text) {
    // One byte without a WinAnsi character discards what was gathered, and the whole text is read
    // in the system code page.
    if (kWinAnsiToUnicode[byte] == 0) return {ZEB::AnsiToWide(text), true};
    wide += kWinAnsiToUnicode[byte];
  }
  return {std::move(wide), true};
}

CUtf8Conversion ConvertToUtf8(std::string_view text) {
  if (ZEB::IsWellFormedUtf8(text)) return {std::string(text), false};
  return {ZEB::WideToAnsi(ConvertToWide(text).text), true};
}

}  // namespace PDF
