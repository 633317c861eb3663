// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/object_ptr.h"

#include <algorithm>
#include <new>

#include "base/bytes.h"
#include "base/error.h"
#include "base/error_codes.h"
#include "pdf/objects/indirect_object.h"
#include "pdf/objects/stream_objects.h"
#include "pdf/objects/values.h"
#include "streams/memory_stream.h"

namespace PDF {

// Forwards operations to the object held, or gives a neutral answer where the pointer is empty, so
// that callers can chain calls without testing for null. The Make functions build new direct
// values; MakeRealArray and MakeDictionary fill theirs through the same forwarding calls. Resolve
// follows references to the direct value behind them. CObjectLockGuard pairs Load with Unlock for
// a scope and can write the object once it is unlocked.
int64_t CObjectPtr::GetInteger64Value(int64_t fallback) const {
  if (!Get()) return fallback;
  // Tell on an indirect object is a position, so the reference is resolved first and the number
  // itself is asked. A value that is no number gives 0, not the fallback.
  return IsNumber() ? Resolve().Tell() : 0;
}

CString CObjectPtr::GetStringValue(std::string_view fallback) const {
  return Get() ? Get()->GetStringValue() : CString(fallback);
}

std::u16string CObjectPtr::GetText() const { return CTextString(GetStringValue()).GetUnicode(); }

bool CObjectPtr::EqualsAnyName(std::initializer_list<std::string_view> texts) const {
  return IsName() && std::ranges::find(texts, GetName()) != texts.end();
}

int CObjectPtr::AddEntry(std::string_view key, CObjectPtr value) const {
  return Get() ? Get()->AddEntry(key, std::move(value)) : -1;
}

void CObjectPtr::DeleteEntry(std::string_view key) const {
  if (Get()) Get()->DeleteEntry(key);
}

// Each element gives one result, so positions are kept: [1 null 3] becomes 1, 0, 3, as an empty
// pointer falls back to 0. Anything but an array gives an empty vector.
std::vector<double> CObjectPtr::GetRealValues() const {
  std::vector<double> values;
  for (const CObjectPtr& element : Elements()) values.push_back(element.GetRealValue());
  return values;
}

void CObjectPtr::Add(CObjectPtr value) const {
  if (Get()) Get()->Add(std::move(value));
}

void CObjectPtr::SetAt(int index, CObjectPtr value) const {
  if (Get()) Get()->SetAt(index, std::move(value));
}

void CObjectPtr::SetSize(int count) const {
  if (Get()) Get()->SetSize(count);
}

void CObjectPtr::Insert(int index, CObjectPtr value) const {
  if (!Get()) return;
  // Comes first because it opens the position that SetAt then fills. With an empty value the
  // position stays as Insert left it.
  Get()->Insert(index);
  if (value) Get()->SetAt(index, std::move(value));
}

void CObjectPtr::Delete(int index) const {
  if (Get()) Get()->Delete(index);
}

ZEB::CStreamPtr CObjectPtr::GetDecodedStream() const { return Get() ? Get()->OnGetDecodedStream() : nullptr; }

std::optional<std::vector<uint8_t>> CObjectPtr::GetDecodedData() const { return ZEB::ReadAll(GetDecodedStream()); }

ZEB::CStreamPtr CObjectPtr::GetStream() const { return Get() ? Get()->GetStream() : nullptr; }

ZEB::CStreamPtr CObjectPtr::GetRawStream() const { return Get() ? Get()->GetRawStream() : nullptr; }

ZEB::CStreamPtr CObjectPtr::GetEncodeFilter(std::string_view filter, const CObjectPtr& parameters) const {
  return Get() ? Get()->OnGetEncodeFilter(filter, parameters) : nullptr;
}

bool CObjectPtr::Encode(const ZEB::CStreamPtr& data, std::string_view filter, const CObjectPtr& parameters) const {
  return Get() && Get()->Encode(data, filter, parameters);
}

bool CObjectPtr::Encode(std::span<const uint8_t> data, std::string_view filter, const CObjectPtr& parameters) const {
  return Encode(ZEB::MakeObject<ZEB::CMemoryStream>(data), filter, parameters);
}

CObjectPtr CObjectPtr::Resolve() const {
  CObjectPtr value = *this;
  for (int hops = 0; value.IsIndirect(); ++hops) {
    // Ends a circle of references. If the limit were 2, a value behind two references would still
    // be found, while a third would make the result empty.
    if (hops == CIndirectObject::kMaxReferenceChain) return {};
    value = value.GetValueObject();
  }
  return value;
}

void CObjectPtr::SetDirty(bool dirty) const {
  if (Get()) Get()->SetDirty(dirty);
}

void CObjectPtr::Unload() const {
  if (Get()) Get()->Unload();
}

ObjectStreamGroup CObjectPtr::GetObjectStreamGroup() const {
  return Get() ? Get()->GetObjectStreamGroup() : ObjectStreamGroup::None;
}

void CObjectPtr::SetObjectStreamGroup(ObjectStreamGroup group) const {
  if (Get()) Get()->SetObjectStreamGroup(group);
}

void CObjectPtr::ClearUserData() const {
  // The empty record clears the kind along with the value, so this applies whatever type or Role
  // the pointer was stored under.
  if (Get()) Get()->SetUserData({});
}

CObjectPtr MakeBoolean(bool value) { return ZEB::MakeObject<CBooleanObject>(value); }

CObjectPtr MakeInteger(int64_t value) { return ZEB::MakeObject<CIntegerObject>(value); }

CObjectPtr MakeReal(double value) { return ZEB::MakeObject<CRealObject>(value); }

CObjectPtr MakeName(std::string_view text) { return ZEB::MakeObject<CNameObject>(text); }

CObjectPtr MakeName(std::u16string_view text) { return ZEB::MakeObject<CNameObject>(text); }

CObjectPtr MakeString(std::string_view bytes) { return ZEB::MakeObject<CStringObject>(bytes); }

CObjectPtr MakeString(std::span<const uint8_t> bytes) { return MakeString(ZEB::AsText(bytes)); }

CObjectPtr MakeTextString(std::u16string_view text) { return ZEB::MakeObject<CStringObject>(CTextString(text)); }

CObjectPtr MakeArray(std::initializer_list<CObjectPtr> elements) {
  return ZEB::MakeObject<CArrayObject>(std::vector<CObjectPtr>(elements));
}

CObjectPtr MakeRealArray(std::span<const double> values) {
  CObjectPtr array = MakeArray();
  for (const double value : values) array.Add(MakeReal(value));
  return array;
}

CObjectPtr MakeDictionary(std::initializer_list<CDictionaryEntry> entries) {
  CObjectPtr dictionary = ZEB::MakeObject<CDictionaryObject>();
  for (const auto& [key, value] : entries) {
    // Tests the pointer alone: a reference that leads to null is still added. Of two entries with
    // the same key, the later one stays, since AddEntry replaces.
    if (value) dictionary.AddEntry(key, value);
  }
  return dictionary;
}

CObjectPtr MakeStreamObject(const ZEB::CStreamPtr& data) { return ZEB::MakeObject<CStreamObject>(data); }

CObjectLockGuard::CObjectLockGuard(CObjectPtr object, Then then) : m_object(std::move(object)), m_then(then) {
  // Load answers false for an empty pointer, and the guard accepts that: the scope runs all the
  // same.
  m_object.Load();
}

// Any other failed write the file has noted, and it refuses to save. Memory is no fault of the file: a run that went on
// without the object would end as one whose output could not be created.
CObjectLockGuard::~CObjectLockGuard() noexcept(false) {
  // Has to come before Flush, which answers false while the object is locked.
  m_object.Unlock();
  if (m_then != Then::Flush) return;
  // Compares with the count at construction, not with 0, so a guard made while an exception is
  // already in flight can still throw: 1 > 1 is false. If another exception leaves its own scope,
  // 2 > 1 holds, and throwing then would end the program through std::terminate.
  const bool isUnwinding = std::uncaught_exceptions() > m_uncaughtExceptions;
  try {
    m_object.Flush();
  } catch (const ZEB::IError& error) {
    if (error.GetCode() == ZEB_ERROR_MEMORY_ALLOCATE && !isUnwinding) throw;
  } catch (const std::bad_alloc&) {
    if (!isUnwinding) throw;
  } catch (...) {
  }
}

}  // namespace PDF
