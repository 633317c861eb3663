// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/error_context.h"
#include "pdf/objects/object_ptr.h"
#include "pdf/objects/syntax/scanner.h"
#include "pdf/objects/values.h"

namespace PDF {

class CByteRangeObject;
class CIndirectObject;
class CNameObject;
class CSecurityHandler;
class CXRefTable;
enum class XRefSectionRead : uint8_t;

enum class FileKind { PDF, FDF };

// The brackets of an object after a >> in place of a value, read once: each later one of its lost values is judged
// from them without reading the rest of the object again, which for a dictionary of many lost values took time that
// grew with the square of its size.
class CBracketProfile {
 public:
  // Beyond this many, nothing is kept, and each look-ahead reads the object again within its budget.
  static constexpr size_t kMaxBrackets = size_t{1} << 20;

  // From the scanner's current token to the end of its object, or to the end given. Keeps nothing and answers false
  // where more brackets stand there than are kept.
  bool Read(CScanner& scanner, std::optional<int64_t> end);
  // Of the closing brackets after the token at the position, as CScanner::CountUnopenedEndsAhead counts them; nothing
  // where the position lies outside what was read.
  std::optional<int> CountUnopenedEndsAfter(int64_t position) const;
  void Clear();

 private:
  int64_t m_start = 0;
  int64_t m_end = -1;
  std::vector<int64_t> m_positions;
  // The brackets opened minus those closed from the start to each one, and the lowest such count from it on.
  std::vector<int32_t> m_depths;
  std::vector<int32_t> m_lowest;
};

// Makes values of tokens, and reads the structure of a file. Nothing is thrown for malformed input: an unexpected token
// ends the array or dictionary. Reports go to the file with the number of the object being read.
class CParser : public ZEB::CBasicErrorContext {
 public:
  // A deeper array or dictionary reads as null.
  static constexpr int kMaxNesting = 512;
  // Of the returns to a broken token that one object may make; a page dictionary holds a few broken boxes at most.
  static constexpr int kMaxStrayReturns = 16;

  // Reads the file itself.
  explicit CParser(CFile* file);
  // Reads other data, such as a content stream, whose strings are never decrypted. The file may be null. The stream is
  // buffered unless it already is.
  CParser(CFile* file, const ZEB::CStreamPtr& stream);
  CParser(const CParser&) = delete;
  CParser& operator=(const CParser&) = delete;

  CFile* GetFile() const { return m_file; }
  CScanner& GetScanner() { return m_scanner; }
  int GetObjectNumber() const { return m_objectNumber; }
  void SetObjectNumber(int number) { m_objectNumber = number; }

  void OnAddContextInfo(ZEB::CContextError& error) override;

  // Each starts at the current token and leaves the scanner on the first token after the value.
  virtual CObjectPtr ParseObject();
  virtual CObjectPtr ParseArray();
  virtual CObjectPtr ParseDictionary();
  virtual CObjectPtr ParseReference();
  // Whether the current integer begins "n g R".
  virtual bool IsReference() { return m_scanner.IsReferenceAhead(); }
  // Reads a value of content that no operator's check reads, such as an entry of an inline image dictionary, whose
  // numbers are held to the limits as those of the file's objects are.
  CObjectPtr ParseContentValue();

  // The next byte, or -1 at the end.
  int PeekByte() { return m_scanner.GetInput()->PeekChar(); }

  // Reports a breach of PDF/A, if the file is read for that.
  void WarnUnless(bool conforms, uint32_t code);

  // The structure of the file. Positions count from its header.

  bool Seek(int64_t position);
  int64_t Tell() const;
  // Stores the header's offset, version and binary comment in the file.
  bool ParseHeader(FileKind kind = FileKind::PDF);
  // Whether the keyword endobj stands anywhere in the file, and no FDF header: an FDF file holds objects too, and is
  // read as one.
  bool HoldsObjectsOfAPdf();
  std::optional<int64_t> ReadStartXRef();
  // Whether an object or a table stands behind the current position. Behind the "startxref" that ReadStartXRef found,
  // it means that the newest revision has lost its own. Reports nothing.
  bool IsFollowedByRevision();
  // Position 0 means the current one. False also for a cross-reference stream.
  bool ParseXRefTable(int64_t position, CXRefTable& table);
  XRefSectionRead ParseXRefStream(const CObjectPtr& stream, CXRefTable& table);
  CObjectPtr ParseTrailer();
  // The trailer dictionary at the current <<, read as an object's value is.
  CObjectPtr ParseTrailerDictionary();
  // Whether the end of the data came within an array or dictionary of the last trailer dictionary or object read.
  bool IsCutShort() const { return m_isCutShort; }
  // Whether the last trailer dictionary read ended without its >>, as one that damage cut off before the "startxref"
  // after it does.
  bool IsTrailerOpen() const { return m_isTrailerOpen; }
  // The trailer dictionary or cross-reference stream of a section; empty if there is none or it was read before.
  CObjectPtr ReadTrailerAt(int64_t position);
  // Both store the value in the object and return it, or nothing on failure.
  CObjectPtr ReadIndirectObject(const CObjectPtr& object);
  CObjectPtr ReadObjectStreamMember(const CObjectPtr& object, int64_t offset, int64_t end);
  // Finds where Contents and ByteRange of a signature dictionary stand in the file, and notes it in the placeholders.
  bool ReadSignatureRanges(const CObjectPtr& signature, CByteRangeObject& byteRange);

 private:
  CObjectPtr ParseScalar();
  void ReportMalformedNumber();
  void ReportNumberBeyondLimits();
  ZEB::CObjectPtr<CNameObject> ParseName();
  void SkipContainer();
  // Reports a token that the value being read passes over, and marks the object being read as damaged by it.
  void ReportDroppedToken();
  bool IsFollowedWithinMember(int64_t end) const;
  void SkipStrayEntries();
  bool IsStrayEntry();
  enum class Container { Dictionary, Array };
  bool IsStrayObjectEnd(Container container);
  bool IsStrayDictionaryEnd();
  // At the start of an object or trailer: the returns and look-aheads of another are not its own.
  void ResetStrayBudget();
  bool IsNextObject();
  bool IsStray(Token type) const;
  bool IsBareSign() const;
  bool HasContainerLimits() const;

  int64_t GetHeaderOffset() const;
  bool NoteRevisionEnd();

  bool SeekToObject(int64_t position);
  // Passes one end of line, CR LF counting as one. Always true.
  bool SkipLineEnd();
  uint32_t ReadObjectHeader(CIndirectObject& object);
  CObjectPtr ParseValueOf(const CObjectPtr& object);
  void KeepSignatureInClear(const CObjectPtr& dictionary, size_t firstString);
  void DecryptStrings(const CObjectPtr& object, const CObjectPtr& value);
  bool Expect(Token token, uint32_t code);
  void ReportIfNull(const CObjectPtr& value, int number);
  bool ReadStream(CIndirectObject& object, const CObjectPtr& value);
  bool IsEndstreamAt(int64_t start, int64_t length);
  Token TokenAfter(int64_t start, int64_t length);
  bool IsObjectHeaderAfter(Token type);
  bool IsEndstreamLost(int64_t from);
  bool HoldsItsEndstream(int64_t start, int64_t length);
  int64_t RepairStreamLength(const CObjectPtr& dictionary, int64_t start, int64_t declared);
  int64_t FindEndstreamFrom(int64_t from);

  // The last search for an endstream, which answers for every later one up to what it found, so that many streams
  // that lost their end do not each read the input to its end.
  struct EndstreamSearch {
    int64_t from;
    int64_t found;
    // The input of a file that is written to grows, or is replaced.
    const void* input;
    int64_t inputLength;
  };

  CFile* m_file;
  CScanner m_scanner;
  int m_objectNumber = 0;
  int m_nesting = 0;
  // Of the arrays and dictionaries of the object being read, those whose end is yet to come.
  int m_openContainers = 0;
  // Whether the values become those of the file's objects.
  bool m_readsFileObjects = false;
  // Whether the value being read is one of content that is held to the limits of numbers all the same.
  bool m_readsLimitedContentValue = false;
  // Where the member of an object stream being read ends: no endobj ends it, and a look-ahead for its end that went on
  // would read the members after it, and do so again for each member.
  std::optional<int64_t> m_memberEnd;
  // Whether an array or dictionary read since it was cleared ran into the end of the data before its end.
  bool m_isCutShort = false;
  // Whether the last dictionary read ended at its >>.
  bool m_isDictionaryClosed = true;
  bool m_isTrailerOpen = false;
  // Whether the object being read passed over a token, which held a value or an entry of it.
  bool m_hasDroppedToken = false;
  // Whether the array just read ended at a broken token for want of its ], so that the array around it ends there too.
  bool m_hasEndedAtStray = false;
  // Whether the last object read had anything between obj and endobj.
  bool m_hasValue = true;
  // How many more times the object being read may go back to a broken token that ends an array without its ], or read
  // ahead from a >> in place of a value. Each time reads the rest of the object again, and arrays nested in
  // dictionaries would go back at every level.
  int m_strayReturnsLeft = 0;
  // The brackets after the first >> in place of a value of the object being read, which the later ones are judged by.
  CBracketProfile m_brackets;
  // Set while an encrypted object is read. Its strings are decrypted once it is complete, since what it is decides.
  CSecurityHandler* m_decryptor = nullptr;
  std::vector<ZEB::CObjectPtr<CStringObject>> m_encryptedStrings;
  std::optional<EndstreamSearch> m_endstreamSearch;
};

}  // namespace PDF
