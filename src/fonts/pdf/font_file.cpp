// SPDX-License-Identifier: Apache-2.0
#include "fonts/pdf/font_file.h"

#include <optional>
#include <utility>

#include "fonts/programs/opentype_program.h"
#include "fonts/programs/type1_program.h"
#include "streams/buffered_output_stream.h"
#include "streams/cached_input_stream.h"
#include "streams/filter.h"
#include "streams/memory_stream.h"

namespace PDF {
namespace {

// Reads the program embedded in a font file stream on first use, holds it, and writes it back.
// CFontFile::Write prepares the held program for its uses and passes it to Create, which encodes
// the data through WriteProgram and then has DescribeProgram add the entries that fit the format.
// The entries come last because they need the length written, and a failed write adds none of
// them.
bool ReplaceData(const CObjectPtr& stream, std::span<const uint8_t> data, std::string_view filter) {
  const ZEB::CStreamPtr encoder = stream.GetEncodeFilter(filter);
  return ZEB::IsUsable(encoder) && encoder->WriteAll(data) && !encoder->HasWriteFailed() &&
         ZEB::FinishEncoding(encoder);
}

bool HasData(const CObjectPtr& stream) {
  const ZEB::CStreamPtr data = stream.GetRawStream();
  return ZEB::IsUsable(data) && data->GetLength() != 0;
}

// The number of bytes written, or nothing when the program could not be written whole.
std::optional<int64_t> WriteProgram(const CObjectPtr& stream, CFontProgram& program, std::string_view filter) {
  // Old data is replaced only through a copy in memory; an empty stream has nothing to lose, so
  // the program is encoded straight into it.
  if (HasData(stream)) {
    // The stream keeps its data until the new program is complete.
    const auto data = ZEB::MakeObject<ZEB::CMemoryStream>();
    if (!program.Write(*data) || data->HasWriteFailed() || !ReplaceData(stream, data->GetBytes(), filter)) return {};
    return data->GetLength();
  }
  const ZEB::CStreamPtr encoder = stream.GetEncodeFilter(filter);
  if (!ZEB::IsUsable(encoder)) return {};
  const auto output = ZEB::MakeObject<ZEB::CBufferedOutputStream>(encoder);
  // The buffer must be flushed before the encoder is finished, or the last bytes would miss the
  // encoded data.
  if (!program.Write(*output) || !output->FlushBuffer() || output->HasWriteFailed() || !ZEB::FinishEncoding(encoder))
    return {};
  // Counted ahead of the encoder, so this is the length of the program itself, as Length1 needs
  // it, and not the encoded size.
  return output->Tell();
}

// ISO 32000-1, table 127.
void DescribeProgram(const CObjectPtr& stream, CFontProgram& program, int64_t length, TFontFileUse use) {
  if (auto* type1 = dynamic_cast<CFontProgramType1*>(&program)) {
    stream.AddEntry("Length1", MakeInteger(type1->GetType1().m_length1));
    stream.AddEntry("Length2", MakeInteger(type1->GetType1().m_length2));
    stream.AddEntry("Length3", MakeInteger(type1->GetType1().m_length3));
  } else if (dynamic_cast<CFontProgramOpenType*>(&program)) {
    // The class is tested before the format, so an OpenType program is marked as such even if its
    // format reads as CFF.
    stream.AddEntry("Subtype", MakeName("OpenType"));
  } else if (program.GetFormat() == FontFormat::CFF) {
    stream.AddEntry("Subtype", MakeName(use == TFontFileUse::CIDFont ? "CIDFontType0C" : "Type1C"));
  } else {
    stream.AddEntry("Length1", MakeInteger(length));
  }
}

}  // namespace

bool CFontFile::Create(const CObjectPtr& stream, CFontProgram& program, TFontFileUse use, std::string_view filter) {
  if (!stream) return false;
  const std::optional<int64_t> length = WriteProgram(stream, program, filter);
  if (!length) return false;
  DescribeProgram(stream, program, *length, use);
  return true;
}

CFontFile::CFontFile(CFontStore& store, CObjectPtr stream) : CFontBase(store, std::move(stream)) {}

CFontFile::~CFontFile() = default;

CFontProgram* CFontFile::GetProgram() {
  // The flag is set before the attempt, so a program that cannot be read is not tried again at
  // each call.
  if (!std::exchange(m_programRead, true)) {
    if (const ZEB::CStreamPtr data = GetDecodedStream(); ZEB::IsUsable(data)) {
      m_program = CFontProgram::Create(*ZEB::MakeObject<ZEB::CCachedInputStream>(data), {}, FontLoad::Checked);
    }
    // A program whose outlines are of a kind that is not read shows no glyph: it is taken as damaged.
    const auto* openType = dynamic_cast<const CFontProgramOpenType*>(m_program.get());
    if (openType && !openType->HasKnownOutlines()) m_program.reset();
  }
  return m_program.get();
}

// Reads the program if need be and gives it to the caller. Clearing the flag lets a later
// GetProgram read the stream afresh.
std::unique_ptr<CFontProgram> CFontFile::DetachProgram() {
  GetProgram();
  m_programRead = false;
  return std::move(m_program);
}

// Takes ownership. A null program clears the flag too, so the next GetProgram goes back to the
// stream.
void CFontFile::SetProgram(std::unique_ptr<CFontProgram> program) {
  m_program = std::move(program);
  m_programRead = m_program != nullptr;
}

bool CFontFile::Write(uint32_t uses, std::string_view filter) {
  CFontProgram* program = GetProgram();
  if (!program) return false;
  program->PrepareForEmbedding(uses);
  constexpr uint32_t kSimpleUses = FontUse::kNonSymbolic | FontUse::kSymbolic;
  // One simple use is enough to rule out the CIDFont form: kByGlyphIndex alone gives CIDFont, but
  // together with kSymbolic it gives SimpleFont.
  const bool onlyComposite = (uses & FontUse::kByGlyphIndex) && !(uses & kSimpleUses);
  return Create(*this, *program, onlyComposite ? TFontFileUse::CIDFont : TFontFileUse::SimpleFont, filter);
}

}  // namespace PDF
