// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/map.h"
#include "base/walk_guards.h"
#include "pdf/objects/compliance.h"
#include "pdf/objects/object_ptr.h"

namespace PDF {

class CConverter;

// An embedded file stream of the input, and what becomes of it.
struct CEmbeddedFileRecord {
  enum class TFate { Dropped, Unchanged, Converted };

  bool IsCarriedOver() const { return fate != TFate::Dropped; }

  CObjectPtr source;
  std::u16string fileName;
  bool isPDF = false;
  // No file is examined for PDF/A-1, so all stay dropped.
  TFate fate = TFate::Dropped;
  // The result of a conversion, until it is written.
  ZEB::CStreamPtr convertedData;
  CObjectPtr outputStream;
};

// Keeps, converts or removes the files that are embedded in the input. PDF/A-1 allows none, PDF/A-2 only PDF/A files,
// PDF/A-3 any.
class CEmbeddedFileConverter {
 public:
  explicit CEmbeddedFileConverter(CConverter& converter) : m_converter(converter) {}

  // During the analysis. False if the stream is known already.
  bool Record(const CObjectPtr& stream, std::u16string_view fileName);
  // After the analysis: decides about each file, and converts those that are PDF.
  void ConvertEmbeddedFiles(const CTextString& password);
  void Reset() {
    m_records = {};
    m_reportedUnkept = {};
    m_reportedRemoved = {};
    m_walkedHolders = {};
    m_walkedAfterCopy = {};
    m_unlessWritten = {};
  }

  bool AreAllCarriedOver() const;
  bool AreAllUnchanged() const;

  // Null if the analysis has not met the stream.
  CEmbeddedFileRecord* Find(const CObjectPtr& stream);
  // Whether the file specification has embedded streams and none of them is carried over.
  bool IsEmbeddedFileRemoved(const CObjectPtr& fileSpec) const;
  // For file specifications that the output does not keep (an AF entry that the target does not allow, an action
  // that is removed): reports the loss of each listed file that no other report covers. The examination of the files
  // reports each that it does not carry over, but examines none for PDF/A-1. Each stream is reported once.
  void ReportLostFiles(const CObjectPtr& files);
  // Whether an AF value lists file specifications (a file specification alone included), so that only a target that
  // keeps AF entries may keep it, and as file specifications.
  static bool ListsFileSpecifications(const CObjectPtr& files);
  // Whether a dictionary is a file specification, as its Type or the dictionary of its embedded files says.
  static bool IsFileSpecification(const CObjectPtr& object);
  // An AF value as the array that ISO 32000-2, 14.13 wants it to be: a dictionary given alone is one of a list.
  static CObjectPtr AsFileList(const CObjectPtr& files) { return files.IsDictionary() ? MakeArray({files}) : files; }
  // After the copy, for a structure tree that the output does not have: reports the files that its elements list and
  // that the output does not hold, as `ReportLostFiles` does.
  void ReportFilesOfRemovedStructure(const CObjectPtr& root);
  // After the copy, for a structure tree that the output does not have, for PDF/A-3: a file specification that an
  // element lists, that the output holds and that neither the document nor the element's page lists yet joins the
  // document's associated files, also one of a file outside. ISO 19005-3, 6.8: every file that the output embeds
  // stays associated with something, and so does every file specification that an AF array could list.
  void AssociateFilesOfRemovedStructure(const CObjectPtr& root, const CObjectPtr& document);
  // For a value that the output leaves out with all that it holds (an action, additional actions, the media of an
  // annotation made a stamp): reports the files of the file specifications within it, as `ReportLostFiles` does.
  // The walk does not go up to a parent or to the catalog, such as the Data of a signature reference, or into pages;
  // it follows an action's Next, which goes with the action.
  void ReportFilesOfRemovedHolder(const CObjectPtr& holder);
  // After the copy, for a dictionary that a page's Annots held and that is no annotation, which the output does not
  // have: reports the files within it that the output does not hold, as `ReportFilesOfRemovedHolder` does.
  void ReportFilesOfNonAnnotation(const CObjectPtr& element) { ReportFilesOfRemovedHolder(element, true); }
  // After the copy of a content, for the resources that it names: the copy writes them anew with only what the
  // content uses, and reports the files within each resource that it did not take, as `ReportFilesOfRemovedHolder`
  // does. Another content that does take one still writes its files.
  void ReportFilesOfUnusedResources(const CObjectPtr& resources);
  // Whether the loss of the stream was reported for a file specification that the output does not keep.
  bool IsReportedUnkept(const CObjectPtr& stream) const { return m_reportedUnkept.contains(stream.GetObjNumber()); }
  // The copy of a file specification has reported the loss of the stream.
  void NoteReportedRemoval(const CObjectPtr& stream) { m_reportedRemoved.insert(stream.GetObjNumber()); }
  // For a file specification that the output leaves out, with a file that another one may still write: once the copy
  // is done, the loss of the stream is reported unless the output holds it.
  void ReportUnlessWritten(const CObjectPtr& fileSpec, const CObjectPtr& stream) {
    m_unlessWritten.emplace_back(fileSpec, stream);
  }
  // After the copy: reports each stream given to `ReportUnlessWritten` that the output does not hold.
  void ReportUnwrittenFiles();
  // The file's stream in the output, written at the first call. Empty if the file is not carried over.
  CObjectPtr WriteEmbeddedFile(CEmbeddedFileRecord& record);

 private:
  void ConvertEmbeddedFile(CEmbeddedFileRecord& record, const CTextString& password);
  void ConvertEmbeddedPDF(CEmbeddedFileRecord& record, const ZEB::CStreamPtr& data, const CCompliance& claim,
                          const CTextString& password);
  void Keep(CEmbeddedFileRecord& record);
  void KeepIfAllowed(CEmbeddedFileRecord& record, std::string_view failedOperation, std::u16string_view reason);
  void Remove(const CEmbeddedFileRecord& record, std::string_view failedOperation, std::u16string_view reason);
  ZEB::CStreamPtr DecodeCarriedOver(const CEmbeddedFileRecord& record);
  CObjectPtr CopyParameters(const CEmbeddedFileRecord& record);
  // `isCopyDone`: the copy has ended, and a file that it carried over without giving it a stream is reported lost.
  bool IsKeptOrReported(const CObjectPtr& stream, bool isCopyDone);
  void ReportLostFiles(const CObjectPtr& files, bool isCopyDone);
  void ReportLoss(const CObjectPtr& fileSpec);
  void ReportFilesOfRemovedHolder(const CObjectPtr& holder, bool isCopyDone);

  CConverter& m_converter;
  ZEB::CBasicMap<int, CEmbeddedFileRecord> m_records;
  std::unordered_set<int> m_reportedUnkept;
  std::unordered_set<int> m_reportedRemoved;
  // The indirect objects that the walks of removed holders have been through, during the copy and after it.
  ZEB::CVisitedSet<int> m_walkedHolders;
  ZEB::CVisitedSet<int> m_walkedAfterCopy;
  // Each with the file specification that named it.
  std::vector<std::pair<CObjectPtr, CObjectPtr>> m_unlessWritten;
};

}  // namespace PDF
