// SPDX-License-Identifier: Apache-2.0
#include "signatures/dss.h"

#include <algorithm>
#include <utility>

#include "pdf/objects/conversions.h"

namespace PDF {

// Keeps three lists of byte strings, read from the input's store on first use, and exposes them
// through a table of plain functions whose context is the object itself. An addition goes into the
// list that the table reads and into a pending one. Writing drains only the pending lists, so what
// the input already holds is not written again.
CDSS::CDSS(CDocument& input, TAccess access)
    : m_arrays{CArray(input, "Certs"), CArray(input, "OCSPs"), CArray(input, "CRLs")},
      m_record{Count<kCertificates>, Get<kCertificates>,
               Add<kCertificates>,   Count<kOCSPResponses>,
               Get<kOCSPResponses>,  Add<kOCSPResponses>,
               Count<kCRLs>,         Get<kCRLs>,
               Add<kCRLs>,           this} {
  if (access == TAccess::ReadOnly) m_record.certificateAdd = m_record.ocspAdd = m_record.crlAdd = nullptr;
}

void CDSS::Write(CDocument& output) {
  for (CArray& array : m_arrays) array.Write(output);
}

template <CDSS::TArrayIndex index>
uint64_t CDSS::Count(void* context) {
  return context ? static_cast<CDSS*>(context)->m_arrays[index].GetCount() : 0;
}

template <CDSS::TArrayIndex index>
uint64_t CDSS::Get(void* context, uint64_t item, uint8_t* buffer, uint64_t capacity) {
  if (!context) return 0;
  // A null buffer becomes an empty span whatever the capacity, which turns the call into a query
  // for the length.
  return static_cast<CDSS*>(context)->m_arrays[index].Get(item,
                                                          buffer ? std::span(buffer, capacity) : std::span<uint8_t>());
}

template <CDSS::TArrayIndex index>
int32_t CDSS::Add(void* context, const uint8_t* data, uint64_t length) {
  if (!context) return 0;
  static_cast<CDSS*>(context)->m_arrays[index].Add(std::span(data, data ? length : 0));
  return 1;
}

void CDSS::CArray::Load() {
  if (m_isLoaded) return;
  m_isLoaded = true;
  // An element that is no stream still takes a place, so that positions match those of the stored
  // array.
  for (const CObjectPtr& element : m_input.GetCatalog()["DSS"][m_name].Elements())
    m_items.push_back(element.IsStream() ? element.GetDecodedData().value_or(std::vector<uint8_t>())
                                         : std::vector<uint8_t>());
}

uint64_t CDSS::CArray::GetCount() {
  Load();
  return m_items.size();
}

uint64_t CDSS::CArray::Get(uint64_t index, std::span<uint8_t> buffer) {
  Load();
  if (index >= m_items.size()) return 0;
  const std::vector<uint8_t>& item = m_items[index];
  if (buffer.empty()) return item.size();
  // The result is what was copied: a 25-byte item read into 10 bytes returns 10, not 25.
  const size_t count = std::min(buffer.size(), item.size());
  std::copy_n(item.begin(), count, buffer.begin());
  return count;
}

void CDSS::CArray::Add(std::span<const uint8_t> item) {
  // Loading first keeps the input's items at the lower positions; a later load would put them
  // behind the addition.
  Load();
  m_items.emplace_back(item.begin(), item.end());
  m_pending.emplace_back(item.begin(), item.end());
}

void CDSS::CArray::Write(CDocument& output) {
  // Taking the list out leaves it empty, so a second call adds nothing twice.
  const std::vector<std::vector<uint8_t>> pending = std::exchange(m_pending, {});
  if (pending.empty()) return;
  CFile& file = *output.GetFile();
  const CObjectPtr& catalog = output.GetCatalog();
  if (!catalog["DSS"].IsDictionary()) {
    catalog.AddEntry("DSS", file.CreateIndirectObject(MakeDictionary()));
    catalog.SetDirty();
  }
  const CObjectPtr store = catalog["DSS"];
  if (!store[m_name].IsArray()) store.AddEntry(m_name, MakeArray());
  const CObjectPtr array = store[m_name];
  // A direct array is written with what holds it.
  if (!array.IsIndirect()) (store.IsIndirect() ? store : catalog).SetDirty();
  for (const std::vector<uint8_t>& item : pending) {
    const CObjectPtr stream = file.CreateIndirectObject();
    stream.Encode(item, "FlateDecode");
    stream.Flush();
    array.Add(stream);
  }
  array.SetDirty();
  array.Flush();
  store.Flush();
}

}  // namespace PDF
