// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/map.h"
#include "pdf/document/document.h"
#include "pdf/objects/copier.h"

namespace XMP {
class CPacket;
class CSchemaDescriptionPool;
}  // namespace XMP

namespace PDF {

// Copies a document into a new one: first the metadata, then the pages, then the rest of the catalog. It is the base of
// everything that changes a document on the way.
class CDocumentCopierT : public CObjectCopier {
 public:
  // With two documents of its own.
  explicit CDocumentCopierT(ZEB::IErrorContext* context = nullptr);
  // A null document stands for one of its own. Errors go to the file of the given input.
  CDocumentCopierT(CDocument* input, CDocument* output);
  ~CDocumentCopierT() override;

  CDocument& GetInput() const { return *m_input; }
  CDocument& GetOutput() const { return *m_output; }
  ZEB::IErrorContext* GetErrorContext() const { return m_errorContext; }

  // Also gives the output the compliance of the input.
  bool OpenInput(const ZEB::CStreamPtr& stream, const CTextString& password = {});
  void CloseInput();

  // Creates the output, copies everything and closes the output.
  bool CopyDocument(const ZEB::CStreamPtr& target);
  bool CopyDocument(const ZEB::CStreamPtr& target, CEncryptionParameters encryption);

  // The steps of that, for whoever creates and closes the output itself.
  bool CopyDocumentMetadata();
  // A `last` that is no page number means the last page. False for a bad range, or if a page cannot be copied.
  virtual bool CopyPages(int first, int last);
  bool CopyDocumentCatalog();

  // Settings. They outlast the documents.

  bool GetLinearize() const { return m_linearize; }
  void SetLinearize(bool linearize) { m_linearize = linearize; }
  // An Info entry for the output. The pointer is null if none was set.
  void SetInfoEntry(std::u16string_view key, std::u16string_view value);
  const std::u16string* GetInfoEntry(std::u16string_view key) const;
  bool HasInfoEntries() const { return !m_infoEntries.IsEmpty(); }
  // The key of the first entry whose text a string of that compliance cannot hold and no XMP property keeps; none
  // without one.
  const std::u16string* FindOversizedInfoEntry(const CCompliance& compliance) const;
  // XMP to use in place of the input's. False if it is no packet.
  bool SetMetadataStream(const ZEB::CStreamPtr& stream);
  bool SetMetadata(std::u16string_view path);
  bool HasReplacementMetadata() const { return static_cast<bool>(m_replacementMetadata); }

  CObjectPtr OnIndirect(const CObjectPtr& object) override;

 protected:
  // False if the input has no such page.
  virtual bool CopyPage(int number);
  // The entries of the catalog other than pages and metadata.
  virtual bool CopyDocumentParts();
  virtual bool CopyMetadata();

  // Gives each page of the range a locked, empty output object, for references that are met before the page is copied.
  // Returns the last page of the range.
  std::optional<int> PrepareCopyPages(int first, int last);
  // Copies the entries of a page, its inherited ones included, through OnDictionaryEntry.
  void CopyPageEntries(const CObjectPtr& sourcePage, const CObjectPtr& targetPage);
  // The same for just those that are neither inheritable nor Type or Parent.
  void CopyOwnPageEntries(const CObjectPtr& sourcePage, const CObjectPtr& targetPage);

  // Registers the files of the two documents with each other, if that has not been done.
  void PrepareObjectMap();
  // Call this after opening or creating a document other than through OpenInput and CopyDocument.
  void ResetObjectMap() { m_objectMapReady = false; }
  // The document must stay alive as long as it is used; null returns to the copier's own.
  void SetInputDocument(CDocument* input);
  void SetOutputDocument(CDocument* output);

  // The schemas that the XMP of an output of level u or a, or of level b from PDF/A-2 on, may use. Null for other
  // outputs, and before CopyMetadata.
  XMP::CSchemaDescriptionPool* GetDocumentSchemaPool() const { return m_schemaPool.Get(); }

 private:
  ZEB::CObjectPtr<CMetadata> GetSourceMetadata();
  CObjectPtr CopyInfo(CMetadata& source);
  ZEB::CObjectPtr<XMP::CPacket> CopyXMP(CMetadata& source);

  ZEB::IErrorContext* m_errorContext;
  CDocument m_ownInput;
  CDocument m_ownOutput;
  CDocument* m_input;
  CDocument* m_output;
  bool m_objectMapReady = false;
  bool m_linearize = false;
  ZEB::CBasicMap<std::u16string, std::u16string> m_infoEntries;
  ZEB::CStreamPtr m_replacementMetadata;
  ZEB::CObjectPtr<XMP::CSchemaDescriptionPool> m_schemaPool;
};

}  // namespace PDF
