// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/objects/crypt/security_handler.h"
#include "pdf/objects/indirect_object.h"

// The data part of streams. The dictionary belongs to the indirect object that holds one of these.
namespace PDF {

// Data that is already in the form it has in the file.
class CStreamObject final : public CObject {
 public:
  explicit CStreamObject(ZEB::CStreamPtr data) : CObject(ObjectType::Stream), m_data(std::move(data)) {}

  ZEB::CStreamPtr GetStream() override { return m_data; }
  ZEB::CStreamPtr OnGetDecodedStream() override { return {}; }

 private:
  ZEB::CStreamPtr m_data;
};

// A range of the owner's file. Nothing is read until it is asked for.
class CEmbeddedStreamObject final : public CObject {
 public:
  // The offset counts from the first byte of the file, not from its header.
  CEmbeddedStreamObject(CIndirectObject& owner, int64_t offset, int64_t length);

  // A new, independent window, decrypted.
  ZEB::CStreamPtr GetStream() override;
  ZEB::CStreamPtr OnGetDecodedStream() override { return {}; }

 private:
  ZEB::CObjectPtr<CFileLink> m_link;
  int m_number;
  int m_generation;
  int64_t m_offset;
  int64_t m_length;
  CSecurityHandler::TStreamCipher m_cipher;
  // The crypt filter of the cipher OwnFilter.
  std::string m_cryptFilter;
};

// Unencoded data that passes through a filter when it is written.
class CEncodedStreamObject final : public CObject {
 public:
  // Enters the filter and its parameters in the dictionary.
  CEncodedStreamObject(ZEB::CStreamPtr data, std::string_view filter, CObjectPtr dictionary,
                       const CObjectPtr& parameters);

  ZEB::CStreamPtr GetStream() override { return {}; }
  ZEB::CStreamPtr GetRawStream() override { return m_data; }
  ZEB::CStreamPtr GetWriteFilter(const ZEB::CStreamPtr& target) override;
  ZEB::CStreamPtr OnGetDecodedStream() override;

 private:
  ZEB::CStreamPtr m_data;
  CObjectPtr m_dictionary;
  bool m_abbreviated;
};

// Enters a filter in a stream dictionary: under F and DP if its name is abbreviated, else under Filter and DecodeParms.
void AddFilterEntries(const CObjectPtr& dictionary, std::string_view filter, const CObjectPtr& parameters);

}  // namespace PDF
