// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "linearizer/file_writer.h"
#include "linearizer/hint_stream.h"
#include "linearizer/input.h"

namespace PDL {

// Writes a document in linearized order (ISO 32000-1, Annex F). The objects are measured first, since the hint stream
// that precedes them says where they lie.
class PDLOutput : public PDFileWriter {
 public:
  // What becomes of the input's encryption when the output has none of its own.
  enum class TInputEncryption { Drop, Keep };

  // True when the whole file has been written; Close can still fail.
  bool WriteLinearized(PDLInput& input, TInputEncryption encryption);

 private:
  // The positions that are known only in the end.
  struct CLayout {
    int64_t dictionary = 0;
    int64_t firstCrossReference = 0;
    int64_t hintStart = 0;
    int64_t hintEnd = 0;
    int64_t mainCrossReference = 0;
    int64_t firstEntry = 0;
    int64_t length = 0;
  };

  void WriteContents() override {}
  void WriteXRef() override {}

  void AssignNumbers();
  bool WriteFile();
  void WritePlaceholders();
  bool WriteSections();
  bool WriteInputObject(int32_t number);
  void CompressStream(int32_t number, PDValue& value);
  void RemoveDroppedReferences(PDValue& root) const;
  void WriteHintStream();
  void WriteFirstXRef();
  void WriteMainXRef();
  void WriteLinearizationDictionary();

  PDLInput* m_input = nullptr;
  TObjectList m_openingSection;  // With the catalog, before the hint stream.
  TObjectList m_firstSection;
  TObjectList m_mainSection;
  std::vector<CPlacement> m_placements;  // By input number.
  int32_t m_dictionaryNumber = 0;
  int32_t m_hintNumber = 0;
  int32_t m_finalSize = 0;
  CLayout m_layout;

  // What the measuring pass has compressed, as far as a budget allows.
  std::unordered_map<int32_t, PDString> m_compressed;
  size_t m_compressedBytes = 0;
};

}  // namespace PDL
