// SPDX-License-Identifier: Apache-2.0
// The exports by which COM finds, registers and unloads the classes.

#include "api/com/classes.h"
#include "api/com/type_library.h"
#include "platform/com/registry.h"

namespace COM {
namespace {

// Drives both class lookup and registration from one table, kClasses, which ties a CLSID to its
// names and its factory. DllGetClassObject searches the table, while Register and Unregister walk
// it to write or delete the keys. Both run through ChangeRegistry, which turns their outcome into
// an HRESULT. A class added to the table is thus served and registered without further code.
struct CServedClass {
  GUID clsid;
  const char* progId;
  const char* description;
  IClassFactory& (*getFactory)();
};

constexpr CServedClass kClasses[] = {
    {CLSID_QuarnelAPI, "QuarnelAPI.Quarnel", "Quarnel Class", GetConverterFactory},
    {CLSID_PdfSignature, "QuarnelAPI.PdfSignature", "PdfSignature Class", GetSignatureFactory},
};

// The 1.0 has to agree with the major and minor version given in kTypeLibrary.
std::string GetLibraryKey() { return "TypeLib\\" + FormatGuid(kTypeLibrary.guid) + "\\1.0"; }
std::string GetClassKey(const CServedClass& served) { return "CLSID\\" + FormatGuid(served.clsid); }
// For example, QuarnelAPI.Quarnel becomes QuarnelAPI.Quarnel.1.
std::string GetVersionedId(const CServedClass& served) { return std::string(served.progId) + ".1"; }

void Unregister(CRegistry& registry) {
  registry.DeleteTree(GetLibraryKey());
  for (const CServedClass& served : kClasses) {
    for (const std::string& key : {GetClassKey(served), GetVersionedId(served), std::string(served.progId)})
      registry.DeleteTree(key);
  }
}

void Register(CRegistry& registry) {
  // Old keys go first, so registering twice leaves no entries behind from the earlier run.
  Unregister(registry);
  registry.Set(GetLibraryKey(), {}, kTypeLibrary.help);
  registry.Set("CLSID", {}, {});
  for (const CServedClass& served : kClasses) {
    const std::string progId = served.progId;
    for (const std::string& key : {progId, GetVersionedId(served)}) {
      registry.Set(key, {}, served.description);
      registry.Set(key + "\\CLSID", {}, FormatGuid(served.clsid));
    }
    // Leads from the name without a version to the current one; the class key below points back at
    // both.
    registry.Set(progId + "\\CurVer", {}, GetVersionedId(served));

    const std::string key = GetClassKey(served);
    registry.Set(key, {}, served.description);
    registry.Set(key + "\\ProgID", {}, GetVersionedId(served));
    registry.Set(key + "\\VersionIndependentProgID", {}, progId);
    registry.Set(key + "\\Programmable", {}, {});
    registry.Set(key + "\\InprocServer32", {}, GetModulePath(kClasses));
    registry.Set(key + "\\InprocServer32", "ThreadingModel", "Apartment");
    registry.Set(key + "\\TypeLib", {}, FormatGuid(kTypeLibrary.guid));
  }
}

// Exceptions must not cross the C boundary into COM, so each becomes a status here. An update that
// reports false becomes REGDB_E_WRITEREGDB.
HRESULT ChangeRegistry(void (*change)(CRegistry&)) try {
  return CRegistry::Update(change) ? S_OK : REGDB_E_WRITEREGDB;
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;
} catch (...) {
  return E_UNEXPECTED;
}

}  // namespace

#pragma GCC visibility push(default)
extern "C" {

HRESULT DllGetClassObject(const GUID& clsid, const GUID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // An unknown CLSID leaves the object null, as set above.
  const auto served = std::ranges::find(kClasses, clsid, &CServedClass::clsid);
  return served == std::end(kClasses) ? CLASS_E_CLASSNOTAVAILABLE : served->getFactory().QueryInterface(iid, object);
}

HRESULT DllCanUnloadNow() { return g_serverLocks ? S_FALSE : S_OK; }
HRESULT DllRegisterServer() { return ChangeRegistry(Register); }
HRESULT DllUnregisterServer() { return ChangeRegistry(Unregister); }
}
#pragma GCC visibility pop

}  // namespace COM
