// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/syntax/generator.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "base/ascii.h"
#include "base/bytes.h"
#include "base/scoped_value.h"
#include "pdf/objects/crypt/security_handler.h"
#include "pdf/objects/file.h"
#include "pdf/objects/pdf_doc_encoding.h"
#include "pdf/objects/signature_placeholders.h"
#include "streams/memory_stream.h"

namespace PDF {
namespace {

// Writes PDF objects as file syntax through a buffered output stream. WriteObject picks a writer
// by type, and arrays and dictionaries call it again for their contents, while indirect objects
// end the descent as references. Strings are encrypted on the way if an encryptor is set, except
// for the contents of a signature. The two signature placeholders record where they land in the
// output, so that their real values can be filled in later. The static helpers convert numbers,
// text and format strings without touching a generator's output.
constexpr std::string_view kEscapedBytes = "\b\t\n\f\r()\\";
// Runs parallel to kEscapedBytes: the line feed at index 2 there is written with the 'n' at index
// 2 here.
constexpr std::string_view kEscapeLetters = "btnfr()\\";

// A stream that already buffers is used as it is, so that no second buffer lies in front of it.
ZEB::CObjectPtr<ZEB::CBufferedOutputStream> Buffered(const ZEB::CStreamPtr& stream) {
  const auto buffered = ZEB::DynamicCast<ZEB::CBufferedOutputStream>(stream);
  return buffered ? buffered : ZEB::MakeObject<ZEB::CBufferedOutputStream>(stream);
}

char Digit(int value) { return static_cast<char>('0' + value); }

// How many characters each byte takes in a literal string.
constexpr std::array<uint8_t, 256> kLiteralLengths = [] {
  std::array<uint8_t, 256> lengths{};
  for (size_t byte = 0; byte < lengths.size(); ++byte) lengths[byte] = byte >= ' ' && byte <= '~' ? 1 : 4;
  // Must follow the loop above, which has counted the parentheses and the backslash as plain
  // printable characters of length 1.
  for (const char byte : kEscapedBytes) lengths[static_cast<uint8_t>(byte)] = 2;
  return lengths;
}();

template <class Put>
void FormatString(std::string_view bytes, Put put) {
  size_t literalLength = 0;
  for (const uint8_t byte : bytes) literalLength += kLiteralLengths[byte];
  // Picks the shorter form, and hexadecimal on a tie. "AB" takes 2 characters against 4 and
  // becomes (AB); the bytes 41 01 take 1 + 4 = 5 against 4 and become <4101>. An empty string
  // gives 0 < 0 and so <>.
  const bool isLiteral = literalLength < 2 * bytes.size();

  put(isLiteral ? '(' : '<');
  for (const uint8_t byte : bytes) {
    if (!isLiteral) {
      put(ZEB::kHexDigits[byte / 16]);
      put(ZEB::kHexDigits[byte % 16]);
    } else if (kLiteralLengths[byte] == 1) {
      put(static_cast<char>(byte));
    } else if (kLiteralLengths[byte] == 2) {
      put('\\');
      put(kEscapeLetters[kEscapedBytes.find(static_cast<char>(byte))]);
    } else {
      // Always three octal digits, so that a digit that follows in the text is not read as part of
      // the escape. Byte 0xE9 is 233, which gives 3, 5 and 1, thus \351.
      for (const char c : {'\\', Digit(byte / 64), Digit(byte / 8 % 8), Digit(byte % 8)}) put(c);
    }
  }
  put(isLiteral ? ')' : '>');
}

}  // namespace

std::string stoa(std::string_view bytes) {
  std::string text;
  FormatString(bytes, [&](char c) { text += c; });
  return text;
}

CGenerator::CGenerator(const ZEB::CStreamPtr& stream, Framing framing)
    : m_output(Buffered(stream)), m_framing(framing) {}

CGenerator::CGenerator(CFile* file)
    : m_file(file), m_output(ZEB::MakeObject<ZEB::CBufferedOutputStream>(file->GetOutputStream())) {
  // New output goes behind what the stream already holds.
  if (m_output->IsSeekable()) m_output->Skip(ZEB::kToEnd);
}

bool CGenerator::Flush() {
  // The failure is remembered, so that a later flush that succeeds does not hide it.
  if (!m_output->IsValid() || !m_output->FlushBuffer()) m_failed = true;
  return !HasFailed();
}

bool CGenerator::HasFailed() const { return m_failed || m_output->HasWriteFailed(); }

void CGenerator::WriteObject(const CObjectPtr& object) {
  switch (object.GetType()) {
    case ObjectType::Null:
    // Only the indirect object that holds a stream can write its data; as a plain value it has no
    // syntax of its own.
    case ObjectType::Stream:
      return WriteText("null");
    case ObjectType::Boolean:
      return WriteText(object.GetBooleanValue() ? "true" : "false");
    case ObjectType::Integer:
      return WriteInteger(object.Tell());
    case ObjectType::Real:
      return WriteReal(object.GetRealValue());
    case ObjectType::String:
      return WriteStringObject(object);
    case ObjectType::Name:
      return WriteName(object.GetName());
    case ObjectType::Array:
      return WriteArrayObject(object);
    case ObjectType::Dictionary:
      return WriteDictionary(object);
    case ObjectType::Indirect:
      return WriteReference(object);
  }
}

void CGenerator::WriteObjectCompact(const CObjectPtr& object) {
  // Only the outermost dictionary loses its line breaks. Its values go through WriteObject, which
  // writes nested dictionaries in the usual way.
  if (object.GetType() == ObjectType::Dictionary) {
    WriteDictionaryCompact(object);
  } else {
    WriteObject(object);
  }
}

void CGenerator::WriteStringObject(const CObjectPtr& string) {
  const std::string_view bytes = static_cast<const CStringObject&>(*string).View();
  // Tested before the encryptor, as the reserved zeros must reach the file unchanged. The position
  // is taken before anything is written and so points at the opening bracket. For 100 reserved
  // bytes, 200 zeros and two brackets are written, which matches the extent's length of 202.
  if (string.IsSignaturePlaceholder()) {
    auto& contents = static_cast<CContentsObject&>(*string);
    contents.SetExtent({m_output->Tell(), contents.GetExtent().length});
    WriteText('<' + std::string(2 * contents.GetReservedSize(), '0') + '>');
  } else if (m_encryptor) {
    // The encryptor has to know which object the string belongs to before it encrypts. Escaping
    // comes afterwards, since encrypted bytes can take any value.
    m_encryptor->SetCurrentObject(m_encryptedObject);
    WriteString(m_encryptor->EncryptString(bytes));
  } else {
    WriteString(bytes);
  }
}

void CGenerator::WriteArrayObject(const CObjectPtr& array) {
  if (!array.IsSignaturePlaceholder()) return WriteArray(array);
  // The extent covers the brackets too. For the initial values 0 and three times 2147483647 it is
  // 36 characters long, the room for the real array.
  const int64_t start = m_output->Tell();
  WriteArray(array);
  static_cast<CByteRangeObject&>(*array).SetExtent({start, m_output->Tell() - start});
}

void CGenerator::WriteDictionary(const CObjectPtr& dictionary) { WriteEntries(dictionary, "\n"); }

void CGenerator::WriteDictionaryCompact(const CObjectPtr& dictionary) { WriteEntries(dictionary, ""); }

void CGenerator::WriteEntries(const CObjectPtr& dictionary, std::string_view separator) {
  WriteText("<<");
  WriteText(separator);
  // ISO 32000-2, 7.6.2: the value of a signature is not encrypted.
  const bool isSignature = m_encryptor && dictionary.Has("ByteRange");
  for (const auto& [key, value] : dictionary.Entries()) {
    WriteName(key);
    WriteChar(' ');
    // Switches encryption off for this one value, whether it is a placeholder or an ordinary
    // string from an earlier signature. The other entries keep the encryptor.
    const ZEB::CScopedValue encryptor(m_encryptor, isSignature && key == "Contents" ? nullptr : m_encryptor);
    WriteObject(value);
    WriteText(separator);
  }
  WriteText(">>");
}

void CGenerator::WriteArray(const CObjectPtr& array) {
  WriteChar('[');
  bool isFirst = true;
  for (const CObjectPtr& element : array.Elements()) {
    if (!std::exchange(isFirst, false)) WriteChar(' ');
    WriteObject(element);
  }
  WriteChar(']');
}

void CGenerator::WriteName(std::string_view name) {
  // The qualifier is needed, because inside the class the member of the same name hides the
  // function.
  WriteText(PDF::WriteName(name, std::string::npos, TDelete::Plain));
}

void CGenerator::WriteString(std::string_view bytes) {
  FormatString(bytes, [this](char c) { WriteChar(c); });
}

void CGenerator::WriteInteger(int64_t value) {
  // digits10 is 18 for this type, so the buffer has 20 characters: the 19 digits and the sign of
  // the smallest value. No terminator is written, so the text ends at the returned pointer.
  char text[std::numeric_limits<int64_t>::digits10 + 2];
  WriteText({text, std::to_chars(text, std::end(text), value).ptr});
}

// A whole number outside the 32-bit range gets a trailing point, so 3000000000 becomes
// "3000000000." and is still read as a real number. A value within the range, such as 5, may stay
// without one.
void CGenerator::KeepPointBeyondIntegers(std::string& text, double value) {
  const bool fitsInteger = value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
  if (!fitsInteger && text.find('.') == std::string::npos) text += '.';
}

void CGenerator::WriteReal(double value) {
  std::string text = RealToText(value);
  KeepPointBeyondIntegers(text, value);
  WriteText(text);
}

void CGenerator::WriteReference(const CObjectPtr& object) {
  WriteObjectId(object);
  WriteText(" R");
}

void CGenerator::WriteObjectId(const CObjectPtr& object) {
  WriteInteger(object.GetObjNumber());
  WriteChar(' ');
  WriteInteger(object.GetGenNumber());
}

std::string CGenerator::IntegerToText(int64_t value, int width, ZEB::TPadding padding) {
  // Negates in unsigned arithmetic, as the smallest int64_t has no positive counterpart and
  // negating it directly would overflow.
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : value;
  const std::string digits = ZEB::FormatUInt64(magnitude, width, padding);
  return value < 0 && padding == ZEB::TPadding::None ? '-' + digits : digits;
}

std::string CGenerator::ObjectToText(const CObjectPtr& object) {
  const auto text = ZEB::MakeObject<ZEB::CMemoryStream>();
  // The generator is a temporary that is gone at the end of this statement, so its buffer no
  // longer stands between the writer and the bytes read next.
  CGenerator(text).WriteObject(object);
  return std::string(ZEB::AsText(text->GetBytes()));
}

std::string CGenerator::ToWinAnsi(std::u16string_view text) {
  // Can be dereferenced unchecked, as GetWinAnsiCode has a fixed answer for the bullet. Characters
  // without a code become bullets, and one outside the basic plane becomes two, one for each
  // surrogate.
  const uint8_t bullet = *GetWinAnsiCode(u'•');
  std::string bytes;
  for (const char16_t unit : text) bytes += static_cast<char>(GetWinAnsiCode(unit).value_or(bullet));
  return bytes;
}

std::u16string CGenerator::FromWinAnsi(std::string_view text) {
  std::u16string wide;
  // One unit for each byte, but not always reversible: the unused code 0x81 becomes a bullet,
  // which ToWinAnsi writes as 0x95.
  for (const uint8_t byte : text) wide += kWinAnsiToUnicode[byte];
  return wide;
}

// Strips flags, width, precision and length from the real conversions only: "%8.2f mm" becomes "%f
// mm", while "%05d" stays as it is.
std::u16string CGenerator::WithoutRealPrecision(std::u16string_view format) {
  constexpr std::u16string_view kModifiers = u" #+-.0123456789Lhl";
  constexpr std::u16string_view kRealConversions = u"eEfgG";
  std::u16string result(format);
  for (size_t start = result.find(u'%'); start != std::u16string::npos;) {
    size_t letter = result.find_first_not_of(kModifiers, start + 1);
    // The format ends within a conversion, so the rest is left alone.
    if (letter == std::u16string::npos) break;
    if (kRealConversions.find(result[letter]) != std::u16string_view::npos) {
      result.erase(start + 1, letter - start - 1);
      // The erasure has moved the conversion letter to just behind the percent sign.
      letter = start + 1;
    }
    // Searching behind the letter also steps over "%%", whose second sign would otherwise be taken
    // for the start of a conversion.
    start = result.find(u'%', letter + 1);
  }
  return result;
}

}  // namespace PDF
