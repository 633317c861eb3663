// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/indirect_object.h"

#include "base/scoped_value.h"
#include "base/trace.h"
#include "pdf/objects/error.h"
#include "pdf/objects/file.h"
#include "pdf/objects/file/xref_table.h"
#include "pdf/objects/trace_components.h"

namespace PDF {
namespace {

// Gives an indirect object the interface of the value it stands for, and reads that value from the
// file on first use. Accessors go through Value(), which calls ReadValue() while nothing is held;
// entry and element edits go through ValueToChange(), which also marks the object. The sign of
// m_position carries the state: negative means new or changed, so the copy in memory counts and is
// not read again. Flush writes such an object through the file, after which Unload may free its
// value.
constexpr int kNoNumber = -1;

CObjectPtr NewDictionary() { return MakeDictionary(); }
CObjectPtr NewArray() { return MakeArray(); }

}  // namespace

CIndirectObject::CIndirectObject(int number, int generation, CFile* file, int64_t position, ObjectStreamGroup group)
    : CObject(ObjectType::Indirect),
      m_group(group),
      m_number(number),
      m_generation(generation),
      m_position(position),
      m_link(file ? file->GetLink() : nullptr) {}

CIndirectObject::CIndirectObject(int generation, CFile* file, int64_t position)
    : CIndirectObject(kNoNumber, generation, file, position, ObjectStreamGroup::None) {}

ZEB::CErrorHandler* CIndirectObject::OnGetErrorHandler() { return ZEB::GetErrorHandler(GetFile()); }

// The count goes up with each error, and CreateDecodeFilter compares it to learn whether a failed
// codec has already given its reason. Messages sent through OnReport do not count.
void CIndirectObject::OnReportError(ZEB::CContextError& error) {
  ++m_reportedErrors;
  OnAddContextInfo(error);
  ZEB::ReportError(GetFile(), error);
}

void CIndirectObject::OnReport(uint32_t code, ZEB::TFormatArgs arguments) {
  ZEB::ReportMessageV(GetFile(), code, arguments);
}

void CIndirectObject::OnAddContextInfo(ZEB::CContextError& error) {
  if (m_number != 0) error.AddProperty(kObjectNumberProperty, m_number);
}

// A failure is remembered. Objects that depend on each other could otherwise be retried an exponential number of times.
bool CIndirectObject::ReadValue() {
  CFile* file = GetFile();
  // Loading turns away a read that comes back to this object before the first one has ended.
  // Failed stands until DropValue clears it.
  if (!file || m_position < 0 || m_loadState != LoadState::Idle) return false;
  const CObjectPtr self(this);
  // Declared after self, so it runs before self lets go of the object. The outcome is judged by
  // m_value, not by what LoadObject returns.
  const ZEB::CScopeExit finish([this] { m_loadState = m_value ? LoadState::Idle : LoadState::Failed; });
  m_loadState = LoadState::Loading;
  return file->LoadObject(self);
}

ObjectType CIndirectObject::GetTargetType() { return Value().GetValueType(); }

// The count is left as it was.
void CIndirectObject::OnReleaseUnderflow(int32_t) const {
  RestoreRefCount();
  ZEB::TraceError(kObjectComponent, "Reference count <= 0");
}

bool CIndirectObject::IsStream() { return static_cast<bool>(GetStreamObject()); }

bool CIndirectObject::GetBooleanValue() { return Value().GetBooleanValue(); }
int32_t CIndirectObject::GetIntegerValue() { return Value().GetIntegerValue(); }
double CIndirectObject::GetRealValue() { return Value().GetRealValue(); }
int CIndirectObject::GetLength() { return Value().GetLength(); }
CString CIndirectObject::GetStringValue() { return Value().GetStringValue(); }
std::string_view CIndirectObject::GetName() { return Value().GetName(); }

CObjectPtr CIndirectObject::operator[](std::string_view key) { return Value()[key]; }
int CIndirectObject::GetIndex(std::string_view key) { return Value().GetIndex(key); }
int CIndirectObject::GetBegin() { return Value().GetBegin(); }
int CIndirectObject::GetNext(int position) { return Value().GetNext(position); }
int CIndirectObject::GetEnd() { return Value().GetEnd(); }
std::string_view CIndirectObject::GetKey(int position) { return Value().GetKey(position); }
CObjectPtr CIndirectObject::GetValue(int position) { return Value().GetValue(position); }
int CIndirectObject::GetSize() { return Value().GetSize(); }
CObjectPtr CIndirectObject::operator[](int index) { return Value()[index]; }

CObjectPtr CIndirectObject::ValueToChange(CObjectPtr (*make)()) {
  // This test must come before SetDirty, while IsDirty() still tells a new object from a clean
  // one. A clean object is read by SetDirty instead; if that read fails, no empty container takes
  // the place of the unread value, and the result is null.
  if (!m_value && IsDirty()) m_value = make();
  SetDirty(true);
  return m_value;
}

int CIndirectObject::AddEntry(std::string_view key, CObjectPtr value) {
  return ValueToChange(NewDictionary).AddEntry(key, std::move(value));
}

void CIndirectObject::DeleteEntry(std::string_view key) { ValueToChange(NewDictionary).DeleteEntry(key); }
void CIndirectObject::SetAt(int index, CObjectPtr value) { ValueToChange(NewArray).SetAt(index, std::move(value)); }
void CIndirectObject::Add(CObjectPtr value) { ValueToChange(NewArray).Add(std::move(value)); }
void CIndirectObject::SetSize(int count) { ValueToChange(NewArray).SetSize(count); }
void CIndirectObject::Insert(int index) { ValueToChange(NewArray).Insert(index); }
void CIndirectObject::Delete(int index) { ValueToChange(NewArray).Delete(index); }

// A position of 0 or more also makes the object clean. Unlike StoreLocation, this updates the
// cross-reference table, except for negative generations, which have no entry there.
void CIndirectObject::Seek(int64_t position) {
  m_position = position;
  CFile* file = GetFile();
  if (file && m_generation >= 0) file->GetXRefTable().AddEntry(m_number, m_generation, position);
}

void CIndirectObject::SetDirty(bool dirty) {
  if (dirty) {
    // A changed object is never read again, so this is the last chance: its value would be lost otherwise.
    Value();
    MarkChanged();
  } else if (m_position == kNotInFile) {
    // The table supplies the position again. Without a file or a positive number it becomes 0,
    // which still counts as clean.
    const CFile* file = GetFile();
    m_position = file && m_number > 0 ? file->GetXRefTable().FindEntry(m_number).first : 0;
  }
}

CObjectPtr CIndirectObject::GetStreamObject() {
  Value();
  return m_streamObject;
}

bool CIndirectObject::SetStreamObject(CObjectPtr object) {
  // Reads the old value first. A read after the assignment could put the file's stream object in
  // place of the new one.
  SetDirty(true);
  m_streamObject = std::move(object);
  return true;
}

CObjectPtr CIndirectObject::GetValueObject() { return Value(); }

bool CIndirectObject::SetValueObject(CObjectPtr object) {
  m_value = std::move(object);
  DropEndlessReference();
  // SetDirty(true) would not do here: given a null object, it would call Value() and read the old
  // value back.
  MarkChanged();
  return true;
}

void CIndirectObject::MarkChanged() {
  if (m_position > 0) {
    if (!m_value) ZEB::TraceError(kObjectComponent, "SetDirty called for object that has not been loaded");
    ZEB::TraceDebug(kObjectComponent, "SetDirty");
  }
  m_position = kNotInFile;
}

void CIndirectObject::DropEndlessReference() {
  CObjectPtr link = m_value;
  // Counting steps catches circles and long chains alike. If object 5 is set to a reference to 7,
  // and 7 holds a reference to 5, the link is still indirect after 31 steps and the value becomes
  // null. Each step may load another object.
  for (int hops = 1; link.IsIndirect() && hops < kMaxReferenceChain; ++hops) link = link.GetValueObject();
  if (link.IsIndirect()) m_value = nullptr;
}

bool CIndirectObject::Flush(WriteMode mode) {
  if (!IsDirty()) return true;
  CFile* file = GetFile();
  if (IsLocked() || m_generation < 0 || !file) return false;
  const CObjectPtr self(this);
  if (!file->WriteObject(self, mode)) return false;
  // Frees the value only if writing has left the object clean.
  Unload();
  return true;
}

// The lock is taken even if the read fails, so each call needs its Unlock. It holds off Flush and
// Unload, but not Reload.
bool CIndirectObject::Load() {
  Value();
  ++m_lockCount;
  return true;
}

// An Unlock without its Load is not counted: the page tree writer gives up a lock on every node it reaches, and a
// count below 0 would leave the next Load without its lock, which ends cycles and keeps a value from being flushed.
bool CIndirectObject::Unlock() {
  if (m_lockCount > 0) --m_lockCount;
  return true;
}

bool CIndirectObject::Reload() {
  if (IsDirty() || m_generation < 0) return false;
  // Also clears a remembered failure, so that ReadValue tries again.
  DropValue();
  return ReadValue();
}

void CIndirectObject::Unload() {
  if (!IsDirty() && !IsLocked()) DropValue();
}

void CIndirectObject::StoreLocation(int generation, int64_t position) {
  m_generation = generation;
  m_position = position;
}

void CIndirectObject::DropValue() {
  if (m_loadState == LoadState::Failed) m_loadState = LoadState::Idle;
  // These may hold the last reference to this object, so they go after its members have been touched.
  const CObjectPtr value = std::move(m_value);
  const CObjectPtr streamObject = std::move(m_streamObject);
}

// Starts out as changed, so it is never read from the file. Its negative generation makes Flush
// and Reload refuse it.
CObjectPtr MakeInlineImageObject(CFile* file) {
  return ZEB::MakeObject<CIndirectObject>(CIndirectObject::kInlineImageGeneration, file, CIndirectObject::kNotInFile);
}

}  // namespace PDF
