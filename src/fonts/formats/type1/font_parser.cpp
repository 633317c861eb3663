// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/type1/font_parser.h"

#include "fonts/formats/encodings/encoding_tables.h"

namespace PFB {
namespace {

using PDF::CObjectPtr;

CObjectPtr MakeStandardEncoding() {
  CObjectPtr names = PDF::MakeArray();
  for (const uint16_t index : PDF::GetEncodingTable(PDF::TPredefinedEncoding::Standard)) {
    names.Add(PDF::MakeName(PDF::CGlyphList::GetName(index)));
  }
  return names;
}

}  // namespace

void CParser::Reset() {
  m_fontDirectory = {};
  PS::CParser::Reset();
}

bool CParser::ExecuteOperator(PS::Token kind, std::string_view name) {
  switch (NumberOf(kind)) {
    case PS::OperatorNumber("FontDirectory"):
      if (!m_fontDirectory) m_fontDirectory = PDF::MakeDictionary();
      PushOperand(m_fontDirectory);
      return true;
    case PS::OperatorNumber("StandardEncoding"):
      PushOperand(MakeStandardEncoding());
      return true;
    case PS::OperatorNumber("definefont"):
      m_definedFont = PopOperand();
      [[fallthrough]];
    case PS::OperatorNumber("findfont"):
      PopOperand();
      PushOperand(m_definedFont);
      return true;
    default:
      return ExecuteName(name);
  }
}

// The procedures that every font defines for itself, under one of two customary names.
bool CParser::ExecuteName(std::string_view name) {
  if (name == "RD" || name == "-|") return ReadBinaryString();
  if (name == "NP" || name == "|") {
    const CObjectPtr value = PopOperand();
    const CObjectPtr index = PopOperand();
    if (const CObjectPtr array = PopOperand(); array.IsArray()) Store(array, index, value);
    return true;
  }
  if (name == "ND" || name == "|-") {
    const CObjectPtr value = PopOperand();
    const CObjectPtr key = PopOperand();
    if (m_pCurrentDict.IsDictionary()) Store(m_pCurrentDict, key.IsName() ? key : PDF::MakeName("NONAME"), value);
    return true;
  }
  return name == "eexec";
}

bool CParser::ReadBinaryString() {
  constexpr size_t kSeparatorLength = 1;

  const int64_t count = PopOperand().GetInteger64Value();
  if (count < 0 || static_cast<size_t>(count) > PS::CScanner::kMaxStringLength) return false;
  const auto bytes = m_scanner.ReadBytes(kSeparatorLength + count);
  if (bytes) PushOperand(PDF::MakeString(bytes->subspan(kSeparatorLength)));
  return bytes.has_value();
}

}  // namespace PFB
