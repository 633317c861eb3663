// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/file/structure_reader.h"

#include <algorithm>
#include <optional>
#include <ranges>

#include "base/scoped_value.h"
#include "base/trace.h"
#include "pdf/objects/error.h"
#include "pdf/objects/file.h"
#include "pdf/objects/file/xref_table.h"
#include "pdf/objects/trace_components.h"

namespace PDF {
namespace {

constexpr int64_t kNoSection = -1;

}  // namespace

bool CStructureReader::Read() { return m_parser.ParseHeader() ? ReadBody() : ReadWithoutHeader(); }

// Readers open a file that lost its header, as when a transfer cut off its first bytes, through the objects that it
// holds; so does this, counting positions from its first byte, where a catalog is to be had. Other data, such as an
// image given for a PDF, stays refused for its header, and an FDF file is left with no version, to be read as one.
bool CStructureReader::ReadWithoutHeader() {
  if (!m_parser.HoldsObjectsOfAPdf()) return false;
  m_file.m_header = CFileHeader{.hasBinaryComment = false};
  if (ReadBody()) return true;
  m_file.ReportError(PDF_E_HEADER);
  return false;
}

bool CStructureReader::ReadBody() {
  DetectLinearization();
  m_file.m_xref->Clear();
  m_file.m_recoveryDone = m_file.m_isInfoLookedFor = false;

  m_file.m_tablesWithoutHybridPart.clear();
  m_file.m_misnumberedXRefStreams.clear();
  if (const std::optional<int64_t> position = m_parser.ReadStartXRef()) {
    m_file.m_lastXRefPosition = *position;
    // What the older revisions say still counts for the objects that the newest one leaves alone.
    m_hasLostRevision = m_parser.IsFollowedByRevision();
    if (m_hasLostRevision) m_file.ReportError(PDF_E_STARTXREF);
    WalkSections(*position);
    ApplySections();
  }
  m_file.m_listedObjectCount = m_file.m_xref->GetSize();
  if (!RecoverIfNeeded()) return false;
  m_file.m_parsed = true;
  ReadFileIDOfReference();
  FindObjectsLostFromTable();
  // The key comes from it before any other object can be read; the others are resolved as they are used.
  m_file.RebindTrailerEntry(m_file.m_encrypt);
  OrderRevisionEnds();
  return m_file.m_root || m_file.IsRootAwaitingKey();
}

// ISO 32000-1, F.3.3.
void CStructureReader::DetectLinearization() {
  const ZEB::CScopeExit restore([this, parent = m_file.GetParentContext()] { m_file.SetParentContext(parent); });
  m_file.SetParentContext(nullptr);
  if (!m_parser.Seek(0) || !m_parser.GetScanner().NextToken()) return;
  const int64_t position = m_parser.GetScanner().GetTokenPosition() - m_file.GetHeader().offset;
  const CObjectPtr first = m_parser.ReadIndirectObject(
      ZEB::MakeObject<CIndirectObject>(CIndirectObject::kUnknownGeneration, &m_file, position));
  if (first.IsDictionary() && first["Linearized"].GetRealValue() >= 1 &&
      first["L"].GetInteger64Value() == m_file.m_workStream->GetLength()) {
    m_file.m_linearizationDictionary = first;
  }
}

void CStructureReader::Fail(uint32_t code) {
  m_file.ReportError(code);
  m_isBroken = true;
}

void CStructureReader::WalkSections(int64_t position) {
  ZEB::CVisitedSet<int64_t> visited;
  while (position != kNoSection) {
    const CObjectPtr trailer = position > 0 && visited.Visit(position) ? m_parser.ReadTrailerAt(position) : nullptr;
    if (!trailer) return Fail(PDF_E_XREF);
    if (!IsAcceptable(trailer)) return Fail(PDF_E_TRAILER);
    // A trailer that damage cut off before its end may have lost entries, and what it still gives may be cut within a
    // value, such as the reference to an update's document information: the file is read as damaged, and reported so.
    const bool isOpen = !trailer.IsIndirect() && m_parser.IsTrailerOpen();
    if (isOpen) Fail(PDF_E_TRAILER);
    MergeTrailer(trailer, isOpen);
    AddSection(position, trailer);
    position = trailer["Prev"].GetInteger64Value(kNoSection);
    if (const int64_t hybrid = trailer["XRefStm"].GetInteger64Value(); hybrid > 0) {
      AddHybridPart(hybrid, m_sections.back().position, position != kNoSection);
    }
  }
}

bool CStructureReader::IsAcceptable(const CObjectPtr& trailer) const {
  if (!trailer.IsDictionary()) return false;
  if (trailer.Has("Root")) return true;
  if (m_file.m_linearizationDictionary) return static_cast<bool>(m_file.m_root);
  return trailer["Size"].IsInteger() || trailer["Prev"].IsInteger();
}

void CStructureReader::MergeTrailer(const CObjectPtr& trailer, bool isOpen) {
  const bool isNewest = !m_file.m_trailer;
  if (isNewest) m_file.m_trailer = trailer.Resolve();
  // Root is a reference and Info one or a dictionary (ISO 32000-1, 7.5.5); in a trailer cut short, anything else is
  // what the cut left of one, such as its object number, and the entry of an older trailer stands, as it does in the
  // scan. An update that wrote a catalog of its own is then found by the scan.
  const auto isCut = [isOpen](const CObjectPtr& value) {
    return isOpen && !value.IsIndirect() && !value.IsDictionary();
  };
  if (isNewest) m_isNewestTrailerOpen = isOpen;
  if (const CObjectPtr root = trailer["Root"]; !m_file.m_root && !isCut(root)) m_file.m_root = root;
  if (!m_file.m_encrypt) m_file.m_encrypt = trailer["Encrypt"];
  if (const CObjectPtr info = trailer["Info"]; !m_file.m_info && !isCut(info)) m_file.m_info = info;
  MergeFileID(trailer["ID"], isNewest);
}

void CStructureReader::MergeFileID(const CObjectPtr& id, bool isNewest) {
  if (!id.IsArray() || id.GetSize() != 2) return;
  const CFile::FileID parts = {id[0].GetStringValue(), id[1].GetStringValue()};
  if (isNewest) {
    m_file.m_fileId = parts;
  } else if (m_file.GetCompliance().part == 1 && m_file.m_linearizationDictionary && !m_file.m_fileId[0].empty() &&
             parts != m_file.m_fileId) {
    m_file.ReportError(PDF_W_LINEARID);  // ISO 19005-1, 6.1.3.
  }
}

// An ID given as a reference, or whose strings are, resolves only once the table is read, as readers resolve it. Its
// strings are never encrypted (ISO 32000-1, 7.6.1), and no key exists yet to decrypt them with.
void CStructureReader::ReadFileIDOfReference() {
  if (m_file.m_fileId[0].empty()) MergeFileID(m_file.m_trailer["ID"], true);
}

void CStructureReader::AddSection(int64_t position, const CObjectPtr& trailer) {
  XRefFormat& format = m_file.m_xrefFormat;
  const bool isStream = trailer.IsIndirect();
  m_sections.push_back({position, isStream ? trailer : nullptr});
  if (format == XRefFormat::Undecided) {
    format = isStream ? XRefFormat::Stream : XRefFormat::Table;
    m_file.m_useObjectStreams = isStream;
  } else if (isStream != (format == XRefFormat::Stream)) {
    ZEB::TraceInfo(kFileComponent, "File XRef type %d contains XRef %s.", format, isStream ? "stream" : "table");
  }
}

// A hybrid part that cannot be read leaves the objects that only it places to the repairs. Where older revisions come
// before it, the objects that its update moved into object streams would load as those revisions wrote them, so the
// update counts as lost, and the scan finds what it defines.
void CStructureReader::AddHybridPart(int64_t position, int64_t tablePosition, bool hasOlderRevision) {
  if (const CObjectPtr stream = m_parser.ReadTrailerAt(position); stream.IsStream()) {
    m_sections.push_back({position, stream, true});
  } else {
    Fail(PDF_E_XREF);
    m_hasLostUpdate = m_hasLostUpdate || hasOlderRevision;
    m_file.m_tablesWithoutHybridPart.push_back(tablePosition);
  }
  if (m_file.m_xrefFormat == XRefFormat::Stream) {
    ZEB::TraceInfo(kFileComponent, "File XRef type %d contains XRefStm entry.", m_file.m_xrefFormat);
  } else {
    m_file.m_xrefFormat = XRefFormat::Hybrid;
  }
}

void CStructureReader::ApplySections() {
  using enum CXRefTable::HybridMode;
  CXRefTable& table = *m_file.m_xref;
  // Repairs made while the table is incomplete would be guesses.
  const ZEB::CScopedValue noRecovery(m_file.m_recoveryDone, true);
  for (const Section& section : m_sections | std::views::reverse) {
    if (section.isHybridPart) table.SetHybridMode(Hide);
    // A cross-reference stream read for other numbers than it was written for is not applied, as one that cannot be
    // read is not, and what its update wrote is left to the recovery.
    if (IsNumberedOtherwise(section)) {
      table.SetHybridMode(Normal);
      m_file.m_misnumberedXRefStreams.push_back(section.position);
      if (m_hasAppliedSection) m_hasLostUpdate = true;
      return Fail(PDF_E_XREF);
    }
    const XRefSectionRead read = ReadSection(section, table);
    const bool isApplied = read != XRefSectionRead::Unread;
    table.SetHybridMode(section.isHybridPart && isApplied ? Protect : Normal);
    const bool isDamaged = read == XRefSectionRead::Damaged;
    if ((!isApplied || isDamaged) && m_hasAppliedSection) m_hasLostUpdate = true;
    if (!isApplied) return Fail(PDF_E_XREF);
    // What the damaged entries stood for is left to the recovery to find.
    if (isDamaged || read == XRefSectionRead::Short) Fail(PDF_E_XREF);
    m_hasAppliedSection = true;
    if (section.stream && m_file.ValidatesStructure()) CheckXRefStream(section);
  }
}

XRefSectionRead CStructureReader::ReadSection(const Section& section, CXRefTable& table) {
  if (section.stream) return m_parser.ParseXRefStream(section.stream, table);
  return m_parser.ParseXRefTable(section.position, table) ? XRefSectionRead::Complete : XRefSectionRead::Unread;
}

// A cross-reference stream whose entries place it under another number than its own has been read for other numbers
// than it was written for, as one whose Index is shifted: each of its entries may stand for another object. Where the
// entry for its own number gives a definition of that number, it is the stream's own header that is damaged.
bool CStructureReader::IsNumberedOtherwise(const Section& section) const {
  if (!section.stream) return false;
  const int number = section.stream.GetObjNumber();
  CXRefTable table(&m_file);
  if (table.ReadXRefStream(section.stream) == XRefSectionRead::Unread) return false;
  const auto isHere = [&](int listed) {
    const CXRefEntry& entry = table.FindEntry(listed);
    return entry.kind == CXRefEntry::Kind::InUse && entry.first == section.position;
  };
  const CXRefEntry& own = table.FindEntry(number);
  if (isHere(number) || (own.kind == CXRefEntry::Kind::InUse && BeginsDefinition(own.first, number))) return false;
  for (int listed = 1; listed < table.GetSize(); ++listed) {
    if (listed != number && isHere(listed)) return true;
  }
  return false;
}

bool CStructureReader::BeginsDefinition(int64_t position, int number) const {
  CScanner& scanner = m_parser.GetScanner();
  const auto nextIs = [&scanner](Token type) { return scanner.NextToken() && scanner.GetType() == type; };
  const std::optional<int64_t> absolute = ZEB::OffsetPosition(m_file.GetHeader().offset, position);
  return absolute && scanner.GetInput()->Seek(*absolute) && nextIs(Token::Integer) && scanner.GetInteger() == number &&
         nextIs(Token::Integer) && nextIs(Token::Obj);
}

void CStructureReader::CheckXRefStream(const Section& section) {
  const int number = section.stream.GetObjNumber();
  // A stream need not list itself (ISO 32000-1, 7.5.8); one that does must give its own position.
  const CXRefEntry& entry = m_file.m_xref->FindEntry(number);
  if (entry.kind != CXRefEntry::Kind::Free && entry.first != section.position) {
    m_file.ReportError(CError(SVAL_W_XREFOFF, number));
  }
  if (!m_xrefStreamNumbers.Visit(number)) m_file.ReportError(CError(SVAL_E_XREF, number));
}

bool CStructureReader::RecoverIfNeeded() {
  const CXRefTable& table = *m_file.m_xref;
  const bool hasEntries = table.GetSize() > 0;
  if (!hasEntries || !table.HasObjectZero()) {
    m_file.ReportError(PDF_E_TRAILER);
  } else if (!m_file.m_root) {
    m_file.ReportError(PDF_E_ROOT);
  }
  FreeMissingObjects();
  const bool hasRoot = DoesRootResolve(m_file);
  const bool hasPageTree = !hasRoot || DoesPageTreeResolve();
  if (hasEntries && hasRoot && hasPageTree && !m_isBroken && !m_hasLostRevision) return true;
  FreeMissingObjects();  // The catalog has been read, and may refer to what only the recovery will find.
  if (m_hasLostRevision) return m_file.RecoverXRef(RecoveryMode::Complete, RecoveredTrailer::Take);
  // The table has lost the page tree, which the scan may find where the file defines it. The table is kept for the
  // objects of object streams, which the scan does not see.
  if (!hasPageTree && !m_isBroken) return m_file.RecoverXRef(RecoveryMode::Complete, RecoveredTrailer::Ignore);
  // What the newest trailer lost to a cut is taken from the trailers that the scan finds, and the catalog that its
  // update may have written with them.
  const RecoveredTrailer trailer =
      hasRoot && !m_isNewestTrailerOpen ? RecoveredTrailer::Ignore : RecoveredTrailer::Take;
  if (!m_hasAppliedSection || !hasEntries) return m_file.RecoverXRef(RecoveryMode::Rebuild, trailer);
  // The table then holds an older revision, whose objects would load as they were before the update whose section
  // could not be read in full; the scan finds what the updates define, and their last definition wins.
  if (m_hasLostUpdate) return m_file.RecoverXRef(RecoveryMode::Complete, trailer);
  // Entries that lose the root may be none at all, such as the data of a cross-reference stream decoded otherwise
  // than they were encoded. The repairs then find no root, or a trailer whose root they cannot reach, since they give
  // no object of an object stream, and the table is built anew from the scan, as readers build it.
  if (m_file.RecoverXRef(RecoveryMode::CollectRepairs, trailer) && (hasRoot || DoesRootResolve(m_file))) return true;
  return !hasRoot && m_file.RecoverXRef(RecoveryMode::Rebuild, trailer);
}

// Those that were referred to although no section lists them.
void CStructureReader::FreeMissingObjects() {
  CXRefTable& table = *m_file.m_xref;
  for (int number = 0; number < table.GetSize(); ++number) {
    const CXRefEntry& entry = table.FindEntry(number);
    if (entry.kind == CXRefEntry::Kind::InUse && entry.first < 0) table.Delete(number);
  }
  table.UnloadAll();
}

// The catalog, read above, may refer to objects that a table which ends too soon has lost, or that it calls free; later
// references to them find them as they are resolved. Within the table, a reference read so far can only have made a
// placeholder of an entry that was free; one that an update deleted stays so.
void CStructureReader::FindObjectsLostFromTable() {
  const CXRefTable& table = *m_file.m_xref;
  for (int number = 1; number < table.GetSize(); ++number) {
    const CXRefEntry& entry = table.FindEntry(number);
    const bool isPlaceholder = entry.kind == CXRefEntry::Kind::InUse && entry.first < 0 && !entry.isDeleted;
    const bool isListed = number < m_file.m_listedObjectCount;
    if (isPlaceholder && (isListed || m_file.IsLostFromTable(number)) && m_file.RepairObject(number)) {
      m_file.ReportError(PDF_W_XREFOFF);
    }
  }
}

bool CStructureReader::DoesRootResolve(const CFile& file) {
  const CObjectPtr& root = file.m_root;
  // Root is a reference to the catalog (ISO 32000-1, 7.5.5). A trailer that damage cut within it, such as after its
  // object number, leaves a number, which leads to no catalog: the file is recovered as one whose root is lost, since
  // the catalog of an older trailer may be one that the damaged update replaced.
  if (!root.IsIndirect() && !root.IsDictionary()) return false;
  if (file.m_encrypt && file.m_xref->GetObjectStreamNumber(root.GetObjNumber()) >= 0) return true;
  return !root.IsNull();
}

// Without it the document has no pages. Objects of an encrypted file cannot be read yet.
bool CStructureReader::DoesPageTreeResolve() const {
  const CObjectPtr& root = m_file.m_root;
  return m_file.m_encrypt || !root.Has("Pages") || root["Pages"].IsDictionary();
}

void CStructureReader::OrderRevisionEnds() {
  CRevisionEnds& ends = m_file.m_revisionEnds;
  ends.Reverse();
  // The first-page section of a linearized file is no revision.
  if (ends.GetSize() >= 2 && ends[1] < ends[0]) ends.Erase(1);
}

}  // namespace PDF
