// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <optional>
#include <vector>

#include "base/checked_size.h"
#include "base/trace.h"
#include "base/walk_guards.h"
#include "color/functions/function.h"
#include "color/functions/function_types.h"

namespace PDF {
namespace {

using TFunctionPtr = std::unique_ptr<CFunction>;

constexpr char kComponent[] = "PDF Function";

enum FunctionType { kUnknown = -1, kSampled = 0, kExponential = 2, kStitching = 3, kCalculator = 4 };

constexpr int kSampleDepths[] = {1, 2, 4, 8, 12, 16, 24, 32};

// The limits hold for a function together with all those that it is made of. Each level of a stitching function
// takes a few of the levels that the copy of a document writes, so that one nested as deep as this is written whole.
constexpr size_t kMaxDepth = 64;
constexpr int kMaxFunctions = 1 << 16;
constexpr uint64_t kMaxSamples = 1 << 26;
constexpr size_t kMaxProgramBytes = 1 << 24;

int CountOf(const CObjectPtr& array) { return array.IsArray() ? array.GetSize() : 0; }

// Replaces as many intervals, and ends of them, as the array gives.
void ReadIntervals(const CObjectPtr& array, TFunctionIntervals& intervals) {
  for (int i = 0; i < std::min<int>(CountOf(array) / 2, intervals.size()); ++i) {
    intervals[i] = {array[2 * i].GetRealValue(intervals[i].minimum),
                    array[2 * i + 1].GetRealValue(intervals[i].maximum)};
  }
}

// Domain or Range: one wide interval when it is missing, nothing when it is too long. As many as a colour space has
// components are not too many: the tint transform of a DeviceN space of 32 colorants takes 32 inputs.
std::optional<TFunctionIntervals> ReadSignaturePart(const CObjectPtr& array) {
  const int count = array.IsArray() ? array.GetSize() / 2 : 1;
  if (count > DOC::kMaxComponents) return std::nullopt;
  TFunctionIntervals intervals(count);
  ReadIntervals(array, intervals);
  return intervals;
}

int ReadType(const CObjectPtr& object) {
  if (const int type = object["FunctionType"].GetIntegerValue(kUnknown); type != kUnknown) return type;
  if (object.IsStream()) return object["Size"].IsArray() ? kSampled : kCalculator;
  if (object["N"].IsInteger()) return kExponential;
  return object["Functions"].IsArray() ? kStitching : kUnknown;
}

// Memory follows what the stream really holds, not what the dictionary claims.
std::vector<uint8_t> ReadAtMost(const CObjectPtr& object, size_t limit) {
  std::vector<uint8_t> data;
  const ZEB::CStreamPtr stream = object.IsStream() ? object.GetDecodedStream() : nullptr;
  for (bool more = ZEB::IsUsable(stream); more && data.size() < limit;) {
    const size_t size = data.size();
    data.resize(std::min(size + ZEB::kDefaultBlockSize, limit));
    data.resize(size + stream->OnRead(std::span(data).subspan(size)));
    more = data.size() > size;
  }
  data.shrink_to_fit();
  return data;
}

class CFunctionReader {
 public:
  explicit CFunctionReader(bool readsSamples = true) : m_readsSamples(readsSamples) {}

  TFunctionPtr Read(const CObjectPtr& object) {
    if (!object) return nullptr;
    const ZEB::CCycleGuard onPath(m_path, object, kMaxDepth);
    if (!onPath || ++m_functionCount > kMaxFunctions) return Refuse();
    if (object.IsArray()) return ReadArray(object);

    const int type = ReadType(object);
    if (type != kSampled && type != kExponential && type != kStitching && type != kCalculator) {
      ZEB::TraceError(kComponent, "Unknown function type %d", type);
      return nullptr;
    }
    std::optional<TFunctionIntervals> domain = ReadSignaturePart(object["Domain"]);
    std::optional<TFunctionIntervals> range = ReadSignaturePart(object["Range"]);
    if (!domain || !range) return Refuse();

    CFunctionSignature signature = {object, std::move(*domain), std::move(*range)};
    if (type == kSampled) return ReadSampled(signature);
    if (type == kExponential) return ReadExponential(std::move(signature));
    return type == kStitching ? ReadStitching(std::move(signature)) : ReadCalculator(signature);
  }

 private:
  static TFunctionPtr Refuse() {
    ZEB::TraceError(kComponent, "Error creating function.");
    return nullptr;
  }

  TFunctionPtr ReadArray(const CObjectPtr& array) {
    if (array.GetSize() > DOC::kMaxComponents) return Refuse();
    TFunctions elements;
    for (const CObjectPtr& object : array.Elements()) {
      TFunctionPtr element = object.IsDictionary() || object.IsStream() ? Read(object) : nullptr;
      if (!element) {
        ZEB::TraceError(kComponent, "Invalid function array element %d.", elements.size());
        return nullptr;
      }
      if (!elements.empty() && element->GetInputCount() != elements.front()->GetInputCount()) {
        ZEB::TraceError(kComponent, "Functions in array not consistent: %d vs. %d inputs.",
                        elements.front()->GetInputCount(), element->GetInputCount());
        return nullptr;
      }
      elements.push_back(std::move(element));
    }
    return std::make_unique<CFunctionArray>(array, std::move(elements));
  }

  TFunctionPtr ReadSampled(const CFunctionSignature& signature) {
    const CObjectPtr& object = signature.object;
    const CObjectPtr sizes = object["Size"], encode = object["Encode"], decode = object["Decode"];
    CType0Function::CGrid grid = {.decode = signature.range,
                                  .bitsPerSample = object["BitsPerSample"].GetIntegerValue(8)};
    if (!object.IsStream() || std::ranges::count(kSampleDepths, grid.bitsPerSample) == 0 ||
        std::max({CountOf(sizes), CountOf(encode) / 2, CountOf(decode) / 2}) > DOC::kMaxComponents) {
      return Refuse();
    }

    uint64_t total = signature.range.size();
    for (int i = 0; i < std::ssize(signature.domain); ++i) {
      const int size = sizes[i].GetIntegerValue();
      if (size < 1) return Refuse();
      total *= size;
      if (total > kMaxSamples) return Refuse();
      grid.sizes.push_back(size);
      grid.encode.push_back({0, size - 1.0});
    }
    m_sampleCount += total;
    if (m_sampleCount > kMaxSamples) return Refuse();

    ReadIntervals(encode, grid.encode);
    ReadIntervals(decode, grid.decode);
    if (m_readsSamples) grid.data = ReadAtMost(object, *ZEB::CheckedRowBytes(total, grid.bitsPerSample));
    return std::make_unique<CType0Function>(signature, std::move(grid));
  }

  static TFunctionPtr ReadExponential(CFunctionSignature signature) {
    const int outputs = CountOf(signature.object["C0"]);
    if (outputs > DOC::kMaxComponents) return Refuse();
    if (signature.range.size() == 1 && outputs > 1) signature.range.resize(outputs);
    return std::make_unique<CType2Function>(signature);
  }

  TFunctionPtr ReadStitching(CFunctionSignature signature) {
    const CObjectPtr& object = signature.object;
    const CObjectPtr functions = object["Functions"], bounds = object["Bounds"], encode = object["Encode"];
    const int count = CountOf(functions);
    if (bounds.IsArray() && bounds.GetSize() + 1 != count) {
      ZEB::TraceInfo(kComponent, "Inconsistent Bounds size with respect to Functions.");
    }
    if (encode.IsArray() && encode.GetSize() / 2 != count) {
      ZEB::TraceInfo(kComponent, "Inconsistent Encode size with respect to Functions.");
    }
    if (count == 0 || CountOf(bounds) < count - 1 || CountOf(encode) / 2 < count) return Refuse();

    const CFunctionInterval domain = signature.domain.empty() ? CFunctionInterval() : signature.domain.front();
    std::vector<CType3Function::CSegment> segments;
    for (int i = 0; i < count; ++i) {
      TFunctionPtr function = Read(functions[i]);
      if (!function || (i > 0 && function->GetOutputCount() != std::ssize(signature.range))) return Refuse();
      signature.range.resize(function->GetOutputCount());
      segments.push_back({{i > 0 ? bounds[i - 1].GetRealValue() : domain.minimum,
                           i < count - 1 ? bounds[i].GetRealValue() : domain.maximum},
                          {encode[2 * i].GetRealValue(), encode[2 * i + 1].GetRealValue()},
                          std::move(function)});
    }
    return std::make_unique<CType3Function>(signature, std::move(segments));
  }

  TFunctionPtr ReadCalculator(const CFunctionSignature& signature) {
    const std::vector<uint8_t> program = ReadAtMost(signature.object, kMaxProgramBytes + 1);
    m_programBytes += program.size();
    if (m_programBytes > kMaxProgramBytes) return Refuse();
    return std::make_unique<CType4Function>(signature, program);
  }

  bool m_readsSamples;
  ZEB::CVisitedSet<CObjectPtr> m_path;
  int m_functionCount = 0;
  uint64_t m_sampleCount = 0;
  size_t m_programBytes = 0;
};

// ISO 32000-1, 7.10: the values of a function's arrays are numbers. Readers take a value that is no array, such as a
// C0 or C1 of an exponential function, as missing, and the copy leaves it out.
bool HoldsOthersThanNumbers(const CObjectPtr& values) {
  return values.IsArray() &&
         !std::ranges::all_of(values.Elements(), [](const CObjectPtr& value) { return value.IsNumber(); });
}

// ISO 32000-1, 7.10.3: C0 and C1 hold a value for each output, one as many as the other, and each defaults to one
// value; one that is no array counts as missing. Readers do not agree on ends of different lengths, whether the
// function is a tint transform or that of a shading: poppler makes no function of them, MuPDF fills in the defaults. So
// it is taken as one that readers cannot make.
bool HasEndsOfDifferentLengths(const CObjectPtr& function) {
  const auto count = [](const CObjectPtr& values) { return values.IsArray() ? values.GetSize() : 1; };
  return count(function["C0"]) != count(function["C1"]);
}

// ISO 32000-1, 7.10.4: the functions that a stitching function joins take one input and give as many outputs as each
// other. Parts that cannot be made are judged by what they lack.
bool JoinsUnfitParts(const CObjectPtr& functions) {
  std::optional<int> outputs;
  for (const CObjectPtr& part : functions.Elements()) {
    const std::unique_ptr<CFunction> built = CFunction::CreateWithoutSamples(part);
    if (!built) continue;
    if (built->GetInputCount() != 1 || built->GetOutputCount() != outputs.value_or(built->GetOutputCount()))
      return true;
    outputs = built->GetOutputCount();
  }
  return false;
}

// ISO 32000-1, 7.10.4: a stitching function joins at least one function, with an array of a bound between each two,
// empty for one function, and a pair of Encode for each. Readers refuse one with fewer, or without the array of bounds:
// both poppler and MuPDF paint nothing where bounds are missing, so completing them would show what the input never
// showed. The copy cuts bounds beyond those.
bool LacksItsIntervals(const CObjectPtr& function) {
  const int count = function["Functions"].GetSize();
  const CObjectPtr encode = function["Encode"], bounds = function["Bounds"];
  return count == 0 || !encode.IsArray() || encode.GetSize() < 2 * count || !bounds.IsArray() ||
         bounds.GetSize() < count - 1;
}

// ISO 32000-1, 7.10.2: a sampled function has a positive integer of Size for each input and a BitsPerSample of one of
// the depths. Readers do not agree on a table of other dimensions (poppler paints nothing with a Size of 0, MuPDF
// refuses a depth of 7), and the copy cannot tell what it should have been.
bool LacksItsSampleGrid(const CObjectPtr& function) {
  const CObjectPtr sizes = function["Size"], depth = function["BitsPerSample"];
  if (!depth.IsInteger() || std::ranges::count(kSampleDepths, depth.GetIntegerValue()) == 0) return true;
  const int inputs = CountOf(function["Domain"]) / 2;
  if (sizes.GetSize() < inputs) return true;
  for (int i = 0; i < inputs; ++i) {
    if (!sizes[i].IsInteger() || sizes[i].GetIntegerValue() < 1) return true;
  }
  return false;
}

bool LacksEntriesOfItsType(const CObjectPtr& function) {
  const CObjectPtr type = function["FunctionType"], domain = function["Domain"];
  if (!type.IsInteger() || !domain.IsArray() || HoldsOthersThanNumbers(domain)) return true;
  if (HoldsOthersThanNumbers(function["Range"])) return true;
  switch (type.GetIntegerValue()) {
    case kSampled:
      return !function.IsStream() || !function["Size"].IsArray() || !function["Range"].IsArray() ||
             LacksItsSampleGrid(function);
    case kExponential:
      return !function["N"].IsNumber() || HoldsOthersThanNumbers(function["C0"]) ||
             HoldsOthersThanNumbers(function["C1"]) || HasEndsOfDifferentLengths(function);
    case kStitching:
      return !function["Functions"].IsArray() || LacksItsIntervals(function) || JoinsUnfitParts(function["Functions"]);
    case kCalculator:
      return !function.IsStream() || !function["Range"].IsArray();
    default:
      return true;
  }
}

}  // namespace

std::unique_ptr<CFunction> CFunction::Create(const CObjectPtr& object) { return CFunctionReader().Read(object); }

std::unique_ptr<CFunction> CFunction::CreateWithoutSamples(const CObjectPtr& object) {
  return CFunctionReader(false).Read(object);
}

bool CFunction::LacksWhatItsTypeNeeds(const CObjectPtr& object) {
  std::vector<CObjectPtr> pending;
  if (!object.IsArray()) pending.push_back(object);
  for (const CObjectPtr& element : object.Elements()) pending.push_back(element);
  // A stitching function that lists itself is a cycle, which the function's own reading refuses.
  ZEB::CVisitedSet<CObjectPtr> visited;
  while (!pending.empty()) {
    const CObjectPtr function = std::move(pending.back());
    pending.pop_back();
    if (!visited.Visit(function)) continue;
    if (function.IsArray() || LacksEntriesOfItsType(function)) return true;
    if (function["FunctionType"].GetIntegerValue() != kStitching) continue;
    for (const CObjectPtr& part : function["Functions"].Elements()) pending.push_back(part);
  }
  return false;
}

namespace {

// The samples of the table of a sampled function as its reader counts them, as far as beyond the most that it reads;
// 0 for another function, or a table that it refuses for another reason.
uint64_t CountTableSamples(const CObjectPtr& function) {
  if (!function.IsStream() || ReadType(function) != kSampled) return 0;
  const std::optional<TFunctionIntervals> domain = ReadSignaturePart(function["Domain"]);
  const std::optional<TFunctionIntervals> range = ReadSignaturePart(function["Range"]);
  if (!domain || !range) return 0;
  const CObjectPtr sizes = function["Size"];
  uint64_t total = range->size();
  for (int i = 0; i < std::ssize(*domain) && total <= kMaxSamples; ++i) {
    const int size = sizes[i].GetIntegerValue();
    if (size < 1) return 0;
    total *= size;
  }
  return total;
}

}  // namespace

bool CFunction::IsBeyondReadLimits(const CObjectPtr& object) {
  struct CPending {
    CObjectPtr function;
    size_t depth;
  };
  std::vector<CPending> pending = {{object, 1}};
  uint64_t samples = 0;
  // Each part counts as often as it is listed, as the reader counts it.
  for (int count = 0; !pending.empty(); ++count) {
    if (count == kMaxFunctions) return true;
    const CPending next = std::move(pending.back());
    pending.pop_back();
    if (next.depth > kMaxDepth) return true;
    samples += CountTableSamples(next.function);
    if (samples > kMaxSamples) return true;
    const CObjectPtr parts = next.function.IsArray() ? next.function : next.function["Functions"];
    for (const CObjectPtr& part : parts.Elements()) pending.push_back({part, next.depth + 1});
  }
  return false;
}

}  // namespace PDF
