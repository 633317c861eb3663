// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "codecs/jbig2/jbig2.h"
#include "codecs/jbig2/segment.h"

namespace JBIG2 {

// Passes messages on to a callback, if there is one.
class CReporter {
 public:
  explicit CReporter(TMessageCallback callback) : m_callback(std::move(callback)) {}

  void Warn(std::string_view text) const {
    if (m_callback) m_callback(text, TMessageLevel::Warning);
  }
  TStatus Fail(TStatus status, std::string_view text) const {
    if (m_callback) m_callback(text, TMessageLevel::Error);
    return status;
  }

 private:
  TMessageCallback m_callback;
};

// The segments of some pages, one of which is selected and, once asked for, decoded.
class CDocument {
 public:
  CDocument(std::vector<CSegment> segments, CReporter reporter);

  TStatus SelectPage(uint32_t index);
  TStatus GetProperty(TProperty property, uint32_t& value) const;
  TStatus DeliverRows(CRegion region, const TLineCallback& line);
  TStatus InsertPage(uint32_t position, const CDocument& source, uint32_t sourceIndex);
  TStatus Export(const TWriteCallback& write, TExportFormat format) const;

 private:
  void IndexPages();
  TStatus DecodePage();
  // Appends the segments that a page needs, numbered anew, as those of page `number`.
  void CopyPageTo(std::vector<CSegment>& target, uint32_t index, uint32_t number) const;
  bool IsNeededBy(const CSegment& segment, uint32_t index) const;

  std::vector<CSegment> m_segments;
  std::vector<size_t> m_pages;  // Where the information of each page lies in m_segments.
  CReporter m_reporter;

  uint32_t m_selected = 0;
  CPageInformation m_information;
  // The rows of the page that its segments reach, and one row of the default pixel for those below.
  CBitmap m_bitmap;
  CBitmap m_blankRow;
  bool m_isAllocated = false;
  std::optional<TStatus> m_decodingStatus;
};

}  // namespace JBIG2
