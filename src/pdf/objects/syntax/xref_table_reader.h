// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>

#include "pdf/objects/syntax/parser.h"

namespace PDF {

// Reads the lines of a classic cross-reference table (ISO 32000-1, 7.5.4), from behind "xref" to behind "trailer".
class CXRefTableReader {
 public:
  CXRefTableReader(CParser& parser, CXRefTable& table);

  // Byte by byte, and token by token if the table is not laid out as it should be.
  bool Read();

 private:
  bool ReadExact();
  bool ReadSubsectionExact();
  bool ReadEntryExact(int number);
  bool ReadTrailerKeyword();
  std::optional<int64_t> ReadNumber();
  std::optional<int64_t> ReadField(int digits);
  bool ConsumeEOL();
  // Skips white space through the first line end. Returns how many bytes that was, or 0 if there was no line end.
  int64_t SkipToNextLine();

  bool ReadTokens();
  bool ReadSubsectionTokens(int64_t first, int64_t count);
  void Store(int number, int64_t offset, int64_t generation, bool inUse);

  CParser& m_parser;
  CScanner& m_scanner;
  ZEB::CObjectPtr<ZEB::CBufferedInputStream> m_input;
  CXRefTable& m_table;
  uint32_t m_failure = PDF_W_CORRUPT;  // What to report if the exact reading fails.
};

}  // namespace PDF
