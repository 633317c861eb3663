#include "fonts/formats/encodings/cmap_syntax.h"

#include "fonts/formats/postscript/scanner.h"
#include "pdf/objects/object_ptr.h"

namespace PDF {

std::optional<CCodeToken> ReadCodeToken(const PS::CScanner& scanner) {
  if (scanner.GetKind() != PS::Token::String) return std::nullopt;
  const std::string_view bytes = scanner.GetString();
  uint16_t value = 0;
  for (const uint8_t byte : bytes) value = static_cast<uint16_t>(value << 8 | byte);
  return CCodeToken{value, bytes.size()};
}

std::optional<CCodeToken> ReadNextCode(PS::CScanner& scanner) {
  scanner.NextToken();
  return ReadCodeToken(scanner);
}

std::optional<uint32_t> ReadNextCID(PS::CScanner& scanner) {
  if (!scanner.NextToken() || scanner.GetKind() != PS::Token::Integer) return std::nullopt;
  return static_cast<uint32_t>(scanner.GetInteger());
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

}  // namespace PDF
