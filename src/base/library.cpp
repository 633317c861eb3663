// SPDX-License-Identifier: Apache-2.0
#include "base/library.h"

#include <algorithm>
#include <array>
#include <bit>
#include <initializer_list>
#include <memory>
#include <utility>

#include "base/synchronization.h"
#include "base/trace.h"
#include "platform/float_control.h"
#include "platform/process.h"
#include "platform/random.h"

namespace ZEB {
namespace {

constexpr std::string_view kComponent = "libzeb";

// Its life is the library's: loading initializes, unloading destroys.
struct TLibraryState {
  TLibraryState() { CLibrary::Initialize(); }
  ~TLibraryState() { CLibrary::Destroy(); }

  CCriticalSection lock;
  std::unique_ptr<CLibrary> instance;
  std::optional<std::string> executableFile;
  std::optional<std::string> moduleFile;
  std::optional<std::string> moduleDirectory;
  std::optional<std::string> systemDirectory;
  std::u16string productName;
};

// After the trace, and before every other static object.
[[gnu::init_priority(102)]] TLibraryState state;

const std::string& Cached(std::optional<std::string>& path, std::string (*compute)()) {
  const CMonitor locked(state.lock);
  if (!path) path = compute();
  return *path;
}

std::string SpellTradeMark(std::u16string_view name) {
  std::u16string spelled;
  for (const char16_t c : name) spelled += c == u'\u2122' ? u"(TM)" : std::u16string(1, c);
  return WideToAnsi(spelled);
}

using TNamedBits = std::pair<uint32_t, std::string_view>;

void TraceFloatField(std::string_view label, uint32_t field, std::initializer_list<TNamedBits> names) {
  const auto* named = std::ranges::find(names, field, &TNamedBits::first);
  TraceDebug(kComponent, " - %s 0x%08X (%s)", label, field, named != names.end() ? named->second : "unknown");
}

void TraceFloatControl() {
  using namespace Platform::FloatControl;
  constexpr TNamedBits kExceptions[] = {{kInvalid, "invalid "},       {kDenormal, "denormal "},
                                        {kZeroDivide, "zerodivide "}, {kOverflow, "overflow "},
                                        {kUnderflow, "underflow "},   {kInexact, "inexact "}};
  const uint32_t word = GetWord();
  std::string enabled;
  for (const auto& [bit, name] : kExceptions) {
    if (!(word & bit)) enabled += name;
  }
  TraceDebug(kComponent, "Floating point control:  0x%08X:", word);
  TraceFloatField("denormal control:    ", word & kDenormalMask, {{0, "save"}, {kFlushDenormals, "flush"}});
  TraceDebug(kComponent, " - interrupt exceptions: 0x%08X (%s)", word & kExceptionMask, enabled);
  TraceFloatField("infinity control:    ", word & kAffineInfinity, {{0, "projective"}, {kAffineInfinity, "affine"}});
  TraceFloatField("rounding control:    ", word & kRoundingMask,
                  {{0, "near"}, {kRoundDown, "down"}, {kRoundUp, "up"}, {kRoundChop, "chop"}});
  TraceFloatField("precision control:   ", word & kPrecisionMask,
                  {{0, "64bit"}, {kPrecision53, "53bit"}, {kPrecision24, "24bit"}});
}

void TraceStartUp() {
  constexpr uint32_t kUtf8CodePage = 65001;
  TraceDebug(kComponent, "Module initialized.");
  TraceDebug(kComponent, "Version: %s of %s", CLibrary::GetVersion(), QUARNEL_BUILD_DATE);
  TraceDebug(kComponent, "Executable file: %s", CLibrary::GetExecutableFile());
  TraceDebug(kComponent, "Module file:     %s", CLibrary::GetModuleFile());
  TraceDebug(kComponent, "Console input code page:  %u", kUtf8CodePage);
  TraceDebug(kComponent, "Console output code page: %u", kUtf8CodePage);
  TraceFloatControl();
  TraceDebug(kComponent, "Module platform: %d-bit", sizeof(void*) * 8);
}

}  // namespace

CLibraryHandle::~CLibraryHandle() {
  if (IsRunning()) CLibrary::Destroy();
}

CLibrary::CLibrary() {
  if (CTracer::IsEnabled()) TraceStartUp();
}

CLibrary::~CLibrary() { TraceDebug(kComponent, "Module uninitialized."); }

CLibrary& CLibrary::GetInstance() {
  const CMonitor locked(state.lock);
  if (!state.instance) state.instance.reset(new CLibrary);
  return *state.instance;
}

void CLibrary::Initialize() {
  const CMonitor locked(state.lock);
  if (state.instance) TraceDebug(kComponent, "Library initialized already.");
  GetInstance();
}

// The instance stays until the last component has stopped, as a stop function may still use it.
void CLibrary::Destroy() {
  const CMonitor locked(state.lock);
  while (state.instance && !state.instance->m_running.empty()) state.instance->Stop(*state.instance->m_running.back());
  state.instance.reset();
}

bool CLibrary::Attach(CLibraryHandle& handle) {
  if (handle.IsRunning()) return true;
  const CMonitor locked(state.lock);
  if (handle.IsRunning()) return true;

  CLibrary& library = GetInstance();
  if (!handle.m_start || !handle.m_start(std::exchange(handle.m_startedBefore, true))) return false;
  library.m_running.push_back(&handle);
  handle.m_running.store(true, std::memory_order_release);
  return true;
}

void CLibrary::Detach(CLibraryHandle& handle) {
  const CMonitor locked(state.lock);
  if (handle.IsRunning()) GetInstance().Stop(handle);
}

void CLibrary::Stop(CLibraryHandle& handle) {
  if (handle.m_stop) handle.m_stop();
  handle.m_running.store(false, std::memory_order_release);
  std::erase(m_running, &handle);
}

const std::string& CLibrary::GetExecutableFile() { return Cached(state.executableFile, Platform::GetExecutableFile); }

const std::string& CLibrary::GetModuleFile() { return Cached(state.moduleFile, Platform::GetModuleFile); }

const std::string& CLibrary::GetModuleDirectory() {
  return Cached(state.moduleDirectory, [] { return GetModuleFile().substr(0, GetModuleFile().rfind('/')); });
}

const std::string& CLibrary::GetSystemDirectory() {
  return Cached(state.systemDirectory, Platform::GetSystemDataDirectory);
}

CObjectPtr<CDynamicLibrary> CLibrary::LoadModuleLibrary(std::string_view name) {
  auto library = MakeObject<CDynamicLibrary>(GetModuleDirectory() + '/' + std::string(name));
  return library->IsValid() ? library : nullptr;
}

void CLibrary::SetProductName(std::u16string_view name) {
  const CMonitor locked(state.lock);
  state.productName = name;
  CTracer::SetProductName(SpellTradeMark(name));
}

std::optional<std::u16string> CLibrary::GetProductNameW() {
  const CMonitor locked(state.lock);
  return state.productName.empty() ? std::nullopt : std::optional(state.productName);
}

std::optional<std::string> CLibrary::GetProductNameA() {
  const std::optional<std::u16string> name = GetProductNameW();
  return name ? std::optional(SpellTradeMark(*name)) : std::nullopt;
}

std::string_view CLibrary::GetVersion() { return QUARNEL_VERSION; }

uint32_t CreateUniqueId() {
  std::array<uint8_t, sizeof(uint32_t)> bytes;
  Platform::FillRandom(bytes);
  return std::bit_cast<uint32_t>(bytes);
}

}  // namespace ZEB
