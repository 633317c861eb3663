// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/encodings/cmap_syntax.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "base/bytes.h"
#include "base/walk_guards.h"
#include "fonts/formats/encodings/simple_encoding.h"
#include "fonts/formats/postscript/scanner.h"
#include "pdf/objects/object_ptr.h"

namespace PDF {

std::optional<CCodeToken> ReadCodeToken(const PS::CScanner& scanner) {
  if (scanner.GetKind() != PS::Token::String) return std::nullopt;
  const std::string_view bytes = scanner.GetString();
  uint32_t whole = 0;
  for (const uint8_t byte : bytes) whole = whole << 8 | byte;
  return CCodeToken{static_cast<uint16_t>(whole), bytes.size(), whole};
}

std::optional<CCodeToken> ReadNextCode(PS::CScanner& scanner) {
  scanner.NextToken();
  return ReadCodeToken(scanner);
}

std::optional<uint32_t> ReadNextCID(PS::CScanner& scanner) {
  if (!scanner.NextToken() || scanner.GetKind() != PS::Token::Integer) return std::nullopt;
  const int64_t cid = scanner.GetInteger();
  return cid >= 0 && cid <= UINT32_MAX ? static_cast<uint32_t>(cid) : UINT32_MAX;
}

bool IsAtKeyword(const PS::CScanner& scanner, std::string_view keyword) {
  return scanner.GetKind() == PS::Token::ExecutableName && scanner.GetName() == keyword;
}

namespace {

constexpr std::string_view kEndOfCMap = "endcmap";

// A byte that may stand inside a name (PLRM 3.2.2).
bool IsRegular(uint8_t byte) {
  constexpr std::string_view kDelimiters = "()<>[]{}/%";
  return byte > ' ' && kDelimiters.find(static_cast<char>(byte)) == std::string_view::npos;
}

// Where the first endcmap token that ends past `from` ends in `program`. Unless the data end there, a token at the
// very end may go on in the bytes that follow.
std::optional<size_t> FindEndOfCMap(std::span<const uint8_t> program, size_t from, bool isWhole) {
  const std::string_view text = ZEB::AsText(program);
  const size_t start = from - std::min(from, kEndOfCMap.size());
  for (size_t at = text.find(kEndOfCMap, start); at != std::string_view::npos; at = text.find(kEndOfCMap, at + 1)) {
    const size_t end = at + kEndOfCMap.size();
    const bool endsHere = end < program.size() ? !IsRegular(program[end]) : isWhole;
    if ((at == 0 || !IsRegular(program[at - 1])) && endsHere) return end;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadCMapProgram(const CObjectPtr& stream) {
  const ZEB::CStreamPtr data = stream.GetDecodedStream();
  if (!ZEB::IsUsable(data) || !data->Reset()) return std::nullopt;
  // The map ends at endcmap, and what follows it is the definition of the resource: the read stops a margin past it,
  // since a decoded stream may claim far more bytes than its data hold.
  std::vector<uint8_t> program;
  ZEB::ReadToEndOfData(*data, program, FindEndOfCMap);
  return program;
}

bool LeadsBackToItself(const CObjectPtr& cmap) {
  ZEB::CVisitedSet<CObjectPtr> chain;
  for (CObjectPtr link = cmap; link.IsStream() && chain.GetCount() < ZEB::kMaxWalkDepth; link = link["UseCMap"]) {
    if (!chain.Visit(link)) return true;
  }
  return false;
}

std::string ToCMapName(std::u16string_view text) {
  std::string bytes;
  for (const char16_t unit : text.substr(0, std::min(text.find(u'\0'), kMaxCMapNameLength))) {
    const uint32_t code = CPDFDocEncoding::Shared().FindCode(unit);
    bytes += code == kNoCode ? '?' : static_cast<char>(code);
  }
  return bytes;
}

std::string EscapeCMapString(std::string_view bytes) {
  std::string escaped;
  for (const char byte : bytes) {
    if (byte == '(' || byte == ')' || byte == '\\') escaped += '\\';
    escaped += byte;
  }
  return escaped;
}

}  // namespace PDF
