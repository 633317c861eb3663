// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pdf/objects/object_ptr.h"

namespace PDF {

// The resources with which an appearance that has none of its own is drawn. That of a field draws with those of the
// interactive form (`formResources`, its DR). Readers draw that of any other annotation with those of its page; a
// name that the page lacks is looked for in the form's, as writers that leave them out mean it. The two are joined
// once for as long as the pages share their resources, since a page may hold thousands of annotations.
class CInheritedAppearanceResources {
 public:
  CObjectPtr Find(const CObjectPtr& annotation, const CObjectPtr& pageResources, const CObjectPtr& formResources);

 private:
  CObjectPtr m_pageResources;
  CObjectPtr m_formResources;
  CObjectPtr m_joined;
};

}  // namespace PDF
