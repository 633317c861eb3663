// SPDX-License-Identifier: Apache-2.0
#include "linearizer/cross_reference.h"

#include <algorithm>
#include <array>

#include "base/byte_reader.h"
#include "base/walk_guards.h"
#include "linearizer/stream_data.h"

namespace PDL {

using TKind = CLocation::TKind;

namespace {

// The lowest object number of a sub-section header that is taken for damage rather than believed.
constexpr int64_t kMaxFirstNumber = 99'000'000;
constexpr size_t kMaxWord = 4096;
// How far past its offset a table's keyword may stand.
constexpr size_t kKeywordWindow = 10;
// The widths of the fields of an entry, which are 10 and 5 digits (ISO 32000-1, 7.5.4).
constexpr size_t kOffsetDigits = 10;
constexpr size_t kGenerationDigits = 5;

bool IsLineEnd(int c) { return c == '\r' || c == '\n'; }

bool SeekFromHeader(PDInput& input, int64_t headerPosition, int64_t offset) {
  return offset < input.GetLength() && input.Seek(headerPosition + offset);
}

// NUL, CR, LF and space. A tab or form feed where a word belongs ends the table.
void SkipBlanks(PDInput& input) {
  for (int c; (c = input.PeekChar()) == '\0' || c == ' ' || IsLineEnd(c);) input.GetChar();
}

PDString ReadBytes(PDInput& input, size_t count) {
  PDString bytes;
  for (int c; bytes.size() < count && (c = input.GetChar()) != PDInput::kEndOfData;) bytes += static_cast<char>(c);
  return bytes;
}

PDString ReadWord(PDInput& input) {
  SkipBlanks(input);
  PDString word;
  for (int c; word.size() < kMaxWord && (c = input.PeekChar()) > ' ' && c != '<';) {
    word += static_cast<char>(input.GetChar());
  }
  return word;
}

// Up to the line's end or a "<", and past the line end.
PDString ReadLine(PDInput& input) {
  PDString line;
  for (int c; (c = input.PeekChar()) != PDInput::kEndOfData && !IsLineEnd(c) && c != '<';) {
    line += static_cast<char>(input.GetChar());
  }
  while (IsLineEnd(input.PeekChar())) input.GetChar();
  return line;
}

struct CEntry {
  int64_t offset = 0;
  char kind = 0;  // 'n' or 'f' on a well-formed line.
};

// Lenient about what stands between the fields and how many digits they have.
CEntry PDScanXRefEntry(std::string_view line) {
  const auto readNumber = [&line] {
    while (!line.empty() && static_cast<uint8_t>(line.front()) < '0') line.remove_prefix(1);
    const size_t digits = std::min(line.find_first_not_of("0123456789"), line.size());
    const int64_t number = PDAtol(line.substr(0, digits));
    line.remove_prefix(digits);
    return number;
  };
  CEntry entry;
  entry.offset = readNumber();
  readNumber();  // The generation, which the offset makes needless.
  line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
  entry.kind = line.empty() ? '\0' : line.front();
  return entry;
}

}  // namespace

std::optional<PDValue> CCrossReference::ReadXRef(PDInput& input, int64_t headerPosition, int64_t offset,
                                                 std::string_view version) {
  m_locations.clear();
  std::optional<PDValue> newest;
  ZEB::CVisitedSet<int64_t> visited;
  while (offset > 0 && visited.Visit(offset)) {
    std::optional<PDValue> trailer = ReadSection(input, headerPosition, offset, version);
    if (!trailer) return std::nullopt;
    offset = (*trailer)["/Prev"].GetLong();
    if (!newest) newest = std::move(trailer);
  }
  return newest;
}

// Some writers point a little before a section or one byte short of it, so the keyword of a table is looked for near
// the offset, and a stream object may start right after it.
std::optional<PDValue> CCrossReference::ReadSection(PDInput& input, int64_t headerPosition, int64_t offset,
                                                    std::string_view version) {
  const auto seek = [&](int64_t to) { return SeekFromHeader(input, headerPosition, to); };
  const auto refuse = [](std::string_view found) {
    PDPrintf("expect 'xref'\n");
    PDPrintf("found %s\n", found);
    return std::nullopt;
  };
  if (!seek(offset - 1)) return std::nullopt;
  const int before = input.GetChar();
  const PDString ahead = ReadBytes(input, kKeywordWindow);
  if (const size_t x = ahead.find('x'); x != PDString::npos) {
    if (!seek(offset + static_cast<int64_t>(x))) return std::nullopt;
    const PDString keyword = ReadBytes(input, 4);
    if (keyword != "xref") return refuse(keyword);
    return ReadTableSection(input, headerPosition);
  }

  if (version < "1.") return refuse(ahead);
  const bool isWhiteBefore = before <= ' ';
  if (!seek(isWhiteBefore ? offset : offset + 1)) return std::nullopt;
  std::optional<PDObj> object = PDParser(input).ReadObject(TStreamData::Read);
  if (object && object->number != 0 && object->value.Is(PDValue::TType::Dictionary)) {
    return ReadStream(std::move(object));
  }
  // A table without its keyword.
  if (!isWhiteBefore) return refuse(ahead);
  return seek(offset) ? ReadTableSection(input, headerPosition) : std::nullopt;
}

std::optional<PDValue> CCrossReference::ReadTableSection(PDInput& input, int64_t headerPosition) {
  std::vector<int64_t> freed;
  std::optional<PDValue> trailer = ReadTable(input, freed);
  // A hybrid file's table calls free what its stream lists (ISO 32000-1, 7.5.8.4). An object that is still free then
  // has been deleted by this update, and an older section does not bring it back (7.5.6).
  const int64_t streamOffset = trailer ? (*trailer)["/XRefStm"].GetLong() : 0;
  if (streamOffset > 0 && !(SeekFromHeader(input, headerPosition, streamOffset) &&
                            ReadStream(PDParser(input).ReadObject(TStreamData::Read)))) {
    return std::nullopt;
  }
  for (int64_t number : freed) Enter(number, {TKind::Free});
  return trailer;
}

// Reads past the damage that some writers leave: comments, entry lines where a header belongs, absurd first numbers,
// and a count of 0 followed by the count on a line of its own.
std::optional<PDValue> CCrossReference::ReadTable(PDInput& input, std::vector<int64_t>& freed) {
  SkipBlanks(input);
  for (PDString word; (word = ReadWord(input)) != "trailer";) {
    if (word.empty() || word == "\xFF") return std::nullopt;
    if (word.starts_with('%')) continue;
    const int64_t first = PDAtol(word);
    const PDString countWord = ReadWord(input);
    const bool isEntryLine = word.size() == kOffsetDigits && countWord.size() == kGenerationDigits;
    if (isEntryLine || first < 0 || first > kMaxFirstNumber) {
      ReadLine(input);
      continue;
    }
    SkipBlanks(input);
    int64_t count = PDAtol(countWord);
    if (count == 0) {
      const PDString line = ReadLine(input);
      if (line.empty()) return std::nullopt;
      if (line.starts_with("trailer")) break;
      count = PDAtol(line);
    }
    for (int64_t i = 0; i < count; ++i) {
      const CEntry entry = PDScanXRefEntry(ReadLine(input));
      if (entry.kind != 'n' && entry.kind != 'f') return std::nullopt;
      if (entry.kind == 'f' || entry.offset == 0) {
        freed.push_back(first + i);
      } else if (!Enter(first + i, {TKind::InFile, 0, entry.offset})) {
        return std::nullopt;
      }
    }
  }
  std::optional<PDValue> trailer = PDParser(input).ReadValue();
  return trailer && trailer->Is(PDValue::TType::Dictionary) ? std::move(trailer) : std::nullopt;
}

std::optional<PDValue> CCrossReference::ReadStream(std::optional<PDObj> object) {
  if (!object || !object->value.stream) return std::nullopt;
  PDValue& dictionary = object->value;
  std::optional<PDString> data = PDStream::Decode(std::move(*dictionary.stream), dictionary["/Filter"]);
  if (!data || !ReadStreamEntries(dictionary, PDStream::UndoPredictor(std::move(*data), dictionary["/DecodeParms"]))) {
    return std::nullopt;
  }
  return std::move(dictionary);
}

// ISO 32000-1, 7.5.8.2 and 7.5.8.3.
bool CCrossReference::ReadStreamEntries(const PDValue& dictionary, std::string_view data) {
  constexpr TKind kKinds[] = {TKind::Free, TKind::InFile, TKind::InObjectStream};
  std::array<size_t, 3> widths;
  if (dictionary["/W"].elements.size() < widths.size()) return false;
  for (size_t i = 0; i < widths.size(); ++i) widths[i] = dictionary["/W"].elements[i].GetLong();
  if (std::ranges::max(widths) == 0 || std::ranges::max(widths) > sizeof(uint64_t)) return false;

  std::vector<int64_t> ranges;
  for (const PDValue& element : dictionary["/Index"].elements) ranges.push_back(element.GetLong());
  if (ranges.empty()) ranges = {0, dictionary["/Size"].GetLong()};

  // The entries end with the data, or with a range of none.
  const size_t entrySize = widths[0] + widths[1] + widths[2];
  ZEB::CByteReader reader(ZEB::AsBytes(data));
  for (size_t range = 0; range + 1 < ranges.size() && ranges[range + 1] != 0; range += 2) {
    for (int64_t i = 0; i < ranges[range + 1]; ++i) {
      if (reader.GetRemaining() < entrySize) return true;
      const uint64_t type = widths[0] == 0 ? 1 : reader.ReadUInt(widths[0]);
      const auto place = static_cast<int64_t>(reader.ReadUInt(widths[1]));
      const auto index = static_cast<uint32_t>(reader.ReadUInt(widths[2]));
      if (place < 0) return false;
      if (!Enter(ranges[range] + i, {type < std::size(kKinds) ? kKinds[type] : TKind::Free, index, place}))
        return false;
    }
  }
  return true;
}

bool CCrossReference::ShiftDown(int64_t number) {
  if (Find(number + 1).kind != TKind::InFile) return false;
  m_locations.erase(m_locations.begin() + 1);
  return true;
}

bool CCrossReference::Enter(int64_t number, CLocation location) {
  if (number < 0 || number > kMaxObjectNumber) return false;
  if (number >= GetSize()) m_locations.resize(number + 1);
  if (m_locations[number].kind == TKind::Unknown) m_locations[number] = location;
  return true;
}

}  // namespace PDL
