// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pdf/objects/file.h"

namespace FDF {

// A file in the Forms Data Format (ISO 32000-1, 12.7.7). Only its annotations are put to use.
class CFile final : public PDF::CFile {
 public:
  using PDF::CFile::CFile;

  // Finds the objects by scanning, since an FDF file need not have a cross-reference table.
  bool Parse(ZEB::CStreamPtr stream, PDF::FileAccess access = PDF::FileAccess::ReadOnly) override;
  // Begins a new file.
  bool Create(const ZEB::CStreamPtr& target);
  // Ends a new file with its trailer.
  bool Close() override;

  // The FDF entry of the catalog.
  PDF::CObjectPtr GetFDF() const { return GetRoot()["FDF"]; }

  // Both return a temporary PDF file with the annotations laid onto the source, or throw PDF_E_FILEOPEN or
  // PDF_E_FILECREATE. The first takes the source that the file names, and then its name. That name comes from a
  // stranger, so it is only looked for in and below the folder of the FDF file.
  ZEB::CStreamPtr MergeWithSource(const PDF::CTextString& password);
  ZEB::CStreamPtr MergeWithStream(const ZEB::CStreamPtr& source, const PDF::CTextString& password);

 private:
  ZEB::CStreamPtr Merge(const ZEB::CStreamPtr& source, const PDF::CTextString& password);
};

}  // namespace FDF
