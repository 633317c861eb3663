// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/syntax/parser.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/scoped_value.h"
#include "base/unicode.h"
#include "base/walk_guards.h"
#include "pdf/objects/crypt/security_handler.h"
#include "pdf/objects/error.h"
#include "pdf/objects/file.h"
#include "pdf/objects/limits.h"
#include "pdf/objects/values.h"

namespace PDF {
namespace {

ZEB::CObjectPtr<ZEB::CBufferedInputStream> Buffered(const ZEB::CStreamPtr& stream) {
  const auto buffered = ZEB::DynamicCast<ZEB::CBufferedInputStream>(stream);
  return buffered ? buffered : ZEB::MakeObject<ZEB::CBufferedInputStream>(stream);
}

// Outside content streams an operator means nothing either, and a broken token, such as a hexadecimal string with a
// byte that is no digit or a lone ">", is no value.
bool IsStrayWord(Token type) { return type == Token::UnknownWord || type >= Token::Invalid; }

// A keyword of the file's structure that cannot end a dictionary, as endobj, stream and endstream do where the
// dictionary is cut short: readers pass over it. An obj that begins the next object ends it (see IsStrayEntry).
bool IsStrayKeyword(Token type) {
  return type == Token::R || type == Token::Obj || type == Token::XRef || type == Token::Trailer ||
         type == Token::StartXRef;
}

// What stands where a dictionary's key belongs but is none: a word, a value without its key, a bracket too many.
bool IsStrayInDictionary(Token type) {
  return IsStrayWord(type) || IsStrayKeyword(type) || type == Token::ArrayEnd ||
         (StartsValue(type) && type != Token::Name);
}

}  // namespace

CParser::CParser(CFile* file) : CParser(file, ZEB::MakeObject<ZEB::CBufferedInputStream>(file->GetWorkStream())) {
  m_readsFileObjects = true;
}

CParser::CParser(CFile* file, const ZEB::CStreamPtr& stream)
    : CBasicErrorContext(file),
      m_file(file),
      m_scanner(Buffered(stream), this, file ? file->GetCompliance() : CCompliance()) {
  if (file) m_scanner.SetCutNames(&file->GetCutNames());
}

void CParser::OnAddContextInfo(ZEB::CContextError& error) {
  if (m_objectNumber != 0) error.AddProperty(kObjectNumberProperty, m_objectNumber);
}

CObjectPtr CParser::ParseObject() {
  m_hasEndedAtStray = false;
  if (m_nesting == 0) ResetStrayBudget();
  if (IsBareSign()) {
    ReportError(PDF_E_TOKEN);
    m_scanner.NextToken();
    return MakeInteger(0);
  }
  const Token type = m_scanner.GetType();
  if (!StartsValue(type)) return {};
  if (type == Token::ArrayBegin || type == Token::DictionaryBegin) {
    const ZEB::CDepthGuard depth(m_nesting, kMaxNesting);
    if (depth) return type == Token::ArrayBegin ? ParseArray() : ParseDictionary();
    SkipContainer();
    return {};
  }
  if (type == Token::Integer && m_file && IsReference()) return ParseReference();
  CObjectPtr value = ParseScalar();
  m_scanner.NextToken();
  return value;
}

CObjectPtr CParser::ParseContentValue() {
  const ZEB::CScopedValue limited(m_readsLimitedContentValue, true);
  return ParseObject();
}

CObjectPtr CParser::ParseScalar() {
  switch (m_scanner.GetType()) {
    case Token::False:
      return MakeBoolean(false);
    case Token::True:
      return MakeBoolean(true);
    case Token::Integer:
      ReportMalformedNumber();
      ReportNumberBeyondLimits();
      return MakeInteger(m_scanner.GetInteger());
    case Token::Real:
      ReportMalformedNumber();
      ReportNumberBeyondLimits();
      return MakeReal(m_scanner.GetReal());
    case Token::String: {
      const auto string = ZEB::MakeObject<CStringObject>(m_scanner.GetText());
      if (m_decryptor) m_encryptedStrings.push_back(string);
      return string;
    }
    case Token::Name:
      return ParseName();
    default:
      return {};
  }
}

// A number such as "6.12e2" or "--5" is no number of ISO 32000-1, 7.3.3, and readers take it for different values
// (612, 6.12 or 0), so a file that claims PDF/A with one does not conform, even where its value is within the limits.
// Content streams check their operands themselves; the dictionary of an inline image is read here, as objects are.
// There, as in the operands, a number followed directly by a point or a sign, such as "2.0.0", is damaged content
// whatever the file claims: one reader draws the image with the value read, another without the entry, or not at all.
void CParser::ReportMalformedNumber() {
  if (m_readsLimitedContentValue && m_scanner.IsCutNumber()) {
    ReportError(PDF_E_TOKEN);
    return;
  }
  if (!m_file || !m_file->ReportsNumberLimits() || !m_scanner.IsPdfA()) return;
  if (m_scanner.IsMalformedNumber()) ReportError(PDF_E_TOKEN);
}

// ISO 19005-1, 6.1.12, and ISO 19005-2, 6.1.13: the limits hold for every number of the file, also for one that no
// rule reads. Content streams check their operands themselves, but not the values read here.
void CParser::ReportNumberBeyondLimits() {
  const bool isLimited = m_readsFileObjects || m_readsLimitedContentValue;
  if (!isLimited || !m_file || !m_file->ReportsNumberLimits() || !m_scanner.IsPdfA()) return;
  if (m_scanner.GetType() == Token::Integer || m_scanner.IsLongInteger()) {
    const int64_t value = m_scanner.GetInteger();
    if (m_scanner.IsLongInteger() || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max()) {
      ReportError(PDF_W_INTEGERVAL);
    }
    return;
  }
  const double value = m_scanner.GetReal();
  const bool isBeyond =
      m_file->GetCompliance().part == 1 ? std::abs(value) > Limits::kMaxRealOfPart1 : Limits::IsRealBeyondLimits(value);
  if (isBeyond) ReportError(PDF_W_REALVAL2);
}

CNamePtr CParser::ParseName() {
  const std::string_view text = m_scanner.GetText();
  // Only some names need to be UTF-8 (ISO 19005-2, 6.1.8); the analysis checks them where they are used.
  return m_readsFileObjects ? m_file->InternName(text) : ZEB::MakeObject<CNameObject>(text);
}

void CParser::SkipContainer() {
  ReportError(PDF_W_CORRUPT);
  size_t depth = 0;
  do {
    const Token type = m_scanner.GetType();
    if (type == Token::ArrayBegin || type == Token::DictionaryBegin) {
      ++depth;
    } else if (type == Token::ArrayEnd || type == Token::DictionaryEnd) {
      --depth;
    } else if (!StartsValue(type) && type != Token::R && !IsStray(type)) {
      // A broken token inside is passed over, as in a container read: ending here, the skip would leave the rest
      // of the container to be read as entries of the dictionary around it, and its own entries after it lost.
      return;
    }
    m_scanner.NextToken();
  } while (depth > 0);
}

bool CParser::HasContainerLimits() const {
  return m_file && m_file->GetCompliance().code != ePDFUnk && m_file->GetCompliance().code < ePDF16;
}

CObjectPtr CParser::ParseArray() {
  const ZEB::CScopedValue open(m_openContainers, m_openContainers + 1);
  const auto array = ZEB::MakeObject<CArrayObject>();
  m_scanner.NextToken();
  // The first broken token, and what the array and the strings to decrypt held before it.
  std::optional<CSavedToken> firstStray;
  int sizeBeforeStray = 0;
  size_t stringsBeforeStray = 0;
  int strays = 0;
  bool endsAtStray = false;
  while (!IsNextObject()) {
    if (StartsValue(m_scanner.GetType()) || IsBareSign()) {
      // Readers read a number that runs on into letters, such as "1e-3", as the number and a word that is no value
      // but holds a place of its own, so that the elements after it stand where readers find them: a FontMatrix
      // written with exponents scales nothing, as it does for them.
      const bool runsOn = IsNumber(m_scanner.GetType()) && m_scanner.IsRunOnNumber();
      CObjectPtr element = ParseObject();
      const bool addsPlace = runsOn && !element.IsIndirect();
      array->Add(std::move(element));
      if (addsPlace) array->Add(CObjectPtr());
      endsAtStray = std::exchange(m_hasEndedAtStray, false);
      if (endsAtStray) break;
    } else if (IsStray(m_scanner.GetType()) || IsStrayObjectEnd(Container::Array)) {
      // As in a dictionary, only the broken token is lost: the elements after it, such as the second stream of a
      // page's Contents, are read, as readers read them. It leaves no null in its place, which an array of numbers
      // such as a Decode would carry into the output, where no number may be null.
      if (!firstStray) {
        firstStray = m_scanner.GetToken();
        sizeBeforeStray = array->GetSize();
        stringsBeforeStray = m_encryptedStrings.size();
      }
      ++strays;
      m_scanner.NextToken();
    } else {
      break;
    }
  }
  if (m_scanner.GetType() != Token::ArrayEnd) {
    m_isCutShort |= m_scanner.GetType() == Token::EndOfInput;
    // Without its ], the broken token may as well have been meant for it, such as a MediaBox closed by ">" or by a
    // typing error: the array ends there, and the dictionary around it reads the entries after it, its Contents among
    // them. Arrays around it end there too.
    if (firstStray && m_strayReturnsLeft > 0) {
      --m_strayReturnsLeft;
      m_scanner.SetToken(*firstStray);
      array->SetSize(sizeBeforeStray);
      m_encryptedStrings.resize(stringsBeforeStray);
    }
    m_hasEndedAtStray = firstStray || endsAtStray;
    return array;
  }
  for (; strays > 0; --strays) ReportDroppedToken();
  if (array->GetSize() > Limits::kMaxArrayLength && HasContainerLimits()) ReportError(PDF_W_ARRAYSIZE);
  m_scanner.NextToken();
  return array;
}

CObjectPtr CParser::ParseDictionary() {
  const auto dictionary = ZEB::MakeObject<CDictionaryObject>();
  if (m_scanner.GetType() != Token::DictionaryBegin) return dictionary;
  const ZEB::CScopedValue open(m_openContainers, m_openContainers + 1);
  m_scanner.NextToken();
  const size_t firstString = m_encryptedStrings.size();
  int64_t count = 0;
  SkipStrayEntries();
  while (m_scanner.GetType() == Token::Name) {
    CNamePtr key = ParseName();
    m_scanner.NextToken();
    // An integer that yields no value began a reference to no object, such as 0 0 R, which readers take for null.
    const bool isNull = m_scanner.GetType() == Token::Null || m_scanner.GetType() == Token::Integer;
    if (IsStrayDictionaryEnd()) {
      ReportDroppedToken();
      m_scanner.NextToken();
    } else if (CObjectPtr value = ParseObject()) {
      dictionary->AddEntry(std::move(key), std::move(value));
      ++count;
    } else if (isNull) {
      // The last entry of a key given twice is the one that counts, also when it is null, which stands for no entry
      // (ISO 32000-1, 7.3.7): every other reader then finds none, and what is analysed and copied must be what they
      // read.
      dictionary->DeleteEntry(key->GetName());
    } else if (m_readsFileObjects && m_scanner.GetType() == Token::DictionaryEnd) {
      // A key whose value is lost, where the dictionary ends: readers disagree on what the object holds, as where a
      // value lost its key.
      ReportDroppedToken();
    }
    SkipStrayEntries();
  }
  if (count > Limits::kMaxDictionaryEntries && HasContainerLimits()) ReportError(PDF_W_DICTCAPACITY);
  if (m_decryptor) KeepSignatureInClear(dictionary, firstString);
  // The broken token that ended an array inside has been passed over here: the array around the dictionary goes on.
  m_hasEndedAtStray = false;
  m_isDictionaryClosed = m_scanner.GetType() == Token::DictionaryEnd;
  if (m_isDictionaryClosed) {
    m_scanner.NextToken();
  } else {
    m_isCutShort |= m_scanner.GetType() == Token::EndOfInput;
  }
  return dictionary;
}

// A >> where a key's value belongs, with one >> too many after it before the object ends, as a writer that lost the
// value leaves it: readers pass over it and read the entries after it, such as a page's MediaBox and Contents. Where
// the brackets after it balance, the >> ends the dictionary, as it does for readers. Where more than one too many
// follow, another lost value leaves its own >> later in the object, which is judged alike when it is reached, from the
// brackets read for the first. A member of an object stream ends where the next one begins.
bool CParser::IsStrayDictionaryEnd() {
  if (!m_readsFileObjects || m_scanner.GetType() != Token::DictionaryEnd) return false;
  const int64_t position = m_scanner.GetTokenPosition();
  std::optional<int> unopened = m_brackets.CountUnopenedEndsAfter(position);
  if (!unopened) {
    if (m_strayReturnsLeft <= 0) return false;
    --m_strayReturnsLeft;
    unopened = m_brackets.Read(m_scanner, m_memberEnd) ? m_brackets.CountUnopenedEndsAfter(position)
                                                       : m_scanner.CountUnopenedEndsAhead(m_memberEnd);
  }
  return unopened.value_or(0) >= m_openContainers;
}

void CParser::ResetStrayBudget() {
  m_strayReturnsLeft = kMaxStrayReturns;
  m_brackets.Clear();
}

bool CBracketProfile::Read(CScanner& scanner, std::optional<int64_t> end) {
  Clear();
  m_start = scanner.GetTokenPosition();
  int32_t depth = 0;
  const std::optional<int64_t> objectEnd = scanner.VisitBracketsAhead(end, [&](int64_t position, bool opens) {
    if (m_positions.size() == kMaxBrackets) return false;
    depth += opens ? 1 : -1;
    m_positions.push_back(position);
    m_depths.push_back(depth);
    return true;
  });
  if (!objectEnd) {
    Clear();
    return false;
  }
  m_end = *objectEnd;
  m_lowest.resize(m_depths.size());
  int32_t lowest = std::numeric_limits<int32_t>::max();
  for (size_t index = m_depths.size(); index-- > 0;) m_lowest[index] = lowest = std::min(lowest, m_depths[index]);
  return true;
}

std::optional<int> CBracketProfile::CountUnopenedEndsAfter(int64_t position) const {
  if (position < m_start || position >= m_end) return std::nullopt;
  const auto index = static_cast<size_t>(std::ranges::upper_bound(m_positions, position) - m_positions.begin());
  if (index == m_positions.size()) return 0;
  const int32_t before = index == 0 ? 0 : m_depths[index - 1];
  return std::max(0, before - m_lowest[index]);
}

// Given back at once, as each object starts with none.
void CBracketProfile::Clear() {
  m_end = -1;
  if (m_positions.capacity() == 0) return;
  m_positions = {};
  m_depths = {};
  m_lowest = {};
}

void CParser::ReportDroppedToken() {
  ReportError(PDF_E_TOKEN);
  m_hasDroppedToken = true;
}

// Such as the rest of a name with a space in it, or a value whose key is lost. The entries that follow are sound, as
// readers take them.
void CParser::SkipStrayEntries() {
  if (!m_readsFileObjects) {
    if (!IsStray(m_scanner.GetType())) return;
    ReportDroppedToken();
    while (IsStray(m_scanner.GetType())) m_scanner.NextToken();
    return;
  }
  if (!IsStrayEntry()) return;
  ReportDroppedToken();
  while (IsStrayEntry()) {
    if (StartsValue(m_scanner.GetType())) {
      ParseObject();
    } else {
      m_scanner.NextToken();
    }
  }
}

// A dictionary cut short where the next object begins, with its >> and endobj lost, ends there: passed over, that
// object would be taken into it, and a stream after it would make the dictionary a stream.
bool CParser::IsStrayEntry() {
  return (IsStrayInDictionary(m_scanner.GetType()) || IsStrayObjectEnd(Container::Dictionary)) && !IsNextObject();
}

// An endobj or endstream that more entries of the dictionary or its >> follow stands among the entries, as readers
// take it: ending the dictionary there would lose the entries after it, such as a page's Contents. So does one that
// more elements of an array or its ] follow, unless they begin the next object.
bool CParser::IsStrayObjectEnd(Container container) {
  const Token type = m_scanner.GetType();
  if (!m_readsFileObjects || (type != Token::EndObj && type != Token::EndStream)) return false;
  const CSavedToken keyword = m_scanner.GetToken();
  m_scanner.NextToken();
  const Token next = m_scanner.GetType();
  const bool beginsObject = m_scanner.IsObjectHeaderAhead();
  m_scanner.SetToken(keyword);
  if (container == Container::Dictionary) return next == Token::Name || next == Token::DictionaryEnd;
  return !beginsObject && (next == Token::ArrayEnd || StartsValue(next));
}

// So does an array cut short with it, such as a MediaBox, and the dictionaries around it.
bool CParser::IsNextObject() { return m_readsFileObjects && m_scanner.IsObjectHeaderAhead(); }

// What an array or a dictionary passes over. In an inline image's dictionary only a broken token, such as a
// hexadecimal string with a byte that is no digit: readers draw the image, and a word there is its ID.
bool CParser::IsStray(Token type) const { return m_readsFileObjects ? IsStrayWord(type) : type == Token::Invalid; }

// A sign without digits, which the scanner gives as the integer 0 only outside PDF/A. Readers take it for 0 in either
// case, so that an array of numbers such as a MediaBox or an inline image's Decode keeps its length and a key its
// value.
bool CParser::IsBareSign() const { return m_scanner.GetType() == Token::Invalid && m_scanner.IsBareSign(); }

CObjectPtr CParser::ParseReference() {
  ReportMalformedNumber();
  const auto number = static_cast<int32_t>(m_scanner.GetInteger());
  m_scanner.NextToken();
  ReportMalformedNumber();
  const auto generation = static_cast<int32_t>(m_scanner.GetInteger());
  m_scanner.NextToken();
  m_scanner.NextToken();
  return m_file ? m_file->ResolveReference(number, generation, this) : nullptr;
}

}  // namespace PDF
