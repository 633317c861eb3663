// SPDX-License-Identifier: Apache-2.0
// The exports that run a conversion. They differ only in how they make the input, the output and the log.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "api/c/caller_stream.h"
#include "api/c/handles.h"
#include "api/c/watched_input.h"
#include "base/bytes.h"
#include "base/library.h"
#include "base/scoped_value.h"
#include "base/secret.h"
#include "base/text_error.h"
#include "base/tls_error.h"
#include "converter/attachments.h"
#include "converter/conversion_streams.h"
#include "fonts/installed/installed_font_collection.h"
#include "fonts/installed/library.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "signers/providers.h"
#include "streams/file.h"
#include "streams/file_error.h"
#include "streams/file_finder.h"
#include "streams/file_stream.h"
#include "streams/input_opener.h"
#include "streams/memory_stream.h"
#include "streams/view_stream.h"

namespace API {
namespace {

using PDF::TConversionResult;
using ZEB::CStreamPtr;
using ZEB::MakeObject;

// Both outside a conversion, where the handle has no log.
bool Report(TQuarnelConverter& self, const ZEB::IError& error) {
  ZEB::ReportError(&self.errors, error);
  return false;
}

bool Fail(TQuarnelConverter& self, uint32_t code) { return Report(self, ZEB::CError(code)); }

// What a conversion leaves for its caller.
struct COutcome {
  // Whether there is an output to hand back: a written document, also one whose signature lacks the time stamp or the
  // revocation data that a server failed to give, which fails the conversion. An analysis writes none.
  bool HasOutput() const {
    if (isAnalysis) return false;
    return result == TConversionResult::Success || result == TConversionResult::ConversionErrors ||
           result == TConversionResult::PostAnalysisFailed || (result == TConversionResult::Aborted && isSigned);
  }

  TConversionResult result;
  bool isSigned = false;
  bool isAnalysis = false;
  // The log of the conversion, which the handle no longer writes to.
  ZEB::CObjectPtr<ZEB::CTextOutputStream> log;
};

// The results of a conversion that ran to its end, whose log says what it did. A signed output whose time stamp or
// revocation data is missing is delivered all the same, as its signature cannot be made again.
bool IsRecordedInLog(TConversionResult result) {
  return result == TConversionResult::Success || result == TConversionResult::ConversionErrors ||
         result == TConversionResult::PostAnalysisFailed || result == TConversionResult::NotConforming;
}

template <class Char>
COutcome RunConversion(TQuarnelConverter& self, const CStreamPtr& input, const Char* password, CStreamPtr output,
                       const CStreamPtr& log, ZEB::ByteOrderMark mark = ZEB::ByteOrderMark::Write) {
  // Signing writes into the description, and other converters may be reading the caller's.
  std::optional<TQuarnelSignatureData> signature;
  if (self.signature) {
    signature = self.signature->data;
    const auto [left, bottom, right, top] = signature->rect;
    signature->rect = PDF::CRect(left, bottom, right, top);
  }

  const ZEB::CScopeExit detach([&] {
    self.errors.SetLog(nullptr);
    self.converter.SetSignature(nullptr);
  });
  const auto text = ZEB::IsUsable(log)
                        ? MakeObject<ZEB::CTextOutputStream>(log, ZEB::TextEncoding::Utf8, mark, ZEB::LineEnd::CrLf)
                        : nullptr;
  self.errors.SetLog(text);
  self.converter.SetSignature(signature ? &*signature : nullptr);
  // The copy of the password is overwritten once the conversion no longer needs it.
  const ZEB::CSecret<PDF::CTextString> secret(PDF::CTextString(ZEB::ViewOf(password)));
  const TConversionResult result = PDF::ConvertDocumentSafely(self.converter, input, secret.Get(), output);
  // Whoever gave no password is told that one is needed, not that it was wrong.
  if (result == TConversionResult::InputUnreadable && self.errors.GetLastCode() == PDF_E_PASSWORD && secret.IsEmpty()) {
    ZEB::ReportError(&self.errors,
                     ZEB::CTextError(PDF_E_PASSWORD, u"The authentication failed due to a missing password."));
  }
  const bool isSigned = signature && signature->isSigned;
  const bool isAnalysis = self.converter.GetSettings().analyzeOnly;
  // The log is the record of what the conversion changed, lost or found: without it, the conversion did not succeed,
  // nor is an output that it would describe delivered.
  if (!IsRecordedInLog(result) || !text || !text->HasWriteFailed()) return {result, isSigned, isAnalysis, text};
  Fail(self, PDF_E_FILECREATE);
  return {TConversionResult::OutputUnwritable, isSigned, isAnalysis};
}

// Adds a line to the log of a conversion that has ended, so that it does not end in a success that the call does not
// have. Returns false.
template <class... Args>
bool LogFailureAfter(TQuarnelConverter& self, const COutcome& outcome, uint32_t messageCode, const Args&... args) {
  if (!outcome.log) return false;
  self.errors.SetLog(outcome.log);
  ZEB::ReportMessage(&self.errors, messageCode, args...);
  self.errors.SetLog(nullptr);
  return false;
}

// An error found once the conversion has run to its end fails the call, and ends the log as a thrown one would.
bool AbortAfter(TQuarnelConverter& self, const COutcome& outcome, const ZEB::IError& error) {
  if (IsRecordedInLog(outcome.result))
    LogFailureAfter(self, outcome, PDF_M_PDFA_STOPMSG, ZEB::GetBoundedMessage(error));
  return Report(self, error);
}

// What the conversion made takes its place only after the log has told of the conversion: a file that cannot take it
// is named there as one that cannot be created, as the driver names an output that it cannot write. `deliverOutput`
// hands over the output, which `output` holds.
// A hand-over that throws, as where memory runs out, ends the log as a thrown conversion does, since the log has
// told of the conversion's end already.
template <class Deliver>
bool HandOver(TQuarnelConverter& self, const COutcome& outcome, const ZEB::CStreamPtr& output,
              std::u16string_view exportName, Deliver deliverOutput) {
  const auto fail = [&](std::u16string_view name) {
    return LogFailureAfter(self, outcome, PDF_M_PDFA_CREATEFAIL, ZEB::PathToDisplay(name));
  };
  const auto logStop = [&](const ZEB::IError& error) {
    LogFailureAfter(self, outcome, PDF_M_PDFA_STOPMSG, ZEB::GetBoundedMessage(error));
  };
  try {
    if (!self.converter.IsTextExportWritten(&self.errors)) return fail(exportName);
    if (!deliverOutput()) return fail(PDF::GetOutputNameInLog(output));
    if (!self.converter.DeliverTextExport(&self.errors)) return fail(exportName);
  } catch (const ZEB::IError& error) {
    logStop(error);
    throw;
  } catch (const std::bad_alloc&) {
    logStop(ZEB::GetOutOfMemoryError());
    throw;
  }
  return outcome.result == TConversionResult::Success;
}

// Where the text export of the coming conversion goes, if it has one.
std::u16string GetTextExportName(TQuarnelConverter& self) {
  const ZEB::CFileStream* const textExport = self.converter.GetTextExportFile();
  return textExport ? std::u16string(textExport->GetFileName()) : std::u16string();
}

// The standard streams that empty names give, under names that lead to what they are.
constexpr std::u16string_view kStandardInput = u"/dev/stdin";
constexpr std::u16string_view kStandardOutput = u"/dev/stdout";
constexpr std::u16string_view kStandardError = u"/dev/stderr";

std::u16string NameOrStream(const std::u16string& path, std::u16string_view stream) {
  return path.empty() ? std::u16string(stream) : path;
}

// A terminal or a device such as /dev/null, which the standard streams often share, keeps nothing of what it is
// given, so it is no file that one stream could take from another. A pipe or a socket is one, which the standard
// library does not compare: a log or an output opened on the pipe of the input would hold it open for writing, so that
// the input never ended.
bool IsSameFile(std::u16string_view first, std::u16string_view second) {
  const std::string firstName = ZEB::WideToPath(first);
  const std::string secondName = ZEB::WideToPath(second);
  std::error_code ignored;
  if (std::filesystem::is_character_file(firstName, ignored) || std::filesystem::is_character_file(secondName, ignored))
    return false;
  return Platform::IsSameFile(firstName, secondName);
}

bool IsPipe(std::u16string_view path) {
  std::error_code ignored;
  const std::filesystem::file_status status = std::filesystem::status(ZEB::WideToPath(path), ignored);
  return std::filesystem::is_fifo(status) || std::filesystem::is_socket(status);
}

// A socket carries a stream each way, so what goes into the one that the input comes through, as where one socket is
// standard input and output, never reaches the input, nor keeps it from ending.
bool IsWrittenIntoInput(std::u16string_view inputFile, std::u16string_view path) {
  std::error_code ignored;
  return !std::filesystem::is_socket(ZEB::WideToPath(inputFile), ignored) && IsSameFile(inputFile, path);
}

// Where a path leads, as a whole path without links. A relative path of which nothing is there yet is made whole from
// the current folder, as opening it does.
std::filesystem::path PlaceOf(std::u16string_view path, std::error_code& error) {
  const auto whole = std::filesystem::absolute(ZEB::GetLinkTarget(ZEB::WideToPath(path)), error);
  return error ? whole : std::filesystem::weakly_canonical(whole, error);
}

// Also a file that is not there yet is one with another name, or a link, that leads to the same place. A terminal or
// a device such as /dev/null keeps nothing of what it is given, so it is no file that one stream could take from
// another.
bool IsSamePlace(std::u16string_view first, std::u16string_view second) {
  std::error_code error;
  if (std::filesystem::is_character_file(ZEB::WideToPath(first), error)) return false;
  if (Platform::IsSameFile(ZEB::WideToPath(first), ZEB::WideToPath(second))) return true;
  std::error_code firstError;
  std::error_code secondError;
  const auto firstPlace = PlaceOf(first, firstError);
  const auto secondPlace = PlaceOf(second, secondError);
  return !firstError && !secondError && firstPlace == secondPlace;
}

// A file that a conversion reads besides its input, and what it is to the conversion.
struct CReadFile {
  std::u16string path;
  std::u16string_view role;
};

// The files that the process shares among its conversions and reads while one runs: the default colour profiles, the
// plug-ins, and of the files that a conversion is to write those that are installed fonts, of which the folders
// searched may hold thousands, or libraries that the process runs from.
void AddSharedFilesRead(TQuarnelConverter& self, std::span<const std::u16string_view> written,
                        std::vector<CReadFile>& files) {
  PDF::CLibrary& library = PDF::CLibrary::GetInstance();
  for (const std::u16string_view path : written) {
    if (path.empty()) continue;
    std::error_code error;
    const std::filesystem::path place = PlaceOf(path, error);
    if (!error && PDF::CInstalledFontCollection::HasFontFileName(place.filename().native()) &&
        library.GetInstalledFontCollection().IsFontSource(place))
      files.push_back({std::u16string(path), u"installed font"});
  }
  for (const std::string* profile : {&library.GetDefaultRGBProfilePath(), &library.GetDefaultCMYKProfilePath()}) {
    if (!profile->empty()) files.push_back({ZEB::PathToWide(*profile), u"ICC profile"});
  }
  // The process runs from the files of its plug-ins and libraries, which must not be cut beneath it. Of the many
  // libraries, only those that a file already there could be are asked for.
  for (const std::string& plugin : self.converter.GetOCRPlugins().GetLoadedFiles())
    files.push_back({ZEB::PathToWide(plugin), u"OCR plug-in"});
  std::optional<std::vector<Platform::SFileIdentity>> libraries;
  for (const std::u16string_view path : written) {
    std::error_code absent;
    const std::string name = ZEB::WideToPath(path);
    if (path.empty() || !std::filesystem::is_regular_file(name, absent)) continue;
    if (!libraries) {
      std::vector<std::string> libraryFiles = Platform::ListLoadedLibraryFiles();
      libraryFiles.push_back(ZEB::CLibrary::GetModuleFile());
      libraries.emplace();
      for (const std::string& library : libraryFiles) {
        if (const std::optional<Platform::SFileIdentity> identity = Platform::GetFileIdentity(library))
          libraries->push_back(*identity);
      }
    }
    const std::optional<Platform::SFileIdentity> identity = Platform::GetFileIdentity(name);
    if (identity && std::ranges::find(*libraries, *identity) != libraries->end())
      files.push_back({std::u16string(path), u"library"});
  }
}

// The files of the handle that the conversion opens or reads while it runs: what it embeds, the ToUnicode mapping,
// the colour profiles, the image and fonts of the signature and the stores that its key and chain come from, and what
// the process shares. A file that a conversion writes, of which `written` gives those besides the text export, must be
// none of them, or it would take its place.
std::vector<CReadFile> GetFilesRead(TQuarnelConverter& self, std::initializer_list<std::u16string_view> written = {}) {
  std::vector<CReadFile> files;
  std::vector<std::u16string_view> writtenPaths(written);
  if (const ZEB::CFileStream* const textExport = self.converter.GetTextExportFile())
    writtenPaths.push_back(textExport->GetFile().GetPath());
  const auto addStream = [&](const CStreamPtr& stream, std::u16string_view role) {
    if (const auto* file = dynamic_cast<const ZEB::CFileStream*>(stream.Get()); file && file->IsValid())
      files.push_back({std::u16string(file->GetFile().GetPath()), role});
  };
  PDF::CAttachments& attachments = self.converter.GetAttachments();
  for (const auto& file : attachments.GetFiles()) addStream(file->GetData(), u"embedded");
  if (attachments.GetInvoice()) addStream(attachments.GetInvoice()->GetData(), u"invoice");
  const PDF::CConverterSettings& settings = self.converter.GetSettings();
  addStream(settings.toUnicodeFile, u"ToUnicode");
  for (const auto family :
       {DOC::TColorSpaceFamily::eDeviceGray, DOC::TColorSpaceFamily::eDeviceRGB, DOC::TColorSpaceFamily::eDeviceCMYK}) {
    const std::u16string& profile = settings.colorSpaceProfiles[family];
    if (!profile.empty()) files.push_back({profile, u"ICC profile"});
  }
  if (self.signature) {
    const TQuarnelSignatureData& signature = self.signature->data;
    if (!signature.imageFileName.empty()) files.push_back({signature.imageFileName, u"signature image"});
    const bool isUserStore = signature.storeLocation == TQuarnelSignatureData::kUserStore;
    for (const ZEB::CFile& folder : SIG::GetFoldersReadBySigning(signature.store, isUserStore)) {
      for (ZEB::CFileFinder finder(folder, ZEB::CFileFinder::Folders::Skip); finder.HasEntry(); finder.Next())
        files.push_back({std::u16string(finder.GetFile().GetPath()), u"certificate store"});
    }
    // A font is named by a file, or else by the name of an installed face; a provider by the file of a PKCS#11
    // module, or else by a word or a URL.
    const auto addNamedFile = [&](const std::u16string& name, std::u16string_view role) {
      std::error_code error;
      if (!name.empty() && std::filesystem::is_regular_file(ZEB::WideToPath(name), error))
        files.push_back({name, role});
    };
    for (const std::u16string* font : {&signature.fontName1, &signature.fontName2})
      addNamedFile(*font, u"signature font");
    // The module of a session that was begun signs in place of the description's.
    for (const std::u16string& provider : {signature.provider, self.converter.GetSessionProvider()})
      addNamedFile(provider, u"PKCS#11 module");
  }
  // Last, so that a file that is also one of those above is named by the role that it has there.
  AddSharedFilesRead(self, writtenPaths, files);
  return files;
}

// A file that the run would write where it also reads or writes another of its files fails the run, named under both
// roles.
bool FailFileOfRun(TQuarnelConverter& self, std::u16string_view written, std::u16string_view role,
                   std::u16string_view path) {
  return Report(self,
                ZEB::CTextError(PDF_E_FILECREATE, u"The " + std::u16string(written) + u" file is the " +
                                                      std::u16string(role) + u" file: " + ZEB::PathToDisplay(path)));
}

// The text export takes its path's place when the output is delivered, so naming there a file that the conversion
// reads or writes, also through the standard stream that an empty name gives, would have it overwritten by the table.
bool RefuseTextExportAt(TQuarnelConverter& self, std::span<const CReadFile> files) {
  const ZEB::CFileStream* const textExport = self.converter.GetTextExportFile();
  if (!textExport) return false;
  const std::u16string exportPath(textExport->GetFile().GetPath());
  for (const auto& [path, role] : files) {
    if (IsSamePlace(path, exportPath)) return !FailFileOfRun(self, u"text export", role, exportPath);
  }
  return false;
}

// The files of a conversion to files, each standard stream under the name that an empty one gives; an analysis, which
// writes no output, has one only where it names a file.
std::vector<CReadFile> GetFilesOfRun(TQuarnelConverter& self, const std::u16string& inputFile,
                                     const std::u16string& outputFile, const std::u16string& logFile) {
  std::vector<CReadFile> files{{inputFile, u"input"}};
  if (!outputFile.empty()) files.push_back({outputFile, u"output"});
  files.push_back({logFile, u"log"});
  std::ranges::move(GetFilesRead(self), std::back_inserter(files));
  return files;
}

// Naming the input, or another file that the conversion reads, as the output would have it overwritten by what is
// made of it. Each standard stream comes under the name that an empty one gives, as it may be such a file too.
bool RefuseOutputThatIsRead(TQuarnelConverter& self, const std::u16string& inputPath, const std::u16string& path,
                            std::span<const CReadFile> files) {
  const auto refuse = [&](std::u16string_view role) { return !FailFileOfRun(self, u"output", role, path); };
  if (IsWrittenIntoInput(inputPath, path)) return refuse(u"input");
  if (path.empty()) return false;
  for (const auto& [readPath, role] : files) {
    if (IsSamePlace(readPath, path)) return refuse(role);
  }
  return false;
}

// A pipe or a socket gives what it holds once, so a file that the conversion reads from the one that the input comes
// through would take part of the input, or find nothing left. A file read twice gives both readers all of it.
bool RefuseFileReadFromInput(TQuarnelConverter& self, const std::u16string& inputFile,
                             std::span<const CReadFile> files) {
  if (!IsPipe(inputFile)) return false;
  const std::string input = ZEB::WideToPath(inputFile);
  const auto file = std::ranges::find_if(
      files, [&](const CReadFile& read) { return Platform::IsSameFile(input, ZEB::WideToPath(read.path)); });
  return file != files.end() && !FailFileOfRun(self, file->role, u"input", file->path);
}

// Opening the log truncates it, so a file that the conversion reads stays untouched; standard error, which is not
// truncated, would grow into it. The refusal names the file and what else it is to the run.
bool RefuseLogThatIsRead(TQuarnelConverter& self, const std::u16string& logPath, std::span<const CReadFile> files) {
  const auto file = std::ranges::find_if(files, [&](const CReadFile& read) { return IsSamePlace(read.path, logPath); });
  return file != files.end() && !FailFileOfRun(self, u"log", file->role, logPath);
}

// What the server of an http URL answered, or that it could not be reached or asked. A response that broke off has a
// code of whatever failed last, the temporary file of a large body as well as the connection, so it tells nothing.
constexpr uint32_t kHttpReasons[] = {ZEB_E_TCP_CONN, ZEB_E_HTTP_REQ, ZEB_E_HTTP_RESP};

// Why a file could not be opened or created, from the thread's last error: the system's reason under the code that
// callers know for it, for an http URL one of the reasons above, or for an https URL what the URL plug-in left, as a
// certificate that is not trusted. Null when nothing gave a reason.
enum class TFileRole { Input, Output };
std::unique_ptr<ZEB::CContextError> KeepOpenFailure(std::u16string_view path, TFileRole role) {
  const ZEB::CContextError& error = ZEB::CTLSError::Get();
  const bool isUrlReason = path.starts_with(u"http:") ? std::ranges::count(kHttpReasons, error.GetCode()) > 0
                                                      : path.starts_with(u"https:") && error.GetCode() != 0;
  if (role == TFileRole::Input && isUrlReason) {
    return std::make_unique<ZEB::CTextError>(PDF_E_FILEOPEN, ZEB::ExtendMessage(PDF_E_FILEOPEN, error.GetMessage()));
  }
  if (!ZEB::IsSystemCode(error.GetCode())) return nullptr;
  const ZEB::CFile file(path);
  return role == TFileRole::Input ? ZEB::MakeOpenError(error.GetCode(), file)
                                  : ZEB::MakeCreateError(error.GetCode(), file);
}

// An input that changes while the conversion reads it makes an output of parts of two documents.
ZEB::SFileStamp StampOf(const CStreamPtr& input) {
  const auto* file = dynamic_cast<const ZEB::CFileStream*>(input.Get());
  return file && file->IsValid() ? file->GetStamp() : ZEB::SFileStamp{};
}

bool RefuseChangedFile(TQuarnelConverter& self, const COutcome& outcome, std::u16string_view role,
                       std::u16string_view path) {
  return AbortAfter(
      self, outcome,
      ZEB::CTextError(PDF_E_FILEOPEN, u"The " + std::u16string(role) + u" file changed while it was read: " +
                                          ZEB::PathToDisplay(path)));
}

// A file to embed that changes while the conversion reads it would be embedded in parts of two times, under the size
// of one (ISO 32000-1, 7.11.4, Table 46: Size is that of the embedded file). The streams are held, so that their files
// stay open to be asked again after the conversion, which lets go of what it embedded.
struct CStampedFile {
  CStreamPtr stream;
  std::u16string_view role;
  ZEB::SFileStamp stamp;
};

std::vector<CStampedFile> StampFilesEmbedded(TQuarnelConverter& self) {
  std::vector<CStampedFile> files;
  const auto add = [&](const ZEB::CObjectPtr<PDF::CEmbeddedFile>& file, std::u16string_view role) {
    if (file && dynamic_cast<const ZEB::CFileStream*>(file->GetData().Get()))
      files.push_back({file->GetData(), role, StampOf(file->GetData())});
  };
  PDF::CAttachments& attachments = self.converter.GetAttachments();
  for (const auto& file : attachments.GetFiles()) add(file, u"embedded");
  add(attachments.GetInvoice(), u"invoice");
  return files;
}

// Whether a file that the conversion embedded changed while it was read, which fails the conversion.
bool IsEmbeddedFileChanged(TQuarnelConverter& self, const COutcome& outcome, std::span<const CStampedFile> files) {
  const auto changed =
      std::ranges::find_if(files, [](const CStampedFile& file) { return StampOf(file.stream) != file.stamp; });
  if (changed == files.end()) return false;
  const auto* file = dynamic_cast<const ZEB::CFileStream*>(changed->stream.Get());
  RefuseChangedFile(self, outcome, changed->role, file->GetFile().GetPath());
  return true;
}

// A file of the conversion whose write has failed says why.
bool FailWrite(TQuarnelConverter& self, const ZEB::CFileStream& stream) {
  return Report(self, *ZEB::MakeCreateError(stream.GetWriteError(), stream.GetFile()));
}

// What every conversion export does around its run. A run starts with no error and no loss of its own, also one that
// is refused before it converts, whose caller would otherwise read what the last run lost. It ends with the clean-up:
// the files added and the text export asked for are used up by it, so that they never go with a later document, and
// the text export of a run that delivers no output is left where it was. While it runs, the converter counts as none
// to the exports.
class CRunFrame {
 public:
  explicit CRunFrame(TQuarnelConverter& self) : m_self(self), m_running(self.isReadingCallerStream, true) {
    self.errors.ClearCodes();
    self.converter.ClearConversionErrors();
  }
  // The clean-up may run out of memory as the run did, or while the run's error leaves the export: a destructor has
  // no caller to throw to, so what it raises becomes the run's last error.
  ~CRunFrame() {
    try {
      m_self.converter.Cleanup();
    } catch (...) {
      ReportCurrentException(m_self);
    }
    try {
      m_self.converter.DropTextExport();
    } catch (...) {
      ReportCurrentException(m_self);
    }
  }
  CRunFrame(const CRunFrame&) = delete;
  CRunFrame& operator=(const CRunFrame&) = delete;

 private:
  TQuarnelConverter& m_self;
  ZEB::CScopedValue<bool> m_running;
};

template <class Char>
bool ConvertFiles(TQuarnelConverter* handle, const Char* inputName, const Char* password, const Char* outputName,
                  const Char* logName) {
  return Guarded(handle, [&](TQuarnelConverter& self) {
    const CRunFrame frame(self);
    const std::u16string inputPath = WidePath(inputName);
    const std::u16string outputPath = WidePath(outputName);
    const std::u16string logPath = WidePath(logName);
    // Standard input, output and error may be files of the run too, as where a shell gives one file to two of them.
    const std::u16string inputFile = NameOrStream(inputPath, kStandardInput);
    // An analysis writes no output, so its standard output may be anything.
    const bool isAnalysis = self.converter.GetSettings().analyzeOnly;
    const std::u16string outputFile = isAnalysis ? outputPath : NameOrStream(outputPath, kStandardOutput);
    const std::u16string logFile = NameOrStream(logPath, kStandardError);
    const std::vector<CReadFile> filesRead = GetFilesRead(self, {outputFile, logFile});
    if (RefuseOutputThatIsRead(self, inputFile, outputFile, filesRead)) return false;
    if (RefuseFileReadFromInput(self, inputFile, filesRead)) return false;
    if (RefuseTextExportAt(self, GetFilesOfRun(self, inputFile, outputFile, logFile))) return false;
    // An output that is not there yet is the log's place too where both paths lead to it. A pipe or a socket passes on
    // what it is given in the order given, so a log that went into the one that takes the output would stand inside
    // the PDF file.
    const bool isLogOutput = IsSameFile(outputFile, logFile) ||
                             (!outputPath.empty() && !logPath.empty() && IsSamePlace(outputPath, logPath));
    if (IsWrittenIntoInput(inputFile, logFile)) return FailFileOfRun(self, u"log", u"input", logFile);
    if (isLogOutput) return FailFileOfRun(self, u"log", u"output", logFile);
    if (RefuseLogThatIsRead(self, logFile, filesRead)) return false;

    // A log file that the run makes goes again where the log turns out to be the output, which leaves the folder as it
    // found it. A log of a run whose output cannot be made keeps the report of why.
    std::error_code absent;
    const bool isLogNew =
        !logPath.empty() && !std::filesystem::exists(std::filesystem::symlink_status(ZEB::WideToPath(logPath), absent));
    // Without a name the log goes to standard error.
    auto log = MakeObject<ZEB::CFileStream>(std::u16string_view(logPath), ZEB::OpenMode::CreateWrite);
    if (!log->IsValid()) {
      const std::unique_ptr<ZEB::CContextError> error = KeepOpenFailure(logPath, TFileRole::Output);
      return error ? Report(self, *error) : Fail(self, PDF_E_FILECREATE);
    }
    const auto dropNewLog = [&] {
      if (!isLogNew) return;
      log = nullptr;
      Platform::RemoveFile(ZEB::WideToPath(logPath));
    };
    if (IsSameFile(outputPath, logPath)) {
      dropNewLog();
      return FailFileOfRun(self, u"log", u"output", logFile);
    }

    // A new file takes the output's place only when there is an output to deliver, so that a run that delivers none
    // leaves the path as it was.
    // A pipe or a device, which cannot be replaced, gets the output only when it is delivered too.
    const auto output = ZEB::CreateOutputFile(outputPath, nullptr, ZEB::DeviceWrite::Relayed);
    const std::unique_ptr<ZEB::CContextError> createError = KeepOpenFailure(outputPath, TFileRole::Output);
    // What the output left there is no reason why the input did not open.
    ZEB::CTLSError::SetCode(0);
    const ZEB::CStreamPtr opened = ZEB::OpenInputStream(inputPath);
    const std::unique_ptr<ZEB::CContextError> openError = KeepOpenFailure(inputPath, TFileRole::Input);
    const ZEB::SFileStamp stamp = StampOf(opened);
    const std::vector<CStampedFile> embedded = StampFilesEmbedded(self);
    const auto input = MakeObject<CWatchedInput>(opened);
    // A terminal or a pipe has no position, so its log cannot be where the byte-order mark belongs.
    const auto mark = log->IsSeekable() ? ZEB::ByteOrderMark::Write : ZEB::ByteOrderMark::Omit;
    const std::u16string exportName = GetTextExportName(self);
    const COutcome outcome = RunConversion(self, input, password, output, log, mark);
    // Why a file could not be opened tells more than that it could not.
    if (!output->IsValid()) return createError ? Report(self, *createError) : Fail(self, PDF_E_FILECREATE);
    if (outcome.result == TConversionResult::InputUnreadable && !ZEB::IsUsable(opened) && openError) {
      return Report(self, *openError);
    }
    // The log that could not be written is why there is no output.
    const bool isLogLost = log->HasWriteFailed() && !output->HasWriteFailed();
    if (outcome.result == TConversionResult::OutputUnwritable && isLogLost) return FailWrite(self, *log);
    if (StampOf(opened) != stamp) return RefuseChangedFile(self, outcome, u"input", inputPath);
    if (IsEmbeddedFileChanged(self, outcome, embedded)) return false;
    // What could not be read is missing from the output, which may well conform without it.
    if (input->HasReadFailed()) return AbortAfter(self, outcome, ZEB::CError(PDF_E_FILEOPEN));
    if (outcome.HasOutput()) {
      return HandOver(self, outcome, output, exportName, [&] { return ZEB::DeliverOutputFile(*output, &self.errors); });
    }
    // A full disk says so.
    if (output->HasWriteFailed()) return FailWrite(self, *output);
    return outcome.result == TConversionResult::Success;
  });
}

// Where the caller wants a buffer, which it will release with QuarnelFreeMem.
struct CCallerBuffer {
  bool IsWanted() const { return data && size; }

  void Clear() const {
    *data = nullptr;
    *size = 0;
  }

  bool Fill(std::span<const uint8_t> bytes) const {
    if (bytes.empty()) return true;
    *data = std::malloc(bytes.size());
    if (!*data) return false;
    ZEB::CopyBytes(bytes, static_cast<uint8_t*>(*data));
    *size = bytes.size();
    return true;
  }

  void** data;
  size_t* size;
};

template <class Char>
bool ConvertMemory(TQuarnelConverter* handle, const void* data, size_t size, const Char* password,
                   CCallerBuffer outputBuffer, CCallerBuffer logBuffer) {
  if (!data || !outputBuffer.IsWanted()) return false;
  return Guarded(handle, [&](TQuarnelConverter& self) {
    const CRunFrame frame(self);
    outputBuffer.Clear();
    if (logBuffer.IsWanted()) logBuffer.Clear();
    if (RefuseTextExportAt(self, GetFilesRead(self))) return false;

    // The caller's buffer lives until the export returns, and so does everything that the conversion reads.
    const auto input = MakeObject<ZEB::CViewStream>(std::span(static_cast<const uint8_t*>(data), size));
    const auto output = MakeObject<ZEB::CMemoryStream>();
    const auto log = MakeObject<ZEB::CMemoryStream>();
    // The log goes back last, so that it tells of the hand-over too, and also where the run throws, as where memory
    // runs out, so that it tells why the run stopped.
    const ZEB::CScopeExit handBackLog([&] {
      if (logBuffer.IsWanted()) logBuffer.Fill(log->GetBytes());
    });
    const std::u16string exportName = GetTextExportName(self);
    const std::vector<CStampedFile> embedded = StampFilesEmbedded(self);
    const COutcome outcome = RunConversion(self, input, password, output, log);
    const bool isRefused = IsEmbeddedFileChanged(self, outcome, embedded);

    const bool hasOutput = outcome.HasOutput() && !isRefused;
    const bool isOutputLost = hasOutput && !outputBuffer.Fill(output->GetBytes());
    const bool isHandedOver = hasOutput ? HandOver(self, outcome, output, exportName, [&] { return !isOutputLost; })
                                        : !isRefused && outcome.result == TConversionResult::Success;
    if (isOutputLost) return Fail(self, ZEB_ERROR_MEMORY_ALLOCATE);
    return isHandedOver;
  });
}

// Two descriptors of one stream: the same context, read or written through the same callback.
bool IsSameStream(const TQuarnelStreamDescriptor* first, const TQuarnelStreamDescriptor* second) {
  if (!first || !second || first->pHandle != second->pHandle) return false;
  return (first->pfRead && first->pfRead == second->pfRead) || (first->pfWrite && first->pfWrite == second->pfWrite);
}

// A stream given twice would be written while it is read, and the input lost, as a file would that is both; an output
// that is also the log would hold the lines of the log.
bool RefuseStreamGivenTwice(TQuarnelConverter& self, const TQuarnelStreamDescriptor* input,
                            const TQuarnelStreamDescriptor* output, const TQuarnelStreamDescriptor* log) {
  const struct {
    const TQuarnelStreamDescriptor* written;
    std::u16string_view name;
    const TQuarnelStreamDescriptor* other;
    std::u16string_view role;
  } pairs[] = {{output, u"output", input, u"input"}, {log, u"log", input, u"input"}, {log, u"log", output, u"output"}};
  for (const auto& [written, name, other, role] : pairs) {
    if (!IsSameStream(written, other)) continue;
    Report(self, ZEB::CTextError(PDF_E_FILECREATE, u"The " + std::u16string(name) + u" stream is the " +
                                                       std::u16string(role) + u" stream."));
    return true;
  }
  return false;
}

// Whether a seekable stream, now at its start, has data there. One that does not tell its length tells by its first
// byte, if it can be read.
bool HoldsData(ZEB::CCAPIStreamAdapter& stream) {
  if (const int64_t length = stream.GetLength(); length != ZEB::kUnknownLength) return length > 0;
  if (!stream.IsReadable()) return false;
  std::array<uint8_t, 1> first;
  const bool holdsData = stream.ReadSome(first) == first.size();
  stream.Seek(0);
  return holdsData;
}

// A document is written from the start of its stream, which a caller's stream cannot be cut back to: what a seekable
// output already holds would stay behind the document's end, where readers look for its last cross-reference section,
// or, written after it, put the document's header elsewhere than at its start. Such a stream keeps what it holds. An
// analysis writes nothing, so any stream will do for it.
bool RefuseOutputThatHoldsData(TQuarnelConverter& self, ZEB::CCAPIStreamAdapter& output) {
  if (self.converter.GetSettings().analyzeOnly || !output.IsSeekable() || !HoldsData(output)) return false;
  return !Report(self, ZEB::CTextError(PDF_E_FILECREATE, u"The output stream is not empty."));
}

template <class Char>
bool ConvertStreams(TQuarnelConverter* handle, const TQuarnelStreamDescriptor* inputDescriptor, const Char* password,
                    const TQuarnelStreamDescriptor* outputDescriptor, const TQuarnelStreamDescriptor* logDescriptor) {
  // Without a converter the caller's streams stay the caller's.
  if (!IsHandle(handle)) return false;
  CCallerStream log(logDescriptor);
  CCallerStream input(inputDescriptor);
  CCallerStream output(outputDescriptor);
  return Guarded(handle, [&](TQuarnelConverter& self) {
    const CRunFrame frame(self);
    if (RefuseStreamGivenTwice(self, inputDescriptor, outputDescriptor, logDescriptor)) return false;
    if (RefuseTextExportAt(self, GetFilesRead(self))) return false;
    const CStreamPtr logStream = log.Open();
    if (logDescriptor && !logStream->IsValid()) return Fail(self, PDF_E_FILECREATE);
    const auto inputStream = input.Open();
    const auto outputStream = output.Open();
    if (RefuseOutputThatHoldsData(self, *outputStream)) return false;
    // The output waits in a scratch stream and reaches the caller's only when the conversion delivers it, as a file
    // is renamed into place: a caller's stream cannot be cut back, so a run that fails, even after the document was
    // made, would leave there what the caller could take for its output, which may lack what could not be read. A
    // stream that cannot seek or read could not be given back or read back either.
    const bool isRelayed = ZEB::IsUsable(outputStream);
    const CStreamPtr written = isRelayed ? PDF::CreateScratchStream() : CStreamPtr(outputStream);
    const std::u16string exportName = GetTextExportName(self);
    const std::vector<CStampedFile> embedded = StampFilesEmbedded(self);
    const COutcome outcome = RunConversion(self, inputStream, password, written, logStream);
    // What could not be read is missing from the output, which may well conform without it.
    if (inputStream->HasReadFailed()) return AbortAfter(self, outcome, ZEB::CError(PDF_E_FILEOPEN));
    if (IsEmbeddedFileChanged(self, outcome, embedded)) return false;
    // An output that could not be read back was never judged, and one that could not be written is not whole.
    if (outputStream->HasReadFailed() || written->HasWriteFailed()) return Fail(self, PDF_E_FILECREATE);
    if (!outcome.HasOutput()) return outcome.result == TConversionResult::Success;
    return HandOver(self, outcome, written, exportName, [&] {
      if (!isRelayed || (ZEB::CopyAll(written, outputStream) && !outputStream->HasWriteFailed())) return true;
      return Fail(self, PDF_E_FILECREATE);
    });
  });
}

}  // namespace
}  // namespace API

using namespace API;

int32_t QuarnelConvertA(TQuarnelConverter* handle, const char* input, const char* password, const char* output,
                        const char* log) {
  return ConvertFiles(handle, input, password, output, log);
}

int32_t QuarnelConvertW(TQuarnelConverter* handle, const char16_t* input, const char16_t* password,
                        const char16_t* output, const char16_t* log) {
  return ConvertFiles(handle, input, password, output, log);
}

int32_t QuarnelConvertMemA(TQuarnelConverter* handle, const void* input, size_t inputSize, const char* password,
                           void** output, size_t* outputSize, void** log, size_t* logSize) {
  return ConvertMemory(handle, input, inputSize, password, {output, outputSize}, {log, logSize});
}

int32_t QuarnelConvertMemW(TQuarnelConverter* handle, const void* input, size_t inputSize, const char16_t* password,
                           void** output, size_t* outputSize, void** log, size_t* logSize) {
  return ConvertMemory(handle, input, inputSize, password, {output, outputSize}, {log, logSize});
}

int32_t QuarnelConvertStreamA(TQuarnelConverter* handle, const TQuarnelStreamDescriptor* input, const char* password,
                              const TQuarnelStreamDescriptor* output, const TQuarnelStreamDescriptor* log) {
  return ConvertStreams(handle, input, password, output, log);
}

int32_t QuarnelConvertStreamW(TQuarnelConverter* handle, const TQuarnelStreamDescriptor* input,
                              const char16_t* password, const TQuarnelStreamDescriptor* output,
                              const TQuarnelStreamDescriptor* log) {
  return ConvertStreams(handle, input, password, output, log);
}
