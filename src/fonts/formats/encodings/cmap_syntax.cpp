// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/encodings/cmap_syntax.h"

#include <algorithm>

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

std::optional<std::vector<uint8_t>> ReadCMapProgram(const CObjectPtr& stream) {
  const ZEB::CStreamPtr data = stream.GetDecodedStream();
  if (!ZEB::IsUsable(data) || !data->Reset()) return std::nullopt;
  std::vector<uint8_t> program;
  data->ReadToEnd(program);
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
