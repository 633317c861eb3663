// SPDX-License-Identifier: Apache-2.0
// The life of the library and of converters, and what they tell about errors.

#include "base/library.h"

#include <atomic>
#include <bit>
#include <cstdlib>
#include <memory>
#include <new>

#include "api/c/handles.h"
#include "api/product_name.h"
#include "base/error.h"
#include "base/messages.h"
#include "fonts/installed/installed_font_collection.h"
#include "fonts/installed/library.h"
#include "streams/capi_initializer.h"

namespace API {
namespace {

// Manages the start and end of the library, creates and destroys converters, and turns exceptions
// into error codes and texts that a C caller can read. One process-wide initializer records that
// the library has started and supplies the version text, while each converter carries its own
// errors and the buffer for the texts handed out. An exception inside a guarded call on a
// converter reaches ReportCurrentException, which leaves a code that QuarnelGetErrorCode returns
// later. Texts of a converter share one buffer, so the next getter that fills it replaces the
// previous text.
class CInitializer final : public ZEB::CCAPIInitializer {
 public:
  const ZEB::CCAPIString& GetVersion() const { return m_started ? m_version : m_noVersion; }

 private:
  void OnStart() override {
    ZEB::CLibrary::SetProductName(QUARNEL_PRODUCT_NAME_W);
    m_started = true;
  }

  const ZEB::CCAPIString m_noVersion{""};
  const ZEB::CCAPIString m_version{std::string(ZEB::CLibrary::GetVersion()).c_str()};
  std::atomic<bool> m_started = false;
};

// Built on first use, by whichever export comes first, and C++ lets one thread build it while
// others wait. The exports call this inside Guarded because building the version strings can
// throw.
CInitializer& GetInitializer() {
  static CInitializer initializer;
  return initializer;
}

template <class Char>
const Char* GetErrorMessage(TQuarnelConverter* handle) {
  return Guarded(handle,
                 [](TQuarnelConverter& self) { return HandOut<Char>(self.text, self.errors.GetErrorMessage()); });
}

template <class Char>
const Char* GetCategoryText(TQuarnelConverter* handle, uint32_t categories) {
  return Guarded(handle, [&](TQuarnelConverter& self) -> const Char* {
    // The lowest set bit picks the text, so a caller with several categories asks once for each
    // bit. For example, 12 is binary 1100 with two trailing zeros, which gives PDF_M_VAL_CONFCAT_1
    // + 2; bit 3 is ignored. Zero has no set bit and counts as 32.
    const uint32_t code = PDF_M_VAL_CONFCAT_1 + std::countr_zero(categories);
    if (code > PDF_M_VAL_CONFCAT_19) return nullptr;
    // The texts are lines of the log.
    const std::u16string_view line = ZEB::FindMessage(code).value_or(u"");
    // Without a line break, find returns npos and substr keeps the whole text. The copy supplies
    // the terminating null that a view lacks, and an empty line comes back as null.
    return HandOutUnlessEmpty<Char>(self.text, std::u16string(line.substr(0, line.find(u'\n'))));
  });
}

template <class Char>
bool AddFontDirectory(const Char* folder) {
  return Guarded([&] {
    // The font collection belongs to the process, so a folder added here is not tied to one
    // converter. True means that the call ended without an exception.
    PDF::CLibrary::GetInstance().GetInstalledFontCollection().AddFontDirectory(WidePath(folder));
    return true;
  });
}

}  // namespace

// Must run inside a catch block, as in Guarded: the bare throw below raises the current exception
// again to sort it by type, and with none active it would end the program.
void ReportCurrentException(TQuarnelConverter& handle) noexcept {
  // The code alone needs no memory, so it stands even if the report fails.
  uint32_t code = PDF_E_FATAL;
  try {
    throw;
  } catch (const ZEB::IError& error) {
    code = error.GetCode();
    // Reporting can itself throw, for instance when memory runs out, so it gets a guard of its
    // own. The code is already saved by then and is set last, after the report.
    Guarded([&] { ZEB::ReportError(&handle.errors, error); });
  } catch (const std::bad_alloc&) {
    code = ZEB_ERROR_MEMORY_ALLOCATE;
  } catch (...) {
  }
  handle.errors.SetLastCode(code);
}

}  // namespace API

using namespace API;

void QuarnelInitialize() {
  Guarded([] { GetInitializer().Initialize(); });
}
void QuarnelUnInitialize() {
  Guarded([] { GetInitializer().UnInitialize(); });
}

const char* QuarnelGetProductVersionA() {
  return Guarded([] { return GetInitializer().GetVersion().GetA(); });
}
const char16_t* QuarnelGetProductVersionW() {
  return Guarded([] { return GetInitializer().GetVersion().GetW(); });
}

void QuarnelFreeMem(void* buffer) { std::free(buffer); }

int32_t QuarnelAddFontDirectoryA(const char* folder) { return AddFontDirectory(folder); }
int32_t QuarnelAddFontDirectoryW(const char16_t* folder) { return AddFontDirectory(folder); }

TQuarnelConverter* QuarnelCreateObject() {
  // Ownership passes to the caller, who gives it back through QuarnelDestroyObject. QuarnelFreeMem
  // would not run the destructors.
  return Guarded([] { return std::make_unique<TQuarnelConverter>().release(); });
}

void QuarnelDestroyObject(TQuarnelConverter* handle) {
  // While the converter reads a caller's stream, this does nothing and the object stays alive, so
  // a callback cannot destroy it; the caller has to call again afterwards.
  if (IsHandle(handle)) std::unique_ptr<TQuarnelConverter>(handle).reset();
}

uint32_t QuarnelGetErrorCode(TQuarnelConverter* handle) {
  // Null, as after a failed creation, reads as a fatal error. Other unusable handles, such as the
  // number 16 or a converter that is busy with a caller's stream, give 0.
  if (!handle) return PDF_E_FATAL;
  return IsHandle(handle) ? handle->errors.GetLastCode() : 0;
}

const char* QuarnelGetErrorMessageA(TQuarnelConverter* handle) { return GetErrorMessage<char>(handle); }
const char16_t* QuarnelGetErrorMessageW(TQuarnelConverter* handle) { return GetErrorMessage<char16_t>(handle); }

const char* QuarnelGetCategoryTextA(TQuarnelConverter* handle, uint32_t categories) {
  return GetCategoryText<char>(handle, categories);
}
const char16_t* QuarnelGetCategoryTextW(TQuarnelConverter* handle, uint32_t categories) {
  return GetCategoryText<char16_t>(handle, categories);
}
