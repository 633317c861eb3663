// SPDX-License-Identifier: Apache-2.0
#include "annotations/stamp_annotation.h"

#include "annotations/entries.h"

namespace PDF {
namespace {

constexpr std::string_view kStandardNamePrefix = "SB";
constexpr std::string_view kDefaultName = "Draft";

}  // namespace

void CStampAnnotation::SetStampName(std::string_view name) {
  const TStandardStamp stamp = StandardStampFromName(name);
  if (stamp == m_standardStamp) return;
  m_standardStamp = stamp;
  m_iconName = stamp == TStandardStamp::Custom ? name : std::string_view();
  MarkChanged();
}

void CStampAnnotation::SetDisplayText(std::u16string_view text, TStampColorScheme scheme) {
  m_displayText = text;
  m_colorScheme = scheme;
}

void CStampAnnotation::LoadEntries() {
  CMarkupAnnotation::LoadEntries();
  // ISO 32000-1, 12.5.6.12: a stamp without a name is a Draft stamp.
  const CObjectPtr name = m_object["Name"];
  m_iconName = name.IsName() ? name.GetName() : kDefaultName;
  m_standardStamp = StandardStampFromName(m_iconName);
  if (const CObjectPtr rotation = m_object["Rotate"]; rotation.IsInteger()) m_rotation = rotation.GetIntegerValue();
}

void CStampAnnotation::SaveEntries() {
  CMarkupAnnotation::SaveEntries();
  std::string name = m_iconName;
  if (const CStandardStamp* standard = PDF::GetStandardStamp(m_standardStamp); standard && name.empty()) {
    name.append(kStandardNamePrefix).append(standard->name);
  }
  WriteEntry(m_object, "Name", OptionalName(name));
  if (m_rotation != 0) m_object.AddEntry("Rotate", MakeInteger(m_rotation));
}

}  // namespace PDF
