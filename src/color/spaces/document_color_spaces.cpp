// SPDX-License-Identifier: Apache-2.0
#include "color/spaces/color_space_store.h"
#include "pdf/document/document.h"
#include "pdf/objects/file.h"

// The ways from a document to its colour spaces.
namespace PDF {

CColorSpace* CColorSpace::Create(CDocument& document, const CObjectPtr& object) {
  return document.GetColorSpaceStore().Create(object);
}

CColorSpace* CColorSpace::CreateDevice(CDocument& document, std::string_view name) {
  return document.GetColorSpaceStore().CreateDevice(name);
}

CColorSpaceStore* CColorSpaceStore::Of(const CObjectPtr& object) {
  const CFile* file = object.GetFile();
  return file && file->GetDocument() ? &file->GetDocument()->GetColorSpaceStore() : nullptr;
}

}  // namespace PDF
