// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/geometry/transform_matrix.h"
#include "base/walk_guards.h"
#include "color/spaces/color_space_family.h"
#include "converter/objects/roles.h"
#include "converter/settings.h"
#include "pdf/objects/object_ptr.h"

namespace DOC {
class ClcmsProfile;
}  // namespace DOC

namespace PDF {

class CConverter;
struct CDeviceFamily;

// The device family of the N of the profile stream of an ICCBased space, where the profile has other components: the
// copy of the profile takes the count of its components, and colours that have N components are in the device space of
// N, as readers show them. Null for every other space.
const CDeviceFamily* FindDeclaredDevice(const CConverter& converter, const CObjectPtr& space);
// Reports such a profile stream as damaged where colours of the profile's components are kept in the space: readers
// take as many as its N says, and show them otherwise. So too a profile stream whose N, or the lack of one, names no
// device space, wherever the space paints: readers make no space of it, and draw nothing of the profile's components.
void ReportOverruledComponentCount(CConverter& converter, int declared, int profile);
void ReportOverruledComponentCount(CConverter& converter, const CObjectPtr& space);
// ISO 32000-1, 8.6.5.5: the device space that readers paint the colours of an ICCBased space in where they cannot read
// its profile, which is its Alternate, or the device space of N where it names none. The copy writes a profile that
// they read in its place. Null for every other space, and for an Alternate that is no device space.
const CDeviceFamily* FindUnreadProfileDevice(const CConverter& converter, const CObjectPtr& space);
// Whether the copy writes a Lab space in place of the ICCBased space, for a profile of Lab values that PDF/A does not
// admit.
bool BecomesLabSpace(const CConverter& converter, const CObjectPtr& space);
// ISO 32000-1, 8.9.5.2: the Decode of an image in such a space, for the Lab space that replaces it. Readers draw the
// samples as the encoding of ICC Lab, the range of each component of the profile stretched over that of the encoding,
// and so that is where the Decode maps them: the copy maps it from the one range onto the other.
CObjectPtr MapDecodeToLabSpace(const CObjectPtr& space, const CObjectPtr& decode);
// The Default space that the resources give the device space and the output keeps for it (ISO 32000-1, 8.6.5.6); null
// where there is none, or where it is a name or a space that readers cannot read, which they take as the device space
// itself and the output replaces like it.
CObjectPtr FindKeptDefaultSpace(const CConverter& converter, const CObjectPtr& resources, const CDeviceFamily& device);
// A Default space of the input that readers cannot read, or that cannot take the components of the device space, and
// so draw the device space itself in its place.
bool IsUnreadableDefaultSpace(const CConverter& converter, const CObjectPtr& space, const CDeviceFamily& device);
// ISO 32000-1, 8.6.6.3: the base of a palette is a colour space, and the only ones that a bare name gives are the
// device spaces. A palette over a name of none is no space, which readers draw nothing in; nor is one over no base, or
// over one of another kind than a space is written as, such as a dictionary, or over an array that names no family.
bool IsPaletteOverNoSpace(const CObjectPtr& space);
// The components that a function, or an array of functions, gives; 0 if it is no usable function.
int CountFunctionOutputs(const CObjectPtr& function);

// Settles the output intent, and replaces the device colour spaces that it does not cover.
class CColorConverter {
 public:
  explicit CColorConverter(CConverter& converter) : m_converter(converter) {}

  // Before the copy: takes the PDF/A output intent of the input, or else the caller's profile, and reports which.
  void SetOutputIntent();
  // Before the copy: gives the input document a Separation space for each of its colorants.
  void ConvertColorants();
  void Reset();

  // Nothing while the output has no output intent.
  std::optional<DOC::TColorSpaceFamily> GetOutputIntentFamily() const { return m_outputIntentFamily; }

  // Both are made at the first call, and empty if that fails or the family is no device family.
  CObjectPtr GetProfileStream(DOC::TColorSpaceFamily family);
  // The family's profile stream where the output holds one already; makes none.
  CObjectPtr FindProfileStream(DOC::TColorSpaceFamily family) const;
  CObjectPtr GetColorSpaceSubstitute(DOC::TColorSpaceFamily family);
  // The device space that this space replaces, if it is a substitute; makes none.
  const CDeviceFamily* FindSubstitutedFamily(const CObjectPtr& space) const;

  // What a name or an array becomes under RoleColorSpace.
  CObjectPtr ConvertName(const CObjectPtr& name);
  CObjectPtr ConvertArray(const CObjectPtr& array);

  // The uncoloured hatching that stands for a transparent fill, in content that starts with this matrix.
  CObjectPtr CreateTilingPattern(const CTransformMatrix& matrix);

 private:
  using TObjectsByName = std::map<std::string, CObjectPtr, std::less<>>;

  // output_intent.cpp
  bool CopyOutputIntent();
  bool AddOutputIntentFromFile(DOC::TColorSpaceFamily family, std::u16string_view path);
  // The profile that the caller set at the path as it was read then, where it gives its bytes only once; else null.
  ZEB::CStreamPtr GetProfileRead(DOC::TColorSpaceFamily family, std::u16string_view path) const;
  bool AdoptOutputIntent(DOC::TColorSpaceFamily family, const CObjectPtr& intent);
  void AddCMYKOutputIntent();
  std::u16string GetDefaultProfilePath(DOC::TColorSpaceFamily family) const;
  ZEB::CStreamPtr OpenProfile(const CDeviceFamily& device);
  CObjectPtr CreateColorSpaceSubstitute(const CDeviceFamily& device);

  // color_converter.cpp
  bool CopyDefaultColorSpace(const CDeviceFamily& device);
  CObjectPtr ConvertElement(const CObjectPtr& element, TRole role);
  CObjectPtr ConvertElements(const CObjectPtr& array, std::initializer_list<TRole> roles);
  CObjectPtr ConvertTintTransform(const CObjectPtr& space, const CObjectPtr& converted);
  const CDeviceFamily* FindDeclaredBase(const CObjectPtr& array) const;
  CObjectPtr WithDeclaredAlternate(const CObjectPtr& array) const;
  CObjectPtr JoinIndexedBases(const CObjectPtr& array) const;
  CObjectPtr MapLookupToLabSpace(const CObjectPtr& array) const;
  CObjectPtr ConvertIndexed(const CObjectPtr& source);
  CObjectPtr ConvertPattern(const CObjectPtr& array);
  void ReportLostLabTransform(const CObjectPtr& profile);
  // Reports the change of colours where the generic profile written for a space's profile that PDF/A does not admit
  // draws them otherwise, once for each profile.
  void ReportSubstitutedProfileLook(const CObjectPtr& profile, const CObjectPtr& substitute);
  void ReportRefusedProfileLook(const DOC::ClcmsProfile& data);
  // Reports where the alternate space that the copy of a profile leaves out has other components than the profile.
  void ReportAlternateOfOtherComponents(const CObjectPtr& array, const CObjectPtr& profile);
  CObjectPtr ConvertICCBased(const CObjectPtr& array);
  CObjectPtr ConvertWithoutParameters(const CObjectPtr& family);
  CObjectPtr ConvertSeparation(const CObjectPtr& array);
  CObjectPtr ConvertDeviceN(const CObjectPtr& array);
  CObjectPtr ConvertColorant(std::string_view name);

  CConverter& m_converter;
  std::optional<DOC::TColorSpaceFamily> m_outputIntentFamily;
  CPerDeviceFamily<CObjectPtr> m_profileStreams;
  CPerDeviceFamily<CObjectPtr> m_substitutes;
  // The first Separation space of each colorant, converted.
  TObjectsByName m_separations;
  TObjectsByName m_tilingPatterns;

  // What is being converted further up, and must not be entered again.
  CPerDeviceFamily<bool> m_openDefaults;
  ZEB::CVisitedSet<std::string> m_openColorants;
  // The refused profiles whose look in the output has been judged.
  ZEB::CVisitedSet<int> m_judgedProfiles;
  // The profiles whose alternate of other components has been reported.
  ZEB::CVisitedSet<int> m_reportedAlternates;
};

}  // namespace PDF
