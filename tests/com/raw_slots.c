/* SPDX-License-Identifier: Apache-2.0 */
/* A C client: it calls the converter through its table of slots, as C callers of a COM server do. */

#include <dlfcn.h>
#include <quarnel/com/c_interfaces.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The layouts of Windows, for 64 bits. */
_Static_assert(sizeof(VARIANT) == 24, "VARIANT");
_Static_assert(sizeof(DISPPARAMS) == 24, "DISPPARAMS");
/* On 64 bits the two 16-bit fields pad to 8 bytes, three string pointers reach 32, the help
   context pads to 40, and two more pointers reach 56, where scode lies; tail padding makes 64. */
_Static_assert(offsetof(EXCEPINFO, scode) == 56 && sizeof(EXCEPINFO) == 64, "EXCEPINFO");

static int g_failures;

/* A failed check is counted and the run goes on, so code that depends on it needs its own guard. */
#define CHECK(condition)                                              \
  do {                                                                \
    if (!(condition)) {                                               \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition); \
      ++g_failures;                                                   \
    }                                                                 \
  } while (0)

/* The library handle is kept between calls and never closed. A library or symbol that cannot be
   found gives E_UNEXPECTED, which no check here expects. */
static HRESULT CallServer(const char* name) {
  static void* server;
  if (!server) server = dlopen(QUARNEL_SERVER, RTLD_NOW);
  /* ISO C has no cast from an object pointer to a function pointer, so the address is stored
     through a void**. */
  HRESULT (*entry)(void) = NULL;
  *(void**)&entry = server ? dlsym(server, name) : NULL;
  return entry ? entry() : E_UNEXPECTED;
}

/* The bytes of a file as an array whose lower bound is 1. */
static VARIANT ReadArray(const char* path) {
  VARIANT array;
  VariantInit(&array);
  FILE* file = fopen(path, "rb");
  if (!file) return array;
  fseek(file, 0, SEEK_END);
  const long size = ftell(file);
  rewind(file);
  void* data = NULL;
  /* The type stays VT_EMPTY until the bytes are accessible, so a caller's VariantClear never meets
     an array tag over a null pointer. */
  array.parray = SafeArrayCreateVector(VT_UI1, 1, (uint32_t)size);
  if (array.parray && SafeArrayAccessData(array.parray, &data) == S_OK) {
    array.vt = VT_ARRAY | VT_UI1;
    if (fread(data, 1, (size_t)size, file) != (size_t)size) array.vt = VT_EMPTY;
    SafeArrayUnaccessData(array.parray);
  }
  fclose(file);
  return array;
}

static int StartsWith(const VARIANT* array, const char* prefix) {
  void* data = NULL;
  /* These starting bounds count as no elements (-1 - 0 + 1 = 0), so if the bounds cannot be read,
     a non-empty prefix does not match. */
  int32_t first = 0, last = -1;
  if (array->vt != (VT_ARRAY | VT_UI1)) return 0;
  SafeArrayGetLBound(array->parray, 1, &first);
  SafeArrayGetUBound(array->parray, 1, &last);
  if (last - first + 1 < (int32_t)strlen(prefix) || SafeArrayAccessData(array->parray, &data) != S_OK) return 0;
  const int matches = memcmp(data, prefix, strlen(prefix)) == 0;
  SafeArrayUnaccessData(array->parray);
  return matches;
}

static void ConvertsThroughTheSlots(void) {
  const GUID iid = QUARNEL_IID_IQuarnel;
  GUID clsid;
  IQuarnel* converter = NULL;
  CHECK(CLSIDFromProgID(u"QuarnelAPI.Quarnel", &clsid) == S_OK);
  CHECK(CoCreateInstance(&clsid, NULL, 0, &iid, (void**)&converter) == S_OK);
  if (!converter) return;
  /* The live converter must keep the server loaded; after the last Release the same call must give
     S_OK. */
  CHECK(CallServer("DllCanUnloadNow") == S_FALSE);

  TPDFCompliance level = ePDFUnk;
  CHECK(converter->lpVtbl->put_Compliance(converter, ePDFA3b) == S_OK);
  CHECK(converter->lpVtbl->get_Compliance(converter, &level) == S_OK && level == ePDFA3b);
  CHECK(converter->lpVtbl->get_Compliance(converter, NULL) == E_INVALIDARG);

  VARIANT input = ReadArray(QUARNEL_SAMPLE), output, log;
  VariantInit(&output);
  VariantInit(&log);
  VARIANT_BOOL done = VARIANT_FALSE;
  CHECK(converter->lpVtbl->ConvertMem(converter, input, NULL, &output, &log, &done) == S_OK);
  CHECK(done == VARIANT_TRUE);
  CHECK(StartsWith(&output, "%PDF-"));
  CHECK(log.vt == (VT_ARRAY | VT_UI1));

  VARIANT text;
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(u"no bytes");
  CHECK(converter->lpVtbl->ConvertMem(converter, text, NULL, &output, NULL, &done) == E_INVALIDARG);

  /* Starts at 1 so that a getter which writes nothing fails the check. */
  TPDFErrorCode code = 1;
  CHECK(converter->lpVtbl->get_ErrorCode(converter, &code) == S_OK && code == 0);
  CHECK(converter->lpVtbl->Terminate(converter) == S_OK);

  VariantClear(&text);
  VariantClear(&input);
  VariantClear(&output);
  VariantClear(&log);
  CHECK(converter->lpVtbl->Release(converter) == 0);
  CHECK(CallServer("DllCanUnloadNow") == S_OK);
}

int main(void) {
  char home[] = "/tmp/quarnel-com-XXXXXX";
  /* Must come before the first call into the server, so that registration lands in the temporary
     folder. mkdtemp fills in the X's in place, hence the writable array. */
  if (!mkdtemp(home) || setenv("XDG_DATA_HOME", home, 1) != 0) return 1;
  CHECK(CallServer("DllRegisterServer") == S_OK);
  ConvertsThroughTheSlots();
  CHECK(CallServer("DllUnregisterServer") == S_OK);

  /* The registry, the file that its writers lock, and the folders that hold them. */
  static const char* const kLeft[] = {"/quarnel/registry", "/quarnel/registry.lock", "/quarnel", ""};
  /* Files go before their folders, since remove fails on a folder that is not empty; a stray file
     therefore fails the check too. */
  for (size_t i = 0; i < sizeof kLeft / sizeof kLeft[0]; ++i) {
    char path[sizeof home + 32];
    snprintf(path, sizeof path, "%s%s", home, kLeft[i]);
    CHECK(remove(path) == 0);
  }
  /* Yields 0 or 1, as an exit status keeps only 8 bits and 256 failures would read as success. */
  return g_failures != 0;
}
