// SPDX-License-Identifier: Apache-2.0
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <quarnel/com/interfaces.h>
#include <quarnel/error_codes.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "platform/com/registry.h"
#include "support/files.h"
#include "support/judges.h"

namespace COM {
namespace {

// Uses the COM server as an outside program would: it loads the library, registers it, creates
// objects by name and calls them through dispatch, typed interfaces and a raw method table. Client
// points the registry at a temporary folder before registering and expects at the end that the
// server could be unloaded, so a forgotten reference fails its test. TOwner, CVariant and CBstr
// carry the ownership rules for objects, variants and texts, and Invoke() builds dispatch calls
// from a name. The remaining tests cover the registry under concurrent and failing writes, and the
// conversion of dates.
struct CReleaser {
  void operator()(IUnknown* object) const { object->Release(); }
};
template <class Interface>
using TOwner = std::unique_ptr<Interface, CReleaser>;

// Empty until it is given a value, and cleared at the end.
struct CVariant : VARIANT {
  CVariant() : VARIANT{} {}
  // Takes over what the value owns without copying it, so the original must not be cleared as
  // well. Copying is deleted for the same reason: two destructors would free one array.
  CVariant(const VARIANT& value) : VARIANT(value) {}
  CVariant(const CVariant&) = delete;
  // Clearing fails on an array that is still locked, so a test must end its access before its
  // variants go.
  ~CVariant() { EXPECT_EQ(VariantClear(this), S_OK); }

  template <class Element>
  std::vector<Element> GetElements() const {
    // These start values give no elements if the bounds cannot be read. Both bounds are inclusive:
    // 1 to 20 makes 20 elements.
    int32_t first = 0, last = -1;
    void* data = nullptr;
    SafeArrayGetLBound(parray, 1, &first);
    SafeArrayGetUBound(parray, 1, &last);
    SafeArrayAccessData(parray, &data);
    // The pointer outlives the lock, since the variant still owns the array. Elements are copied
    // as plain values, so a VARIANT in the vector owns nothing.
    SafeArrayUnaccessData(parray);
    return {static_cast<Element*>(data), static_cast<Element*>(data) + (last - first + 1)};
  }
};

VARIANT ArrayVariant(VARTYPE type, SAFEARRAY* array) {
  return {.vt = static_cast<VARTYPE>(VT_ARRAY | type), .parray = array};
}

// Its lower bound is 1.
template <class Elements>
CVariant MakeArray(VARTYPE type, const Elements& elements) {
  SAFEARRAY* array = SafeArrayCreateVector(type, 1, static_cast<uint32_t>(elements.size()));
  void* data = nullptr;
  SafeArrayAccessData(array, &data);
  std::ranges::copy(elements, static_cast<typename Elements::value_type*>(data));
  SafeArrayUnaccessData(array);
  return ArrayVariant(type, array);
}

// A BSTR of any text, also one that holds U+0000, laid out as the platform lays it out: its size in bytes before it.
class CBstr {
 public:
  // Two units for the size, then the text and a terminating zero: "abc" takes 2 + 3 + 1 = 6 units,
  // and its size field says 6 bytes.
  explicit CBstr(std::u16string_view text) : m_units(2 + text.size() + 1) {
    const auto size = static_cast<uint32_t>(text.size() * sizeof(char16_t));
    std::memcpy(m_units.data(), &size, sizeof size);
    std::ranges::copy(text, m_units.begin() + 2);
  }
  // Points into m_units, so it is valid as long as the CBstr lives and must not go to
  // SysFreeString. A temporary lasts until the call it is passed to has returned.
  operator BSTR() { return m_units.data() + 2; }

 private:
  std::vector<char16_t> m_units;
};

VARIANT Number(double value) { return {.vt = VT_R8, .dblVal = value}; }
VARIANT Reference(VARIANT& target) { return {.vt = VT_BYREF | VT_VARIANT, .pvarVal = &target}; }

HRESULT Invoke(IDispatch& object, const char16_t* name, uint16_t kind, std::vector<VARIANT> arguments,
               VARIANT* result = nullptr, EXCEPINFO* exception = nullptr) {
  DISPID id = 0;
  if (const HRESULT status = object.GetIDsOfNames({}, &name, 1, 0, &id); Failed(status)) return status;
  // DISPPARAMS holds the last argument first: the arguments a, b are passed as b, a. A property
  // put must also name its value as DISPID_PROPERTYPUT, so one named argument is counted then and
  // none otherwise.
  std::ranges::reverse(arguments);
  DISPID value = DISPID_PROPERTYPUT;
  DISPPARAMS parameters{arguments.data(), &value, static_cast<uint32_t>(arguments.size()),
                        kind == DISPATCH_PROPERTYPUT};
  return object.Invoke(id, {}, 0, kind, &parameters, result, exception, nullptr);
}

class Client : public testing::Test {
 protected:
  Client() {
    // Set before registering, or the entries would land in the user's own registry.
    setenv("XDG_DATA_HOME", m_home.Path().c_str(), 1);
    EXPECT_EQ(CallServer("DllRegisterServer"), S_OK);
  }
  // S_OK means that no object is alive. The locals of a test are gone by now, so a leaked
  // reference shows here.
  ~Client() override { EXPECT_EQ(CallServer("DllCanUnloadNow"), S_OK); }

  static HRESULT CallServer(const char* name) {
    // Loaded once and kept for the whole process, so the server's state carries over from test to
    // test.
    static void* const server = dlopen(QUARNEL_SERVER, RTLD_NOW);
    return reinterpret_cast<HRESULT (*)()>(dlsym(server, name))();
  }

  template <class Interface>
  static TOwner<Interface> Create(const char16_t* name, IUnknown* outer = nullptr) {
    // An unknown name or a refused creation leaves object null and gives an empty owner, which the
    // tests of refusals rely on.
    GUID clsid{};
    void* object = nullptr;
    if (!Failed(CLSIDFromProgID(name, &clsid))) CoCreateInstance(clsid, outer, 0, Interface::kIID, &object);
    return TOwner<Interface>(static_cast<Interface*>(object));
  }

  Support::CTempDir m_home;
};

TEST_F(Client, ConvertsByName) {
  const auto converter = Create<IDispatch>(u"quarnelapi.QUARNEL");
  ASSERT_TRUE(converter);
  EXPECT_EQ(CallServer("DllCanUnloadNow"), S_FALSE);
  ASSERT_EQ(Invoke(*converter, u"compliance", DISPATCH_PROPERTYPUT, {Number(ePDFA3b)}), S_OK);

  const CVariant input = MakeArray(VT_UI1, Support::ReadFile(QUARNEL_SAMPLE));
  CVariant output, log, done;
  ASSERT_EQ(Invoke(*converter, u"ConvertMem", DISPATCH_METHOD, {input, {}, Reference(output), Reference(log)}, &done),
            S_OK);
  EXPECT_EQ(done.boolVal, VARIANT_TRUE);
  const std::string pdf = Support::Text(output.GetElements<uint8_t>());
  EXPECT_TRUE(Support::PassesQpdfCheck(pdf));
  EXPECT_THAT(pdf, testing::HasSubstr("<pdfaid:part>3<"));

  const CVariant garbage = MakeArray(VT_UI1, std::string("no PDF"));
  // A document that cannot be converted is no failed call: the status is S_OK, and done tells.
  // Output still holds the PDF from before, so VT_EMPTY proves that the call cleared it.
  ASSERT_EQ(Invoke(*converter, u"ConvertMem", DISPATCH_METHOD, {garbage, {}, Reference(output), Reference(log)}, &done),
            S_OK);
  EXPECT_EQ(done.boolVal, VARIANT_FALSE);
  EXPECT_EQ(output.vt, VT_EMPTY);
  CVariant message;
  ASSERT_EQ(Invoke(*converter, u"ErrorMessage", DISPATCH_PROPERTYGET, {}, &message), S_OK);
  EXPECT_GT(SysStringLen(message.bstrVal), 0u);
}

TEST_F(Client, RefusesCallsThatDoNotFit) {
  const auto converter = Create<IDispatch>(u"QuarnelAPI.Quarnel.1");
  EXPECT_EQ(Invoke(*converter, u"Print", DISPATCH_METHOD, {}), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(Invoke(*converter, u"ErrorCode", DISPATCH_PROPERTYPUT, {Number(1)}), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Invoke(*converter, u"SetMetadata", DISPATCH_METHOD, {}), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Invoke(*converter, u"SetMetadata", DISPATCH_METHOD, {Number(1)}), DISP_E_TYPEMISMATCH);
  // 40000 is a number but above 32767, the most a signed 16-bit value holds, hence overflow and
  // not a type mismatch.
  EXPECT_EQ(Invoke(*converter, u"ImageQuality", DISPATCH_PROPERTYPUT, {Number(40000)}), DISP_E_OVERFLOW);
  // Claims one argument but gives no array to read it from.
  DISPPARAMS missing{nullptr, nullptr, 1, 0};
  EXPECT_EQ(converter->Invoke(0x5, {}, 0, DISPATCH_METHOD, &missing, nullptr, nullptr, nullptr), E_INVALIDARG);
  EXCEPINFO exception{};
  EXPECT_EQ(Invoke(*converter, u"AddZUGFeRDXmlMem", DISPATCH_METHOD, {Number(1)}, nullptr, &exception),
            DISP_E_EXCEPTION);
  EXPECT_EQ(exception.scode, E_INVALIDARG);
}

TEST_F(Client, FindsConvertMemInItsSlot) {
  // Counted from 0: three slots of IUnknown and four of IDispatch come first, so this is the
  // interface's own method 18, also from 0. Clients built against this order call by position, so
  // moving a method breaks them without an error when they are built.
  constexpr size_t kSlot = 25;
  const auto converter = Create<IQuarnel>(u"QuarnelAPI.Quarnel");
  using TSlot = HRESULT (*)(void*, VARIANT, BSTR, VARIANT*, VARIANT*, VARIANT_BOOL*);
  const TSlot* slots = nullptr;
  // An object begins with the pointer to its method table; memcpy reads it without breaking the
  // aliasing rules.
  std::memcpy(&slots, static_cast<const void*>(converter.get()), sizeof slots);
  VARIANT_BOOL done = VARIANT_FALSE;
  EXPECT_EQ(slots[kSlot](converter.get(), MakeArray(VT_UI1, Support::ReadFile(QUARNEL_SAMPLE)), nullptr, nullptr,
                         nullptr, &done),
            S_OK);
  EXPECT_EQ(done, VARIANT_TRUE);
}

// A call that fails hands back no document: its caller frees nothing then, and would take the document for one that
// the call did not deliver.
TEST_F(Client, ConvertMemThatFailsToHandBackItsLogHandsBackNoDocument) {
  const auto converter = Create<IQuarnel>(u"QuarnelAPI.Quarnel");
  // A log place that cannot be cleared, since the caller still holds its array.
  CVariant log = MakeArray(VT_UI1, std::string("held"));
  void* held = nullptr;
  // The lock makes clearing log fail until it is released below, after which the same call must
  // succeed. It also has to end before log is destroyed.
  ASSERT_EQ(SafeArrayAccessData(log.parray, &held), S_OK);
  CVariant output;
  // Neither VARIANT_TRUE, which is -1, nor VARIANT_FALSE, 0, so an untouched result can be told.
  constexpr auto kUnwritten = static_cast<VARIANT_BOOL>(7);
  VARIANT_BOOL done = kUnwritten;
  EXPECT_EQ(converter->ConvertMem(MakeArray(VT_UI1, Support::ReadFile(QUARNEL_SAMPLE)), nullptr, &output, &log, &done),
            DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(output.vt, VT_EMPTY);
  EXPECT_EQ(done, kUnwritten);
  SafeArrayUnaccessData(log.parray);

  EXPECT_EQ(converter->ConvertMem(MakeArray(VT_UI1, Support::ReadFile(QUARNEL_SAMPLE)), nullptr, &output, &log, &done),
            S_OK);
  EXPECT_EQ(done, VARIANT_TRUE);
  EXPECT_TRUE(Support::PassesQpdfCheck(Support::Text(output.GetElements<uint8_t>())));
}

TEST_F(Client, MembersFollowTheConversionRules) {
  const auto converter = Create<IQuarnel>(u"QuarnelAPI.Quarnel");
  VARIANT_BOOL on = VARIANT_FALSE;
  EXPECT_EQ(converter->put_Linearize(static_cast<VARIANT_BOOL>(5)), S_OK);
  EXPECT_EQ(converter->get_Linearize(&on), S_OK);
  EXPECT_EQ(on, VARIANT_TRUE);
  EXPECT_EQ(converter->get_Linearize(nullptr), E_INVALIDARG);
  EXPECT_EQ(converter->Convert(nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
  VARIANT_BOOL done = VARIANT_TRUE;
  EXPECT_EQ(converter->BeginSession(CBstr(u"no such provider"), &done), S_OK);
  EXPECT_EQ(done, VARIANT_FALSE);
  EXPECT_EQ(converter->put__ConversionError(ePDFConversionErrorFontSubst), S_OK);
  // A value refused by the library is a failure inside it, which the code tells.
  TPDFErrorCode code{};
  EXPECT_EQ(converter->put_InfoEntry(CBstr(u"CreationDate"), CBstr(u"yesterday")), S_OK);
  EXPECT_EQ(converter->get_ErrorCode(&code), S_OK);
  EXPECT_EQ(static_cast<uint32_t>(code), ZEB_E_INVARG);

  // Different start values, so two calls that write nothing cannot pass as equal counts.
  int16_t plugins = -1, engines = -2;
  EXPECT_EQ(converter->GetOCRPluginCount(&plugins), S_OK);
  EXPECT_EQ(converter->GetOCREngineCount(&engines), S_OK);
  EXPECT_EQ(plugins, engines);
  EXPECT_EQ(converter->GetOCRPluginCount(nullptr), E_INVALIDARG);

  const auto signature = Create<IPdfSignature>(u"QuarnelAPI.PdfSignature");
  EXPECT_EQ(signature->put_SubFilter(nullptr), E_INVALIDARG);
  EXPECT_EQ(signature->put_Reason(nullptr), S_OK);
  EXPECT_EQ(signature->put_EmbedRevocationInfo(VARIANT_TRUE), S_OK);
  EXPECT_EQ(signature->get_EmbedRevocationInfo(&on), S_OK);
  EXPECT_EQ(on, VARIANT_TRUE);
  CVariant rect;
  ASSERT_EQ(signature->get_Rect(&rect), S_OK);
  ASSERT_EQ(rect.vt, VT_ARRAY | VT_VARIANT);
  const std::vector<VARIANT> corners = rect.GetElements<VARIANT>();
  EXPECT_EQ(corners.size(), 4u);
  EXPECT_TRUE(std::ranges::all_of(corners, [](const VARIANT& corner) { return corner.vt == VT_R4; }));
  EXPECT_EQ(signature->put_Rect(MakeArray(VT_R4, std::vector<float>(3))), E_INVALIDARG);
}

// Cut where it holds U+0000, a path would name another file than the one given: such a text is a wrong argument,
// which calls nothing. A padding of U+0000 at the end, as a buffer larger than its text leaves, goes.
TEST_F(Client, RefusesATextThatACharacterZeroCuts) {
  const auto converter = Create<IQuarnel>(u"QuarnelAPI.Quarnel");
  const Support::CTempDir folder;
  const std::string input = folder.Write("in.pdf", Support::ReadFile(QUARNEL_SAMPLE));
  const auto wide = [](const std::string& path) { return std::u16string(path.begin(), path.end()); };
  const std::u16string victim = wide(folder.Path("victim.pdf"));
  const std::u16string output = wide(folder.Path("out.pdf"));
  CBstr source(wide(input));
  constexpr auto kUnwritten = static_cast<VARIANT_BOOL>(7);
  VARIANT_BOOL done = kUnwritten;
  EXPECT_EQ(converter->Convert(source, nullptr, CBstr(victim + u'\0' + u".txt"), nullptr, &done), E_INVALIDARG);
  EXPECT_EQ(converter->Convert(source, nullptr, CBstr(output), CBstr(victim + u'\0' + u".log"), &done), E_INVALIDARG);
  EXPECT_EQ(converter->Convert(CBstr(wide(input) + u'\0' + u".x"), nullptr, CBstr(output), nullptr, &done),
            E_INVALIDARG);
  // The explicit length keeps the zero; a string made from the bare literal would end at it.
  EXPECT_EQ(converter->Convert(source, CBstr(std::u16string(u"\0x", 2)), CBstr(output), nullptr, &done), E_INVALIDARG);
  EXPECT_EQ(converter->ExportText(CBstr(victim + u'\0' + u".tsv"), &done), E_INVALIDARG);
  EXPECT_EQ(converter->AddEmbeddedFile(source, CBstr(std::u16string(u"a\0b", 3)), &done), E_INVALIDARG);
  EXPECT_EQ(done, kUnwritten);
  EXPECT_EQ(converter->put_InfoEntry(CBstr(u"Title"), CBstr(std::u16string(u"cut\0short", 9))), E_INVALIDARG);
  BSTR title = nullptr;
  // The refused text must not have been stored up to its zero either.
  EXPECT_EQ(converter->get_InfoEntry(CBstr(u"Title"), &title), S_OK);
  EXPECT_EQ(title, nullptr);
  EXPECT_EQ(converter->put_OutputIntentProfile(CBstr(victim + u'\0' + u".icc")), E_INVALIDARG);
  const auto signature = Create<IPdfSignature>(u"QuarnelAPI.PdfSignature");
  EXPECT_EQ(signature->put_Reason(CBstr(std::u16string(u"cut\0short", 9))), E_INVALIDARG);

  // Through the dispatch interface, as a script calls.
  const auto dispatch = Create<IDispatch>(u"QuarnelAPI.Quarnel");
  CBstr cut(victim + u'\0' + u".txt");
  EXCEPINFO exception{};
  // These are plain VARIANTs, as the texts belong to the CBstr objects; a CVariant would try to
  // free them.
  EXPECT_EQ(Invoke(*dispatch, u"Convert", DISPATCH_METHOD,
                   {{.vt = VT_BSTR, .bstrVal = source}, {}, {.vt = VT_BSTR, .bstrVal = cut}, {}}, nullptr, &exception),
            DISP_E_EXCEPTION);
  EXPECT_EQ(exception.scode, E_INVALIDARG);
  // Just in.pdf: the refused calls have written neither victim.pdf nor a log.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);

  EXPECT_EQ(converter->Convert(source, nullptr, CBstr(victim + std::u16string(2, u'\0')), nullptr, &done), S_OK);
  EXPECT_EQ(done, VARIANT_TRUE);
  EXPECT_TRUE(Support::PassesQpdfCheck(Support::ReadFile(folder.Path("victim.pdf"))));
}

TEST_F(Client, DescribesASignature) {
  const auto signature = Create<IPdfSignature>(u"QuarnelAPI.PdfSignature");
  const std::vector<VARIANT> corners{{.vt = VT_I2, .iVal = 1}, Number(2.5), {.vt = VT_I4, .lVal = 3}, {}};
  EXPECT_EQ(signature->put_Rect(MakeArray(VT_VARIANT, corners)), S_OK);
  EXPECT_EQ(signature->put_Rect(MakeArray(VT_R4, std::vector<float>(5))), E_INVALIDARG);
  CVariant rect;
  ASSERT_EQ(signature->get_Rect(&rect), S_OK);
  EXPECT_EQ(rect.GetElements<VARIANT>().at(1).fltVal, 2.5f);

  const std::vector<uint8_t> fingerprint(20, 7);
  EXPECT_EQ(signature->put_SignerFingerprint(MakeArray(VT_UI1, fingerprint)), S_OK);
  EXPECT_EQ(signature->put_SignerFingerprint(MakeArray(VT_UI1, std::vector<uint8_t>(19))), E_INVALIDARG);
  CVariant stored;
  ASSERT_EQ(signature->get_SignerFingerprint(&stored), S_OK);
  EXPECT_EQ(stored.GetElements<uint8_t>(), fingerprint);

  const auto converter = Create<IQuarnel>(u"QuarnelAPI.Quarnel");
  CVariant done;
  // The variant borrows the pointer without a reference of its own, so signature must outlive the
  // call.
  EXPECT_EQ(
      Invoke(*converter, u"AddSignature", DISPATCH_METHOD, {{.vt = VT_DISPATCH, .punkVal = signature.get()}}, &done),
      S_OK);
  EXPECT_EQ(done.boolVal, VARIANT_TRUE);
  // A wrong object behind the right pointer type: the server has to find out what the object is
  // before using it as a signature.
  EXPECT_EQ(converter->AddSignature(reinterpret_cast<IPdfSignature*>(converter.get()), nullptr), E_INVALIDARG);
}

TEST_F(Client, AnAggregatedObjectAnswersForItsOwner) {
  const auto outer = Create<IUnknown>(u"QuarnelAPI.PdfSignature");
  // Under an owner, COM allows creation to ask for IUnknown alone.
  EXPECT_FALSE(Create<IQuarnel>(u"QuarnelAPI.Quarnel", outer.get()));
  const auto inner = Create<IUnknown>(u"QuarnelAPI.Quarnel", outer.get());
  void* found = nullptr;
  ASSERT_EQ(inner->QueryInterface(IQuarnel::kIID, &found), S_OK);
  // The converter passes questions of identity on to its owner, so asking it for IUnknown gives
  // outer, not inner. Releasing goes the same way, and locals are destroyed in reverse order, so
  // outer must be declared first.
  const TOwner<IQuarnel> converter(static_cast<IQuarnel*>(found));
  ASSERT_EQ(converter->QueryInterface(IUnknown::kIID, &found), S_OK);
  EXPECT_EQ(TOwner<IUnknown>(static_cast<IUnknown*>(found)), outer);
}

TEST_F(Client, ReadsTheTypeLibrary) {
  ITypeInfo* info = nullptr;
  ASSERT_EQ(Create<IDispatch>(u"QuarnelAPI.Quarnel")->GetTypeInfo(0, 0, &info), S_OK);
  const TOwner<ITypeInfo> owner(info);
  // Types are found by position, so a type inserted before these would shift them.
  const TType& levels = info->GetLibrary()->types[2];
  ASSERT_EQ(levels.count, 18u);
  EXPECT_STREQ(levels.enumerators[12].name, "ePDFA2b");
  EXPECT_EQ(levels.enumerators[12].value, 0x1701u);
  const TType& losses = info->GetLibrary()->types[4];
  EXPECT_STREQ(losses.enumerators[losses.count - 1].name, "ePDFConversionErrorReserved");
  EXPECT_EQ(losses.enumerators[losses.count - 1].value, 0x2D03u);
  EXPECT_EQ(info->GetLibrary()->types[3].count, 850u);
  // The unions of all ZUGFeRD and all Factur-X kinds come first.
  const TType& invoices = info->GetLibrary()->types[5];
  ASSERT_EQ(invoices.count, 21u);
  EXPECT_STREQ(invoices.enumerators[0].name, "ePDFInvoiceZugferd");
  EXPECT_EQ(invoices.enumerators[1].value, 0x1F00u);
  EXPECT_STREQ(invoices.enumerators[20].name, "ePDFInvoiceZugferd2p1XRechnung");

  const auto converter = Create<IDispatch>(u"QuarnelAPI.Quarnel");
  // Names are matched without regard to case, while the ids are fixed numbers that a caller may
  // have stored.
  const char16_t* names[] = {u"GetOCREngine", u"getocrpluginname"};
  DISPID ids[2] = {};
  for (int i = 0; i < 2; ++i) EXPECT_EQ(converter->GetIDsOfNames({}, &names[i], 1, 0, &ids[i]), S_OK);
  EXPECT_EQ(ids[0], 0x17);
  EXPECT_EQ(ids[1], 0x23);
}

TEST_F(Client, UnregisteringLeavesOnlyTheSharedKey) {
  ASSERT_EQ(CallServer("DllUnregisterServer"), S_OK);
  EXPECT_FALSE(Create<IUnknown>(u"QuarnelAPI.Quarnel"));
  EXPECT_EQ(m_home.Read("quarnel/registry"), "\"clsid\" \"\" \"\"\n");
}

TEST(Registry, UpdatesAtOnceLoseNothing) {
  constexpr int kWriters = 8, kKeysEach = 16;
  const Support::CTempDir home;
  // Set while there is no writer yet: changing the environment while other threads read it is a
  // data race.
  setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
  std::vector<std::jthread> writers;
  for (int writer = 0; writer < kWriters; ++writer) {
    writers.emplace_back([writer] {
      for (int key = 0; key < kKeysEach; ++key) {
        // Writer and key make 8 * 16 = 128 different names, so an update that overwrites another
        // leaves a gap.
        const std::string name = std::to_string(writer) + "\\" + std::to_string(key);
        EXPECT_TRUE(CRegistry::Update([&](CRegistry& registry) { registry.Set(name, {}, "x"); }));
      }
    });
  }
  // Destroying a jthread joins it, so the registry is read after the last write.
  writers.clear();
  const CRegistry registry;
  for (int writer = 0; writer < kWriters; ++writer) {
    for (int key = 0; key < kKeysEach; ++key)
      EXPECT_TRUE(registry.Get(std::to_string(writer) + "\\" + std::to_string(key))) << writer << ' ' << key;
  }
}

// A registry that the disk cannot take, here beyond a limit on the size of files, leaves the earlier one and no draft
// beside it, and fails the update rather than ending the process with SIGXFSZ.
TEST(Registry, AnUpdateThatTheDiskCannotTakeKeepsTheEarlierRegistry) {
  const Support::CTempDir home;
  setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
  ASSERT_TRUE(CRegistry::Update([](CRegistry& registry) { registry.Set("kept", {}, "x"); }));
  const std::string earlier = home.Read("quarnel/registry");
  // The limit on file sizes holds for a whole process, so a child takes it. With the default
  // action in place, an unhandled SIGXFSZ would end the child, and WIFEXITED would be false.
  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_DFL);
    // One byte more than the earlier file, so the added entry cannot fit.
    const rlimit limit{earlier.size() + 1, earlier.size() + 1};
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool isUpdated = CRegistry::Update([](CRegistry& registry) { registry.Set("added", {}, "more than fits"); });
    // Skips the destructors and exit handlers that the child inherited, home's among them, which
    // are the parent's to run. Status 0 means that the update failed as expected.
    _exit(isUpdated ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(home.Read("quarnel/registry"), earlier);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(home.Path("quarnel")))
    names.push_back(entry.path().filename());
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"registry", "registry.lock"}));
}

TEST(Automation, TheFractionOfADateIsTheTimeOfDay) {
  const auto fields = [](DATE date) {
    SYSTEMTIME t{};
    VariantTimeToSystemTime(date, &t);
    return std::vector<int>{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
  };
  EXPECT_THAT(fields(45292.521007), testing::ElementsAre(2024, 1, 1, 12, 30, 15));
  // The sign belongs to the day: -1 is the day before 1899-12-30, and 0.25 still counts forward to
  // 6:00. Above, 0.521007 of 86400 seconds is 45015, or 12:30:15.
  EXPECT_THAT(fields(-1.25), testing::ElementsAre(1899, 12, 29, 6, 0, 0));
  EXPECT_THAT(fields(1e9), testing::Each(0));
}

}  // namespace
}  // namespace COM
