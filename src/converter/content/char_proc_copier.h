// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "converter/content/content_copier.h"

namespace PDF {

// Rewrites the procedure of a Type 3 glyph. Of several d0 and d1 operators only the first is kept.
class CConverterCharProcCopier final : public CConverterContentCopier {
 public:
  CConverterCharProcCopier(CConverter& converter, const ZEB::CStreamPtr& procedure);

  void SetGlyphWidth(double wx, double wy) override;
  void SetGlyphWidthAndBBox(double wx, double wy, double llx, double lly, double urx, double ury) override;

 private:
  bool m_hasMetrics = false;
};

}  // namespace PDF
