// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "base/geometry/rect.h"
#include "quarnel/ocr_plugin.h"

namespace TIFF {

// Walks a result tree depth first, and does nothing at its leaves.
class COcrTraverser : public IOcrVisitor {
 public:
  virtual ~COcrTraverser() = default;

  // Leaves have no children to walk, so a derived class overrides these two to receive the
  // content; left alone, text and barcodes are passed over.
  void VisitTextFragment(COcrTextFragment&) override {}
  void VisitBarcode(COcrBarcode&) override {}
  // The container visits share one body, so a derived class overrides just the kinds it treats
  // specially. An override that does not call the base method cuts off the container's whole
  // subtree, including its text.
  void VisitWord(COcrContainer& container) override { VisitChildren(container); }
  void VisitLine(COcrContainer& container) override { VisitChildren(container); }
  void VisitParagraph(COcrContainer& container) override { VisitChildren(container); }
  void VisitBlock(COcrContainer& container) override { VisitChildren(container); }
  void VisitPage(COcrContainer& container) override { VisitChildren(container); }
  void VisitDocument(COcrContainer& container) override { VisitChildren(container); }
  void VisitColumn(COcrContainer& container) override { VisitChildren(container); }
  void VisitTable(COcrContainer& container) override { VisitChildren(container); }
  void VisitTableRow(COcrContainer& container) override { VisitChildren(container); }
  void VisitTableCell(COcrContainer& container) override { VisitChildren(container); }
  // Pictures are walked as well, so text that an engine places inside one still reaches
  // VisitTextFragment.
  void VisitPicture(COcrContainer& container) override { VisitChildren(container); }
  void VisitCaption(COcrContainer& container) override { VisitChildren(container); }
  void VisitHeading(COcrContainer& container) override { VisitChildren(container); }
  void VisitHeader(COcrContainer& container) override { VisitChildren(container); }
  void VisitFooter(COcrContainer& container) override { VisitChildren(container); }
  void VisitFootnote(COcrContainer& container) override { VisitChildren(container); }
  void VisitList(COcrContainer& container) override { VisitChildren(container); }
  void VisitListItem(COcrContainer& container) override { VisitChildren(container); }
  void VisitSection(COcrContainer& container) override { VisitChildren(container); }

 private:
  // A child's Accept leads back to the visit method of its kind, and for a container from there to
  // here again, so the recursion goes as deep as the tree. It is private: a derived class reaches
  // it through the base visit methods.
  void VisitChildren(COcrContainer& container);
};

// Empty for an unknown type.
std::u16string_view GetBarcodeTypeName(TBarcodeType type);

// Where a box of pixels lies in the unit square of an image of that size.
PDF::CRect ToUnitSquare(const COcrBlock& box, double width, double height);

}  // namespace TIFF
