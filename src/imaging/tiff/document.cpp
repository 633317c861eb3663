// SPDX-License-Identifier: Apache-2.0
#include "imaging/tiff/document.h"

#include <utility>

#include "base/trace.h"
#include "base/walk_guards.h"

namespace TIFF {
namespace {

// Frames a TIFF file: its header and the chain of links from directory to directory. When reading,
// the header gives the first offset, GetPageCount follows the links into m_pageOffsets, and
// GetPage indexes that list. When writing, the constructor leaves a zero link in the header; once
// CPage::Write has written a directory, UpdateIFDOffset puts its offset into the pending link and
// makes that directory's own link the pending one.
constexpr uint16_t kLittleEndianMark = 0x4949;
constexpr uint16_t kBigEndianMark = 0x4D4D;
constexpr int64_t kLinkSize = 4;

}  // namespace

bool CPage::Write() {
  // Asked before CImage::Write gives the directory its offset, so that a repeated call does not
  // chain it twice.
  const bool wasWritten = GetDictionary().GetOffset() != 0;
  return CImage::Write() && (wasWritten || GetDocument().UpdateIFDOffset(GetDictionary().GetOffset()));
}

CDocument::CDocument(const ZEB::CStreamPtr& stream, ZEB::IErrorContext* errorContext, TMode mode)
    : m_errorContext(errorContext) {
  if (!stream) return;
  if (mode == TMode::eRead) {
    m_input = ZEB::MakeObject<ZEB::CBufferedInputStream>(stream);
    ReadHeader();
    return;
  }
  m_output = ZEB::MakeObject<ZEB::CBufferedOutputStream>(stream);
  m_output->WriteUInt16(kLittleEndianMark);
  m_output->WriteUInt16(kVersion);
  m_pendingLink = m_output->Tell();
  m_output->WriteUInt32(0);
}

void CDocument::ReadHeader() {
  // Both marks are two equal bytes and read alike in either byte order; the version after them
  // needs the order to be set.
  const int mark = m_input->ReadUInt16();
  if (mark == kBigEndianMark) m_input->SetByteOrder(ZEB::TByteOrder::BigEndian);
  if ((mark != kLittleEndianMark && mark != kBigEndianMark) || m_input->ReadUInt16() != kVersion) return;
  const uint32_t offset = m_input->ReadUInt32();
  if (offset < m_input->GetLength()) m_firstOffset = offset;
}

std::optional<uint32_t> CDocument::ReadNextIFDOffset(uint32_t offset) const {
  const int count = m_input->Seek(offset) ? m_input->ReadUInt16() : 0;
  if (count < 1 || count > CDictionary::kMaxEntries) return std::nullopt;
  const uint32_t next = m_input->Skip(count * CDictionary::kEntrySize) ? m_input->ReadUInt32() : 0;
  // A link beyond the file becomes 0, which ends the chain but still counts this directory;
  // nullopt leaves it out.
  return next < m_input->GetLength() ? next : 0;
}

int CDocument::GetPageCount() {
  if (m_pageOffsets.empty()) {
    ZEB::CVisitedSet<uint32_t> visited;
    for (uint32_t offset = m_firstOffset; offset != 0 && visited.Visit(offset);) {
      const std::optional<uint32_t> next = ReadNextIFDOffset(offset);
      if (!next) break;
      m_pageOffsets.push_back(std::exchange(offset, *next));
    }
  }
  return static_cast<int>(m_pageOffsets.size());
}

ZEB::CObjectPtr<CPage> CDocument::GetPage(int number) {
  if (!m_input || number < 1 || number > GetPageCount()) return {};
  const ZEB::CObjectPtr<CPage> page = CreatePage();
  return page->Read(m_pageOffsets[number - 1]) ? page : nullptr;
}

bool CDocument::UpdateIFDOffset(int64_t offset) {
  if (!m_output) return false;
  if (!std::in_range<uint32_t>(offset)) {
    ZEB::TraceDebug("CDocument::UpdateIFDOffset", "IFD offset exceeds 32 bit unsigned integer");
    return false;
  }
  // The directory must be the last thing written: if it ends at 200, its own link lies at 196 and
  // waits there for the next directory.
  const int64_t end = m_output->Tell();
  m_pageOffsets.push_back(static_cast<uint32_t>(offset));
  return m_output->Seek(std::exchange(m_pendingLink, end - kLinkSize)) && m_output->WriteUInt32(m_pageOffsets.back()) &&
         m_output->Seek(end);
}

}  // namespace TIFF
