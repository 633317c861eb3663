// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/file/file_writer.h"

#include <algorithm>
#include <new>
#include <ranges>

#include "base/error.h"
#include "base/scoped_value.h"
#include "base/trace.h"
#include "pdf/objects/file.h"
#include "pdf/objects/file/object_loader.h"
#include "pdf/objects/file/xref_table.h"
#include "pdf/objects/trace_components.h"

namespace PDF {
namespace {

constexpr CVersion kFirstObjectStreamVersion = {1, 5};
// Checked after an object is added, so a stream can exceed this by the size of its last object.
constexpr size_t kObjectStreamFill = 15000;
// The largest position that fits the ten digits of an entry in a cross-reference table.
constexpr int64_t kMaxTablePosition = 9'999'999'999;
constexpr int64_t kBytesSavedPerEntry = 19;

// A negative stream number marks an object that stands directly in the file.
bool HasCompressedEntries(const CXRefTable& table) {
  return std::ranges::any_of(std::views::iota(0, table.GetSize()),
                             [&table](int number) { return table.GetObjectStreamNumber(number) >= 0; });
}

}  // namespace

// m_start is read from m_generator, so the header must keep declaring m_generator ahead of it.
CFileWriter::CFileWriter(CFile& file, Target target)
    : m_file(file),
      m_generator(&file),
      m_isUpdate(target == Target::Update),
      m_start(m_generator.GetOutput()->Tell()) {}

// The loader asks here first, so that members of a stream that is still being filled can be read.
// A flushed slot is empty and is passed over.
CObjectStream* CFileWriter::FindOpenObjectStream(int number) const {
  for (const auto& stream : m_openStreams) {
    if (stream && stream->GetNumber() == number) return stream.Get();
  }
  return nullptr;
}

void CFileWriter::WriteOwnHeader(std::string_view header) {
  // Set ahead of Write, which would otherwise put the generator's own header before this one.
  m_started = true;
  Write([&] { m_generator.WriteText(header); });
}

// Every writing goes through here. An exception leaves half an object behind, so it counts as a failed write; one of
// memory is remembered as such, as it may not reach the caller, such as where it ends the scope of a lock while
// another exception leaves it.
template <class Action>
bool CFileWriter::Write(Action action) {
  m_hasPendingWrites = true;
  try {
    if (!std::exchange(m_started, true)) m_isUpdate ? m_generator.WriteNewline() : m_generator.WriteHeader();
    action();
  } catch (const ZEB::IError& error) {
    m_failed = true;
    m_hasRunOutOfMemory |= error.GetCode() == ZEB_ERROR_MEMORY_ALLOCATE;
    throw;
  } catch (const std::bad_alloc&) {
    m_failed = true;
    m_hasRunOutOfMemory = true;
    throw;
  } catch (...) {
    m_failed = true;
    throw;
  }
  // Reached only if nothing was thrown. The result also covers earlier writes: after one failure,
  // each later call returns false.
  m_changed = true;
  return !HasFailed();
}

bool CFileWriter::HasPendingWrites() const { return m_hasPendingWrites || (m_isUpdate && HasChangedObjects()); }

bool CFileWriter::HasChangedObjects() const {
  const CXRefTable& table = m_file.GetXRefTable();
  // Number 0 is the head of the free list and holds no object.
  return std::ranges::any_of(std::views::iota(1, table.GetSize()), [&table](int number) {
    const CXRefEntry& entry = table.FindEntry(number);
    return entry.kind != CXRefEntry::Kind::Free && entry.proxy && entry.proxy->IsDirty() && entry.proxy->IsLoaded();
  });
}

bool CFileWriter::WriteObject(const CObjectPtr& object, WriteMode mode) {
  return Write([&] { WriteObjectTree(object, mode); });
}

bool CFileWriter::IsWaiting(const CObjectPtr& object) const {
  return object.IsDirty() && !object.IsLocked() && object.GetFile() == &m_file && object.GetGenNumber() >= 0;
}

// Recursion follows only direct nesting. An indirect object is collected but not entered;
// WriteObjectTree expands it when its turn comes.
void CFileWriter::CollectWaiting(const CObjectPtr& value, std::vector<CObjectPtr>& objects) const {
  if (value.GetType() == ObjectType::Array) {
    for (const CObjectPtr& element : value.Elements()) CollectWaiting(element, objects);
  } else if (value.GetType() == ObjectType::Dictionary) {
    for (const CDictionaryEntry& entry : value.Entries()) CollectWaiting(entry.value, objects);
  } else if (value.IsIndirect() && IsWaiting(value)) {
    objects.push_back(value);
  }
}

// An object follows those that it refers to. It is locked meanwhile, which ends cycles.
void CFileWriter::WriteObjectTree(const CObjectPtr& root, WriteMode mode) {
  struct Parent {
    CObjectPtr object;
    size_t waitingBelow;
  };
  std::vector<CObjectPtr> waiting;  // The next one last.
  std::vector<Parent> parents;
  const ZEB::CScopeExit unlock([&parents] {
    for (const Parent& parent : parents) parent.object.Unlock();
  });
  const auto addReferences = [&](const CObjectPtr& value) {
    const size_t start = waiting.size();
    CollectWaiting(value, waiting);
    // The stack is taken from its end, so reversing the new part keeps the objects in the order in
    // which the value names them.
    std::reverse(waiting.begin() + start, waiting.end());
  };

  addReferences(root);
  while (!waiting.empty() || !parents.empty()) {
    // A parent is due once everything stacked above its mark is gone. If A refers to B and C, A
    // gets mark 0 and the stack holds C, B. B gets mark 1 and is written at once, then C with mark
    // 0, and A comes last.
    if (!parents.empty() && parents.back().waitingBelow == waiting.size()) {
      const CObjectPtr object = std::move(parents.back().object);
      parents.pop_back();
      object.Unlock();
      WriteOne(object);
      continue;
    }
    const CObjectPtr object = std::move(waiting.back());
    waiting.pop_back();
    // Several parents may have collected the same object, so its state is tested again here.
    if (!IsWaiting(object)) continue;
    parents.push_back({object, waiting.size()});
    object.Load();
    if (mode == WriteMode::WithReferences) addReferences(object.GetValueObject());
  }
}

void CFileWriter::WriteOne(const CObjectPtr& object) {
  if (m_file.m_useObjectStreams) {
    if (FitsObjectStream(object)) return AddToObjectStream(object);
    // From now on FitsObjectStream refuses this object because of its group.
    object.SetObjectStreamGroup(ObjectStreamGroup::None);
  }
  m_generator.WriteIndirectObject(object);
  m_changed = true;
  // Puts the object under the loader's cache, which may unload it later when nothing else holds
  // it.
  m_file.m_loader->Remember(*CIndirectObject::From(object));
}

// ISO 32000-1, 7.5.7.
bool CFileWriter::FitsObjectStream(const CObjectPtr& object) const {
  const CObjectPtr value = object.GetValueObject();
  return object.GetObjectStreamGroup() != ObjectStreamGroup::None && m_file.GetVersion() >= kFirstObjectStreamVersion &&
         !object.IsStream() && value && !value.IsIndirect() && object.GetGenNumber() == 0 && object != m_file.m_encrypt;
}

void CFileWriter::AddToObjectStream(const CObjectPtr& object) {
  // The group serves as an index. None equals the size of the array, so FitsObjectStream has to
  // rule it out first.
  ZEB::CObjectPtr<CObjectStream>& slot = m_openStreams[static_cast<size_t>(object.GetObjectStreamGroup())];
  if (!slot) {
    slot = ZEB::MakeObject<CObjectStream>(m_file.CreateIndirectObject());
    ++m_objectStreamCount;
  }
  // A refusal does not throw; it reaches the caller through the result of Write.
  if (!slot->Add(object)) m_failed = true;
  if (slot->GetDataSize() > kObjectStreamFill) FlushObjectStream(slot);
}

void CFileWriter::FlushObjectStream(ZEB::CObjectPtr<CObjectStream>& slot) {
  // The slot is emptied before the flush, so the next object of the group opens a new stream even
  // if the flush fails.
  const ZEB::CObjectPtr<CObjectStream> stream = std::move(slot);
  if (!stream) return;
  const std::optional<int64_t> saved = stream->Flush();
  m_savedBytes += saved.value_or(0);
  if (!saved) m_failed = true;
}

bool CFileWriter::Save() {
  // After a failure no cross-reference section is added, but the generator is still flushed below.
  if (HasPendingWrites() && !HasFailed()) Write([this] { WriteRevision(); });
  m_hasPendingWrites = false;
  return m_generator.Flush() && !m_failed;
}

void CFileWriter::WriteRevision() {
  CXRefTable& table = m_file.GetXRefTable();
  // Positions in the table count from the file's header, while m_start counts from the start of
  // the output. With the header at 100 and the update at 5100, this gives 5000.
  const int64_t updateStart = m_isUpdate ? m_start - m_file.GetHeader().offset : 0;
  m_generator.PrepareXRef(table, updateStart);
  // The open streams must be out before the end position is taken below, since the cross-reference
  // section begins there.
  for (auto& slot : m_openStreams) FlushObjectStream(slot);
  ZEB::TraceInfo(kFileComponent, "Saved bytes in object streams: %d", m_savedBytes);

  // The sections of a damaged file are nothing to build on.
  const bool isDamaged = m_isUpdate && m_file.IsRecovered();
  if (isDamaged) {
    for (int number = 1; number < m_file.m_repairXRef->GetSize(); ++number) {
      // With an update that starts at 5000, an entry at 1200 is repaired and one at 5300 is left
      // as it is.
      if (table.FindEntry(number).first < updateStart) m_file.RepairObject(number);
    }
  }
  // Without a link to earlier sections this one has to list everything, so 0 goes together with
  // the missing Prev.
  const int64_t listFrom = isDamaged ? 0 : updateStart;
  // Must run before the next line, which overwrites the position that becomes Prev.
  const CObjectPtr trailer = MakeTrailer(!isDamaged);
  const int64_t position = m_file.m_lastXRefPosition = m_generator.GetEndPosition();
  ChooseFormat(position, listFrom == 0);
  if (m_file.m_xrefFormat == XRefFormat::Stream) {
    const int64_t length = m_generator.WriteXRefStream(position, table, listFrom, trailer);
    // The object streams are left out of the count, as a file without compression would not have
    // them.
    m_savedBytes += (table.GetSize() - m_objectStreamCount) * kBytesSavedPerEntry - length;
    // The dictionary of the cross-reference stream already carries the trailer's entries.
    m_generator.WriteTrailer({}, position);
  } else {
    m_generator.WriteXRefTable(position, table, listFrom);
    m_generator.WriteTrailer(trailer, position);
  }
}

CObjectPtr CFileWriter::MakeTrailer(bool continuesChain) {
  const int64_t previous = continuesChain ? m_file.m_lastXRefPosition : 0;
  const CFile::FileID& id = m_file.m_fileId[0].empty() ? m_file.GetFileID() : m_file.m_fileId;
  return MakeDictionary({
      {"Size", MakeInteger(std::max(m_file.GetObjectCount(), 1))},
      {"Prev", previous != 0 ? MakeInteger(previous) : nullptr},
      {"Root", m_file.m_root},
      {"Encrypt", m_file.m_encrypt},
      {"Info", m_file.m_info},
      {"ID", MakeArray({MakeString(id[0]), MakeString(id[1])})},
  });
}

// The choice is stored in the file and holds for later saves. Once decided, it can only change
// from Table to Stream.
void CFileWriter::ChooseFormat(int64_t position, bool listsAll) {
  XRefFormat& format = m_file.m_xrefFormat;
  if (format == XRefFormat::Undecided) {
    const bool compresses = m_file.m_useObjectStreams && m_file.GetVersion() >= kFirstObjectStreamVersion;
    format = compresses ? XRefFormat::Stream : XRefFormat::Table;
  }
  if (format == XRefFormat::Stream) return;
  // The section follows all the objects, so if its own position fits, theirs do too.
  if (position > kMaxTablePosition) {
    ZEB::TraceError(kFileComponent, "Forced to use cross-reference stream because of file size.");
    // A table has no kind of entry for an object inside an object stream, so a full listing with
    // such objects needs the stream format.
    format = XRefFormat::Stream;
  } else if (listsAll && HasCompressedEntries(m_file.GetXRefTable())) {
    format = XRefFormat::Stream;
  }
}

}  // namespace PDF
