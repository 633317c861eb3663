// SPDX-License-Identifier: Apache-2.0
#include "linearizer/file_writer.h"

#include <algorithm>
#include <array>

#include "base/bytes.h"
#include "base/format.h"
#include "base/tls_error.h"
#include "base/unicode.h"
#include "pdf/objects/crypt/ciphers.h"
#include "streams/file_stream.h"

namespace PDL {
namespace {

using TType = PDValue::TType;

constexpr size_t kMaxLineLength = 75;
constexpr size_t kBlockSize = size_t{64} * 1024;
constexpr size_t kKidsPerNode = 6;

PDString CreateFileId(std::string_view fileName) {
  std::array<uint8_t, 16> id;
  PDF::GetRandomBytes(id);
  for (size_t i = 0; i < fileName.size(); ++i) id[i % id.size()] ^= fileName[i];
  return PDString(ZEB::AsText(id));
}

}  // namespace

// The file takes the path's place when it is closed whole, so that a failure leaves what was there.
bool PDFileWriter::Create(std::string_view path) {
  if (path.empty()) return Fail(eBadArgument);
  const auto file = ZEB::CreateOutputFile(ZEB::PathToWide(path));
  if (!file->IsValid()) return Fail(ZEB::CTLSError::Get().GetCode());
  m_fileName = path;
  BeginWrite(file);
  m_file = file;
  return true;
}

bool PDFileWriter::Create(const ZEB::CStreamPtr& stream) {
  if (!ZEB::IsUsable(stream) || !stream->IsSeekable() || !stream->Reset()) return Fail(eBadArgument);
  m_fileName = ZEB::WideToPath(stream->GetFileName());
  BeginWrite(stream);
  return true;
}

void PDFileWriter::CreateMemory() {
  m_fileName.clear();
  m_memory = ZEB::MakeObject<ZEB::CMemoryStream>();
  BeginWrite(m_memory);
}

void PDFileWriter::BeginWrite(ZEB::CStreamPtr target) {
  m_target = std::move(target);
  m_file = {};
  m_fileId.fill(CreateFileId(m_fileName));
  m_catalog = {TType::Dictionary};
  m_security = {};
  m_position = m_lineLength = m_lastError = m_root = m_info = m_encrypt = 0;
  m_nextNumber = 1;
  m_renumber.clear();
  m_index.clear();
  m_outPages.clear();
  m_leafNodes.clear();
  m_threadList.clear();
}

bool PDFileWriter::Close() {
  if (!m_target) return false;
  if (m_lastError == 0) {
    WriteEncryptDict();
    WriteContents();
    WriteXRef();
  }
  Flush();
  m_target = {};
  if (m_lastError == 0 && m_file && !ZEB::DeliverOutputFile(*m_file, nullptr)) Fail(eWriteFailed);
  m_file = {};
  return m_lastError == 0;
}

std::span<const uint8_t> PDFileWriter::GetMemory() const {
  return m_memory ? m_memory->GetBytes() : std::span<const uint8_t>();
}

int32_t PDFileWriter::RefNum(int64_t inputNumber) {
  if (inputNumber <= 0 || inputNumber > kMaxObjectNumber) return 0;
  if (inputNumber >= std::ssize(m_renumber)) m_renumber.resize(inputNumber + 1);
  int32_t& number = m_renumber[inputNumber];
  if (number == 0) number = NewObjNum();
  return number;
}

void PDFileWriter::WriteBytes(std::string_view bytes) {
  m_position += std::ssize(bytes);
  if (m_measuringFrom) return;
  m_pending += bytes;
  if (m_pending.size() >= kBlockSize) Flush();
}

void PDFileWriter::Flush() {
  if (!m_target || !m_target->WriteAll(ZEB::AsBytes(m_pending))) Fail(eWriteFailed);
  m_pending.clear();
}

void PDFileWriter::Seek(int64_t position) {
  Flush();
  if (!m_target || !m_target->Seek(position)) Fail(eWriteFailed);
  m_position = position;
}

void PDFileWriter::SetMeasure(bool isMeasuring) {
  m_position = m_measuringFrom.value_or(m_position);
  m_measuringFrom = isMeasuring ? std::optional(m_position) : std::nullopt;
}

void PDFileWriter::NewLine() {
  WriteBytes("\r\n");
  m_lineLength = 0;
}

void PDFileWriter::WriteToken(std::string_view text) {
  if (m_lineLength > 0 && m_lineLength + text.size() > kMaxLineLength) NewLine();
  const std::string_view separator = m_lineLength > 0 ? " " : "";
  WriteBytes(separator);
  WriteBytes(text);
  // The separating spaces do not count towards the line.
  m_lineLength += text.size();
}

void PDFileWriter::WriteHeader(std::string_view version) {
  WriteLine("%PDF-" + PDString(version));
  WriteLine("%\xE2\xE3\xCF\xD3");
}

bool PDFileWriter::BeginObj(int32_t number) {
  if (Tell() == 0) WriteHeader("1.4");
  if (GetOffset(number) != 0) return Fail(eWrittenTwice);
  if (number >= std::ssize(m_index)) m_index.resize(number + 1);
  if (!m_measuringFrom) m_index[number] = Tell();
  WriteLine(number, "0 obj");
  return true;
}

void PDFileWriter::EndObj() {
  if (m_lineLength > 0) NewLine();
  WriteLine("endobj");
}

void PDFileWriter::WriteValue(const PDValue& value) {
  switch (value.type) {
    case TType::Integer:
      return WriteToken(value.number);
    case TType::Reference:
      return WriteToken(Reference(RefNum(value.number)));
    case TType::Array:
      WriteToken("[");
      for (const PDValue& element : value.elements) WriteValue(element);
      return WriteToken("]");
    case TType::Dictionary:
      return WriteDict(value.table);
    default:
      return WriteToken(value.text.empty() ? "null" : std::string_view(value.text));
  }
}

// A dictionary that starts a line has a line for each entry.
void PDFileWriter::WriteDict(const PDAttrTable& table) {
  const bool startsLine = m_lineLength == 0;
  WriteToken("<<");
  if (startsLine) NewLine();
  for (const auto& [key, value] : table) {
    WriteToken(key);
    WriteValue(value);
    if (startsLine) NewLine();
  }
  WriteToken(">>");
}

void PDFileWriter::WriteStreamData(std::string_view bytes) {
  NewLine();
  WriteLine("stream");
  WriteBytes(bytes);
  NewLine();
  WriteToken("endstream");
}

bool PDFileWriter::Write(PDObj object) {
  if (object.number == 0) object.number = NewObjNum();
  object.generation = 0;
  if (!BeginObj(object.number)) return false;
  m_security.Encrypt(object);
  WriteValue(object.value);
  if (object.value.stream) WriteStreamData(*object.value.stream);
  EndObj();
  return m_lastError == 0;
}

void PDFileWriter::WriteEncryptDict() {
  if (m_encrypt != 0 || !m_security.AreKeysReady()) return;
  m_encrypt = NewObjNum();
  BeginObj(m_encrypt);
  WriteDictOnLines(m_security.CreateEncryptDict().table);
  EndObj();
}

// Each entry on a line of its own, and a nested dictionary too, bracket by bracket.
void PDFileWriter::WriteDictOnLines(const PDAttrTable& table) {
  WriteLine("<<");
  for (const auto& [key, value] : table) {
    WriteToken(key);
    if (value.Is(TType::Dictionary)) {
      NewLine();
      WriteDictOnLines(value.table);
    } else {
      WriteValue(value);
      NewLine();
    }
  }
  WriteLine(">>");
}

void PDFileWriter::WritePage(PDObj page) {
  if (m_outPages.size() % kKidsPerNode == 0) m_leafNodes.push_back(NewObjNum());
  if (page.number == 0) page.number = NewObjNum();
  m_outPages.push_back({page.number, 1});
  page.value.table.Set("/Parent", PDValue::FromText(Reference(m_leafNodes.back())));
  Write(std::move(page));
}

int32_t PDFileWriter::WritePagesNode(int32_t number, std::span<const CTreeNode> kids, int32_t parent) {
  int32_t pageCount = 0;
  BeginObj(number);
  WriteLine("<<");
  WriteLine("/Type /Pages");
  WriteToken("/Kids [");
  for (const CTreeNode& kid : kids) {
    WriteToken(Reference(kid.number));
    pageCount += kid.pageCount;
  }
  WriteLine("]");
  WriteLine("/Count", pageCount);
  if (parent != 0) WriteLine("/Parent", Reference(parent));
  WriteLine(">>");
  EndObj();
  return pageCount;
}

// Level by level from the leaves up. Returns the root.
int32_t PDFileWriter::WritePageTree() {
  std::vector<CTreeNode> kids = m_outPages;
  std::vector<int32_t> numbers = m_leafNodes.empty() ? std::vector{NewObjNum()} : m_leafNodes;
  while (numbers.size() > 1) {
    std::vector<CTreeNode> nodes;
    std::vector<int32_t> parents;
    for (size_t i = 0; i < numbers.size(); ++i) {
      if (i % kKidsPerNode == 0) parents.push_back(NewObjNum());
      const std::span rest = std::span(kids).subspan(i * kKidsPerNode);
      nodes.push_back(
          {numbers[i], WritePagesNode(numbers[i], rest.first(std::min(rest.size(), kKidsPerNode)), parents.back())});
    }
    kids = std::move(nodes);
    numbers = std::move(parents);
  }
  WritePagesNode(numbers.front(), kids, 0);
  return numbers.front();
}

void PDFileWriter::WriteContents() {
  const int32_t pages = WritePageTree();
  if (!m_threadList.empty()) {
    PDObj threads{NewObjNum(), 0, {TType::Array}};
    for (auto thread = m_threadList.rbegin(); thread != m_threadList.rend(); ++thread) {
      threads.value.elements.push_back(PDValue::FromText(Reference(*thread)));
    }
    m_catalog.table.Set("/Threads", PDValue::FromText(Reference(threads.number)));
    Write(std::move(threads));
  }

  PDObj catalog{m_root = NewObjNum(), 0, {TType::Dictionary}};
  catalog.value.table.Set("/Type", PDValue::FromText("/Catalog"));
  catalog.value.table.Set("/Pages", PDValue::FromText(Reference(pages)));
  for (const auto& [key, value] : m_catalog.table) {
    const bool isEmpty = value.IsToken("null") || (value.Is(TType::Dictionary) && value.table.IsEmpty());
    if (!isEmpty) catalog.value.table.Set(key, value);
  }
  Write(std::move(catalog));
}

void PDFileWriter::WriteXRefEntries(int32_t first, int32_t end, TMissingEntry missing) {
  const auto padded = [](int64_t number) { return ZEB::FormatInt64(number, 10, ZEB::TPadding::Zeros); };
  for (int32_t number = first; number < end; ++number) {
    if (GetOffset(number) != 0 || missing == TMissingEntry::Pending) {
      WriteLine(padded(GetOffset(number)), "00000 n");
      continue;
    }
    int32_t nextFree = number + 1;
    while (nextFree < end && GetOffset(nextFree) != 0) ++nextFree;
    WriteLine(padded(nextFree < end ? nextFree : 0), number == 0 ? "65535 f" : "00000 f");
  }
}

void PDFileWriter::WriteTrailerReferences() {
  if (m_info != 0) WriteLine("/Info", Reference(m_info));
  if (m_encrypt != 0) WriteLine("/Encrypt", Reference(m_encrypt));
  WriteLine("/Root", Reference(m_root));
}

void PDFileWriter::WriteFileId() {
  WriteLine("/ID [" + PDEncodeString(m_fileId[0], TStringForm::Hexadecimal) +
            PDEncodeString(m_fileId[1], TStringForm::Hexadecimal) + "]");
}

void PDFileWriter::WriteEnd(int64_t crossReferencePosition) {
  WriteFileId();
  WriteLine(">>");
  WriteLine("startxref");
  WriteLine(crossReferencePosition);
  WriteLine("%%EOF");
}

void PDFileWriter::WriteXRef() {
  const int64_t position = Tell();
  WriteLine("xref");
  WriteLine("0", m_nextNumber);
  WriteXRefEntries(0, m_nextNumber, TMissingEntry::Free);
  WriteLine("trailer");
  WriteLine("<<");
  WriteLine("/Size", m_nextNumber);
  WriteTrailerReferences();
  WriteEnd(position);
}

}  // namespace PDL
