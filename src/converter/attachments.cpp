// SPDX-License-Identifier: Apache-2.0
#include "converter/attachments.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "base/tls_error.h"
#include "pdf/document/document.h"
#include "quarnel/invoice_type.h"

namespace PDF {
namespace {

// Keeps the files and the invoice to embed, and writes them to the output document in steps.
// PrepareAssociatedFiles sorts the files by page and rewinds a cursor, which Associate then moves
// forward as each page and finally the document is written. EmbedFiles goes through the whole list
// regardless of that cursor, and the invoice takes a path of its own.
constexpr uint32_t kZugferd1Kinds =
    ePDFInvoiceZugferd1p0Basic | ePDFInvoiceZugferd1p0Comfort | ePDFInvoiceZugferd1p0Extended;
constexpr uint32_t kZugferd2Kinds = ePDFInvoiceZugferd2p0Minimum | ePDFInvoiceZugferd2p0BasicWL |
                                    ePDFInvoiceZugferd2p0Basic | ePDFInvoiceZugferd2p0EN16931 |
                                    ePDFInvoiceZugferd2p0Extended;
// Factur-X and ZUGFeRD 2.1 are one format.
constexpr uint32_t kFacturXKinds = (ePDFInvoiceFacturX | ePDFInvoiceZugferd) & ~(kZugferd1Kinds | kZugferd2Kinds);

struct CInvoiceName {
  std::u16string_view fileName;
  uint32_t kinds;
};

constexpr CInvoiceName kInvoiceNames[] = {
    {u"ZUGFeRD-invoice.xml", kZugferd1Kinds},
    {u"zugferd-invoice.xml", kZugferd2Kinds},
    {u"factur-x.xml", kFacturXKinds},
    {u"xrechnung.xml", kFacturXKinds},
};

}  // namespace

void CAttachments::AddFile(ZEB::CObjectPtr<CEmbeddedFile> file) { m_files.push_back(std::move(file)); }

void CAttachments::SetInvoice(uint32_t kinds, ZEB::CObjectPtr<CEmbeddedFile> file, std::string_view relationship) {
  m_invoice = std::move(file);
  m_invoiceKinds = kinds;
  m_invoiceRelationship = relationship;
}

// The comparison is case-sensitive, which tells the first two names of the table apart. Without an
// invoice the kinds are 0 and no name clashes.
bool CAttachments::ClashesWithInvoice(std::u16string_view fileName) const {
  return std::ranges::any_of(kInvoiceNames, [&](const CInvoiceName& name) {
    return name.fileName == fileName && (name.kinds & m_invoiceKinds) != 0;
  });
}

void CAttachments::PrepareAssociatedFiles(const CCompliance& target, int pageCount) {
  for (const auto& file : m_files) {
    if (target.part != 3) {
      file->SetAssociate(kAssociateNone);
    } else if (file->GetAssociate() < 0 || file->GetAssociate() > pageCount) {
      file->SetAssociate(kAssociateDocument);
    }
  }
  // Page numbers ascend and values of 0 or less go last: 2, 0, 1 becomes 1, 2, 0. Files of one
  // page keep the order in which they were added.
  std::ranges::stable_sort(m_files, {}, [](const auto& file) {
    return file->GetAssociate() > 0 ? file->GetAssociate() : std::numeric_limits<int>::max();
  });
  m_nextFile = 0;
}

void CAttachments::Associate(int association, const CObjectPtr& holder, CDocument& output) {
  // Stops at the first file of another association, so a page that has files but is passed over
  // holds back all files behind it.
  for (; m_nextFile < m_files.size() && m_files[m_nextFile]->GetAssociate() == association; ++m_nextFile) {
    AppendAssociatedFile(holder, m_files[m_nextFile]->Save(&output));
  }
}

void CAttachments::EmbedInvoice(CDocument& output) {
  if (m_invoice && !output.EmbedInvoice(m_invoiceKinds, m_invoice.Get(), m_invoiceRelationship)) {
    ZEB::CTLSError::Take()->Throw();
  }
}

void CAttachments::EmbedFiles(CDocument& output) {
  for (const auto& file : m_files) output.AddEmbeddedFile(CTextString(file->GetFileName()), file->Save(&output));
}

void AppendAssociatedFile(const CObjectPtr& holder, const CObjectPtr& fileSpec) {
  // Returning before the array is made keeps an empty AF out of the holder.
  if (!fileSpec) return;
  if (!holder["AF"].IsArray()) holder.AddEntry("AF", MakeArray());
  holder.SetDirty();
  holder["AF"].Add(fileSpec);
}

}  // namespace PDF
