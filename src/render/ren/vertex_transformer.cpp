// SPDX-License-Identifier: Apache-2.0
#include "render/ren/vertex_transformer.h"

namespace REN {

// Pulls a vertex, maps its coordinates in place and hands it on, buffering nothing, so a restart
// only has to reach the source.
void CVertexTransformer::Rewind() {
  if (m_source) m_source->Rewind();
}

bool CVertexTransformer::GetVertex(TVertex& vertex) {
  if (!m_source || !m_source->GetVertex(vertex)) return false;
  const PDF::CPoint mapped = m_matrix.Map({vertex.x, vertex.y});
  vertex.x = mapped.x;
  vertex.y = mapped.y;
  return true;
}

}  // namespace REN
