#pragma once

#include "pdf/document/document.h"

namespace PDF {

// The output document of a conversion, which also makes the objects that come from no input.
class CCreator : public CDocument {
 public:
  explicit CCreator(ZEB::IErrorContext* context = nullptr) : CDocument(context) {}

  bool Save() override;
  bool Close() override;

  // Completes and writes the objects that were kept open. Save and Close do this first.
  void Finish();
};

}  // namespace PDF
