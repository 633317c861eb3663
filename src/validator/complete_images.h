// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "pdf/objects/object_ptr.h"

namespace PDF {

// The images whose samples a validation decoded in full without a single report, by what decides their decoding: the
// encoded data, the filters with their parameters and the facts of the dictionary that the decoders read. The
// analysis of a conversion's output meets most images of its input again, byte for byte, and need not decode them a
// second time to find what the first decoding found.
class CCompleteImages {
 public:
  struct CKey {
    // Whether the file's structure is checked, which makes the DCT decoder report more.
    bool checksStructure = false;
    // What the decoders read of the dictionary.
    std::string facts;
    // The encoded data, the filters and their parameters.
    std::string data;
  };

  // Empty when the decoding depends on more than the image's own entries, such as a stream of JBIG2 globals.
  static std::optional<CKey> KeyOf(const CObjectPtr& image);

  // `before` is the key of the image before it was decoded.
  void Remember(const CKey& before, const CObjectPtr& image, int64_t sampleBytes);
  // How many sample bytes the image is known to decode to, at least.
  std::optional<int64_t> Recall(const CKey& key) const;

 private:
  static std::string FactsOf(const CObjectPtr& image);
  void Remember(bool checksStructure, const std::string& facts, const std::string& data, int64_t sampleBytes);

  std::unordered_map<std::string, int64_t> m_sampleBytes;
};

}  // namespace PDF
