// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <ranges>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/scoped_value.h"
#include "base/trace.h"
#include "pdf/objects/crypt/security_handler.h"
#include "pdf/objects/crypt/standard_security_handler.h"
#include "pdf/objects/file.h"
#include "pdf/objects/file/object_loader.h"
#include "pdf/objects/file/object_stream.h"
#include "pdf/objects/file/structure_reader.h"
#include "pdf/objects/file/xref_table.h"
#include "pdf/objects/syntax/characters.h"
#include "pdf/objects/syntax/parser.h"
#include "pdf/objects/trace_components.h"
#include "streams/filters/flate.h"

namespace PDF {
namespace {

// What the object streams of a damaged file may decode to while the scan reads their indices.
constexpr int64_t kObjectStreamBytes = int64_t{64} << 20;
constexpr int64_t kObjectStreamBytesPerFileByte = 64;

// ISO 32000-1, 7.6.1: the Filter of an encryption dictionary names its security handler, such as those of 7.6.3 and
// 7.6.4; no stream filter bears these names.
bool IsSecurityHandlerName(std::string_view name) { return name == "Standard" || name == "Adobe.PubSec"; }

}  // namespace

// Finds the objects and trailers of a file by reading all its tokens. It has a parser of its own, because the file's
// may be in the middle of the object that needs the repair.
class CXRefRecovery {
 public:
  explicit CXRefRecovery(CFile& file) : m_file(file), m_parser(&file), m_scanner(m_parser.GetScanner()) {}

  bool Run(RecoveryMode mode, RecoveredTrailer trailer) {
    m_keepsTrailer = trailer == RecoveredTrailer::Ignore;
    m_file.m_repairXRef->Clear();
    const bool changesTable = mode != RecoveryMode::CollectRepairs;
    if (changesTable) {
      m_file.m_parsed = false;
      m_file.m_loader->DropObjectStreams();
      // What failed to load through the table as it was is read anew, and is lost only if it fails again.
      m_file.m_objectLosses.clear();
    }
    // What stands before the header is no part of the file, and its bytes may read as tokens that run over the
    // objects after it, such as a string that a parenthesis opens.
    const int64_t start = m_file.m_header.offset;
    if (mode == RecoveryMode::Rebuild) {
      m_file.m_xref->Clear();
      m_file.m_header.offset = 0;
    }
    Scan(start);
    m_cutShort = FindDefinitionCutShort();
    for (size_t index = 0; index < m_definitions.size(); ++index) {
      const Definition& definition = m_definitions[index];
      if (index == m_cutShort && IsDefinedBefore(index)) continue;
      if (changesTable) {
        Store(*m_file.m_xref, definition);
      } else if (IsBetterThanEntry(definition)) {
        Store(*m_file.m_repairXRef, definition);
      }
    }
    TakeCompressedEntries(changesTable ? *m_file.m_xref : *m_file.m_repairXRef);
    m_file.m_recoveryAwaitingKey.reset();
    if (!m_mentionsEncrypt || IsKeyKnown()) {
      TakeObjectStreamMembers(changesTable ? *m_file.m_xref : *m_file.m_repairXRef);
    } else if (!m_objectStreamCandidates.indices.empty()) {
      m_file.m_recoveryAwaitingKey = CFile::CRecoveryRequest{mode, trailer};
    }

    KeepEncryptionOutsideStreams(changesTable ? *m_file.m_xref : *m_file.m_repairXRef);
    for (CObjectPtr* entry : {&m_file.m_root, &m_file.m_encrypt, &m_file.m_info}) m_file.RebindTrailerEntry(*entry);
    const bool takesTrailer = trailer == RecoveredTrailer::Take && TakeTrailers();
    // The newest trailer, cut short, lost its Root: the update may have written a catalog of its own, which readers
    // open as the last one that the table gives, and an older trailer names the one before it.
    if (takesTrailer && m_hasLastTrailerLostRoot && (!m_mentionsEncrypt || m_file.m_encrypt)) TakeCatalog();
    // A trailer that names an encryption dictionary by what is no reference, or that the end of the file cuts short
    // where its Encrypt entry may have stood, leaves it to the one that the file defines. Not where the file tells
    // that it is in the clear and such a dictionary is left over: where an earlier trailer read whole names none, as
    // an update repeats the entries of the trailer before it (ISO 32000-1, 7.5.6), or where its stream data read in
    // the clear.
    if (takesTrailer && !m_file.m_encrypt &&
        (m_trailerNamesEncrypt ||
         (m_isLastTrailerCutShort && !m_hasWholeTrailerInTheClear && !HasStreamDataInTheClear()))) {
      TakeEncryptionOfItsOwn();
    }
    KeepEncryptionOutsideStreams(changesTable ? *m_file.m_xref : *m_file.m_repairXRef);
    if ((takesTrailer || m_keepsTrailer) && IsEncryptionLeftOver())
      ReadInTheClear(changesTable ? *m_file.m_xref : *m_file.m_repairXRef);
    if (changesTable || takesTrailer) m_file.NotifyRepaired();

    // A completed table keeps the trailer of the sections that were read, if no later one is found, and if its root
    // is now found.
    const bool needsTrailer = trailer == RecoveredTrailer::Take &&
                              (mode != RecoveryMode::Complete || !CStructureReader::DoesRootResolve(m_file));
    // A file whose only trailers are cross-reference streams has no trailer dictionary when it gives no root.
    if ((needsTrailer || takesTrailer) && !(takesTrailer && HasRoot()) && !(changesTable && TakeCatalog()) &&
        !m_file.IsRootAwaitingKey()) {
      m_file.ReportError(takesTrailer && m_hasTrailerDictionary ? PDF_E_ROOT : PDF_E_TRAILER);
      return false;
    }
    if (changesTable) m_file.m_parsed = true;
    return true;
  }

 private:
  struct Definition {
    int number;
    int generation;
    int64_t position;
  };

  struct Integer {
    int64_t value;
    int64_t position;
  };

  struct Search {
    int64_t from;
    int64_t found;
  };

  // The positions between which an update wrote its objects.
  struct Update {
    int64_t start;
    int64_t end;
  };

  // Whether the direct Length of a stream reaches its "endstream", or the end of a file that has none after it.
  enum class StreamEnd { Sound, Cut, Damaged };

  // The definitions that may be cross-reference streams or object streams, by index.
  struct Candidates {
    std::vector<size_t> indices;  // in the order of the file
    std::optional<size_t> lastCut;
  };

  // Whether the table collects repairs and the number is one that the file's table lists, which the repairs leave to
  // it.
  bool IsListedElsewhere(const CXRefTable& table, int number) const {
    const CXRefTable& fileTable = *m_file.m_xref;
    return &table != &fileTable && fileTable.FindEntry(number).kind != CXRefEntry::Kind::Free;
  }

  static void Store(CXRefTable& table, const Definition& definition) {
    table.AddEntry(definition.number, definition.generation, definition.position);
  }

  void Scan(int64_t start) {
    std::optional<Integer> number;
    std::optional<Integer> generation;
    std::optional<Integer> length;   // a direct Length of the object being read
    bool isLengthReference = false;  // its Length is an indirect object
    bool isAfterLengthKey = false;
    bool isAfterTypeKey = false;
    bool isAfterFilterKey = false;
    m_scanner.Rewind();
    m_scanner.GetInput()->Seek(start);
    while (m_scanner.NextToken()) {
      const Token type = m_scanner.GetType();
      if (type == Token::Integer) {
        number = std::exchange(generation, Integer{m_scanner.GetInteger(), m_scanner.GetTokenPosition()});
        if (std::exchange(isAfterLengthKey, false)) {
          length = generation;
          isLengthReference = false;
        } else if (length && number && number->position == length->position) {
          length.reset();
          isLengthReference = true;
        }
        continue;
      }
      isAfterLengthKey = type == Token::Name && m_scanner.GetText() == "Length";
      if (type == Token::Name && isAfterTypeKey) NoteType(m_scanner.GetText());
      isAfterTypeKey = type == Token::Name && m_scanner.GetText() == "Type";
      if (type == Token::Name && m_scanner.GetText() == "Encrypt") m_mentionsEncrypt = true;
      // ISO 32000-1, 7.6.1: the encryption dictionary tells of an encrypted file whose trailer is lost.
      if (type == Token::Name && isAfterFilterKey && IsSecurityHandlerName(m_scanner.GetText())) {
        m_mentionsEncrypt = true;
        if (m_scanner.GetText() == "Standard" && !m_definitions.empty()) m_encryptCandidate = m_definitions.size() - 1;
      }
      isAfterFilterKey = type == Token::Name && m_scanner.GetText() == "Filter";
      // Positions count from the header, and what stands before it is no part of the file.
      if (type == Token::Obj && number && number->value >= 0 && number->value <= kMaxObjectNumber &&
          number->position >= m_file.GetHeader().offset) {
        m_definitions.push_back({static_cast<int>(number->value), static_cast<int>(generation->value),
                                 number->position - m_file.GetHeader().offset});
        m_isLastDefinitionOpen = true;
      } else if (type == Token::Stream) {
        NoteStreamEnd(SkipStreamData(std::exchange(length, std::nullopt), std::exchange(isLengthReference, false)));
      } else if (type == Token::String) {
        ResumeAfterOpenString();
      } else if (type == Token::Invalid) {
        ResumeInsideBrokenHexString();
      } else if (type == Token::Trailer) {
        m_trailerPositions.push_back(m_scanner.GetTokenPosition());
      } else if (type == Token::StartXRef) {
        m_updateStarts.push_back(m_scanner.GetTokenPosition() - m_file.GetHeader().offset);
      }
      if (type == Token::Obj) {
        length.reset();
        isLengthReference = false;
      }
      if (type == Token::EndObj || type == Token::XRef || type == Token::Trailer || type == Token::StartXRef) {
        m_isLastDefinitionOpen = false;
      }
      number = generation = std::nullopt;
    }
  }

  // The object being read may be a cross-reference stream or an object stream; which ones are is decided after the
  // scan.
  void NoteType(std::string_view type) {
    Candidates* candidates = type == "XRef"      ? &m_xrefStreamCandidates
                             : type == "ObjStm"  ? &m_objectStreamCandidates
                             : type == "Catalog" ? &m_catalogCandidates
                                                 : nullptr;
    if (!candidates || m_definitions.empty()) return;
    const size_t latest = m_definitions.size() - 1;
    if (candidates->indices.empty() || candidates->indices.back() != latest) candidates->indices.push_back(latest);
  }

  // The scan sees no object inside an object stream, and only the cross-reference streams say which objects an object
  // stream holds; they are never encrypted (ISO 32000-1, 7.5.8), so they can be read before any password is known.
  // Their entries are taken wherever neither the file's table nor the scan gives an object of that number, or the scan
  // found it only before the stream, whose update moved it into an object stream, or the stream belongs to an update
  // that no "startxref" names, which is newer than the sections that were read; later streams over earlier ones as
  // later updates would, and only where the file defines the object stream they name.
  void TakeCompressedEntries(CXRefTable& table) {
    const CXRefTable& fileTable = *m_file.m_xref;
    std::unordered_set<int> taken;
    const auto isOpen = [&](int number, int64_t streamPosition) {
      if (taken.contains(number)) return true;
      const CXRefEntry& found = table.FindEntry(number);
      const bool isReplaced =
          (found.kind == CXRefEntry::Kind::InUse && (found.first < streamPosition || IsCutShortAt(found.first))) ||
          (found.kind == CXRefEntry::Kind::Compressed &&
           (IsAfterEveryStartXRef(streamPosition) || IsMemberOfOlderUpdate(found, streamPosition)));
      return !IsListedElsewhere(table, number) && (found.kind == CXRefEntry::Kind::Free || isReplaced);
    };
    const auto isDefined = [&](int number) {
      return fileTable.FindEntry(number).kind == CXRefEntry::Kind::InUse ||
             table.FindEntry(number).kind == CXRefEntry::Kind::InUse;
    };
    std::vector<CCompressedEntry> entries;
    std::vector<size_t>& candidates = m_xrefStreamCandidates.indices;
    if (m_lastDamagedXRefStream) {
      candidates.insert(std::ranges::upper_bound(candidates, *m_lastDamagedXRefStream), *m_lastDamagedXRefStream);
    }
    for (const size_t candidate : candidates) {
      const Definition& definition = m_definitions[candidate];
      const CObjectPtr stream = ReadXRefStreamAt(definition.position);
      if (!stream) {
        // One that the end of the file cuts within its dictionary has lost every entry.
        if (candidate + 1 == m_definitions.size()) NoteLostEntries(definition.position);
        continue;
      }
      m_xrefStreams.push_back(definition.position);
      // Its entries may each stand for another object, and what its update wrote is left to the scan and to the
      // indices of the object streams.
      if (std::ranges::find(m_file.m_misnumberedXRefStreams, definition.position) !=
          m_file.m_misnumberedXRefStreams.end()) {
        NoteLostEntries(definition.position);
        continue;
      }
      entries.clear();
      if (ReadCompressedEntries(stream, entries) != XRefSectionRead::Complete) NoteLostEntries(definition.position);
      for (const CCompressedEntry& entry : entries) {
        // An object stream is no member of itself (ISO 32000-1, 7.5.7); the scan has found where it stands.
        if (entry.number == entry.streamNumber) continue;
        if (!isOpen(entry.number, definition.position) || !isDefined(entry.streamNumber)) continue;
        const CXRefEntry& found = table.FindEntry(entry.number);
        if (found.kind == CXRefEntry::Kind::InUse && !m_movedDefinitions.contains(entry.number)) {
          m_movedDefinitions.emplace(entry.number,
                                     Definition{entry.number, static_cast<int>(found.second), found.first});
        }
        table.AddCompressed(entry.number, entry.streamNumber, entry.index);
        taken.insert(entry.number);
      }
    }
  }

  // Writers give both kinds a direct Length, as a cross-reference stream must have (ISO 32000-1, 7.5.8.2); that of an
  // object stream may be an indirect object, which the scan does not read. One that is wrong is not taken, since each
  // read of the stream would search for its end, except in the last one of each kind that the end of the file cuts
  // short, and in the last cross-reference stream whose Length is wrong, which may hold the last update's entries: one
  // search. The scan goes on past a stream cut short, so one definition may hold several "stream" keywords, and
  // candidates without a stream may come between two that are cut short.
  void NoteStreamEnd(StreamEnd end) {
    for (Candidates* candidates : {&m_xrefStreamCandidates, &m_objectStreamCandidates}) {
      std::vector<size_t>& indices = candidates->indices;
      if (indices.empty() || indices.back() + 1 != m_definitions.size()) continue;
      const size_t latest = indices.back();
      if (end == StreamEnd::Damaged) {
        if (candidates == &m_xrefStreamCandidates) m_lastDamagedXRefStream = latest;
        indices.pop_back();
        if (candidates->lastCut == latest) candidates->lastCut.reset();
      } else if (end == StreamEnd::Cut) {
        const std::optional<size_t> earlier = std::exchange(candidates->lastCut, latest);
        if (earlier && *earlier != latest) {
          const auto found = std::ranges::lower_bound(indices, *earlier);
          if (found != indices.end() && *found == *earlier) indices.erase(found);
        }
      }
    }
  }

  // An entry that places the member in this stream at an index that holds another, in an object that is no object
  // stream or that the file lacks, or outside streams where no definition of it begins, such as one of a
  // cross-reference stream decoded otherwise than it was encoded, can never be read, and gives way to the stream's own
  // index. So does a definition outside streams, or in another object stream, before a stream
  // that an update wrote whose cross-reference stream lost entries: the update moved the member into the stream, and
  // the entry that says so may be among those lost.
  bool IsOpenToMember(const CXRefTable& table, const CXRefEntry& entry, const Definition& stream,
                      const std::vector<int>& members, int number, const std::unordered_set<int64_t>& objectStreams) {
    if (entry.kind == CXRefEntry::Kind::Free) return true;
    if (entry.kind == CXRefEntry::Kind::InUse)
      return IsMovedIntoStream(entry.first, stream) || IsCutShortAt(entry.first) ||
             (entry.first >= 0 && !BeginsDefinition(entry.first, number));
    if (entry.first != stream.number) {
      // A member of an object stream is no stream (ISO 32000-1, 7.5.7), so it holds no object; a holder that the
      // file's table gives so, or lacks, may stand where the repairs find it, and then holds its members.
      const int holderNumber = static_cast<int>(entry.first);
      const CXRefEntry* holder = &m_file.m_xref->FindEntry(holderNumber);
      if (holder->kind != CXRefEntry::Kind::InUse) holder = &table.FindEntry(holderNumber);
      if (holder->kind != CXRefEntry::Kind::InUse) return true;
      return !objectStreams.contains(holder->first) || IsMovedIntoStream(holder->first, stream);
    }
    return entry.second >= members.size() || members[entry.second] != number;
  }

  // The definition of an object stream that the file's table keeps, or that the repairs take where the file's table
  // lacks the stream, as one whose cross-reference stream lost the entries after a flaw in its data lacks it; or, where
  // the trailer of the sections read stands, that the file's table places where it does not stand, at another position
  // or in an object stream, which holds no stream (ISO 32000-1, 7.5.7), as a cross-reference stream cut short after a
  // wrong entry of the stream does. A table that lost its root may hold nothing but garbled
  // entries, and is built anew where the repairs find no root.
  CObjectPtr ReadObjectStream(const CXRefTable& table, const Definition& definition) {
    const CXRefTable& fileTable = *m_file.m_xref;
    const CXRefEntry& entry = fileTable.FindEntry(definition.number);
    if (entry.kind == CXRefEntry::Kind::InUse && entry.first == definition.position)
      return m_file.GetObject(definition.number, definition.generation);
    const CXRefEntry& repaired = table.FindEntry(definition.number);
    const bool isReplaced = entry.kind == CXRefEntry::Kind::Free || m_keepsTrailer;
    if (&table == &fileTable || !isReplaced || repaired.kind != CXRefEntry::Kind::InUse ||
        repaired.first != definition.position) {
      return nullptr;
    }
    return m_parser.ReadIndirectObject(
        ZEB::MakeObject<CIndirectObject>(CIndirectObject::kUnknownGeneration, &m_file, definition.position));
  }

  // An object stream whose cross-reference stream is lost too still lists its members. They come after every other
  // entry, later streams over earlier ones, and only from the definition of the stream that the file's table keeps,
  // or that the repairs take for one that it lacks; the repairs take those of numbers that the file's table lacks. The
  // data of an encrypted file cannot be read before its password is known. What the streams decode to is bounded by the
  // size of the file, so that streams that expand without end do not each take the time of the largest.
  void TakeObjectStreamMembers(CXRefTable& table) {
    const CXRefTable& fileTable = *m_file.m_xref;
    std::unordered_set<int> taken;
    const int64_t budget = kObjectStreamBytesPerFileByte * m_scanner.GetInput()->GetLength() + kObjectStreamBytes;
    int64_t decoded = 0;
    std::unordered_set<int64_t> objectStreams;  // positions
    for (const size_t candidate : m_objectStreamCandidates.indices)
      objectStreams.insert(m_definitions[candidate].position);
    std::unordered_map<int, std::vector<int>> membersOfStreams;
    std::vector<int> readStreams;  // in the order of the file
    bool isEveryStreamRead = true;
    for (const size_t candidate : m_objectStreamCandidates.indices) {
      if (decoded > budget) {
        isEveryStreamRead = false;
        break;
      }
      const Definition& definition = m_definitions[candidate];
      const CObjectPtr object = ReadObjectStream(table, definition);
      if (!object.IsStream() || !object["Type"].EqualsName("ObjStm")) continue;
      const auto stream = ZEB::MakeObject<CObjectStream>(object);
      if (!stream->Load()) continue;
      decoded += static_cast<int64_t>(stream->GetDataSize());
      const std::vector<int>& members = membersOfStreams[definition.number] = stream->GetMemberNumbers();
      readStreams.push_back(definition.number);
      for (int index = 0; index < std::ssize(members); ++index) {
        const int number = members[index];
        if (number < 0 || IsListedElsewhere(table, number) ||
            (!IsOpenToMember(table, table.FindEntry(number), definition, members, number, objectStreams) &&
             !taken.contains(number)))
          continue;
        table.AddCompressed(number, definition.number, index);
        taken.insert(number);
        m_members.push_back({number, 0, definition.position});
      }
    }
    // An update moves an object into an object stream that lists it; an entry that places an object which the file
    // defines outside streams where a stream holds another, such as one of a cross-reference stream decoded otherwise
    // than it was encoded, can never be read, and gives way to that definition.
    for (const auto& [number, moved] : m_movedDefinitions) {
      const CXRefEntry& entry = table.FindEntry(number);
      if (entry.kind != CXRefEntry::Kind::Compressed) continue;
      const auto stream = membersOfStreams.find(static_cast<int>(entry.first));
      if (stream == membersOfStreams.end()) continue;
      const std::vector<int>& members = stream->second;
      if (entry.second >= members.size() || members[entry.second] != number) Store(table, moved);
    }
    if (&table != &fileTable && isEveryStreamRead) TakeMisplacedMembers(table, readStreams, membersOfStreams);
  }

  // The repairs also take the members that the file's table places where no object stands: in an object stream past
  // its last member or at an index that holds another, in an object that is no object stream that was read, or at a
  // position where no definition of theirs begins and the scan found none elsewhere. Later streams over earlier ones.
  void TakeMisplacedMembers(CXRefTable& table, const std::vector<int>& readStreams,
                            const std::unordered_map<int, std::vector<int>>& membersOfStreams) {
    const CXRefTable& fileTable = *m_file.m_xref;
    const auto isReadable = [&](const CXRefEntry& entry, int number) {
      if (entry.kind == CXRefEntry::Kind::InUse) {
        return entry.first < 0 || table.FindEntry(number).kind == CXRefEntry::Kind::InUse ||
               BeginsDefinition(entry.first, number);
      }
      const auto holder = membersOfStreams.find(static_cast<int>(entry.first));
      return holder != membersOfStreams.end() && entry.second < holder->second.size() &&
             holder->second[entry.second] == number;
    };
    std::unordered_set<int> taken;
    for (const int streamNumber : readStreams) {
      const std::vector<int>& members = membersOfStreams.at(streamNumber);
      for (int index = 0; index < std::ssize(members); ++index) {
        const int number = members[index];
        if (number < 0) continue;
        const CXRefEntry& entry = fileTable.FindEntry(number);
        if (entry.kind == CXRefEntry::Kind::Free || (!taken.contains(number) && isReadable(entry, number))) continue;
        table.AddCompressed(number, streamNumber, index);
        taken.insert(number);
      }
    }
  }

  // An update writes its objects after the "startxref" of the revision before it, and its section after them; a hybrid
  // revision's XRefStm comes before its table.
  void NoteLostEntries(int64_t sectionPosition) {
    const auto start = std::ranges::lower_bound(m_updateStarts, sectionPosition);
    m_updatesThatLostEntries.push_back({start == m_updateStarts.begin() ? 0 : *std::prev(start), sectionPosition});
  }

  // Whether the stream is the cross-reference stream of a hybrid update that the table's XRefStm misses, written
  // between the "startxref" before it and its table, and the entry places the object in an object stream that a
  // revision before that update wrote. The stream's entry is then the update's.
  bool IsMemberOfOlderUpdate(const CXRefEntry& found, int64_t streamPosition) const {
    const auto start = std::ranges::lower_bound(m_updateStarts, streamPosition);
    const int64_t updateStart = start == m_updateStarts.begin() ? 0 : *std::prev(start);
    const bool isOfUpdate = std::ranges::any_of(m_file.m_tablesWithoutHybridPart, [&](int64_t table) {
      return streamPosition < table && (start == m_updateStarts.end() || table < *start);
    });
    const CXRefEntry& holder = m_file.m_xref->FindEntry(static_cast<int>(found.first));
    return isOfUpdate && holder.kind == CXRefEntry::Kind::InUse && holder.first < updateStart;
  }

  // A revision that no "startxref" names is newer than every section that the file's table was read from.
  bool IsAfterEveryStartXRef(int64_t position) const {
    return !m_updateStarts.empty() && position > m_updateStarts.back();
  }

  // Whether what stands at the position was moved into the stream by an update that lost entries.
  bool IsMovedIntoStream(int64_t position, const Definition& stream) const {
    return position < stream.position && std::ranges::any_of(m_updatesThatLostEntries, [&](const Update& update) {
             return update.start < stream.position && stream.position < update.end;
           });
  }

  // Empty unless a cross-reference stream stands there. Its references are bound to the table as it is at the time.
  CObjectPtr ReadXRefStreamAt(int64_t position) {
    const CObjectPtr stream = m_parser.ReadIndirectObject(
        ZEB::MakeObject<CIndirectObject>(CIndirectObject::kUnknownGeneration, &m_file, position));
    return stream.IsStream() && stream["Type"].EqualsName("XRef") ? stream : nullptr;
  }

  // A stream whose direct Length reaches "endstream" is sound, and what its data holds, such as the objects of an
  // embedded file, is no part of the file.
  // A stream that no "endstream" follows has lost its end, or was cut short: the scan goes on at the "endobj" after
  // its data, rather than skipping all that follows it.
  // Where the data that a direct Length gives is followed by "endobj", or by the next object where that is lost too,
  // the stream lost its "endstream" alone, and the objects up to the next "endstream" are still scanned, as they are
  // after an "endobj" before that "endstream" that ends the object. Without any, the data that the Length gives is
  // not scanned, and data that the end of the file cuts short holds nothing of the file.
  // A Length given as an indirect object (ISO 32000-1, 7.3.8.2), as an object stream may have one, is not read here:
  // data that reach the first "endstream" without an "endobj" before it are sound.
  StreamEnd SkipStreamData(const std::optional<Integer>& length, bool isLengthReference) {
    const ZEB::CObjectPtr<ZEB::CBufferedInputStream>& input = m_scanner.GetInput();
    const int64_t data = m_scanner.SkipStreamEOL();
    const int64_t end = FindEndstream(data);
    const int64_t size = end == CScanner::kNotFound ? input->GetLength() - data : end - data;
    const bool hasLength = length && length->value >= 0 && length->value < size;
    if (length && length->value >= 0 && length->value < input->GetLength() - data &&
        IsKeywordAt(data + length->value, Token::EndStream)) {
      input->Seek(data + length->value);
      return StreamEnd::Sound;
    }
    const bool isCut = end == CScanner::kNotFound && length && length->value >= 0;
    if (hasLength && (IsKeywordAt(data + length->value, Token::EndObj) || IsNextObjectAt(data + length->value, end))) {
      input->Seek(data + length->value);
    } else if (end != CScanner::kNotFound) {
      input->Seek(data);
      const int64_t objectEnd = m_scanner.FindObjectEnd(end);
      input->Seek(objectEnd == CScanner::kNotFound ? end : objectEnd);
      if (objectEnd == CScanner::kNotFound && isLengthReference) return StreamEnd::Sound;
    } else if (length && length->value >= size) {
      m_scanner.SeekEnd();
    } else {
      ResumeAtEndObj(hasLength ? data + length->value : data);
    }
    return isCut ? StreamEnd::Cut : StreamEnd::Damaged;
  }

  // The first "endstream" from the position on. A search that found none, or found one beyond the position, holds
  // for every later search up to it, so that many streams that lost their end do not each read the file to its end.
  int64_t FindEndstream(int64_t from) {
    const bool isKnown = m_endstreamSearch && m_endstreamSearch->from <= from &&
                         (m_endstreamSearch->found == CScanner::kNotFound || from <= m_endstreamSearch->found);
    if (!isKnown) m_endstreamSearch = Search{from, m_scanner.FindEndstream()};
    return m_endstreamSearch->found;
  }

  // Looks at the bytes alone, since a token there might be a string that runs far.
  bool IsKeywordAt(int64_t position, Token type) {
    const ZEB::CObjectPtr<ZEB::CBufferedInputStream>& input = m_scanner.GetInput();
    const std::string_view keyword = GetKeyword(type);
    if (!input->Seek(position)) return false;
    while (IsWhitespace(input->PeekChar())) input->GetChar();
    for (const char c : keyword) {
      if (input->GetChar() != static_cast<unsigned char>(c)) return false;
    }
    return !IsRegular(input->PeekChar());
  }

  // Whether the next object or the file's structure stands at the position and the endstream found after it, if any,
  // belongs to a stream further on.
  bool IsNextObjectAt(int64_t position, int64_t endstream) {
    return m_scanner.GetInput()->Seek(position) && m_scanner.IsObjectBoundaryAhead() &&
           (endstream == CScanner::kNotFound ||
            (m_scanner.GetInput()->Seek(position) && m_scanner.IsStreamBefore(endstream)));
  }

  // A literal string that runs to the end of the file, having lost its closing parenthesis, leaves the scan at the
  // "endobj" after its start, as a stream that lost its end does, as long as such strings have read no more than the
  // file's size in all: each reads to the end. One that ends before the end of the file may hold the end of its object.
  void ResumeAfterOpenString() {
    const ZEB::CObjectPtr<ZEB::CBufferedInputStream>& input = m_scanner.GetInput();
    const int64_t start = m_scanner.GetTokenPosition();
    const int64_t end = input->Tell();
    if (input->PeekChar() >= 0) {
      ResumeAtObjectEndWithin(start, end);
      return;
    }
    if (!input->Seek(start)) return;
    m_openStringBytes += end - start;
    if (input->PeekChar() == '(' && m_openStringBytes <= end) {
      ResumeAtEndObj(start);
    } else {
      input->Seek(end);
    }
  }

  // A literal string that holds the end of its object and the next object, the file's structure or the end of the
  // file, as when damage opened a parenthesis that the object never closes, is taken to have lost its ")" there, with
  // the same bound on the bytes that such strings read again.
  void ResumeAtObjectEndWithin(int64_t start, int64_t end) {
    const ZEB::CObjectPtr<ZEB::CBufferedInputStream>& input = m_scanner.GetInput();
    if (!input->Seek(start) || input->PeekChar() != '(' || m_openStringBytes + (end - start) > end) {
      input->Seek(end);
      return;
    }
    const int64_t found = m_scanner.FindObjectEnd(end);
    if (found == CScanner::kNotFound || !input->Seek(found)) {
      input->Seek(end);
      return;
    }
    m_openStringBytes += end - start;
  }

  // A "<" followed by a byte that is no hex digit, as in a garbled table row, opens no string: the scanner skips up to
  // the next ">", which may be the end of the trailer's ID, and with it the trailer. The scan goes on after the "<",
  // as long as what such skips passed over adds up to no more than the file's size, so that many of them before a far
  // ">" do not each read up to it.
  void ResumeInsideBrokenHexString() {
    const ZEB::CObjectPtr<ZEB::CBufferedInputStream>& input = m_scanner.GetInput();
    const int64_t start = m_scanner.GetTokenPosition();
    const int64_t end = input->Tell();
    if (end - start < 2 || !input->Seek(start)) return;
    if (input->PeekChar() != '<' || m_brokenHexStringBytes + (end - start) > end || !input->Seek(start + 1)) {
      input->Seek(end);
      return;
    }
    m_brokenHexStringBytes += end - start;
  }

  // Leaves the input at the end when there is none.
  void ResumeAtEndObj(int64_t from) {
    if (!m_scanner.GetInput()->Seek(from) || m_scanner.FindForward(GetKeyword(Token::EndObj)) == CScanner::kNotFound) {
      m_scanner.SeekEnd();
    }
  }

  // The last definition, where the end of the file comes within its value: a dictionary or array left open, stream
  // data without their end, or no value at all. It gives way to an earlier definition of the same number, outside
  // streams or in an object stream, since an update cut off within an object, such as a page, would otherwise lose
  // what the object held before, such as its contents. One that holds its whole value, if not its "endobj", is the
  // update's. What the reading reports is left to the loads of the object that the table gives.
  std::optional<size_t> FindDefinitionCutShort() {
    if (!m_isLastDefinitionOpen || m_definitions.empty()) return std::nullopt;
    const auto object =
        ZEB::MakeObject<CIndirectObject>(CIndirectObject::kUnknownGeneration, &m_file, m_definitions.back().position);
    ZEB::IErrorContext* const context = m_parser.GetParentContext();
    m_parser.SetParentContext(nullptr);
    const ZEB::CScopeExit restore([&] { m_parser.SetParentContext(context); });
    const CObjectPtr read = m_parser.ReadIndirectObject(object);
    const bool isCut =
        !read || !object->IsLoaded() || m_parser.IsCutShort() || object->GetReadError() == PDF_E_ENDSTREAM;
    return isCut ? std::optional(m_definitions.size() - 1) : std::nullopt;
  }

  bool IsDefinedBefore(size_t index) const {
    const int number = m_definitions[index].number;
    return std::ranges::any_of(m_definitions | std::views::take(index),
                               [number](const Definition& earlier) { return earlier.number == number; });
  }

  bool IsCutShortAt(int64_t position) const { return m_cutShort && m_definitions[*m_cutShort].position == position; }

  // An entry at position 0 is tried by loading the object. A load that fails there, while the repairs are still being
  // collected, is not remembered for an object outside streams, so that the load after the scan takes the repair. One
  // that succeeds is read again when it is used: the references in it were resolved before the repairs were complete,
  // and those to objects that only the repairs find, such as the pages that an update's page tree in an object stream
  // keeps from older revisions, would stay null.
  bool IsBetterThanEntry(const Definition& definition) {
    const CObjectPtr object = m_file.GetObject(definition.number, definition.generation);
    if (!object) return true;
    if (object.Tell() == definition.position) return false;
    if (object.Tell() > 0) return !BeginsDefinition(object.Tell(), definition.number);
    if (object.GetValueObject()) {
      object.Unload();
      return false;
    }
    if (m_file.m_xref->FindEntry(definition.number).kind == CXRefEntry::Kind::InUse) object.Unload();
    return true;
  }

  bool BeginsDefinition(int64_t position, int number) {
    const auto nextIs = [this](Token type) { return m_scanner.NextToken() && m_scanner.GetType() == type; };
    const std::optional<int64_t> absolute = ZEB::OffsetPosition(m_file.GetHeader().offset, position);
    return absolute && m_scanner.GetInput()->Seek(*absolute) && nextIs(Token::Integer) &&
           m_scanner.GetInteger() == number && nextIs(Token::Integer) && nextIs(Token::Obj);
  }

  // Only now, since the first trailer of a linearized file precedes the objects that it refers to. The dictionaries of
  // cross-reference streams count as trailers (ISO 32000-1, 7.5.8.2) in their place in the file, and then the root must
  // be one that the file defines. A "trailer" keyword that the damage left without its dictionary gives none, and
  // replaces nothing of what an earlier one gave. Whether any trailer was taken.
  bool TakeTrailers() {
    bool isTaken = false;
    const int64_t offset = m_file.GetHeader().offset;
    auto stream = m_xrefStreams.begin();
    for (auto keyword = m_trailerPositions.begin();
         keyword != m_trailerPositions.end() || stream != m_xrefStreams.end();) {
      const bool isStream =
          stream != m_xrefStreams.end() && (keyword == m_trailerPositions.end() || *stream + offset < *keyword);
      CObjectPtr trailer;
      bool isCutShort = false;
      if (isStream) {
        trailer = ReadXRefStreamAt(*stream++);
      } else if (const int64_t position = *keyword++; m_scanner.GetInput()->Seek(position) && m_scanner.NextToken() &&
                                                      m_scanner.NextToken() &&
                                                      m_scanner.GetType() == Token::DictionaryBegin) {
        trailer = m_parser.ParseTrailerDictionary();
        isCutShort = m_parser.IsCutShort();
      }
      if (!trailer) continue;
      m_hasLastTrailerLostRoot = !isStream && m_parser.IsTrailerOpen() && !trailer["Root"].IsIndirect();
      m_isLastTrailerCutShort = isCutShort;
      m_hasWholeTrailerInTheClear = m_hasWholeTrailerInTheClear ||
                                    (!isCutShort && (isStream || !m_parser.IsTrailerOpen()) && !trailer.Has("Encrypt"));
      m_hasTrailerDictionary = m_hasTrailerDictionary || !isStream;
      isTaken = true;
      m_file.m_trailer = trailer.Resolve();
      // Root is a reference, and Encrypt and Info dictionaries (ISO 32000-1, 7.5.5); a trailer that the end of the
      // file cuts within one, which leaves its number alone, gives none of them. A dictionary that such a trailer
      // gives in place may have lost its later entries, and an update's trailer repeats the entries of the one before
      // it (7.5.6), so an earlier trailer's stands.
      const auto take = [isCutShort](CObjectPtr& entry, const CObjectPtr& dictionary) {
        if (dictionary.IsIndirect() || (dictionary.IsDictionary() && !(isCutShort && entry))) entry = dictionary;
      };
      if (trailer["Root"].IsIndirect()) m_file.m_root = trailer["Root"];
      take(m_file.m_encrypt, trailer["Encrypt"]);
      m_trailerNamesEncrypt = m_trailerNamesEncrypt || trailer.Has("Encrypt");
      take(m_file.m_info, trailer["Info"]);
      if (const CObjectPtr id = trailer["ID"]; id.IsArray() && id.GetSize() == 2) {
        m_file.m_fileId = {id[0].GetStringValue(), id[1].GetStringValue()};
      }
    }
    return isTaken;
  }

  // ISO 32000-1, 7.5.7: the encryption dictionary is never a member of an object stream, whose data it decrypts. An
  // entry that places it in one, as that of a cross-reference stream read for other numbers than it was written for
  // does, gives way to its last definition outside streams, in the file's table too, before anything loads it.
  void KeepEncryptionOutsideStreams(CXRefTable& table) {
    if (!m_file.m_encrypt.IsIndirect()) return;
    const int number = m_file.m_encrypt.GetObjNumber();
    const auto found = std::ranges::find(m_definitions | std::views::reverse, number, &Definition::number);
    if (found == m_definitions.rend()) return;
    for (CXRefTable* entries : {m_file.m_xref.get(), &table}) {
      if (entries->FindEntry(number).kind == CXRefEntry::Kind::Compressed) Store(*entries, *found);
    }
  }

  // ISO 32000-1, 7.6.1: a file is encrypted where its trailer names an encryption dictionary. Where the trailers that
  // the scan found name none, a security handler's name or an Encrypt key elsewhere in the file is left over from an
  // earlier state, and no password will give a key for the object streams.
  bool IsEncryptionLeftOver() const {
    const CObjectPtr& trailer = m_file.m_trailer;
    return m_mentionsEncrypt && !m_trailerNamesEncrypt && trailer.IsDictionary() && !trailer.Has("Encrypt") &&
           !m_file.m_encrypt.Resolve().IsDictionary();
  }

  void ReadInTheClear(CXRefTable& table) {
    m_mentionsEncrypt = false;
    if (!std::exchange(m_file.m_recoveryAwaitingKey, std::nullopt)) return;
    TakeObjectStreamMembers(table);
    for (CObjectPtr* entry : {&m_file.m_root, &m_file.m_info}) m_file.RebindTrailerEntry(*entry);
  }

  // The object streams of an encrypted file can be read once its password has given the key, as when an object fails
  // to load after the file was opened.
  bool IsKeyKnown() const {
    const CSecurityHandler* handler = m_file.GetSecurityHandler();
    return handler && handler->IsReady();
  }

  // ISO 32000-1, 7.7.2: the catalog is the dictionary of Type Catalog. A file that lost every trailer that names it,
  // such as one whose end is cut off, still defines it, outside streams or in an object stream, and readers open it
  // through the last one that the table now gives, as the latest update wrote it: the last with a page tree, else the
  // last. Not where a trailer that is lost gave the key of an encrypted file. Where no trailer names one, an
  // encryption dictionary whose key needs the file identifier, or an Encrypt key, leaves the file either encrypted
  // past any password or in the clear with a leftover of an earlier state: an object stream that reads in the clear
  // tells the latter, as every stream of an encrypted file decodes to noise.
  bool TakeCatalog() {
    if (m_mentionsEncrypt && !m_file.m_encrypt && !TakeEncryptionOfItsOwn()) {
      if (!m_file.m_recoveryAwaitingKey) return false;
      ReadInTheClear(*m_file.m_xref);
      if (m_members.empty()) return false;
    }
    std::vector<Definition> places;
    for (const size_t candidate : m_catalogCandidates.indices) places.push_back(m_definitions[candidate]);
    places.insert(places.end(), m_members.begin(), m_members.end());
    std::ranges::stable_sort(places, {}, &Definition::position);
    CObjectPtr found;
    for (auto place = places.rbegin(); place != places.rend(); ++place) {
      if (!IsGivenByTable(*place)) continue;
      CObjectPtr catalog = m_file.GetObject(place->number, place->generation);
      if (!catalog["Type"].EqualsName("Catalog")) continue;
      const bool hasPageTree = catalog["Pages"].IsDictionary();
      if (hasPageTree || !found) found = std::move(catalog);
      if (hasPageTree) break;
    }
    if (!found) return false;
    m_file.m_root = std::move(found);
    return true;
  }

  // ISO 32000-2, 7.6.4.3.3: the key of the standard security handler of revision 5 and 6 does not depend on the file
  // identifier, so the last encryption dictionary that the file defines gives it without the trailer; the key of the
  // earlier revisions (7.6.4.3.2) is lost with the ID, unless a trailer that lost its Encrypt entry, such as one that
  // the end of the file cuts within or before the entry, kept the ID.
  bool TakeEncryptionOfItsOwn() {
    constexpr int kIdentifierFreeVersion = 5;
    if (!m_encryptCandidate) return false;
    const Definition& place = m_definitions[*m_encryptCandidate];
    if (!IsGivenByTable(place)) return false;
    CObjectPtr encrypt = m_file.GetObject(place.number, place.generation);
    const bool isKeyKnowable = encrypt["V"].GetIntegerValue() == kIdentifierFreeVersion || !m_file.m_fileId[0].empty();
    if (!encrypt["Filter"].EqualsName("Standard") || !isKeyKnowable) return false;
    m_file.m_encrypt = std::move(encrypt);
    return true;
  }

  // ISO 32000-1, 7.6.2: the standard security handler encrypts the data of every stream but those of cross-reference
  // streams and, with crypt filters (7.6.5), such as metadata or embedded files, which are not tried. Of a few of the
  // last streams outside object streams that the table gives, whether one holds Flate data that decode whole in the
  // clear, or give a good part of a megabyte, or unfiltered data that are text, such as a content stream, which noise
  // never is, as the data of the ASCII filters always are. Unfiltered data that are no text, such as the samples of an
  // image, tell nothing, and leave the Flate data their tries. Where the encryption dictionary's crypt filters leave
  // streams in the clear, no stream tells.
  bool HasStreamDataInTheClear() {
    constexpr size_t kStreamsTried = 4;
    if (m_encryptCandidate) {
      const Definition& place = m_definitions[*m_encryptCandidate];
      if (CStandardSecurityHandler::LeavesStreamsInTheClear(m_file.GetObject(place.number, place.generation))) {
        return false;
      }
    }
    size_t flateTried = 0;
    size_t textTried = 0;
    for (auto place = m_definitions.rbegin();
         place != m_definitions.rend() && (flateTried < kStreamsTried || textTried < kStreamsTried); ++place) {
      const CXRefEntry& entry = m_file.m_xref->FindEntry(place->number);
      if (entry.kind != CXRefEntry::Kind::InUse || entry.first != place->position) continue;
      const CObjectPtr object = m_file.GetObject(place->number, place->generation);
      const CObjectPtr type = object["Type"];
      // The first filter of a chain, named alone or as the first of an array, decodes the data as they stand.
      const CObjectPtr filter = object["Filter"];
      const CObjectPtr first = filter.IsArray() ? filter[0] : filter;
      const bool isFlate = first.EqualsName("FlateDecode");
      const bool isText = !object.Has("Filter") || (filter.IsArray() && filter.GetSize() == 0) ||
                          first.EqualsName("ASCIIHexDecode") || first.EqualsName("ASCII85Decode");
      if (!object.IsStream() || !(isFlate || isText) || type.EqualsName("XRef") || type.EqualsName("Metadata") ||
          type.EqualsName("EmbeddedFile")) {
        continue;
      }
      size_t& tried = isFlate ? flateTried : textTried;
      if (tried == kStreamsTried) continue;
      ++tried;
      const bool isInTheClear = isFlate ? DoesFlateDataDecode(object) : IsText(object);
      object.Unload();
      if (isInTheClear) return true;
    }
    return false;
  }

  static bool DoesFlateDataDecode(const CObjectPtr& stream) {
    constexpr size_t kBytesThatTell = size_t{1} << 20;
    ZEB::CFlateDecodeFilter inflate(stream.GetRawStream(), nullptr, ZEB::FlateFormat::Zlib, ZEB::FlateIntegrity::Whole);
    std::array<uint8_t, 4096> buffer;
    size_t decoded = 0;
    size_t count = 0;
    while (decoded < kBytesThatTell && (count = inflate.ReadSome(buffer)) != 0 && count != ZEB::kReadFailed)
      decoded += count;
    return count != ZEB::kReadFailed && decoded != 0;
  }

  // Printable ASCII and white space over the first bytes of the data, of which there are enough that noise, whose bytes
  // are each text with a chance of less than one half, never passes.
  static bool IsText(const CObjectPtr& stream) {
    constexpr size_t kBytesThatTell = 32;
    const ZEB::CStreamPtr data = stream.GetRawStream();
    std::array<uint8_t, kBytesThatTell> buffer;
    const size_t count = data ? data->ReadBlock(buffer) : 0;
    return count == buffer.size() &&
           std::ranges::all_of(buffer, [](uint8_t c) { return (c >= 0x20 && c < 0x7F) || IsWhitespace(c); });
  }

  // Whether the table places the object at the definition, or in the object stream defined there.
  bool IsGivenByTable(const Definition& place) const {
    const CXRefEntry& entry = m_file.m_xref->FindEntry(place.number);
    if (entry.kind == CXRefEntry::Kind::InUse) return entry.first == place.position;
    if (entry.kind != CXRefEntry::Kind::Compressed) return false;
    const CXRefEntry& stream = m_file.m_xref->FindEntry(static_cast<int>(entry.first));
    return stream.kind == CXRefEntry::Kind::InUse && stream.first == place.position;
  }

  bool HasRoot() const {
    const int number = m_file.m_root.GetObjNumber();
    return number >= 1 && number < m_file.GetObjectCount() &&
           (m_xrefStreams.empty() || m_file.m_xref->FindEntry(number).kind != CXRefEntry::Kind::Free);
  }

  CFile& m_file;
  CParser m_parser;
  CScanner& m_scanner;
  std::vector<Definition> m_definitions;
  std::vector<int64_t> m_trailerPositions;
  std::vector<int64_t> m_updateStarts;  // of the "startxref" keywords, which end the revisions
  Candidates m_xrefStreamCandidates;
  Candidates m_objectStreamCandidates;
  Candidates m_catalogCandidates;
  std::vector<Definition> m_members;  // of object streams that the table now gives, at the positions of their streams
  bool m_mentionsEncrypt = false;
  bool m_trailerNamesEncrypt = false;
  std::optional<size_t> m_encryptCandidate;  // the definition of the last standard security handler's dictionary
  bool m_keepsTrailer = false;               // that of the sections read, whose root resolved
  bool m_isLastDefinitionOpen = false;       // with no "endobj", nor the file's structure, after it
  std::optional<size_t> m_cutShort;          // the index of the definition that the end of the file cuts short
  std::optional<size_t> m_lastDamagedXRefStream;
  bool m_hasTrailerDictionary = false;                     // one that a "trailer" keyword gives
  bool m_hasLastTrailerLostRoot = false;                   // which was cut short before its end
  bool m_isLastTrailerCutShort = false;                    // by the end of the file
  bool m_hasWholeTrailerInTheClear = false;                // one read to its end that names no Encrypt
  std::vector<int64_t> m_xrefStreams;                      // positions, as the table gives them
  std::unordered_map<int, Definition> m_movedDefinitions;  // those that entries of object streams replaced
  std::vector<Update> m_updatesThatLostEntries;
  std::optional<Search> m_endstreamSearch;
  int64_t m_openStringBytes = 0;       // that the scan read again after literal strings that lost their ")"
  int64_t m_brokenHexStringBytes = 0;  // that the scan read again after a "<" that opened no string
};

bool CFile::RecoverXRef(RecoveryMode mode, RecoveredTrailer trailer) {
  if (!IsOpen()) return false;
  ZEB::TraceError(kFileComponent, "Recover XRef table.");
  m_recoveryDone = true;
  return CXRefRecovery(*this).Run(mode, trailer);
}

// An update that deleted an object leaves its older definition in the file, where a scan finds it; the deletion holds.
bool CFile::RepairObject(int number) {
  if (m_xref->FindEntry(number).isDeleted) return false;
  if (!m_recoveryDone) RecoverXRef(RecoveryMode::CollectRepairs, RecoveredTrailer::Ignore);
  const CXRefEntry& found = m_repairXRef->FindEntry(number);
  const CXRefEntry::Kind kind = found.kind;
  const int64_t first = found.first;
  const uint32_t second = found.second;
  if (kind == CXRefEntry::Kind::InUse) {
    m_xref->AddEntry(number, second, first);
  } else if (kind == CXRefEntry::Kind::Compressed) {
    // The scan takes such an entry only where it also found the object stream.
    const int stream = static_cast<int>(first);
    if (m_xref->FindEntry(stream).kind != CXRefEntry::Kind::InUse && !RepairObject(stream)) return false;
    m_xref->AddCompressed(number, stream, second);
  } else {
    return false;
  }
  m_repairXRef->Delete(number);
  NotifyRepaired();
  return true;
}

}  // namespace PDF
