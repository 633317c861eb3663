// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "pdf/document/page.h"
#include "stamps/description/stamp.h"

namespace PDF {

class CStamper;

// A direct array of the same elements, which may be changed without changing what else holds the array.
CObjectPtr CopyElements(const CObjectPtr& array);

// The page's Annots as a direct array, which may be changed; empty if it has none.
CObjectPtr GetWritableAnnots(const CObjectPtr& page);
CObjectPtr GetOrCreateAnnots(const CObjectPtr& page);

// Puts stamps on one page of the output.
class CPageStamper {
 public:
  CPageStamper(CStamper& stamper, const CObjectPtr& page);
  ~CPageStamper();

  void Place(const CXOStamp& stamp);
  void Finish();

 private:
  struct CLayer;

  void RemoveLinksOf(const CXOStamp& stamp);
  void AddLinks(const CXOStamp& stamp, const CTransformMatrix& placement);
  void AddAnnotation(const CXOStamp& stamp, const CTransformMatrix& placement);
  CObjectPtr CreateAppearance(const CXOStamp& stamp, const CTransformMatrix& placement, const CRect& rect);
  CLayer& GetLayer(CXOStamp::TType type);
  CObjectPtr GetResources();

  CStamper& m_stamper;
  CFile& m_file;
  CPage m_page;
  std::unique_ptr<CLayer> m_foreground;
  std::unique_ptr<CLayer> m_background;
  bool m_needsTransparency = false;
};

}  // namespace PDF
