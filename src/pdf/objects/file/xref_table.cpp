// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/file/xref_table.h"

#include <algorithm>
#include <new>

#include "base/trace.h"
#include "pdf/objects/file.h"

namespace PDF {
namespace {

using Kind = CXRefEntry::Kind;

constexpr int64_t kDeletedNextFree = 0xFFFF;

}  // namespace

// Null stands both for a number outside the table and for one whose block was never made, so
// sparse numbers cost little. With blocks of 256, number 1000 is entry 232 of block 3.
CXRefEntry* CXRefTable::Lookup(int number) const {
  if (number < 0 || number >= m_size) return nullptr;
  const std::unique_ptr<Block>& block = m_blocks[number / kBlockSize];
  return block ? &(*block)[number % kBlockSize] : nullptr;
}

// The number must not be negative; the Add methods check that first. Blocks are held by pointer,
// so growing m_blocks moves no entry, and references to entries stay good until Clear.
CXRefEntry& CXRefTable::GetEntry(int number) {
  const size_t index = number / kBlockSize;
  try {
    if (index >= m_blocks.size()) m_blocks.resize(index + 1);
    if (!m_blocks[index]) m_blocks[index] = std::make_unique<Block>();
  } catch (const std::bad_alloc&) {
    ZEB::TraceError("PDF XRef", "Failed to allocate XRef table of size %d.", number + 1);
    throw ZEB::GetOutOfMemoryError();
  }
  // Raised only once the block exists, because Lookup indexes m_blocks on the strength of m_size
  // alone.
  m_size = std::max(m_size, number + 1);
  return (*m_blocks[index])[number % kBlockSize];
}

const CXRefEntry& CXRefTable::FindEntry(int number) const {
  static const CXRefEntry kFree;
  const CXRefEntry* entry = Lookup(number);
  return entry ? *entry : kFree;
}

CXRefEntry& CXRefTable::Store(int number, Kind kind, int64_t first, uint32_t second) {
  CXRefEntry& entry = GetEntry(number);
  // Taken before the entry is overwritten below. An entry in use with a negative position does not
  // count as placed.
  const bool wasPlaced = entry.kind == Kind::Compressed || (entry.kind == Kind::InUse && entry.first >= 0);
  if (kind == Kind::Free) {
    // Once set, the flag outlasts further free entries: the second one finds wasPlaced false but
    // keeps what the first one stored.
    entry.isDeleted = entry.isDeleted || wasPlaced;
  } else if (kind == Kind::Compressed || first >= 0) {
    entry.isDeleted = false;
  }
  // The proxy is left as it is, so that the caller can bring an object already handed out into
  // line with the new location.
  entry.kind = kind;
  entry.first = first;
  entry.second = second;
  if (m_hybridMode == HybridMode::Hide && kind != Kind::Free) {
    entry.hidden = true;
    m_hidden.push_back(number);
  }
  return entry;
}

void CXRefTable::AddFree(int number, uint32_t generation, int64_t nextFree) {
  if (number < 0 || FindEntry(number).hidden) return;
  if (number == 0) m_objectZeroSeen = true;
  // A trailer may have asked for the object already, and a later revision may bring it back.
  if (const auto proxy = Store(number, Kind::Free, nextFree, generation).proxy) {
    proxy->StoreLocation(proxy->GetGenNumber(), CIndirectObject::kNotInFile);
    proxy->DropValue();
  }
}

void CXRefTable::AddEntry(int number, uint32_t generation, int64_t position) {
  if (number < 0) return;
  if (const auto proxy = Store(number, Kind::InUse, position, generation).proxy) {
    // Must come before StoreLocation, which overwrites the old position. An object listed again at
    // the same position is not unloaded.
    if (proxy->Tell() != position) proxy->Unload();
    proxy->StoreLocation(static_cast<int>(generation), position);
  }
}

void CXRefTable::AddCompressed(int number, int streamNumber, uint32_t index) {
  if (number < 0) return;
  if (const auto proxy = Store(number, Kind::Compressed, streamNumber, index).proxy) {
    // A compressed object has generation 0 and no position of its own; GetEntryObject makes its
    // proxy with the same zeros.
    proxy->StoreLocation(0, 0);
    proxy->Unload();
  }
}

void CXRefTable::Delete(int number) {
  // Everything but isDeleted goes back to its default, so the table also lets go of the proxy. A
  // number without an entry does not make the table grow.
  if (CXRefEntry* entry = Lookup(number)) *entry = {.first = kDeletedNextFree, .isDeleted = entry->isDeleted};
}

template <class Action>
void CXRefTable::ForEachProxy(Action action) {
  for (const std::unique_ptr<Block>& block : m_blocks) {
    if (!block) continue;
    for (const CXRefEntry& entry : *block) {
      if (entry.proxy) action(*entry.proxy);
    }
  }
}

void CXRefTable::Clear() {
  // While the table holds every object, dropping the values breaks their cycles without any deep recursion.
  ForEachProxy([](CIndirectObject& proxy) { proxy.DropValue(); });
  m_size = 0;
  m_blocks.clear();
  m_objectZeroSeen = false;
  // With m_size at 0 no hidden number is found any more, so this just empties m_hidden and resets
  // the mode.
  SetHybridMode(HybridMode::Normal);
}

void CXRefTable::UnloadAll() {
  ForEachProxy([](CIndirectObject& proxy) { proxy.Unload(); });
}

CObjectPtr CXRefTable::GetObject(int number, int generation) {
  const CXRefEntry& entry = FindEntry(number);
  // A wrong generation is reported at most; the object is returned all the same. Compressed
  // entries are left out, since their second field is an index.
  if (entry.kind == Kind::InUse && entry.second != static_cast<uint32_t>(generation) &&
      ZEB::IsReported(m_file, PDF_I_GENNUMBER)) {
    m_file->ReportError(PDF_I_GENNUMBER, {{"n1", generation}, {"n2", entry.second}});
  }
  return GetEntryObject(number);
}

CObjectPtr CXRefTable::GetEntryObject(int number) {
  CXRefEntry* entry = Lookup(number);
  if (!entry || entry->kind == Kind::Free) return {};
  // The proxy is kept in the entry, so later requests for the number share one object.
  if (!entry->proxy) {
    entry->proxy =
        entry->kind == Kind::InUse
            ? ZEB::MakeObject<CIndirectObject>(number, entry->second, m_file, entry->first, ObjectStreamGroup::None)
            : ZEB::MakeObject<CIndirectObject>(number, 0, m_file, 0, ObjectStreamGroup::First);
  }
  return entry->proxy;
}

int CXRefTable::GetObjectStreamNumber(int number) const {
  const CXRefEntry& entry = FindEntry(number);
  return entry.kind == Kind::Compressed ? static_cast<int>(entry.first) : -1;
}

int CXRefTable::GetObjectStreamIndex(int number) const {
  const CXRefEntry& entry = FindEntry(number);
  return entry.kind == Kind::Compressed ? static_cast<int>(entry.second) : -1;
}

bool CXRefTable::SetObjectStreamIndex(int number, uint32_t index) {
  if (GetObjectStreamNumber(number) < 1) return false;
  // Lookup cannot give null here, as a stream number of 1 or more comes only from an existing
  // entry.
  Lookup(number)->second = index;
  return true;
}

void CXRefTable::SetHybridMode(HybridMode mode) {
  m_hybridMode = mode;
  // Going from Hide to Protect keeps the hidden flags, so AddFree still passes over those entries;
  // only Normal lifts them.
  if (mode != HybridMode::Normal) return;
  for (const int number : m_hidden) {
    if (CXRefEntry* entry = Lookup(number)) entry->hidden = false;
  }
  m_hidden.clear();
}

}  // namespace PDF
