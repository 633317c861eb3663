// SPDX-License-Identifier: Apache-2.0
#include <map>
#include <mutex>

#include "api/com/classes.h"
#include "api/com/type_library.h"
#include "api/com/values.h"

// Wraps a signature handle of the C interface in a COM class and lets the converter class find
// that handle again. Most properties are get and put pairs expanded from
// api/signature_properties.def, while the rectangle, fingerprint and fonts are written out because
// they travel as arrays. Each object enters itself in g_handles when constructed and leaves it
// when destroyed. FindSignatureHandle searches there, under the same mutex.
#define QUARNEL_COM_TYPE_Switch VARIANT_BOOL
#define QUARNEL_COM_TYPE_Signed int32_t
#define QUARNEL_COM_TYPE_Short int16_t
#define QUARNEL_COM_TYPE_Real float

#define QUARNEL_SIGNATURE_NUMBER(Name, Kind, field) \
  QUARNEL_COM_PROPERTY(QUARNEL_COM_TYPE_##Kind, Name, QuarnelSignatureGet##Name, QuarnelSignatureSet##Name)
// COM sees the color as a signed number with the same bits, so one with the top bit set reads as
// negative.
#define QUARNEL_SIGNATURE_COLOR(Name, field) \
  QUARNEL_COM_PROPERTY(int32_t, Name, QuarnelSignatureGet##Name, QuarnelSignatureSet##Name)
#define QUARNEL_SIGNATURE_OWN_TEXT(Name) \
  QUARNEL_COM_PROPERTY(BSTR, Name, QuarnelSignatureGet##Name##W, QuarnelSignatureSet##Name##W)
#define QUARNEL_SIGNATURE_TEXT(Name, field) QUARNEL_SIGNATURE_OWN_TEXT(Name)
#define QUARNEL_SIGNATURE_NAME(Name)                                                                        \
  HRESULT get_##Name(BSTR* result) override { return Get(result, QuarnelSignatureGet##Name##W, m_handle); } \
  HRESULT put_##Name(BSTR value) override {                                                                 \
    return value ? Put(QuarnelSignatureSet##Name##W, m_handle, value) : E_INVALIDARG;                       \
  }

namespace COM {
namespace {

constexpr size_t kFingerprintSize = 20;

// The objects that live. An object of a stranger, perhaps written in C, cannot be asked what it is.
std::mutex g_mutex;
// The key is only compared as an address, never dereferenced, so a foreign pointer can be looked
// up too. Access needs g_mutex.
std::map<const IPdfSignature*, TQuarnelSignature*> g_handles;

class CPdfSignature : public CDispatchImpl<IPdfSignature, g_signatureInfo> {
 public:
  CPdfSignature() {
    const std::scoped_lock lock(g_mutex);
    // The entry is made before the handle: should the map run out of memory, no handle exists yet
    // that would leak.
    TQuarnelSignature*& handle = g_handles[this];
    handle = m_handle = QuarnelSignatureCreateObject();
  }

  ~CPdfSignature() {
    QuarnelSignatureDestroyObject(m_handle);
    const std::scoped_lock lock(g_mutex);
    g_handles.erase(this);
  }

#include "api/signature_properties.def"

  HRESULT get_Rect(VARIANT* result) override { return WriteFloats(QuarnelSignatureGetRect(m_handle), 4, result); }

  HRESULT put_Rect(VARIANT value) override {
    std::array<float, 4> rect;
    const HRESULT status = ReadRect(value, rect);
    // The setter runs only after all four values were read, so a bad value keeps the old
    // rectangle.
    return Failed(status) ? status : Put(QuarnelSignatureSetRect, m_handle, rect.data());
  }

  HRESULT get_SignerFingerprint(VARIANT* result) override {
    const TQuarnelBytes* bytes = QuarnelSignatureGetSignerFingerprint(m_handle);
    return bytes ? WriteBytes(bytes->pData, bytes->size, result) : VariantClear(result);
  }

  HRESULT put_SignerFingerprint(VARIANT value) override {
    return WithBytes(value, [&](const void* data, size_t size) {
      // The C setter would clear the fingerprint on a wrong size without a word. Checking here
      // reports the error and keeps the old one.
      return size == kFingerprintSize ? Put(QuarnelSignatureSetSignerFingerprint, m_handle, data, size) : E_INVALIDARG;
    });
  }

  HRESULT put_Font1Mem(VARIANT value) override { return PutFont(QuarnelSignatureSetFont1Mem, value); }
  HRESULT put_Font2Mem(VARIANT value) override { return PutFont(QuarnelSignatureSetFont2Mem, value); }

 private:
  HRESULT PutFont(void (*setter)(TQuarnelSignature*, const void*, size_t), const VARIANT& program) {
    return WithBytes(program, [&](const void* data, size_t size) { return Put(setter, m_handle, data, size); });
  }

  TQuarnelSignature* m_handle;
};

}  // namespace

IClassFactory& GetSignatureFactory() {
  static CClassFactory<CPdfSignature> factory;
  return factory;
}

// The handle is lent, without a reference added for the caller. The lock covers the search only.
std::optional<TQuarnelSignature*> FindSignatureHandle(const IPdfSignature* object) {
  const std::scoped_lock lock(g_mutex);
  const auto found = g_handles.find(object);
  return found == g_handles.end() ? std::nullopt : std::optional(found->second);
}

}  // namespace COM
