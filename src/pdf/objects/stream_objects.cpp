// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/stream_objects.h"

#include "pdf/objects/crypt/security_handler.h"
#include "pdf/objects/file.h"
#include "pdf/objects/filters/filter_factory.h"
#include "streams/embedded_stream.h"
#include "streams/memory_stream.h"

namespace PDF {
namespace {

// Supplies stream data in two ways: as a window on the file it was read from, decrypted if need
// be, or as plain data that is encoded while it is written. The first kind records the owner's
// numbers and cipher when it is built and opens a new window for each request. The second enters
// its filter in the dictionary at once and reads it back from there when the write filter is
// wanted, so both steps must use the same pair of keys, short or long.
struct FilterKeys {
  std::string_view filter;
  std::string_view parameters;
};

FilterKeys KeysFor(bool abbreviated) {
  return abbreviated ? FilterKeys{"F", "DP"} : FilterKeys{"Filter", "DecodeParms"};
}

// Without a file, or without a security handler that is ready, the stream counts as unencrypted.
CSecurityHandler::TStreamCipher CipherOf(CIndirectObject& stream) {
  const CFile* file = stream.GetFile();
  const CSecurityHandler* handler = file ? file->GetSecurityHandler() : nullptr;
  return handler && handler->IsReady() ? handler->GetStreamCipher(&stream) : CSecurityHandler::TStreamCipher::Clear;
}

}  // namespace

void AddFilterEntries(const CObjectPtr& dictionary, std::string_view filter, const CObjectPtr& parameters) {
  const FilterKeys keys = KeysFor(CFilterFactory::IsAbbreviatedName(filter));
  dictionary.AddEntry(keys.filter, MakeName(filter));
  if (parameters) dictionary.AddEntry(keys.parameters, parameters);
}

CEmbeddedStreamObject::CEmbeddedStreamObject(CIndirectObject& owner, int64_t offset, int64_t length)
    : CObject(ObjectType::Stream),
      m_link(owner.GetFile() ? owner.GetFile()->GetLink() : nullptr),
      m_number(owner.GetObjNumber()),
      m_generation(owner.GetGenNumber()),
      m_offset(offset),
      m_length(length),
      m_cipher(CipherOf(owner)) {
  if (m_cipher == CSecurityHandler::TStreamCipher::OwnFilter) m_cryptFilter = CryptFilterNameOf(&owner);
}

ZEB::CStreamPtr CEmbeddedStreamObject::GetStream() {
  // The file is reached through the link on each call, and a null pointer there or a closed file
  // gives no stream.
  CFile* file = m_link ? m_link->file : nullptr;
  if (!file || !file->IsOpen()) return {};
  // An empty range gives an empty stream, which a caller can tell from the null pointer of a file
  // that is gone.
  if (m_length <= 0) return ZEB::MakeObject<ZEB::CMemoryStream>();
  ZEB::CStreamPtr window = ZEB::MakeObject<ZEB::CEmbeddedStream>(file->GetWorkStream(), m_offset, m_length);
  CSecurityHandler* handler = file->GetSecurityHandler();
  if (m_cipher == CSecurityHandler::TStreamCipher::Clear || !handler) return window;
  return handler->DecryptStream(std::move(window),
                                {static_cast<uint32_t>(m_number), static_cast<uint32_t>(m_generation)}, m_cipher,
                                m_cryptFilter);
}

CEncodedStreamObject::CEncodedStreamObject(ZEB::CStreamPtr data, std::string_view filter, CObjectPtr dictionary,
                                           const CObjectPtr& parameters)
    : CObject(ObjectType::Stream),
      m_data(std::move(data)),
      m_dictionary(std::move(dictionary)),
      m_abbreviated(CFilterFactory::IsAbbreviatedName(filter)) {
  // Has to use the member, as the parameter has been moved from.
  AddFilterEntries(m_dictionary, filter, parameters);
}

ZEB::CStreamPtr CEncodedStreamObject::OnGetDecodedStream() {
  // Every call hands out the same stream object, unlike the windows of CEmbeddedStreamObject.
  if (ZEB::IsUsable(m_data)) m_data->Reset();
  return m_data;
}

ZEB::CStreamPtr CEncodedStreamObject::GetWriteFilter(const ZEB::CStreamPtr& target) {
  const FilterKeys keys = KeysFor(m_abbreviated);
  const CObjectPtr filter = m_dictionary[keys.filter];
  // The entry may have been removed or replaced since construction; without a single filter name
  // there is nothing to encode with.
  if (!filter.IsName()) return {};
  const CObjectPtr parameters = m_dictionary[keys.parameters];
  ZEB::CStreamPtr encoder = CFilterFactory::CreateEncodeFilter(target, filter.GetName(), m_dictionary, parameters);
  if (!ZEB::IsUsable(encoder)) {
    ZEB::ReportError(m_dictionary.GetFile(), PDF_E_FILTER, {{"name", filter.GetName()}});
    // The data will not pass through this filter, so the dictionary must no longer announce it.
    m_dictionary.DeleteEntry(keys.filter);
    m_dictionary.DeleteEntry(keys.parameters);
    return {};
  }
  // Comes after the encoder has been created, which still receives the parameters even when the
  // written dictionary is not to keep them.
  if (!parameters || !CFilterFactory::KeepsParameters(filter.GetName())) m_dictionary.DeleteEntry(keys.parameters);
  return encoder;
}

}  // namespace PDF
