// SPDX-License-Identifier: Apache-2.0
#include "annotations/appearance_characts.h"

#include "annotations/entries.h"
#include "pdf/document/document.h"

namespace PDF {
namespace {

// Reads the caption, rotation, text position, icon and two colours of a dictionary into fields,
// and writes them back as entries. Save gives back the object it holds as it is until a colour
// setter has marked it as modified, and makes a new one only when it holds none. A colour array
// counts only with 1, 3 or 4 components; one of 2, for example, is replaced by a default colour.
DOC::CColor ReadDeviceColor(const CObjectPtr& array) {
  const DOC::CColor color = ReadColor(array);
  const int count = color.GetCount();
  return count == 1 || count == 3 || count == 4 ? color : DOC::CColor();
}

}  // namespace

bool CAppearanceCharacts::Load(const CObjectPtr& dictionary) {
  // The base class sees the argument even when it is no dictionary; the fields then keep the
  // values they had.
  CSemanticObject::Load(dictionary);
  if (!dictionary.IsDictionary()) return false;

  m_caption = dictionary["CA"].GetStringValue();
  const int rotation = NormalizeRotation(dictionary["R"].GetIntegerValue());
  // Keeps the promise of GetRotation: a stored 45 leaves a remainder and becomes 0, while 270
  // stays.
  m_rotation = rotation % 90 == 0 ? rotation : 0;
  m_textPosition = static_cast<uint32_t>(dictionary["TP"].GetIntegerValue());
  m_icon = dictionary["I"];
  m_backgroundColor = ReadDeviceColor(dictionary["BG"]);
  m_borderColor = ReadDeviceColor(dictionary["BC"]);
  return true;
}

CObjectPtr CAppearanceCharacts::Save(CDocument* document) {
  if (m_object && !IsModified()) return m_object;
  if (!m_object) {
    // A new object needs a file to live in, so without a document the result is empty.
    if (!document) return {};
    m_object = document->GetFile()->CreateIndirectObject(MakeDictionary());
  }

  const CDictionaryEntry entries[] = {
      {"CA", OptionalString(m_caption)},
      {"R", OptionalInteger(m_rotation)},
      {"TP", OptionalInteger(static_cast<int32_t>(m_textPosition))},
      {"I", m_icon},
      {"BG", OptionalColor(m_backgroundColor)},
      {"BC", OptionalColor(m_borderColor)},
  };
  for (const auto& [key, value] : entries) {
    if (value) m_object.AddEntry(key, value);
  }
  return m_object;
}

void CAppearanceCharacts::SetBackgroundColor(const DOC::CColor& color) {
  // Setting the same colour again must not mark the object as modified, or Save would rewrite its
  // entries for nothing.
  if (m_backgroundColor == color) return;
  m_backgroundColor = color;
  SetModified();
}

void CAppearanceCharacts::SetBorderColor(const DOC::CColor& color) {
  if (m_borderColor == color) return;
  m_borderColor = color;
  SetModified();
}

}  // namespace PDF
