#include "stamps/creator.h"

namespace PDF {

bool CCreator::Save() {
  Finish();
  return CDocument::Save();
}

bool CCreator::Close() {
  Finish();
  return CDocument::Close();
}

void CCreator::Finish() {
  const CObjectPtr collection = GetCatalog()["Collection"];
  if (!collection.IsLocked()) return;
  collection.Unlock();
  collection.Flush();
}

}  // namespace PDF
