// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "pdf/objects/object_ptr.h"
#include "streams/stream.h"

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
    // The filters, their parameters and the encoded data, or for data of more than kLargestHeldData bytes their
    // SHA-256 digest.
    std::string data;
    // The bytes of encoded data that `data` holds.
    size_t heldBytes = 0;
  };

  // Empty when the decoding depends on more than the image's own entries, such as a stream of JBIG2 globals.
  static std::optional<CKey> KeyOf(const CObjectPtr& image);

  // `before` is the key of the image before it was decoded.
  void Remember(const CKey& before, const CObjectPtr& image, int64_t sampleBytes);
  // How many sample bytes the image is known to decode to, at least.
  std::optional<int64_t> Recall(const CKey& key) const;

 private:
  // Encoded data of up to this many bytes are compared rather than digested, while the images remembered hold no more
  // than kMostHeldData bytes of them: a digest is computed by a library that most conversions need not load.
  static constexpr size_t kLargestHeldData = 64 * 1024;
  static constexpr size_t kMostHeldData = 4 * 1024 * 1024;
  static constexpr size_t kPieceSize = 4096;

  static std::string FactsOf(const CObjectPtr& image);
  static bool AppendEncodedData(const ZEB::CStreamPtr& stream, CKey& key);
  void Remember(bool checksStructure, const std::string& facts, const std::string& data, int64_t sampleBytes);

  std::unordered_map<std::string, int64_t> m_sampleBytes;
  size_t m_heldBytes = 0;
};

}  // namespace PDF
