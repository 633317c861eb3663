// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "base/bit_reader.h"
#include "codecs/jbig2/arithmetic_coder.h"
#include "codecs/jbig2/huffman.h"
#include "codecs/jbig2/refinement_region.h"

// Symbol dictionaries and text regions are sequences of integer fields, coded either arithmetically or with Huffman
// tables. These classes hide which.
namespace JBIG2 {

enum class TField {
  HeightStep,
  WidthStep,
  BitmapSize,
  InstanceCount,
  ExportRun,
  StripStep,
  FirstS,
  SStep,
  TInStrip,
  IsRefined,
  RefinedWidthStep,
  RefinedHeightStep,
  RefinedX,
  RefinedY,
  RefinedSize,
  Count,
};

template <class T>
class CPerField {
 public:
  T& operator[](TField field) { return m_values[static_cast<size_t>(field)]; }

 private:
  std::array<T, static_cast<size_t>(TField::Count)> m_values{};
};

class IFieldDecoder {
 public:
  virtual ~IFieldDecoder() = default;

  // No value stands for "out of band", which ends a list.
  virtual std::optional<int64_t> ReadOrEnd(TField field) = 0;
  // A field that Huffman coding stores as plain bits.
  virtual int64_t ReadPlain(TField field, uint32_t bits) = 0;
  virtual uint32_t ReadSymbolId() = 0;
  virtual void ReadRefinement(CBitmap& bitmap, const CReference& reference, const CRefinementTemplate& neighbours,
                              TContexts& contexts) = 0;

  int64_t Read(TField field);
};

// T.88, Annex A.
class CArithmeticFieldDecoder final : public IFieldDecoder {
 public:
  CArithmeticFieldDecoder(std::span<const uint8_t> data, uint32_t symbolIdBits, CBudget& budget);

  std::optional<int64_t> ReadOrEnd(TField field) override;
  int64_t ReadPlain(TField field, uint32_t) override { return Read(field); }
  uint32_t ReadSymbolId() override;
  void ReadRefinement(CBitmap& bitmap, const CReference& reference, const CRefinementTemplate& neighbours,
                      TContexts& contexts) override;

  CArithmeticDecoder& GetDecoder() { return m_decoder; }

 private:
  CArithmeticDecoder m_decoder;
  CPerField<std::array<TContext, 512>> m_contexts;
  TContexts m_symbolIdContexts;
};

class CHuffmanFieldDecoder final : public IFieldDecoder {
 public:
  // The tables must outlive the decoder. Symbol identifiers are plain bits until ReadSymbolIdCode is called.
  CHuffmanFieldDecoder(std::span<const uint8_t> data, const CPerField<const CHuffmanTable*>& tables,
                       uint32_t symbolIdBits);

  std::optional<int64_t> ReadOrEnd(TField field) override { return m_tables[field]->Decode(m_reader); }
  int64_t ReadPlain(TField, uint32_t bits) override { return m_reader.ReadBits(bits); }
  uint32_t ReadSymbolId() override;
  void ReadRefinement(CBitmap& bitmap, const CReference& reference, const CRefinementTemplate& neighbours,
                      TContexts& contexts) override;

  // T.88, 7.4.3.1.7.
  void ReadSymbolIdCode(size_t symbolCount);
  // From the next byte boundary.
  std::span<const uint8_t> ReadBytes(int64_t count);

 private:
  std::span<const uint8_t> m_data;
  ZEB::CBitReader m_reader;
  CPerField<const CHuffmanTable*> m_tables;
  uint32_t m_symbolIdBits;
  std::optional<CPrefixCode> m_symbolIdCode;
};

// The bits that number `count` things.
uint32_t CountIndexBits(uint64_t count);

}  // namespace JBIG2
