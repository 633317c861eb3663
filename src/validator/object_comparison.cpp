// SPDX-License-Identifier: Apache-2.0
#include <cmath>
#include <set>
#include <utility>

#include "streams/stream.h"
#include "validator/validator.h"

namespace PDF {
namespace {

// Compares two graphs of objects by value, walking through references, dictionaries and arrays
// until the first difference. EqualObjects allows numbers a small tolerance and compares streams
// by their decoded data as well, while SameObjects wants exact numbers and the very same streams.
// Both start a fresh CComparison, so the pairs it remembers as equal last for one call.
constexpr double kRelativeTolerance = 0.0001;

bool IsEncodingKey(std::string_view key) { return key == "Filter" || key == "Length" || key == "DecodeParms"; }

bool EqualNumbers(double a, double b) {
  return a == b || std::abs(a - b) / (std::abs(a) + std::abs(b)) < kRelativeTolerance;
}

bool EqualData(const CObjectPtr& a, const CObjectPtr& b) {
  const ZEB::CStreamPtr dataA = a.GetDecodedStream();
  const ZEB::CStreamPtr dataB = b.GetDecodedStream();
  return dataA && dataB ? dataA->Compare(dataB) == 0 : !dataA && !dataB;
}

// One comparison of two graphs of objects. A cycle makes them unequal.
class CComparison {
 public:
  // With `byIdentity`, streams are equal only to themselves and numbers only to the same number.
  explicit CComparison(bool byIdentity = false) : m_byIdentity(byIdentity) {}

  bool Equal(const CObjectPtr& a, const CObjectPtr& b) {
    if (!a || !b) return !a && !b;
    const ZEB::CDepthGuard depth(m_depth, ZEB::kMaxWalkDepth);
    if (!depth) return false;
    if (a.IsIndirect() && b.IsIndirect()) return EqualIndirect(a, b);
    if (m_byIdentity && (a.IsStream() || b.IsStream())) return false;
    return EqualValues(a, b);
  }

 private:
  bool EqualIndirect(const CObjectPtr& a, const CObjectPtr& b) {
    const std::pair numbers(a.GetObjNumber(), b.GetObjNumber());
    // Must precede the guards below: both numbers go into the same path set, so an object compared
    // with itself would look like a cycle.
    if (numbers.first == numbers.second || m_knownEqual.contains(numbers)) return true;
    if (m_byIdentity && (a.IsStream() || b.IsStream())) return false;
    const ZEB::CCycleGuard onPathA(m_path, numbers.first);
    const ZEB::CCycleGuard onPathB(m_path, numbers.second);
    if (!onPathA || !onPathB || a.IsStream() != b.IsStream() || !Equal(a.Resolve(), b.Resolve())) return false;
    if (a.IsStream() && !EqualData(a, b)) return false;
    // Only success is worth remembering, because a failure makes each caller up to the root return
    // false at once.
    m_knownEqual.insert(numbers);
    return true;
  }

  bool EqualValues(const CObjectPtr& a, const CObjectPtr& b) {
    // Integers get no tolerance: 100000 and 100001 differ here, although as reals they would pass
    // with a ratio of 0.000005.
    if (a.IsInteger() && b.IsInteger()) return a.GetInteger64Value() == b.GetInteger64Value();
    if (a.IsNumber() && b.IsNumber()) {
      return m_byIdentity ? a.GetRealValue() == b.GetRealValue() : EqualNumbers(a.GetRealValue(), b.GetRealValue());
    }
    if (a.GetValueType() != b.GetValueType()) return false;
    if (a.IsBoolean()) return a.GetBooleanValue() == b.GetBooleanValue();
    if (a.IsString()) return a.GetStringValue() == b.GetStringValue();
    if (a.IsName()) return a.GetName() == b.GetName();
    if (a.IsDictionary()) return EqualDictionaries(a, b);
    return a.IsArray() && EqualArrays(a, b);
  }

  bool EqualDictionaries(const CObjectPtr& a, const CObjectPtr& b) {
    for (const auto& [key, value] : a.Entries()) {
      if (!IsEncodingKey(key) && !Equal(value, b[key])) return false;
    }
    // Values under shared keys were compared above, so this pass only looks for keys that `a`
    // lacks.
    for (const auto& [key, value] : b.Entries()) {
      if (!IsEncodingKey(key) && !a[key]) return false;
    }
    return true;
  }

  bool EqualArrays(const CObjectPtr& a, const CObjectPtr& b) {
    if (a.GetSize() != b.GetSize()) return false;
    for (int i = 0; i < a.GetSize(); ++i) {
      if (!Equal(a[i], b[i])) return false;
    }
    return true;
  }

  bool m_byIdentity;
  int m_depth = 0;
  ZEB::CVisitedSet<int> m_path;
  std::set<std::pair<int, int>> m_knownEqual;
};

}  // namespace

bool CValidator::EqualObjects(const CObjectPtr& a, const CObjectPtr& b) { return CComparison().Equal(a, b); }

bool CValidator::SameObjects(const CObjectPtr& a, const CObjectPtr& b) {
  return CComparison(/*byIdentity=*/true).Equal(a, b);
}

}  // namespace PDF
