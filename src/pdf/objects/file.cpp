// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/file.h"

#include <algorithm>
#include <limits>

#include "base/lazy_library.h"
#include "base/trace.h"
#include "base/unicode.h"
#include "pdf/objects/crypt/ciphers.h"
#include "pdf/objects/crypt/security_handler.h"
#include "pdf/objects/error.h"
#include "pdf/objects/file/file_writer.h"
#include "pdf/objects/file/object_loader.h"
#include "pdf/objects/file/object_maps.h"
#include "pdf/objects/file/structure_reader.h"
#include "pdf/objects/file/xref_table.h"
#include "pdf/objects/limits.h"
#include "pdf/objects/signature_placeholders.h"
#include "pdf/objects/trace_components.h"
#include "streams/memory_stream.h"

namespace PDF {
namespace {

constexpr size_t kFileIdSize = 16;

CString MakeRandomId() {
  std::array<uint8_t, kFileIdSize> bytes;
  GetRandomBytes(bytes);
  return CString(bytes);
}

}  // namespace

CFileEventListener::~CFileEventListener() {
  while (!m_files.empty()) m_files.back()->RemoveListener(this);
}

CFile::CFile(ZEB::IErrorContext* parent)
    : CBasicErrorContext(parent),
      m_link(ZEB::MakeObject<CFileLink>(this)),
      m_xref(std::make_unique<CXRefTable>(this)),
      m_repairXRef(std::make_unique<CXRefTable>(this)),
      m_objectMaps(std::make_unique<CObjectMaps>()),
      m_loader(std::make_unique<CObjectLoader>(*this)) {}

CFile::~CFile() {
  while (!m_listeners.empty()) RemoveListener(m_listeners.back());
  Unregister();
  m_link->file = nullptr;
  m_xref->Clear();
}

void CFile::OnAddContextInfo(ZEB::CContextError& error) {
  if (const std::u16string_view name = GetFileName(); !name.empty())
    error.AddProperty(kFileProperty, ZEB::PathToDisplay(name));
}

bool CFile::AttachFile(const ZEB::CStreamPtr& stream, FileAccess access) {
  if (!ZEB::IsUsable(stream)) return false;
  const ZEB::CStreamPtr work = access == FileAccess::Writable ? stream->Duplicate() : stream;
  m_writer.reset();
  m_parser.reset();
  m_workStream = ZEB::IsUsable(work) ? work : nullptr;
  m_outputStream = m_workStream && access == FileAccess::Writable ? stream : nullptr;
  return IsOpen();
}

void CFile::BeginReading() {
  m_header = {.version = {}};
  m_fileId = {};
  m_xrefFormat = XRefFormat::Undecided;
  m_useObjectStreams = false;
  m_newObjectGroup = ObjectStreamGroup::None;
  m_lastXRefPosition = 0;
  m_parser = std::make_unique<CParser>(this);
  m_hasRunOutOfMemory = false;
  if (IsWritable()) m_writer = std::make_unique<CFileWriter>(*this, CFileWriter::Target::Update);
}

void CFile::BeginWriting() {
  m_header.offset = std::max<int64_t>(m_outputStream->GetLength(), 0);
  m_xrefFormat = XRefFormat::Undecided;
  m_lastXRefPosition = 0;
  m_xref->Clear();
  m_repairXRef->Clear();
  m_parser = std::make_unique<CParser>(this);
  m_hasRunOutOfMemory = false;
  m_writer = std::make_unique<CFileWriter>(*this, CFileWriter::Target::NewFile);
}

bool CFile::Open(ZEB::CStreamPtr target, const COpenOptions& options) {
  if (IsOpen()) ReleaseAll();
  const bool collects = ZEB::IsUsable(target) && !target->IsFile() && !options.direct;
  if (collects) m_callerStream = std::exchange(target, ZEB::MakeObject<ZEB::CMemoryStream>());
  if (!AttachFile(target, FileAccess::Writable)) {
    ReportError(PDF_E_FILECREATE);
    return false;
  }
  m_fileId = {options.fileId.empty() ? MakeRandomId() : options.fileId, MakeRandomId()};
  m_useObjectStreams = options.useObjectStreams;
  m_newObjectGroup = options.newObjectGroup;
  BeginWriting();
  return true;
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): it may be one of the file's streams, which ReleaseAll drops
bool CFile::Parse(ZEB::CStreamPtr stream, FileAccess access) {
  if (IsOpen()) ReleaseAll();
  if (!AttachFile(stream, access)) {
    ReportError(PDF_E_FILEOPEN);
    return false;
  }
  BeginReading();
  if (!CStructureReader(*this, *m_parser).Read()) {
    Close();
    return false;
  }
  if (!m_encrypt) ApplyCatalogVersion();
  return true;
}

void CFile::ApplyCatalogVersion() {
  const std::optional<CVersion> declared = CVersion::Parse(m_root["Version"].GetName());
  if (declared && *declared > m_header.version && CCompliance::FromVersion(*declared).code != ePDFUnk) {
    m_header.version = *declared;
  }
  const bool isUnknown = CCompliance::FromVersion(m_header.version).code == ePDFUnk;
  const bool exceedsTarget = m_compliance.code != ePDFUnk && m_header.version > m_compliance.GetVersion();
  if ((isUnknown || exceedsTarget) && ZEB::IsReported(this, PDF_I_VERSION)) ReportError(PDF_I_VERSION);
}

// An output that memory cut short is refused as such, not as one that could not be written, also where the memory
// error itself could not be passed on.
bool CFile::Save() {
  if (!m_writer || m_writer->Save()) return true;
  m_hasRunOutOfMemory = m_writer->HasRunOutOfMemory();
  ReportError(m_hasRunOutOfMemory ? ZEB_ERROR_MEMORY_ALLOCATE : PDF_E_FILECREATE);
  return false;
}

bool CFile::Close() {
  Unregister();
  if (!IsOpen()) return false;
  const bool wasWritten = HasPendingWrites();
  bool succeeded = Save();
  const int64_t savedBytes = m_writer ? m_writer->GetSavedBytes() : 0;
  ReleaseObjects();
  if (succeeded) succeeded = DeliverOutput(wasWritten && IsLinearizationWanted(savedBytes));
  ReleaseStreams();
  return succeeded;
}

void CFile::ReleaseAll() {
  Unregister();
  ReleaseObjects();
  ReleaseStreams();
}

void CFile::ReleaseObjects() {
  m_link->file = nullptr;
  m_link = ZEB::MakeObject<CFileLink>(this);
  m_trailer = m_root = m_encrypt = m_encryptWithoutObject = m_info = m_linearizationDictionary = nullptr;
  m_parsed = m_recoveryDone = m_isInfoLookedFor = false;
  m_recoveryAwaitingKey.reset();
  m_objectLosses.clear();
  m_revisionEnds.Clear();
  m_writer.reset();
  m_parser.reset();
  m_xref->Clear();
  m_repairXRef->Clear();
  m_loader = std::make_unique<CObjectLoader>(*this);
}

void CFile::ReleaseStreams() {
  m_securityHandler.reset();
  m_workStream = m_outputStream = m_callerStream = nullptr;
}

bool CFile::HasPendingWrites() const { return m_writer && m_writer->HasPendingWrites(); }

CGenerator& CFile::GetGenerator() { return m_writer->GetGenerator(); }

void CFile::WriteOwnHeader(std::string_view header) { m_writer->WriteOwnHeader(header); }

CObjectPtr CFile::GetObject(int number, int generation) { return m_xref->GetObject(number, generation); }

CObjectPtr CFile::CreateIndirectObject(int number, int generation, std::optional<ObjectStreamGroup> group) {
  if (number == 0) {
    // The recovery scan may know objects that the table lost; a new object must not take the number of one of them.
    // A table shorter than the trailer's Size has lost entries before anything asks for their objects.
    if (!m_recoveryDone && IsLostFromTable(m_listedObjectCount)) {
      RecoverXRef(RecoveryMode::CollectRepairs, RecoveredTrailer::Ignore);
    }
    number = std::max({m_xref->GetSize(), m_repairXRef->GetSize(), 1});
  } else if (CObjectPtr existing = GetObject(number, generation)) {
    return existing;
  }
  if (number < std::numeric_limits<int>::max()) m_xref->AddEntry(number, generation, CIndirectObject::kNotInFile);
  const CObjectPtr object = m_xref->GetEntryObject(number);
  if (!object) ReportError(PDF_E_XREF);
  object.SetObjectStreamGroup(group.value_or(m_newObjectGroup));
  return object;
}

CObjectPtr CFile::CreateIndirectObject(CObjectPtr value, std::optional<ObjectStreamGroup> group) {
  const CObjectPtr object = CreateIndirectObject(0, 0, group);
  object.SetValueObject(std::move(value));
  return object;
}

CObjectPtr CFile::ResolveReference(int number, int generation, ZEB::IErrorContext* context) {
  if (number <= 0) return {};
  if (CObjectPtr object = GetObject(number, generation)) return object;
  const bool wasRecovered = m_recoveryDone;
  // Any number that the table can hold: the limit on the count of objects binds the output, which is numbered anew.
  const bool isPlaceable = number <= kMaxObjectNumber;
  if (!wasRecovered && !IsLostFromTable(number) && !IsFreedInTable(number))
    return isPlaceable ? CreateIndirectObject(number, generation) : nullptr;
  if (!RepairObject(number)) return wasRecovered || !isPlaceable ? nullptr : CreateIndirectObject(number, generation);
  ZEB::ReportError(context, PDF_W_XREFOFF);
  return GetObject(number, generation);
}

// ISO 32000-1, 7.5.4: the table covers every object number below the trailer's Size. One that ends before has lost the
// entries of objects that the file may still hold.
bool CFile::IsLostFromTable(int number) const {
  return m_parsed && number >= m_listedObjectCount && number < m_trailer["Size"].GetInteger64Value();
}

// A table that calls free an object that is still referred to, without an update having deleted it, is more likely
// wrong than the reference, so the file's own definition of it is looked for, as for an entry whose offset is wrong.
bool CFile::IsFreedInTable(int number) const {
  if (!m_parsed || number >= m_listedObjectCount) return false;
  const CXRefEntry& entry = m_xref->FindEntry(number);
  return entry.kind == CXRefEntry::Kind::Free && !entry.isDeleted;
}

// The root of an encrypted file, or its catalog where the trailers name none, may be a member of an object stream that
// a recovery found, which is read once the password has given the key; the recovery that runs then decides whether the
// root is found.
bool CFile::IsRootAwaitingKey() const { return m_recoveryAwaitingKey && m_encrypt.Resolve().IsDictionary(); }

// A reference of the trailer that was read before the table was complete may stand for an entry that no longer
// exists, such as one of an object that the table lacks, and that the scan finds.
void CFile::RebindTrailerEntry(CObjectPtr& entry) {
  if (!entry.IsIndirect()) return;
  const int number = entry.GetObjNumber();
  const int generation = entry.GetGenNumber();
  const bool isRepairable = m_recoveryDone || IsLostFromTable(number) || IsFreedInTable(number);
  if (!GetObject(number, generation) && isRepairable && RepairObject(number)) ReportError(PDF_W_XREFOFF);
  if (CObjectPtr current = GetObject(number, generation)) entry = std::move(current);
}

const CObjectPtr& CFile::GetInfo() {
  if (m_parsed && !m_isInfoLookedFor) {
    m_isInfoLookedFor = true;
    RebindTrailerEntry(m_info);
  }
  return m_info;
}

int CFile::GetObjectCount() const { return m_xref->GetSize(); }

bool CFile::LoadObject(const CObjectPtr& object) {
  CIndirectObject* indirect = CIndirectObject::From(object);
  return indirect && m_loader->Load(*indirect);
}

bool CFile::WriteObject(const CObjectPtr& object, WriteMode mode) {
  return m_writer && m_writer->WriteObject(object, mode);
}

ZEB::CObjectPtr<CNameObject> CFile::InternName(std::string_view text) { return m_loader->InternName(text); }

const CFile::FileID& CFile::GetFileID() {
  // The key of an encrypted file depends on the identifier.
  if (!m_encrypt && (m_fileId[0].size() < kFileIdSize || m_fileId[1].size() < kFileIdSize)) {
    m_fileId = {MakeRandomId(), MakeRandomId()};
  }
  return m_fileId;
}

bool CFile::UpgradeVersion(CVersion version) {
  if (CCompliance::FromVersion(version).code == ePDFUnk) return false;
  const bool hasHeader = m_writer ? m_writer->HasHeader() : IsOpen();
  if (hasHeader && version > m_header.version) {
    constexpr CVersion kFirstWithVersionEntry = {1, 4};
    if (m_header.version < kFirstWithVersionEntry) {
      ZEB::TraceInfo(kFileComponent, "Upgrading PDF version from %s.", m_header.version.ToText());
    }
    m_root.AddEntry("Version", MakeName(version.ToText()));
  }
  m_header.version = version;
  return true;
}

void CFile::SetCompliance(const CCompliance& compliance, StructureChecks checks) {
  m_structureChecks = checks;
  if (compliance == m_compliance) return;
  m_compliance = compliance;
  if (m_parser) m_parser->GetScanner().SetCompliance(compliance);
  m_loader->Trim(0);  // So that they are checked when they are read again.
}

bool CFile::InitSecurityHandler(const CTextString& password) {
  // ISO 32000-1, 7.3.10 and 7.3.7: an Encrypt entry that refers to an object the file lacks is null, as if it were not
  // there; one that is no dictionary cannot name a handler either, and readers take both files for unencrypted.
  if (m_encrypt && !m_encrypt.Resolve().IsDictionary()) {
    NoteDamagedEncryptObject();
    m_encryptWithoutObject = std::exchange(m_encrypt, nullptr);
    ApplyCatalogVersion();
  }
  if (!m_encrypt) return true;
  try {
    if (!m_securityHandler) m_securityHandler = CreateSecurityHandler(*this);
    if (!m_securityHandler) return false;
    if (!m_securityHandler->Authenticate(password)) {
      ReportError(PDF_E_PASSWORD);
      return false;
    }
  } catch (const ZEB::CMissingLibraryError&) {
    throw;
  } catch (const ZEB::IError& error) {
    // Memory that runs out while the handler reads the file says nothing of its algorithm.
    if (error.GetCode() == ZEB_ERROR_MEMORY_ALLOCATE) throw;
    ReportError(PDF_E_SECALGONIMP);
    return false;
  }
  // What has been read so far is still encrypted.
  m_xref->UnloadAll();
  m_loader->DropObjectStreams();
  // The objects that a recovery found in no table but in object streams are read now that their key is known.
  // A file whose root is still not found then is refused as one in the clear would be.
  if (const std::optional<CRecoveryRequest> deferred = std::exchange(m_recoveryAwaitingKey, std::nullopt)) {
    const bool isRecovered = RecoverXRef(deferred->mode, deferred->trailer);
    m_xref->UnloadAll();
    if (!isRecovered) return false;
  }
  ApplyCatalogVersion();
  return true;
}

bool CFile::SetSecurityHandler(std::unique_ptr<CSecurityHandler> handler) {
  m_securityHandler.reset();
  m_encrypt = handler ? handler->CreateEncryptDictionary() : nullptr;
  WriteObject(m_encrypt);
  m_securityHandler = std::move(handler);
  return true;
}

bool CFile::UpdateByteRange(CByteRangeObject* byteRange) {
  if (!byteRange) return true;
  if (!m_writer) return false;
  m_writer->MarkChanged();
  return GetGenerator().UpdateByteRange(*byteRange);
}

bool CFile::UpdateContents(CContentsObject* contents) {
  if (!contents) return true;
  if (!m_writer) return false;
  m_writer->MarkChanged();
  return GetGenerator().UpdateSignatureContents(*contents);
}

std::optional<int64_t> CFile::GetRevisionEnd(int index) const {
  if (index < 0 || index >= GetRevisionCount()) return std::nullopt;
  return m_revisionEnds[index];
}

void CFile::SetRevisionEnd(int index, int64_t end) {
  if (GetRevisionEnd(index)) m_revisionEnds.Set(index, end);
}

std::u16string_view CFile::GetFileName() const {
  return m_fileName.empty() && m_workStream ? m_workStream->GetFileName() : m_fileName;
}

void CFile::AddListener(CFileEventListener* listener) {
  if (!listener || std::ranges::count(m_listeners, listener) != 0) return;
  // Both lists have room before either changes, so that memory that runs out leaves neither naming the other: a file
  // that went on listing a listener that no longer lists it would call it after it is gone.
  m_listeners.reserve(m_listeners.size() + 1);
  listener->m_files.reserve(listener->m_files.size() + 1);
  m_listeners.push_back(listener);
  listener->m_files.push_back(this);
}

void CFile::RemoveListener(CFileEventListener* listener) {
  if (std::erase(m_listeners, listener) != 0) std::erase(listener->m_files, this);
}

void CFile::NotifyRepaired() {
  for (size_t i = 0; i < m_listeners.size(); ++i) m_listeners[i]->OnRepaired(*this);
}

// An Encrypt object that the file holds but that could not be read whole is what is left of an encryption dictionary:
// the strings and streams that it would have decrypted are read as they are, which is noise, so that is a loss.
void CFile::NoteDamagedEncryptObject() {
  const CIndirectObject* object = CIndirectObject::From(m_encrypt);
  if (object && object->GetReadError() != 0) NoteObjectLoss(object->GetReadError());
}

void CFile::NoteObjectLoss(uint32_t code, int number) {
  const CObjectLoss loss{code, number};
  if (std::ranges::find(m_objectLosses, loss) == m_objectLosses.end()) m_objectLosses.push_back(loss);
}

const ZEB::CStreamPtr& CFile::GetWorkStream() {
  FlushOutput();
  return m_workStream;
}

bool CFile::FlushOutput() { return m_writer ? GetGenerator().Flush() : IsOpen(); }

CParser* CFile::GetParser() {
  if (m_parser && m_writer && m_writer->TakeChanged()) {
    m_parser->GetScanner().SetInput(ZEB::MakeObject<ZEB::CBufferedInputStream>(GetWorkStream()));
  }
  return m_parser.get();
}

}  // namespace PDF
