// SPDX-License-Identifier: Apache-2.0
// The course of one conversion: analysis, the choice between copying and converting, and the verdict.

#include <exception>
#include <new>
#include <utility>

#include "base/scoped_value.h"
#include "base/unicode.h"
#include "converter/attachments.h"
#include "converter/conversion_streams.h"
#include "converter/converter.h"
#include "converter/embedded_files.h"
#include "converter/level_check.h"
#include "converter/trace.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_store.h"
#include "streams/file_error.h"
#include "streams/file_stream.h"
#include "streams/stream_error_handler.h"
#include "validator/validator.h"

namespace PDF {
namespace {

using enum TConversionResult;

std::u16string ChooseName(const std::u16string& given, const ZEB::CStreamPtr& stream, std::u16string_view fallback) {
  if (!given.empty()) return given;
  return std::u16string(stream && !stream->GetFileName().empty() ? stream->GetFileName() : fallback);
}

// What the log calls an output that has no file name.
constexpr std::u16string_view kUnnamedOutput = u"output file";

// Reading a PDF takes random access, and the input is opened more than once. A copy that fills the disk ends the
// conversion at once, and says so.
ZEB::CStreamPtr MakeSeekable(const ZEB::CStreamPtr& input) {
  if (!ZEB::IsUsable(input) || input->IsSeekable()) return input;
  const auto copy = ZEB::MakeObject<ZEB::CTempFileStream>();
  if (!copy->IsValid()) return CopyToScratchStream(input);
  if (copy->CopyFrom(input) && copy->Reset()) return copy;
  if (copy->HasWriteFailed()) ZEB::ThrowWriteFailure(copy, PDF_E_FILEOPEN);
  return nullptr;
}

bool HasUnembeddedFont(CFontStore& fonts) {
  for (size_t i = 0; i < fonts.GetFontCount(); ++i) {
    CFont& font = *fonts.GetFontAt(i);
    if (font.IsCIDFont() || font.GetFontProgramFormat() == FontFormat::Type3) continue;
    if (!font.GetFontProgramFromDescriptor()) return true;
  }
  return false;
}

// Whether a reference of the signature of this transform method has the access permissions 1, which let no change
// pass.
bool ForbidsChanges(const CObjectPtr& signature, std::string_view method) {
  for (const CObjectPtr& reference : signature["Reference"].Elements()) {
    if (!reference["TransformMethod"].EqualsName(method)) continue;
    const CObjectPtr permissions = reference["TransformParams"]["P"];
    if (permissions.IsInteger() && permissions.GetIntegerValue() == 1) return true;
  }
  return false;
}

// An update of the copy would invalidate a certification that permits no change (ISO 32000-1, 12.8.2.2.2), or a
// signature whose field lock locks the document as well (ISO 32000-2, 12.8.2.4), as writers record "lock the document
// after signing".
bool ForbidsUpdates(CDocument& document) {
  if (ForbidsChanges(document.GetCatalog()["Perms"]["DocMDP"], "DocMDP")) return true;
  for (int i = 0; i < document.GetSignatureFieldCount(); ++i) {
    if (ForbidsChanges(document.GetSignatureField(i)["V"], "FieldMDP")) return true;
  }
  return false;
}

std::string_view GetLevelLetter(ConformanceLevel level) {
  return level == ConformanceLevel::A ? "A" : level == ConformanceLevel::U ? "U" : "B";
}

void ApplyReportSettings(CValidator& validator, const CConverterSettings& settings) {
  validator.SetReportDetails(settings.reportDetails);
  validator.SetReportSummary(settings.reportSummary);
}

}  // namespace

TConversionResult ConvertDocumentSafely(CConverter& converter, const ZEB::CStreamPtr& input,
                                        const CTextString& password, ZEB::CStreamPtr& output) {
  ZEB::CErrorHandler* handler = ZEB::GetErrorHandler(converter.GetErrorContext());
  // The log tells why the run stopped also where the clean-up throws, as where memory has run out, whose error then
  // follows.
  std::exception_ptr cleanupError;
  const auto cleanup = [&] {
    try {
      converter.Cleanup();
    } catch (...) {
      cleanupError = std::current_exception();
    }
  };
  const auto abortWith = [&](const ZEB::IError& error) {
    cleanup();
    converter.Log(PDF_M_PDFA_STOPMSG, ZEB::GetBoundedMessage(error));
    ZEB::ReportError(converter.GetErrorContext(), error);
  };
  try {
    const TConversionResult result = converter.Convert(input, password, output);
    converter.Cleanup();
    if (result == Success && handler) handler->SetLastCode(0);
    return result;
  } catch (const ZEB::IError& error) {
    abortWith(error);
  } catch (const std::bad_alloc&) {
    // Memory that the standard library could not get has run out as surely as the library's own: the file is not to
    // blame.
    abortWith(ZEB::GetOutOfMemoryError());
  } catch (...) {
    cleanup();
    converter.Log(PDF_M_PDFA_STOP);
    if (handler) {
      handler->SetLastCode(PDF_E_STOPPED);
      handler->SetAccumulatedMask(handler->GetAccumulatedMask() | PDF_E_STOPPED);
    }
  }
  if (cleanupError) std::rethrow_exception(cleanupError);
  return Aborted;
}

std::u16string GetOutputNameInLog(const ZEB::CStreamPtr& output) { return ChooseName({}, output, kUnnamedOutput); }

TConversionResult CConverter::Convert(const ZEB::CStreamPtr& input, const CTextString& password,
                                      ZEB::CStreamPtr& output) {
  if (!GetCompliance().isPdfA) throw ZEB::CError(PDF_E_INVCOMPLIANCE);
  const ZEB::CScopedValue inputName(m_inputName, ChooseName(m_inputName, input, u"input file"));
  const ZEB::CScopedValue outputName(m_outputName, ChooseName(m_outputName, output, kUnnamedOutput));
  m_conversionErrors = 0;
  m_events.Clear();
  m_upgradedFromLevelB = false;
  // The images remembered hold windows on the input, which stay open as long as they are remembered.
  m_completeImages = {};
  const ZEB::CScopeExit forgetImages([this] { m_completeImages = {}; });

  const TConversionResult result = AnalyzeAndConvert(MakeSeekable(input), password, output);
  if (result == Success) Log(PDF_M_PDFA_SUCCESS, ZEB::PathToDisplay(m_inputName));
  return result;
}

TConversionResult CConverter::AnalyzeAndConvert(const ZEB::CStreamPtr& input, const CTextString& password,
                                                ZEB::CStreamPtr& output) {
  ZEB::TraceInfo(kConverterComponent, "Start conversion of file %S.", ZEB::PathToDisplay(m_inputName));
  Log(PDF_M_PDFA_OPEN, ZEB::PathToDisplay(m_inputName));
  if (!OpenInput(input, password)) {
    // The output, which the caller delivers only when there is one, stays unwritten.
    Log(PDF_M_PDFA_OPENFAIL, ZEB::PathToDisplay(m_inputName));
    return InputUnreadable;
  }

  const bool conforms = ValidateInput(password);
  if (m_settings.analyzeOnly) return conforms ? Success : Fail(NotConforming, PDF_E_CONFORMANCE);
  // An upgrade to PDF/A-2 asks again, of the shorter strings of its part.
  if (const std::u16string* key = FindOversizedInfoEntry(GetCompliance())) {
    throw ZEB::CError(ZEB_E_INVARG, {{"argument", u"text of " + *key + u", longer than a string of PDF/A may be,"}});
  }
  // The analysis for the conversion also finds what a conforming file could carry better, such as structure that the
  // content does not mark. Only a file without any of that is copied as it stands.
  if (conforms && !m_validator->HasFindings() && !NeedsConversion()) {
    return WriteOutput(output, [&](ZEB::CStreamPtr& target) { return CopyUnchanged(input, target); });
  }

  if (IsPDFA1() && m_settings.allowUpgrade && m_validator->GetResults().upgradeHint) {
    Upgrade();
    return AnalyzeAndConvert(input, password, output);
  }
  if (ZEB::IsUsable(m_settings.toUnicodeFile) && !GetInput().UpdateToUnicode(m_settings.toUnicodeFile)) {
    ZEB::TraceError(kConverterComponent, "Failures occured during update of font encodings.");
  }
  SettleConformanceLevel();
  return WriteOutput(output, [&](ZEB::CStreamPtr& target) { return ConvertAndLinearize(target); });
}

bool CConverter::OpenInput(const ZEB::CStreamPtr& input, const CTextString& password) {
  m_validator = CreateValidator(GetInput());
  m_validator->SetStreamErrorTracking(true);
  m_validator->SetConverterMode(true);
  m_validator->SetCompleteImages(&m_completeImages);
  ApplyReportSettings(*m_validator, m_settings);

  // The log tells of the conversion, and of findings only as far as the reports are asked for.
  if (auto* handler = dynamic_cast<ZEB::CAPIErrorHandler*>(ZEB::GetErrorHandler(GetErrorContext()))) {
    handler->SetLogsErrors(false);
  }

  // A copy would keep the claim of a higher level, so that claim has to be true.
  const CCompliance& target = GetCompliance();
  const CCompliance claim =
      ReadClaimedCompliance(input, password, IsPDFA1() ? TCollectionView::InitialDocument : TCollectionView::Whole);
  const bool claimsMore = claim.part == target.part && claim.level > target.level;

  CFile& file = GetInputFile();
  file.SetFileName(m_inputName);
  file.AddListener(this);
  const ZEB::CScopeExit stopListening([&] { file.RemoveListener(this); });
  return m_validator->Analyze(input, password, claimsMore ? claim.code : target.code);
}

bool CConverter::ValidateInput(const CTextString& password) {
  Log(PDF_M_PDFA_ANALYZE, ZEB::PathToDisplay(m_inputName));
  const ZEB::ScopedCounter indentation(ZEB::GetErrorHandler(GetErrorContext()));
  const bool conforms = m_validator->Complete();
  if (IsPDFA1()) return conforms;
  m_embeddedFiles->ConvertEmbeddedFiles(password);
  return conforms && (IsPDFA3() || m_embeddedFiles->AreAllCarriedOver());
}

// Of an input that conforms.
bool CConverter::NeedsConversion() {
  return m_settings.convertAlways || HasReplacementMetadata() || GetLinearize() || OcrChangesDocument() ||
         !m_attachments->IsEmpty() || (IsPDFA2OrLater() && !m_embeddedFiles->AreAllUnchanged()) ||
         // The copy takes the caller's Info entries only through the update that signs it.
         (HasInfoEntries() && !GetSignature()) ||
         GetInput().GetWrapperFile() ||  // The bytes of the input are not those of the document that conforms.
         (m_settings.embedAllFonts && HasUnembeddedFont(GetInput().GetFontStore())) ||
         // Converting removes those signatures and reports it, where signing or stamping the copy would break them.
         ((GetSignature() || HasStamps()) && ForbidsUpdates(GetInput()));
}

// Whether the mode lets OCR add a text layer or remove one; a mode outside the four changes nothing.
bool CConverter::OcrChangesDocument() const {
  switch (GetOCRSettings().mode) {
    case TOCRMode::ImagesWithoutText:
    case TOCRMode::ReplaceText:
      return HasEngine();
    case TOCRMode::RemoveText:
      return true;
    case TOCRMode::DocumentsWithoutText:
      return HasEngine() && !m_validator->GetResults().hasUnicodeText;
  }
  return false;
}

// The caller's files, invoice and signature stay for the second attempt, and so do the events.
void CConverter::Upgrade() {
  Log(PDF_M_PDFA_UPGRADE);
  m_upgradedFromLevelB = GetCompliance().level == ConformanceLevel::B;
  m_settings.compliance = GetCompliance().level == ConformanceLevel::A ? ePDFA2a : ePDFA2u;
  ReleaseInput();
}

void CConverter::SettleConformanceLevel() {
  CCompliance& target = m_settings.compliance;
  if (target.level == ConformanceLevel::B) return;
  const CLevelVerdicts verdicts = CheckTagging(*this, m_validator->GetResults().documentFlags);
  // The level u that an upgrade gives a caller who asked for level b may fall back to b, which is no lower than asked.
  const bool mayLower = m_settings.allowDowngrade || m_upgradedFromLevelB;
  if (const CCompliance reachable = Downgrade(target, verdicts); mayLower && reachable != target) {
    target = reachable;
    Log(PDF_M_PDFA_DOWNGRADE, GetLevelLetter(target.level));
  }
  CheckConformanceRequirements(target, verdicts);
}

// Writing, signing and the post-analysis all read back what was written, so a pipe gets the file when it is finished.
TConversionResult CConverter::WriteOutput(ZEB::CStreamPtr& output, const TOutputWriter& write) {
  const bool isPipe = ZEB::IsUsable(output) && !output->IsSeekable();
  ZEB::CStreamPtr staged = isPipe ? CreateScratchStream() : nullptr;
  ZEB::CStreamPtr& target = isPipe ? staged : output;

  if (const TConversionResult result = write(target); result != Success) return result;
  Cleanup();
  if (isPipe && !ZEB::CopyAll(staged, output)) return FailToCreateOutput();
  return JudgeOutput(target);
}

TConversionResult CConverter::CopyUnchanged(const ZEB::CStreamPtr& input, ZEB::CStreamPtr& output) {
  const bool needsUpdate = GetSignature() || HasStamps();
  if (!output && !needsUpdate) {
    output = input;
    return Success;
  }
  if (!output) output = CreateScratchStream();
  Log(PDF_M_PDFA_COPY, ZEB::PathToDisplay(m_inputName));
  if (!output->IsValid() || !output->Reset() || !ZEB::CopyAll(input, output)) return FailToCreateOutput();
  return needsUpdate ? UpdateCopy(output) : Success;
}

// Stamps and signs the copy in an incremental update.
TConversionResult CConverter::UpdateCopy(const ZEB::CStreamPtr& output) {
  CDocument& document = GetOutput();
  document.SetOpenInitialDocument(IsPDFA1());
  GetOutputFile().SetFileName(m_outputName);
  if (!document.LoadParts(output, {}, FileAccess::Writable)) return Aborted;
  ResetObjectMap();
  document.SetCompliance(GetInput().GetComplianceCode());

  if (HasStamps()) {
    if (!StartStamping(TStampMode::InPlace)) return Aborted;
    StampAllPages();
    RecordStamps();
  }
  if (GetSignature() && !SignDocument(TSignedOutput::UnchangedCopy)) return Aborted;
  return document.Close() ? Success : Aborted;
}

TConversionResult CConverter::ConvertAndLinearize(ZEB::CStreamPtr& output) {
  if (!output) output = CreateScratchStream();
  if (!GetLinearize()) return ConvertDocument(output);

  // The linearizing writer reads the plain file while it writes the output.
  const ZEB::CStreamPtr plain = output->IsValid() ? CreateScratchStream() : output;
  if (const TConversionResult result = ConvertDocument(plain); result != Success) return result;
  // The signature reads the input's revocation data, so the input stays open until it is made.
  const bool isSigned = HasPendingSignature();
  if (!isSigned) Cleanup();
  if (!Linearize(plain, output)) throw ZEB::CError(PDF_E_LINEARIZATION);
  if (!isSigned) return Success;
  if (SignLinearizedOutput(output)) {
    Cleanup();
    return Success;
  }
  Log(PDF_M_PDFA_SIGERROR, GetLastErrorMessage());
  return Aborted;
}

TConversionResult CConverter::JudgeOutput(const ZEB::CStreamPtr& output) {
  if (m_conversionErrors != 0) Log(PDF_M_PDFA_ERRORS);
  for (const auto& [category, messageCode] : GetCategoryLines()) {
    if (m_conversionErrors & category) Log(messageCode, m_settings.GetLogMark(category));
  }

  if (m_settings.postAnalyze) {
    Log(PDF_M_PDFA_PA, ZEB::PathToDisplay(m_outputName));
    const bool conforms = ValidateOutput(output);
    Log(conforms ? PDF_M_PDFA_PASUCCESS : PDF_M_PDFA_PAFAIL, ZEB::PathToDisplay(m_outputName));
    if (!conforms) return Fail(PostAnalysisFailed, PDF_E_POSTANALYSIS);
  }

  if ((m_conversionErrors & m_settings.conversionErrorMask) == 0) return Success;
  Log(PDF_M_PDFA_ERROR, ZEB::PathToDisplay(m_outputName));
  return Fail(ConversionErrors, PDF_E_CONVERSION);
}

bool CConverter::ValidateOutput(const ZEB::CStreamPtr& output) {
  const ZEB::ScopedCounter indentation(ZEB::GetErrorHandler(GetErrorContext()));
  CDocument document(GetErrorContext());
  document.GetFile()->SetFileName(m_outputName);
  CValidator validator(document);
  validator.SetCompleteImages(&m_completeImages);
  ApplyReportSettings(validator, m_settings);
  return validator.Analyze(output, {}, GetCompliance().code) && validator.Complete();
}

TConversionResult CConverter::Fail(TConversionResult result, uint32_t errorCode) {
  ZEB::ReportError(GetErrorContext(), errorCode);
  return result;
}

TConversionResult CConverter::FailToCreateOutput() {
  Log(PDF_M_PDFA_CREATEFAIL, ZEB::PathToDisplay(m_outputName));
  return Fail(OutputUnwritable, PDF_E_FILECREATE);
}

}  // namespace PDF
