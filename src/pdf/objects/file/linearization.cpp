// SPDX-License-Identifier: Apache-2.0
#include <limits>

#include "base/trace.h"
#include "pdf/objects/crypt/security_handler.h"
#include "pdf/objects/file.h"
#include "pdf/objects/file/linearizing_writer.h"
#include "pdf/objects/trace_components.h"
#include "streams/file_stream.h"

namespace PDF {
namespace {

constexpr double kMegabyte = 1 << 20;
// Linearizing undoes the object streams. It does not pay if they have saved more than this share of the size.
constexpr double kMaxGrowth = 0.4;

// The result is false in every case, so callers can report and fail in one expression. Without a
// context the code is dropped.
bool Fail(ZEB::IErrorContext* context, uint32_t code) {
  if (context) context->ReportError(code);
  return false;
}

// Settings equal to the defaults mean that no encryption was asked for, and the writer is then
// told nothing.
void SetEncryption(ILinearizingWriter& writer, const CLinearizationSecurity& security) {
  if (security.userPassword.IsEmpty() && security.ownerPassword.IsEmpty() &&
      security.permissions == CLinearizationSecurity().permissions) {
    return;
  }
  writer.SetPermissions(security.permissions);
  writer.SetEncryptionLevel(security.keyLengthInBits);
  if (!security.ownerPassword.IsEmpty()) writer.SetOwnerPassword(security.ownerPassword.Get());
  if (!security.userPassword.IsEmpty()) writer.SetUserPassword(security.userPassword.Get());
}

// Returns the writer if it has done its work.
template <class Open, class Create>
std::unique_ptr<ILinearizingWriter> Linearize(Open open, Create create, std::string_view password,
                                              const CLinearizationSecurity& security, ZEB::IErrorContext* context) {
  std::unique_ptr<ILinearizingWriter> writer = CreateLinearizingWriter();
  const auto run = [&] {
    if (!open(*writer)) return Fail(context, PDF_E_FILEOPEN);
    // No code is reported from here. When DeliverOutput started the job, it reports the failure
    // itself.
    if (writer->GetPageCount() < 1) return false;
    const bool isEncrypted = writer->IsEncrypted();
    if (isEncrypted && !writer->Authenticate(password)) return Fail(context, PDF_E_PASSWORD);
    // The output is created only after the input has been opened and unlocked, so a wrong password
    // does not touch the target.
    if (!create(*writer)) return Fail(context, PDF_E_FILECREATE);
    SetEncryption(*writer, security);
    return writer->WriteLinearized(isEncrypted && password.empty()) || Fail(context, PDF_E_LINEARIZATION);
  };
  // Null stands for failure. On success the writer is handed back alive, because
  // SaveLinearizedMemory still has to fetch the result from it.
  if (!run()) writer.reset();
  return writer;
}

// Without a handler the defaults are returned, which SetEncryption takes as no encryption. The key
// length is turned from bytes into bits: 16 becomes 128.
CLinearizationSecurity SecurityOf(const CSecurityHandler* handler) {
  if (!handler) return {};
  return {handler->GetUserPassword(), handler->GetOwnerPassword(), handler->GetPermissions(),
          handler->GetKeyLength() * 8};
}

}  // namespace

bool CFile::SaveLinearized(std::string_view inputPath, std::string_view password, std::string_view outputPath,
                           const CLinearizationSecurity& security, ZEB::IErrorContext* context) {
  return Linearize([&](ILinearizingWriter& writer) { return writer.Open(inputPath, password); },
                   [&](ILinearizingWriter& writer) { return writer.Create(outputPath); }, password, security,
                   context) != nullptr;
}

bool CFile::SaveLinearizedStream(const ZEB::CStreamPtr& input, std::string_view password, const ZEB::CStreamPtr& target,
                                 const CLinearizationSecurity& security, ZEB::IErrorContext* context) {
  return Linearize([&](ILinearizingWriter& writer) { return writer.OpenStream(input, password); },
                   [&](ILinearizingWriter& writer) { return writer.CreateStream(target); }, password, security,
                   context) != nullptr;
}

bool CFile::SaveLinearizedMemory(std::span<const uint8_t> input, std::string_view password,
                                 const ZEB::CStreamPtr& target, const CLinearizationSecurity& security,
                                 ZEB::IErrorContext* context) {
  // The target is tested before the work starts but written only after it has succeeded. `done`
  // must outlive the write, as the writer provides the bytes.
  const auto done =
      Linearize([&](ILinearizingWriter& writer) { return writer.OpenMemory(input, password); },
                [&](ILinearizingWriter& writer) { return ZEB::IsUsable(target) && writer.CreateMemory(); }, password,
                security, context);
  if (!done) return false;
  target->Reset();
  return target->WriteAll(done->GetMemory()) || Fail(context, PDF_E_FILECREATE);
}

bool CFile::IsLinearizationWanted(int64_t savedBytes) {
  if (m_linearization == Linearization::Off) return false;
  // The last cross-reference section stands near the end of the file, so its position serves as a
  // measure of size. This limit applies even when linearization was set to On.
  if (m_lastXRefPosition > std::numeric_limits<uint32_t>::max()) {
    ReportError(PDF_W_LINEARIZATION);
    ZEB::TraceError(kFileComponent, "Disable linearization for huge file.");
    return false;
  }
  const auto size = static_cast<double>(m_outputStream->GetLength());
  const auto saved = static_cast<double>(savedBytes);
  ZEB::TraceDebug(kFileComponent, "Without linearization: %f MB. With linearization: %f MB.", size / kMegabyte,
                  (size + saved) / kMegabyte);
  // An explicit On skips the tests of growth and version, which guide only the automatic choice.
  if (m_linearization == Linearization::On) return true;

  // For a file of 10 MB the limit is 4 MB: with 4.5 MB saved it stays plain, with 3 MB it may be
  // linearized.
  const bool growsTooMuch = saved > kMaxGrowth * size;
  const bool isVersion2 = GetVersion().major >= 2;
  if (growsTooMuch) {
    ZEB::TraceInfo(kFileComponent, "Linearization disabled because the result file size would increase too much.");
  }
  if (isVersion2) ZEB::TraceInfo(kFileComponent, "Linearization automatically disabled because of version PDF 2.0.");
  return !growsTooMuch && !isVersion2;
}

// Without a caller's stream the work stream is itself the output, so plain delivery has nothing to
// copy. A work stream in memory with no caller's stream cannot be linearized; it is kept plain,
// and that counts as success.
bool CFile::DeliverOutput(bool linearize) {
  if (linearize && (m_workStream->IsFile() || m_callerStream)) {
    const CLinearizationSecurity security = SecurityOf(m_securityHandler.get());
    // A failure is reported even where the caller's stream has been given the plain output
    // instead.
    return (m_callerStream ? LinearizeIntoCallerStream(security) : LinearizeFile(security)) ||
           Fail(this, PDF_E_LINEARIZATION);
  }
  if (linearize) ZEB::TraceError(kFileComponent, "Memory buffer in file was disabled. Linearization skipped.");
  return !m_callerStream || ZEB::CopyAll(m_workStream, m_callerStream) || Fail(this, PDF_E_FILECREATE);
}

// The linearized file is written to a temporary file and then over the plain one, in the file that is open: a name
// could lead elsewhere by now.
bool CFile::LinearizeFile(const CLinearizationSecurity& security) {
  auto* file = dynamic_cast<ZEB::CFileStream*>(m_workStream.Get());
  const auto linearized = ZEB::MakeObject<ZEB::CTempFileStream>();
  // The order protects the plain file: nothing is copied over it until the linearized one is
  // complete. The user password opens the input, which carries the same encryption. SetLength
  // comes last and cuts what remains of a longer plain file: if 900 KB become 800 KB, the last 100
  // KB go.
  if (file && linearized->IsValid() &&
      SaveLinearizedStream(m_workStream, security.userPassword.Get(), linearized, security) && m_workStream->Reset() &&
      ZEB::CopyAll(linearized, m_workStream) && file->SetLength(linearized->GetLength())) {
    return true;
  }
  ZEB::TraceError(kFileComponent, "Linearization of output file failed.");
  return false;
}

bool CFile::LinearizeIntoCallerStream(const CLinearizationSecurity& security) {
  // The whole plain output is held in memory for this, next to the linearized result.
  const std::optional<std::vector<uint8_t>> plain = ZEB::ReadAll(m_workStream);
  if (plain && SaveLinearizedMemory(*plain, security.userPassword.Get(), m_callerStream, security)) return true;
  ZEB::TraceError(kFileComponent, "Linearization of output file failed.");
  // The caller's stream is given the plain document instead, while the false result tells that it
  // is not linearized.
  ZEB::CopyAll(m_workStream, m_callerStream);
  return false;
}

}  // namespace PDF
