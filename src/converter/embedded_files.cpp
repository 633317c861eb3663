// SPDX-License-Identifier: Apache-2.0
#include "converter/embedded_files.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/error_handler.h"
#include "base/unicode.h"
#include "base/walk_guards.h"
#include "converter/attachments.h"
#include "converter/conversion_streams.h"
#include "converter/file_converter.h"
#include "pdf/document/files/file_spec.h"
#include "pdf/objects/conversions.h"
#include "streams/filters/flate.h"
#include "streams/filters/flate_error.h"
#include "streams/memory_stream.h"
#include "xmp/schema/value_syntax.h"

namespace PDF {
namespace {

using TFate = CEmbeddedFileRecord::TFate;

constexpr std::string_view kPdfMimeType = "application/pdf";
constexpr std::string_view kUnknownMimeType = "application/octet-stream";

constexpr int kMaxNestingDepth = 16;
// Converted files wait for the copy. The small ones do so in memory, lest a large collection use up the descriptors.
constexpr int64_t kMaxSizeInMemory = 256 << 10;

bool IsOfUnknownType(std::string_view mimeType) {
  return mimeType.empty() || ZEB::EqualsIgnoreCase(mimeType, kUnknownMimeType);
}

// ISO 19005-2, 6.1.2 puts the header of a PDF/A file at its first byte. A file of no known type is taken for a PDF
// file only when its data begin so, lest an archive or a message that holds a PDF file be written as that file alone;
// any other is known for no PDF file without being read through.
bool BeginsAsPDF(const ZEB::CStreamPtr& data) {
  constexpr std::string_view kHeader = "%PDF-";
  std::array<uint8_t, kHeader.size()> start{};
  return ZEB::IsUsable(data) && data->ReadBlock(start) == start.size() && std::ranges::equal(start, kHeader);
}

bool IsTakenForPDF(std::string_view mimeType, std::u16string_view fileName) {
  if (!IsOfUnknownType(mimeType)) return ZEB::EqualsIgnoreCase(mimeType, kPdfMimeType);
  const size_t dot = fileName.rfind(u'.');
  return dot != fileName.npos && ZEB::EqualsIgnoreCase(fileName.substr(dot + 1), u"pdf");
}

// ISO 19005-3, 6.8: the Subtype is a MIME type, and "application/octet-stream" where the type is not known.
CObjectPtr MakeSubtype(const CEmbeddedFileRecord& record) {
  const CObjectPtr subtype = record.source["Subtype"];
  if (record.isPDF) return MakeName(kPdfMimeType);
  const std::u16string type = subtype.IsString() ? subtype.GetText() : ZEB::AnsiToWide(subtype.GetName());
  return XMP::IsMimeType(type) ? MakeName(type) : MakeName(kUnknownMimeType);
}

// A file keeps the level that it claims, if the outer document may contain that.
CCompliance ChooseNestedTarget(const CCompliance& claim, const CCompliance& outer) {
  return claim.isPdfA && claim.part <= outer.part ? claim : outer;
}

ZEB::CStreamPtr MoveToMemoryIfSmall(ZEB::CStreamPtr data) {
  if (data->GetLength() > kMaxSizeInMemory) return data;
  const ZEB::CStreamPtr copy = ZEB::MakeObject<ZEB::CMemoryStream>();
  return ZEB::CopyAll(data, copy) ? copy : data;
}

// Walks the dictionaries that `root` leads to through arrays and through the values that `next` adds for each
// dictionary, each indirect object once: none that `visited` holds already.
template <typename TNext>
void WalkDictionaries(const CObjectPtr& root, ZEB::CVisitedSet<int>& visited, TNext next) {
  for (std::vector<CObjectPtr> pending = {root}; !pending.empty();) {
    const CObjectPtr node = std::move(pending.back());
    pending.pop_back();
    if (node.IsIndirect() && !visited.Visit(node.GetObjNumber())) continue;
    if (node.IsArray()) {
      for (int i = node.GetSize(); i-- > 0;) pending.push_back(node[i]);
    } else if (node.IsDictionary()) {
      next(node, pending);
    }
  }
}

// Calls `visit` for each element of the structure tree below `root`, each once. Marked-content and object references
// end the walk; every other dictionary that K leads to is an element.
template <typename TVisit>
void ForEachStructureElement(const CObjectPtr& root, TVisit visit) {
  ZEB::CVisitedSet<int> visited;
  WalkDictionaries(root, visited, [&](const CObjectPtr& node, std::vector<CObjectPtr>& pending) {
    if (node["Type"].EqualsAnyName({"MCR", "OBJR"})) return;
    if (node != root) visit(node);
    pending.push_back(node["K"]);
  });
}

}  // namespace

bool CEmbeddedFileConverter::Record(const CObjectPtr& stream, std::u16string_view fileName) {
  // Only a stream holds a file; the copy reports the loss of any other value that stands in its place.
  if (!stream.IsStream() || Find(stream)) return false;
  m_records[stream.GetObjNumber()] = {.source = stream,
                                      .fileName = std::u16string(fileName),
                                      .isPDF = IsTakenForPDF(stream["Subtype"].GetName(), fileName)};
  return true;
}

void CEmbeddedFileConverter::ConvertEmbeddedFiles(const CTextString& password) {
  for (auto& [number, record] : m_records) {
    const CStaticContextDescription where(m_converter.GetContextStack(), "embedded file");
    const ZEB::ScopedCounter indentation(ZEB::GetErrorHandler(m_converter.GetErrorContext()));
    m_converter.Log(PDF_M_PDFA_EF, record.fileName);
    ConvertEmbeddedFile(record, password);
  }
}

void CEmbeddedFileConverter::ConvertEmbeddedFile(CEmbeddedFileRecord& record, const CTextString& password) {
  if (m_converter.IsPDFA3() && !(record.isPDF && m_converter.GetSettings().tryConvertEmbPDF)) {
    if (!m_converter.GetAttachments().ClashesWithInvoice(record.fileName)) return Keep(record);
    return Remove(record, "copied", u"Potential conflicts with newly added invoice.");
  }
  // ISO 19005-2, 6.8 allows a file for what it is, whatever its name: one whose type is not known is a PDF file when
  // its data begin and open as one.
  const auto notPDF = [&] { return Remove(record, "converted to PDF/A", u"It is not a PDF file."); };
  if (!record.isPDF &&
      !(IsOfUnknownType(record.source["Subtype"].GetName()) && BeginsAsPDF(record.source.GetDecodedStream()))) {
    return notPDF();
  }

  const ZEB::CStreamPtr data = CopyToScratchStream(record.source.GetDecodedStream());
  const auto convert = [&](const CCompliance& claim, const CTextString& filePassword) {
    record.isPDF = true;
    ConvertEmbeddedPDF(record, data, claim, filePassword);
  };
  const CCompliance claim = ReadClaimedCompliance(data, password, TCollectionView::Whole);
  if (claim.code != ePDFUnk) return convert(claim, password);
  // The password of the document need not be that of a file embedded in it, which may open without one, as it would
  // if the document were not encrypted.
  if (const CTextString none; !password.empty()) {
    const CCompliance openClaim = ReadClaimedCompliance(data, none, TCollectionView::Whole);
    if (openClaim.code != ePDFUnk) return convert(openClaim, none);
  }
  if (!record.isPDF) return notPDF();
  m_converter.Log(PDF_M_PDFA_OPENFAIL, record.fileName);
  KeepIfAllowed(record, "read", u"Invalid stream.");
}

void CEmbeddedFileConverter::ConvertEmbeddedPDF(CEmbeddedFileRecord& record, const ZEB::CStreamPtr& data,
                                                const CCompliance& claim, const CTextString& password) {
  const auto nested = std::make_unique<CFileConverter>(m_converter.GetErrorContext());
  nested->NestIn(m_converter, ChooseNestedTarget(claim, m_converter.GetCompliance()), record.fileName);
  const auto fail = [&](std::u16string_view reason) {
    KeepIfAllowed(record, "converted to " + std::string(nested->GetCompliance().GetName()), reason);
  };
  if (nested->GetNestingDepth() > kMaxNestingDepth) return fail(u"Embedded files are nested too deeply.");

  ZEB::CStreamPtr converted;
  const TConversionResult result = ConvertDocumentSafely(*nested, data, password, converted);
  // Memory that ran out says nothing of the file: it ends this conversion too, which would otherwise remove the file as
  // one that cannot be converted.
  const ZEB::CErrorHandler* handler = ZEB::GetErrorHandler(m_converter.GetErrorContext());
  if (result == TConversionResult::Aborted && handler && handler->GetLastCode() == ZEB_ERROR_MEMORY_ALLOCATE) {
    ZEB::GetOutOfMemoryError().Throw();
  }
  // PDF/A-3 can hold the original, which is better than a lossy conversion unless it falsely claims to be PDF/A.
  const bool acceptsLoss = !m_converter.IsPDFA3() || claim.isPdfA;
  if (result != TConversionResult::Success && !(result == TConversionResult::ConversionErrors && acceptsLoss)) {
    return fail(m_converter.GetLastErrorMessage());
  }

  m_converter.MergeNestedResults(*nested);
  if (!converted || converted == data) return Keep(record);
  record.fate = TFate::Converted;
  record.convertedData = MoveToMemoryIfSmall(std::move(converted));
  m_converter.ReportEvent(PDF_M_PDFA_EVNT_EFCONVERT,
                          {{"file", record.fileName}, {"cf", nested->GetCompliance().GetName()}});
}

// Data that cannot be read at all, such as those of an unknown filter or of embedded files that stay closed without
// their password, are a lost file, which the output does not hold as an empty one.
void CEmbeddedFileConverter::Keep(CEmbeddedFileRecord& record) {
  if (!ZEB::IsUsable(record.source.GetDecodedStream())) return Remove(record, "read", u"Invalid stream.");
  record.fate = TFate::Unchanged;
  m_converter.ReportEvent(PDF_M_PDFA_EVNT_EFCOPY, {{"file", record.fileName}});
}

void CEmbeddedFileConverter::KeepIfAllowed(CEmbeddedFileRecord& record, std::string_view failedOperation,
                                           std::u16string_view reason) {
  if (m_converter.IsPDFA3()) return Keep(record);
  Remove(record, failedOperation, reason);
}

void CEmbeddedFileConverter::Remove(const CEmbeddedFileRecord& record, std::string_view failedOperation,
                                    std::u16string_view reason) {
  m_converter.ReportEvent(PDF_M_PDFA_EVNT_EFCONVERTERR,
                          {{"file", record.fileName}, {"op", failedOperation}, {"error", reason}});
}

bool CEmbeddedFileConverter::AreAllCarriedOver() const {
  return std::all_of(m_records.begin(), m_records.end(),
                     [](const auto& entry) { return entry.second.IsCarriedOver(); });
}

bool CEmbeddedFileConverter::AreAllUnchanged() const {
  return std::all_of(m_records.begin(), m_records.end(),
                     [](const auto& entry) { return entry.second.fate == TFate::Unchanged; });
}

CEmbeddedFileRecord* CEmbeddedFileConverter::Find(const CObjectPtr& stream) {
  return m_records.Find(stream.GetObjNumber());
}

bool CEmbeddedFileConverter::IsEmbeddedFileRemoved(const CObjectPtr& fileSpec) const {
  if (!fileSpec.IsDictionary()) return false;
  bool hasStreams = false;
  for (const std::string_view key : {"EF", "RF"}) {
    for (const auto& [platform, stream] : fileSpec[key].Entries()) {
      if (!stream.IsStream()) continue;
      const CEmbeddedFileRecord* record = m_records.Find(stream.GetObjNumber());
      if (record && record->IsCarriedOver()) return false;
      hasStreams = true;
    }
  }
  return hasStreams;
}

bool CEmbeddedFileConverter::IsKeptOrReported(const CObjectPtr& stream, bool isCopyDone) {
  const int number = stream.GetObjNumber();
  if (m_reportedUnkept.contains(number) || m_reportedRemoved.contains(number)) return true;
  // The examination of the files reports each one that it does not carry over; for PDF/A-1 it examines none.
  const CEmbeddedFileRecord* record = Find(stream);
  if (!record || m_converter.IsPDFA1()) return false;
  // A file that is carried over may still be written through another file specification until the copy is done.
  return !record->IsCarriedOver() || record->outputStream || !isCopyDone;
}

void CEmbeddedFileConverter::ReportLostFiles(const CObjectPtr& files, bool isCopyDone) {
  const CObjectPtr list = files.IsArray() ? files.Resolve() : MakeArray({files});
  for (const CObjectPtr& fileSpec : list.Elements()) {
    if (!fileSpec.IsDictionary()) continue;
    bool isLost = false;
    for (const auto& [key, stream] : fileSpec["EF"].Entries()) {
      if (!stream.IsStream()) continue;
      if (!IsKeptOrReported(stream, isCopyDone)) {
        isLost |= m_reportedUnkept.insert(stream.GetObjNumber()).second;
      } else if (!IsKeptOrReported(stream, true)) {
        // Carried over, but only another file specification can still write it: if none does, it is lost.
        ReportUnlessWritten(fileSpec, stream);
      }
    }
    if (isLost) ReportLoss(fileSpec);
  }
}

void CEmbeddedFileConverter::ReportLoss(const CObjectPtr& fileSpec) {
  m_converter.ReportEvent(PDF_M_PDFA_EVNT_EFREMOVE, {{"file", CFileSpec(fileSpec).GetDisplayName()}});
}

void CEmbeddedFileConverter::ReportUnwrittenFiles() {
  for (const auto& [fileSpec, stream] : std::exchange(m_unlessWritten, {})) {
    if (!IsKeptOrReported(stream, true) && m_reportedUnkept.insert(stream.GetObjNumber()).second) ReportLoss(fileSpec);
  }
}

void CEmbeddedFileConverter::ReportLostFiles(const CObjectPtr& files) { ReportLostFiles(files, false); }

void CEmbeddedFileConverter::ReportFilesOfRemovedHolder(const CObjectPtr& holder) {
  ReportFilesOfRemovedHolder(holder, false);
}

void CEmbeddedFileConverter::ReportFilesOfRemovedHolder(const CObjectPtr& holder, bool isCopyDone) {
  constexpr std::string_view kWaysOut[] = {"Parent", "P", "Pg"};
  // What one walk has been through need not be walked again, as the files that it met stay reported or kept until the
  // copy is done, and after it: the actions of a form may each name all its fields.
  WalkDictionaries(holder, isCopyDone ? m_walkedAfterCopy : m_walkedHolders,
                   [&](const CObjectPtr& node, std::vector<CObjectPtr>& pending) {
                     if (node["Type"].EqualsAnyName({"Page", "Pages", "Catalog"})) return;
                     if (node.Has("EF")) return ReportLostFiles(node, isCopyDone);
                     for (const auto& [key, value] : node.Entries()) {
                       if (!std::ranges::count(kWaysOut, key)) pending.push_back(value);
                     }
                   });
}

void CEmbeddedFileConverter::ReportFilesOfUnusedResources(const CObjectPtr& resources) {
  // Each resource of a dictionary that is met again has been taken or walked already.
  if (resources.IsIndirect() && !m_walkedHolders.Visit(resources.GetObjNumber())) return;
  CFile& output = m_converter.GetOutputFile();
  for (const auto& [category, named] : resources.Entries()) {
    for (const auto& [name, resource] : named.Entries()) {
      if (!resource.IsIndirect() || !output.FindMappedObject(&m_converter.GetInputFile(), resource.GetObjNumber())) {
        ReportFilesOfRemovedHolder(resource);
      }
    }
  }
}

bool CEmbeddedFileConverter::ListsFileSpecifications(const CObjectPtr& files) {
  const CObjectPtr list = files.IsArray() ? files.Resolve() : MakeArray({files});
  return std::ranges::any_of(list.Elements(), IsFileSpecification);
}

bool CEmbeddedFileConverter::IsFileSpecification(const CObjectPtr& object) {
  // An EF of another kind embeds nothing, and a dictionary of a writer's own may have one.
  return object.IsDictionary() && (object["Type"].EqualsName("Filespec") || object["EF"].IsDictionary());
}

void CEmbeddedFileConverter::ReportFilesOfRemovedStructure(const CObjectPtr& root) {
  ForEachStructureElement(root, [&](const CObjectPtr& element) { ReportLostFiles(element["AF"], true); });
}

void CEmbeddedFileConverter::AssociateFilesOfRemovedStructure(const CObjectPtr& root, const CObjectPtr& document) {
  CFile& output = m_converter.GetOutputFile();
  const auto findCopy = [&](const CObjectPtr& object) {
    return object.IsIndirect() ? output.FindMappedObject(&m_converter.GetInputFile(), object.GetObjNumber())
                               : CObjectPtr();
  };
  const auto lists = [](const CObjectPtr& holder, const CObjectPtr& file) {
    return holder && std::ranges::count(holder["AF"].Elements(), file) > 0;
  };
  ForEachStructureElement(root, [&](const CObjectPtr& element) {
    const CObjectPtr page = findCopy(element["Pg"]);
    for (const CObjectPtr& file : AsFileList(element["AF"]).Elements()) {
      const CObjectPtr copy = findCopy(file);
      if (copy && !lists(document, copy) && !lists(page, copy)) {
        AppendAssociatedFile(document, copy);
      }
    }
  });
}

CObjectPtr CEmbeddedFileConverter::WriteEmbeddedFile(CEmbeddedFileRecord& record) {
  if (!record.IsCarriedOver() || record.outputStream) return record.outputStream;
  m_converter.ReportExternalData(record.source);
  const CObjectPtr& stream = record.outputStream = m_converter.GetOutputFile().CreateIndirectObject();
  stream.AddEntry("Type", MakeName("EmbeddedFile"));
  stream.AddEntry("Subtype", m_converter.MakeValidName(MakeSubtype(record)));
  if (const CObjectPtr parameters = CopyParameters(record)) stream.AddEntry("Params", parameters);
  // What the metadata says of the file stays with it, as that of any other stream does.
  if (const CObjectPtr metadata = m_converter.ConvertMetadata(record.source["Metadata"])) {
    stream.AddEntry("Metadata", metadata);
  }

  ZEB::CStreamPtr data =
      record.fate == TFate::Converted ? std::exchange(record.convertedData, nullptr) : DecodeCarriedOver(record);
  if (!ZEB::IsUsable(data)) {
    Remove(record, "read", u"Invalid stream.");
    data = ZEB::MakeObject<ZEB::CMemoryStream>();
  }
  stream.Encode(data, "FlateDecode");
  stream.Flush();
  return stream;
}

// Decoded before it is written, so that a filter that fails on the data is heard of: the output keeps only what was
// decoded, and the rest of the file is lost. Flate data that just stop fail nothing, though the file has lost its end
// all the same, which the output would no longer show.
ZEB::CStreamPtr CEmbeddedFileConverter::DecodeCarriedOver(const CEmbeddedFileRecord& record) {
  const ZEB::CScopedValue decoding(m_converter.GetCopyState().decodingContent, true);
  const ZEB::CStreamPtr decoded = record.source.GetDecodedStream();
  ZEB::CStreamPtr data = CopyToScratchStream(decoded);
  if (ZEB::HasFlateDataCutShort(decoded.Get())) {
    ZEB::ReportError(m_converter.GetErrorContext(), ZEB::CFlateError(ZEB::CFlateDecodeFilter::GetCutShortStatus()));
  }
  return data;
}

CObjectPtr CEmbeddedFileConverter::CopyParameters(const CEmbeddedFileRecord& record) {
  const CObjectPtr source = record.source["Params"];
  if (!source.IsDictionary()) return {};
  const CObjectPtr parameters = m_converter.TraverseUnderKey(source.Resolve(), RoleNone);
  const bool isConverted = record.fate == TFate::Converted;
  if (isConverted) {
    parameters.AddEntry("Size", MakeInteger(record.convertedData->GetLength()));
    parameters.DeleteEntry("CheckSum");
  }
  // ISO 19005-3, 6.8 wants the date of the last change; one that does not read as a date gives none.
  if (isConverted || (m_converter.IsPDFA3() && !ReadDate(parameters["ModDate"]).IsSet())) {
    parameters.AddEntry("ModDate", MakeDateString(ZEB::CDate::Now()));
  }
  return parameters;
}

}  // namespace PDF
