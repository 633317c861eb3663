// SPDX-License-Identifier: Apache-2.0
#include "converter/conversion_streams.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/error.h"
#include "streams/memory_stream.h"
#include "support/pdf_builder.h"

namespace PDF {
namespace {

// A file whose every read fails with the given error.
class CFailingStream : public ZEB::CMemoryStream {
 public:
  CFailingStream(std::string_view bytes, const ZEB::IError& error) : CMemoryStream(bytes), m_error(error) {}

  size_t ReadSome(std::span<uint8_t>) override {
    ++reads;
    m_error.Throw();
    return 0;  // Throw does not return, though the compiler cannot tell.
  }

  int reads = 0;

 private:
  const ZEB::IError& m_error;
};

// Memory that runs out while the claim of a file is read says nothing of the file: the error is passed on, where the
// file was taken for one that does not open and an embedded file was removed as unreadable. Any other error that
// reading throws still leaves the file without a claim.
TEST(ClaimedCompliance, PassesOnMemoryThatRunsOut) {
  Support::CPdfBuilder pdf;
  pdf.AddPage();
  const std::string bytes = pdf.Build();
  EXPECT_NE(ReadClaimedCompliance(ZEB::MakeObject<ZEB::CMemoryStream>(bytes), {}, TCollectionView::Whole).code,
            ePDFUnk);

  const ZEB::CError damage(PDF_E_CORRUPT);
  const auto damaged = ZEB::MakeObject<CFailingStream>(bytes, damage);
  EXPECT_EQ(ReadClaimedCompliance(damaged, {}, TCollectionView::Whole).code, ePDFUnk);
  EXPECT_GT(damaged->reads, 0);

  const auto starved = ZEB::MakeObject<CFailingStream>(bytes, ZEB::GetOutOfMemoryError());
  try {
    ReadClaimedCompliance(starved, {}, TCollectionView::Whole);
    ADD_FAILURE() << "The claim was read without memory.";
  } catch (const ZEB::IError& error) {
    EXPECT_EQ(error.GetCode(), ZEB_ERROR_MEMORY_ALLOCATE);
  }
}

}  // namespace
}  // namespace PDF
