// SPDX-License-Identifier: Apache-2.0
#include "converter/converter_validator.h"

#include "converter/embedded_files.h"

namespace PDF {

bool CConverterValidator::OnEmbeddedFile(const CObjectPtr& stream, std::u16string_view name) {
  return m_embeddedFiles.Record(stream, name);
}

}  // namespace PDF
