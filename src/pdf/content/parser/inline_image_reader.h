// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "pdf/objects/object_ptr.h"

namespace PDF {

class CContentParserBase;
class CContentReader;
class CParserContext;
class CResources;

struct CInlineImage {
  // With the data attached as they stand in the content. Empty if there are none, or they cannot be decoded.
  CObjectPtr dictionary;
  // The bytes that the image needs, and those that its data give.
  int64_t expectedSize = 0;
  int64_t decodedSize = 0;
  // Whether ID and EI stand where they belong.
  bool wellFormed = false;
  // Bytes before EI of an image that needs none, such as one in a space without components: none of them shows.
  int64_t unusedSize = 0;
};

// Whether `data`, the bytes between ID and EI, hold an EI that readers which search for the end take for it: one set
// off by white space on both sides and followed by a value or an operator. Such readers then meet the rest of the data
// and the true EI as operators.
bool HoldsEarlierEndOfImage(std::span<const uint8_t> data);

// Reads what follows a BI operator (ISO 32000-1, 8.9.7). Nothing states the length of the data: the size of the image
// or the end mark of its filter tells where EI should be, and only if it is not there is it searched for.
class CInlineImageReader {
 public:
  // With a context, a colour space named in the dictionary is given the name that the context gives its resource.
  CInlineImageReader(CContentParserBase& parser, const CResources& resources, const CParserContext* context = nullptr);

  // Starts with BI as the current token, and leaves the input behind EI. Reports nothing but a broken token in the
  // dictionary and what the filters find.
  CInlineImage Read();

 private:
  CObjectPtr ReadDictionary();
  void SkipBrokenTokens();
  // These return the length that the data should have.
  std::optional<size_t> Measure(CInlineImage& image);
  std::optional<size_t> Decode(CInlineImage& image);

  std::optional<size_t> FindEndOperatorAt(size_t offset);
  std::optional<size_t> FindEndOperator(size_t from, size_t limit);
  std::optional<size_t> FindFirstEndOperator();
  bool IsEndOperator(size_t offset);
  bool IsFollowedByOperators(size_t end);
  size_t CountWords(size_t from, size_t to);

  CContentParserBase& m_parser;
  CContentReader& m_reader;
  const CResources& m_resources;
  const CParserContext* m_context = nullptr;
  bool m_isEncoded = false;
  size_t m_furthestRead = 0;  // By the filters.
  // The size in the device space of the N of an ICC profile stream that disagrees with its profile.
  std::optional<int64_t> m_declaredSize;
};

}  // namespace PDF
