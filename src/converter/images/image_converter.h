#pragma once

#include "converter/objects/roles.h"
#include "pdf/objects/object_ptr.h"

namespace PDF {

class CConverter;

// Re-encodes the stream data that cannot stay as it is, and turns soft masks into masks.
class CImageConverter {
 public:
  explicit CImageConverter(CConverter& converter);
  ~CImageConverter();

  // For every stream that is neither a form nor a tiling pattern. The target has its dictionary and the source's data.
  void RecodeStream(const CObjectPtr& source, const CObjectPtr& target, TRole role);
  void Reset();

 private:
  CConverter& m_converter;
};

}  // namespace PDF
