// SPDX-License-Identifier: Apache-2.0
#include "codecs/fax/row_encoder.h"

#include <algorithm>
#include <cstdlib>

#include "codecs/fax/codes.h"

namespace FAX {
namespace {

// Writes rows as run lengths or as differences from the row above. Both forms walk the changes of
// a CRow, where an even index ends a white run and an odd one a black run. A run of 2700 pixels
// becomes the codes for 2560, 128 and 12.
void WriteRun(CBitWriter& writer, Color color, int64_t length) {
  for (; length >= kLongestMakeUp; length -= kLongestMakeUp) writer.Write(GetRunCode(color, kLongestMakeUp));
  const int rest = static_cast<int>(length);
  if (rest >= kMakeUpStep) writer.Write(GetRunCode(color, rest - rest % kMakeUpStep));
  writer.Write(GetRunCode(color, rest % kMakeUpStep));
}

// The colour of the run that ends at the change with this index.
Color ColorBefore(size_t change) { return change % 2 == 0 ? Color::White : Color::Black; }

}  // namespace

void EncodeRow1D(CBitWriter& writer, const CRow& row) {
  int64_t position = 0;
  // A row that starts with black has its first change at 0, so a white run of length 0 is written
  // first.
  for (size_t change = 0; position < row.GetWidth(); ++change) {
    WriteRun(writer, ColorBefore(change), row.GetChange(change) - position);
    position = row.GetChange(change);
  }
}

void EncodeRow2D(CBitWriter& writer, const CRow& reference, const CRow& row) {
  CReferenceCursor cursor(reference);
  size_t change = 0;
  for (int64_t a0 = CReferenceCursor::kBeforeRow; a0 < row.GetWidth();) {
    const Color color = ColorBefore(change);
    const int64_t a1 = row.GetChange(change);
    const auto [b1, b2] = cursor.Find(a0, color);
    if (b2 < a1) {
      writer.Write(kPass);
      // The change index stays put, because the current run goes on below b2 and its end is still
      // to be coded.
      a0 = b2;
    } else if (std::abs(a1 - b1) <= kMaxVerticalOffset) {
      writer.Write(kVertical[a1 - b1 + kMaxVerticalOffset]);
      a0 = a1;
      change += 1;
    } else {
      const int64_t a2 = row.GetChange(change + 1);
      writer.Write(kHorizontal);
      // At the start of a row a0 is -1, which would make the first run one pixel too long.
      WriteRun(writer, color, a1 - std::max<int64_t>(a0, 0));
      WriteRun(writer, Opposite(color), a2 - a1);
      a0 = a2;
      change += 2;
    }
  }
}

}  // namespace FAX
