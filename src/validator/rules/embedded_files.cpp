// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <optional>

#include "base/trace.h"
#include "base/unicode.h"
#include "pdf/document/document.h"
#include "pdf/document/files/file_spec.h"
#include "pdf/objects/conversions.h"
#include "pdf/objects/crypt/security_handler.h"
#include "streams/file_stream.h"
#include "streams/memory_stream.h"
#include "validator/object_reading.h"
#include "validator/validator.h"
#include "xmp/schema/value_syntax.h"

namespace PDF {
namespace {

using namespace Keys;

constexpr CKeyRule kFileSpecificationKeys[] = {
    {"Type", Name, Is("Filespec")},
    {"FS", Name},
    {"F", String},
    {"UF", String, Since(ePDF17)},
    {"DOS", String | NotRecommended},
    {"Mac", String | NotRecommended},
    {"Unix", String | NotRecommended},
    {"EF", Dictionary, Since(ePDF13)},
    {"RF", Dictionary, Since(ePDF13)},
    {"Desc", String, Since(ePDF16)},
    {"CI", Dictionary | Indirect, Since(ePDF17)},
    {"Thumb", Stream},
};

constexpr CKeyRule kEmbeddedFileKeys[] = {
    {"Type", Name, Is("EmbeddedFile")},
    {"Subtype", Name},
    {"Params", Dictionary},
};

constexpr std::string_view kByteFileNameKeys[] = {"F", "DOS", "Mac", "Unix"};

constexpr int kMaxEmbeddingDepth = 16;
// Within one attachment. Copies of a file compress to almost nothing, so their number can multiply at every level.
constexpr int kMaxNestedFiles = 4096;

bool IsFileNameKey(std::string_view key) {
  return key == "UF" || std::ranges::find(kByteFileNameKeys, key) != std::end(kByteFileNameKeys);
}

// ISO 32000-1, Annex E: a registered prefix of four characters and an underscore.
bool IsSecondClassName(std::string_view name) { return name.size() > 4 && name[4] == '_'; }

bool IsValidRelationship(const CObjectPtr& value) {
  return value.EqualsAnyName({"Source", "Data", "Alternative", "Supplement", "Unspecified"}) ||
         IsSecondClassName(value.GetName());
}

ZEB::CStreamPtr CreateBuffer(bool inMemory) {
  if (inMemory) return ZEB::MakeObject<ZEB::CMemoryStream>();
  return ZEB::MakeObject<ZEB::CTempFileStream>();
}

}  // namespace

void CValidator::CheckEmbeddedFiles(const CObjectPtr& root) {
  const CStaticContextDescription context(m_contexts, "embedded files");
  if (m_compliance.part == 1 && (IsPresent(root) || GetDocument().GetWrapperFile())) {
    return Report(PDF_W_EMBFILES, TIssue::ExternalContent);
  }

  CTreeLevels levels;
  EnterEmbeddedFilesNode(root, levels);
  while (!levels.IsEmpty()) {
    if (const std::optional<CObjectPtr> kid = levels.TakeNextKid()) {
      EnterEmbeddedFilesNode(*kid, levels);
    } else {
      levels.Leave();
    }
  }
}

void CValidator::EnterEmbeddedFilesNode(const CObjectPtr& node, CTreeLevels& levels) {
  if (const CObjectPtr kids = node["Kids"]; IsPresent(kids)) {
    if (levels.IsOnPath(node)) return ReportCycle("Kids");
    if (m_memory.embeddedFileNodes.Descend(node, kids)) levels.Enter(node, GetElements(kids));
  } else if (const CObjectPtr names = node["Names"]; m_memory.embeddedFileNodes.Descend(node, names)) {
    for (int i = 1; i < names.GetSize(); i += 2) CheckFileSpecification(names[i], TListedInNameTree::Yes);
  }
}

// ISO 19005-3, Annex E.
void CValidator::CheckAssociatedFiles(const CObjectPtr& files) {
  if (!IsPresent(files)) return;
  // A file specification given alone is one of a list, as the conversion writes it, so that its files are examined.
  const bool isFileSpecification = files.IsDictionary() && (files["Type"].EqualsName("Filespec") || files.Has("EF"));
  const CObjectPtr list = isFileSpecification ? MakeArray({files}) : files;
  if (m_compliance.part != 3) {
    Report(PDF_I_KEYIGNORED, TIssue::PdfReference, {{"key", "AF"}});
    // The sweep of unvisited objects would not meet a file specification written into the list.
    if (ChecksFileSpecificationsOutsideTheWalk()) {
      for (const CObjectPtr& file : list.Elements()) CheckFileSpecification(file);
    }
    return;
  }
  if (!files.IsArray()) Report(PDF_E_VALTYPE, TIssue::PdfReference, {{"key", "associated files"}, {"type", "array"}});
  for (const CObjectPtr& file : list.Elements()) {
    CheckFileSpecification(file);
    MarkObject(file.GetObjNumber(), TObjectMark::AssociatedFile);
  }
}

// ISO 19005-1, 6.1.11, and ISO 19005-2 and ISO 19005-3, 6.8: what a file specification may embed holds for every one
// of the file, also one that nothing refers to or that only a key unknown to the part names, such as AF. In part 1 a
// tree of embedded files is refused as a whole already. A file that claims no conformance is written anew, without
// what nothing shows, so its embedded files are left to the walk.
bool CValidator::ChecksFileSpecificationsOutsideTheWalk() {
  if (m_compliance.part == 1) return !IsPresent(GetDocument().GetFile()->GetRoot()["Names"]["EmbeddedFiles"]);
  return GetDocument().GetPDFAIdentification().isPdfA;
}

// A file specification that embeds a file (an EF of another kind embeds nothing) and has not been checked yet.
bool CValidator::IsUncheckedFileSpecification(const CObjectPtr& value) const {
  return value.IsDictionary() && value["EF"].IsDictionary() && !m_memory.fileSpecifications.Contains(value);
}

void CValidator::CheckFilesAreAssociated() {
  for (const auto& [file, unused] : m_memory.fileSpecifications) {
    if (TestObjectFlags(file.GetObjNumber(), TObjectMark::AssociatedFile)) continue;
    Report(PDF_W_NOAFREF, TIssue::PdfReference, file.GetObjNumber(),
           {{"name", CFileSpec(file).GetFileName().value_or(CFileSpec(file).GetDisplayName())}});
  }
}

void CValidator::CheckFileSpecification(const CObjectPtr& specification, TListedInNameTree listed) {
  if (!IsPresent(specification) || specification.IsString()) return;
  if (!specification.IsDictionary()) {
    return Report(PDF_E_VALTYPE, TIssue::PdfReference,
                  {{"key", "file specification"}, {"type", "string or dictionary"}});
  }
  const CObjectNumberGuard guard(m_objectNumber, specification);
  const CStaticContextDescription context(m_contexts, "file specification");
  CheckKeys(kFileSpecificationKeys, specification);
  if (std::ranges::none_of(kByteFileNameKeys, [&](std::string_view key) { return specification[key].IsString(); })) {
    Report(PDF_E_KEYREQ, TIssue::PdfReference, {{"key", "F"}});
  }
  if (const CObjectPtr thumbnail = specification["Thumb"]; IsPresent(thumbnail)) {
    const CObjectNumberGuard thumbnailGuard(m_objectNumber, thumbnail);
    CheckImage(thumbnail, TImageRole::Thumbnail);
  }
  m_memory.fileSpecifications.Insert(specification, {});

  CheckFileSpecificationEntries(specification);
  CheckFileSpecificationStreams(specification);
  if (listed == TListedInNameTree::Yes && !IsPresent(specification["Desc"])) {
    Report(PDF_I_KEYRECOMM, TIssue::PdfReference, {{"key", "Desc"}});
  }

  if (m_compliance.part != 3) return;
  const CObjectPtr relationship = specification["AFRelationship"];
  if (!IsPresent(relationship)) {
    Report(PDF_W_KEYREQ, TIssue::PdfReference, {{"key", "AFRelationship"}});
  } else if (!IsValidRelationship(relationship)) {
    // ISO 19005-3, 6.8: the relationship is a name. Readers of PDF/A-3 take any name for it; the converter still
    // writes a known one in place of an unknown name.
    const bool isName = relationship.IsName();
    Report(isName ? SVAL_E_VALREQ : PDF_E_VALREQ, TIssue::PdfReference,
           {{"key", "AFRelationship"},
            {"v1", isName ? ZEB::AnsiToWide(relationship.GetName()) : relationship.GetText()},
            {"v2", "one of the predefined values or a second class name"}});
  }
}

void CValidator::CheckFileSpecificationEntries(const CObjectPtr& specification) {
  const bool hasEmbeddedFiles = IsPresent(specification["EF"]);
  if (hasEmbeddedFiles || IsPresent(specification["RF"])) {
    if (!IsPresent(specification["Type"])) Report(PDF_E_KEYREQ, TIssue::PdfReference, {{"key", "Type"}});
    if (!specification.IsIndirect()) {
      Report(PDF_E_VALIND, TIssue::PdfReference, {{"key", "file specification dictionary"}});
    }
    if (!hasEmbeddedFiles) Report(PDF_E_KEYREQ, TIssue::PdfReference, {{"key", "EF"}});
  }
  if (m_compliance.part == 1) ReportIfPresent(specification, "EF", TIssue::EmbeddedContent);
  if (m_compliance.part < 2) return;
  for (const std::string_view key : {"F", "UF"}) {
    if (!specification[key].IsString()) Report(PDF_W_KEYREQ, TIssue::PdfReference, {{"key", key}});
  }
}

void CValidator::CheckFileSpecificationStreams(const CObjectPtr& specification) {
  const CObjectPtr embedded = specification["EF"];
  for (const auto& [key, stream] : embedded.Entries()) {
    if (IsFileNameKey(key)) {
      const bool prefersUnicode = key == "F" && IsPresent(specification["UF"]);
      // Without a text of its own, the file goes by the name that its file specification gives.
      const CObjectPtr name = specification[prefersUnicode ? "UF" : key];
      CheckEmbeddedFileStream(stream, name.IsString() || name.IsName() ? ReadFileSpecText(name)
                                                                       : CFileSpec(specification).GetDisplayName());
    } else {
      Report(PDF_I_KEYIGNORED, TIssue::PdfReference, {{"key", key}});
    }
  }
  for (const auto& [key, related] : specification["RF"].Entries()) {
    if (!IsPresent(embedded[key])) Report(PDF_E_KEYREQ, TIssue::PdfReference, {{"key", key}});
    for (int i = 0; i + 1 < related.GetSize(); i += 2) CheckEmbeddedFileStream(related[i + 1], related[i].GetText());
  }
}

void CValidator::CheckEmbeddedFileStream(const CObjectPtr& stream, std::u16string_view name) {
  TakeAsEmbeddedFile(stream);
  const CObjectNumberGuard guard(m_objectNumber, stream);
  const CStaticContextDescription context(m_contexts, "embedded file");
  CheckKeys(kEmbeddedFileKeys, stream);
  MarkObject(stream.GetObjNumber(), TObjectMark::Examined);
  // The metadata of a file is that of an object (ISO 19005-2, 6.6.2.1), which the output keeps with the file.
  if (const CObjectPtr metadata = stream["Metadata"]; IsPresent(metadata)) OnMetadataStream(metadata);

  if (m_compliance.part == 3) {
    if (!IsPresent(stream["Params"])) {
      Report(PDF_I_KEYRECOMM, TIssue::PdfReference, {{"key", "Params"}});
    } else if (!ReadDate(stream["Params"]["ModDate"]).IsSet()) {
      Report(PDF_W_KEYREQ, TIssue::PdfReference, {{"key", "ModDate"}});
    }
    // ISO 19005-3, 6.8: the Subtype names the file's MIME type.
    const CObjectPtr subtype = stream["Subtype"];
    if (!subtype.IsName() || !XMP::IsMimeType(ZEB::AnsiToWide(subtype.GetName()))) {
      Report(PDF_W_KEYREQ, TIssue::PdfReference, {{"key", "Subtype"}});
    }
  }
  OnEmbeddedFile(stream, name);
}

bool CValidator::OnEmbeddedFile(const CObjectPtr& stream, std::u16string_view name) {
  if (TestObjectFlags(stream.GetObjNumber(), TObjectMark::EmbeddedFileValidated)) return true;
  MarkObject(stream.GetObjNumber(), TObjectMark::EmbeddedFileValidated);

  const ZEB::CStreamPtr data = stream.GetDecodedStream();
  if (!ZEB::IsUsable(data)) {
    Report(PDF_W_EFPDF, TIssue::EmbeddedContent, {{"name", name}});
    return true;
  }
  // Only part 2 cares what the file holds (ISO 19005-2, 6.8).
  const ZEB::CStreamPtr copy = m_compliance.part == 2 ? CreateBuffer(m_switches.embeddedFilesInMemory) : nullptr;
  if (!(copy ? ZEB::CopyAll(data, copy) : ReadAndDiscard(data))) {
    ZEB::TraceError(kValidatorComponent, "Failed to read embedded file stream.");
    Report(PDF_E_FILEOPEN, TIssue::EmbeddedContent);
    return false;
  }
  if (copy) CheckEmbeddedPdf(copy, name);
  return true;
}

void CValidator::CheckEmbeddedPdf(const ZEB::CStreamPtr& data, std::u16string_view name) {
  const std::optional<CCompliance> claim = ReadClaim(data, {});
  if (!claim) return Report(PDF_W_EFPDF, TIssue::EmbeddedContent, {{"name", name}});
  const TPDFCompliance compliance = claim->part == 1 || claim->part == 2 ? claim->code : ePDFA2b;
  if (!ValidateEmbeddedPdf(data, name, compliance)) Report(PDF_W_EFPDFA, TIssue::EmbeddedContent, {{"name", name}});
}

bool CValidator::ValidateEmbeddedPdf(const ZEB::CStreamPtr& data, std::u16string_view name, TPDFCompliance compliance) {
  int freshBudget = kMaxNestedFiles;
  int& budget = m_embedding.budget ? *m_embedding.budget : freshBudget;
  if (m_embedding.depth >= kMaxEmbeddingDepth || budget == 0) return false;
  --budget;

  ZEB::CErrorHandler handler;
  CDocument document(&handler);
  document.GetFile()->SetFileName(name.empty() ? ZEB::FormatW(u"embedded file %d", m_objectNumber) : name);
  CValidator nested(document);
  nested.m_embedding = {m_embedding.depth + 1, &budget};
  nested.m_switches.recordDetails = m_switches.recordDetails;
  nested.SetEmbeddedFilesInMemory(m_switches.embeddedFilesInMemory);

  const bool opened = nested.Analyze(data, {}, compliance);
  nested.SetStopOnFirstFinding(m_switches.stopOnFirstFinding);
  const bool conforms = opened && nested.Complete();

  nested.m_observer.SetSortOrder(CErrorRecorder::SortOrder::ByArrival);
  m_observer.AppendFrom(nested.m_observer);
  return conforms && !nested.HasFindings();
}

}  // namespace PDF
