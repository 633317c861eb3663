// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <unordered_map>
#include <vector>

#include "pdf/document/copiers/document_copier.h"

namespace FDF {

class CFile;

// Copies a document and adds the annotations of an FDF file to its pages. One that has the name (NM) of an annotation
// on the page replaces that.
class CMerger final : public PDF::CDocumentCopierT {
 public:
  CMerger(PDF::CDocument& input, PDF::CDocument& output, CFile& fdf);

 protected:
  bool CopyPage(int number) override;

 private:
  void MergeAnnotations(const PDF::CObjectPtr& page, const std::vector<PDF::CObjectPtr>& annotations);

  CFile& m_fdf;
  PDF::CObjectCopier m_fdfCopier;
  std::unordered_map<int, std::vector<PDF::CObjectPtr>> m_annotationsByPageIndex;
};

}  // namespace FDF
