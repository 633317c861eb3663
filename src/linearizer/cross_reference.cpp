#include "linearizer/cross_reference.h"

#include <algorithm>
#include <array>

#include "base/byte_reader.h"
#include "base/walk_guards.h"
#include "linearizer/stream_data.h"

namespace PDL {

using TKind = CLocation::TKind;

std::optional<PDValue> CCrossReference::ReadXRef(PDInput& input, int64_t headerPosition, int64_t offset) {
  m_locations.clear();
  std::optional<PDValue> newest;
  ZEB::CVisitedSet<int64_t> visited;
  while (offset > 0 && visited.Visit(offset)) {
    std::optional<PDValue> trailer = ReadSection(input, headerPosition, offset);
    if (!trailer) return std::nullopt;
    offset = (*trailer)["/Prev"].GetLong();
    if (!newest) newest = std::move(trailer);
  }
  return newest;
}

std::optional<PDValue> CCrossReference::ReadSection(PDInput& input, int64_t headerPosition, int64_t offset) {
  const auto seek = [&](int64_t to) { return to < input.GetLength() && input.Seek(headerPosition + to); };
  PDScan scan(input, PDScan::TLookAhead::On);
  if (!seek(offset)) return std::nullopt;
  if (scan.GetToken() == TToken::ObjectHeader) return seek(offset) ? ReadStream(input) : std::nullopt;
  if (!scan.IsKeyword("xref")) {
    PDPrintf("expect 'xref'\n");
    PDPrintf("found %s\n", scan.GetText());
    return std::nullopt;
  }

  std::vector<int64_t> freed;
  std::optional<PDValue> trailer = ReadTable(input, freed);
  // A hybrid file's table calls free what its stream lists (ISO 32000-1, 7.5.8.4).
  const int64_t streamOffset = trailer ? (*trailer)["/XRefStm"].GetLong() : 0;
  if (streamOffset > 0 && !(seek(streamOffset) && ReadStream(input))) return std::nullopt;
  for (int64_t number : freed) Enter(number, {TKind::Free});
  return trailer;
}

std::optional<PDValue> CCrossReference::ReadTable(PDInput& input, std::vector<int64_t>& freed) {
  PDScan scan(input, PDScan::TLookAhead::Off);
  const auto readInteger = [&] { return scan.GetToken() == TToken::Integer ? PDAtol(scan.GetText()) : -1; };
  for (int64_t first; (first = readInteger()) >= 0;) {
    const int64_t count = readInteger();
    for (int64_t i = 0; i < count; ++i) {
      const int64_t offset = readInteger();
      if (offset < 0 || readInteger() < 0 || first > kMaxObjectNumber) return std::nullopt;
      scan.GetToken();
      if (scan.IsKeyword("f") || offset == 0) {
        freed.push_back(first + i);
      } else if (!scan.IsKeyword("n") || !Enter(first + i, {TKind::InFile, 0, offset})) {
        return std::nullopt;
      }
    }
  }
  if (!scan.IsKeyword("trailer")) return std::nullopt;
  std::optional<PDValue> trailer = PDParser(input).ReadValue();
  return trailer && trailer->Is(PDValue::TType::Dictionary) ? std::move(trailer) : std::nullopt;
}

std::optional<PDValue> CCrossReference::ReadStream(PDInput& input) {
  std::optional<PDObj> object = PDParser(input).ReadObject(TStreamData::Read);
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

  ZEB::CByteReader reader(ZEB::AsBytes(data));
  for (size_t range = 0; range + 1 < ranges.size(); range += 2) {
    for (int64_t i = 0; i < ranges[range + 1]; ++i) {
      const uint64_t type = widths[0] == 0 ? 1 : reader.ReadUInt(widths[0]);
      const auto place = static_cast<int64_t>(reader.ReadUInt(widths[1]));
      const auto index = static_cast<uint32_t>(reader.ReadUInt(widths[2]));
      if (reader.HasFailed() || place < 0) return false;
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
