// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/file/object_loader.h"

#include <algorithm>
#include <array>
#include <optional>

#include "base/trace.h"
#include "base/walk_guards.h"
#include "pdf/objects/file.h"
#include "pdf/objects/file/file_writer.h"
#include "pdf/objects/file/xref_table.h"
#include "pdf/objects/syntax/parser.h"
#include "pdf/objects/trace_components.h"

namespace PDF {
namespace {

// One load leads to another through Length, the entries of an object stream, or a value that is a reference.
constexpr int kMaxLoadDepth = CIndirectObject::kMaxReferenceChain;

constexpr size_t kRecentValues = 2048;
constexpr size_t kMinObjectStreams = 4;
constexpr size_t kObjectStreamBudget = size_t{16} << 20;

// Restores the token of the file's parser on leaving, where an outer load goes on from it.
class CResumedToken {
 public:
  CResumedToken(CScanner& scanner, bool isInterrupted) : m_scanner(scanner) {
    if (isInterrupted) m_token = scanner.GetToken();
  }
  CResumedToken(const CResumedToken&) = delete;
  CResumedToken& operator=(const CResumedToken&) = delete;
  ~CResumedToken() {
    if (m_token) m_scanner.SetToken(*m_token);
  }

 private:
  CScanner& m_scanner;
  std::optional<CSavedToken> m_token;
};

}  // namespace

bool CObjectLoader::Load(CIndirectObject& object) {
  const ZEB::CDepthGuard depth(m_depth, kMaxLoadDepth);
  if (!depth || object.GetObjNumber() < 1 || object.GetGenNumber() < 0) {
    m_file.ReportError(PDF_W_XREFOFF);
    return false;
  }
  if (!Read(object)) {
    const int number = object.GetObjNumber();
    // An object stream's own index may list a member that its entry places where it cannot be read. That is known
    // only from the complete table: while the file is being opened, such a failure tells that the table needs
    // rebuilding.
    const bool isRepairable = m_file.GetXRefTable().GetObjectStreamNumber(number) < 0 || m_file.m_parsed;
    if (!isRepairable || !m_file.RepairObject(number) || !Read(object)) {
      if (m_file.GetXRefTable().GetObjectStreamNumber(number) >= 0) {
        NoteLostMember(number);
      } else {
        NoteLostObject(object);
      }
      return false;
    }
    m_file.ReportError(PDF_W_XREFOFF);
  }
  object.DropEndlessReference();
  if (object.GetReadError() == PDF_E_TOKEN)
    m_file.m_damagedObjects.emplace(object.GetObjNumber(), object.GetGenNumber());
  Remember(object);
  return true;
}

bool CObjectLoader::Read(CIndirectObject& object) {
  const int number = object.GetObjNumber();
  for (size_t i = 0; i < m_file.m_listeners.size(); ++i) {
    m_file.m_listeners[i]->OnObjectLoaded(m_file, number, object.GetGenNumber());
  }
  const CXRefTable& table = m_file.GetXRefTable();
  const int streamNumber = table.GetObjectStreamNumber(number);
  if (streamNumber < 0) return ReadFromFile(object);
  // An entry that names the object as its own object stream cannot be read: the stream would have to load itself.
  if (streamNumber == number) return false;
  return ReadFromObjectStream(object, streamNumber, table.GetObjectStreamIndex(number));
}

// What refers to a compressed object that no repair finds reads null from now on: that is a loss.
void CObjectLoader::NoteLostMember(int number) {
  m_file.ReportError(PDF_E_OBJNO);
  m_file.NoteObjectLoss(PDF_E_OBJNO, number);
}

// An object that no repair finds reads null from now on. Where its entry places it on a definition that stands
// damaged, that is a loss, of what the reading found in its place.
void CObjectLoader::NoteLostObject(const CIndirectObject& object) {
  if (!HoldsDamagedDefinition(object)) return;
  m_file.NoteObjectLoss(object.GetReadError() != 0 ? object.GetReadError() : PDF_E_OBJNO, object.GetObjNumber());
}

// ISO 32000-1, 7.3.10: an object that the file does not define is null. Writers give one that they dropped the
// position 0, where the file's header stands, or that of the object they wrote next; a position may also lie beyond
// the data, or among the tokens of another object. A definition stands damaged there where the object's own number
// begins it, whatever became of its generation, or where an object header stands that is not the definition the table
// gives for the number it names, also one after an integer, as where a byte split the number.
bool CObjectLoader::HoldsDamagedDefinition(const CIndirectObject& object) {
  CParser* parser = m_file.GetParser();
  if (!parser || object.Tell() <= 0) return false;
  CScanner& scanner = parser->GetScanner();
  const CResumedToken resumed(scanner, m_depth > 1);
  if (!SeekTo(scanner, object.Tell())) return false;
  struct Seen {
    Token type;
    int64_t integer;
    int64_t position;
  };
  std::array<Seen, 4> tokens;
  for (Seen& token : tokens) {
    scanner.NextToken();
    token = {scanner.GetType(), scanner.GetInteger(), scanner.GetTokenPosition()};
  }
  const bool beginsWithInteger = tokens[0].type == Token::Integer;
  if (beginsWithInteger && tokens[0].integer == object.GetObjNumber()) return true;
  const Seen* number = tokens[2].type == Token::Obj                        ? &tokens[0]
                       : beginsWithInteger && tokens[3].type == Token::Obj ? &tokens[1]
                                                                           : nullptr;
  if (!number) return false;
  return number->type != Token::Integer || number->integer < 1 || number->integer > kMaxObjectNumber ||
         !IsDefinitionOf(static_cast<int>(number->integer), number->position);
}

// Whether the table places the object on the header whose first token stands at that position.
bool CObjectLoader::IsDefinitionOf(int number, int64_t header) {
  const CXRefEntry& entry = m_file.GetXRefTable().FindEntry(number);
  CScanner& scanner = m_file.GetParser()->GetScanner();
  return entry.kind == CXRefEntry::Kind::InUse && SeekTo(scanner, entry.first) && scanner.NextToken() &&
         scanner.GetTokenPosition() == header;
}

bool CObjectLoader::SeekTo(CScanner& scanner, int64_t position) const {
  const std::optional<int64_t> absolute = ZEB::OffsetPosition(m_file.GetHeader().offset, position);
  return absolute && scanner.GetInput()->Seek(*absolute);
}

bool CObjectLoader::ReadFromFile(CIndirectObject& object) {
  CParser* parser = m_file.GetParser();
  if (!parser) return false;
  const CResumedToken resumed(parser->GetScanner(), m_depth > 1);
  return static_cast<bool>(parser->ReadIndirectObject(&object));
}

bool CObjectLoader::ReadFromObjectStream(CIndirectObject& object, int streamNumber, int index) {
  const ZEB::CObjectPtr<CObjectStream> stream = GetObjectStream(streamNumber);
  if (!stream || !stream->GetObject(&object, index)) return false;
  object.SetObjectStreamGroup(ObjectStreamGroup::First);
  // Which of the members stands where is then a guess, which the file's users hear of as the repair of a damaged
  // file, once for each stream.
  if (stream->HasOffsetsOutOfOrder() && m_streamsReportedDamaged.insert(streamNumber).second) {
    m_file.ReportError(PDF_W_CORRUPT);
    m_file.NotifyRepaired();
  }
  return true;
}

ZEB::CObjectPtr<CObjectStream> CObjectLoader::GetObjectStream(int number) {
  if (CObjectStream* open = m_file.m_writer ? m_file.m_writer->FindOpenObjectStream(number) : nullptr) return open;
  if (const auto known = m_streamsByNumber.find(number); known != m_streamsByNumber.end()) {
    m_streams.splice(m_streams.begin(), m_streams, known->second);
    return m_streams.front();
  }

  CObjectPtr object = m_file.GetObject(number);
  // A table that places objects in an object stream may have lost the stream's own entry, as a cross-reference stream
  // cut short loses its last ones; the scan of the file finds its definition. Where the file is encrypted, that is the
  // only way to its objects, since the scan could not read them before the key was known.
  if (!object && m_file.m_parsed && m_file.RepairObject(number)) {
    m_file.ReportError(PDF_W_XREFOFF);
    object = m_file.GetObject(number);
  }
  if (!object.IsStream()) return {};
  ZEB::TraceInfo(kFileComponent, "New ObjStm %d with length %d.", number, object["Length"].GetIntegerValue());
  const auto stream = ZEB::MakeObject<CObjectStream>(object);
  m_streams.push_front(stream);
  m_streamsByNumber[number] = m_streams.begin();
  stream->Load();
  m_streamBytes += stream->GetDataSize();
  TrimObjectStreams();
  return stream;
}

void CObjectLoader::TrimObjectStreams() {
  while (m_streams.size() > kMinObjectStreams && m_streamBytes > kObjectStreamBudget) {
    m_streamBytes -= std::min(m_streamBytes, m_streams.back()->GetDataSize());
    m_streamsByNumber.erase(m_streams.back()->GetNumber());
    m_streams.pop_back();
  }
}

void CObjectLoader::DropObjectStreams() {
  m_streamsByNumber.clear();
  m_streams.clear();
  m_streamBytes = 0;
}

void CObjectLoader::Remember(CIndirectObject& object) {
  if (object.m_cached || !object.IsLoaded()) return;
  m_resident.push_back(object.GetObjNumber());
  object.m_cached = true;
  if (m_resident.size() >= m_nextTrim) Trim(kRecentValues);
}

void CObjectLoader::Trim(size_t keep) {
  const auto recent = m_resident.end() - std::min(keep, m_resident.size());
  const auto held = std::remove_if(m_resident.begin(), recent, [this](int number) {
    CIndirectObject* object = m_file.GetXRefTable().FindEntry(number).proxy.Get();
    if (!object) return true;
    if (object->GetRefCount() == 1) object->Unload();
    object->m_cached = object->IsLoaded() && !object->IsDirty();
    return !object->m_cached;
  });
  m_resident.erase(held, recent);
  m_nextTrim = 2 * std::max(m_resident.size(), kRecentValues);
}

CNamePtr CObjectLoader::InternName(std::string_view text) {
  if (const auto known = m_names.find(text); known != m_names.end()) return known->second;
  const auto name = ZEB::MakeObject<CNameObject>(text);
  return m_names.try_emplace(name->GetName(), name).first->second;
}

}  // namespace PDF
