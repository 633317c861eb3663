#include "converter/conversion_streams.h"

#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/error_handler.h"
#include "base/unicode.h"
#include "pdf/document/document.h"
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

bool IsRegularFile(const ZEB::CStreamPtr& stream) {
  if (!ZEB::IsUsable(stream) || !stream->IsFile()) return false;
  std::error_code error;
  return is_regular_file(std::filesystem::symlink_status(ZEB::WideToAnsi(stream->GetFileName()), error));
}

CCompliance ReadClaimedCompliance(const ZEB::CStreamPtr& stream, const CTextString& password, TCollectionView view) {
  if (!ZEB::IsUsable(stream)) return {};
  ZEB::CErrorHandler quiet;
  CDocument document(&quiet);
  document.SetOpenInitialDocument(view == TCollectionView::InitialDocument);
  try {
    return document.LoadParts(stream, password) ? document.GetPDFAIdentification() : CCompliance();
  } catch (const ZEB::IError&) {
    return {};
  }
}

bool Linearize(ZEB::CStreamPtr plain, ZEB::CStreamPtr& output) {
  // Hint tables hold 32-bit offsets.
  if (plain->GetLength() > std::numeric_limits<uint32_t>::max()) return false;
  if (plain != output) {
    const std::optional<std::vector<uint8_t>> bytes = ZEB::ReadAll(plain);
    return bytes && CFile::SaveLinearizedMemory(*bytes, {}, output);
  }
  const std::u16string path(output->GetFileName());
  plain = output = nullptr;
  const bool succeeded = CFile::LinearizeInPlace(path);
  output = ZEB::MakeObject<ZEB::CFileStream>(path, ZEB::OpenMode::Read);
  return succeeded;
}

}  // namespace PDF
