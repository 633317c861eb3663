// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <memory>

#include "base/bytes.h"
#include "base/scoped_value.h"
#include "base/trace.h"
#include "pdf/objects/crypt/security_handler.h"
#include "pdf/objects/file.h"
#include "pdf/objects/signature_placeholders.h"
#include "pdf/objects/stream_objects.h"
#include "pdf/objects/syntax/generator.h"
#include "pdf/objects/trace_components.h"
#include "streams/filter.h"
#include "streams/memory_stream.h"

namespace PDF {
namespace {

// Where the filters of a stream write. They are made before the dictionary is written, because they may change it, so
// what they write too early is held back.
class CStreamDataSink final : public ZEB::CEncodeFilter {
 public:
  explicit CStreamDataSink(const ZEB::CStreamPtr& output) : CEncodeFilter(output) {}

  void Open() {
    m_isOpen = true;
    m_stream->WriteAll(m_early);
  }

  size_t Write(std::span<const uint8_t> data) override {
    if (m_isOpen) return AdvancePosition(m_stream->Write(data));
    m_early.insert(m_early.end(), data.begin(), data.end());
    return AdvancePosition(data.size());
  }

 private:
  std::vector<uint8_t> m_early;
  bool m_isOpen = false;
};

// Writes whole blocks of the target's size, as the image encoders need. What precedes a failed read is kept.
bool CopyData(ZEB::IByteStream& source, ZEB::IByteStream& target) {
  const size_t blockSize = std::max<size_t>(target.GetBlockSize(), 1);
  const auto storage = std::make_unique_for_overwrite<uint8_t[]>(blockSize);
  const std::span<uint8_t> block(storage.get(), blockSize);
  source.Reset();
  for (size_t filled = 0;;) {
    const size_t count = source.ReadSome(block.subspan(filled));
    if (count == 0 || count == ZEB::kReadFailed) return target.WriteAll(block.first(filled)) && count == 0;
    filled += count;
    if (filled == blockSize && !target.WriteAll(block.first(std::exchange(filled, 0)))) return false;
  }
}

}  // namespace

int64_t CGenerator::GetHeaderOffset() const { return m_file ? m_file->GetHeader().offset : 0; }

int64_t CGenerator::GetEndPosition() const { return m_output->Tell() - GetHeaderOffset(); }

void CGenerator::WriteHeader() {
  WriteFormat("%%PDF-%s\n%%\342\343\317\323\n", (m_file ? m_file->GetVersion() : CFileHeader().version).ToText());
}

void CGenerator::WriteIndirectObject(const CObjectPtr& object) {
  if (!object.IsIndirect() || !object.IsDirty() || object.IsLocked()) return;
  // Neither the encryption dictionary nor the trailer entries in a cross-reference stream are encrypted.
  CSecurityHandler* handler = m_file ? m_file->GetSecurityHandler() : nullptr;
  if (handler && (object == m_file->GetEncrypt() || (object.IsStream() && object["Type"].EqualsName("XRef")))) {
    handler = nullptr;
  }
  const ZEB::CScopedValue encryptor(m_encryptor, handler);
  const ZEB::CScopedValue encrypted(m_encryptedObject, object.Get());

  if (object.IsStream()) return WriteStream(object);
  const int64_t position = BeginObject(object);
  EndObject(object, position);
}

int64_t CGenerator::BeginObject(const CObjectPtr& object) {
  const int64_t position = GetEndPosition();
  if (m_framing == Framing::File) {
    WriteObjectId(object);
    WriteText(" obj\n");
  }
  WriteObject(object.GetValueObject());
  WriteNewline();
  return position;
}

void CGenerator::EndObject(const CObjectPtr& object, int64_t position) {
  if (m_framing != Framing::File) return;
  WriteText("endobj\n");
  object->Seek(position);
}

void CGenerator::WriteStream(const CObjectPtr& object) {
  const CObjectPtr streamObject = object.GetStreamObject();
  ZEB::CStreamPtr source = streamObject.GetRawStream();
  // Data that could not all be written where they are held, as where the system refused memory to the encoder that
  // ended them when its last reference went, where nothing could be thrown, are not whole. Memory that a memory stream
  // was refused ends the work here, as it would have there.
  if (const auto data = ZEB::DynamicCast<ZEB::CMemoryStream>(source); data && data->HasRunOutOfMemory()) {
    ZEB::GetOutOfMemoryError().Throw();
  }
  bool isComplete = ZEB::IsUsable(source) && !source->HasWriteFailed();
  if (!ZEB::IsUsable(source)) source = ZEB::MakeObject<ZEB::CMemoryStream>();

  const auto sink = ZEB::MakeObject<CStreamDataSink>(m_output);
  const bool encrypts = m_encryptor && m_encryptor->EncryptsStream(object);
  const ZEB::CStreamPtr target = encrypts ? m_encryptor->EncryptStream(sink, object) : ZEB::CStreamPtr(sink);
  const ZEB::CStreamPtr encoder = streamObject->GetWriteFilter(target);

  int64_t length = encoder ? ZEB::kUnknownLength : source->GetLength();
  if (encrypts) length = m_encryptor->GetEncryptedStreamLength(length);
  const CObjectPtr lengthObject =
      length < 0 && object.GetFile() ? object.GetFile()->CreateIndirectObject(0, 0, ObjectStreamGroup::None) : nullptr;
  object.AddEntry("Length", lengthObject ? lengthObject : MakeInteger(length));

  CIndirectObject& stream = *CIndirectObject::From(object);
  const int64_t position = BeginObject(object);
  WriteText("stream\n");
  const int64_t start = m_output->Tell();
  sink->Open();
  const uint32_t reportedBefore = stream.GetReportedErrorCount();
  isComplete &= CopyData(*source, encoder ? *encoder : *target);
  isComplete &= ZEB::FinishEncoding(encoder);
  isComplete &= ZEB::FinishEncoding(target);
  const int64_t written = m_output->Tell() - start;
  WriteText("\nendstream\n");
  EndObject(object, position);

  stream.StoreStreamObject(ZEB::MakeObject<CEmbeddedStreamObject>(stream, start, written));
  if (lengthObject) {
    lengthObject.SetValueObject(MakeInteger(written));
    WriteIndirectObject(lengthObject);
    lengthObject.Unload();
  } else if (written != length) {
    m_failed = true;
  }
  // A codec that could not encode the data, such as JPEG 2000 samples too large for it, has said why; the file itself
  // is written.
  if (!isComplete && !m_output->HasWriteFailed() && stream.GetReportedErrorCount() == reportedBefore) {
    object.ReportError(PDF_E_FILECREATE);
  }
}

bool CGenerator::Patch(int64_t position, std::string_view text) {
  const int64_t end = m_output->Tell();
  if (position < 0 || !m_output->Seek(position)) return false;
  WriteText(text);
  if (!m_output->Seek(end)) m_failed = true;
  return Flush();
}

bool CGenerator::UpdateByteRange(CByteRangeObject& byteRange) {
  const CExtent gap = byteRange.GetContents().GetExtent();
  if (gap.position < 0) return false;
  const int64_t gapEnd = gap.position + gap.length;
  const int64_t values[] = {0, gap.position, gapEnd, m_output->Tell() - gapEnd};
  for (int i = 0; i < std::ssize(values); ++i) byteRange.SetAt(i, MakeInteger(values[i]));

  std::string text = Printf("[0 %d %d %d]", values[1], values[2], values[3]);
  if (std::ssize(text) > byteRange.GetExtent().length) {
    ZEB::TraceError(kGeneratorComponent, "Failed to update byte range, because the placeholder was too small.");
    return false;
  }
  text.resize(byteRange.GetExtent().length, ' ');
  return Patch(byteRange.GetExtent().position, text);
}

bool CGenerator::UpdateSignatureContents(const CContentsObject& contents) {
  if (contents.View().size() > contents.GetReservedSize()) {
    ZEB::TraceError(kGeneratorComponent, "Failed to update signature, because the placeholder is too small.");
    return false;
  }
  return Patch(contents.GetExtent().position, '<' + ZEB::ToHex(ZEB::AsBytes(contents.View())));
}

}  // namespace PDF
