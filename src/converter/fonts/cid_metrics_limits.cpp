// SPDX-License-Identifier: Apache-2.0
// A W or W2 array (ISO 32000-1, 9.7.4.3) can say the same in many ways. Where the PDF/A-1 limit on arrays stands in
// the way of one, another is written: an array of metrics is cut into consecutive entries, and where the entries are
// then too many, the CIDs between them are given their default metrics, so that fewer entries cover them.

#include "converter/fonts/cid_metrics_limits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fonts/pdf/cid_font.h"
#include "fonts/pdf/font_store.h"
#include "pdf/objects/limits.h"

namespace PDF {
namespace {

constexpr int kMaxLength = Limits::kMaxArrayLength;
constexpr size_t kCIDCount = kLastCID + 1;

using TMetrics = std::array<double, 3>;

int ValueCountOf(TCIDMetrics kind) { return kind == TCIDMetrics::Widths ? 1 : 3; }
std::string_view KeyOf(TCIDMetrics kind) { return kind == TCIDMetrics::Widths ? "W" : "W2"; }

bool KeepsWithinLimit(const CObjectPtr& array) {
  if (array.GetSize() > kMaxLength) return false;
  return std::ranges::none_of(array.Elements(),
                              [](const CObjectPtr& element) { return element.GetSize() > kMaxLength; });
}

CObjectPtr MakeNumber(double value) {
  const bool isWhole = value == std::trunc(value) && std::abs(value) <= INT32_MAX;
  return isWhole ? MakeInteger(static_cast<int64_t>(value)) : MakeReal(value);
}

// Every entry as it is, but an array of metrics becomes consecutive entries of whole metrics that keep to the limit.
CObjectPtr SplitMetricsLists(const CObjectPtr& array, int valueCount) {
  const int chunk = kMaxLength / valueCount * valueCount;
  const CObjectPtr result = MakeArray();
  for (int i = 0; i < array.GetSize();) {
    const CObjectPtr first = array[i], list = array[i + 1];
    if (!list.IsArray() || list.GetSize() <= chunk) {
      const int end = std::min(array.GetSize(), i + (list.IsArray() ? 2 : 2 + valueCount));
      for (; i < end; ++i) result.Add(array[i]);
      continue;
    }
    for (int start = 0; start < list.GetSize(); start += chunk) {
      result.Add(start == 0 ? first : MakeInteger(int64_t{first.GetIntegerValue()} + start / valueCount));
      const CObjectPtr piece = MakeArray();
      for (int at = start; at < std::min(list.GetSize(), start + chunk); ++at) piece.Add(list[at]);
      result.Add(piece);
    }
    i += 2;
  }
  return result;
}

// What a reader takes each CID to have, and whether the defaults give it that already.
class CMetricsTable {
 public:
  CMetricsTable(const CObjectPtr& cidFont, TCIDMetrics kind)
      : m_valueCount(ValueCountOf(kind)), m_values(kCIDCount), m_isDefault(kCIDCount) {
    CFontStore store;
    CCIDType0Font font(store, cidFont);
    for (size_t cid = 0; cid < kCIDCount; ++cid) {
      const auto code = static_cast<uint16_t>(cid);
      if (kind == TCIDMetrics::Widths) {
        m_values[cid] = {font.GetWidth(code)};
        m_isDefault[cid] = m_values[cid][0] == font.GetDefaultWidth();
      } else {
        const CVerticalMetrics metrics = *font.GetVerticalMetrics(code);
        m_values[cid] = {metrics.w1y, metrics.vx, metrics.vy};
        m_isDefault[cid] = metrics == font.GetDefaultVerticalMetrics(code);
      }
    }
  }

  bool IsDefault(size_t cid) const { return m_isDefault[cid]; }
  void AddValues(const CObjectPtr& list, size_t cid) const {
    for (int k = 0; k < m_valueCount; ++k) list.Add(MakeNumber(m_values[cid][k]));
  }

 private:
  int m_valueCount;
  std::vector<TMetrics> m_values;
  std::vector<bool> m_isDefault;
};

struct CRun {
  size_t first;
  size_t last;
};

// The runs of CIDs whose metrics are not the defaults, joined over gaps of at most `gap` CIDs.
std::vector<CRun> FindRuns(const CMetricsTable& table, size_t gap) {
  std::vector<CRun> runs;
  for (size_t cid = 0; cid < kCIDCount; ++cid) {
    if (table.IsDefault(cid)) continue;
    if (!runs.empty() && cid - runs.back().last <= gap + 1) {
      runs.back().last = cid;
    } else {
      runs.push_back({cid, cid});
    }
  }
  return runs;
}

// The gaps between the runs that are not joined yet, from the smallest on, each once.
std::vector<size_t> FindGapSizes(const std::vector<CRun>& runs) {
  std::vector<size_t> gaps;
  for (size_t i = 1; i < runs.size(); ++i) gaps.push_back(runs[i].first - runs[i - 1].last - 1);
  std::ranges::sort(gaps);
  const auto repeated = std::ranges::unique(gaps);
  gaps.erase(repeated.begin(), repeated.end());
  return gaps;
}

size_t CountElements(const std::vector<CRun>& runs, size_t cidsPerList) {
  size_t count = 0;
  for (const CRun& run : runs) count += 2 * ((run.last - run.first) / cidsPerList + 1);
  return count;
}

// Gaps of different sizes that together span no more CIDs than there are can be a few hundred sizes at most, and one
// run over them all always fits; so each size is tried in turn, the smallest first, until the entries fit.
CObjectPtr RewriteMetrics(const CObjectPtr& cidFont, TCIDMetrics kind) {
  const CMetricsTable table(cidFont, kind);
  const size_t cidsPerList = kMaxLength / ValueCountOf(kind);
  std::vector<CRun> runs = FindRuns(table, 0);
  for (const size_t gap : FindGapSizes(runs)) {
    if (CountElements(runs, cidsPerList) <= kMaxLength) break;
    runs = FindRuns(table, gap);
  }

  const CObjectPtr result = MakeArray();
  for (const CRun& run : runs) {
    for (size_t start = run.first; start <= run.last; start += cidsPerList) {
      const CObjectPtr list = MakeArray();
      for (size_t cid = start; cid <= std::min(run.last, start + cidsPerList - 1); ++cid) table.AddValues(list, cid);
      result.Add(MakeInteger(static_cast<int64_t>(start)));
      result.Add(list);
    }
  }
  return result;
}

}  // namespace

CObjectPtr FitCIDMetricsToLimit(const CObjectPtr& cidFont, TCIDMetrics kind) {
  const CObjectPtr array = cidFont[KeyOf(kind)];
  if (!array.IsArray() || KeepsWithinLimit(array)) return {};
  const CObjectPtr split = SplitMetricsLists(array, ValueCountOf(kind));
  return KeepsWithinLimit(split) ? split : RewriteMetrics(cidFont, kind);
}

bool FitCIDMetricsToLimits(const CObjectPtr& cidFont) {
  bool changed = false;
  for (const TCIDMetrics kind : {TCIDMetrics::Widths, TCIDMetrics::VerticalMetrics}) {
    const CObjectPtr fitted = FitCIDMetricsToLimit(cidFont, kind);
    if (!fitted) continue;
    if (const CObjectPtr current = cidFont[KeyOf(kind)]; current.IsIndirect()) {
      current.SetValueObject(fitted);
    } else {
      cidFont.AddEntry(KeyOf(kind), fitted);
    }
    changed = true;
  }
  return changed;
}

}  // namespace PDF
