// SPDX-License-Identifier: Apache-2.0
#include "linearizer/file_reader.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/bytes.h"
#include "base/tls_error.h"
#include "base/unicode.h"
#include "linearizer/stream_data.h"
#include "streams/file_stream.h"

namespace PDL {
namespace {

using TType = PDValue::TType;

// An object, the object stream that it lies in, and that stream's Length, with some to spare.
constexpr int kMaxLoadDepth = 8;
constexpr size_t kObjectStreamBudget = size_t{32} << 20;
// The encryption dictionary, its crypt filters, each filter, and the entries of a filter.
constexpr int kEncryptDictionaryLevels = 4;

int32_t GetObjectNumber(const PDValue& value) { return value.Is(TType::Reference) ? value.GetInt() : 0; }

}  // namespace

bool PDFileReader::Open(std::string_view path, std::string_view password) {
  Close();
  if (path.empty()) return Fail(eBadArgument);
  const auto file = ZEB::MakeObject<ZEB::CFileStream>(path, ZEB::OpenMode::Read);
  if (!file->IsValid()) return Fail(ZEB::CTLSError::Get().GetCode());
  m_fileName = path;
  return Load(ZEB::MakeObject<PDInput>(file), password);
}

bool PDFileReader::Open(const ZEB::CStreamPtr& stream, std::string_view password) {
  Close();
  if (!ZEB::IsUsable(stream) || !stream->IsSeekable() || !stream->Reset()) return Fail(eBadArgument);
  m_fileName = ZEB::WideToPath(stream->GetFileName());
  return Load(ZEB::MakeObject<PDInput>(stream), password);
}

bool PDFileReader::OpenMemory(std::span<const uint8_t> bytes, std::string_view password) {
  Close();
  return Load(PDInput::FromBytes(ZEB::AsText(bytes)), password);
}

void PDFileReader::Close() {
  m_input = {};
  m_fileName.clear();
  m_crossReference = {};
  m_objectStreams.clear();
  m_security = {};
  m_catalog = {};
  m_encryptEntry = {};
}

bool PDFileReader::Load(ZEB::CObjectPtr<PDInput> input, std::string_view password) {
  m_input = std::move(input);
  m_lastError = 0;
  if (m_input->GetLength() < 0) return Fail(eUnknownSize);
  if (!ReadHeader()) return Fail(eNoHeader);

  const std::optional<int64_t> offset = FindStartXRef();
  if (!offset) return false;
  const std::optional<PDValue> trailer =
      m_crossReference.ReadXRef(*m_input, m_headerPosition, *offset, m_headerVersion);
  if (!trailer || !ReadTrailer(*trailer)) {
    PDPrintf("could not scan trailer information (%s)\n", m_fileName);
    return Fail(eBadCrossReference);
  }
  // The catalog of an encrypted file may lie in an object stream, so it has to wait for the right password.
  return IsEncrypted() ? Authenticate(password) || m_lastError == 0 : ReadCatalog();
}

PDString PDFileReader::ReadAt(int64_t position, size_t count) {
  std::vector<uint8_t> bytes(count);
  bytes.resize(m_input->Seek(position) ? m_input->ReadBlock(bytes) : 0);
  return PDString(ZEB::AsText(bytes));
}

bool PDFileReader::ReadHeader() {
  constexpr size_t kLatestHeader = 1000;
  constexpr std::string_view kHeader = "%PDF-";
  const PDString start = ReadAt(0, kLatestHeader + 12);
  const size_t position = start.find(kHeader);
  if (position >= kLatestHeader) return false;
  m_headerPosition = static_cast<int64_t>(position);
  m_headerVersion = start.substr(position + kHeader.size(), 3);
  return true;
}

std::optional<int64_t> PDFileReader::FindStartXRef() {
  constexpr int64_t kWindow = 2048;
  constexpr int64_t kOverlap = 16;
  constexpr std::string_view kKeyword = "startxref";
  for (int64_t end = m_input->GetLength(); end > kOverlap; end -= kWindow - kOverlap) {
    const int64_t start = std::max<int64_t>(end - kWindow, 0);
    const PDString window = ReadAt(start, end - start);
    // The length is known, so only a failing device gives fewer bytes.
    if (std::ssize(window) < end - start) {
      PDPrintf("error reading trailer (%s)\n", m_fileName);
      Fail(eBadCrossReference);
      return std::nullopt;
    }
    const size_t found = window.rfind(kKeyword);
    if (found == PDString::npos) continue;
    const int64_t offset = PDAtol(ZEB::Trim(ReadAt(start + static_cast<int64_t>(found + kKeyword.size()), 64)));
    if (offset > 0) return offset;
    break;
  }
  PDPrintf("error scanning xref position (%s)\n", m_fileName);
  Fail(eNoStartXRef);
  return std::nullopt;
}

bool PDFileReader::ReadTrailer(const PDValue& trailer) {
  m_root = GetObjectNumber(trailer["/Root"]);
  m_info = GetObjectNumber(trailer["/Info"]);
  m_encryptEntry = trailer["/Encrypt"];
  const PDValue id = Resolve(trailer["/ID"]);
  for (size_t i = 0; i < m_fileId.size(); ++i)
    m_fileId[i] = i < id.elements.size() ? PDDecodeString(id.elements[i].text) : "";
  // Anything else would leave the ciphertext to be copied as if it were plain.
  const bool isEncryptionKnown =
      !IsEncrypted() || m_encryptEntry.Is(TType::Reference) || m_encryptEntry.Is(TType::Dictionary);
  return m_root != 0 && trailer["/Size"] && isEncryptionKnown;
}

bool PDFileReader::Authenticate(std::string_view password) {
  if (!IsEncrypted()) return true;
  m_security = {};
  m_catalog = {};
  m_objectStreams.clear();
  // The trailer's own entries are never encrypted, and neither is the dictionary's object.
  const std::optional<PDObj> object =
      m_encryptEntry.Is(TType::Reference) ? ReadFromFile(m_encryptEntry.number, TStreamData::Skip) : std::nullopt;
  const PDValue dictionary = ResolveEntries(object ? object->value : m_encryptEntry, kEncryptDictionaryLevels);
  if (!dictionary.Is(TType::Dictionary) || !m_security.ReadEncryptDict(dictionary, m_fileId[0])) return false;
  return m_security.Authenticate(password) && ReadCatalog();
}

// The objects that the encryption dictionary names are not encrypted themselves (ISO 32000-1, 7.6.1), and no key is
// ready while it is read, so they are read as they stand in the file. An object stream could not be read yet.
PDValue PDFileReader::ResolveEntries(PDValue dictionary, int levels) {
  if (dictionary.Is(TType::Reference)) {
    std::optional<PDObj> object = ReadFromFile(dictionary.number, TStreamData::Skip);
    if (!object) return dictionary;
    dictionary = std::move(object->value);
  }
  if (levels > 1) {
    for (PDAttr& entry : dictionary.table) entry.value = ResolveEntries(std::move(entry.value), levels - 1);
  }
  return dictionary;
}

bool PDFileReader::ReadCatalog() {
  std::optional<PDObj> catalog = ReadObject(m_root);
  // A table shifted by one entry gives the catalog's offset to the object before it.
  if (!catalog && GetNumberAt(m_root) == m_root - 1 && m_crossReference.ShiftDown(m_root)) catalog = ReadObject(m_root);
  if (!catalog || !catalog->value.Is(TType::Dictionary)) {
    PDPrintf("cannot read catalog (%s)\n", m_fileName);
    return Fail(eBadObject);
  }
  // The catalog's version overrides the header's (ISO 32000-1, 7.7.2).
  if (const PDValue& declared = catalog->value["Version"]) m_headerVersion = PDDecodeName(declared.text);
  if (m_headerVersion >= "2") return Fail(eVersionTooNew);
  m_catalog = std::move(catalog->value);
  if (!m_catalog["/Pages"].Is(TType::Reference)) PDPrintf("pages root not found\n");
  m_lastError = 0;
  return true;
}

std::optional<PDObj> PDFileReader::ReadObject(int64_t number, TStreamData streamData) {
  const CLocation location = m_crossReference.Find(number);
  const ZEB::CDepthGuard depth(m_loadDepth, kMaxLoadDepth);
  if (!depth || !location.Exists()) return std::nullopt;

  const bool isInFile = location.kind == CLocation::TKind::InFile;
  std::optional<PDObj> object = isInFile ? ReadFromFile(number, streamData) : ReadCompressed(number, location);
  if (!object) {
    Fail(eBadObject);
  } else if (isInFile) {
    m_security.Decrypt(*object);
  }
  return object;
}

std::optional<PDObj> PDFileReader::ReadFromFile(int64_t number, TStreamData streamData) {
  const auto loadInteger = [this](int64_t other) -> std::optional<int64_t> {
    const std::optional<PDObj> object = ReadObject(other, TStreamData::Skip);
    return object && object->value.Is(TType::Integer) ? std::optional(object->value.number) : std::nullopt;
  };
  const CLocation location = m_crossReference.Find(number);
  if (location.kind != CLocation::TKind::InFile || location.place >= m_input->GetLength()) return std::nullopt;
  m_input->Seek(m_headerPosition + location.place);
  std::optional<PDObj> object = PDParser(*m_input, loadInteger).ReadObject(streamData);
  if (object && object->number == number) return object;
  PDPrintf("Read failed for id %d\n", number);
  if (object) PDPrintf("found %d\n", object->number);
  return std::nullopt;
}

int64_t PDFileReader::GetNumberAt(int64_t number) {
  const CLocation location = m_crossReference.Find(number);
  if (location.kind != CLocation::TKind::InFile || !m_input->Seek(m_headerPosition + location.place)) return -1;
  PDScan scan(*m_input, PDScan::TLookAhead::On);
  return scan.GetToken() == TToken::ObjectHeader ? PDAtol(scan.GetText()) : -1;
}

std::optional<PDObj> PDFileReader::ReadCompressed(int64_t number, CLocation location) {
  const PDOSObj* stream = GetObjStream(location.place);
  if (!stream || location.index >= stream->members.size()) return std::nullopt;
  const auto [member, offset] = stream->members[location.index];
  if (member != number || offset < 0 || !stream->data->Seek(offset)) return std::nullopt;

  std::optional<PDValue> value = PDParser(*stream->data).ReadValue();
  if (!value) return std::nullopt;
  return PDObj{static_cast<int32_t>(number), 0, std::move(*value)};
}

// ISO 32000-1, 7.5.7.
const PDFileReader::PDOSObj* PDFileReader::GetObjStream(int64_t number) {
  if (const auto cached = m_objectStreams.find(number); cached != m_objectStreams.end()) return &cached->second;
  std::optional<PDObj> object = ReadObject(number);
  if (!object) return nullptr;
  const int64_t count = Resolve(object->value["/N"]).GetLong();
  const int64_t first = Resolve(object->value["/First"]).GetInt();
  std::optional<PDString> data = DecodeStream(std::move(object->value));
  if (!data) return nullptr;

  PDOSObj stream{{}, PDInput::FromBytes(*data)};
  PDScan scan(*stream.data, PDScan::TLookAhead::Off);
  while (std::ssize(stream.members) < count && scan.GetToken() == TToken::Integer) {
    const int64_t member = PDAtol(scan.GetText());
    if (scan.GetToken() != TToken::Integer) break;
    stream.members.push_back({member, first + std::clamp<int64_t>(PDAtol(scan.GetText()), 0, std::ssize(*data))});
  }

  m_objectStreamBytes += data->size();
  if (m_objectStreamBytes > kObjectStreamBudget) {
    m_objectStreams.clear();
    m_objectStreamBytes = data->size();
  }
  return &(m_objectStreams[number] = std::move(stream));
}

PDValue PDFileReader::Resolve(const PDValue& value, TStreamData streamData) {
  if (!value.Is(TType::Reference)) return value;
  std::optional<PDObj> object = ReadObject(value.number, streamData);
  return object ? std::move(object->value) : PDValue();
}

std::optional<PDString> PDFileReader::DecodeStream(PDValue stream) {
  if (!stream.stream) return std::nullopt;
  std::optional<PDString> data = PDStream::Decode(std::move(*stream.stream), Resolve(stream["/Filter"]));
  if (!data) return std::nullopt;
  return PDStream::UndoPredictor(std::move(*data), Resolve(stream["/DecodeParms"]));
}

int32_t PDFileReader::GetPageCount() { return Resolve(Resolve(m_catalog["/Pages"])["/Count"]).GetInt(); }

bool PDFileReader::ReadPageTree() {
  m_pages.clear();
  ZEB::CVisitedSet<int64_t> path;
  if (ReadPageTreeNode(GetObjectNumber(m_catalog["/Pages"]), path)) return true;
  m_pages.clear();
  return false;
}

// A kid that cannot be read fails the whole walk, where counting the pages without it would lose one unsaid.
bool PDFileReader::ReadPageTreeNode(int32_t number, ZEB::CVisitedSet<int64_t>& path) {
  const ZEB::CCycleGuard onPath(path, number);
  if (!onPath) return Fail(eBadPageTree);
  const std::optional<PDObj> object = ReadObject(number, TStreamData::Skip);
  if (!object) {
    PDPrintf("cannot read pages object %d\n", number);
    return Fail(eBadObject);
  }
  const PDValue& node = object->value;
  // The array that a /Kids reference names holds the kids themselves.
  if (node.Is(TType::Array)) {
    return std::ranges::all_of(node.elements, [&](const PDValue& kid) {
      return IsKidReadable(number, kid, path) && (path.Contains(kid.number) || ReadPageTreeNode(kid.GetInt(), path));
    });
  }
  if (number == GetObjectNumber(m_catalog["/Pages"]) && !Resolve(node["/Count"]).Is(TType::Integer)) {
    PDPrintf("number expected for page count\n");
    return Fail(eBadPageTree);
  }
  if (PDClassifyType(node) == TObjectClass::Pages) return ReadKids(number, node, path);
  if (PDClassifyType(node) != TObjectClass::Page && !node["/Parent"]) {
    PDPrintf("page or pages expected\n");
    return Fail(eBadPageTree);
  }
  // A tree that names its nodes again and again would otherwise count pages without end.
  const int64_t announced = Resolve(Resolve(m_catalog["/Pages"])["/Count"]).GetLong();
  if (std::ssize(m_pages) >= std::max<int64_t>(announced, GetSize())) return Fail(eBadPageTree);
  m_pages.push_back(number);
  return true;
}

bool PDFileReader::ReadKids(int32_t number, const PDValue& node, ZEB::CVisitedSet<int64_t>& path) {
  const PDValue& kids = node["/Kids"];
  if (!kids) {
    PDPrintf("pages object without kids\n");
    return true;
  }
  if (kids.Is(TType::Reference)) return ReadKid(number, kids, path);
  return std::ranges::all_of(kids.elements, [&](const PDValue& kid) { return ReadKid(number, kid, path); });
}

// A page that the tree lists twice is counted twice; a node that is its own ancestor is passed over.
bool PDFileReader::ReadKid(int32_t parent, const PDValue& kid, ZEB::CVisitedSet<int64_t>& path) {
  if (!IsKidReadable(parent, kid, path)) return false;
  if (path.Contains(kid.number) || ReadPageTreeNode(kid.GetInt(), path)) return true;
  PDPrintf("cannot read kid of %d\n", parent);
  return false;
}

// Also reports a kid that is its own ancestor, which is then passed over.
bool PDFileReader::IsKidReadable(int32_t parent, const PDValue& kid, const ZEB::CVisitedSet<int64_t>& path) {
  if (!kid.Is(TType::Reference)) {
    PDPrintf("Reference expected for Kid entry\n");
    return false;
  }
  if (path.Contains(kid.number)) PDPrintf("object id recursion in /Pages object %d\n", parent);
  return true;
}

int32_t PDFileReader::GetPageObj(size_t index) {
  if (index < m_pages.size()) return m_pages[index];
  Fail(eBadArgument);
  return 0;
}

}  // namespace PDL
