#pragma once

#include <optional>

#include "color/spaces/color_space_family.h"
#include "pdf/objects/object_ptr.h"

namespace PDF {

class CConverter;

// Settles the output intent, and replaces the device colour spaces that it does not cover.
class CColorConverter {
 public:
  explicit CColorConverter(CConverter& converter);
  ~CColorConverter();

  // Before the copy: takes the PDF/A output intent of the input, or else the caller's profile, and reports which.
  void SetOutputIntent();
  // Before the copy: gives the input document a Separation space for each of its colorants.
  void ConvertColorants();
  void Reset();

  // Nothing while the output has no output intent.
  std::optional<DOC::TColorSpaceFamily> GetOutputIntentFamily() const;

  // Both are made at the first call, and empty if that fails or the family is no device family.
  CObjectPtr GetProfileStream(DOC::TColorSpaceFamily family);
  CObjectPtr GetColorSpaceSubstitute(DOC::TColorSpaceFamily family);

  // What a name or an array becomes under RoleColorSpace.
  CObjectPtr ConvertName(const CObjectPtr& name);
  CObjectPtr ConvertArray(const CObjectPtr& array);

 private:
  CConverter& m_converter;
};

}  // namespace PDF
