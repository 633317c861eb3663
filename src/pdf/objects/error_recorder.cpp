// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/error_recorder.h"

#include <algorithm>
#include <limits>
#include <tuple>

#include "pdf/objects/error.h"

namespace PDF {
namespace {

// Turns each reported error into a record, or counts it on an earlier one with equal content,
// found through a set of pointers into the list that owns the records. Sorting is deferred:
// recording an error or choosing an order only marks the list unsorted, and the next read or
// append sorts it.
int GetNumber(const ZEB::CContextError& error, std::string_view name) {
  const ZEB::CErrorProperty* property = error.FindProperty(name);
  return property ? static_cast<int>(property->GetValue()) : 0;
}

std::optional<std::u16string> GetText(const ZEB::CContextError& error, std::string_view name) {
  const ZEB::CErrorProperty* property = error.FindProperty(name);
  if (!property) return std::nullopt;
  return property->GetText();
}

}  // namespace

// Object number and context description are left out, so errors that differ only in these share
// one record.
bool CErrorRecorder::ContentLess::operator()(const CErrorRecord* a, const CErrorRecord* b) const {
  return std::tie(a->code, a->pageNumber, a->message, a->fileName) <
         std::tie(b->code, b->pageNumber, b->message, b->fileName);
}

CErrorRecorder::~CErrorRecorder() { CErrorRecorder::Detach(); }

CErrorRecord& CErrorRecorder::Record(const ZEB::CContextError& error) {
  CErrorRecord record = {
      .arrivalIndex = GetCount(),
      .message = error.GetMessage().substr(0, ZEB::kMaxMessageLength),
      .code = error.GetCode(),
      .contextDescription = GetText(error, kContextDescriptionProperty),
      .pageNumber = GetNumber(error, kPageNumberProperty),
      .objectNumber = GetNumber(error, kObjectNumberProperty),
      .fileName = GetText(error, kFileProperty).value_or(u"(null)"),
  };
  SetSortOrder(SortOrder::ByContent);

  const auto found = m_byContent.find(&record);
  if (found == m_byContent.end()) {
    // The set's pointer stays good when the list grows or is sorted, since only the owning
    // pointers move.
    m_byContent.insert(m_records.emplace_back(std::make_unique<CErrorRecord>(std::move(record))).get());
    return *m_records.back();
  }
  CErrorRecord& known = **found;
  if (known.count < std::numeric_limits<int>::max()) ++known.count;
  // Number and description are taken together, from the first error that has a description: object
  // 5 without one, then object 9 with one, leaves 9 and a count of 2.
  if (!known.contextDescription && record.contextDescription) {
    known.contextDescription = std::move(record.contextDescription);
    known.objectNumber = record.objectNumber;
  }
  return known;
}

bool CErrorRecorder::Attach() {
  if (!m_attached && m_handler) {
    m_previousObserver = m_handler->SetObserver(this);
    m_attached = true;
  }
  return true;
}

void CErrorRecorder::Detach() {
  // Clearing the flag makes a second call, such as the destructor's, do nothing.
  if (std::exchange(m_attached, false)) m_handler->SetObserver(m_previousObserver);
}

void CErrorRecorder::SetSortOrder(SortOrder order) {
  m_order = order;
  m_sorted = false;
}

void CErrorRecorder::AppendFrom(CErrorRecorder& other) {
  if (&other == this) return;
  Sort();
  other.Sort();
  const int offset = GetCount();
  for (std::unique_ptr<CErrorRecord>& record : other.m_records) {
    // With 3 records here, the other's arrival 0 becomes 3.
    record->arrivalIndex += offset;
    // A record equal to one already in the set stays in the list, but later errors are counted on
    // the earlier one.
    m_byContent.insert(m_records.emplace_back(std::move(record)).get());
  }
  other.Clear();
  // Set directly, so that m_sorted stays true and the joined order stands until an order is set or
  // an error recorded.
  m_order = other.m_order = SortOrder::Unsorted;
}

void CErrorRecorder::Clear() {
  m_byContent.clear();
  m_records.clear();
}

const CErrorRecord* CErrorRecorder::GetRecord(int index) const {
  Sort();
  return index >= 0 && index < GetCount() ? m_records[index].get() : nullptr;
}

std::vector<const CErrorRecord*> CErrorRecorder::GetRecords() const {
  Sort();
  std::vector<const CErrorRecord*> records;
  for (const auto& record : m_records) records.push_back(record.get());
  return records;
}

void CErrorRecorder::Sort() const {
  if (std::exchange(m_sorted, true)) return;
  std::ranges::stable_sort(m_records, [this](const auto& a, const auto& b) {
    return m_order == SortOrder::ByArrival ? a->arrivalIndex < b->arrivalIndex : ContentLess()(a.get(), b.get());
  });
}

}  // namespace PDF
