// SPDX-License-Identifier: Apache-2.0
#include "api/com/classes.h"
#include "api/com/type_library.h"
#include "api/com/values.h"
#include "api/output_buffer.h"

// Offers the converter of the C interface as a COM class, in which an object owns one C handle and
// its methods pass their arguments on to the exported functions. Settings become get and put pairs
// when api/settings.def is expanded in the class body through these macros. For the rest, Get
// fetches a value, Put passes one on, and Call and Done also report through a done argument.
// Binary input goes through WithBytes, which gives a lambda the pointer and size, so the C call
// has to be made inside that lambda.
#define QUARNEL_COM_SETTING_Switch(Name) QUARNEL_COM_PROPERTY(VARIANT_BOOL, Name, QuarnelGet##Name, QuarnelSet##Name)
#define QUARNEL_COM_SETTING_Count(Name) QUARNEL_COM_PROPERTY(int32_t, Name, QuarnelGet##Name, QuarnelSet##Name)
#define QUARNEL_COM_SETTING_Short(Name) QUARNEL_COM_PROPERTY(int16_t, Name, QuarnelGet##Name, QuarnelSet##Name)
#define QUARNEL_COM_SETTING_Level(Name) QUARNEL_COM_PROPERTY(TPDFCompliance, Name, QuarnelGet##Name, QuarnelSet##Name)
#define QUARNEL_COM_SETTING_Real(Name) QUARNEL_COM_PROPERTY(float, Name, QuarnelGet##Name, QuarnelSet##Name)
// A BSTR holds UTF-16, so the wide exports are used and the caller's code page plays no part.
#define QUARNEL_COM_SETTING_Path(Name) QUARNEL_COM_PROPERTY(BSTR, Name, QuarnelGet##Name##W, QuarnelSet##Name##W)

// The field is ignored in these forms: COM reaches a setting only through the exported functions,
// so whatever they check holds here too. However a setting is listed, its Kind alone decides the
// COM type.
#define QUARNEL_FIELD_SETTING(Name, Kind, field) QUARNEL_COM_SETTING_##Kind(Name)
#define QUARNEL_CHECKED_SETTING(Name, Kind, field) QUARNEL_COM_SETTING_##Kind(Name)
#define QUARNEL_OWN_SETTING(Name, Kind) QUARNEL_COM_SETTING_##Kind(Name)

namespace COM {
namespace {

// Calls by name or number arrive through the thunks of g_converterInfo, which call these same
// virtual methods. A change of behavior here therefore reaches scripts and early bound callers
// alike.
class CQuarnel : public CDispatchImpl<IQuarnel, g_converterInfo> {
 public:
  // The library is initialized before the handle is created, and the destructor undoes the two in
  // reverse order. Each object makes its own pair of calls.
  CQuarnel() {
    QuarnelInitialize();
    m_handle = QuarnelCreateObject();
  }

  ~CQuarnel() {
    QuarnelDestroyObject(m_handle);
    QuarnelUnInitialize();
  }

#include "api/settings.def"

  HRESULT get_ProductVersion(BSTR* result) override { return Get(result, QuarnelGetProductVersionW); }
  HRESULT AddFontDirectory(BSTR folder, VARIANT_BOOL* done) override {
    return Call(done, QuarnelAddFontDirectoryW, folder);
  }
  HRESULT Terminate() override { return Put(QuarnelTerminate); }

  // Conversions.

  HRESULT Convert(BSTR input, BSTR password, BSTR output, BSTR log, VARIANT_BOOL* done) override {
    return Call(done, QuarnelConvertW, m_handle, input, password, output, log);
  }

  HRESULT ConvertMem(VARIANT input, BSTR password, VARIANT* output, VARIANT* log, VARIANT_BOOL* done) override {
    // A BSTR carries its length and may contain null characters, but the export takes the password
    // without a length. The check comes first, so that no conversion runs with a password that
    // does not pass.
    if (!PassesWhole(password)) return E_INVALIDARG;
    API::COutputBuffer document, messages;
    // Two outcomes are kept apart: status tells whether the values could be read and handed back,
    // succeeded whether the conversion worked. The lambda returns S_OK even after a failed
    // conversion, so the log still reaches the caller.
    int32_t succeeded = 0;
    HRESULT status = WithBytes(input, [&](const void* data, size_t size) {
      succeeded = QuarnelConvertMemW(m_handle, data, size, password, &document.data, &document.size, &messages.data,
                                     &messages.size);
      return S_OK;
    });
    // Taken before status changes again, so that the cleanup below touches output only if it was
    // written to. If the document is delivered but the log then fails with E_FAIL, output is
    // cleared and E_FAIL returned.
    const bool isOutputWritten = output && !Failed(status);
    // With a size of 0 a null pointer is passed, which makes WriteBytes leave an empty VARIANT
    // rather than an array without elements.
    if (isOutputWritten) status = WriteBytes(document.size ? document.data : nullptr, document.size, output);
    if (log && !Failed(status)) status = WriteBytes(messages.data, messages.size, log);
    // A call that fails hands back nothing: its caller frees nothing then, and takes nothing for delivered.
    if (Failed(status) && isOutputWritten) VariantClear(output);
    // The done argument is filled only if everything was handed over; it then carries the result
    // of the conversion.
    return Failed(status) ? status : Done(succeeded, done);
  }

  HRESULT get_ErrorCode(TPDFErrorCode* result) override { return Get(result, QuarnelGetErrorCode, m_handle); }
  HRESULT get_ErrorMessage(BSTR* result) override { return Get(result, QuarnelGetErrorMessageW, m_handle); }
  HRESULT get_ConversionErrors(int32_t* result) override { return Get(result, QuarnelGetConversionErrors, m_handle); }
  // It is there only to bring its enumeration into the type library.
  HRESULT put__ConversionError(TPDFConversionError) override { return S_OK; }

  // What is added to the next output.

  HRESULT get_InfoEntry(BSTR key, BSTR* result) override { return Get(result, QuarnelGetInfoEntryW, m_handle, key); }
  HRESULT put_InfoEntry(BSTR key, BSTR value) override { return Put(QuarnelSetInfoEntryW, m_handle, key, value); }
  HRESULT SetMetadata(BSTR file, VARIANT_BOOL* done) override {
    return Call(done, QuarnelSetMetadataW, m_handle, file);
  }
  HRESULT SetToUnicodeFile(BSTR file) override { return Put(QuarnelSetToUnicodeFileW, m_handle, file); }

  HRESULT AddEmbeddedFile(BSTR file, BSTR name, VARIANT_BOOL* done) override {
    return Call(done, QuarnelAddEmbeddedFileW, m_handle, file, name);
  }

  // A modified date of 0 counts as not given, so midnight of 30 December 1899, the zero of DATE,
  // cannot be passed. The temporary CDateArgument lives until Call has returned, which covers its
  // use by the export.
  HRESULT AddAssociatedFile(BSTR file, BSTR name, int32_t associate, BSTR relationship, BSTR mimeType, BSTR description,
                            DATE modified, VARIANT_BOOL* done) override {
    return Call(done, QuarnelAddAssociatedFileW, m_handle, file, name, associate, relationship, mimeType, description,
                CDateArgument(modified));
  }

  HRESULT AddAssociatedFileMem(VARIANT content, BSTR name, int32_t associate, BSTR relationship, BSTR mimeType,
                               BSTR description, DATE modified, VARIANT_BOOL* done) override {
    // The call is nested so that its HRESULT becomes that of WithBytes: content that cannot be
    // read and a failing call both come back through this one return.
    return WithBytes(content, [&](const void* data, size_t size) {
      return Call(done, QuarnelAddAssociatedFileMemW, m_handle, data, size, name, associate, relationship, mimeType,
                  description, CDateArgument(modified));
    });
  }

  HRESULT AddInvoiceXml(TPDFInvoiceType type, BSTR file, BSTR relationship, VARIANT_BOOL* done) override {
    return Call(done, QuarnelAddInvoiceXmlW, m_handle, type, file, relationship);
  }

  HRESULT AddInvoiceXmlMem(TPDFInvoiceType type, VARIANT xml, BSTR relationship, VARIANT_BOOL* done) override {
    return WithBytes(xml, [&](const void* data, size_t size) {
      return Call(done, QuarnelAddInvoiceXmlMemW, m_handle, type, data, size, relationship);
    });
  }

  HRESULT AddZUGFeRDXml(BSTR file, VARIANT_BOOL* done) override {
    return Call(done, QuarnelAddZUGFeRDXmlW, m_handle, file);
  }

  HRESULT AddZUGFeRDXmlMem(VARIANT xml, VARIANT_BOOL* done) override {
    // There is no text to pass, so the export is called directly and only its result goes through
    // Done. TestSession and EndSession do the same.
    return WithBytes(
        xml, [&](const void* data, size_t size) { return Done(QuarnelAddZUGFeRDXmlMem(m_handle, data, size), done); });
  }

  // Text recognition.

  HRESULT GetOCRPluginCount(int16_t* result) override { return Get(result, QuarnelGetOCRPluginCount, m_handle); }
  HRESULT GetOCRPluginName(int16_t index, BSTR* result) override {
    return Get(result, QuarnelGetOCRPluginNameW, m_handle, index);
  }
  // The engine count and name are second names for the plugin ones. They forward to those methods,
  // so an index valid for one pair is valid for the other.
  HRESULT GetOCREngineCount(int16_t* result) override { return GetOCRPluginCount(result); }
  HRESULT GetOCREngine(int16_t index, BSTR* result) override { return GetOCRPluginName(index, result); }
  HRESULT SetOCREngine(BSTR engine, VARIANT_BOOL* done) override {
    return Call(done, QuarnelSetOCREngineW, m_handle, engine);
  }
  HRESULT SetOCRLanguages(BSTR languages, VARIANT_BOOL* done) override {
    return Call(done, QuarnelSetOCRLanguagesW, m_handle, languages);
  }
  HRESULT SetOCRParams(BSTR parameters, VARIANT_BOOL* done) override {
    return Call(done, QuarnelSetOCRParamsW, m_handle, parameters);
  }
  HRESULT ExportText(BSTR file, VARIANT_BOOL* done) override { return Call(done, QuarnelExportTextW, m_handle, file); }

  // Signing.

  HRESULT AddSignature(IPdfSignature* signature, VARIANT_BOOL* done) override {
    // There are three cases. A null signature becomes an optional that holds a null handle, which
    // removes the converter's signature. One of our objects gives its handle. A foreign object
    // gives an empty optional and ends in E_INVALIDARG, leaving the converter untouched.
    const auto handle = signature ? FindSignatureHandle(signature) : std::optional<TQuarnelSignature*>(nullptr);
    return handle ? Done(QuarnelAddSignature(m_handle, *handle), done) : E_INVALIDARG;
  }

  HRESULT BeginSession(BSTR provider, VARIANT_BOOL* done) override {
    return Call(done, QuarnelBeginSessionW, m_handle, provider);
  }
  HRESULT TestSession(VARIANT_BOOL* done) override { return Done(QuarnelTestSession(m_handle), done); }
  HRESULT EndSession(VARIANT_BOOL* done) override { return Done(QuarnelEndSession(m_handle), done); }

  HRESULT SetSessionPropertyString(BSTR name, BSTR value, VARIANT_BOOL* done) override {
    return Call(done, QuarnelSetSessionPropertyStringW, m_handle, name, value);
  }

  HRESULT SetSessionPropertyBytes(BSTR name, VARIANT* value, VARIANT_BOOL* done) override {
    // The value comes by pointer here, unlike the VARIANT arguments of the other methods, so null
    // has to be refused before it is dereferenced.
    if (!value) return E_INVALIDARG;
    return WithBytes(*value, [&](const void* data, size_t size) {
      return Call(done, QuarnelSetSessionPropertyBytesW, m_handle, name, data, size);
    });
  }

 private:
  // Owned by this object from the constructor to the destructor.
  TQuarnelConverter* m_handle;
};

}  // namespace

// The factory is made on the first call, once even if threads race for it, and one instance serves
// every request for the class.
IClassFactory& GetConverterFactory() {
  static CClassFactory<CQuarnel> factory;
  return factory;
}

}  // namespace COM
