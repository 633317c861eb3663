// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/error_handler.h"

namespace PDF {

struct CErrorRecord {
  int arrivalIndex = 0;
  std::u16string message;
  uint32_t code = 0;
  std::optional<std::u16string> contextDescription;
  int pageNumber = 0;
  int objectNumber = 0;
  int count = 1;
  std::u16string fileName;
};

// Watches an error handler and counts what is reported to it: one record for each code, page, message and file.
class CErrorRecorder : public ZEB::IErrorObserver {
 public:
  enum class SortOrder { Unsorted, ByArrival, ByContent };

  explicit CErrorRecorder(ZEB::CErrorHandler* handler) : m_handler(handler) {}
  CErrorRecorder(const CErrorRecorder&) = delete;
  CErrorRecorder& operator=(const CErrorRecorder&) = delete;
  ~CErrorRecorder() override;

  void OnError(const ZEB::CContextError& error) override { Record(error); }

  // Takes the place of the handler's observer, and gives it back.
  virtual bool Attach();
  virtual void Detach();
  bool IsAttached() const { return m_attached; }
  ZEB::CErrorHandler* GetHandler() const { return m_handler; }

  void SetSortOrder(SortOrder order);
  // Moves the other's records behind these, without merging any.
  void AppendFrom(CErrorRecorder& other);
  void Clear();

  int GetCount() const { return static_cast<int>(m_records.size()); }
  // Null outside the list.
  const CErrorRecord* GetRecord(int index) const;
  std::vector<const CErrorRecord*> GetRecords() const;

 protected:
  // The record that has counted the error. Puts the records back into the order of their content.
  CErrorRecord& Record(const ZEB::CContextError& error);

 private:
  struct ContentLess {
    bool operator()(const CErrorRecord* a, const CErrorRecord* b) const;
  };

  void Sort() const;

  ZEB::CErrorHandler* m_handler;
  ZEB::IErrorObserver* m_previousObserver = nullptr;
  bool m_attached = false;
  SortOrder m_order = SortOrder::Unsorted;
  // Sorted only when somebody looks.
  mutable bool m_sorted = true;
  mutable std::vector<std::unique_ptr<CErrorRecord>> m_records;
  std::set<CErrorRecord*, ContentLess> m_byContent;
};

}  // namespace PDF
