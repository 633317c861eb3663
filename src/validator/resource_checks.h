// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "base/walk_guards.h"
#include "color/functions/calculator_program.h"
#include "pdf/objects/object_ptr.h"
#include "validator/error_observer.h"

namespace DOC {
enum class TProfileColorSpace : uint32_t;
}

// What the font and graphics rules remember, so that a resource which is used over and over is not examined as often.
namespace PDF {

class CColorSpace;
class CFont;
struct CGraphicsState;

enum class TCheck : uint8_t { Content, ExtGState, Image, Shading, Function, MissingGlyph };

// The part of a graphics state that can change what is found in nested content.
struct CInheritedState {
  CInheritedState() = default;
  explicit CInheritedState(const CGraphicsState& state);

  bool operator==(const CInheritedState&) const = default;

  std::array<const CColorSpace*, 2> colorSpaces{};
  std::array<CObjectPtr, 2> patterns;
  std::array<bool, 2> overprint{};
  int overprintMode = 0;
  const CFont* font = nullptr;
  int textRenderingMode = 0;
  bool uncolored = false;
};

// All that the outcome of one check depends on.
struct CCheckKey {
  CCheckKey(TCheck check, CObjectPtr object) : check(check), object(std::move(object)) {}

  bool operator==(const CCheckKey&) const = default;

  TCheck check;
  CObjectPtr object;
  // Those of the surrounding content, if they matter.
  CObjectPtr resources;
  bool hasOwnResources = false;
  bool isWidgetText = false;
  CObjectPtr annotation;
  // Whether the output draws what the content shows.
  bool drawn = true;
  // The nesting depth of a form; the finding and the code of a missing glyph.
  uint64_t detail = 0;
  CInheritedState state;
};

struct CCheckOutcome {
  bool result = true;
  bool usesTransparency = false;
  TFindingTally findings;
};

class CCheckMemo {
 public:
  enum class TScope : bool { Page, Document };

  // Null if the check has to run.
  const CCheckOutcome* Find(const CCheckKey& key) const;
  // Findings name their page, so an outcome that has any lasts for the page only, whatever the scope.
  void Store(const CCheckKey& key, CCheckOutcome outcome, TScope scope);
  void BeginPage() { m_ofPage.clear(); }

 private:
  struct CKeyHash {
    size_t operator()(const CCheckKey& key) const;
  };

  struct CEntry {
    CCheckOutcome outcome;
    // The first run also has the findings about fonts and colour spaces, which later runs do not repeat.
    bool isRepeatable = false;
  };

  std::unordered_map<CCheckKey, CEntry, CKeyHash> m_ofPage;
  std::unordered_map<CCheckKey, CCheckOutcome, CKeyHash> m_ofDocument;
};

struct CProfileFacts {
  bool isReadable = false;
  uint32_t version = 0;
  uint32_t deviceClass = 0;
  DOC::TProfileColorSpace colorSpace{};
};

// The inputs and outputs of a function that can be made.
struct CFunctionShape {
  int inputs = 0;
  int outputs = 0;
  // Of a calculator function.
  Calculator::CNumberLimits numbers;
};

struct CResourceChecks {
  CCheckMemo memo;
  std::unordered_map<CObjectPtr, CProfileFacts> profiles;
  // Of indirect functions; none if the function cannot be made.
  std::unordered_map<CObjectPtr, std::optional<CFunctionShape>> functionShapes;
  // The colour spaces that have been through all rules but that on device colour.
  ZEB::CVisitedSet<const CColorSpace*> partlyCheckedSpaces;
  ZEB::CVisitedSet<CObjectPtr> openForms;
};

}  // namespace PDF
