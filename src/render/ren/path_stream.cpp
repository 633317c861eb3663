// SPDX-License-Identifier: Apache-2.0
#include "render/ren/path_stream.h"

#include <algorithm>

namespace REN {

// Keeps a read position over stored vertices: reading advances it, and replacing the contents
// returns it to the start.
bool CPathStream::GetVertex(TVertex& vertex) {
  if (m_position >= GetCount()) return false;
  vertex = GetPoints()[m_position++];
  return true;
}

void CPathStream::Clear() {
  CPath::Clear();
  m_position = 0;
}

void CPathStream::RemoveVertex(size_t index) {
  RemovePoint(index);
  // Once everything was read, the position would lie beyond the shortened path.
  m_position = std::min(m_position, GetCount());
}

void CPathStream::Assign(IVertexSource& source) {
  if (&source == this) return;
  // Another stream is copied whole, which leaves its read position alone; other sources are read
  // to their end.
  if (const auto* stream = dynamic_cast<const CPathStream*>(&source)) {
    static_cast<CPath&>(*this) = static_cast<const CPath&>(*stream);
    m_position = 0;
    return;
  }
  Clear();
  AppendFrom(source);
}

void CPathStream::AppendFrom(IVertexSource& source) {
  source.Rewind();
  TVertex vertex;
  while (source.GetVertex(vertex)) AddVertex(vertex);
}

CFillPath::CFillPath(const ZEB::CPath& path) {
  std::span<const TVertex> points = path.GetPoints();
  // Trailing moves draw nothing.
  while (!points.empty() && points.back().IsBareMove()) points = points.first(points.size() - 1);
  for (const TVertex& point : points) {
    // Ends the subpath before this move; the last one is closed after the loop.
    if (point.IsBareMove()) Close();
    AddVertex(point);
  }
  Close();
}

}  // namespace REN
