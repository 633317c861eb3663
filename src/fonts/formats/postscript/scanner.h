// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fonts/formats/postscript/token.h"

namespace PS {

// Splits PostScript text into tokens and holds the current one. Malformed input gives Token::Invalid, never an error.
class CScanner {
 public:
  static constexpr size_t kMaxNameLength = 127;
  static constexpr size_t kMaxStringLength = 65535;

  // The input must outlive the scanner.
  explicit CScanner(std::span<const uint8_t> input) : m_input(input) {}

  // False, with Token::EndOfInput, when no token is left.
  bool NextToken();

  Token GetKind() const { return m_kind; }
  // Of a real, the digits before the point or the exponent. Held to the range of 64 bits; callers check theirs.
  int64_t GetInteger() const { return m_integer; }
  double GetReal() const { return m_real; }
  // The bytes of a string token; valid until the next token is read.
  std::string_view GetString() const { return m_string; }
  // Whether the current string token was written in hexadecimal, between < and >.
  bool IsHexString() const { return m_isHexString; }
  // The text of a name (without its slash) or of an operator; valid until the next token is read.
  std::string_view GetName() const { return m_name; }

  // Takes raw bytes from just behind the current token; none, and nothing is taken, when fewer are left.
  std::optional<std::span<const uint8_t>> ReadBytes(size_t count);

  bool IsAtEnd() const { return m_position == m_input.size(); }
  void Rewind() { m_position = 0; }

 private:
  static constexpr int kEnd = -1;

  int Peek(size_t ahead = 0) const { return m_position + ahead < m_input.size() ? m_input[m_position + ahead] : kEnd; }
  int Get() { return m_position < m_input.size() ? m_input[m_position++] : kEnd; }
  bool Accept(int byte);
  void Append(int byte);
  void SkipWhiteSpaceAndComments();
  std::string_view ReadRegularRun();

  Token ReadToken();
  Token ReadLiteralString();
  void ReadEscape();
  Token ReadHexString();
  Token ReadBase85String();
  Token ReadLiteralName();
  Token ReadNumber();
  Token ReadExecutableName();

  std::span<const uint8_t> m_input;
  size_t m_position = 0;
  Token m_kind = Token::Invalid;
  int64_t m_integer = 0;
  double m_real = 0;
  std::string m_string;
  bool m_isHexString = false;
  std::string m_name;
};

}  // namespace PS
