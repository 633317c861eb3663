// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pdf/document/document.h"
#include "signers/plugin_table.h"

namespace PDF {

// The signer's view of a document security store (ISO 32000-2, 12.8.4.3) during one signing: the certificates, OCSP
// responses and CRLs of the input's /DSS, followed by those that the signing side adds, which are written into the
// output before it is saved. The callback record is what the plug-in table reads and adds through; a read-only store
// offers no additions.
class CDSS {
 public:
  enum class TAccess { ReadOnly, Writable };

  CDSS(CDocument& input, TAccess access);
  CDSS(const CDSS&) = delete;
  CDSS& operator=(const CDSS&) = delete;

  const TPdfDocumentSecurityStore& GetRecord() const { return m_record; }

  // Moves what was added into the output's /DSS, in the order /Certs, /OCSPs, /CRLs.
  void Write(CDocument& output);

 private:
  // Each item is the DER encoding of one certificate, response or list; a stored element without readable data
  // leaves an empty item.
  class CArray {
   public:
    CArray(CDocument& input, std::string_view name) : m_input(input), m_name(name) {}

    uint64_t GetCount();
    // With no room, only the length. Copies as much as fits.
    uint64_t Get(uint64_t index, std::span<uint8_t> buffer);
    void Add(std::span<const uint8_t> item);
    void Write(CDocument& output);

   private:
    void Load();

    CDocument& m_input;
    std::string_view m_name;
    bool m_isLoaded = false;
    std::vector<std::vector<uint8_t>> m_items;
    std::vector<std::vector<uint8_t>> m_pending;
  };

  enum TArrayIndex { kCertificates, kOCSPResponses, kCRLs };

  template <TArrayIndex index>
  static uint64_t Count(void* context);
  template <TArrayIndex index>
  static uint64_t Get(void* context, uint64_t item, uint8_t* buffer, uint64_t capacity);
  template <TArrayIndex index>
  static int32_t Add(void* context, const uint8_t* data, uint64_t length);

  std::array<CArray, 3> m_arrays;
  TPdfDocumentSecurityStore m_record;
};

}  // namespace PDF
