// SPDX-License-Identifier: Apache-2.0
#include "base/error.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <new>
#include <thread>

#include "base/error_handler.h"
#include "base/messages.h"
#include "base/tls_error.h"
#include "support/error_collector.h"
#include "support/heap.h"
#include "trace_capture.h"

namespace ZEB {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Callers have these numbers compiled in.
static_assert(PDF_E_FILEOPEN == 0x80410101 && PDF_W_HEADEROFFS == 0x00418105 && PDF_I_VERSION == 0x00410106);
// PDF_E_BLENDCS lacks the top bit that the other two carry and has the 0x8000 bit, as
// PDF_W_HEADEROFFS does, so what a code is must be read from its number and not from the letter in
// its name.
static_assert(PDF_E_CONVERSION == 0x83410540 && PDF_E_FATAL == 0x8030FFFF && PDF_E_BLENDCS == 0x0041861D);

// Adds its name to what passes through it.
class CPlace : public CBasicErrorContext {
 public:
  // The name is kept as a view, so its characters must outlive the context; the tests pass string
  // literals.
  CPlace(IErrorContext* parent, std::string_view name) : CBasicErrorContext(parent), m_name(name) {}
  void OnAddContextInfo(CContextError& error) override { error.AddProperty("place", m_name); }

 private:
  std::string_view m_name;
};

// The memory allocation error is made when the library loads: memory that has run out before it is first thrown still
// gives it, where making it then threw std::bad_alloc. In a child process started anew, which has not asked for it,
// the allocator refuses every block.
TEST(Error, TheOutOfMemoryErrorIsThrownWhereNoMemoryIsLeft) {
  // Runs in the child and leaves by _exit on each path, so that no cleanup runs without memory.
  // The exit code tells the step: 3 where the refusal could not be set up, 4 for an error with
  // another code, 5 for std::bad_alloc.
  const auto throwWithoutMemory = [] {
    // Blocks that the allocator can still serve are used up first. The volatile write keeps the
    // compiler from dropping allocations whose result is not otherwise used.
    if (!Support::RefuseSmallBlocks()) _exit(3);
    while (void* block = std::malloc(16)) *static_cast<volatile char*>(block) = 0;
    try {
      GetOutOfMemoryError().Throw();
    } catch (const IError& error) {
      _exit(error.GetCode() == ZEB_ERROR_MEMORY_ALLOCATE ? 0 : 4);
    } catch (const std::bad_alloc&) {
      _exit(5);
    }
  };
  // Both stand before EXPECT_EXIT, so they are in place when its statement runs in the child.
  const Support::CRefusedAllocationsFail refusedAllocationsFail;
  const Support::CSmallBlocksRefusable smallBlocksRefusable;
  EXPECT_EXIT(throwWithoutMemory(), testing::ExitedWithCode(0), "");
}

TEST(Messages, ComeFromEachKindOfRow) {
  EXPECT_EQ(FindMessage(PDF_S_SUCCESS), u"The operation was completed successfully.");
  EXPECT_EQ(FindMessage(PDF_E_OBJ), u"The \"obj\" keyword is missing.");
  // Two codes may share one text.
  EXPECT_EQ(FindMessage(SVAL_E_XREF), FindMessage(PDF_E_XREF));
  EXPECT_EQ(FindMessage(0x8A040045), u"Error in DCT stream: Application transferred too few scanlines.");
  EXPECT_EQ(FindMessage(SVAL_W_JPEG_HUFF_BAD_CODE), u"Warning in DCT stream: Corrupt JPEG data: bad Huffman code.");
  // A code without a text gives an empty result, here for the number just after a known one and
  // for the largest there is.
  EXPECT_FALSE(FindMessage(ZEB_ERROR_MEMORY_ALLOCATE + 1));
  EXPECT_FALSE(FindMessage(UINT32_MAX));
}

TEST(Error, SeverityFollowsTheCode) {
  EXPECT_EQ(GetOutOfMemoryError().GetSeverity(), TSeverity::Error);
  EXPECT_EQ(CError(PDF_W_HEADEROFFS).GetSeverity(), TSeverity::Warning);
  EXPECT_EQ(CError(PDF_I_VERSION).GetSeverity(), TSeverity::Information);
  // The bare system code 2 has none of the high bits of the library's own codes, yet it counts as
  // an error and has a text of its own.
  EXPECT_EQ(MakeError(2)->GetSeverity(), TSeverity::Error);
  EXPECT_EQ(GetMessageText(2), u"The file was not found.");
}

TEST(Error, FillsThePlaceholdersItCan) {
  // The first of two properties with the same name fills the placeholder, and names match by case.
  // So %font% becomes the text "%reason%", while the placeholder %reason% after it stays as it
  // was, because "Reason" does not match it.
  const CError error(DOC_E_UTF16, {{"font", "%reason%"}, {"font", "second"}, {"Reason", 1}});
  EXPECT_EQ(error.GetMessage(), u"Unable to convert text of font %reason%%reason%.");
  // A property counts as used when it has filled a placeholder.
  EXPECT_TRUE(error.FindProperty("font")->IsUsed());
  EXPECT_FALSE(error.FindProperty("Reason")->IsUsed());
  EXPECT_EQ(CError(DOC_E_UTF16, {{"reason", "!"}}).GetMessage(), u"Unable to convert text of font %font%!.");
}

TEST(Error, PropertiesOfEachType) {
  // Typed, so that the property is made from a null text pointer and not from a bare nullptr.
  const char* const null = nullptr;
  const CError error(
      PDF_E_FATAL,
      {{"a", -5}, {"b", true}, {"c", 2.5}, {"d", null}, {"e", "\xC3\xA4"}, {"f", reinterpret_cast<const void*>(0xAB)}});
  std::u16string texts;
  std::vector<int64_t> values;
  // The properties are read from a clone, which checks that copying keeps their types too. Naming
  // the clone in the loop's head keeps it alive while its properties are walked.
  for (const auto clone = error.Clone(); const CErrorProperty& property : clone->GetProperties()) {
    texts += property.GetText() + u' ';
    values.push_back(property.GetValue());
  }
  // The two bytes C3 A4 are read as UTF-8 and give one character; a pointer is written with all 16
  // hexadecimal digits.
  EXPECT_EQ(texts, u"-5 true 2.5 (null) \u00E4 00000000000000AB ");
  // As a number, true is 1, 2.5 loses its fraction and becomes 2, and texts give 0.
  EXPECT_THAT(values, ElementsAre(-5, 1, 2, 0, 0, 0xAB));
}

TEST(ErrorHandler, NotesEveryCodeButPassesOnlyThoseAtTheThreshold) {
  const std::pair<TReportThreshold, std::vector<uint32_t>> cases[] = {
      {TReportThreshold::Nothing, {}},
      {TReportThreshold::Errors, {5, PDF_E_XREF}},
      {TReportThreshold::Warnings, {5, PDF_E_XREF, PDF_W_ID}},
      {TReportThreshold::Everything, {5, PDF_E_XREF, PDF_W_ID, PDF_I_NULL}},
  };
  for (const auto& [threshold, passed] : cases) {
    Support::CErrorCollector handler;
    handler.SetThreshold(threshold);
    handler.ReportError(CWin32Error(5));
    // The system code 5 adds just the error bit to the mask, not its own low bits.
    EXPECT_EQ(handler.GetAccumulatedMask(), kErrorBit);
    for (const uint32_t code : {PDF_E_XREF, PDF_W_ID, PDF_I_NULL}) handler.ReportError(code);
    EXPECT_EQ(handler.Codes(), passed);
    // PDF_I_NULL is the last code at every threshold, even where it was not passed on.
    EXPECT_EQ(handler.GetLastCode(), PDF_I_NULL);
    EXPECT_EQ(handler.GetAccumulatedMask(), PDF_E_XREF | PDF_W_ID | PDF_I_NULL);
  }
}

TEST(ErrorContext, InnermostPlaceWins) {
  Support::CErrorCollector handler;
  CPlace file(&handler, "file");
  CPlace page(&file, "page");
  // Reports an error without a place of its own, then reads the place from the newest error that
  // reached the handler. It must therefore be called with contexts whose reports end there.
  const auto placeSeenFrom = [&](IErrorContext& context) {
    ReportError(&context, GetOutOfMemoryError());
    const CErrorProperty* place = handler.Errors().back()->FindProperty("place");
    return place ? WideToAnsi(place->GetText()) : "none";
  };

  // The error climbs from page through file to the handler, and both contexts offer a place; the
  // one nearest to the report is kept.
  EXPECT_EQ(placeSeenFrom(page), "page");
  {
    // The handler is itself among the guarded contexts, and a report made straight to it must
    // still come to an end.
    const CDynamicContextGuard itself(&handler);
    const CDynamicContextGuard first(&file);
    // file is now reachable twice, by its own guard and as the parent of page. The short-lived
    // guard after this one names it once more, and its end must leave the earlier guards in force.
    const CDynamicContextGuard second(&page);
    { const CDynamicContextGuard again(&file); }
    EXPECT_EQ(placeSeenFrom(handler), "page");
  }
  // With the guards gone, a report straight to the handler passes neither place.
  EXPECT_EQ(placeSeenFrom(handler), "none");
}

TEST(ErrorContext, SuppressorHidesErrorsButNotTheirCodes) {
  Support::CErrorCollector handler;
  CBasicErrorContext context(&handler);
  {
    // Suppressors nest: the end of the inner one must not lift the outer one, or PDF_E_XREF would
    // show up among the handler's codes below.
    const CErrorSuppressor outer(&context);
    { const CErrorSuppressor inner(&context); }
    context.ReportError(PDF_E_XREF);
    // The handler still learns the code of an error that it is not given.
    EXPECT_EQ(handler.GetLastCode(), PDF_E_XREF);
  }
  context.ReportError(PDF_E_ROOT);
  EXPECT_THAT(handler.Codes(), ElementsAre(PDF_E_ROOT));
}

TEST(ErrorContext, ReportsIntoNowhereAreTraced) {
  const Support::CTraceCapture trace;
  CBasicErrorContext orphan;
  // Neither a suppressor on a context without a parent nor a guard on a null context may upset the
  // reports that follow.
  const CErrorSuppressor suppressor(&orphan);
  const CDynamicContextGuard guard(nullptr);
  ReportError(nullptr, PDF_E_FILEOPEN);
  orphan.ReportError(PDF_E_FILECREATE);
  orphan.ReportMessage(7);
  // An unknown code gives empty text here and leaves a trace record, the last of those looked for
  // below.
  EXPECT_EQ(GetMessageText(ZEB_ERROR_MEMORY_ALLOCATE + 1), u"");
  for (const char* record : {"No error context.", "Error 0x80410101 not reported.", "Error 0x80410102 not reported.",
                             "Message 7 not reported.", "Message 0x80308002 not found."}) {
    EXPECT_THAT(trace.Read(), HasSubstr(record));
  }
}

// The slot asks nothing of the heap on a thread's first use of it, so a thread that first meets it where memory has run
// out carries on. In a child process, on a thread of its own, the allocator refuses every block.
TEST(TLSError, IsFirstUsedWhereNoMemoryIsLeft) {
  // The refusal begins inside the new thread, since starting a thread takes memory itself. _exit
  // ends the whole child from there, so join does not return.
  const auto useWithoutMemory = [] {
    std::thread([] {
      if (!Support::RefuseSmallBlocks()) _exit(3);
      while (void* block = std::malloc(16)) *static_cast<volatile char*>(block) = 0;
      // This is the thread's first use of the slot, made after the last block is gone.
      CTLSError::SetCode(ZEB_INFO_SUCCESS);
      _exit(CTLSError::Get().GetCode() == ZEB_INFO_SUCCESS ? 0 : 4);
    }).join();
  };
  const Support::CRefusedAllocationsFail refusedAllocationsFail;
  const Support::CSmallBlocksRefusable smallBlocksRefusable;
  EXPECT_EXIT(useWithoutMemory(), testing::ExitedWithCode(0), "");
}

TEST(TLSError, BelongsToItsThread) {
  CTLSError::SetCode(5);
  // The new thread finds code 0 although this one has just set 5; join makes sure that it has
  // looked before the test goes on.
  std::jthread([] { EXPECT_EQ(CTLSError::Take()->GetCode(), 0u); }).join();
  // The slot is given the very error that it holds and must not lose it while replacing it.
  CTLSError::Set(CTLSError::Get());
  // Throwing leaves the slot filled, so Take still finds 5; Take is what empties it.
  EXPECT_THROW(CTLSError::Get().Throw(), CWin32Error);
  EXPECT_EQ(CTLSError::Take()->GetCode(), 5u);
  EXPECT_EQ(CTLSError::Get().GetCode(), 0u);
}

}  // namespace
}  // namespace ZEB
