// SPDX-License-Identifier: Apache-2.0
#include <unordered_set>

#include "color/spaces/color_space_store.h"
#include "fonts/pdf/font_store.h"
#include "pdf/document/document.h"
#include "pdf/document/metadata/metadata.h"
#include "pdf/document/metadata/xmp_environment.h"
#include "pdf/document/name_tree_entries.h"

namespace PDF {

bool CDocument::UpdateCatalog() {
  if (!IsOpen()) return false;
  const bool hasMetadata = UpdateMetadata();
  UpdateEmbeddedFiles();
  if (const CObjectPtr structureRoot = m_catalog["StructTreeRoot"]) {
    // Whoever builds a structure tree keeps its root locked until the end.
    structureRoot.Unlock();
    structureRoot.Flush();
  }
  UpdateAcroForm();
  m_pageTree->Flush();
  m_file->GetInfo().Flush();
  return hasMetadata;
}

bool CDocument::UpdateMetadata() {
  CMetadata& metadata = GetMetadata();
  if (m_updateMetadata) {
    if (m_file->GetLinearization() != Linearization::Off) metadata.AddHistoryEvent(u"linearized");
    metadata.WritePDFAIdentification();
    metadata.UpdateForSave();
  }
  m_file->SetInfo(metadata.GetInfo(TIfMissing::Create));
  const bool needsXMP = m_updateMetadata && metadata.NeedsXMP();
  if (const CObjectPtr stream = metadata.GetMetadataStream(needsXMP ? TIfMissing::Create : TIfMissing::Skip)) {
    m_catalog.AddEntry("Metadata", stream);
    return true;
  }
  m_catalog.DeleteEntry("Metadata");
  return !(metadata.GetXMP() && GetPDFAIdentification().isPdfA);
}

// The new name tree takes the place of the old one, and so takes over its files.
void CDocument::UpdateEmbeddedFiles() {
  if (m_embeddedFiles.GetCount() == 0) return;
  if (!m_catalog["Names"].IsDictionary()) m_catalog.AddEntry("Names", MakeDictionary());
  const CObjectPtr names = m_catalog["Names"];
  std::unordered_set<CObjectPtr> added;
  for (const auto& [name, fileSpec] : m_embeddedFiles.GetEntries()) added.insert(fileSpec);
  for (auto& [name, fileSpec] : GetNameTreeEntries(names["EmbeddedFiles"])) {
    if (!added.contains(fileSpec)) m_embeddedFiles.AddUnique(name, fileSpec);
  }
  m_catalog.SetDirty();
  names.AddEntry("EmbeddedFiles", m_embeddedFiles.Save(*m_file));
  m_embeddedFiles.Clear();
}

void CDocument::UpdateAcroForm() {
  if (m_formFieldRoot && m_formFieldRoot->IsModified()) {
    m_catalog.AddEntry("AcroForm", m_formFieldRoot->Save(this));
  } else if (const CObjectPtr form = GetAcroForm(); form.IsNull() || (form.IsDictionary() && form.GetSize() == 0)) {
    m_catalog.DeleteEntry("AcroForm");
  }
}

bool CDocument::Save() {
  if (!m_modified) return true;
  const bool updated = UpdateCatalog();
  m_modified = false;
  return m_file->Save() && updated;
}

bool CDocument::Close() {
  m_portableCollection = false;
  if (!m_file->IsOpen()) {
    ReleaseParts();
    return m_file->Close();
  }
  for (CDocumentEventListener* listener : std::vector(m_listeners)) listener->OnClosing(*this);
  const bool isSaved = std::exchange(m_modified, false) && m_ownedFile && m_file->IsWritable();
  const bool updated = !isSaved || UpdateCatalog();
  ReleaseParts();
  return CloseFiles() && updated;
}

void CDocument::ReleaseParts() {
  // An object that is detached may let go of others, so all are held until each has been told. Holding them asks for
  // no memory, so that a document lets go of its parts also where memory has run out, as while the memory error
  // leaves the scope that holds the document.
  for (const auto& [number, object] : m_objectCache) object->AddRef();
  const auto cached = std::move(m_objectCache);
  const auto pages = std::move(m_pages);
  m_objectCache.clear();
  m_pages.clear();
  for (const auto& [number, object] : cached) object->DetachFromDocument();
  for (const auto& [dictionary, page] : pages) page->DetachFromDocument();
  for (const auto& [number, object] : cached) object->Release();
  m_parentTreeIndex = {};
  m_formFieldRoot = nullptr;
  m_signatureFields.clear();

  m_defaultFont = nullptr;
  m_createdFonts.clear();
  m_encodingDictionaries.clear();
  m_namedObjects.clear();
  m_fontStore->Clear();
  m_colorSpaceStore->Clear();
  m_outputIntentModel.reset();

  m_pageTree.reset();
  // Names of new resources count from 0 in each file, whatever the document held before.
  m_resourceCounter = 0;
  m_optionalContent.Clear();
  m_embeddedFiles.Clear();
  m_metadata = nullptr;
  m_catalog = m_colorants = m_embeddedFileList = nullptr;
}

// A file that the document was given stays open.
bool CDocument::CloseFiles() {
  m_xmpEnvironment = nullptr;
  m_updateMetadata = true;
  bool closed = true;
  if (m_wrapperFile) {
    closed = m_file->Close();
    m_file = std::exchange(m_wrapperFile, nullptr);
    m_colorSpaceStore->SetFile(m_file);
    m_payloadFile.reset();
    m_payloadStream = nullptr;
  }
  if (!m_ownedFile) return closed;
  closed = m_file->Close() && closed;
  m_file->SetFileName({});
  return closed;
}

}  // namespace PDF
