// SPDX-License-Identifier: Apache-2.0
#include "codecs/jbig2/document.h"

#include <algorithm>
#include <new>
#include <unordered_map>
#include <utility>

#include "codecs/jbig2/page_decoder.h"

namespace JBIG2 {

// Keeps a list of segments and selects, decodes, inserts and exports the pages in it. SelectPage
// reads a page's description and forgets the last decoding status; the next valid DeliverRows then
// runs DecodePage, and later calls reuse its bitmaps and status. m_pages holds positions in
// m_segments, so IndexPages must run whenever that list is replaced. Damaged data need not end the
// work: segments read before an error are kept, and so are the rows decoded before one.
CDocument::CDocument(std::vector<CSegment> segments, CReporter reporter)
    : m_segments(std::move(segments)), m_reporter(std::move(reporter)) {
  IndexPages();
}

void CDocument::IndexPages() {
  m_pages.clear();
  for (size_t i = 0; i < m_segments.size(); ++i) {
    if (m_segments[i].type == TSegmentType::PageInformation) m_pages.push_back(i);
  }
}

// Embedded data that was cut from a longer file often disagrees with itself about the number of its only page.
bool CDocument::IsNeededBy(const CSegment& segment, uint32_t index) const {
  // Page 0 marks segments that belong to no single page, such as shared dictionaries, so each page
  // gets them. A lone page numbered 1 also takes segments marked 5.
  return m_pages.size() == 1 || segment.page == 0 || segment.page == m_segments[m_pages[index]].page;
}

TStatus CDocument::SelectPage(uint32_t index) {
  if (index >= m_pages.size()) return m_reporter.Fail(kInvalidArgument, "There is no such page");
  try {
    // If this throws, nothing has been assigned yet, so the earlier selection and its decoded rows
    // stay in force.
    m_information = DescribePage(m_segments, m_segments[m_pages[index]]);
  } catch (const CBadData& error) {
    return m_reporter.Fail(kBadData, error.what());
  }
  m_selected = index;
  // Makes the next DeliverRows decode again. Until then the bitmaps still hold the earlier page.
  m_decodingStatus.reset();
  return kOk;
}

TStatus CDocument::GetProperty(TProperty property, uint32_t& value) const {
  // The page count describes the document, the other values the selected page. On an unknown
  // property `value` is left untouched.
  const CSetting known[] = {
      {TProperty::PageCount, static_cast<uint32_t>(m_pages.size())},
      {TProperty::Width, m_information.width},
      {TProperty::Height, m_information.height},
      {TProperty::XResolution, m_information.xResolution},
      {TProperty::YResolution, m_information.yResolution},
  };
  const auto* found = std::ranges::find(known, property, &CSetting::property);
  if (found == std::end(known)) return m_reporter.Fail(kInvalidArgument, "A document has no such property");
  value = found->value;
  return kOk;
}

// Only the rows that the segments reach are held: a page information segment claims any size in a few bytes, and the
// rows below keep the default pixel, whatever the page claims.
TStatus CDocument::DecodePage() {
  m_bitmap = CBitmap();
  // Stays false until both bitmaps exist, so that DeliverRows never reads from a page whose
  // allocation failed.
  m_isAllocated = false;
  try {
    std::vector<const CSegment*> needed;
    for (const CSegment& segment : m_segments) {
      // These pointers lead into m_segments, which must not change while the page is decoded.
      if (IsNeededBy(segment, m_selected)) needed.push_back(&segment);
    }
    m_bitmap = CBitmap(m_information.width, FindDrawnHeight(needed, m_information.height));
    m_blankRow = CBitmap(m_information.width, 1);
    if (m_information.startsBlack) {
      m_bitmap.FillBlack();
      m_blankRow.FillBlack();
    }
    // From here on an error leaves a usable page: whatever was drawn before it can still be
    // delivered.
    m_isAllocated = true;
    // The decoder is told the height that the page claims, which may exceed that of the bitmap.
    CPageDecoder decoder(m_bitmap, m_information.height, needed);
    for (const CSegment* segment : needed) {
      if (!decoder.Decode(*segment)) m_reporter.Warn("A segment of an unknown type is skipped");
    }
  } catch (const CBadData& error) {
    return m_reporter.Fail(kBadData, error.what());
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  return kOk;
}

TStatus CDocument::DeliverRows(CRegion region, const TLineCallback& line) {
  if (!line)
    return m_reporter.Fail(kInvalidArgument, "Invalid line callback passed to JBIG2_Document_Decompress_Page!");
  // A default region asks for the whole page. The ends x1 and y1 are exclusive, so a region with
  // y0 equal to y1 is valid and delivers no rows.
  if (region == CRegion()) region = {0, m_information.width, 0, m_information.height};
  if (region.x0 > region.x1 || region.x1 > m_information.width || region.y0 > region.y1 ||
      region.y1 > m_information.height) {
    return m_reporter.Fail(kInvalidArgument, "The region does not lie within the page");
  }
  // Decoding runs once per selection. A failure is remembered too and is not tried again.
  if (!m_decodingStatus) m_decodingStatus = DecodePage();
  if (!m_isAllocated) return *m_decodingStatus;

  const bool hasWholeRows = region.x1 - region.x0 == m_information.width;
  CBitmap part(region.x1 - region.x0, 1);
  for (uint32_t y = region.y0; y < region.y1; ++y) {
    const bool isHeld = std::cmp_less(y, m_bitmap.GetHeight());
    const CBitmap& source = isHeld ? m_bitmap : m_blankRow;
    // Rows below the bitmap all come from row 0 of the blank one. With 100 rows held, row 99 is
    // read from the page and row 100 from m_blankRow.
    const auto row = static_cast<int32_t>(isHeld ? y : 0);
    // Negative offsets bring the wanted corner to the origin: with x0 = 5, column 5 of the source
    // lands in column 0 of the part, which is one row high.
    if (!hasWholeRows) part.Draw(source, -int64_t{region.x0}, -int64_t{row}, TCombination::Replace);
    // Rows are counted from the top of the region, not of the page. A partial row is overwritten
    // by the next one, so its span holds good only during the call.
    line(hasWholeRows ? source.GetRow(row) : part.GetRow(0), y - region.y0);
  }
  // Even after all rows were delivered this can be an error, which tells the caller that the page
  // may be incomplete.
  return *m_decodingStatus;
}

void CDocument::CopyPageTo(std::vector<CSegment>& target, uint32_t index, uint32_t number) const {
  std::unordered_map<uint32_t, uint32_t> newNumbers;
  for (const CSegment& segment : m_segments) {
    if (!IsNeededBy(segment, index)) continue;
    // The position in the target serves as the new number, which keeps numbers unique and
    // ascending when several pages go into one list. Segments that a lone page took in despite
    // another page number now get its own, so they stay with it once it has company.
    CSegment copy{static_cast<uint32_t>(target.size()), segment.type, segment.page == 0 ? 0 : number, {}, segment.data};
    for (uint32_t referred : segment.referred) {
      // A reference to a segment that was not copied earlier in this call is dropped, as it has no
      // new number.
      if (newNumbers.contains(referred)) copy.referred.push_back(newNumbers[referred]);
    }
    newNumbers[segment.number] = copy.number;
    target.push_back(std::move(copy));
  }
}

TStatus CDocument::InsertPage(uint32_t position, const CDocument& source, uint32_t sourceIndex) {
  if (sourceIndex >= source.m_pages.size()) return m_reporter.Fail(kInvalidArgument, "There is no such page");
  const auto count = static_cast<uint32_t>(m_pages.size());
  // A position beyond the end appends the page.
  position = std::min(position, count);

  // Built apart from m_segments, which CopyPageTo still reads through m_pages. This also lets a
  // document insert one of its own pages.
  std::vector<CSegment> segments;
  for (uint32_t index = 0; index <= count; ++index) {
    if (index == position) {
      source.CopyPageTo(segments, sourceIndex, index + 1);
    } else {
      // With three pages and position 1, the new order is old page 0, the inserted page, old page
      // 1, old page 2, numbered 1 to 4.
      CopyPageTo(segments, index < position ? index : index - 1, index + 1);
    }
  }
  m_segments = std::move(segments);
  IndexPages();
  // Keeps the same page selected after it has moved, so its decoded rows remain valid.
  if (m_selected >= position) ++m_selected;
  return kOk;
}

TStatus CDocument::Export(const TWriteCallback& write, TExportFormat format) const {
  if (!write)
    return m_reporter.Fail(kInvalidArgument, "Invalid write callback passed to JBIG2_Document_Export_Document!");
  std::vector<uint8_t> data;
  if (format == TExportFormat::File) {
    data = WriteSegments(m_segments, TOrganisation::File);
  } else {
    std::vector<CSegment> page;
    // An embedded export holds the selected page alone, renumbered as page 1, while a file holds
    // all segments as they are.
    CopyPageTo(page, m_selected, 1);
    data = WriteSegments(page, TOrganisation::Embedded);
  }
  // All data goes out in one call, and the callback must return the full size to count as
  // successful.
  return write(data, 0) == data.size() ? kOk : m_reporter.Fail(kWriteFailed, "The data could not be written");
}

void CEnd::operator()(CDocument* document) const { std::default_delete<CDocument>()(document); }

}  // namespace JBIG2

using namespace JBIG2;

TStatus JBIG2_Document_Start(TDocumentHandle& document, const TReadCallback& read, TMessageCallback message) {
  // The old document goes first, so the handle is empty after any failure.
  document.reset();
  const CReporter reporter(std::move(message));
  std::vector<CSegment> segments;
  try {
    const auto data = ZEB::ReadThrough(read);
    Require(data.has_value(), "The data is too long");
    // Fills the list in place, so segments read before an exception are still there afterwards.
    ReadSegments(*data, segments);
  } catch (const CBadData& error) {
    // What came before the damage is still worth having.
    reporter.Fail(kBadData, error.what());
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }

  TDocumentHandle opened(std::make_unique<CDocument>(std::move(segments), reporter).release());
  // Decides the result: damaged data still opens if its first page can be described, and data
  // without any page fails here.
  const TStatus status = opened->SelectPage(0);
  if (status == kOk) document = std::move(opened);
  return status;
}

TStatus JBIG2_Document_Set_Page(CDocument& document, uint32_t index) { return document.SelectPage(index); }

TStatus JBIG2_Document_Get_Property(const CDocument& document, TProperty property, uint32_t& value) {
  return document.GetProperty(property, value);
}

TStatus JBIG2_Document_Decompress_Page(CDocument& document, CRegion region, const TLineCallback& line) {
  return document.DeliverRows(region, line);
}

TStatus JBIG2_Document_Insert_Page(CDocument& document, uint32_t position, const CDocument& source,
                                   uint32_t sourceIndex) {
  return document.InsertPage(position, source, sourceIndex);
}

TStatus JBIG2_Document_Export_Document(const CDocument& document, const TWriteCallback& write, TExportFormat format) {
  return document.Export(write, format);
}

void JBIG2_Document_End(TDocumentHandle& document) { document.reset(); }
