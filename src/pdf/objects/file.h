// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_context.h"
#include "base/secret.h"
#include "pdf/objects/compliance.h"
#include "pdf/objects/file/revision_ends.h"
#include "pdf/objects/object_ptr.h"
#include "pdf/objects/syntax/cut_names.h"

namespace PDF {

class CByteRangeObject;
class CContentsObject;
class CDocument;
class CFileWriter;
class CGenerator;
class CNameObject;
class CObjectLoader;
class CObjectMaps;
class CParser;
class CSecurityHandler;
class CXRefTable;
struct CFileLink;

// Hears what happens to the files that it is added to. Either side may be destroyed first.
class CFileEventListener {
 public:
  CFileEventListener() = default;
  CFileEventListener(const CFileEventListener&) = delete;
  CFileEventListener& operator=(const CFileEventListener&) = delete;
  virtual ~CFileEventListener();

  virtual void OnObjectLoaded(CFile& /*file*/, int /*number*/, int /*generation*/) {}
  // The cross-reference table was rebuilt, or an entry of it corrected.
  virtual void OnRepaired(CFile& /*file*/) {}

 private:
  friend class CFile;

  std::vector<CFile*> m_files;
};

enum class FileAccess { ReadOnly, Writable };
enum class XRefFormat { Undecided, Table, Stream, Hybrid };
// Automatic leaves a file as it is where linearizing would not pay.
enum class Linearization { Off, On, Automatic };
// Whether parsing also reports the flaws that only a validation cares about.
enum class StructureChecks { Off, On };
// Whether a recovery replaces the cross-reference table, lets the objects that it finds replace the entries (so that
// those in object streams stay), or only collects entries for the objects that fail to load.
enum class RecoveryMode { Rebuild, Complete, CollectRepairs };
enum class RecoveredTrailer { Ignore, Take };

struct COpenOptions {
  // The first part of the file identifier; random if empty.
  CString fileId;
  // Write straight into a target that is no file, instead of collecting the output in memory until Close.
  bool direct = false;
  bool useObjectStreams = false;
  // The object-stream group of the objects made in the file whose maker names none.
  ObjectStreamGroup newObjectGroup = ObjectStreamGroup::None;
};

struct CMappedObject {
  CObjectPtr object;
  bool isNew = false;
};

struct CFileHeader {
  // Where "%PDF-" stands. The positions of objects count from there.
  int64_t offset = 0;
  CVersion version{1, 4};
  bool hasBinaryComment = true;
};

// What the reading of the file found lost: the error, and the object that it lost, or the whole file.
struct CObjectLoss {
  static constexpr int kWholeFile = 0;
  uint32_t code;
  int number = kWholeFile;
  bool operator==(const CObjectLoss&) const = default;
};

// The defaults mean no encryption.
struct CLinearizationSecurity {
  ZEB::CSecret<CString> userPassword;
  ZEB::CSecret<CString> ownerPassword;
  int32_t permissions = -1;
  int keyLengthInBits = 0;
};

// One PDF file that is being read, written or updated. Objects are read on demand and written as they are flushed.
// What is reported through the file gets its path as the property "File".
class CFile : public ZEB::CBasicErrorContext {
 public:
  using FileID = std::array<CString, 2>;

  explicit CFile(ZEB::IErrorContext* parent = nullptr);
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  // Does not save.
  ~CFile() override;

  void OnAddContextInfo(ZEB::CContextError& error) override;

  // Opening and closing.

  // Begins a new file.
  virtual bool Open(ZEB::CStreamPtr target, const COpenOptions& options = {});
  // Reads the structure of a file, and recovers it if it is damaged. A writable file takes incremental updates. Call
  // InitSecurityHandler next.
  virtual bool Parse(ZEB::CStreamPtr stream, FileAccess access = FileAccess::ReadOnly);
  // Finishes a revision, if anything was written since the last. False if any write has failed.
  bool Save();
  // Whether the last save failed because memory ran out, also where the memory error could not be passed on. It
  // outlasts Close, for whoever decides how the work ends.
  bool HasRunOutOfMemory() const { return m_hasRunOutOfMemory; }
  // Saves, linearizes if asked to, and releases everything. The file's objects read as null from then on.
  virtual bool Close();
  bool AttachFile(const ZEB::CStreamPtr& stream, FileAccess access);
  bool RecoverXRef(RecoveryMode mode, RecoveredTrailer trailer);

  bool IsOpen() const { return static_cast<bool>(m_workStream); }
  bool IsWritable() const { return static_cast<bool>(m_outputStream); }
  bool IsParsed() const { return m_parsed; }
  bool IsRecovered() const { return m_recoveryDone; }
  // The errors of the objects found lost so far, each once for each object, in the order met: compressed objects that
  // the table places in object streams that do not hold them, or whose data ends inside them, objects whose definition
  // stands damaged, and an Encrypt object that is damaged, which is a loss of the whole file.
  const std::vector<CObjectLoss>& GetObjectLosses() const { return m_objectLosses; }
  // The numbers and generations of the objects whose reading passed over a broken token, and so lost what it held.
  // Read again, such an object may be whole, as where the input failed only once.
  const std::map<int, int>& GetDamagedObjects() const { return m_damagedObjects; }
  bool HasPendingWrites() const;

  // Objects.

  // Empty for a free entry.
  CObjectPtr GetObject(int number, int generation = 0);
  // Number 0 takes the next free one; an existing object is returned as it is. A new object becomes a dictionary or an
  // array through its first change, and reaches the output only if it, or an object that refers to it, is flushed.
  // Without a group it takes the one that the file gives new objects.
  CObjectPtr CreateIndirectObject(int number = 0, int generation = 0, std::optional<ObjectStreamGroup> group = {});
  // A new object with this value.
  CObjectPtr CreateIndirectObject(CObjectPtr value, std::optional<ObjectStreamGroup> group = {});
  // What "number generation R" stands for in this file.
  CObjectPtr ResolveReference(int number, int generation, ZEB::IErrorContext* context);
  // The highest object number plus one.
  int GetObjectCount() const;
  bool LoadObject(const CObjectPtr& object);
  bool RepairObject(int number);
  // Writes a changed object now. False if the file is not writable or a write has failed.
  bool WriteObject(const CObjectPtr& object, WriteMode mode = WriteMode::WithReferences);

  // The trailer.

  const CObjectPtr& GetTrailer() const { return m_trailer; }
  const CObjectPtr& GetRoot() const { return m_root; }
  // A table that ends before the Info dictionary has lost it; the scan looks for it when it is first asked for, so
  // that opening such a file scans nothing.
  const CObjectPtr& GetInfo();
  const CObjectPtr& GetEncrypt() const { return m_encrypt; }
  // The trailer's Encrypt entry, also where it names no dictionary, as where it refers to an object that the file
  // lacks, and the file is in the clear.
  const CObjectPtr& GetEncryptEntry() const { return m_encrypt ? m_encrypt : m_encryptWithoutObject; }
  void SetRoot(CObjectPtr root) { m_root = std::move(root); }
  void SetInfo(CObjectPtr info) { m_info = std::move(info); }
  // Makes up both parts if either is shorter than 16 bytes.
  const FileID& GetFileID();
  // As it was read; both parts are empty if the trailer had none.
  const FileID& GetStoredFileID() const { return m_fileId; }

  // Version and compliance.

  const CFileHeader& GetHeader() const { return m_header; }
  // That of the header, or of the catalog if it is higher.
  CVersion GetVersion() const { return m_header.version; }
  // Once the header is written, a higher version goes into the catalog. False for a version that does not exist.
  bool UpgradeVersion(CVersion version);
  // What the file is checked against while it is read, or is meant to become.
  const CCompliance& GetCompliance() const { return m_compliance; }
  void SetCompliance(const CCompliance& compliance, StructureChecks checks = StructureChecks::Off);
  // The names that the compliance made too long, as every reading of the file cuts them.
  CCutNames& GetCutNames() { return m_cutNames; }
  const CCutNames& GetCutNames() const { return m_cutNames; }
  bool ValidatesStructure() const { return m_structureChecks == StructureChecks::On; }
  // Whether reading reports the numbers of objects that exceed the limits of a PDF/A compliance. Only an analysis asks
  // for them: a copy keeps its numbers within the limits, and says nothing of it.
  void SetReportsNumberLimits(bool reports) { m_reportsNumberLimits = reports; }
  bool ReportsNumberLimits() const { return m_reportsNumberLimits; }

  // Encryption.

  CSecurityHandler* GetSecurityHandler() const { return m_securityHandler.get(); }
  // True at once for a file that is not encrypted.
  bool InitSecurityHandler(const CTextString& password);
  // Encrypts all that is written from now on.
  bool SetSecurityHandler(std::unique_ptr<CSecurityHandler> handler);

  // The object map: which object of this file stands for an object of a file that is copied from.

  bool AddInputFile(CFile* input);
  bool AddOutputFile(CFile* output);
  void RemoveInputFile(CFile* input);
  void RemoveOutputFile(CFile* output);
  // Creates the object if there is none yet. Empty if the input is not registered.
  CMappedObject MapObject(CFile* input, int inputNumber, ObjectStreamGroup group = ObjectStreamGroup::None);
  CObjectPtr FindMappedObject(CFile* input, int inputNumber);
  // Number 0 clears the entry.
  void SetMappedObject(CFile* input, int inputNumber, int number);
  void ClearMappedObject(const CObjectPtr& inputObject);

  // Linearization.

  Linearization GetLinearization() const { return m_linearization; }
  void SetLinearization(Linearization linearization) { m_linearization = linearization; }
  // Of a parsed file that is linearized and has not been changed since.
  const CObjectPtr& GetLinearizationDictionary() const { return m_linearizationDictionary; }
  static bool SaveLinearized(std::string_view inputPath, std::string_view password, std::string_view outputPath,
                             const CLinearizationSecurity& security = {}, ZEB::IErrorContext* context = nullptr);
  // Reads the plain file from the start of a seekable stream and writes into an empty one.
  static bool SaveLinearizedStream(const ZEB::CStreamPtr& input, std::string_view password,
                                   const ZEB::CStreamPtr& target, const CLinearizationSecurity& security = {},
                                   ZEB::IErrorContext* context = nullptr);
  static bool SaveLinearizedMemory(std::span<const uint8_t> input, std::string_view password,
                                   const ZEB::CStreamPtr& target, const CLinearizationSecurity& security = {},
                                   ZEB::IErrorContext* context = nullptr);

  // Signatures. After Save, each patches its placeholder in the output; false if the value does not fit.

  bool UpdateByteRange(CByteRangeObject* byteRange);
  bool UpdateContents(CContentsObject* contents);
  // The offsets just behind each "%%EOF", in file order.
  int GetRevisionCount() const { return m_revisionEnds.GetSize(); }
  std::optional<int64_t> GetRevisionEnd(int index) const;
  void SetRevisionEnd(int index, int64_t end);

  // The surroundings.

  // The name that was set, or else that of the stream; empty if there is neither.
  std::u16string_view GetFileName() const;
  void SetFileName(std::u16string_view name) { m_fileName = name; }
  CDocument* GetDocument() const { return m_document; }
  void SetDocument(CDocument* document) { m_document = document; }
  void AddListener(CFileEventListener* listener);
  void RemoveListener(CFileEventListener* listener);

  // The bytes of the file, with all that has been written so far. Position it before reading.
  const ZEB::CStreamPtr& GetWorkStream();
  const ZEB::CStreamPtr& GetOutputStream() const { return m_outputStream; }
  bool FlushOutput();
  // Null unless the file is open.
  CParser* GetParser();
  CXRefTable& GetXRefTable() const { return *m_xref; }
  XRefFormat GetXRefFormat() const { return m_xrefFormat; }
  bool UsesObjectStreams() const { return m_useObjectStreams; }

  // For objects and parsers.
  const ZEB::CObjectPtr<CFileLink>& GetLink() const { return m_link; }
  ZEB::CObjectPtr<CNameObject> InternName(std::string_view text);

 protected:
  // The steps of Parse, Open and Close, for files with another structure. The first two follow AttachFile.
  void BeginReading();
  void BeginWriting();
  CGenerator& GetGenerator();
  // Writes these bytes in place of the PDF header, which counts as a pending write.
  void WriteOwnHeader(std::string_view header);
  void ReleaseAll();

 private:
  friend class CFileWriter;
  friend class CObjectLoader;
  friend class CParser;
  friend class CStructureReader;
  friend class CXRefRecovery;

  void NotifyRepaired();
  void NoteObjectLoss(uint32_t code, int number = CObjectLoss::kWholeFile);
  void NoteDamagedEncryptObject();
  bool IsLostFromTable(int number) const;
  bool IsFreedInTable(int number) const;
  bool IsRootAwaitingKey() const;
  void RebindTrailerEntry(CObjectPtr& entry);
  void ApplyCatalogVersion();
  void Unregister();
  void ReleaseObjects();
  void ReleaseStreams();
  bool DeliverOutput(bool linearize);
  bool IsLinearizationWanted(int64_t savedBytes);
  bool LinearizeFile(const CLinearizationSecurity& security);
  bool LinearizeIntoCallerStream(const CLinearizationSecurity& security);

  ZEB::CStreamPtr m_workStream;
  ZEB::CStreamPtr m_outputStream;
  ZEB::CStreamPtr m_callerStream;  // Receives the output on closing, if that is collected in memory.
  std::u16string m_fileName;
  CDocument* m_document = nullptr;
  std::vector<CFileEventListener*> m_listeners;

  CFileHeader m_header;
  CCompliance m_compliance;
  CCutNames m_cutNames;
  StructureChecks m_structureChecks = StructureChecks::Off;
  bool m_reportsNumberLimits = false;
  Linearization m_linearization = Linearization::Off;
  XRefFormat m_xrefFormat = XRefFormat::Undecided;
  bool m_useObjectStreams = false;
  ObjectStreamGroup m_newObjectGroup = ObjectStreamGroup::None;
  bool m_parsed = false;
  bool m_recoveryDone = false;
  // The recovery that ran before the password gave the key, which the object streams of an encrypted file need.
  struct CRecoveryRequest {
    RecoveryMode mode;
    RecoveredTrailer trailer;
  };
  std::optional<CRecoveryRequest> m_recoveryAwaitingKey;
  std::vector<CObjectLoss> m_objectLosses;
  std::map<int, int> m_damagedObjects;
  // The size of the table as its sections left it, before any object that they lack was asked for.
  int m_listedObjectCount = 0;
  int64_t m_lastXRefPosition = 0;
  // The tables of hybrid updates whose cross-reference stream could not be read where XRefStm says.
  std::vector<int64_t> m_tablesWithoutHybridPart;
  std::vector<int64_t> m_misnumberedXRefStreams;  // positions of those whose entries place them under another number
  CRevisionEnds m_revisionEnds;

  CObjectPtr m_trailer;
  CObjectPtr m_root;
  CObjectPtr m_encrypt;
  CObjectPtr m_encryptWithoutObject;
  CObjectPtr m_info;
  bool m_isInfoLookedFor = false;
  bool m_hasRunOutOfMemory = false;
  CObjectPtr m_linearizationDictionary;
  FileID m_fileId;

  ZEB::CObjectPtr<CFileLink> m_link;
  std::unique_ptr<CXRefTable> m_xref;
  std::unique_ptr<CXRefTable> m_repairXRef;
  std::unique_ptr<CObjectMaps> m_objectMaps;
  std::unique_ptr<CObjectLoader> m_loader;
  std::unique_ptr<CParser> m_parser;
  std::unique_ptr<CFileWriter> m_writer;
  std::unique_ptr<CSecurityHandler> m_securityHandler;
};

}  // namespace PDF
