// SPDX-License-Identifier: Apache-2.0
#include "codecs/fax/row_decoder.h"

#include <array>
#include <bit>

#include "codecs/fax/codes.h"

namespace FAX {
namespace {

// Maps the next kBits bits to the value of the code word that they begin with.
template <typename Value, int kBits>
class CCodeTable {
 public:
  // Fills every entry whose index begins with the code, so that one lookup finds it whatever bits
  // follow. In a table of 7 bits, "001" leaves 4 spare bits and takes entries 16 to 31.
  constexpr void Add(SCode code, Value value) {
    const int spare = kBits - code.length;
    for (size_t rest = 0; rest < size_t{1} << spare; ++rest) {
      m_entries[size_t{code.bits} << spare | rest] = {value, code.length};
    }
  }

  std::optional<Value> Read(CBitReader& reader) const {
    const SEntry& entry = m_entries[reader.Peek(kBits)];
    // Length 0 marks bits that begin no code. The second test is needed because Peek pads with
    // zeros beyond the end, and a match could rest on bits that are not in the data.
    if (entry.length == 0 || !reader.Has(entry.length)) return std::nullopt;
    reader.Drop(entry.length);
    return entry.value;
  }

 private:
  struct SEntry {
    Value value{};
    uint8_t length = 0;
  };

  std::array<SEntry, size_t{1} << kBits> m_entries{};
};

// No code added to a table may be longer than its kBits, or the number of spare bits turns
// negative.
constexpr int kLongestRunCode = 13;
constexpr int kLongestModeCode = 7;

consteval auto MakeRunTable(Color color) {
  CCodeTable<uint16_t, kLongestRunCode> table;
  // Steps by 1 up to 64 and by 64 from there to 2560, so terminating and make-up codes share one
  // table.
  for (int length = 0; length <= kLongestMakeUp; length += length < kMakeUpStep ? 1 : kMakeUpStep) {
    table.Add(GetRunCode(color, length), static_cast<uint16_t>(length));
  }
  return table;
}

constexpr auto kWhiteRuns = MakeRunTable(Color::White);
constexpr auto kBlackRuns = MakeRunTable(Color::Black);

struct SMode {
  enum Kind : uint8_t { Vertical, Horizontal, Pass, Extension };

  Kind kind = Vertical;
  // Has a meaning for Vertical only: a1 - b1.
  int8_t offset = 0;
};

constexpr auto kModes = [] {
  CCodeTable<SMode, kLongestModeCode> table;
  table.Add(kPass, {SMode::Pass});
  table.Add(kHorizontal, {SMode::Horizontal});
  table.Add(kExtension2D, {SMode::Extension});
  for (int8_t offset = -kMaxVerticalOffset; offset <= kMaxVerticalOffset; ++offset) {
    table.Add(kVertical[offset + kMaxVerticalOffset], {SMode::Vertical, offset});
  }
  return table;
}();

// Names the reason for a failed lookup and consumes nothing. The amount of data is tested first,
// since the zeros seen beyond the end would otherwise pass for fill.
RowEnd ClassifyUnknownCode(CBitReader& reader) {
  if (!reader.Has(kEndOfLine.length)) return RowEnd::EndOfData;
  return IsAtEndOfLine(reader) ? RowEnd::EndOfLine : RowEnd::InvalidCode;
}

// T.4, table 5. Each code is a number of zeros and a one. Up to four zeros are white pixels in front of a black one,
// five are white pixels alone; six or more leave the mode, with a last bit that gives the colour of the next run.
RowEnd DecodeUncompressed(CBitReader& reader, CRow& row, Color& nextColor) {
  constexpr int kWhiteOnly = 5;
  constexpr int kExit = 6;
  // Ends at the end of the data too, where Peek gives zeros. Inside the loop the twelve bits hold
  // a one after at most ten zeros.
  while (!IsAtEndOfLine(reader)) {
    // Counts the leading zeros: for 000100000000 the bit width is 9, and 12 - 9 = 3.
    const int zeros = kEndOfLine.length - static_cast<int>(std::bit_width(reader.Peek(kEndOfLine.length)));
    reader.Drop(zeros + 1);
    if (zeros >= kExit) {
      // The zeros beyond six are white pixels that still belong to the row: eight zeros add two of
      // them before the mode ends.
      row.AddRun(Color::White, zeros - kExit);
      nextColor = reader.ReadBit() ? Color::Black : Color::White;
      return RowEnd::Complete;
    }
    row.AddRun(Color::White, zeros);
    if (zeros < kWhiteOnly) row.AddRun(Color::Black, 1);
  }
  return ClassifyUnknownCode(reader);
}

// What follows an extension code; Complete means that the row goes on.
RowEnd DecodeExtension(CBitReader& reader, CRow& row, Color& nextColor) {
  if (!reader.Has(kUncompressedMode.length)) return RowEnd::EndOfData;
  const bool isUncompressed = reader.IsAt(kUncompressedMode);
  reader.Drop(kUncompressedMode.length);
  return isUncompressed ? DecodeUncompressed(reader, row, nextColor) : RowEnd::UnsupportedExtension;
}

// Leaves the row as it was when the run cannot be read.
bool DecodeRun(CBitReader& reader, CRow& row, Color color) {
  const std::optional<int64_t> length = ReadRun(reader, color);
  if (length) row.AddRun(color, *length);
  return length.has_value();
}

}  // namespace

std::optional<int64_t> ReadRun(CBitReader& reader, Color color) {
  const auto& table = color == Color::White ? kWhiteRuns : kBlackRuns;
  int64_t total = 0;
  // Adds up make-up codes until a terminating code ends the run: 200 pixels arrive as 192 and 8.
  // On failure, the make-up codes already read stay consumed.
  while (const std::optional<uint16_t> length = table.Read(reader)) {
    total += *length;
    if (*length < kMakeUpStep) return total;
  }
  return std::nullopt;
}

RowEnd DecodeRow1D(CBitReader& reader, CRow& row) {
  row.Clear();
  Color color = Color::White;
  while (!row.IsFull()) {
    if (DecodeRun(reader, row, color)) {
      // Alternates after a run of length 0 as well, which is how a row that starts with black is
      // coded: white 0 comes first.
      color = Opposite(color);
      continue;
    }
    if (!reader.IsAt(kExtension1D)) return ClassifyUnknownCode(reader);
    reader.Drop(kExtension1D.length);
    // The extension may set the colour of the next run, so the loop goes on with that instead of
    // alternating.
    if (const RowEnd end = DecodeExtension(reader, row, color); end != RowEnd::Complete) return end;
  }
  return RowEnd::Complete;
}

RowEnd DecodeRow2D(CBitReader& reader, const CRow& reference, CRow& row) {
  row.Clear();
  CReferenceCursor cursor(reference);
  Color color = Color::White;
  // Starting at -1 rather than 0 lets a change at the very first pixel of the reference row count
  // as b1, which must lie to the right of a0.
  for (int64_t a0 = CReferenceCursor::kBeforeRow; !row.IsFull(); a0 = row.GetLength()) {
    const std::optional<SMode> mode = kModes.Read(reader);
    if (!mode) return ClassifyUnknownCode(reader);
    switch (mode->kind) {
      case SMode::Vertical: {
        const int64_t a1 = cursor.Find(a0, color).b1 + mode->offset;
        // AddRun cuts only at the width, so a negative length would move the row backwards. With
        // b1 at 10, an offset of -3 gives a1 = 7, which is invalid once 8 pixels are covered.
        if (a1 < row.GetLength()) return RowEnd::InvalidCode;
        row.AddRun(color, a1 - row.GetLength());
        color = Opposite(color);
        break;
      }
      case SMode::Horizontal:
        // The colour is left alone, as two runs lead back to it.
        if (!DecodeRun(reader, row, color) || !DecodeRun(reader, row, Opposite(color))) {
          return RowEnd::InvalidHorizontalRun;
        }
        break;
      case SMode::Pass:
        // The colour stays the same, so AddRun records no change and the next mode extends this
        // run.
        row.AddRun(color, cursor.Find(a0, color).b2 - row.GetLength());
        break;
      case SMode::Extension:
        if (const RowEnd end = DecodeExtension(reader, row, color); end != RowEnd::Complete) return end;
        break;
    }
  }
  return RowEnd::Complete;
}

// The value 1 is the EOL itself, and 0 is twelve zeros, from fill or from beyond the end.
bool IsAtEndOfLine(CBitReader& reader) { return reader.Peek(kEndOfLine.length) <= kEndOfLine.bits; }

bool FindEndOfLine(CBitReader& reader) {
  while (!reader.IsAt(kEndOfLine)) {
    // Beyond the end only zeros are seen, which never match the final one of an EOL, so this test
    // ends the search.
    if (!reader.Has(1)) return false;
    reader.Drop(1);
  }
  return true;
}

bool SkipEndOfLine(CBitReader& reader) {
  if (!FindEndOfLine(reader)) return false;
  reader.Drop(kEndOfLine.length);
  return true;
}

}  // namespace FAX
