// SPDX-License-Identifier: Apache-2.0
#include "streams/ini_file.h"

#include <utility>

#include "base/ascii.h"
#include "streams/text_input_stream.h"

namespace ZEB {
namespace {

// Reads text line by line into named sections of keys and values, and looks them up by lower-case
// name. Load carries the current section from one ReadLine to the next; a section enters the map
// when its heading is read, and its entries are added to that same object afterwards. The length
// limit holds for names and keys from a file, not for direct calls of AddSection or SetValue.
constexpr size_t kMaxNameLength = 127;

}  // namespace

std::optional<std::u16string_view> CIniFile::CSection::GetValue(std::u16string_view key) const {
  const TEntry* entry = m_entries.Find(ToLower(key));
  return entry ? std::optional<std::u16string_view>(entry->value) : std::nullopt;
}

void CIniFile::CSection::SetValue(std::u16string_view key, std::u16string_view value) {
  const std::u16string lowerKey = ToLower(key);
  if (TEntry* entry = m_entries.Find(lowerKey)) {
    // The entry keeps the key as it was first written; only the value changes.
    entry->value = value;
  } else {
    m_entries.Insert(lowerKey, {std::u16string(key), std::u16string(value)});
  }
}

CObjectPtr<CIniFile> CIniFile::Load(const CStreamPtr& stream, TextEncoding encoding) {
  auto file = MakeObject<CIniFile>();
  // The caller gets a file without sections, not null.
  if (!IsUsable(stream)) return file;

  const auto text = MakeObject<CTextInputStream>(stream, encoding);
  CObjectPtr<CSection> section;
  do {
    file->ReadLine(Trim(text->ReadLine()), section);
  } while (text->GetCurrentChar() != CTextInputStream::kEndOfText);
  return file;
}

void CIniFile::ReadLine(std::u16string_view line, CObjectPtr<CSection>& section) {
  if (line.starts_with(u';')) return;
  if (line.starts_with(u'[')) {
    const size_t end = line.find(u']');
    if (end == line.npos) return;
    // A name that is too long still ends the section before it.
    section = MakeObject<CSection>();
    if (const std::u16string_view name = line.substr(1, end - 1); name.size() <= kMaxNameLength)
      AddSection(name, section);
    return;
  }

  const size_t equals = line.find(u'=');
  // Entries before the first heading belong to no section and are dropped.
  if (!section || equals == line.npos) return;
  const std::u16string_view key = Trim(line.substr(0, equals));
  // The first equals sign divides the line, so a=b=c gives the key a and the value b=c.
  const std::u16string_view value = Trim(line.substr(equals + 1));
  // An empty value is passed over and leaves an earlier value of the key in place.
  if (key.size() <= kMaxNameLength && !value.empty()) section->SetValue(key, value);
}

// A loaded file is read by many conversions at once: the lookup takes no reference, whose count is not shared safely.
CIniFile::CSection* CIniFile::GetSection(std::u16string_view name) const {
  const CObjectPtr<CSection>* section = m_sections.Find(ToLower(name));
  return section ? section->Get() : nullptr;
}

void CIniFile::AddSection(std::u16string_view name, CObjectPtr<CSection> section) {
  m_sections.Insert(ToLower(name), std::move(section));
}

}  // namespace ZEB
