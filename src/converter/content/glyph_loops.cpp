// SPDX-License-Identifier: Apache-2.0
#include "converter/content/glyph_loops.h"

#include "fonts/formats/encodings/encoding.h"
#include "fonts/pdf/font.h"
#include "pdf/content/content_nesting.h"
#include "pdf/content/parser/content_parser.h"

namespace PDF {

// Reads content for what it shows and draws, and asks the search about each.
class CShownGlyphs : public CContentParser {
 public:
  CShownGlyphs(CGlyphLoopSearch& search, const ZEB::CStreamPtr& content)
      : CContentParser(search.m_document, content), m_search(search) {
    SetShowAllOptionalContent(true);
    SetShowTextOfSizeZero(true);
  }

  bool HasFound() const { return m_found; }

  void ShowString(std::string_view bytes) override {
    if (!m_found && GetState().font) m_found = m_search.LeadsBack(*GetState().font, bytes, GetResources().GetObject());
  }
  void DoForm(std::string_view name) override {
    const CObjectPtr form = GetResources().GetXObject(name);
    if (!m_found) m_found = m_search.InContent(form, OwnOrThese(form["Resources"]));
  }
  void SetStrokeColor(const DOC::CColor& color, TPatternName pattern) override {
    CContentParser::SetStrokeColor(color, pattern);
    FollowCell(pattern);
  }
  void SetFillColor(const DOC::CColor& color, TPatternName pattern) override {
    CContentParser::SetFillColor(color, pattern);
    FollowCell(pattern);
  }

 private:
  CObjectPtr OwnOrThese(const CObjectPtr& resources) {
    return resources.IsDictionary() ? resources : GetResources().GetObject();
  }
  void FollowCell(TPatternName name) {
    if (m_found || !name) return;
    const CObjectPtr pattern = GetResources().GetPattern(*name);
    if (pattern["PatternType"].GetIntegerValue() == 1) m_found = m_search.InContent(pattern, pattern["Resources"]);
  }

  CGlyphLoopSearch& m_search;
  bool m_found = false;
};

bool CGlyphLoopSearch::LeadsBack(CFont& font, std::string_view bytes, const CObjectPtr& resources) {
  if (font.GetFontProgramFormat() != FontFormat::Type3 || !font.GetEncoding()) return false;
  const CObjectPtr procedures = font["CharProcs"];
  const CObjectPtr own = font["Resources"];
  for (const char byte : bytes) {
    const std::string_view name = font.GetEncoding()->GetGlyphName(static_cast<uint8_t>(byte));
    CObjectPtr procedure = name.empty() ? CObjectPtr() : procedures[name];
    if (!procedure.IsStream()) procedure = procedures[".notdef"];
    if (procedure.IsStream() && InGlyph(procedure, own.IsDictionary() ? own : resources)) return true;
  }
  return false;
}

bool CGlyphLoopSearch::InGlyph(const CObjectPtr& procedure, const CObjectPtr& resources) {
  return m_open.Contains(procedure.GetObjNumber()) || InContent(procedure, resources);
}

bool CGlyphLoopSearch::InContent(const CObjectPtr& stream, const CObjectPtr& resources) {
  // Deeper than the copy goes nothing is drawn.
  const ZEB::CDepthGuard depth(m_depth, static_cast<int>(CContentNesting::kMaxDepth));
  if (!depth || !stream.IsStream() || !stream.IsIndirect() || !m_seen.Visit(stream.GetObjNumber())) return false;
  const ZEB::CStreamPtr content = stream.GetDecodedStream();
  if (!ZEB::IsUsable(content)) return false;
  CShownGlyphs shown(*this, content);
  CParserContext context(&m_document, resources);
  shown.Parse(&context);
  return shown.HasFound();
}

}  // namespace PDF
