// SPDX-License-Identifier: Apache-2.0
#include "converter/converter_validator.h"

#include "converter/embedded_files.h"
#include "validator/object_reading.h"

namespace PDF {

// ISO 19005-2 and -3, 6.1.7.2: the filters of an embedded file are judged as those of any stream, which only reading
// its data does; what the file holds is for the converter to examine. A value that is no stream holds no file at all,
// which the analysis finds as the analysis of the output would, so that such an input is not copied as it stands.
bool CConverterValidator::OnEmbeddedFile(const CObjectPtr& stream, std::u16string_view name) {
  if (!stream.IsStream()) return CValidator::OnEmbeddedFile(stream, name);
  if (!m_embeddedFiles.Record(stream, name)) return false;
  ReadAndDiscard(stream.GetDecodedStream());
  return true;
}

}  // namespace PDF
