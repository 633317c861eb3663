// SPDX-License-Identifier: Apache-2.0
#include "linearizer/output.h"

#include <algorithm>

#include "linearizer/stream_data.h"

namespace PDL {
namespace {

using TType = PDValue::TType;

constexpr size_t kDictionaryRoom = 159;
constexpr size_t kTrailerHeadroom = 127;
// The most that the ten digits of a cross-reference entry hold.
constexpr int64_t kMaxOffset = 9'999'999'999;
constexpr size_t kCompressedBudget = size_t{64} << 20;

}  // namespace

bool PDLOutput::WriteLinearized(PDLInput& input, TInputEncryption encryption) {
  m_input = &input;
  if (!input.IsUnlocked() || !input.Classify()) return Fail(eInputUnreadable);
  if (input.IsEncrypted() && encryption == TInputEncryption::Keep && !m_security.AreKeysReady()) {
    m_security = input.GetSecurity();
    m_fileId[0] = input.GetFileId()[0];
  }
  m_placements.assign(input.GetSize(), {});
  m_layout = {};
  AssignNumbers();
  return WriteFile() && m_lastError == 0;
}

// The objects that follow the first page have the low numbers, each in the order of the file.
void PDLOutput::AssignNumbers() {
  m_firstSection = m_input->GetFirstPageSection();
  m_mainSection.clear();
  m_openingSection.clear();
  const auto toMain = std::back_inserter(m_mainSection);
  for (const TObjectList& page : m_input->GetPageLists().subspan(1)) {
    std::ranges::copy_if(page, toMain, [&](int32_t number) { return !m_input->GetRecord(number).isShared; });
  }
  std::ranges::copy(m_input->GetSharedList(), toMain);
  for (size_t i = 0; i < static_cast<size_t>(TGroup::Count); ++i) {
    const auto group = static_cast<TGroup>(i);
    if (IsOpeningGroup(group)) {
      std::ranges::copy(m_input->GetGroup(group), std::back_inserter(m_openingSection));
    } else if (group != TGroup::Outlines || !m_input->AreOutlinesWithFirstPage()) {
      std::ranges::copy(m_input->GetGroup(group), toMain);
    }
  }

  for (int32_t number : m_mainSection) RefNum(number);
  m_dictionaryNumber = NewObjNum();
  m_root = RefNum(m_input->GetRoot());
  for (int32_t number : m_openingSection) RefNum(number);
  for (int32_t number : m_firstSection) RefNum(number);
  m_hintNumber = NewObjNum();
  m_finalSize = GetNextNumber() + (m_security.AreKeysReady() ? 1 : 0);
}

bool PDLOutput::WriteFile() {
  WriteHeader(m_input->GetHeaderVersion());
  WritePlaceholders();
  WriteEncryptDict();
  if (!WriteInputObject(m_input->GetRoot())) return false;
  if (!std::ranges::all_of(m_openingSection, [this](int32_t number) { return WriteInputObject(number); })) return false;

  SetMeasure(true);
  const bool isMeasured = WriteSections();
  SetMeasure(false);
  if (!isMeasured) return false;
  WriteHintStream();
  if (!WriteSections() || Tell() > kMaxOffset) return false;
  if (m_input->HasObject(m_input->GetInfo())) m_info = RefNum(m_input->GetInfo());
  WriteMainXRef();

  Seek(m_layout.dictionary);
  WriteLinearizationDictionary();
  Seek(m_layout.firstCrossReference);
  WriteFirstXRef();
  return true;
}

void PDLOutput::WritePlaceholders() {
  m_layout.dictionary = Tell();
  WriteLine(PDString(kDictionaryRoom, ' '));
  m_layout.firstCrossReference = Tell();
  WriteFirstXRef();
  WriteLine(PDString(kTrailerHeadroom, ' '));
}

bool PDLOutput::WriteSections() {
  const auto write = [this](int32_t number) { return WriteInputObject(number); };
  return std::ranges::all_of(m_firstSection, write) && std::ranges::all_of(m_mainSection, write);
}

bool PDLOutput::WriteInputObject(int32_t number) {
  std::optional<PDObj> object = m_input->ReadForOutput(number, TStreamData::Read);
  if (!object) return Fail(eInputUnreadable);
  CompressStream(number, object->value);
  RemoveDroppedReferences(object->value);

  CPlacement& placement = m_placements[number];
  placement.number = object->number = RefNum(number);
  placement.start = Tell();
  const bool isWritten = Write(std::move(*object));
  placement.end = Tell();
  return isWritten;
}

// Metadata stays readable to tools that know nothing of PDF.
void PDLOutput::CompressStream(int32_t number, PDValue& value) {
  if (!value.stream || value["/Filter"] || value["/DecodeParms"] || value["/Type"].IsToken("/Metadata")) return;
  auto known = m_compressed.extract(number);
  PDString compressed = known ? std::move(known.mapped()) : PDStream::Compress(*value.stream);
  if (!known && m_compressedBytes + compressed.size() <= kCompressedBudget) {
    m_compressedBytes += compressed.size();
    m_compressed.emplace(number, compressed);
  }
  if (!compressed.empty() && compressed.size() < value.stream->size())
    value.AssignStream(std::move(compressed), "/FlateDecode");
}

// A list of references closes the gap. Elsewhere in an array the place matters, and a reference to object 0 keeps it.
void PDLOutput::RemoveDroppedReferences(PDValue& root) const {
  const auto isReference = [](const PDValue& value) { return value.Is(TType::Reference); };
  const auto isDropped = [&](const PDValue& value) { return isReference(value) && !m_input->HasObject(value.number); };
  root.ForEachValue([&](PDValue& value) {
    value.table.RemoveIf([&](const PDAttr& entry) { return isDropped(entry.value); });
    auto& elements = value.elements;
    auto listEnd = std::ranges::find_if_not(elements, isReference);
    if (listEnd != elements.end() && listEnd != elements.begin()) --listEnd;
    elements.erase(std::remove_if(elements.begin(), listEnd, isDropped), listEnd);
    if (isDropped(value)) value.number = 0;
  });
}

void PDLOutput::WriteHintStream() {
  PDObj hints{m_hintNumber, 0, CreateHintStream(*m_input, m_placements)};
  PDString compressed = PDStream::Compress(*hints.value.stream);
  if (!compressed.empty()) hints.value.table.Set("/Filter", PDValue::FromText("/FlateDecode"));
  hints.value.SetStreamBytes(compressed.empty() ? *hints.value.stream : compressed);

  m_layout.hintStart = Tell();
  Write(std::move(hints));
  m_layout.hintEnd = Tell();
}

void PDLOutput::WriteFirstXRef() {
  WriteLine("xref");
  WriteLine(m_dictionaryNumber, m_finalSize - m_dictionaryNumber);
  WriteXRefEntries(m_dictionaryNumber, m_finalSize, TMissingEntry::Pending);
  WriteLine("trailer");
  WriteLine("<<");
  WriteLine("/Size", m_finalSize);
  WriteLine("/Prev", m_layout.mainCrossReference);
  WriteTrailerReferences();
  WriteEnd(0);
}

void PDLOutput::WriteMainXRef() {
  m_layout.mainCrossReference = Tell();
  WriteLine("xref");
  WriteLine("0", m_dictionaryNumber);
  m_layout.firstEntry = Tell() - 1;
  WriteXRefEntries(0, m_dictionaryNumber, TMissingEntry::Free);
  WriteLine("trailer");
  WriteLine("<<");
  WriteLine("/Size", m_dictionaryNumber);
  WriteEnd(m_layout.firstCrossReference);
  m_layout.length = Tell();
}

// Table F.1.
void PDLOutput::WriteLinearizationDictionary() {
  BeginObj(m_dictionaryNumber);
  WriteLine("<<");
  WriteLine("/Linearized", "1");
  WriteLine("/L", m_layout.length);
  WriteLine("/H [", m_layout.hintStart, m_layout.hintEnd - m_layout.hintStart, "]");
  WriteLine("/O", m_placements[m_firstSection.front()].number);
  WriteLine("/E", m_placements[m_firstSection.back()].end);
  WriteLine("/N", std::ssize(m_input->GetPageLists()));
  WriteLine("/T", m_layout.firstEntry);
  WriteLine(">>");
  EndObj();
}

}  // namespace PDL
