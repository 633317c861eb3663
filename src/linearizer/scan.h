// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "linearizer/tokens.h"
#include "streams/buffered_input_stream.h"

namespace PDL {

// A seekable source of known length, read in blocks.
class PDInput : public ZEB::CBufferedInputStream {
 public:
  using CBufferedInputStream::CBufferedInputStream;
  static ZEB::CObjectPtr<PDInput> FromBytes(std::string_view bytes);

  int64_t GetLength() const override { return m_stream->GetLength(); }
};

// The numbers appear in the trace.
enum class TToken {
  Integer = 0,
  Reference = 1,
  ObjectHeader = 2,
  Keyword = 3,  // Also a real number.
  Name = 4,
  ArrayStart = 5,
  ArrayEnd = 6,
  String = 7,
  DictionaryStart = 9,
  DictionaryEnd = 10,
  Backslash = 11,
  End = 13,  // Or a character that starts no token.
};

// Splits its input into tokens, and leaves the input right behind the last one. With the environment variable PDF_TEST
// set, each token is traced.
class PDScan {
 public:
  // Whether "12 0 R" and "12 0 obj" are single tokens.
  enum class TLookAhead { Off, On };

  PDScan(PDInput& input, TLookAhead lookAhead);

  TToken GetToken();

  TToken GetCode() const { return m_code; }
  // Of a reference or an object header, the object number.
  const PDString& GetText() const { return m_text; }
  int32_t GetGeneration() const { return m_generation; }
  bool IsKeyword(std::string_view keyword) const { return m_code == TToken::Keyword && m_text == keyword; }

 protected:
  PDInput& m_input;

 private:
  TToken ReadToken();
  void SkipWhiteSpace();
  void ReadRegularCharacters(PDString& text);
  bool Accept(char expected);
  TToken ReadLiteralString();
  TToken ReadHexadecimalString();
  TToken ReadNumber();
  TToken LookForReference();

  TLookAhead m_lookAhead;
  bool m_traces;
  TToken m_code = TToken::End;
  PDString m_text;
  int32_t m_generation = 0;
};

}  // namespace PDL
