// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/flags.h"
#include "validator/findings.h"

namespace PDF {

struct CVerdict {
  bool conforms = true;
  // Also true for findings that leave the document conforming.
  bool hasFindings = false;
  TIssues issues;
};

enum class TDocumentFlag : uint32_t {
  TaggingMissing = 0x1,  // The catalog lacks what level a asks for.
  StructureProblem = 0x2,
  MarkedContentSeen = 0x4,  // Some content is properly tied to the structure tree.
};
using TDocumentFlags = ZEB::CFlags<TDocumentFlag>;

// What a run has learnt about the document as a whole, for the converter.
struct CAnalysisResults {
  // Something was found that PDF/A-1 forbids and PDF/A-2 allows.
  bool upgradeHint = false;
  TDocumentFlags documentFlags;
  // A DocMDP or usage rights signature, or a signed signature field.
  bool hasSignature = false;
  bool hasUnicodeText = false;
  bool appearanceCreationFailed = false;
  bool graphicsStateNestingExceeded = false;
  // Colorants with definitions that disagree; sorted and distinct after the run.
  std::vector<std::u16string> colorantConflicts;
};

// Whether a structure type resolves, through the role map, to a standard type that the compliance allows.
enum class TStructureType { Standard = 1, NotStandard = 2 };
using TStructureTypes = std::map<std::string, TStructureType, std::less<>>;

}  // namespace PDF
