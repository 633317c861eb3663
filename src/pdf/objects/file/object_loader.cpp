// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/file/object_loader.h"

#include <algorithm>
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
        NoteLostMember();
      } else {
        NoteLostObject(object);
      }
      return false;
    }
    m_file.ReportError(PDF_W_XREFOFF);
  }
  object.DropEndlessReference();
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
void CObjectLoader::NoteLostMember() {
  m_file.ReportError(PDF_E_OBJNO);
  m_file.NoteObjectLoss(PDF_E_OBJNO);
}

// An object that the table places where no definition of it stands, and that no repair finds elsewhere, reads null
// from now on: that is a loss as well, of what the reading found in its place.
void CObjectLoader::NoteLostObject(const CIndirectObject& object) {
  m_file.NoteObjectLoss(object.GetReadError() != 0 ? object.GetReadError() : PDF_E_OBJNO);
}

bool CObjectLoader::ReadFromFile(CIndirectObject& object) {
  CParser* parser = m_file.GetParser();
  if (!parser) return false;
  // An outer load goes on where it was interrupted.
  std::optional<CSavedToken> interrupted;
  if (m_depth > 1) interrupted = parser->GetScanner().GetToken();
  const bool isRead = static_cast<bool>(parser->ReadIndirectObject(&object));
  if (interrupted) parser->GetScanner().SetToken(*interrupted);
  return isRead;
}

bool CObjectLoader::ReadFromObjectStream(CIndirectObject& object, int streamNumber, int index) {
  const ZEB::CObjectPtr<CObjectStream> stream = GetObjectStream(streamNumber);
  if (!stream || !stream->GetObject(&object, index)) return false;
  object.SetObjectStreamGroup(ObjectStreamGroup::First);
  return true;
}

ZEB::CObjectPtr<CObjectStream> CObjectLoader::GetObjectStream(int number) {
  if (CObjectStream* open = m_file.m_writer ? m_file.m_writer->FindOpenObjectStream(number) : nullptr) return open;
  if (const auto known = m_streamsByNumber.find(number); known != m_streamsByNumber.end()) {
    m_streams.splice(m_streams.begin(), m_streams, known->second);
    return m_streams.front();
  }

  const CObjectPtr object = m_file.GetObject(number);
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
