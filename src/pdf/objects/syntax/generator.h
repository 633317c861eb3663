// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/format.h"
#include "pdf/objects/object_ptr.h"
#include "streams/buffered_output_stream.h"

namespace PDF {

class CByteRangeObject;
class CContentsObject;
class CSecurityHandler;
class CXRefTable;

// A string in file syntax: literal if that is shorter, else hexadecimal.
std::string stoa(std::string_view bytes);

// Writes values, and the structure of a file, in PDF syntax. The writers have no results: a failure is sticky and
// shows in HasFailed and Flush.
class CGenerator {
 public:
  enum class Framing { File, ObjectStream };

  // Over any stream, which is buffered unless it already is. Nothing is encrypted.
  explicit CGenerator(const ZEB::CStreamPtr& stream, Framing framing = Framing::File);
  // At the end of the file's output.
  explicit CGenerator(CFile* file);
  CGenerator(const CGenerator&) = delete;
  CGenerator& operator=(const CGenerator&) = delete;
  virtual ~CGenerator() = default;

  const ZEB::CObjectPtr<ZEB::CBufferedOutputStream>& GetOutput() const { return m_output; }
  // False if anything written so far was lost.
  bool Flush();
  bool HasFailed() const;

  // Values. An indirect object is written as a reference.

  void WriteObject(const CObjectPtr& object);
  // A dictionary at the top goes on one line.
  void WriteObjectCompact(const CObjectPtr& object);
  void WriteDictionary(const CObjectPtr& dictionary);
  void WriteDictionaryCompact(const CObjectPtr& dictionary);
  void WriteArray(const CObjectPtr& array);
  void WriteName(std::string_view name);
  void WriteString(std::string_view bytes);
  void WriteInteger(int64_t value);
  void WriteReal(double value);
  void WriteReference(const CObjectPtr& object);

  // Bytes as they are.
  void WriteText(std::string_view text) { m_output->WriteString(text); }
  void WriteChar(char c) { m_output->PutChar(static_cast<uint8_t>(c)); }
  template <class... Args>
  void WriteFormat(std::string_view format, const Args&... args) {
    WriteText(Printf(format, args...));
  }

  // Text. A number that is longer than `width` keeps its low digits; a padded one has no sign.

  static std::string IntegerToText(int64_t value, int width = 20, ZEB::TPadding padding = ZEB::TPadding::None);
  static std::string Int32ToText(int32_t value, int width = 11, ZEB::TPadding padding = ZEB::TPadding::None) {
    return IntegerToText(value, width, padding);
  }
  static std::string HexToText(uint32_t value, int width = 8, ZEB::TPadding padding = ZEB::TPadding::None) {
    return ZEB::FormatHex(value, width, padding);
  }
  static std::string RealToText(double value) { return ZEB::FormatDouble(value); }
  // ISO 32000-1, 7.3.3: a number without a point is an integer. A real beyond the 32-bit integers keeps its point, so
  // that it is not read back as an integer that PDF/A does not allow (ISO 19005-2, 6.1.13).
  static void KeepPointBeyondIntegers(std::string& text, double value);
  // What WriteObject would write.
  static std::string ObjectToText(const CObjectPtr& object);

  // ZEB::FormatA and FormatW, except that text of the other width is converted through WinAnsiEncoding.
  template <class... Args>
  static std::string Printf(std::string_view format, const Args&... args) {
    return ZEB::FormatA(format, ToNarrow(args)...);
  }
  template <class... Args>
  static std::u16string PrintfW(std::u16string_view format, const Args&... args) {
    return ZEB::FormatW(WithoutRealPrecision(format), ToWide(args)...);
  }

  // The structure of the file. Positions count from its header. `updateStart` is where an incremental update begins,
  // and 0 for a section that lists all objects.

  void WriteHeader();
  void WriteNewline() { WriteChar('\n'); }
  // Skips what is not indirect, not changed, or locked.
  void WriteIndirectObject(const CObjectPtr& object);
  // Leaves out an empty dictionary pointer and the position 0.
  void WriteTrailer(const CObjectPtr& trailer, int64_t xrefPosition);
  // Flushes the changed objects of an update. Returns the position of what is written next.
  int64_t PrepareXRef(CXRefTable& table, int64_t updateStart);
  void WriteXRefTable(int64_t position, const CXRefTable& table, int64_t updateStart);
  // Returns the length of the stream's encoded data.
  int64_t WriteXRefStream(int64_t position, CXRefTable& table, int64_t updateStart, const CObjectPtr& trailer);
  int64_t GetEndPosition() const;

  // Both patch the written output; false if the value does not fit.
  bool UpdateByteRange(CByteRangeObject& byteRange);
  bool UpdateSignatureContents(const CContentsObject& contents);

 private:
  static std::string ToWinAnsi(std::u16string_view text);
  static std::u16string FromWinAnsi(std::string_view text);
  static std::u16string WithoutRealPrecision(std::u16string_view format);

  template <class T>
  static decltype(auto) ToNarrow(const T& arg) {
    if constexpr (std::same_as<T, const char*> || std::same_as<T, char*>) {
      return std::string_view(arg ? arg : "(null)");
    } else if constexpr (std::same_as<T, const char16_t*> || std::same_as<T, char16_t*>) {
      return ToWinAnsi(arg ? arg : u"(null)");
    } else if constexpr (std::convertible_to<const T&, std::u16string_view>) {
      return ToWinAnsi(arg);
    } else {
      return (arg);
    }
  }
  template <class T>
  static decltype(auto) ToWide(const T& arg) {
    if constexpr (std::same_as<T, const char*> || std::same_as<T, char*>) {
      return FromWinAnsi(arg ? arg : "");
    } else if constexpr (std::convertible_to<const T&, std::string_view>) {
      return FromWinAnsi(arg);
    } else {
      return (arg);
    }
  }

  void WriteStringObject(const CObjectPtr& string);
  void WriteArrayObject(const CObjectPtr& array);
  void WriteEntries(const CObjectPtr& dictionary, std::string_view separator);
  void WriteObjectId(const CObjectPtr& object);

  // Returns the position of the object.
  int64_t BeginObject(const CObjectPtr& object);
  void EndObject(const CObjectPtr& object, int64_t position);
  void WriteStream(const CObjectPtr& object);
  int64_t GetHeaderOffset() const;
  bool Patch(int64_t position, std::string_view text);

  CFile* m_file = nullptr;
  ZEB::CObjectPtr<ZEB::CBufferedOutputStream> m_output;
  Framing m_framing = Framing::File;
  // Set while an object of an encrypted file is written.
  CSecurityHandler* m_encryptor = nullptr;
  CObject* m_encryptedObject = nullptr;
  bool m_failed = false;
};

}  // namespace PDF
