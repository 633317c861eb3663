// SPDX-License-Identifier: Apache-2.0
#include "render/ren/dash_converter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace REN {

namespace {

using enum ZEB::TPathVerb;

constexpr double kNegligible = 1e-15;

}  // namespace

void CDashConverter::SetDash(std::span<const double> entries, double phase) {
  m_entryCount = 0;
  m_entryAtPhase = 0;
  m_remainingAtPhase = 0;
  // ISO 32000-1, 8.4.3.6: the entries are non-negative and not all zero. A pattern that breaks this is stroked solid.
  const bool valid = std::ranges::all_of(entries, [](double entry) { return std::isfinite(entry) && entry >= 0; });
  const bool visible = std::ranges::any_of(entries, [&](double entry) { return entry > m_minimumLength / 2; });
  if (!valid || !visible) return;
  const size_t count = std::min(entries.size(), kMaxEntries);
  double total = 0;
  for (size_t i = 0; i < 2 * count; ++i) {
    m_entries[i] = entries[i % count];
    total += m_entries[i];
  }
  if (!(total >= kNegligible) || !std::isfinite(total)) return;
  m_entryCount = 2 * count;

  phase = std::isfinite(phase) ? std::fmod(phase, total) : 0;
  if (phase < 0) phase += total;
  size_t index = 0;
  double remaining = m_entries[0];
  while (phase > kNegligible) {
    const double step = std::min(remaining, phase);
    remaining -= step;
    phase -= step;
    if (remaining < kNegligible) {
      index = (index + 1) % m_entryCount;
      remaining = m_entries[index];
    }
  }
  m_entryAtPhase = index;
  m_remainingAtPhase = remaining;
}

void CDashConverter::Rewind() {
  if (m_source) m_source->Rewind();
  m_output.Clear();
  m_segmentRemaining = 0;
  m_closePending = false;
  m_verticesMade = 0;
  m_solid = false;
  m_x = m_y = m_startX = m_startY = 0;
  m_entry = m_entryAtPhase;
  m_dashRemaining = m_remainingAtPhase;
  m_penDown = m_closing = false;
  m_firstDash = true;
  m_subpathStart = 0;
}

bool CDashConverter::GetVertex(TVertex& vertex) {
  if (m_entryCount == 0) return m_source && m_source->GetVertex(vertex);
  if (m_output.GetVertex(vertex)) return true;
  m_output.Clear();
  m_subpathStart = 0;
  // Up to the end of the source or of a closed subpath that ends in a dash, which may still have to be joined to the
  // subpath's first dash.
  bool more = true;
  while (more) more = m_segmentRemaining >= kNegligible ? Step() : FetchSegment();
  return m_output.GetVertex(vertex);
}

bool CDashConverter::FetchSegment() {
  TVertex target;
  if (m_closePending) {
    target = {m_startX, m_startY, Line};
    m_closing = true;
  } else if (!m_source || !m_source->GetVertex(target)) {
    return false;
  }
  m_closePending = target.closes;
  if (target.verb == Move) {
    StartSubpath(target);
  } else if (target.verb == Line) {
    const double dx = target.x - m_x;
    const double dy = target.y - m_y;
    m_segmentRemaining = std::hypot(dx, dy);
    if (m_segmentRemaining > kNegligible) {
      m_directionX = dx / m_segmentRemaining;
      m_directionY = dy / m_segmentRemaining;
    }
  }
  // A subpath whose last point is its start has an empty closing segment, which no step walks: a dash that reaches
  // the start still closes the subpath or runs on into its first dash.
  if (m_closing && m_penDown && m_segmentRemaining < kNegligible) {
    FinishClosedSubpath();
    return false;
  }
  return true;
}

void CDashConverter::StartSubpath(const TVertex& move) {
  if (!m_solid) {
    m_entry = m_entryAtPhase;
    m_dashRemaining = m_remainingAtPhase;
  }
  m_x = m_startX = move.x;
  m_y = m_startY = move.y;
  m_penDown = m_closing = false;
  m_firstDash = true;
  m_subpathStart = m_output.GetCount();
}

bool CDashConverter::Step() {
  const bool on = m_entry % 2 == 0;
  double step = std::min(m_segmentRemaining, m_dashRemaining);
  if (on && step < kNegligible) step = m_minimumLength;
  m_segmentRemaining -= step;
  m_dashRemaining -= step;
  const double oldX = m_x;
  const double oldY = m_y;
  m_x += step * m_directionX;
  m_y += step * m_directionY;
  if (on) {
    if (!m_penDown) Add({oldX, oldY, Move});
    if (m_closing && m_segmentRemaining < kNegligible) {
      FinishClosedSubpath();
      return false;
    }
    Add({m_x, m_y, Line});
  } else {
    m_firstDash = false;
  }
  m_penDown = on;
  if (m_dashRemaining < kNegligible) AdvanceEntry();
  return true;
}

void CDashConverter::AdvanceEntry() {
  m_entry = (m_entry + 1) % m_entryCount;
  m_dashRemaining += m_entries[m_entry];
}

void CDashConverter::Add(const TVertex& vertex) {
  m_output.AddVertex(vertex);
  if (++m_verticesMade < kMaxVertices || m_solid) return;
  // From here on one endless dash: no file makes the converter cut a path into more pieces than this.
  m_solid = true;
  m_entry = 0;
  m_dashRemaining = std::numeric_limits<double>::infinity();
}

void CDashConverter::FinishClosedSubpath() {
  m_closing = false;
  m_penDown = false;
  if (m_firstDash) {
    m_output.Close();
    return;
  }
  Add({m_x, m_y, Line});
  std::span<const TVertex> points = m_output.GetPoints();
  if (m_subpathStart >= points.size()) return;
  const TVertex& first = points[m_subpathStart];
  if (std::fabs(first.x - m_startX) > kNegligible || std::fabs(first.y - m_startY) > kNegligible) return;
  // The subpath's first dash began at its start: the last dash runs on through the start into it.
  size_t firstDashEnd = m_subpathStart + 1;
  while (firstDashEnd < points.size() && points[firstDashEnd].verb != Move) ++firstDashEnd;
  if (firstDashEnd == points.size()) return;
  ZEB::CPath reordered;
  for (size_t i = 0; i < m_subpathStart; ++i) reordered.AppendPoint(points[i]);
  for (size_t i = firstDashEnd; i < points.size(); ++i) reordered.AppendPoint(points[i]);
  for (size_t i = m_subpathStart + 1; i < firstDashEnd; ++i) reordered.AppendPoint(points[i]);
  m_output.SetPath(std::move(reordered));
}

}  // namespace REN
