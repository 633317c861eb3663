// SPDX-License-Identifier: Apache-2.0
#include "base/format.h"
#include "base/trace.h"
#include "pdf/document/document.h"
#include "pdf/document/files/collection_order.h"
#include "pdf/document/files/embedded_file.h"
#include "pdf/document/files/file_spec.h"
#include "pdf/document/name_tree_entries.h"
#include "pdf/document/trace_components.h"

namespace PDF {
namespace {

// PDF/A-3 associates every file with something; before PDF 2.0 no other document knows associated files.
int LimitAssociate(int associate, const CCompliance& compliance) {
  // From part 3 on, a file associated with nothing (-1) is raised to the document (0), while a
  // page number such as 4 stays as it is.
  if (compliance.part >= 3) return std::max(associate, kAssociateDocument);
  return compliance.GetVersion().major >= 2 ? associate : kAssociateNone;
}

void AppendAssociatedFile(CFile& file, const CObjectPtr& target, const CObjectPtr& fileSpec) {
  // An AF entry that is no array is replaced by a new one.
  if (!target["AF"].IsArray()) target.AddEntry("AF", file.CreateIndirectObject(MakeArray()));
  const CObjectPtr files = target["AF"];
  // A direct array is stored within its owner, so the owner has to be written again. An indirect
  // one is an object of its own, for which the flush below is enough.
  if (!files.IsIndirect()) target.SetDirty();
  files.Add(fileSpec);
  files.Flush();
}

void CollectAttachments(const CObjectPtr& page, const CObjectPtr& list) {
  for (const CObjectPtr& annotation : page["Annots"].Elements()) {
    const CObjectPtr fileSpec = annotation["FS"];
    // The mark is set before the test, so a specification without embedded data gets it too,
    // although it isn't listed.
    fileSpec.SetUserMark<CAttachedFileMark>();
    if (fileSpec.IsDictionary() && fileSpec["EF"].IsDictionary()) list.Add(fileSpec);
  }
  page.Unload();
}

}  // namespace

// If the name can't be added, the document is left as it was. With Yes, the new file also joins
// the list that CollectEmbeddedFiles builds.
bool CDocument::AddEmbeddedFile(CTextString name, const CObjectPtr& fileSpec, TAddToCollection addToCollection) {
  if (!m_embeddedFiles.AddUnique(name, fileSpec)) return false;
  m_modified = true;
  if (addToCollection == TAddToCollection::Yes) {
    // The list must exist before the file is appended. It is built here from the catalog and the
    // pages unless an earlier call has done so.
    CollectEmbeddedFiles();
    m_embeddedFileList.Add(fileSpec);
    OrderEmbeddedFiles();
  }
  return true;
}

bool CDocument::AddAssociatedFile(CEmbeddedFile* file, int nameNumber) {
  if (!file || !IsOpen()) return false;
  // A file that already has a key in this document counts as added. Going on would list it in AF a
  // second time.
  if (!file->GetTreeName().empty() && file->IsSavedIn(*this)) {
    ZEB::TraceDebug(kDocumentComponent, "Embedded file was added to document already.");
    return true;
  }
  const int associate = LimitAssociate(file->GetAssociate(), GetPDFAIdentification());
  // This has to come before Save, which writes the relationship depending on what the file is
  // associated with.
  file->SetAssociate(associate);
  const CObjectPtr target = associate == kAssociateDocument ? m_catalog : m_pageTree->GetPage(associate);
  // A page number without a page is an error. A file with kAssociateNone may go on without a
  // target and is then embedded but not listed in any AF array.
  if (associate > kAssociateDocument && !target) return false;
  const CObjectPtr fileSpec = file->Save(this);
  if (!fileSpec) return false;
  if (target) AppendAssociatedFile(*m_file, target, fileSpec);
  m_modified = true;

  // The number keeps files of the same name apart: 3 and "a.xml" give the key "<3>a.xml", while 0
  // adds no prefix.
  std::u16string text = nameNumber == 0 ? u"" : ZEB::FormatW(u"<%d>", nameNumber);
  CTextString name(std::u16string_view(text.append(file->GetFileName())));
  const bool added = m_embeddedFiles.AddUnique(name, fileSpec);
  file->SetTreeName(name);
  return added;
}

CObjectPtr CDocument::GetEmbeddedFileByName(const CObjectPtr& name) const {
  if (!name.IsString()) return {};
  const CString key = name.GetStringValue();
  // Files added since the document was opened are held apart from the name tree in the catalog and
  // take precedence over it.
  if (CObjectPtr added = m_embeddedFiles.Find(key)) return added;
  return FindInNameTree(m_catalog["Names"]["EmbeddedFiles"], key);
}

// Compares names as they are stored, without converting them to Windows paths. A specification
// without a readable name matches nothing. Both the added files and the catalog's name tree are
// searched.
bool CDocument::HoldsEmbeddedFileNamed(std::u16string_view fileName) const {
  const auto isNamed = [&](const CObjectPtr& fileSpec) { return CFileSpec(fileSpec).GetFileName() == fileName; };
  for (const auto& [key, fileSpec] : m_embeddedFiles.GetEntries()) {
    if (isNamed(fileSpec)) return true;
  }
  for (const CNameTreeEntry& entry : GetNameTreeEntries(m_catalog["Names"]["EmbeddedFiles"])) {
    if (isNamed(entry.value)) return true;
  }
  return false;
}

int CDocument::CollectEmbeddedFiles() {
  // The list is built once; later calls just give its size.
  if (m_embeddedFileList) return m_embeddedFileList.GetSize();
  m_embeddedFileList = MakeArray();
  // The files of the name tree come before those of the pages, an order that sorting keeps among
  // equal entries.
  for (const CNameTreeEntry& entry : GetNameTreeEntries(m_catalog["Names"]["EmbeddedFiles"])) {
    m_embeddedFileList.Add(entry.value);
  }
  for (int number = 1; number <= GetPageCount(); ++number) {
    CollectAttachments(m_pageTree->GetPage(number), m_embeddedFileList);
  }
  OrderEmbeddedFiles();
  // The size is read after sorting, which may have dropped repeated objects, such as a file found
  // both in the name tree and in an annotation.
  return m_embeddedFileList.GetSize();
}

// Sorting yields a new array, so the member is replaced and not changed in place. Without a usable
// sort field the files are ordered by name.
void CDocument::OrderEmbeddedFiles() {
  if (m_embeddedFileList.GetSize() > 1)
    m_embeddedFileList = SortCollection(m_catalog["Collection"], m_embeddedFileList);
}

}  // namespace PDF
