// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "base/format.h"
#include "fonts/formats/encodings/cmap_encoding.h"
#include "fonts/formats/encodings/cmap_syntax.h"
#include "fonts/formats/encodings/to_unicode.h"
#include "fonts/formats/encodings/unicode_text_range.h"
#include "pdf/objects/name.h"
#include "streams/buffered_output_stream.h"

namespace PDF {
namespace {

constexpr std::string_view kOneByteRange = "<%02X> <%02X>";
constexpr std::string_view kTwoByteRange = "<%04X> <%04X>";

using TextRanges = std::span<const CUnicodeTextRange>;

bool IsUnitWithoutText(char16_t unit) { return unit == 0 || unit == 0xFEFF || unit == 0xFFFE; }

struct Entries {
  CUnicodeTextRangeList oneByte;
  CUnicodeTextRangeList twoByte;
};

// The texts as they were entered: a map rewritten from the input says what the input said.
Entries CollectEntries(const CToUnicode& map, const CEncoding& encoding, const CCMapWriteOptions& options) {
  size_t count = std::min<size_t>(options.keyCount != 0 ? options.keyCount : encoding.GetCodeCount(), kMaxCID + 1);
  if (!options.usedKeys.empty()) count = std::min(count, options.usedKeys.size());

  Entries entries;
  std::array<char16_t, CUnicodeTextRangeList::kMaxTextLength + 1> buffer;
  const auto add = [&](size_t key, CCharCode code) {
    if (key >= count || (!options.usedKeys.empty() && !options.usedKeys[key])) return;
    std::u16string_view text(buffer.data(), map.GetEnteredUnicode(static_cast<uint16_t>(key), buffer));
    // Where the encoding beneath gives a key that the map gives an empty text a letter, readers differ, and the key
    // keeps the letter; otherwise it keeps the empty text, which its neighbour's entry fills.
    if (text.empty() && options.keepEmptyTexts && code.length != 0 && map.GivesNoText(static_cast<uint16_t>(key))) {
      return (code.length == 1 ? entries.oneByte : entries.twoByte).AddEmptyText(static_cast<uint16_t>(code.value));
    }
    // Beside other units, 0, U+FEFF and U+FFFE are nothing that a reader shows, and PDF/A forbids them in a map
    // (ISO 19005-2, 6.2.11.7.2). Alone they say that the key has no text, which levels U and A forbid.
    if (text.size() > 1) {
      const auto end = std::remove_if(buffer.begin(), buffer.begin() + text.size(), IsUnitWithoutText);
      text = std::u16string_view(buffer.data(), static_cast<size_t>(end - buffer.begin()));
    }
    if (text.empty() || (options.skipTextless && text.size() == 1 && IsUnitWithoutText(text[0])) ||
        (options.skipPrivateUse && text.size() == 1 && IsPrivateUseStandIn(key, text[0]))) {
      return;
    }
    if (code.length != 0) (code.length == 1 ? entries.oneByte : entries.twoByte).AddTextRange(code.value, text);
  };
  if (dynamic_cast<const CCMapEncoding*>(&encoding) && !encoding.IsIdentity()) {
    // A CMap may lead several codes to one CID, and the text shown may use any of them.
    for (uint32_t code = 0; code <= UINT8_MAX; ++code) {
      const uint32_t cid = encoding.GetCID1(static_cast<uint8_t>(code));
      if (IsMappedCID(cid)) add(cid, {.value = static_cast<uint16_t>(code), .length = 1});
    }
    for (uint32_t code = 0; code <= UINT16_MAX; ++code) {
      const uint32_t cid = encoding.GetCID2(static_cast<uint16_t>(code));
      if (IsMappedCID(cid)) add(cid, {.value = static_cast<uint16_t>(code), .length = 2});
    }
  } else {
    for (size_t key = 0; key < count; ++key) add(key, encoding.EncodeCode(static_cast<uint16_t>(key)));
  }
  entries.oneByte.Normalize();
  entries.twoByte.Normalize();
  return entries;
}

// Every code that shares its first byte with an entry.
CCodeRangeMap GetTwoByteSpans(TextRanges entries) {
  CCodeRangeMap spans;
  for (const CUnicodeTextRange& entry : entries) {
    const uint16_t first = entry.first & ~UINT8_MAX;
    spans.AddRange(first, entry.last | UINT8_MAX, first, CCodeRangeMap::TOverlaps::eResolve);
  }
  return spans;
}

// As few spans as keep clear of the first bytes of the two-byte codes.
CCodeRangeMap GetOneByteSpans(TextRanges entries, CodeRanges twoByteSpans) {
  const auto firstByteOf = [](const CCodeRange& span) { return span.first >> 8; };
  CCodeRangeMap spans;
  for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
    const uint16_t first = entry->first;
    const auto obstacle = std::ranges::upper_bound(twoByteSpans, first, {}, firstByteOf);
    const int limit = obstacle == twoByteSpans.end() ? UINT8_MAX + 1 : firstByteOf(*obstacle);
    while (entry + 1 != entries.end() && entry[1].last < limit) ++entry;
    spans.AddRange(first, entry->last, first);
  }
  return spans;
}

class CToUnicodeWriter {
 public:
  explicit CToUnicodeWriter(const ZEB::CStreamPtr& output)
      : m_output(ZEB::MakeObject<ZEB::CBufferedOutputStream>(output)) {}

  bool Write(std::u16string_view registry, int codeLength, const Entries& entries) {
    Put(GetToUnicodeHeader(registry));
    if (codeLength == 1) {
      WriteSingleCodeSpace(kOneByteRange, entries.oneByte.GetRanges());
    } else if (codeLength == 2) {
      WriteSingleCodeSpace(kTwoByteRange, entries.twoByte.GetRanges());
    } else {
      WriteMixedCodeSpace(entries);
    }
    WriteMappings(kOneByteRange, entries.oneByte.GetRanges());
    WriteMappings(kTwoByteRange, entries.twoByte.GetRanges());
    Put(kToUnicodeTrailer);
    return m_output->FlushBuffer() && !m_output->HasWriteFailed();
  }

 private:
  void Put(std::string_view text) { m_output->WriteString(text); }

  void WriteSingleCodeSpace(std::string_view format, TextRanges entries) {
    uint16_t last = entries.empty() ? UINT8_MAX : entries.back().last;
    // A code space bounds each byte by itself: <0000> <0103> would leave out <0050>.
    if (last > UINT8_MAX) last |= UINT8_MAX;
    Put("1 begincodespacerange\n" + ZEB::FormatA(format, 0, last) + "\nendcodespacerange\n");
  }

  void WriteMixedCodeSpace(const Entries& entries) {
    const CCodeRangeMap twoByte = GetTwoByteSpans(entries.twoByte.GetRanges());
    const CCodeRangeMap oneByte = GetOneByteSpans(entries.oneByte.GetRanges(), twoByte);
    Put(ZEB::FormatA("%d begincodespacerange\n", oneByte.size() + twoByte.size()));
    for (const CCodeRange& span : oneByte) Put("  " + ZEB::FormatA(kOneByteRange, span.first, span.last) + '\n');
    for (const CCodeRange& span : twoByte) Put("  " + ZEB::FormatA(kTwoByteRange, span.first, span.last) + '\n');
    Put("endcodespacerange\n");
  }

  void WriteMappings(std::string_view format, TextRanges all) {
    std::vector<CUnicodeTextRange> entries;
    std::vector<uint16_t> emptyCodes;
    for (const CUnicodeTextRange& entry : all) {
      if (entry.text.empty()) {
        emptyCodes.push_back(entry.first);
      } else {
        entries.push_back(entry);
      }
    }
    WriteRanges(format, entries);
    WriteEmptyTexts(format, emptyCodes);
  }

  void WriteRanges(std::string_view format, TextRanges entries) {
    while (!entries.empty()) {
      const size_t count = std::min(entries.size(), kMaxEntriesPerBlock);
      Put(ZEB::FormatA("%d beginbfrange\n", count));
      for (const CUnicodeTextRange& entry : entries.first(count)) {
        Put(ZEB::FormatA(format, entry.first, entry.last));
        Put(" <");
        for (const uint16_t unit : entry.text) Put(ZEB::FormatA("%04X", unit));
        Put(">\n");
      }
      Put("endbfrange\n");
      entries = entries.subspan(count);
    }
  }

  // Single entries, as producers write them: readers differ on an empty text that a range gives.
  void WriteEmptyTexts(std::string_view format, std::span<const uint16_t> codes) {
    const std::string_view codeFormat = format.substr(0, format.find(' '));
    while (!codes.empty()) {
      const size_t count = std::min(codes.size(), kMaxEntriesPerBlock);
      Put(ZEB::FormatA("%d beginbfchar\n", count));
      for (const uint16_t code : codes.first(count)) Put(ZEB::FormatA(codeFormat, code) + " <>\n");
      Put("endbfchar\n");
      codes = codes.subspan(count);
    }
  }

  ZEB::CObjectPtr<ZEB::CBufferedOutputStream> m_output;
};

}  // namespace

std::string GetToUnicodeHeader(std::u16string_view name) {
  const std::string registry = ToCMapName(name);
  return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo << /Registry (" +
         EscapeCMapString(registry) + ") /Ordering (UCS) /Supplement 0 >> def\n/CMapName " +
         WriteName(registry, kMaxCMapNameLength + 1) + " def\n/CMapType 2 def\n";
}

bool CToUnicode::WriteCMap(const ZEB::CStreamPtr& output, std::u16string_view registry,
                           const CCMapWriteOptions& options) const {
  const auto* encoding = dynamic_cast<const CEncoding*>(m_inner);
  if (!encoding) return false;
  if (!output) return true;
  return output->IsValid() && CToUnicodeWriter(output).Write(registry, encoding->GetMaxCodeLength(),
                                                             CollectEntries(*this, *encoding, options));
}

}  // namespace PDF
