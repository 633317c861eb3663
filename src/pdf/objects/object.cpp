// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/object.h"

#include "base/trace.h"
#include "pdf/objects/object_ptr.h"
#include "pdf/objects/trace_components.h"

namespace PDF {
namespace {

// Gives the base class its answers for a value that is asked for something its kind does not
// override: a debug trace line that names the wanted kind and the operation, then a neutral result
// such as 0, false or an empty pointer. These are ordinary return values, so a caller that has to
// tell a real 0 from a wrong kind must ask for the kind first. Equality is settled here too, by
// object number and file, and has a meaning for indirect objects only.
void MustBe(const char* kind, const char* operation) {
  ZEB::TraceDebug(kObjectComponent, "%s: object must be %s", operation, kind);
}

// Result is deduced from the neutral value, so nullptr comes back as std::nullptr_t, which
// converts to raw and smart pointers alike. The two-argument call inside picks the plain overload
// by its argument count.
template <class Result>
Result MustBe(const char* kind, const char* operation, Result neutral) {
  MustBe(kind, operation);
  return neutral;
}

}  // namespace

bool CObject::operator==(const CObject& other) const {
  if (!IsIndirect()) {
    ZEB::TraceDebug(kObjectComponent, "operator== not implemented.");
    return false;
  }
  // A negative generation number leaves only identity: two instances differ even where object
  // number and file agree. Otherwise those two decide, and the generations are not compared.
  if (GetGenNumber() < 0) return this == &other;
  return other.GetObjNumber() == GetObjNumber() && other.GetFile() == GetFile();
}

bool CObject::operator!=(const CObject& other) const {
  if (!IsIndirect()) {
    ZEB::TraceDebug(kObjectComponent, "operator!= not implemented.");
    return false;
  }
  return !(*this == other);
}

// Goes through the virtual GetStream, so a kind that overrides only that one gives the same stream
// here.
ZEB::CStreamPtr CObject::GetRawStream() { return GetStream(); }
ZEB::CStreamPtr CObject::GetWriteFilter(const ZEB::CStreamPtr&) { return nullptr; }

ZEB::CErrorHandler* CObject::OnGetErrorHandler() { return MustBe("indirect", "OnGetErrorHandler()", nullptr); }
void CObject::OnReportError(ZEB::CContextError&) { MustBe("indirect", "OnReportError()"); }
void CObject::OnReport(uint32_t, ZEB::TFormatArgs) { MustBe("indirect", "OnReport()"); }
void CObject::OnAddContextInfo(ZEB::CContextError&) { MustBe("indirect", "OnAddContextInfo()"); }

bool CObject::GetBooleanValue() { return MustBe("boolean", "GetBooleanValue()", false); }
int32_t CObject::GetIntegerValue() { return MustBe("integer", "GetIntegerValue()", 0); }
double CObject::GetRealValue() { return MustBe("real", "GetRealValue()", 0.0); }
int CObject::GetLength() { return MustBe("string", "GetLength()", 0); }
CString CObject::GetStringValue() { return MustBe("string", "GetStringValue()", CString()); }

CObjectPtr CObject::operator[](std::string_view) { return MustBe("dictionary", "operator[]", CObjectPtr()); }
// -1 rather than 0, because 0 can be a position: CObjectPtr::Has takes an index from 0 up as a key
// that was found.
int CObject::GetIndex(std::string_view) { return MustBe("dictionary", "GetIndex()", -1); }
// Agrees with GetEnd on 0, so a loop that runs from one to the other over a wrong kind ends before
// its first step.
int CObject::GetBegin() { return MustBe("dictionary", "GetBegin()", 0); }
int CObject::GetNext(int) { return MustBe("dictionary", "GetNext()", 0); }
int CObject::GetEnd() { return MustBe("dictionary", "GetEnd()", 0); }
std::string_view CObject::GetKey(int) { return MustBe("dictionary", "GetKey()", std::string_view()); }
CObjectPtr CObject::GetValue(int) { return MustBe("dictionary", "GetValue()", CObjectPtr()); }
// NOLINTBEGIN(performance-unnecessary-value-param): the overrides keep the value they take
int CObject::AddEntry(std::string_view, CObjectPtr) { return MustBe("dictionary", "AddEntry()", -1); }
void CObject::DeleteEntry(std::string_view) { MustBe("dictionary", "DeleteEntry()"); }

int CObject::GetSize() { return MustBe("array", "GetSize()", 0); }
CObjectPtr CObject::operator[](int) { return MustBe("array", "operator[]", CObjectPtr()); }
void CObject::SetAt(int, CObjectPtr) { MustBe("array", "SetAt()"); }
void CObject::Add(CObjectPtr) { MustBe("array", "Add()"); }
void CObject::SetSize(int) { MustBe("array", "SetSize()"); }
void CObject::Insert(int) { MustBe("array", "Insert()"); }
void CObject::Delete(int) { MustBe("array", "Delete()"); }

ZEB::CStreamPtr CObject::GetStream() { return MustBe("stream", "GetStream()", nullptr); }
ZEB::CStreamPtr CObject::OnGetDecodedStream() { return MustBe("indirect", "OnGetDecodedStream()", nullptr); }
ZEB::CStreamPtr CObject::OnGetEncodeFilter(std::string_view, const CObjectPtr&) {
  return MustBe("indirect", "OnGetEncodeFilter()", nullptr);
}
bool CObject::Encode(const ZEB::CStreamPtr&, std::string_view, const CObjectPtr&) {
  return MustBe("indirect", "Encode()", false);
}

int CObject::GetObjNumber() const { return MustBe("indirect", "GetObjNumber()", 0); }
int CObject::GetGenNumber() const { return MustBe("indirect", "GetGenNumber()", 0); }
CFile* CObject::GetFile() const { return MustBe("indirect", "GetFile()", nullptr); }
// Serves numbers as well, although the trace asks for an indirect object:
// CObjectPtr::GetInteger64Value reads a resolved number through it.
int64_t CObject::Tell() const { return MustBe("indirect", "Tell()", 0); }
void CObject::Seek(int64_t) { MustBe("indirect", "Seek()"); }
CObjectPtr CObject::GetStreamObject() { return MustBe("indirect", "GetStreamObject()", CObjectPtr()); }
bool CObject::SetStreamObject(CObjectPtr) { return MustBe("indirect", "SetStreamObject()", false); }
CObjectPtr CObject::GetValueObject() { return MustBe("indirect", "GetValueObject()", CObjectPtr()); }
bool CObject::SetValueObject(CObjectPtr) { return MustBe("indirect", "SetValueObject()", false); }
// NOLINTEND(performance-unnecessary-value-param)

}  // namespace PDF
