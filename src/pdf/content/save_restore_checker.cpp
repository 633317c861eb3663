// SPDX-License-Identifier: Apache-2.0
#include "pdf/content/save_restore_checker.h"

#include <string>

#include "pdf/document/document.h"
#include "streams/memory_stream.h"

namespace PDF {
namespace {

// A stream of the line `count` times, after `before`.
CObjectPtr WriteRepeated(CFile& file, std::string_view line, uint64_t count, std::string_view before = {}) {
  std::string text(before);
  for (uint64_t i = 0; i < count; ++i) text += line;
  const CObjectPtr stream = file.CreateIndirectObject();
  stream.Encode(ZEB::MakeObject<ZEB::CMemoryStream>(text));
  stream.Flush();
  return stream;
}

CObjectPtr GetContentsArrayToChange(const CPage& page) {
  const CObjectPtr contents = page.GetContentsObject();
  if (contents.IsArray()) {
    if (!contents.IsIndirect()) page.SetDirty();
    return contents;
  }
  const CObjectPtr array = contents ? MakeArray({contents}) : MakeArray();
  page.AddEntry("Contents", array);
  return array;
}

}  // namespace

bool CContentqQChecker::CheckPage(CDocument& document, const CPage& page) {
  CContentqQChecker checker(document, page.GetContents());
  CParserContext context(&document, page.GetResources());
  checker.Parse(&context);

  const size_t openSaves = checker.GetSavedStates().size() + checker.GetLevelsNotKept();
  if (checker.m_unmatchedRestores > 0 || openSaves > 0) {
    const CObjectPtr contents = GetContentsArrayToChange(page);
    CFile& file = *document.GetFile();
    if (checker.m_unmatchedRestores > 0) contents.Insert(0, WriteRepeated(file, "q\n", checker.m_unmatchedRestores));
    // Readers run a comment at the end of a stream of the Contents on into the next, up to a line end: one comes
    // first, or a comment that ends the page's content would take the first Q.
    if (openSaves > 0) contents.Add(WriteRepeated(file, "Q\n", openSaves, "\n"));
  }
  return checker.m_changed;
}

void CContentqQChecker::RestoreGraphicsState() {
  if (GetSavedStates().empty()) ++m_unmatchedRestores;
  CContentParser::RestoreGraphicsState();
}

void CContentqQChecker::SetStrokeColorSpace(std::string_view name) {
  CContentParser::SetStrokeColorSpace(name);
  CheckColorSpace(name);
}

void CContentqQChecker::SetFillColorSpace(std::string_view name) {
  CContentParser::SetFillColorSpace(name);
  CheckColorSpace(name);
}

void CContentqQChecker::CheckColorSpace(std::string_view name) {
  if (name != "DeviceGray") MarkStateChange();
}

void CContentqQChecker::CheckColor(const DOC::CColor& color, TPatternName pattern) {
  if (pattern || color != DOC::CColor{0.0}) MarkStateChange();
}

}  // namespace PDF
