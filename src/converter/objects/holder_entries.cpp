// SPDX-License-Identifier: Apache-2.0
#include "converter/objects/holder_entries.h"

#include <unordered_set>

#include "base/scoped_value.h"
#include "converter/attachments.h"
#include "converter/converter.h"
#include "converter/embedded_files.h"

namespace PDF {

void CopyEntry(CConverter& converter, const CObjectPtr& target, std::string_view key, const CObjectPtr& value,
               TRole role) {
  // The holders, a page, the catalog and the parts of those, are dictionaries of their kind.
  const ZEB::CScopedValue known(converter.GetCopyState().inKnownDictionary, true);
  // Where the copy comes back empty, the key is left out of the target.
  if (const CObjectPtr copy = converter.TraverseUnderKey(value, role)) {
    target.AddEntry(converter.MakeValidName(key), copy);
  }
}

void CopyAssociatedFiles(CConverter& converter, const CObjectPtr& target, const CObjectPtr& files) {
  // Outside PDF/A-3 the target is left untouched, and nothing is copied here.
  if (!converter.IsPDFA3()) return converter.GetEmbeddedFiles().ReportLostFiles(files);
  // A lone file specification is wrapped in an array, so that the loop below takes one or several
  // alike.
  const CObjectPtr copies =
      converter.TraverseUnderKey(files.IsArray() ? files.Resolve() : MakeArray({files}), RoleFileSpec);
  // Gathered only after the copying, which may itself enter files in this AF through
  // AddToAssociatedFiles. With A listed by then and copies A and B, only B is appended.
  std::unordered_set<CObjectPtr> listed;
  for (const CObjectPtr& file : target["AF"].Elements()) listed.insert(file);
  for (const CObjectPtr& file : copies.Elements()) {
    if (!listed.contains(file)) AppendAssociatedFile(target, file);
  }
}

}  // namespace PDF
