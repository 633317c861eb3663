// SPDX-License-Identifier: Apache-2.0
// ISO 19005-2, 6.8, and ISO 19005-3, Annex E: file specifications, and the files that they embed.

#include <algorithm>

#include "base/unicode.h"
#include "converter/converter.h"
#include "converter/embedded_files.h"
#include "converter/rules/role_rules.h"
#include "pdf/document/files/file_spec.h"

namespace PDF {
namespace {

// In the order in which one stands in for a missing F.
constexpr std::string_view kNameKeys[] = {"F", "UF", "DOS", "Mac", "Unix"};

// ISO 32000-1, table 44: the names and the description are strings. Some writers give a name instead, whose text is
// the string they meant; anything else readers pass over.
bool IsTextKey(std::string_view key) { return key == "Desc" || std::ranges::count(kNameKeys, key) > 0; }

bool IsUsableText(const CObjectPtr& value) { return value.IsString() || value.IsName(); }

// Once for each stream that no earlier report covers.
void ReportRemovedFile(const CDictionaryCopy& copy, const CObjectPtr& stream) {
  CEmbeddedFileConverter& files = copy.converter.GetEmbeddedFiles();
  if (files.IsReportedUnkept(stream)) return;
  copy.converter.ReportEvent(PDF_M_PDFA_EVNT_EFREMOVE, {{"file", CFileSpec(copy.source).GetDisplayName()}});
  files.NoteReportedRemoval(stream);
}

std::optional<CObjectPtr> RemoveNameless(CDictionaryCopy& copy) {
  if (NamesFile(copy.source)) return std::nullopt;
  // Its files go with it, and may have been kept but for that. The examination of the files reported each that it
  // does not carry over, but examines none for PDF/A-1; one that it carries over another file specification may still
  // write.
  CEmbeddedFileConverter& files = copy.converter.GetEmbeddedFiles();
  for (const auto& [key, stream] : copy.source["EF"].Entries()) {
    if (!stream.IsStream() || !std::ranges::count(kNameKeys, key)) continue;
    const CEmbeddedFileRecord* record = copy.converter.IsPDFA1() ? nullptr : files.Find(stream);
    if (!record) {
      ReportRemovedFile(copy, stream);
    } else if (record->IsCarriedOver()) {
      files.ReportUnlessWritten(copy.source, stream);
    }
  }
  return CObjectPtr();
}

TEntryVerdict FileSpecKeyRule(CDictionaryCopy&, std::string_view key, const CObjectPtr& value) {
  if (IsTextKey(key) && !IsUsableText(value)) return TEntryVerdict::Skip;
  return key == "EF" || key == "RF" || key == "Thumb" ? TEntryVerdict::Skip : TEntryVerdict::Copy;
}

// A name with a prefix of four characters is a registered one of somebody else's (ISO 32000-1, Annex E).
bool IsKnownRelationship(const CObjectPtr& name) {
  return name.EqualsAnyName({"Source", "Data", "Alternative", "Supplement", "Unspecified"}) ||
         (name.IsName() && name.GetName().size() > 4 && name.GetName()[4] == '_');
}

TEntryVerdict FileSpecValueRule(CDictionaryCopy& copy, CEntryCopy& entry) {
  if (entry.key == "Type") entry.replacement = MakeName("Filespec");
  if (IsTextKey(entry.key) && entry.value.IsName()) {
    entry.replacement = MakeTextString(ReadFileSpecText(entry.value));
  }
  if (entry.key == "AFRelationship" && !IsKnownRelationship(entry.value)) entry.replacement = MakeName("Unspecified");
  if (entry.key == "CI" && !entry.value.IsIndirect()) {
    entry.replacement =
        copy.converter.GetOutputFile().CreateIndirectObject(copy.converter.TraverseUnderKey(entry.value, entry.role));
  }
  return TEntryVerdict::Copy;
}

void CompleteNames(const CObjectPtr& fileSpec) {
  const auto* key = std::ranges::find_if(kNameKeys, [&](std::string_view one) { return fileSpec.Has(one); });
  if (key == std::end(kNameKeys)) return;
  fileSpec.AddEntry("F", fileSpec[*key]);
  if (!fileSpec.Has("UF")) fileSpec.AddEntry("UF", fileSpec["F"]);
}

// Empty if the file is not carried over.
CObjectPtr CarryFile(const CDictionaryCopy& copy, const CObjectPtr& stream) {
  CEmbeddedFileConverter& files = copy.converter.GetEmbeddedFiles();
  // No file is examined for PDF/A-1, so nothing else tells of the loss of one that the analysis met.
  CEmbeddedFileRecord* record = files.Find(stream);
  if (record && !copy.converter.IsPDFA1()) return files.WriteEmbeddedFile(*record);
  ReportRemovedFile(copy, stream);
  return {};
}

// ISO 32000-1, 7.3.10: a reference to an object that the file lacks is the null object, which embeds nothing.
bool IsNoFile(const CObjectPtr& stream) { return stream.IsNull(); }

CObjectPtr CarryEmbeddedFiles(const CDictionaryCopy& copy) {
  const CObjectPtr files = MakeDictionary();
  for (const auto& [key, stream] : copy.source["EF"].Entries()) {
    const bool isCarrying = std::ranges::count(kNameKeys, key) && !IsNoFile(stream);
    const CObjectPtr carried = isCarrying ? CarryFile(copy, stream) : CObjectPtr();
    if (carried) files.AddEntry(key, carried);
  }
  return files;
}

CObjectPtr CarryRelatedFiles(const CDictionaryCopy& copy, const CObjectPtr& embeddedFiles) {
  const CObjectPtr related = MakeDictionary();
  for (const auto& [key, pairs] : copy.source["RF"].Entries()) {
    if (!embeddedFiles.Has(key) || !pairs.IsArray()) continue;
    const CObjectPtr carriedPairs = MakeArray();
    for (int i = 0; i + 1 < pairs.GetSize(); i += 2) {
      const CObjectPtr carried = IsNoFile(pairs[i + 1]) ? CObjectPtr() : CarryFile(copy, pairs[i + 1]);
      if (!carried) continue;
      carriedPairs.Add(copy.converter.TraverseUnderKey(pairs[i], RoleNone));
      carriedPairs.Add(carried);
    }
    if (carriedPairs.GetSize() > 0) related.AddEntry(key, carriedPairs);
  }
  return related;
}

void CompleteFileSpec(CDictionaryCopy& copy) {
  CConverter& converter = copy.converter;
  const CObjectPtr fileSpec = copy.target;
  CompleteNames(fileSpec);

  const CObjectPtr embeddedFiles = CarryEmbeddedFiles(copy);
  const bool embedsFile = embeddedFiles.GetSize() > 0;
  if (embedsFile) {
    fileSpec.AddEntry("EF", embeddedFiles);
    if (const CObjectPtr related = CarryRelatedFiles(copy, embeddedFiles); related.GetSize() > 0)
      fileSpec.AddEntry("RF", related);
    fileSpec.AddEntry("Type", MakeName("Filespec"));
  }
  if (converter.IsPDFA3() && !fileSpec["AFRelationship"].IsName())
    fileSpec.AddEntry("AFRelationship", MakeName("Unspecified"));

  // Only an indirect object can stand both in its own place and in an AF array. ISO 19005-3, 6.8 asks this of every
  // file specification, as of an indirect one that names a file outside.
  if (copy.object || !(embedsFile || converter.IsPDFA3())) return;
  copy.target = converter.GetOutputFile().CreateIndirectObject(fileSpec);
  if (converter.IsPDFA3()) converter.AddToAssociatedFiles(copy.target);
}

}  // namespace

bool NamesFile(const CObjectPtr& fileSpec) {
  return std::ranges::any_of(kNameKeys, [&](std::string_view key) { return IsUsableText(fileSpec[key]); });
}

const CDictionaryRules kFileSpecRules = {.earlyHandler = RemoveNameless,
                                         .keyRule = FileSpecKeyRule,
                                         .valueRule = FileSpecValueRule,
                                         .postStep = CompleteFileSpec};

}  // namespace PDF
