// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "validator/validator.h"

namespace PDF {

class CEmbeddedFileConverter;

// Analyses the input of a conversion. Of the embedded files it reads only the data, for the findings of their filters,
// and records them, since the converter examines them itself.
class CConverterValidator final : public CValidator {
 public:
  CConverterValidator(CDocument& document, CEmbeddedFileConverter& embeddedFiles)
      : CValidator(document), m_embeddedFiles(embeddedFiles) {}

  bool OnEmbeddedFile(const CObjectPtr& stream, std::u16string_view name) override;

 private:
  CEmbeddedFileConverter& m_embeddedFiles;
};

}  // namespace PDF
