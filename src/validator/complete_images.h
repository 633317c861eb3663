// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "pdf/objects/object_ptr.h"
#include "streams/hash.h"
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
    // The filters, their parameters and the encoded data, or for data of more than kLargestHeldData bytes a hash of
    // their first bytes.
    std::string data;
    // The bytes of encoded data that `data` holds.
    size_t heldBytes = 0;
    // For larger data, the data part of the stream, which those of other images with the same key are compared with
    // byte for byte: a key never stands for data that it does not hold.
    CObjectPtr source;
  };

  // Empty when the decoding depends on more than the image's own entries, such as a stream of JBIG2 globals.
  static std::optional<CKey> KeyOf(const CObjectPtr& image);

  // `before` is the key of the image before it was decoded.
  void Remember(const CKey& before, const CObjectPtr& image, int64_t sampleBytes);
  // How many sample bytes the image is known to decode to, at least.
  std::optional<int64_t> Recall(const CKey& key) const;

 private:
  // Encoded data of up to this many bytes are held, while the images remembered hold no more than kMostHeldData bytes
  // of them. Larger ones are compared with those of the few images remembered under the same key, which share their
  // first bytes: reading two ranges of files costs less than digesting them, and needs no digest of the input.
  static constexpr size_t kLargestHeldData = 64 * 1024;
  static constexpr size_t kMostHeldData = 4 * 1024 * 1024;
  static constexpr size_t kPieceSize = 4096;
  static constexpr size_t kMostComparedImages = 4;

  using CDigest = ZEB::CHashSHA256::Digest;

  // One image remembered under its key, and how its data are told from others when the key does not hold them.
  struct CEntry {
    // A window on the file, which stays readable when the file is closed, and the fingerprint of the data that it
    // showed when the image was decoded.
    ZEB::CStreamPtr window;
    size_t fingerprint = 0;
    // For data that no window shows as they are, such as encrypted ones: their SHA-256 digest.
    std::optional<CDigest> digest;
    int64_t sampleBytes = 0;

    bool HoldsDataOf(const CKey& key, std::optional<CDigest>& keyDigest) const;
  };

  static std::string FactsOf(const CObjectPtr& image);
  static bool AppendEncodedData(const CObjectPtr& image, CKey& key);
  static std::string Lookup(bool checksStructure, const std::string& facts, const std::string& data);
  static CEntry MakeEntry(const CKey& before, int64_t sampleBytes);
  void Remember(bool checksStructure, const std::string& facts, const std::string& data, const CEntry& entry,
                bool isHeld);

  std::unordered_map<std::string, std::vector<CEntry>> m_entries;
  size_t m_heldBytes = 0;
};

}  // namespace PDF
