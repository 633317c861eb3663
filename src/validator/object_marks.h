// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <vector>

#include "base/flags.h"

namespace PDF {

enum class TObjectMark : uint32_t {
  // Of an ICC profile stream with defects. The three lowest bits hold its number of components.
  ProfileComponents = 0x7,
  ProfileUnreadable = 0x8,
  ProfileVersionOrClass = 0x10,
  ProfileComponentMismatch = 0x20,
  ProfileAlternateUnusable = 0x40,

  StreamError = 0x80,
  ImageDataShort = 0x100,
  AssociatedFile = 0x200,       // Listed in an AF array.
  Loaded = 0x400,               // The file has loaded it while the validator listened.
  NumbersBeyondLimits = 0x800,  // A calculator function whose program writes a number beyond the limits, or one that
                                // runs on.
  SoftMaskImage = 0x1000,
  ImageExamined = 0x2000,
  StructParentsUnused = 0x4000,  // A page or form whose StructParents leads to no marked content.
  StructElement = 0x8000,
  OptionalContentUsed = 0x10000,
  GlyphChecked = 0x20000,
  GlyphTransparent = 0x40000,
  AppearanceFailed = 0x80000,  // An annotation whose missing appearance could not be created.
  EmbeddedFileValidated = 0x100000,
  Examined = 0x200000,  // A font, annotation, XObject or embedded file stream that the rules have seen.
};
using TObjectMarks = ZEB::CFlags<TObjectMark>;

// What the analysis notes about the objects of a file, by object number. All direct objects share number 0.
class CObjectMarks {
 public:
  // The caller vouches for the number, up to which the table grows.
  void Mark(int number, TObjectMarks marks) {
    if (number < 0) return;
    if (static_cast<size_t>(number) >= m_marks.size()) m_marks.resize(static_cast<size_t>(number) + 1);
    m_marks[number] |= marks;
  }
  TObjectMarks Get(int number) const {
    return number >= 0 && static_cast<size_t>(number) < m_marks.size() ? m_marks[number] : TObjectMarks();
  }
  // Whether all of the marks are set.
  bool Has(int number, TObjectMarks marks) const { return Get(number).Has(marks); }

  void Clear() { m_marks = {}; }

 private:
  std::vector<TObjectMarks> m_marks;
};

}  // namespace PDF
