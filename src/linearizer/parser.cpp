// SPDX-License-Identifier: Apache-2.0
#include "linearizer/parser.h"

#include <algorithm>
#include <limits>

#include "base/ascii.h"
#include "base/checked_size.h"
#include "base/walk_guards.h"

namespace PDL {
namespace {

using TType = PDValue::TType;

constexpr int kMaxNesting = 512;
// Beyond these an integer is kept as the text it was.
constexpr int64_t kLeastInteger = -2'147'483'647;
constexpr int64_t kGreatestInteger = 2'147'483'646;
constexpr std::string_view kEndStream = "endstream";
// A declared length stands if it is this close to where the data ends.
constexpr size_t kToleratedExcess = 8;
constexpr size_t kSuspiciousShortfall = 100;
// A dictionary knows these keys from the start, and holds no more than kMaxKeys keys in all.
constexpr std::string_view kPredefinedKeys[] = {
    "/Length", "/Pages", "/Outlines", "/Kids",    "/Parent", "/Type", "/Count",   "/Resources", "/Dest", "/Contents",
    "/Annots", "/Font",  "/MediaBox", "/XObject", "/Filter", "/Name", "/ProcSet", "/First",     "/Next", "/Prev",
};
constexpr size_t kMaxKeys = 262'144;

bool IsPredefinedKey(std::string_view key) {
  return std::ranges::find(kPredefinedKeys, key) != std::end(kPredefinedKeys);
}

// The length of stream data, given the bytes up to an "endstream" at `end`.
size_t SettleLength(std::string_view data, size_t end, size_t declared) {
  // The end of line before the keyword is not data (ISO 32000-1, 7.3.8.1). With a declared length, further line ends
  // are passed over too, down to two bytes below it.
  const size_t lineEnd = end - std::min<size_t>(end, 2);
  const size_t floor = declared > 0 ? std::min(lineEnd, declared - std::min<size_t>(declared, 2)) : lineEnd;
  size_t found = end;
  while (found > floor && (data[found - 1] == '\r' || data[found - 1] == '\n')) --found;
  if (found <= declared) return declared - found <= kToleratedExcess ? std::min(declared, end) : found;

  // A length that is far too large runs into a later object, whose end was then found.
  const size_t nextObject =
      found - declared > kSuspiciousShortfall ? data.rfind(" 0 obj", declared) : std::string_view::npos;
  const size_t ownEnd = nextObject == std::string_view::npos ? nextObject : data.rfind(kEndStream, nextObject);
  return ownEnd == std::string_view::npos || ownEnd == 0 ? found : ownEnd - 1;
}

}  // namespace

PDParser::PDParser(PDInput& input, TIntegerLoader loadInteger)
    : PDScan(input, TLookAhead::On), m_loadInteger(std::move(loadInteger)) {}

void PDParser::Fail(std::string_view format, std::string_view text) {
  PDPrintf(format, text);
  m_failed = true;
}

std::optional<PDValue> PDParser::ReadValue() {
  GetToken();
  PDValue value = ParseValue();
  if (m_failed) return std::nullopt;
  return value;
}

std::optional<PDObj> PDParser::ReadObject(TStreamData streamData) {
  if (GetToken() != TToken::ObjectHeader || PDAtol(GetText()) > kMaxObjectNumber) return std::nullopt;
  PDObj object{static_cast<int32_t>(PDAtol(GetText())), GetGeneration()};
  GetToken();
  if (!IsKeyword("endobj")) object.value = ParseValue();
  if (m_failed) return std::nullopt;
  if (!IsKeyword("stream") || !object.value.Is(TType::Dictionary)) return object;

  std::optional<PDString> data = streamData == TStreamData::Read ? ReadStreamData(object.value["/Length"]) : PDString();
  if (!data) return std::nullopt;
  object.value.SetStreamBytes(std::move(*data));
  return object;
}

PDValue PDParser::ParseValue() {
  const ZEB::CDepthGuard depth(m_depth, kMaxNesting);
  PDValue value;
  switch (depth ? GetCode() : TToken::End) {
    case TToken::Integer:
      value = PDValue::FromInt(TType::Integer, PDAtol(GetText()));
      if (value.number < kLeastInteger || value.number > kGreatestInteger) value = PDValue::FromText(GetText());
      break;
    case TToken::Reference:
      value = PDValue::FromInt(TType::Reference, PDAtol(GetText()));
      break;
    case TToken::Keyword:
    case TToken::Name:
      value = {TType::Token, 0, GetText()};
      break;
    case TToken::String:
      value = {TType::String, 0, GetText()};
      break;
    case TToken::ArrayStart:
      OnArray(value);
      break;
    case TToken::DictionaryStart:
      OnDictionary(value);
      break;
    default:
      PDPrintf("unexpected value %d %s\n", GetCode(), GetText());
      m_failed = true;
  }
  if (!m_failed) GetToken();
  return value;
}

void PDParser::OnArray(PDValue& array) {
  array.type = TType::Array;
  for (GetToken(); !m_failed && GetCode() != TToken::ArrayEnd;) {
    array.elements.push_back(ParseValue());
    CollapseIndirectNumber(array.elements);
  }
}

// A dictionary with more keys than a table holds is refused whole, so that no entry of it is lost unsaid from what
// is written.
void PDParser::OnDictionary(PDValue& dictionary) {
  dictionary.type = TType::Dictionary;
  size_t keys = std::size(kPredefinedKeys);
  for (GetToken(); !m_failed && GetCode() != TToken::DictionaryEnd;) {
    if (GetCode() == TToken::Name) {
      const bool isNewKey = !dictionary[GetText()] && !IsPredefinedKey(GetText());
      if (isNewKey && ++keys > kMaxKeys) return Fail("SaveAttrVal: too many entries\n");
      OnName(dictionary);
    } else if (GetCode() == TToken::ArrayEnd || GetCode() == TToken::Backslash ||
               GetCode() == TToken::DictionaryStart) {
      GetToken();  // A stray delimiter stands for nothing, and a dictionary where a key belongs adds its entries.
    } else {
      Fail("error parsing dictionary, key expected (%s)\n", GetText());
    }
  }
}

void PDParser::OnName(PDValue& dictionary) {
  const PDString key = GetText();
  GetToken();
  if (key == "/Length") {
    if (dictionary["/Length"]) PDPrintf("OnName: /Length encountered more than once\n");
    if (GetCode() != TToken::Integer && GetCode() != TToken::Reference) {
      PDPrintf("/Length: number or reference expected\n");
      m_failed = true;
    }
  }
  std::vector<PDValue> values;
  values.push_back(ParseValue());
  if (values[0].Is(TType::Reference) && GetCode() == TToken::Integer) {
    for (int i = 0; i < 2; ++i) values.push_back(ParseValue());
    CollapseIndirectNumber(values);
    if (values.size() > 1) Fail("error parsing dictionary, key expected (%s)\n", GetText());
  }
  dictionary.table.Set(key, std::move(values[0]));
}

// Some writers give the number of a reference as a reference itself: "5 0 R 0 R".
void PDParser::CollapseIndirectNumber(std::vector<PDValue>& values) {
  if (values.size() < 3 || !values.back().IsToken("R")) return;
  const std::span last = std::span(values).last(3);
  if (!last[0].Is(TType::Reference) || !last[1].Is(TType::Integer)) return;
  if (const std::optional<int64_t> number = LoadInteger(last[0].number)) {
    last[0].number = *number;
    values.resize(values.size() - 2);
  }
}

std::optional<int64_t> PDParser::LoadInteger(int64_t objectNumber) {
  if (!m_loadInteger) return std::nullopt;
  const int64_t position = m_input.Tell();
  const std::optional<int64_t> value = m_loadInteger(objectNumber);
  m_input.Seek(position);
  return value;
}

void PDParser::SkipLineEndAfterKeyword() {
  while (ZEB::IsBlank(m_input.PeekChar())) m_input.GetChar();
  for (const char lineEnd : {'\r', '\n'}) {
    if (m_input.PeekChar() == lineEnd) m_input.GetChar();
  }
}

bool PDParser::ReadMore(PDString& data, size_t count) {
  const size_t size = data.size();
  count = std::min<size_t>(count, m_input.GetLength() - m_input.Tell());
  if (size + count > ZEB::kMaxAllocation) return false;
  data.resize(size + count);
  data.resize(size + m_input.ReadBlock({reinterpret_cast<uint8_t*>(data.data()) + size, count}));
  return data.size() > size;
}

std::optional<PDString> PDParser::ReadStreamData(const PDValue& length) {
  constexpr size_t kEndSize = 2 + kEndStream.size();
  const std::optional<int64_t> number = length.Is(TType::Reference) ? LoadInteger(length.number) : length.GetLong();
  if (!number) PDPrintf("error reading indirect Length object\n");
  SkipLineEndAfterKeyword();
  const int64_t available = m_input.GetLength() - m_input.Tell();
  const size_t declared = number && *number > 0 && *number <= available ? *number : 0;

  PDString data;
  ReadMore(data, declared + kEndSize);
  size_t end;
  for (size_t from = declared - std::min(declared, kToleratedExcess);
       (end = data.find(kEndStream, from)) == PDString::npos;) {
    from = std::max(from, data.size() - std::min(data.size(), kEndStream.size()));
    if (!ReadMore(data, ZEB::kDefaultBlockSize)) break;
  }
  if (end == PDString::npos) end = data.rfind(kEndStream);
  // Data that runs to the end of the input without "endstream" has the length that it declares.
  if (end == PDString::npos && declared == 0) return std::nullopt;
  data.resize(end == PDString::npos ? declared : SettleLength(data, end, declared));
  return data;
}

}  // namespace PDL
