// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "render/ren/path_stream.h"
#include "render/ren/vertex_source.h"

namespace REN {

// Cuts a flattened path into the dashes of a line dash pattern (ISO 32000-1, 8.4.3.6). Without a pattern it hands its
// source on unchanged. A closed subpath that never reaches a gap stays closed, so that it is stroked with joins all
// round; a dash that runs through the start of a closed subpath continues into its first dash. Curve points are
// ignored.
class CDashConverter : public IVertexSource {
 public:
  // The source is not owned. A dash of length zero is drawn with the minimum length, and a pattern of nothing longer
  // than half of it is not used; the renderer passes the size of one device pixel.
  CDashConverter(IVertexSource* source, double minimumLength) : m_source(source), m_minimumLength(minimumLength) {}

  // The pattern is used only when an entry exceeds half the minimum length and no entry is negative or not finite;
  // only the first 32 entries count.
  void SetDash(std::span<const double> entries, double phase);

  void Rewind() override;
  bool GetVertex(TVertex& vertex) override;

  static constexpr size_t kMaxEntries = 32;
  // A path that would cut into more dash vertices is drawn solid from there on.
  static constexpr size_t kMaxVertices = size_t{1} << 18;

 private:
  // False at the end of the source, and when a closed subpath was finished and its dashes are ready.
  bool FetchSegment();
  // Walks one step of the current segment: to its end or to the end of the current entry. False when a closed subpath
  // was finished and its dashes are ready.
  bool Step();
  void StartSubpath(const TVertex& move);
  void FinishClosedSubpath();
  void AdvanceEntry();
  void Add(const TVertex& vertex);

  IVertexSource* m_source;
  double m_minimumLength;
  CPathStream m_output;

  // The entries twice over, so that an odd pattern alternates.
  std::array<double, 2 * kMaxEntries> m_entries{};
  size_t m_entryCount = 0;
  size_t m_entryAtPhase = 0;
  double m_remainingAtPhase = 0;

  double m_x = 0;
  double m_y = 0;
  double m_startX = 0;
  double m_startY = 0;
  size_t m_entry = 0;
  double m_dashRemaining = 0;
  double m_segmentRemaining = 0;
  double m_directionX = 0;
  double m_directionY = 0;
  // Where the current subpath's dashes begin in the output.
  size_t m_subpathStart = 0;
  size_t m_verticesMade = 0;
  bool m_penDown = false;
  // The implied closing segment of a closed subpath is being walked.
  bool m_closing = false;
  // No gap since the subpath began.
  bool m_firstDash = false;
  // The last vertex read closed its subpath.
  bool m_closePending = false;
  // Past kMaxVertices: the rest is one dash.
  bool m_solid = false;
};

}  // namespace REN
