// SPDX-License-Identifier: Apache-2.0
#include "codecs/jbig2/symbol_dictionary.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <optional>

#include "codecs/jbig2/segment.h"
#include "codecs/jbig2/text_region.h"

namespace JBIG2 {
namespace {

// Decodes a symbol dictionary: bitmaps grouped by height, which later segments refer to by index.
// ReadHeader and PrepareContexts set up a CDictionaryDecoder, whose list starts with the symbols
// of the referred dictionaries and grows by the new ones. Each height class yields its symbols one
// by one, or as one collective bitmap that is cut up afterwards. Export flags at the end of the
// same coded data then pick from the whole list, so they can be read only after all symbols.
struct CHeader {
  // Empty if the dictionary is coded arithmetically.
  std::optional<CPerField<const CHuffmanTable*>> huffmanTables;
  CGenericTemplate generic;
  std::optional<CRefinementTemplate> refinement;  // With it, symbols are aggregates of earlier ones.
  bool continuesContexts = false;
  bool retainsContexts = false;
  uint32_t newSymbolCount = 0;
};

// T.88, 7.4.2.1.6, and Table 17 for the fields of aggregates.
CPerField<const CHuffmanTable*> SelectTables(CFlagReader selectors, CSegmentInput& input) {
  constexpr int kCustom = CSegmentInput::kCustomTable;
  constexpr int kNone = CSegmentInput::kNoTable;
  constexpr std::pair<TField, int> kFixedTables[] = {
      {TField::ExportRun, 1},
      {TField::FirstS, 6},
      {TField::SStep, 8},
      {TField::StripStep, 11},
      {TField::RefinedWidthStep, 15},
      {TField::RefinedHeightStep, 15},
      {TField::RefinedX, 15},
      {TField::RefinedY, 15},
      {TField::RefinedSize, 1},
  };

  CPerField<const CHuffmanTable*> tables;
  // This order is also the one in which custom tables are used up, so swapping two lines would
  // swap their tables. A selector of 2 throws here and for the widths.
  tables[TField::HeightStep] = input.SelectTable(selectors.Next(2), {4, 5, kNone, kCustom});
  tables[TField::WidthStep] = input.SelectTable(selectors.Next(2), {2, 3, kNone, kCustom});
  tables[TField::BitmapSize] = input.SelectTable(selectors.Next(), {1, kCustom});
  tables[TField::InstanceCount] = input.SelectTable(selectors.Next(), {1, kCustom});
  for (const auto& [field, number] : kFixedTables) tables[field] = &CHuffmanTable::GetStandard(number);
  return tables;
}

CHeader ReadHeader(CSegmentInput& input) {
  CHeader header;
  CFlagReader flags(input.header.ReadUInt16());
  const bool usesHuffman = flags.Next();
  const bool aggregates = flags.Next();
  // Taken even without Huffman coding, as the flags behind these six bits would otherwise be read
  // from the wrong places.
  const CFlagReader selectors(flags.Next(6));
  header.continuesContexts = flags.Next();
  header.retainsContexts = flags.Next();
  header.generic = CGenericTemplate::Nominal(flags.Next(2));

  if (usesHuffman) {
    header.huffmanTables = SelectTables(selectors, input);
  } else {
    // Only arithmetic coding has these places in the header. They come before those of the
    // refinement template, so the two reads must keep their order.
    header.generic = input.ReadGenericTemplate(header.generic);
  }
  if (aggregates) header.refinement = input.ReadRefinementTemplate(flags.Next());
  input.header.ReadUInt32();  // The number of exported symbols, which follows from the export flags.
  header.newSymbolCount = input.header.ReadUInt32();
  return header;
}

CBitmapContexts PrepareContexts(const CHeader& header, const CReferred& referred) {
  CBitmapContexts fresh{header.generic.CreateContexts(), CRefinementTemplate::CreateContexts()};
  if (!header.continuesContexts) return fresh;
  // Contexts are indexed by template pixels, so the sizes must match. Contexts that were not
  // retained are empty and fail here too. Refinement contexts have one size for both templates and
  // need no comparison.
  Require(referred.contexts && referred.contexts->generic.size() == fresh.generic.size(),
          "A symbol dictionary continues contexts that were not retained");
  // A copy, so that what this dictionary learns does not change the earlier one.
  return *referred.contexts;
}

class CDictionaryDecoder {
 public:
  // The members are initialised in the order of their declaration, which matters: the header must
  // be read before the contexts are chosen and before GetCodedData takes what follows it.
  explicit CDictionaryDecoder(CSegmentInput& input)
      : m_budget(input.budget),
        m_header(ReadHeader(input)),
        m_contexts(PrepareContexts(m_header, input.referred)),
        m_symbols(input.referred.symbols),
        m_finalCount(m_symbols.size() + m_header.newSymbolCount) {
    // Counts the new symbols as well, because an aggregate may use those decoded before it: 5
    // referred and 3 new symbols need room for 8 ids.
    const uint32_t idBits = CountIndexBits(m_finalCount);
    if (m_header.huffmanTables) {
      m_fields = &m_huffman.emplace(input.GetCodedData(), *m_header.huffmanTables, idBits);
    } else {
      m_fields = &m_arithmetic.emplace(input.GetCodedData(), idBits, m_budget);
    }
  }

  CSymbolDictionary Decode() && {
    for (int64_t height = 0; m_symbols.size() < m_finalCount;) {
      // A height class may be empty and bring no symbol nearer, so each one costs something to
      // keep the loop bounded.
      m_budget.SpendItems(1);
      height += m_fields->Read(TField::HeightStep);
      DecodeHeightClass(height);
    }
    return {SelectExported(), m_header.retainsContexts ? std::move(m_contexts) : CBitmapContexts()};
  }

 private:
  void DecodeHeightClass(int64_t height) {
    // Huffman coding without refinement gives all widths of a class first and the pixels after
    // them.
    const bool isCollective = m_huffman && !m_header.refinement;
    std::vector<int64_t> widths;
    int64_t width = 0;
    while (const std::optional<int64_t> step = m_fields->ReadOrEnd(TField::WidthStep)) {
      // Widths that still wait for the collective bitmap count too, as they are not yet in
      // m_symbols.
      Require(m_symbols.size() + widths.size() < m_finalCount, "A dictionary has more symbols than it announces");
      // Each width is a difference from the one before in the class: steps of 10, 2 and -3 give
      // 10, 12 and 9.
      width += *step;
      Require(CBitmap::IsAcceptableSize(width, height), "A symbol has an impossible size");
      if (isCollective) {
        widths.push_back(width);
      } else {
        Add(DecodeSymbol(width, height));
      }
    }
    if (isCollective) DecodeCollectiveBitmap(widths, height);
  }

  CBitmap DecodeSymbol(int64_t width, int64_t height) {
    CBitmap symbol = CBitmap::Create(width, height, m_budget);
    if (!m_header.refinement) {
      // m_arithmetic is set here, since Huffman coding without refinement never gets to this
      // method.
      DecodeGenericRegion(symbol, m_header.generic, m_arithmetic->GetDecoder(), m_contexts.generic, m_budget);
      return symbol;
    }
    CTextDecoder text(*m_fields, m_symbols, m_header.refinement, m_contexts.refinement, m_budget);
    const int64_t instanceCount = m_fields->Read(TField::InstanceCount);
    // A single instance is coded without a position in a strip or a size of its own: it takes the
    // size of the new symbol.
    if (instanceCount == 1) {
      text.ReadSingleRefinement(symbol);
    } else {
      text.DrawInstances(symbol, instanceCount, {});
    }
    return symbol;
  }

  // T.88, 6.5.9: the symbols of one height lie side by side in one bitmap.
  void DecodeCollectiveBitmap(std::span<const int64_t> widths, int64_t height) {
    CBitmap collective = CBitmap::Create(std::reduce(widths.begin(), widths.end()), height, m_budget);
    // A size of 0 means that the rows are not compressed and fill the bitmap's bytes as they are.
    if (const int64_t codedSize = m_fields->Read(TField::BitmapSize)) {
      DecodeMmrRegion(collective, m_huffman->ReadBytes(codedSize));
    } else {
      std::ranges::copy(m_huffman->ReadBytes(std::ssize(collective.GetBytes())), collective.GetBytes().begin());
    }
    int64_t x = 0;
    // exchange yields the left edge and moves on to the next: widths of 10, 12 and 9 are cut at 0,
    // 10 and 22.
    for (int64_t width : widths) Add(collective.Extract(std::exchange(x, x + width), 0, width, height, m_budget));
  }

  // T.88, 6.5.10.
  TBitmapList SelectExported() {
    TBitmapList exported;
    std::span rest(m_symbols);
    // Runs alternate between symbols left out and symbols exported, starting with the former: of 5
    // symbols, runs of 2 and 3 export the last three. A run may be 0, which is how the first
    // symbol gets exported, and is paid for because it makes no progress.
    for (bool exports = false; !rest.empty(); exports = !exports) {
      m_budget.SpendItems(1);
      const int64_t run = m_fields->Read(TField::ExportRun);
      Require(run >= 0 && run <= std::ssize(rest), "The export flags do not match the symbols");
      if (exports) exported.insert(exported.end(), rest.begin(), rest.begin() + run);
      rest = rest.subspan(run);
    }
    return exported;
  }

  void Add(CBitmap symbol) { m_symbols.push_back(std::make_shared<CBitmap>(std::move(symbol))); }

  CBudget& m_budget;
  const CHeader m_header;
  CBitmapContexts m_contexts;
  TBitmapList m_symbols;
  const size_t m_finalCount;
  std::optional<CHuffmanFieldDecoder> m_huffman;
  std::optional<CArithmeticFieldDecoder> m_arithmetic;
  // It points into this object, so a copied or moved decoder would still use the fields of the old
  // one.
  IFieldDecoder* m_fields;  // Whichever of the two there is.
};

}  // namespace

CSymbolDictionary DecodeSymbolDictionary(CSegmentInput& input) { return CDictionaryDecoder(input).Decode(); }

}  // namespace JBIG2
