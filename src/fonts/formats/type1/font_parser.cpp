// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/type1/font_parser.h"

#include <array>
#include <cmath>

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

constexpr std::array<int, 6> kIdentityMatrix = {1, 0, 0, 1, 0, 0};

CObjectPtr MakeIdentityMatrix() {
  CObjectPtr matrix = PDF::MakeArray();
  for (const int element : kIdentityMatrix) matrix.Add(PDF::MakeInteger(element));
  return matrix;
}

bool IsMatrix(const CObjectPtr& value) {
  if (!value.IsArray() || value.GetSize() != 6) return false;
  for (int index = 0; index < 6; ++index) {
    if (!value[index].IsNumber()) return false;
  }
  return true;
}

// The sum or product keeps integers as integers, as PostScript does while they fit.
CObjectPtr Combine(const CObjectPtr& left, const CObjectPtr& right, bool isProduct) {
  if (left.IsInteger() && right.IsInteger()) {
    const int64_t a = left.GetInteger64Value();
    const int64_t b = right.GetInteger64Value();
    int64_t result = 0;
    if (!(isProduct ? __builtin_mul_overflow(a, b, &result) : __builtin_add_overflow(a, b, &result)) &&
        result >= INT32_MIN && result <= INT32_MAX) {
      return PDF::MakeInteger(result);
    }
  }
  const double a = left.GetRealValue();
  const double b = right.GetRealValue();
  return PDF::MakeReal(isProduct ? a * b : a + b);
}

}  // namespace

void CParser::Reset() {
  m_fontDirectory = {};
  m_userDict = {};
  PS::CParser::Reset();
}

CObjectPtr CParser::UserDict() {
  if (!m_userDict) m_userDict = PDF::MakeDictionary();
  return m_userDict;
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
      m_hasRunDefineFont = true;
      [[fallthrough]];
    case PS::OperatorNumber("findfont"):
      PopOperand();
      PushOperand(m_definedFont);
      return true;
    default:
      return ExecuteArithmetic(kind) || ExecuteName(name);
  }
}

// What the resolution tests of fonts compute, before they store their answer. The device is taken to be of the
// default resolution, whose default matrix is the identity; save and restore leave the definitions as they are.
bool CParser::ExecuteArithmetic(PS::Token kind) {
  switch (NumberOf(kind)) {
    case PS::OperatorNumber("matrix"):
      PushOperand(MakeIdentityMatrix());
      return true;
    case PS::OperatorNumber("defaultmatrix"): {
      const CObjectPtr matrix = PopOperand();
      if (!IsMatrix(matrix)) return false;
      for (int index = 0; index < 6; ++index) matrix.SetAt(index, PDF::MakeInteger(kIdentityMatrix[index]));
      PushOperand(matrix);
      return true;
    }
    case PS::OperatorNumber("dtransform"): {
      CObjectPtr top = PopOperand();
      const CObjectPtr matrix = IsMatrix(top) ? std::exchange(top, PopOperand()) : MakeIdentityMatrix();
      const CObjectPtr dx = PopOperand();
      if (!dx.IsNumber() || !top.IsNumber()) return false;
      const double x = dx.GetRealValue();
      const double y = top.GetRealValue();
      PushOperand(PDF::MakeReal(matrix[0].GetRealValue() * x + matrix[2].GetRealValue() * y));
      PushOperand(PDF::MakeReal(matrix[1].GetRealValue() * x + matrix[3].GetRealValue() * y));
      return true;
    }
    case PS::OperatorNumber("add"):
    case PS::OperatorNumber("mul"): {
      const CObjectPtr right = PopOperand();
      const CObjectPtr left = PopOperand();
      if (!left.IsNumber() || !right.IsNumber()) return false;
      PushOperand(Combine(left, right, kind == PS::Operator("mul")));
      return true;
    }
    case PS::OperatorNumber("gt"): {
      const CObjectPtr right = PopOperand();
      const CObjectPtr left = PopOperand();
      if (!left.IsNumber() || !right.IsNumber()) return false;
      PushOperand(PDF::MakeBoolean(left.GetRealValue() > right.GetRealValue()));
      return true;
    }
    case PS::OperatorNumber("not"): {
      const CObjectPtr value = PopOperand();
      if (!value.IsBoolean()) return false;
      PushOperand(PDF::MakeBoolean(!value.GetBooleanValue()));
      return true;
    }
    case PS::OperatorNumber("sqrt"): {
      const CObjectPtr value = PopOperand();
      if (!value.IsNumber() || value.GetRealValue() < 0) return false;
      PushOperand(PDF::MakeReal(std::sqrt(value.GetRealValue())));
      return true;
    }
    case PS::OperatorNumber("save"):
      PushOperand(PDF::MakeDictionary());
      return true;
    case PS::OperatorNumber("restore"):
      return PopOperand().IsDictionary();
    default:
      return false;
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
    m_hasDefinedNoName |= !key.IsName();
    // PostScript would replace a glyph defined twice; readers of font programs draw the first definition.
    const bool isRepeatedGlyph = m_first.charStrings && m_pCurrentDict == m_first.charStrings && key.IsName() &&
                                 m_pCurrentDict.Has(key.GetName());
    m_hasRepeatedGlyph |= isRepeatedGlyph;
    if (m_pCurrentDict.IsDictionary() && !isRepeatedGlyph) {
      Store(m_pCurrentDict, key.IsName() ? key : PDF::MakeName("NONAME"), value);
    }
    return true;
  }
  if (name == "eexec") {
    const CObjectPtr top = PopOperand();
    PushOperand(top);
    if (top.IsDictionary() && !m_fontAtEexec) m_fontAtEexec = top;
    return true;
  }
  // A value that the program keeps in userdict, such as the answer of its resolution test or its save object.
  const CObjectPtr value = m_userDict[name];
  if (!value || value.IsArray()) return false;
  PushOperand(value);
  return true;
}

void CParser::MadeAfterName(std::string_view name, const CObjectPtr& composite) {
  if (composite.IsDictionary() && name == "CharStrings") {
    m_hasOtherCharStrings |= HasLaterCharStrings();
    m_lastCharStrings = composite;
  }
  CObjectPtr* first = !composite.IsDictionary() ? (name == "Subrs" ? &m_first.subrs : nullptr)
                      : name == "Private"       ? &m_first.privateDict
                      : name == "CharStrings"   ? &m_first.charStrings
                                                : nullptr;
  if (first && !*first) *first = composite;
}

// Readers pass over a dictionary made with room for no glyphs.
bool CParser::HasLaterCharStrings() const {
  return m_lastCharStrings != m_first.charStrings && m_lastCharStrings.GetSize() > 0 &&
         GetDeclaredSize(m_lastCharStrings) != 0;
}

// A program may leave its stack out of step between its dictionaries, or define its CharStrings after it has closed the
// font dictionary, so that PostScript would not define the font; readers of font programs take the keys where the
// program makes them, once it has run to its `definefont`. A program that makes two sets of subroutines, one for each
// resolution, is read with the first, as readers read it, also where PostScript defines the font. The dictionaries
// are copies, so that nothing the program made comes to contain itself.
CObjectPtr CParser::GetFontFoundByKeys() const {
  const bool isDefined = m_definedFont["CharStrings"].GetSize() > 0;
  const CObjectPtr& found = m_definedFont.IsDictionary() ? m_definedFont : m_fontAtEexec;
  const CObjectPtr foundPrivate = found["Private"].IsDictionary() ? found["Private"] : m_first.privateDict;
  if (isDefined && (!m_first.subrs.IsArray() || foundPrivate["Subrs"] == m_first.subrs)) return {};
  // Readers refuse a program cut short before its `definefont`, one that fills two CharStrings dictionaries, and one
  // with a charstring defined under a key that is no name, which put the stack out of step among the glyphs.
  if (!isDefined && (!m_hasRunDefineFont || m_hasOtherCharStrings || HasLaterCharStrings() || m_hasDefinedNoName ||
                     !found.IsDictionary() || m_first.charStrings.GetSize() == 0)) {
    return {};
  }
  const auto copyOf = [](const CObjectPtr& dictionary) {
    CObjectPtr copy = PDF::MakeDictionary();
    for (const auto& entry : dictionary.Entries()) copy.AddEntry(entry.key, entry.value);
    return copy;
  };
  const CObjectPtr font = copyOf(found);
  const CObjectPtr privateDict = copyOf(foundPrivate);
  if (m_first.subrs.IsArray()) privateDict.AddEntry("Subrs", m_first.subrs);
  font.AddEntry("Private", privateDict);
  if (!isDefined) font.AddEntry("CharStrings", m_first.charStrings);
  return font;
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
