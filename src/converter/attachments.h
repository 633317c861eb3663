// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/document/files/embedded_file.h"
#include "pdf/objects/compliance.h"

namespace PDF {

// The files and the electronic invoice that the caller wants in the output.
class CAttachments {
 public:
  void AddFile(ZEB::CObjectPtr<CEmbeddedFile> file);
  // Replaces an earlier invoice. The kinds are the TPDFInvoiceType bits that the XML may be of; an empty relationship
  // means that of its kind.
  void SetInvoice(uint32_t kinds, ZEB::CObjectPtr<CEmbeddedFile> file, std::string_view relationship);
  bool IsEmpty() const { return m_files.empty() && !m_invoice; }
  const std::vector<ZEB::CObjectPtr<CEmbeddedFile>>& GetFiles() const { return m_files; }
  const ZEB::CObjectPtr<CEmbeddedFile>& GetInvoice() const { return m_invoice; }
  void Clear() { *this = {}; }

  // Whether a file of this name could be taken for the invoice.
  bool ClashesWithInvoice(std::u16string_view fileName) const;

  // Gives each file an association that the target and the document allow. The calls below follow, in their order.
  void PrepareAssociatedFiles(const CCompliance& target, int pageCount);
  // Writes the files of a page, or of kAssociateDocument, and lists them in the holder's AF array. Pages ascend.
  void Associate(int association, const CObjectPtr& holder, CDocument& output);
  // Throws if the invoice is refused.
  void EmbedInvoice(CDocument& output);
  // Enters every file into the EmbeddedFiles name tree.
  void EmbedFiles(CDocument& output);

 private:
  std::vector<ZEB::CObjectPtr<CEmbeddedFile>> m_files;
  size_t m_nextFile = 0;
  ZEB::CObjectPtr<CEmbeddedFile> m_invoice;
  uint32_t m_invoiceKinds = 0;
  std::string m_invoiceRelationship;
};

// Appends to the AF array of a dictionary, which gets one if it has none.
void AppendAssociatedFile(const CObjectPtr& holder, const CObjectPtr& fileSpec);

}  // namespace PDF
