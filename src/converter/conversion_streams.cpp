// SPDX-License-Identifier: Apache-2.0
#include "converter/conversion_streams.h"

#include <limits>
#include <optional>
#include <vector>

#include "base/error_handler.h"
#include "base/lazy_library.h"
#include "pdf/document/document.h"
#include "streams/file_error.h"
#include "streams/file_stream.h"
#include "streams/memory_stream.h"

namespace PDF {

ZEB::CStreamPtr CreateScratchStream() {
  const ZEB::CStreamPtr file = ZEB::MakeObject<ZEB::CTempFileStream>();
  return file->IsValid() ? file : ZEB::CStreamPtr(ZEB::MakeObject<ZEB::CMemoryStream>());
}

ZEB::CStreamPtr CopyToScratchStream(const ZEB::CStreamPtr& source) {
  if (!ZEB::IsUsable(source)) return {};
  const ZEB::CStreamPtr copy = CreateScratchStream();
  const bool isAtStart = source->Reset() || !source->IsSeekable();
  return isAtStart && copy->CopyFrom(source) && copy->Reset() ? copy : nullptr;
}

CCompliance ReadClaimedCompliance(const ZEB::CStreamPtr& stream, const CTextString& password, TCollectionView view) {
  if (!ZEB::IsUsable(stream)) return {};
  ZEB::CErrorHandler quiet;
  CDocument document(&quiet);
  document.SetOpenInitialDocument(view == TCollectionView::InitialDocument);
  try {
    return document.LoadParts(stream, password) ? document.GetPDFAIdentification() : CCompliance();
  } catch (const ZEB::CMissingLibraryError&) {
    throw;
  } catch (const ZEB::IError& error) {
    // Memory that runs out says nothing of the file, which would be taken for one that does not open.
    if (error.GetCode() == ZEB_ERROR_MEMORY_ALLOCATE) throw;
    return {};
  }
}

bool Linearize(const ZEB::CStreamPtr& plain, const ZEB::CStreamPtr& output) {
  // Hint tables hold 32-bit offsets.
  if (plain->GetLength() > std::numeric_limits<uint32_t>::max()) return false;
  // A new file takes the linearized file as it is written; any other stream, standard output among them, which may
  // append whatever the offset, gets it whole from memory.
  if (output->IsFile() && !output->GetFileName().empty() && output->IsSeekable() && output->GetLength() == 0) {
    return CFile::SaveLinearizedStream(plain, {}, output);
  }
  const std::optional<std::vector<uint8_t>> bytes = ZEB::ReadAll(plain);
  return bytes && CFile::SaveLinearizedMemory(*bytes, {}, output);
}

}  // namespace PDF
