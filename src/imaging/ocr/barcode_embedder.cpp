// SPDX-License-Identifier: Apache-2.0
#include "imaging/ocr/barcode_embedder.h"

#include <utility>

#include "base/string.h"
#include "pdf/document/document.h"
#include "pdf/document/metadata/metadata.h"
#include "pdf/document/metadata/xmp_environment.h"
#include "xmp/meta.h"
#include "xmp/namespaces.h"
#include "xmp/packet.h"
#include "xmp/schema/extension_generator.h"
#include "xmp/schema/pool.h"

namespace PDF {
namespace {

namespace NS = XMP::NS;

// Carries the barcodes of a result tree into the document's XMP metadata. EmbedBarcodes stores the
// image and starts the traversal; VisitBarcode then maps a barcode's box to the page with the
// stored size and matrix, and OnBarcode appends one structure for it to a bag. The bag is looked
// up or created only with the first barcode, so a tree without barcodes leaves the metadata
// untouched.
constexpr std::pair<std::u16string_view, std::u16string_view> kPrefixes[] = {
    {NS::kOcr, u"ocr"}, {NS::kBarcode, u"bc"}, {NS::kPosition, u"stPos"}, {NS::kDimensions, u"stDim"}};

using TLength = std::pair<std::u16string_view, double>;

// The two lengths and their unit share the namespace of the structure's own type, not that of the
// barcode entry that holds it.
XMP::CNodePtr CreateLengths(XMP::CMeta& meta, std::u16string_view uri, TLength first, TLength second) {
  const XML::CUri* ns = meta.GetNamespace(uri);
  const auto structure = meta.CreateStructure();
  for (const auto& [name, value] : {first, second}) structure->SetProperty(ns, name, meta.CreateLiteral(value));
  structure->SetSimpleProperty(ns, u"unit", u"point");
  return structure;
}

}  // namespace

void COcrBarcodeProcessor::EmbedBarcodes(TIFF::IOcrElement& root, const CRecognizedImage& image) {
  m_image = image;
  root.Accept(*this);
}

void COcrBarcodeProcessor::VisitBarcode(TIFF::COcrBarcode& barcode) {
  // The matrix toPage starts from the unit square of the image, so the box has to be brought there
  // from pixels first.
  const CRect box = TIFF::ToUnitSquare(barcode, m_image.width, m_image.height);
  OnBarcode(m_image.pageNumber, m_image.toPage.TransformRect(box), barcode);
}

XMP::CBag* COcrBarcodeEmbedder::OpenBag() {
  CMetadata& metadata = m_document.GetMetadata();
  XMP::CMeta& meta = *metadata.GetXMP(TIfMissing::Create)->GetMeta();
  // Set even where the bag exists already, because the caller goes on to append to it.
  metadata.SetModified();
  const XML::CUri* ns = meta.GetNamespace(NS::kOcr);
  // A property that is missing or is no bag gives null, and a new bag is set below. One that is
  // found keeps its entries, and new ones follow them.
  if (auto* bag = dynamic_cast<XMP::CBag*>(meta.FindProperty(ns, u"Barcode"))) return bag;

  const auto bag = meta.CreateBag();
  meta.SetProperty(ns, u"Barcode", bag);
  for (const auto& [uri, prefix] : kPrefixes) meta.SetPrefix(meta.GetNamespace(uri), prefix);

  // ISO 19005-2, 6.6.2.3.2.
  const CCompliance& compliance = m_document.GetPDFAIdentification();
  CXMPEnvironment& environment = m_document.GetXMPEnvironment();
  // PDF/A wants schemas that it does not predefine described in the metadata itself; a description
  // that is already there is not generated again.
  if (compliance.isPdfA && !environment.ReadSchemas(meta, compliance)->HasSchema(ns)) {
    XMP::CSchemaXMPGenerator().Generate(environment.GetBuiltinSchemaPool(XMP::TSchemaSet::eOcr)->GetSchemaMap(), meta);
  }
  return bag.Get();
}

void COcrBarcodeEmbedder::OnBarcode(int pageNumber, const CRect& box, const TIFF::COcrBarcode& barcode) {
  if (!m_bag) m_bag = OpenBag();
  XMP::CMeta& meta = m_bag->GetMeta();
  const XML::CUri* ns = meta.GetNamespace(NS::kBarcode);

  const auto value = meta.CreateLiteral(ZEB::ViewOf(barcode.value.get()));
  // The qualifier belongs to the value, not to the entry, so it is attached before the value goes
  // into the structure.
  if (barcode.isHexEncoded) value->SetQualifier(ns, u"encoding", meta.CreateLiteral(u"hex"));

  const auto entry = meta.CreateStructure();
  // A type without a name leaves the field out instead of writing an empty one.
  if (const std::u16string_view type = TIFF::GetBarcodeTypeName(barcode.type); !type.empty()) {
    entry->SetSimpleProperty(ns, u"type", type);
  }
  entry->SetProperty(ns, u"value", value);
  entry->SetProperty(ns, u"page", meta.CreateLiteral(pageNumber));
  entry->SetProperty(ns, u"position", CreateLengths(meta, NS::kPosition, {u"x", box.x1}, {u"y", box.y2}));
  entry->SetProperty(ns, u"size",
                     CreateLengths(meta, NS::kDimensions, {u"w", box.GetWidth()}, {u"h", box.GetHeight()}));
  m_bag->Append(entry);
}

}  // namespace PDF
