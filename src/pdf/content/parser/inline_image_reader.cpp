// SPDX-License-Identifier: Apache-2.0
#include "pdf/content/parser/inline_image_reader.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string_view>

#include "base/checked_size.h"
#include "base/scoped_value.h"
#include "base/trace.h"
#include "color/images/image.h"
#include "pdf/content/parser/content_parser_base.h"
#include "pdf/content/parser/content_reader.h"
#include "pdf/content/parser/parser_context.h"
#include "pdf/document/document.h"
#include "pdf/document/resources.h"
#include "pdf/objects/indirect_object.h"
#include "pdf/objects/syntax/characters.h"
#include "pdf/objects/syntax/token.h"
#include "streams/buffered_filter.h"
#include "streams/filters/dct.h"
#include "streams/filters/flate.h"
#include "streams/filters/jpeg_segments.h"
#include "streams/memory_stream.h"

namespace PDF {
namespace {

constexpr size_t kNoLimit = ZEB::kMaxAllocation;
constexpr size_t kEndOperatorLength = 2;
// What is looked at behind an EI to tell whether it ends the data.
constexpr size_t kSampleSize = 10;
// A filter may leave a checksum, an end mark or padding unread.
constexpr size_t kTrailingSlack = 32;

// The unread part of the content as a stream, which consumes nothing of it.
class CLookAheadStream final : public ZEB::IByteStream {
 public:
  CLookAheadStream(CContentReader& reader, size_t limit) : m_reader(reader), m_limit(limit) {}

  size_t GetFurthestRead() const { return m_furthestRead; }

  bool IsValid() const override { return true; }
  int64_t GetLength() const override { return ZEB::kUnknownLength; }
  bool IsSeekable() const override { return true; }
  bool Reset() override { return Seek(0); }
  bool Skip(int64_t count) override { return count >= 0 && Seek(ZEB::OffsetPosition(Tell(), count).value_or(-1)); }
  int64_t Tell() const override { return static_cast<int64_t>(m_position); }
  // Most inline images are tiny.
  size_t GetBlockSize() const override { return 512; }
  size_t Write(std::span<const uint8_t>) override { return ZEB::RefuseWrite(); }

  bool Seek(int64_t position) override {
    if (position >= 0) m_position = static_cast<size_t>(position);
    return position >= 0;
  }

  size_t OnRead(std::span<uint8_t> buffer) override {
    const size_t wanted = std::min(m_position + buffer.size(), m_limit);
    const std::span<const uint8_t> bytes = m_reader.LookAhead(wanted);
    const size_t end = std::min(wanted, bytes.size());
    if (end <= m_position) return 0;
    const size_t count = end - m_position;
    std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(m_position), count, buffer.begin());
    m_position = end;
    m_furthestRead = std::max(m_furthestRead, end);
    return count;
  }

 private:
  CContentReader& m_reader;
  size_t m_limit;
  size_t m_position = 0;
  size_t m_furthestRead = 0;
};

int64_t CountBytes(ZEB::IByteStream& stream, int64_t limit) {
  std::array<uint8_t, ZEB::kDefaultBlockSize> block;
  int64_t total = 0;
  while (total < limit) {
    const size_t count = stream.OnRead(std::span(block).first(std::min<uint64_t>(block.size(), limit - total)));
    if (count == 0) break;
    total += static_cast<int64_t>(count);
  }
  return total;
}

// Runs the filter that reads `source` itself to the end of its data, and tells where that is.
int64_t FindEncodedEnd(const ZEB::CStreamPtr& decoded, const ZEB::CStreamPtr& source) {
  auto* filter = dynamic_cast<ZEB::CFilter*>(decoded.Get());
  while (filter && filter->GetWrappedStream() != source) {
    filter = dynamic_cast<ZEB::CFilter*>(filter->GetWrappedStream().Get());
  }
  // The JPEG decoder stops at its last row, which can be well before the end of the data.
  if (dynamic_cast<ZEB::CDCTDecodeFilter*>(filter)) {
    const auto [segments, length] = ZEB::ScanSegments(source);
    if (segments.Has(ZEB::TJpegSegment::EndOfImage)) return length;
  }
  if (auto* buffered = dynamic_cast<ZEB::CBufferedDecodeFilter*>(filter)) {
    buffered->SkipToEnd();
    return buffered->GetBufferedSource().Tell();
  }
  if (auto* flate = dynamic_cast<ZEB::CFlateDecodeFilter*>(filter)) {
    CountBytes(*flate, std::numeric_limits<int64_t>::max());
    return flate->GetConsumedSize();
  }
  return source->Tell();
}

bool HasFilter(const CObjectPtr& dictionary) {
  const CObjectPtr filter = dictionary[dictionary.Has("Filter") ? "Filter" : "F"];
  return filter.IsName() || (filter.IsArray() && filter.GetSize() > 0);
}

// One byte sets the data off from ID, but some producers write CR LF. These formats cannot begin with a line feed.
bool StartsWithSignature(const CObjectPtr& dictionary) {
  const CObjectPtr filter = dictionary[dictionary.Has("Filter") ? "Filter" : "F"];
  return (filter.IsArray() ? filter[0] : filter).EqualsAnyName({"DCT", "DCTDecode", "Fl", "FlateDecode"});
}

bool LooksLikeOperators(std::span<const uint8_t> bytes) {
  for (const uint8_t byte : bytes) {
    if (byte == '(' || byte == '%' || byte == '/') break;
    if (byte > '~' || (byte < ' ' && (byte == 0 || !IsWhitespace(byte)))) return false;
  }
  return true;
}

size_t SkipWhitespaceAndComments(std::string_view data, size_t from) {
  while (from < data.size()) {
    if (IsWhitespace(static_cast<uint8_t>(data[from]))) {
      ++from;
    } else if (data[from] == '%') {
      from = data.find_first_of("\r\n", from);
      if (from == std::string_view::npos) return data.size();
    } else {
      break;
    }
  }
  return from;
}

// Where the last ")", "]" and ">>" of the data stand; npos for one that they lack.
struct CLastEnds {
  size_t string;
  size_t array;
  size_t dictionary;
};

// Whether a value or an operator starts at `from`, where readers that took an EI before it for the end would read
// next, or the data end there and the true EI follows. A string, an array or a dictionary counts where its end lies
// within the data.
bool StartsOperatorOrValue(std::string_view data, size_t from, const CLastEnds& lastEnds) {
  if (from == data.size()) return true;
  const char first = data[from];
  if (StartsNumber(static_cast<uint8_t>(first)) || first == '/') return true;
  const auto endsLater = [&](size_t last) { return last != std::string_view::npos && last > from; };
  if (first == '(') return endsLater(lastEnds.string);
  if (first == '[') return endsLater(lastEnds.array);
  if (data.substr(from, 2) == "<<") return endsLater(lastEnds.dictionary);
  if (first == '<') {
    constexpr std::string_view kHexDigitsAndWhitespace("0123456789ABCDEFabcdef\0\t\n\f\r ", 28);
    const size_t end = data.find_first_not_of(kHexDigitsAndWhitespace, from + 1);
    return end != std::string_view::npos && data[end] == '>';
  }
  size_t end = from;
  while (end < data.size() && IsRegular(static_cast<uint8_t>(data[end]))) ++end;
  const std::string_view word = data.substr(from, end - from);
  const auto keyword = std::ranges::find(kKeywords, word);
  const auto token = static_cast<Token>(keyword - kKeywords.begin());
  return !word.empty() && keyword != kKeywords.end() && (IsOperator(token) || StartsValue(token));
}

}  // namespace

bool HoldsEarlierEndOfImage(std::span<const uint8_t> bytes) {
  const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::optional<CLastEnds> lastEnds;
  size_t i = data.find("EI");
  while (i != std::string_view::npos) {
    const size_t after = i + kEndOperatorLength;
    if ((i > 0 && !IsWhitespace(static_cast<uint8_t>(data[i - 1]))) ||
        (after < data.size() && !IsWhitespace(static_cast<uint8_t>(data[after])))) {
      i = data.find("EI", i + 1);
      continue;
    }
    if (!lastEnds)
      lastEnds = CLastEnds{.string = data.rfind(')'), .array = data.rfind(']'), .dictionary = data.rfind(">>")};
    // An EI within the white space and comments that follow leads to the same place, so the search goes on from there.
    const size_t next = SkipWhitespaceAndComments(data, after);
    if (StartsOperatorOrValue(data, next, *lastEnds)) return true;
    i = data.find("EI", next);
  }
  return false;
}

CInlineImageReader::CInlineImageReader(CContentParserBase& parser, const CResources& resources,
                                       const CParserContext* context)
    : m_parser(parser), m_reader(parser.GetReader()), m_resources(resources), m_context(context) {}

CInlineImage CInlineImageReader::Read() {
  CInlineImage image{.dictionary = ReadDictionary()};
  if (m_parser.GetScanner().GetType() != Token::ID) return {};
  // ISO 32000-1, 8.9.7: a single white-space character follows ID, and NUL, tab and form feed are white space as
  // much as space, CR and LF are (7.2.2, Table 1).
  m_parser.GetScanner().SkipEOL();
  m_isEncoded = HasFilter(image.dictionary);
  if (const std::span<const uint8_t> next = m_reader.LookAhead(1); !next.empty() && next[0] == '\n') {
    if (StartsWithSignature(image.dictionary)) m_reader.Advance(1);
  }

  const std::optional<size_t> measured = Measure(image);
  if (!measured) ZEB::TraceError(CContentParserBase::kTraceComponent, "Error decoding inline image");
  size_t length = measured.value_or(0);

  std::optional<size_t> end = FindEndOperatorAt(length);
  // Samples in the device space of the N of their profile stream end where that space says: where an EI stands there
  // and not where the profile says, or where only what follows the former reads as operators.
  if (!m_isEncoded && m_declaredSize) {
    const std::optional<size_t> declaredEnd = FindEndOperatorAt(static_cast<size_t>(*m_declaredSize));
    if (declaredEnd && (!end || (!IsFollowedByOperators(*end) && IsFollowedByOperators(*declaredEnd)))) {
      end = declaredEnd;
      length = static_cast<size_t>(image.expectedSize = *m_declaredSize);
    }
  }
  image.wellFormed = measured && end;
  if (!end) {
    ZEB::TraceError(CContentParserBase::kTraceComponent, "Error with inline image");
    end = FindEndOperator(length, length + kTrailingSlack);
    const bool isNear = end.has_value();
    if (!isNear) end = FindFirstEndOperator();
    if (end) {
      image.wellFormed = measured && (*end <= length || (m_isEncoded && isNear) || CountWords(length, *end) <= 1);
      // The white space before EI is no data.
      if (m_isEncoded || *end <= length) length = *end - (*end > 0 && IsWhitespace(m_reader.GetAvailable()[*end - 1]));
    }
  }

  if (measured && image.expectedSize == 0 && end && *end > 0) {
    image.unusedSize = static_cast<int64_t>(*end - IsWhitespace(m_reader.GetAvailable()[*end - 1]));
  }
  if (m_furthestRead > length + ZEB::kDefaultBlockSize) m_reader.hasRunawayFilters = true;
  const std::span<const uint8_t> data = m_reader.GetAvailable().first(length);
  if (!m_isEncoded) image.decodedSize = static_cast<int64_t>(length);
  image.dictionary.SetStreamObject(MakeStreamObject(ZEB::MakeObject<ZEB::CMemoryStream>(data)));
  if (!measured || data.empty()) image.dictionary.Release();
  m_reader.Advance(end ? *end + kEndOperatorLength : length);
  return image;
}

CObjectPtr CInlineImageReader::ReadDictionary() {
  CScanner& scanner = m_parser.GetScanner();
  const CObjectPtr dictionary = MakeInlineImageObject(m_parser.GetFile());
  dictionary.SetValueObject(MakeDictionary());
  scanner.NextToken();
  SkipBrokenTokens();
  while (scanner.GetType() == Token::Name) {
    const std::string key(scanner.GetText());
    scanner.NextToken();
    const bool isNull = scanner.GetType() == Token::Null;
    if (CObjectPtr value = m_parser.ParseContentValue()) {
      dictionary.AddEntry(key, std::move(value));
    } else if (isNull) {
      // A later null stands for no entry, and readers draw the image without the earlier one, as in other dictionaries.
      dictionary.DeleteEntry(key);
    }
    SkipBrokenTokens();
  }
  if (!dictionary.Has("CS") && dictionary.Has("ColorSpace")) {
    dictionary.AddEntry("CS", dictionary["ColorSpace"]);
    dictionary.DeleteEntry("ColorSpace");
  }
  if (const CObjectPtr space = dictionary["CS"]; m_context && space.IsName()) {
    dictionary.AddEntry("CS", MakeName(m_context->ResourceName("ColorSpace", space.GetName())));
  }
  return dictionary;
}

// A broken token, such as a hexadecimal string with a byte that is no digit or a lone ">", is no value, and readers
// read the entries after it and draw the image.
void CInlineImageReader::SkipBrokenTokens() {
  CScanner& scanner = m_parser.GetScanner();
  if (scanner.GetType() != Token::Invalid) return;
  m_parser.ReportError(PDF_E_TOKEN);
  while (scanner.GetType() == Token::Invalid) scanner.NextToken();
}

std::optional<size_t> CInlineImageReader::Measure(CInlineImage& image) {
  // Neither the image nor its filters know the resources.
  const CObjectPtr name = image.dictionary["CS"];
  const CObjectPtr resource = name.IsName() ? m_resources.Lookup("ColorSpace", name.GetName()) : CObjectPtr();
  if (resource) image.dictionary.AddEntry("CS", resource);

  // Readers that draw an image without its depth read its samples at 8 bits, and its data end there.
  const std::string_view depthKey = image.dictionary["BitsPerComponent"] ? "BitsPerComponent" : "BPC";
  const CObjectPtr depth = image.dictionary[depthKey];
  const bool lacksDepth = CImage(image.dictionary).LacksDepth();
  if (lacksDepth) image.dictionary.AddEntry(depthKey, MakeInteger(CImage::kMissingDepth));

  const CImage measured(image.dictionary, &m_parser.GetDocument().GetColorSpaceStore());
  image.expectedSize = measured.GetDataSize();
  m_declaredSize = measured.GetDeclaredDataSize();
  std::optional<size_t> length = m_isEncoded ? Decode(image) : static_cast<size_t>(image.expectedSize);
  if (length) length = std::min(*length, m_reader.LookAhead(*length).size());

  if (resource) image.dictionary.AddEntry("CS", name);
  if (lacksDepth && depth) image.dictionary.AddEntry(depthKey, depth);
  if (lacksDepth && !depth) image.dictionary.DeleteEntry(depthKey);
  return length;
}

std::optional<size_t> CInlineImageReader::Decode(CInlineImage& image) {
  const size_t limit = m_reader.hasRunawayFilters ? FindFirstEndOperator().value_or(kNoLimit) : kNoLimit;
  const auto source = ZEB::MakeObject<CLookAheadStream>(m_reader, limit);
  const ZEB::CScopeExit noteReach([&] { m_furthestRead = source->GetFurthestRead(); });
  image.dictionary.SetStreamObject(MakeStreamObject(source));
  const ZEB::CStreamPtr decoded = image.dictionary.GetDecodedStream();
  if (!ZEB::IsUsable(decoded)) return std::nullopt;
  if (!m_declaredSize) {
    image.decodedSize = CountBytes(*decoded, image.expectedSize);
  } else {
    // One byte beyond both sizes tells whether the samples have exactly the size of the device space of N.
    const int64_t larger = std::max(image.expectedSize, *m_declaredSize);
    const int64_t counted = CountBytes(*decoded, larger < std::numeric_limits<int64_t>::max() ? larger + 1 : larger);
    if (counted == *m_declaredSize) image.expectedSize = counted;
    image.decodedSize = std::min(counted, image.expectedSize);
  }
  return static_cast<size_t>(FindEncodedEnd(decoded, source));
}

// EI, if nothing but white space lies between `offset` and it.
std::optional<size_t> CInlineImageReader::FindEndOperatorAt(size_t offset) {
  for (;; ++offset) {
    const std::span<const uint8_t> bytes = m_reader.LookAhead(offset + 1);
    if (offset >= bytes.size()) return std::nullopt;
    if (!IsWhitespace(bytes[offset])) return IsEndOperator(offset) ? std::optional(offset) : std::nullopt;
  }
}

// The first EI in a range that is unlikely to be image data.
std::optional<size_t> CInlineImageReader::FindEndOperator(size_t from, size_t limit) {
  for (size_t offset = from; offset < limit; ++offset) {
    const std::span<const uint8_t> bytes = m_reader.LookAhead(offset + kEndOperatorLength + kSampleSize);
    if (offset >= bytes.size()) break;
    if (bytes[offset] != 'E' || !IsEndOperator(offset)) continue;
    // Near the expected end, white space before it is not insisted on.
    const bool isSetOff = limit != kNoLimit || offset == 0 || IsWhitespace(m_reader.GetAvailable()[offset - 1]);
    if (isSetOff && IsFollowedByOperators(offset)) return offset;
  }
  return std::nullopt;
}

std::optional<size_t> CInlineImageReader::FindFirstEndOperator() {
  if (m_reader.hasNoMoreImageEnds) return std::nullopt;
  const std::optional<size_t> end = FindEndOperator(0, kNoLimit);
  m_reader.hasNoMoreImageEnds = !end;
  return end;
}

// Samples can spell anything, but what follows a real EI is text.
bool CInlineImageReader::IsFollowedByOperators(size_t end) {
  const std::span<const uint8_t> bytes = m_reader.LookAhead(end + kEndOperatorLength + kSampleSize);
  const std::span<const uint8_t> rest = bytes.subspan(std::min(bytes.size(), end + kEndOperatorLength));
  return LooksLikeOperators(rest.first(std::min(rest.size(), kSampleSize)));
}

bool CInlineImageReader::IsEndOperator(size_t offset) {
  const std::span<const uint8_t> bytes = m_reader.LookAhead(offset + kEndOperatorLength + 1).subspan(offset);
  return bytes.size() >= kEndOperatorLength && bytes[0] == 'E' && bytes[1] == 'I' &&
         (bytes.size() == kEndOperatorLength || !IsRegular(bytes[kEndOperatorLength]));
}

size_t CInlineImageReader::CountWords(size_t from, size_t to) {
  const std::span<const uint8_t> bytes = m_reader.GetAvailable();
  size_t count = 0;
  for (size_t i = from; i < to; ++i) count += !IsWhitespace(bytes[i]) && (i == from || IsWhitespace(bytes[i - 1]));
  return count;
}

}  // namespace PDF
