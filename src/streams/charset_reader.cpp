// SPDX-License-Identifier: Apache-2.0
#include "streams/charset_reader.h"

#include <algorithm>
#include <string>

#include "base/bytes.h"
#include "base/error_context.h"
#include "base/unicode.h"
#include "streams/text_sample.h"

namespace ZEB {
namespace {

// What the readers need to know of the encoding form with this unit.
template <typename Unit>
struct SUtf;

template <>
struct SUtf<uint8_t> {
  static constexpr uint32_t kError = ZEB_E_UTF8;

  static size_t GetSequenceLength(uint8_t lead) { return GetUtf8SequenceLength(lead); }
  static char32_t Decode(std::span<const uint8_t> units, size_t& used) { return DecodeUtf8(AsText(units), used); }
  static std::string Encode(char32_t codePoint) {
    std::string units;
    EncodeUtf8(units, codePoint);
    return units;
  }
};

template <>
struct SUtf<char16_t> {
  static constexpr uint32_t kError = ZEB_E_UTF16;

  // A high surrogate waits for a second unit. An unpaired low surrogate counts as one unit and so
  // reaches Decode alone.
  static size_t GetSequenceLength(char16_t lead) { return IsHighSurrogate(lead) ? 2 : 1; }
  static char32_t Decode(std::span<const char16_t> units, size_t& used) {
    return DecodeUtf16({units.data(), units.size()}, used);
  }
  static std::u16string Encode(char32_t codePoint) {
    std::u16string units;
    EncodeUtf16(units, codePoint);
    return units;
  }
};

// Empty when the units end inside it.
template <typename Unit>
std::span<const Unit> GetFirstSequence(std::span<const Unit> units) {
  // For example, a lead byte E2 announces three bytes; with two of them buffered the result is
  // empty, which tells the readers to call Refill before they decode.
  const size_t length = units.empty() ? 0 : SUtf<Unit>::GetSequenceLength(units.front());
  return units.first(length <= units.size() ? length : 0);
}

// Picks the encoding to read with, and leaves the source at its start if it had to look.
SEncoding ChooseEncoding(const CStreamPtr& source, SEncoding encoding, SEncoding fallback) {
  if (encoding.kind != SEncoding::Kind::Unknown) return encoding;
  encoding = DetectEncoding(source);
  // Detection has read a sample, and without going back the converted text would begin behind it.
  if (source) source->Reset();
  return encoding.kind == SEncoding::Kind::Unknown ? fallback : encoding;
}

}  // namespace

template <typename TIn>
size_t CUtfDecodeReader<TIn>::OnRead(std::span<char32_t> buffer) {
  // A block of the source can end inside a sequence, so this refills until one whole sequence is
  // there. From then on at least one code point is delivered to a buffer that has room, and a
  // result of 0 is left for the end or a failure.
  while (GetFirstSequence(this->GetBuffered()).empty()) {
    if (this->Refill()) continue;
    // Units can remain without forming a whole sequence once the source gives no more. They are
    // reported and produce no code point.
    if (!this->GetBuffered().empty()) ReportError(this->m_errorContext, SUtf<TIn>::kError);
    return 0;
  }

  size_t count = 0;
  for (; count < buffer.size(); ++count) {
    const std::span<const TIn> sequence = GetFirstSequence(this->GetBuffered());
    // Stops at a sequence that is cut by the end of the buffered units and returns a short count;
    // the next call refills.
    if (sequence.empty()) break;
    size_t used = 0;
    buffer[count] = SUtf<TIn>::Decode(sequence, used);
    // Advances by what Decode says it used, not by the length that the lead announced, so reading
    // resumes where the decoder stopped.
    this->Consume(used);
    if (buffer[count] == kInvalidCodePoint) {
      buffer[count] = kReplacementCharacter;
      ReportError(this->m_errorContext, SUtf<TIn>::kError);
    }
  }
  return count;
}

template <typename TOut>
bool CUtfEncodeReader<TOut>::Reset() {
  // A count left from an earlier pass would cut the first units off the first code point.
  m_delivered = 0;
  return CCharsetEncodeReader<TOut>::Reset();
}

// A code point stays at the front of the buffer until all its units are delivered, and is encoded
// again on each read that it spans. U+20AC is E2 82 AC in UTF-8: a read of two bytes takes E2 82
// and leaves m_delivered at 2, and the next read starts with AC.
template <typename TOut>
size_t CUtfEncodeReader<TOut>::OnRead(std::span<TOut> buffer) {
  size_t count = 0;
  while (count < buffer.size() && (!this->GetBuffered().empty() || this->Refill())) {
    const auto units = SUtf<TOut>::Encode(this->GetBuffered().front());
    while (m_delivered < units.size() && count < buffer.size()) buffer[count++] = units[m_delivered++];
    if (m_delivered == units.size()) {
      m_delivered = 0;
      this->Consume(1);
    }
  }
  return count;
}

// The members are defined in this file, and the header declares these instances extern. Another
// unit type needs an SUtf specialization, a line here and one in the header.
template class CUtfDecodeReader<uint8_t>;
template class CUtfDecodeReader<char16_t>;
template class CUtfEncodeReader<uint8_t>;
template class CUtfEncodeReader<char16_t>;

bool CSystemCodePageDecodeReader::Reset() {
  // Otherwise half of a pair from the earlier pass would come out before the first character.
  m_lowSurrogate = 0;
  return CCharsetReader::Reset();
}

size_t CSystemCodePageDecodeReader::OnRead(std::span<char16_t> buffer) {
  size_t count = 0;
  for (; count < buffer.size(); ++count) {
    if (m_lowSurrogate != 0) {
      // Zero is not a surrogate, so it can stand for no pending unit.
      buffer[count] = std::exchange(m_lowSurrogate, 0);
      continue;
    }
    while (GetFirstSequence(GetBuffered()).empty() && Refill()) {
    }
    if (GetBuffered().empty()) break;

    std::string_view sequence = AsText(GetFirstSequence(GetBuffered()));
    // A malformed or cut sequence is converted one byte at a time, so a bad byte does not swallow
    // its neighbours. In E2 41 42 the three bytes are not well formed: E2 goes alone, and 41 and
    // 42 are then read as characters of their own.
    if (sequence.empty() || !IsWellFormedUtf8(sequence)) sequence = AsText(GetBuffered().first(1));
    const std::u16string units = AnsiToWide(sequence);
    Consume(sequence.size());
    buffer[count] = units.front();
    // The second half of a pair waits for the next round, which may be in the next call when the
    // buffer is full.
    if (units.size() > 1) m_lowSurrogate = units.back();
  }
  return count;
}

// UTF-8 and UTF-32 go straight to code points. UTF-16 and the system code page first become UTF-16
// units, which one shared decoder then joins into code points.
CCodePointStreamPtr CreateDecodeReader(CStreamPtr source, SEncoding encoding, SEncoding fallback,
                                       IErrorContext* errorContext) {
  encoding = ChooseEncoding(source, encoding, fallback);
  CObjectPtr<IBasicStream<char16_t>> units;
  switch (encoding.kind) {
    case SEncoding::Kind::Utf8:
      return MakeObject<CUtf8DecodeReader>(std::move(source), errorContext);
    case SEncoding::Kind::Utf32:
      return CreateByteOrderDecodeReader<char32_t>(encoding.byteOrder, std::move(source), errorContext);
    case SEncoding::Kind::Utf16:
      units = CreateByteOrderDecodeReader<char16_t>(encoding.byteOrder, std::move(source), errorContext);
      break;
    case SEncoding::Kind::System:
    case SEncoding::Kind::Console:
      units = MakeObject<CSystemCodePageDecodeReader>(std::move(source), errorContext);
      break;
    case SEncoding::Kind::Unknown:
      break;
  }
  // No units means an encoding that is still unknown or a UTF-16 without a byte order.
  return units ? MakeObject<CUtf16DecodeReader>(std::move(units), errorContext) : nullptr;
}

CStreamPtr CreateEncodeReader(CCodePointStreamPtr codePoints, SEncoding encoding, IErrorContext* errorContext) {
  if (!codePoints) return nullptr;
  switch (encoding.kind) {
    case SEncoding::Kind::Utf8:
      return MakeObject<CUtf8EncodeReader>(std::move(codePoints), errorContext);
    case SEncoding::Kind::Utf16:
      // The chain is built from the inside out: code points become units, and the units then
      // become bytes in the wanted order.
      return CreateByteOrderEncodeReader<char16_t>(
          encoding.byteOrder, MakeObject<CUtf16EncodeReader>(std::move(codePoints), errorContext), errorContext);
    case SEncoding::Kind::Utf32:
      return CreateByteOrderEncodeReader<char32_t>(encoding.byteOrder, std::move(codePoints), errorContext);
    default:
      return nullptr;
  }
}

CStreamPtr ConvertText(CStreamPtr source, SEncoding target, SEncoding sourceEncoding, SEncoding fallback,
                       IErrorContext* errorContext) {
  if (!IsUsable(source) || target.kind == SEncoding::Kind::Unknown) return nullptr;
  sourceEncoding = ChooseEncoding(source, sourceEncoding, fallback);
  if (sourceEncoding.kind == SEncoding::Kind::Unknown) return nullptr;
  // ChooseEncoding goes back only when it had to detect, so a source with a named encoding could
  // still stand in the middle.
  source->Reset();
  // The comparison includes the byte order, so UTF-16 LE to UTF-16 BE still goes through the
  // converters.
  if (sourceEncoding == target) return source;
  return CreateEncodeReader(CreateDecodeReader(std::move(source), sourceEncoding, fallback, errorContext), target,
                            errorContext);
}

}  // namespace ZEB
