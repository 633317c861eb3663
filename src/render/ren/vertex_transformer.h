// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/geometry/transform_matrix.h"
#include "render/ren/vertex_source.h"

namespace REN {

// Maps every vertex of its source by a matrix and keeps its command.
class CVertexTransformer : public IVertexSource {
 public:
  // The source is not owned; without one the stage yields nothing.
  CVertexTransformer(IVertexSource* source, const CTransformMatrix& matrix) : m_source(source), m_matrix(matrix) {}

  void Rewind() override;
  bool GetVertex(TVertex& vertex) override;

 private:
  IVertexSource* m_source;
  CTransformMatrix m_matrix;
};

}  // namespace REN
