// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/file/object_stream.h"

#include <algorithm>

#include "base/bytes.h"
#include "base/trace.h"
#include "pdf/objects/file.h"
#include "pdf/objects/file/xref_table.h"
#include "pdf/objects/syntax/generator.h"
#include "pdf/objects/syntax/parser.h"
#include "streams/filter.h"

namespace PDF {
namespace {

constexpr std::string_view kComponent = "libdocmill";
constexpr int64_t kNoOffset = -1;
constexpr int64_t kMaxDecodedSize = int64_t{256} << 20;

// What a member saves against an object of its own, and how many members it takes to pay for the stream.
constexpr int64_t kBytesSavedPerMember = 20;
constexpr int64_t kMembersToBreakEven = 6;

}  // namespace

CObjectStream::CObjectStream(CObjectPtr stream)
    : m_stream(std::move(stream)), m_file(m_stream.GetFile()), m_number(m_stream.GetObjNumber()) {}

CObjectStream::~CObjectStream() {
  if (m_data) ZEB::TraceInfo(kComponent, "Unloading ObjStm %d.", m_number);
}

bool CObjectStream::Load() {
  if (m_loaded) return *m_loaded;
  m_loaded = false;  // The answer while loading, should the stream depend on one of its own members.
  ZEB::TraceInfo(kComponent, "Loading ObjStm %d.", m_number);
  m_count = m_stream["N"].GetIntegerValue();
  m_first = m_stream["First"].GetInteger64Value();
  // A First of 0, or none, points into the index, which the index itself can mend.
  const bool isFirstValid = m_first > 0 && m_first <= kMaxDecodedSize;
  if (m_count != 0 && !isFirstValid && m_first != 0) {
    ZEB::TraceError(kComponent, "Invalid first object position in compressed object stream %d", m_number);
    return false;
  }
  if (!ReadData()) return false;
  ReadIndex();
  if (m_count != 0 && m_first <= 0) {
    ZEB::TraceError(kComponent, "Invalid first object position in compressed object stream %d", m_number);
    return false;
  }
  FindMemberEnds();
  m_hasOffsetsOutOfOrder = !AreOffsetsIncreasing();
  m_loaded = true;
  return true;
}

// The members before a damaged place stay readable.
bool CObjectStream::ReadData() {
  const ZEB::CStreamPtr decoded = m_stream.GetDecodedStream();
  if (!ZEB::IsUsable(decoded)) return false;
  m_data = ZEB::MakeObject<ZEB::CMemoryStream>();
  m_data->CopyFrom(decoded.Get(), kMaxDecodedSize + 1);
  if (m_data->GetLength() > kMaxDecodedSize) m_data = nullptr;
  return static_cast<bool>(m_data);
}

void CObjectStream::ReadIndex() {
  CScanner scanner(ZEB::MakeObject<ZEB::CMemoryInputStream>(m_data), m_file, m_file->GetCompliance());
  const auto nextIsInteger = [&scanner] { return scanner.NextToken() && scanner.GetType() == Token::Integer; };
  while (std::ssize(m_members) < std::min(m_count, kMaxObjectNumber) && nextIsInteger()) {
    Member& member = m_members.emplace_back(Member{scanner.GetInteger(), kNoOffset});
    if (!nextIsInteger()) break;
    member.offset = scanner.GetInteger();
  }
  // No member can begin inside the index, so a First that points there is wrong; the member nearest to the start
  // then begins where the whole index ends, as writers put it.
  const int64_t indexEnd = scanner.GetInput()->Tell();
  if (std::ssize(m_members) == m_count && m_count != 0 && m_first > indexEnd) return ReadPairsBeforeFirst(scanner);
  if (std::ssize(m_members) != m_count || m_count == 0 || m_first >= indexEnd) return;
  const auto nearest = std::ranges::min_element(m_members, {}, &Member::offset);
  if (nearest->offset < 0 || !scanner.NextToken() || scanner.GetTokenPosition() - nearest->offset < indexEnd) return;
  ZEB::TraceError(kComponent, "First object position inside the index of compressed object stream %d", m_number);
  m_first = scanner.GetTokenPosition() - nearest->offset;
}

// A member has no endobj: it ends where the member nearest after it begins, or with the data.
void CObjectStream::FindMemberEnds() {
  std::vector<int64_t> offsets;
  offsets.reserve(m_members.size());
  for (const Member& member : m_members) offsets.push_back(member.offset);
  std::ranges::sort(offsets);
  const int64_t dataEnd = m_data->GetLength() - m_first;
  for (Member& member : m_members) {
    const auto next = std::ranges::upper_bound(offsets, member.offset);
    member.end = next == offsets.end() ? dataEnd : *next;
  }
}

// A member whose offset cannot be read stands nowhere, and leaves the order of the others alone.
bool CObjectStream::AreOffsetsIncreasing() const {
  int64_t previous = -1;
  for (const Member& member : m_members) {
    if (member.offset < 0) continue;
    if (member.offset <= previous) return false;
    previous = member.offset;
  }
  return true;
}

std::vector<int> CObjectStream::GetMemberNumbers() const {
  std::vector<int> numbers;
  numbers.reserve(m_members.size());
  for (const Member& member : m_members) {
    const bool isReadable = member.number >= 1 && member.number <= kMaxObjectNumber && member.offset >= 0;
    numbers.push_back(isReadable ? static_cast<int>(member.number) : -1);
  }
  return numbers;
}

// An N that is too small leaves out members whose pairs the index goes on to give before First. Nothing but the index
// stands there, so they are members too.
void CObjectStream::ReadPairsBeforeFirst(CScanner& scanner) {
  const auto nextIsIndexInteger = [&] {
    return scanner.NextToken() && scanner.GetType() == Token::Integer && scanner.GetTokenPosition() < m_first;
  };
  while (std::ssize(m_members) < kMaxObjectNumber && nextIsIndexInteger()) {
    const int64_t number = scanner.GetInteger();
    if (!nextIsIndexInteger()) break;
    m_members.push_back({number, scanner.GetInteger()});
  }
  if (std::ssize(m_members) == m_count) return;
  ZEB::TraceError(kComponent, "More objects in the index of compressed object stream %d than N says", m_number);
  m_count = static_cast<int>(m_members.size());
}

CObjectPtr CObjectStream::GetObject(const CObjectPtr& object, int index) {
  if (!Load()) return {};
  if (index < 0 || index >= m_count) {
    ZEB::TraceError(kComponent, "Requested object index %d exceeds object stream index of object stream %d.", index,
                    m_number);
    return {};
  }
  const Member member = index < std::ssize(m_members) ? m_members[index] : Member{};
  if (member.number != object.GetObjNumber()) {
    ZEB::TraceError(kComponent, "Object number mismatch in compressed object stream %d: %d %d", m_number,
                    object.GetObjNumber(), member.number);
    return {};
  }
  if (member.offset < 0) {
    ZEB::TraceError(kComponent, "Invalid object position in compressed object stream %d", m_number);
    return {};
  }

  // Taken out while in use, because whoever hears a report may ask for another member.
  std::unique_ptr<CParser> parser = std::move(m_parser);
  if (!parser) parser = std::make_unique<CParser>(m_file, ZEB::MakeObject<ZEB::CMemoryInputStream>(m_data));
  parser->GetScanner().SetCompliance(m_file->GetCompliance());
  const int64_t end = member.end >= 0 ? m_first + member.end : m_data->GetLength();
  CObjectPtr value = parser->ReadObjectStreamMember(object, m_first + member.offset, end);
  if (!m_writer) m_parser = std::move(parser);
  if (!value) {
    ZEB::TraceInfo(kComponent, "Failed to parse compressed object %d at index %d in object stream %d.", member.number,
                   index, m_number);
  }
  return value;
}

bool CObjectStream::Add(const CObjectPtr& object) {
  if (!m_writer) {
    m_data = ZEB::MakeObject<ZEB::CMemoryStream>();
    m_writer = std::make_unique<CGenerator>(m_data, CGenerator::Framing::ObjectStream);
    m_loaded = true;
  }
  const int number = object.GetObjNumber();
  RemoveMember(number);
  m_members.push_back({number, m_data->GetLength()});
  m_count = static_cast<int>(m_members.size());
  const size_t index = m_members.size() - 1;
  m_writer->WriteIndirectObject(object);
  // Also after a failure, since the stream may still be flushed.
  const bool isWritten = m_writer->Flush();
  m_members[index].end = m_data->GetLength();
  if (!isWritten) return false;
  m_file->GetXRefTable().AddCompressed(number, m_number, m_count - 1);
  return true;
}

void CObjectStream::RemoveMember(int number) {
  CXRefTable& table = m_file->GetXRefTable();
  if (table.GetObjectStreamNumber(number) != m_number) return;
  const int removed = table.GetObjectStreamIndex(number);
  m_members.erase(m_members.begin() + removed);
  m_hasStaleData = true;
  for (int index = removed; index < std::ssize(m_members); ++index) {
    const auto moved = static_cast<int>(m_members[index].number);
    if (table.GetObjectStreamNumber(moved) == m_number) table.SetObjectStreamIndex(moved, index);
  }
}

// Readers take the data from the offset of the first member on as one run of members (ISO 32000-1, 7.5.7), which
// the earlier value of an object that was added again must not interrupt.
std::vector<uint8_t> CObjectStream::TakeMembersOnly() {
  const std::span<const uint8_t> data = m_data->GetBytes();
  std::vector<uint8_t> kept;
  for (Member& member : m_members) {
    const std::span<const uint8_t> bytes = data.subspan(member.offset, member.end - member.offset);
    member.offset = std::ssize(kept);
    kept.insert(kept.end(), bytes.begin(), bytes.end());
  }
  return kept;
}

std::optional<int64_t> CObjectStream::Flush() {
  if (!m_writer) return 0;
  const std::vector<uint8_t> kept = m_hasStaleData ? TakeMembersOnly() : std::vector<uint8_t>();
  const std::span<const uint8_t> data = m_hasStaleData ? std::span(kept) : m_data->GetBytes();
  std::string index;
  for (const Member& member : m_members) index += CGenerator::Printf("%d %d ", member.number, member.offset);
  index.back() = '\n';
  m_stream.AddEntry("Type", MakeName("ObjStm"));
  m_stream.AddEntry("N", MakeInteger(m_count));
  m_stream.AddEntry("First", MakeInteger(std::ssize(index)));
  {
    const ZEB::CStreamPtr encoder = m_stream.GetEncodeFilter("FlateDecode");
    if (!encoder->WriteAll(ZEB::AsBytes(index)) || !encoder->WriteAll(data) || !ZEB::FinishEncoding(encoder))
      return std::nullopt;
  }
  const ZEB::CStreamPtr encoded = m_stream.GetStream();
  const int64_t saved =
      (m_count - kMembersToBreakEven) * kBytesSavedPerMember - encoded->GetLength() + std::ssize(data);
  if (encoded->HasWriteFailed() || !m_stream.Flush()) return std::nullopt;
  ZEB::TraceInfo("PDF Object Stream", "Flushed ObjStm %d (saved bytes: %d)", m_number, saved);
  return saved;
}

}  // namespace PDF
