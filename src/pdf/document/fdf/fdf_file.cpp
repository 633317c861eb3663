// SPDX-License-Identifier: Apache-2.0
#include "pdf/document/fdf/fdf_file.h"

#include <algorithm>
#include <filesystem>

#include "base/error_codes.h"
#include "base/trace.h"
#include "base/unicode.h"
#include "pdf/document/fdf/merger.h"
#include "pdf/document/files/file_spec.h"
#include "pdf/objects/syntax/generator.h"
#include "pdf/objects/syntax/parser.h"
#include "streams/file_stream.h"

namespace FDF {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kComponent = "FDF File";
constexpr std::string_view kHeader = "%FDF-1.2\n%\xE2\xE3\xCF\xD3\n";

// The real path of a regular file, links followed; empty unless that lies in or below the folder.
fs::path ResolveWithin(const fs::path& folder, const fs::path& name) {
  std::error_code error;
  const fs::path path = fs::canonical(folder / name, error);
  if (error || !fs::is_regular_file(path, error)) return {};
  return std::ranges::mismatch(folder, path).in1 == folder.end() ? path : fs::path();
}

ZEB::CStreamPtr OpenBeside(const ZEB::IByteStream& fdf, std::u16string_view name, ZEB::IErrorContext* context) {
  std::error_code error;
  const fs::path folder = fs::canonical(fs::path(ZEB::WideToPath(fdf.GetFileName())).parent_path(), error);
  if (error || !fdf.IsFile()) return nullptr;
  std::string slashName = ZEB::WideToAnsi(name);
  std::ranges::replace(slashName, '\\', '/');
  fs::path path = ResolveWithin(folder, slashName);
  if (path.empty()) path = ResolveWithin(folder, fs::path(slashName).filename());
  if (path.empty()) return nullptr;
  return ZEB::MakeObject<ZEB::CFileStream>(std::string_view(path.native()), ZEB::OpenMode::Read, context);
}

}  // namespace

bool CFile::Parse(ZEB::CStreamPtr stream, PDF::FileAccess access) {
  ReleaseAll();
  if (!AttachFile(stream, access)) {
    ReportError(PDF_E_FILEOPEN);
    return false;
  }
  BeginReading();
  const bool hasHeader = GetParser()->ParseHeader(PDF::FileKind::FDF);
  const bool isRead = hasHeader && RecoverXRef(PDF::RecoveryMode::Rebuild, PDF::RecoveredTrailer::Take);
  if (isRead && GetRoot()) return true;
  Close();
  if (isRead) ReportError(PDF_E_ROOT);
  return false;
}

bool CFile::Create(const ZEB::CStreamPtr& target) {
  ReleaseAll();
  if (!AttachFile(target, PDF::FileAccess::Writable)) {
    ReportError(PDF_E_FILECREATE);
    return false;
  }
  BeginWriting();
  WriteOwnHeader(kHeader);
  return true;
}

bool CFile::Close() {
  if (!IsOpen()) return false;
  bool succeeded = true;
  if (HasPendingWrites()) {
    GetRoot().Flush();
    GetGenerator().WriteTrailer(PDF::MakeDictionary({{"Root", GetRoot()}}), 0);
    succeeded = FlushOutput();
  }
  ReleaseAll();
  SetFileName({});
  return succeeded;
}

ZEB::CStreamPtr CFile::MergeWithSource(const PDF::CTextString& password) {
  const PDF::CFileSpec fileSpec(GetFDF()["F"]);
  const std::u16string name = fileSpec.GetFileName().value_or(u"");
  const ZEB::CStreamPtr source = IsOpen() ? OpenBeside(*GetWorkStream(), name, this) : nullptr;
  const ZEB::CStreamPtr merged = Merge(source, password);
  if (!merged) {
    const std::u16string resolved = name.empty() ? name : fileSpec.ResolveFileName().value_or(u"");
    ZEB::TraceError(kComponent, "Unable to open source file \"%S\" referenced from FDF file.", resolved);
    throw ZEB::CError(PDF_E_FILEOPEN);
  }
  SetFileName(source->GetFileName());
  return merged;
}

ZEB::CStreamPtr CFile::MergeWithStream(const ZEB::CStreamPtr& source, const PDF::CTextString& password) {
  const ZEB::CStreamPtr merged = Merge(source, password);
  if (!merged) {
    ZEB::TraceError(kComponent, "Unable to open source file provided by the stream.");
    throw ZEB::CError(PDF_E_FILEOPEN);
  }
  return merged;
}

// Empty if the source does not open.
ZEB::CStreamPtr CFile::Merge(const ZEB::CStreamPtr& source, const PDF::CTextString& password) {
  // A document would take a source that is no PDF for an FDF file in its turn, without end if it names itself.
  if (!ZEB::IsUsable(source) || !PDF::CFile().Parse(source)) return nullptr;
  PDF::CDocument input(GetParentContext());
  PDF::CDocument output(GetParentContext());
  CMerger merger(input, output, *this);
  if (!merger.OpenInput(source, password)) return nullptr;
  const ZEB::CStreamPtr merged = ZEB::MakeObject<ZEB::CTempFileStream>();
  if (!merger.CopyDocument(merged)) {
    ZEB::TraceError(kComponent, "Unable to merge source and FDF file.");
    throw ZEB::CError(PDF_E_FILECREATE);
  }
  return merged;
}

}  // namespace FDF
