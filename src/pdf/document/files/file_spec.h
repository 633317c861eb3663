// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pdf/objects/object_ptr.h"

namespace PDF {

// "C:\dir\a.txt" is "/C/dir/a.txt" in a file specification (ISO 32000-1, 7.11.2).
std::u16string WindowsPathToFileSpec(std::u16string_view path);
std::u16string FileSpecToWindowsPath(std::u16string_view name);

// The text of a file name or description: a string's, or that of a name, which some writers give instead of the
// string they mean (ISO 32000-1, table 44). Empty for anything else.
std::u16string ReadFileSpecText(const CObjectPtr& value);

// The user mark of a file specification that an annotation holds.
struct CAttachedFileMark;

// A file specification, a string or a dictionary. Where a key is empty or missing, the first present of UF, F, DOS, Mac
// and Unix is taken.
class CFileSpec : public CObjectPtr {
 public:
  CFileSpec() = default;
  explicit CFileSpec(CObjectPtr object) : CObjectPtr(std::move(object)) {}
  explicit CFileSpec(std::u16string_view name, std::string_view platform = {}) { SetFileName(name, platform); }

  // Becomes a new dictionary for a path or URL. The platform is "URL", "DOS" or empty; another one fails.
  bool SetFileName(std::u16string_view name, std::string_view platform = {});
  // As it is stored.
  std::optional<std::u16string> GetFileName(std::string_view key = {}) const;
  // As a URL or a Windows path, for showing and sorting.
  std::optional<std::u16string> ResolveFileName(std::string_view key = {}) const;
  // The same for messages: the name that the converter writes, the first one that is a string, or a name whose
  // text it spells. Empty without one.
  std::u16string GetDisplayName() const;

  bool IsURL() const;
  bool IsRelative(std::string_view key = {}) const;
  void ResolveAgainstBase(const CFileSpec& base, std::string_view key) const;
  void ResolveAllAgainstBase(const CFileSpec& base) const;

  std::u16string GetDescription() const { return (*this)["Desc"].GetText(); }
  // Empty if there is none.
  std::string_view GetAFRelationship() const { return (*this)["AFRelationship"].GetName(); }
  // With a key, only the stream under that key.
  CObjectPtr GetEmbeddedStream(std::string_view key = {}) const;

 private:
  CObjectPtr GetNameObject(std::string_view key) const;
};

}  // namespace PDF
