// SPDX-License-Identifier: Apache-2.0
#include "streams/stream_error_handler.h"

#include <gtest/gtest.h>

#include "base/bytes.h"
#include "streams/memory_stream.h"

namespace ZEB {
namespace {

TEST(StreamErrorHandler, WritesIndentedLinesAndUnusedProperties) {
  const auto log = MakeObject<CMemoryStream>();
  CStreamErrorHandler handler(log);
  handler.ReportMessage(PDF_M_PDFA_OPEN, u"C:\\new 100%.pdf");
  {
    const ScopedCounter outer(&handler);
    const ScopedCounter inner(&handler);
    handler.ReportError(PDF_E_FONTPROG, {{"page", 3}, {"font", "Arial"}});
    handler.ReportError(PDF_W_HEADEROFFS);
    handler.ReportMessage(PDF_M_PDFA_EVNT_AAREMOVED);
    handler.ReportMessage(PDF_M_PDFA_STAMP);
    handler.ReportMessage(ZEB_ERROR_MEMORY_ALLOCATE + 1);
  }
  handler.ReportError(CWin32Error(5));
  EXPECT_EQ(AsText(log->GetBytes()),
            "\xEF\xBB\xBF- Opening file C:\\new 100%.pdf.\r\n"
            "    0x80410701 - E - The embedded font program 'Arial' cannot be read.\r\n"
            "        - page: 3\r\n"
            "    Remove additional actions.- Applying stamps.\r\n"
            "0x00000005 - E - Access is denied.\r\n");
}

// A line end in the text of a document stays within the line that tells of it, so that it begins no line that is not
// the log's own.
TEST(StreamErrorHandler, KeepsTheLineEndsOfTextsWithinTheirLine) {
  const auto log = MakeObject<CMemoryStream>();
  CStreamErrorHandler handler(log);
  handler.ReportMessage(PDF_M_PDFA_OPEN, u"a.pdf.\n- File b.pdf converted successfully\r\n");
  handler.ReportError(PDF_E_FONTPROG, {{"font", "Arial\n- File"}, {"page", "3\r\n0x0"}});
  EXPECT_EQ(AsText(log->GetBytes()),
            "\xEF\xBB\xBF- Opening file a.pdf. - File b.pdf converted successfully  .\r\n"
            "0x80410701 - E - The embedded font program 'Arial - File' cannot be read.\r\n"
            "    - page: 3  0x0\r\n");
}

// The other control characters of a document's text, such as the escape that begins a terminal's command, a bell or
// a NUL, are shown escaped, so that a terminal that shows the log obeys none of them.
TEST(StreamErrorHandler, EscapesTheControlCharactersOfTexts) {
  const auto log = MakeObject<CMemoryStream>();
  CStreamErrorHandler handler(log);
  handler.ReportMessage(PDF_M_PDFA_OPEN, u"a\x1B]0;b\x07.pdf");
  handler.ReportError(PDF_E_UNKFONT, {{"name", std::u16string(u"F\x1B[2J\0x\x7F\t", 9)}, {"page", u"\x01\x1F \x80"}});
  EXPECT_EQ(AsText(log->GetBytes()),
            "\xEF\xBB\xBF- Opening file a\\x1B]0;b\\x07.pdf.\r\n"
            "0x8041050B - E - The name F\\x1B[2J\\x00x\\x7F\\x09 of a font resource is unknown.\r\n"
            "    - page: \\x01\\x1F \xC2\x80\r\n");
}

TEST(APIErrorHandler, GivesTheMessageOfTheLastCode) {
  CAPIErrorHandler handler;
  EXPECT_EQ(ViewOf(handler.GetErrorMessage()), u"The operation was completed successfully.");
  handler.ReportError(PDF_E_FILTER, {{"name", "Zip"}});
  EXPECT_EQ(ViewOf(handler.GetErrorMessage()), u"The filter Zip is unknown.");

  // Warnings are not kept, so only a text without placeholders is of use.
  handler.ReportError(PDF_W_HEADEROFFS);
  EXPECT_EQ(ViewOf(handler.GetErrorMessage()), u"The file header must be located at the beginning.");
  handler.ReportError(PDF_W_KEYREQ, {{"key", "Type"}});
  EXPECT_EQ(handler.GetErrorMessage(), nullptr);

  handler.ReportError(PNG_E_ERROR, {{"msg", std::u16string(510, u'x') + u"\U0001F600"}});
  EXPECT_EQ(ViewOf(handler.GetErrorMessage()), std::u16string(510, u'x'));
}

// A later report of the same code that is not kept must not show the properties of the earlier one.
TEST(APIErrorHandler, ForgetsTheErrorOfAnEarlierReport) {
  CAPIErrorHandler handler;
  handler.ReportError(PDF_E_FILTER, {{"name", "Zip"}});
  handler.SetThreshold(TReportThreshold::Nothing);
  handler.ReportError(PDF_E_FILTER, {{"name", "LZW"}});
  EXPECT_EQ(handler.GetKeptError(), nullptr);
  EXPECT_EQ(handler.GetErrorMessage(), nullptr);
}

TEST(APIErrorHandler, CanKeepErrorsOutOfTheLog) {
  const auto log = MakeObject<CMemoryStream>();
  CAPIErrorHandler handler;
  handler.SetLog(MakeObject<CTextOutputStream>(log, TextEncoding::Utf8));
  handler.SetLogsErrors(false);
  handler.ReportError(PDF_E_XREF);
  handler.ReportMessage(PDF_M_PDFA_STAMP);
  EXPECT_EQ(AsText(log->GetBytes()), "- Applying stamps.\r\n");
  EXPECT_EQ(handler.GetKeptError()->GetCode(), PDF_E_XREF);
}

}  // namespace
}  // namespace ZEB
