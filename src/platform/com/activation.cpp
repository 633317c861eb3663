// SPDX-License-Identifier: Apache-2.0
// How a client gets at a registered class.

#include <dlfcn.h>

#include <algorithm>
#include <new>

#include "platform/com/registry.h"

namespace COM {

// Turns a name into a class identifier, and a class identifier into an object, by way of a
// registry read afresh in each call. The registered path leads to a shared library, its
// DllGetClassObject to a factory, and the factory to the object. Exceptions end here as result
// codes.
HRESULT CLSIDFromProgID(const char16_t* name, GUID* clsid) try {
  if (!name || !clsid) return E_INVALIDARG;
  const std::u16string_view wide(name);
  // Only ASCII can be narrowed to char unit by unit.
  if (std::ranges::any_of(wide, [](char16_t c) { return c > 0x7F; })) return CO_E_CLASSSTRING;
  const auto found = ParseGuid(CRegistry().Get(std::string(wide.begin(), wide.end()) + "\\CLSID").value_or(""));
  if (!found) return CO_E_CLASSSTRING;
  *clsid = *found;
  return S_OK;
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;
} catch (...) {
  return E_UNEXPECTED;
}

HRESULT CoCreateInstance(const GUID& clsid, IUnknown* outer, uint32_t, const GUID& iid, void** object) try {
  using TGetClassObject = HRESULT (*)(const GUID&, const GUID&, void**);
  if (!object) return E_POINTER;
  *object = nullptr;
  const auto path = CRegistry().Get("CLSID\\" + FormatGuid(clsid) + "\\InprocServer32");
  if (!path) return REGDB_E_CLASSNOTREG;
  void* server = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
  // With glibc a null handle means RTLD_DEFAULT, so dlsym would search the whole process after a
  // failed dlopen.
  const auto getClassObject = reinterpret_cast<TGetClassObject>(server ? dlsym(server, "DllGetClassObject") : nullptr);
  if (!getClassObject) return CO_E_DLLNOTFOUND;

  void* found = nullptr;
  if (const HRESULT result = getClassObject(clsid, IClassFactory::kIID, &found); Failed(result)) return result;
  auto* factory = static_cast<IClassFactory*>(found);
  const HRESULT result = factory->CreateInstance(outer, iid, object);
  // Releases the factory whether or not it made an object.
  factory->Release();
  return result;
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;
} catch (...) {
  return E_UNEXPECTED;
}

}  // namespace COM
