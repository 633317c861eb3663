// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "base/error_context.h"
#include "pdf/objects/compliance.h"
#include "pdf/objects/syntax/token.h"
#include "streams/buffered_input_stream.h"

namespace PDF {

class CCutNames;

// A token and the position behind it, for going back.
struct CSavedToken {
  Token type = Token::Invalid;
  int64_t integer = 0;
  double real = 0;
  std::string text;
  int64_t position = 0;
};

// What stood before a token. Noted only for PDF/A, whose rules ask about it.
struct CSeparator {
  bool isSingleWhitespace = false;
  bool isSingleEOL = false;
  bool endsWithEOL = false;
};

// The lexer of PDF files and content streams. It keeps no state but the current token, so its owner may read from and
// move the input between tokens. Bad syntax gives Invalid or UnknownWord; exceeded limits are reported.
class CScanner {
 public:
  static constexpr int64_t kNotFound = -1;

  CScanner(ZEB::CObjectPtr<ZEB::CBufferedInputStream> input, ZEB::IErrorContext* context,
           const CCompliance& compliance = {});

  // Selects the limits for strings and names, and the checks of PDF/A.
  void SetCompliance(const CCompliance& compliance);
  bool IsPdfA() const { return m_isPdfA; }
  // Where the names of the file that PDF/A makes too long are cut, so that they keep apart. Without it they are cut
  // plainly.
  void SetCutNames(CCutNames* names) { m_cutNames = names; }

  // False at the end of the input.
  bool NextToken();

  Token GetType() const { return m_type; }
  // A number has both values.
  int64_t GetInteger() const { return m_integer; }
  double GetReal() const { return m_real; }
  // Whether the number just read is signs without a digit: invalid under PDF/A, 0 outside it, and 0 to readers.
  bool IsBareSign() const { return m_isBareSign; }
  // Whether the real just read was written as an integer, one too long for 64 bits.
  bool IsLongInteger() const { return m_isLongInteger; }
  // Whether the number just read runs on into a letter or another regular byte that no number holds, as in "4e2" or
  // "12abc". The number stands for its digits alone.
  bool IsRunOnNumber() const { return m_isRunOnNumber; }
  // Whether the number just read is written otherwise than ISO 32000-1, 7.3.3 writes one: with a second sign or point,
  // without a digit, or running on, as in "--5", "1.2.3", "." or "6.12e2". It stands for what it is read as.
  bool IsMalformedNumber() const { return m_isMalformedNumber; }
  // Whether the number just read is followed directly by a point or a sign, as in "1.2.3" or "300-50", which are passed
  // over. Readers take what follows for a number of its own or the whole for no number, so they agree neither with
  // each other nor with the value read here.
  bool IsCutNumber() const { return m_isCutNumber; }
  // Of a string or name, decoded.
  std::string_view GetText() const { return m_text; }
  int64_t GetTokenPosition() const { return m_tokenPosition; }
  const CSeparator& GetSeparator() const { return m_separator; }

  CSavedToken GetToken() const;
  void SetToken(const CSavedToken& token);
  // Where the word of the current keyword spells that keyword out, which is after its first byte where the keyword
  // automaton passed over bytes before it, as in "\xFF\xD9endstream", or kNotFound where the word spells it out
  // nowhere, as in "e\xFFndobj". Changes nothing.
  int64_t FindKeywordInWord();
  // Whether the word of the current keyword begins with that keyword. Changes nothing.
  bool IsKeywordSpelledOut() { return FindKeywordInWord() == m_tokenPosition; }
  // Whether the next two tokens are an integer and R. Changes nothing.
  bool IsReferenceAhead();
  // Whether the current token is an integer and the next two are an integer and obj, with no ] after them: an object
  // begins here. Changes nothing.
  bool IsObjectHeaderAhead();
  // How many closing brackets that no bracket after the current token opens stand after it before its object ends at
  // endobj, stream, the next object or the file's structure, or at the end given. Changes nothing.
  int CountUnopenedEndsAhead(std::optional<int64_t> end = std::nullopt);
  // Gives the brackets that stand there, where each begins and whether it opens, until visit answers false. Changes
  // nothing. Answers where the object ends, or nothing where visit stopped before.
  std::optional<int64_t> VisitBracketsAhead(std::optional<int64_t> end,
                                            const std::function<bool(int64_t position, bool opens)>& visit);

  // Both leave the input at the match and return its position, or kNotFound. The current byte is included. The forward
  // search may give up once it has read past the limit.
  int64_t FindForward(std::string_view text, int64_t limit = std::numeric_limits<int64_t>::max());
  int64_t FindBackward(std::string_view text);
  int64_t FindEndstream() { return FindForward(GetKeyword(Token::EndStream)); }
  // The first "endobj" from the input's position and before the limit that ends its object: the header of the next
  // object, the file's structure or the end of the input follows it. One inside data, as in a string that shows the
  // word, is passed over. Leaves the input behind what it read.
  int64_t FindObjectEnd(int64_t limit);
  // Whether the keyword "stream" stands from the input's position and before the limit, where the data of a stream
  // further on begins.
  bool IsStreamBefore(int64_t limit);
  // Whether the bytes at the input's position, after white space, begin "n g obj", "xref", "trailer" or "startxref",
  // or the input ends there. Looks at the bytes alone, since a token there might be a string that runs far.
  bool IsObjectBoundaryAhead();
  // Keeps at most `size` - 1 bytes of the line, and goes on to the next line that is not empty.
  bool ReadLine(std::string& line, size_t size);

  // Each returns the new position.
  int64_t SkipStreamEOL();
  int64_t SkipEOL();  // One white-space character, of any of the six of ISO 32000-1, 7.2.2.
  int64_t SkipToWhitespace();
  // Whether SkipStreamEOL found what PDF/A asks for.
  bool HasStreamEOL() const { return m_streamEOL; }

  bool Rewind();
  bool SeekEnd();
  uint32_t GetLastError() const { return m_lastError; }

  const ZEB::CObjectPtr<ZEB::CBufferedInputStream>& GetInput() const { return m_input; }
  void SetInput(ZEB::CObjectPtr<ZEB::CBufferedInputStream> input) { m_input = std::move(input); }

 private:
  // Whether the next two tokens are an integer and the keyword. Changes nothing.
  bool IsIntegerAndKeywordAhead(Token keyword);
  int Peek() { return m_input->PeekChar(); }
  void Consume() { m_input->Advance(1); }
  bool ConsumeIf(int byte);
  bool ConsumeText(std::string_view text);
  bool ConsumeDigits();
  bool IsKeywordAt(int64_t position, std::string_view keyword);
  bool CheckMoved(bool moved);
  void Warn(uint32_t code);

  int SkipWhitespace();
  void SkipComment();
  void SkipRegular();
  Token ReadToken(int first);
  Token ReadLiteralString();
  void ReadEscape();
  Token ReadHexString();
  Token FinishString();
  Token ReadName();
  bool ReadNameEscape();
  Token ReadNumber();
  Token ReadKeyword();

  ZEB::CObjectPtr<ZEB::CBufferedInputStream> m_input;
  ZEB::IErrorContext* m_context;
  CCutNames* m_cutNames = nullptr;
  Token m_type = Token::Invalid;
  int64_t m_integer = 0;
  double m_real = 0;
  std::string m_text;
  int64_t m_tokenPosition = 0;
  CSeparator m_separator;
  bool m_streamEOL = false;
  bool m_isPdfA = false;
  // PDF/A-2 and later read a name as UTF-8.
  bool m_namesAreUtf8 = false;
  bool m_isBareSign = false;
  bool m_isLongInteger = false;
  bool m_isRunOnNumber = false;
  bool m_isMalformedNumber = false;
  bool m_isCutNumber = false;
  bool m_lookingAhead = false;
  uint32_t m_lastError = 0;
  size_t m_stringLimit = 0;
  size_t m_nameLimit = 0;
};

}  // namespace PDF
