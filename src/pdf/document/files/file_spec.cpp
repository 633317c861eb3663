// SPDX-License-Identifier: Apache-2.0
#include "pdf/document/files/file_spec.h"

#include <algorithm>

#include "base/trace.h"
#include "base/unicode.h"
#include "pdf/objects/crypt/security_handler.h"
#include "streams/input_opener.h"
#include "streams/slash_path.h"

namespace PDF {
namespace {

// Reads and builds PDF file specifications, which are either a plain string or a dictionary with
// names under several keys. Names are stored with slashes, as the PDF format has them; SetFileName
// converts on the way in and ResolveFileName on the way out, while URLs pass through unchanged.
// GetNameObject hides the two forms and the choice of key from the other readers. Relative names
// can be resolved against a base specification, which changes the dictionary in place.
constexpr std::string_view kComponent = "CFileSpec";
// The order is the order of preference. The same keys are used for the names and for the streams
// in EF.
constexpr std::string_view kNameKeys[] = {"UF", "F", "DOS", "Mac", "Unix"};

CObjectPtr GetFirstNameEntry(const CObjectPtr& dictionary) {
  for (const std::string_view key : kNameKeys) {
    if (CObjectPtr value = dictionary[key]) return value;
  }
  return {};
}

// Used for the keys other than UF, whose values are byte strings and not Unicode text.
CObjectPtr MakeByteName(std::u16string_view name) { return MakeString(CTextString(name).ToPDFDocEncoding().View()); }

}  // namespace

std::u16string WindowsPathToFileSpec(std::u16string_view path) {
  // Starts with one slash for each colon and one more for a leading backslash. "C:\dir\a.txt" has
  // one colon and becomes "/C/dir/a.txt"; "\dir\a.txt" has no drive and becomes "//dir/a.txt".
  std::u16string name(path.starts_with(u'\\') + std::ranges::count(path, u':'), u'/');
  for (const char16_t character : path) {
    if (character != u':') name += character == u'\\' ? u'/' : character;
  }
  return name;
}

std::u16string ReadFileSpecText(const CObjectPtr& value) {
  if (value.IsName()) return ZEB::AnsiToWide(value.GetName());
  return value.IsString() ? value.GetText() : std::u16string();
}

// "/C/dir" names the drive C.
std::u16string FileSpecToWindowsPath(std::u16string_view name) {
  std::u16string path;
  // For "/C/dir", the first slash goes, and the slash after C shows that C is a drive. The path
  // starts as "C:", the rest is "/dir", and the result is "C:\dir". "//dir" gives "\dir", which
  // reverses WindowsPathToFileSpec.
  if (name.starts_with(u'/')) {
    name.remove_prefix(1);
    if (name.size() > 1 && name[1] == u'/') {
      path = {name[0], u':'};
      name.remove_prefix(1);
    }
  }
  path += name;
  std::ranges::replace(path, u'/', u'\\');
  return path;
}

// A platform that isn't supported leaves the object unchanged. Otherwise the old object is let go
// and a new dictionary takes its place.
bool CFileSpec::SetFileName(std::u16string_view name, std::string_view platform) {
  if (!platform.empty() && platform != "URL" && platform != "DOS") {
    ZEB::TraceError(kComponent, "CFileSpec::SetFileName() was used with szPlatform != DOS in windows Environment");
    return false;
  }
  // Without a platform, the name itself decides: an HTTP URL is stored as it is, anything else is
  // treated as a Windows path.
  const bool isUrl = platform.empty() ? ZEB::IsHttpUrl(name) : platform == "URL";
  const std::u16string text = isUrl ? std::u16string(name) : WindowsPathToFileSpec(name);
  *this = CFileSpec(MakeDictionary({{"Type", MakeName("Filespec")}, {"FS", isUrl ? MakeName("URL") : nullptr}}));
  if (platform == "DOS") {
    AddEntry("DOS", MakeTextString(text));
  } else {
    // UF holds the Unicode text, and F the same name for readers that don't know UF.
    AddEntry("UF", MakeTextString(text));
    AddEntry("F", MakeByteName(text));
  }
  return true;
}

// A specification that is no dictionary is itself the name, whatever the key. In a dictionary, a
// missing key falls back to the first name present.
CObjectPtr CFileSpec::GetNameObject(std::string_view key) const {
  if (!IsDictionary()) return Get();
  const CObjectPtr value = key.empty() ? nullptr : (*this)[key];
  return value ? value : GetFirstNameEntry(*this);
}

// Accepts strings only. A name object in their place is reported and gives no value, which is why
// GetDisplayName handles names itself.
std::optional<std::u16string> CFileSpec::GetFileName(std::string_view key) const {
  if (const CObjectPtr name = GetNameObject(key); name.IsString()) return name.GetText();
  ZEB::TraceError(kComponent, "CFileSpec::GetFileName() could not retrieve a valid string from object");
  return std::nullopt;
}

std::optional<std::u16string> CFileSpec::ResolveFileName(std::string_view key) const {
  const std::optional<std::u16string> name = GetFileName(key);
  if (!name || IsURL()) return name;
  // A plain string, or a dictionary whose FS is missing or no name, holds a path. With any other
  // file system the form of the text is unknown, so no value is returned.
  if (!IsDictionary() || !(*this)["FS"].IsName()) return FileSpecToWindowsPath(*name);
  ZEB::TraceError(kComponent,
                  R"(CFileSpec::GetFileName() found "FS" entry that is !="URL". This results in unknown behaviour.)");
  return std::nullopt;
}

// The converter writes the first name that is a text, passing over values of other kinds as readers do.
std::u16string CFileSpec::GetDisplayName() const {
  if (!IsDictionary()) return ResolveFileName().value_or(u"");
  for (const std::string_view key : kNameKeys) {
    const CObjectPtr name = (*this)[key];
    if (name.IsString()) return ResolveFileName(key).value_or(u"");
    // Values that are neither string nor name are passed over, so a broken UF doesn't hide a good
    // F.
    if (!name.IsName()) continue;
    const std::u16string text = ReadFileSpecText(name);
    return IsURL() ? text : FileSpecToWindowsPath(text);
  }
  return {};
}

bool CFileSpec::IsURL() const { return IsDictionary() && (*this)["FS"].EqualsName("URL"); }

// A URL counts as relative if it has no colon and thus no scheme, a path if it doesn't start with
// a slash. So "dir/a.txt" is relative and "/C/dir/a.txt" is not.
bool CFileSpec::IsRelative(std::string_view key) const {
  const std::u16string name = GetNameObject(key).GetText();
  return IsURL() ? name.find(u':') == name.npos : !name.starts_with(u'/');
}

// The key has to be given, because the result is stored under it. The base may lack that key, in
// which case its first name is used. An absolute name stays untouched.
void CFileSpec::ResolveAgainstBase(const CFileSpec& base, std::string_view key) const {
  if (!IsRelative(key)) return;
  const std::optional<std::u16string> baseName = base.GetFileName(key);
  const std::optional<std::u16string> name = GetFileName(key);
  if (!baseName || !name) {
    ZEB::TraceError(kComponent, "CFileSpec::ResolveAgainstBase() could not retrieve filename");
    return;
  }
  const std::u16string resolved = ZEB::ResolveRelativePath(*name, *baseName);
  AddEntry(key, key == "UF" ? MakeTextString(resolved) : MakeByteName(resolved));
}

void CFileSpec::ResolveAllAgainstBase(const CFileSpec& base) const {
  for (const std::string_view key : kNameKeys) {
    if ((*this)[key]) ResolveAgainstBase(base, key);
  }
  // FS is set after the loop because it decides how IsRelative judges a name. Set earlier, a path
  // such as "/a/b" would be tested as a URL and count as relative.
  if (base.IsURL()) AddEntry("FS", MakeName("URL"));
}

CObjectPtr CFileSpec::GetEmbeddedStream(std::string_view key) const {
  const CObjectPtr streams = (*this)["EF"];
  // Without a key the first stream present is taken; with one there is no fallback to the others.
  CObjectPtr stream = key.empty() ? GetFirstNameEntry(streams) : streams[key];
  TakeAsEmbeddedFile(stream);
  return stream;
}

}  // namespace PDF
