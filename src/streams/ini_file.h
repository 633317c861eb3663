// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/map.h"
#include "base/object.h"
#include "streams/stream.h"
#include "streams/text_format.h"

namespace ZEB {

// Named sections of key=value entries. Names and keys are found whatever the case of their letters A to Z.
class CIniFile : public CObject {
 public:
  class CSection : public CObject {
   public:
    struct TEntry {
      std::u16string key;  // As written.
      std::u16string value;
    };

    // Valid until the section changes.
    std::optional<std::u16string_view> GetValue(std::u16string_view key) const;
    void SetValue(std::u16string_view key, std::u16string_view value);

    // By the key in lower case, in the order of the file.
    const CBasicMap<std::u16string, TEntry>& GetEntries() const { return m_entries; }

   private:
    CBasicMap<std::u16string, TEntry> m_entries;
  };

  // Never fails: lines that make no sense are passed over.
  static CObjectPtr<CIniFile> Load(const CStreamPtr& stream, TextEncoding encoding = TextEncoding::Detect);

  // Null when there is none.
  CSection* GetSection(std::u16string_view name) const;
  // Replaces a section of the same name.
  void AddSection(std::u16string_view name, CObjectPtr<CSection> section);

 private:
  void ReadLine(std::u16string_view line, CObjectPtr<CSection>& section);

  CObjectMap<std::u16string, CSection> m_sections;
};

}  // namespace ZEB
