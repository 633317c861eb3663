// SPDX-License-Identifier: Apache-2.0
// The signing-session services of the signer: sessions, their properties, and the plug-in calls that guard them.

#include <iterator>
#include <utility>

#include "base/error_codes.h"
#include "base/scoped_value.h"
#include "base/trace.h"
#include "signatures/dss.h"
#include "signatures/field.h"
#include "signatures/signature_data.h"
#include "signatures/signer.h"

namespace PDF {
namespace {

using SIG::CSessionProperties;

// Runs the plug-in's session entries for the signer and offers the signer's properties to the
// plug-in through a table of callbacks. A session is begun by the caller, or implicitly by
// OpenSessionFor for one description; the state in the record tells whether there is one, and a
// flag tells which kind. Properties have to be set before a session is begun or tested, since both
// wipe them on return. The entries are called through CallEntry, which turns a throw into an empty
// result.
enum class TOnThrow { Report, TraceOnly };

// Whatever an entry throws is caught here: an error object is reported as it is, anything else as a fatal error.
// Nothing on a throw.
template <class TCall>
auto CallEntry(std::string_view entry, ZEB::IErrorContext* context, TOnThrow onThrow, TCall&& call)
    -> std::optional<decltype(call())> {
  try {
    return call();
  } catch (const ZEB::IError& error) {
    ZEB::TraceError(kSignerComponent, "%s() has thrown an exception.", entry);
    if (onThrow == TOnThrow::Report) ZEB::ReportError(context, error);
  } catch (...) {
    ZEB::TraceError(kSignerComponent, "%s() has thrown a fatal exception.", entry);
    if (onThrow == TOnThrow::Report) ZEB::ReportError(context, PDF_E_FATAL);
  }
  return std::nullopt;
}

// The property source of the plug-in table over the signer's properties. Positions count from the first name.
CSessionProperties& PropertiesOf(void* context) { return *static_cast<CSessionProperties*>(context); }

const CSessionProperties::mapped_type* FindProperty(void* context, const char16_t* name) {
  const CSessionProperties& properties = PropertiesOf(context);
  const auto found = name ? properties.find(std::u16string_view(name)) : properties.end();
  return found == properties.end() ? nullptr : &found->second;
}

int32_t BeginProperties(void*) { return 0; }
// The end is one past the last position: three properties have the positions 0, 1 and 2, and the
// end is 3.
int32_t EndProperties(void* context) { return static_cast<int32_t>(PropertiesOf(context).size()); }
int32_t NextProperty(void*, int32_t position) { return position + 1; }

const char16_t* PropertyName(void* context, int32_t position) {
  const CSessionProperties& properties = PropertiesOf(context);
  if (position < 0 || position >= std::ssize(properties)) return nullptr;
  // The pointer refers to the stored key itself, so it is good only as long as the property is
  // kept.
  return std::next(properties.begin(), position)->first.c_str();
}

int32_t PropertyKind(void* context, const char16_t* name) {
  const auto* value = FindProperty(context, name);
  // The kind is the position of the held type in the variant, so reordering its types changes what
  // the plug-in sees; -1 stands for an unknown name.
  return value ? static_cast<int32_t>(value->index()) : -1;
}

const char16_t* PropertyText(void* context, const char16_t* name) {
  const auto* value = FindProperty(context, name);
  const auto* text = value ? std::get_if<std::u16string>(value) : nullptr;
  return text ? text->c_str() : nullptr;
}

int64_t PropertyBytes(void* context, const char16_t* name, uint8_t* buffer, int64_t capacity) {
  const auto* value = FindProperty(context, name);
  const auto* bytes = value ? std::get_if<SIG::TBytes>(value) : nullptr;
  if (!bytes) return 0;
  const int64_t length = std::ssize(*bytes);
  // For a value of 32 bytes, a null buffer returns 32, a capacity of 16 returns -1 with nothing
  // written, and a capacity of 32 or more copies and returns 32.
  if (!buffer) return length;
  if (capacity < length) return -1;
  std::ranges::copy(*bytes, buffer);
  return length;
}

}  // namespace

CSigner::CSigner(ZEB::IErrorContext* errorContext)
    : COCRProcessor(errorContext), m_propertySource{BeginProperties, EndProperties, NextProperty,  PropertyName,
                                                    PropertyKind,    PropertyText,  PropertyBytes, &m_properties} {
  // The record points into this object, as the source points to its properties.
  m_session.properties = &m_propertySource;
  SIG::GetPluginTable();
}

CSigner::~CSigner() {
  // The session ends before the properties are wiped, as its record still refers to them.
  if (m_session.state) EndSession();
  SIG::WipeProperties(m_properties);
}

void CSigner::SetSessionPropertyString(std::u16string_view name, std::u16string_view text) {
  m_properties.Set(name, std::u16string(text));
}

void CSigner::SetSessionPropertyBytes(std::u16string_view name, std::span<const uint8_t> bytes) {
  m_properties.Set(name, SIG::TBytes(bytes.begin(), bytes.end()));
}

void CSigner::ReportPluginCode(int32_t code) const {
  // Only the low byte of the code counts: 1 gives SIG_CREA_E_SESSION itself, 2 the code after it,
  // and 0x102 the same as 2.
  ZEB::CError error(SIG_CREA_E_SESSION - 1 + (static_cast<uint32_t>(code) & 0xFF));
  if (m_session.message[0]) error.AddProperty("msg", std::u16string(m_session.message));
  ZEB::ReportError(GetErrorContext(), error);
}

// An empty result means that the entry threw and that this has been reported, so callers report
// only a code they received.
std::optional<int32_t> CSigner::CallSessionEntry(std::string_view entry, TSessionEntry TPfTable::*member) {
  return CallEntry(entry, GetErrorContext(), TOnThrow::Report,
                   [&] { return (SIG::GetPluginTable().*member)(&m_session); });
}

void CSigner::ReportPluginFailure(std::string_view trace, int32_t code) const {
  ZEB::TraceError(kSignerComponent, trace, code, std::u16string_view(m_session.message));
  ReportPluginCode(code);
}

bool CSigner::BeginSession(std::u16string_view provider) {
  // A record holds one session; the earlier one would otherwise live on unreachable.
  if (m_session.state) EndSession();
  // The wipe runs on every way out, but only after the plug-in has had the chance to read the
  // properties.
  const ZEB::CScopeExit consumeProperties([&] { SIG::WipeProperties(m_properties); });
  m_isImplicitSession = false;
  m_provider = provider;
  // The record borrows the text of the member, not of the argument, so it has to be set after the
  // assignment.
  m_session.provider = m_provider.c_str();
  const std::optional<int32_t> code = CallSessionEntry("pfCreateSession", &TPfTable::pfCreateSession);
  if (code == 0) return true;
  if (code) ReportPluginFailure("pfCreateSession() returned error %d: %S", *code);
  // What a failed creation leaves must not pass for a session later on.
  CallSessionEntry("pfDestroySession", &TPfTable::pfDestroySession);
  return false;
}

bool CSigner::EndSession() {
  m_isImplicitSession = false;
  const std::optional<int32_t> code = CallSessionEntry("pfDestroySession", &TPfTable::pfDestroySession);
  if (!code) return false;
  if (*code == 0) return true;
  ZEB::ReportError(GetErrorContext(), *code == 1 ? SIG_CREA_E_SESSION : PDF_E_SIGVAL, {{"code", int64_t{*code}}});
  return false;
}

bool CSigner::TestSession() {
  const ZEB::CScopeExit consumeProperties([&] { SIG::WipeProperties(m_properties); });
  const std::optional<int32_t> code = CallSessionEntry("pfTestSession", &TPfTable::pfTestSession);
  if (code == 0) return true;
  if (code) ReportPluginFailure("ptTestSession() returned error %d: %S", *code);
  return false;
}

void CSigner::Terminate() {
  const TPfTable& table = SIG::GetPluginTable();
  // The entry is optional. Its failure is only traced, which is why no error context is passed.
  if (table.pfTerminate)
    CallEntry("pfTerminate", nullptr, TOnThrow::TraceOnly, [&] {
      table.pfTerminate();
      // CallEntry wraps the result in an optional, which cannot hold void.
      return true;
    });
}

bool CSigner::OpenSessionFor(const TQuarnelSignatureData& description) {
  // A session that the caller began is used as it is, whatever provider the description names.
  if (m_session.state && !m_isImplicitSession) return true;
  // An earlier signing's session gives way to one with this description's provider.
  if (m_session.state && !EndSession()) return false;
  if (!BeginSession(description.provider)) return false;
  // Set only now, because BeginSession clears the flag.
  m_isImplicitSession = true;
  return true;
}

}  // namespace PDF
