// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <utility>

#include "base/geometry/path.h"
#include "render/ren/vertex_source.h"

namespace REN {

// The one stage that stores vertices: a path with a read position, so that a pipeline can be collected once and read
// again (by the clip computation and the rasteriser).
class CPathStream : public IVertexSource, public ZEB::CPath {
 public:
  CPathStream() = default;
  // Everything that the source yields, in order.
  explicit CPathStream(IVertexSource& source) { AppendFrom(source); }

  void Rewind() override { m_position = 0; }
  bool GetVertex(TVertex& vertex) override;

  void AddVertex(const TVertex& vertex) { AppendPoint(vertex); }
  // Empties the stream and rewinds it.
  void Clear();
  // Out of range does nothing.
  void RemoveVertex(size_t index);
  // Becomes a copy of what the source yields; nothing when the source is this stream.
  void Assign(IVertexSource& source);
  // Rewinds the source and appends all its vertices.
  void AppendFrom(IVertexSource& source);
  // Takes the points of the path and rewinds.
  void SetPath(ZEB::CPath&& path) {
    static_cast<ZEB::CPath&>(*this) = std::move(path);
    m_position = 0;
  }

 private:
  size_t m_position = 0;
};

// A path with every subpath closed, as filling needs: the rasteriser closes only the last subpath by itself. A lone
// move becomes a subpath of two vertices; trailing moves are dropped.
class CFillPath : public CPathStream {
 public:
  explicit CFillPath(const ZEB::CPath& path);

 protected:
  CFillPath() = default;
};

}  // namespace REN
