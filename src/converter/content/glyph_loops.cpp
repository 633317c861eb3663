// SPDX-License-Identifier: Apache-2.0
#include "converter/content/glyph_loops.h"

#include <algorithm>

#include "fonts/formats/encodings/encoding.h"
#include "fonts/pdf/font.h"
#include "pdf/content/content_nesting.h"
#include "pdf/content/parser/char_proc_parser.h"
#include "pdf/content/parser/content_parser.h"

namespace PDF {
namespace {

// Measures nesting by parsing contents recursively: InGlyphs turns codes into glyph procedures,
// InContent parses each stream once with a CShownGlyphs, and that parser hands text, forms and
// tiling cells back to the search. Level counts return up this chain, capped at this value, which
// stands for any depth past the limit. A loop is instead reported by a flag that stops all further
// descent.
constexpr int kBeyond = static_cast<int>(CContentNesting::kMaxDepth) + 1;

}  // namespace

// Reads content for what it shows and draws, and asks the search about each.
class CShownGlyphs : public CContentParser {
 public:
  CShownGlyphs(CGlyphLoopSearch& search, const ZEB::CStreamPtr& content)
      : CContentParser(search.m_document, content), m_search(search) {
    SetShowAllOptionalContent(true);
    SetShowTextOfSizeZero(true);
  }

  // The levels that the deepest of what the content draws opens.
  int GetDeepest() const { return m_deepest; }

  void ShowString(std::string_view bytes) override {
    if (GetState().font) Note(m_search.InGlyphs(*GetState().font, bytes, GetResources().GetObject()));
  }
  void DoForm(std::string_view name) override {
    const CObjectPtr form = GetResources().GetXObject(name);
    Note(m_search.InContent(form, OwnOrThese(form["Resources"])));
  }
  void SetStrokeColor(const DOC::CColor& color, TPatternName pattern) override {
    // The base class runs first so that the parser's state takes the colour. The cell counts as
    // soon as it is selected, whether or not anything is then painted with it.
    CContentParser::SetStrokeColor(color, pattern);
    FollowCell(pattern);
  }
  void SetFillColor(const DOC::CColor& color, TPatternName pattern) override {
    CContentParser::SetFillColor(color, pattern);
    FollowCell(pattern);
  }

 private:
  void Note(int levels) { m_deepest = std::max(m_deepest, levels); }
  CObjectPtr OwnOrThese(const CObjectPtr& resources) {
    return resources.IsDictionary() ? resources : GetResources().GetObject();
  }
  void FollowCell(TPatternName name) {
    if (!name) return;
    const CObjectPtr pattern = GetResources().GetPattern(*name);
    if (pattern["PatternType"].GetIntegerValue() == 1) Note(m_search.InContent(pattern, pattern["Resources"]));
  }

  CGlyphLoopSearch& m_search;
  int m_deepest = 0;
};

std::optional<int> CGlyphLoopSearch::Follow(CFont& font, std::string_view bytes, const CObjectPtr& resources) {
  const int levels = InGlyphs(font, bytes, resources);
  // The flag is never reset, so after one text has led back, this search gives no count for later
  // texts either.
  if (m_leadsBack) return std::nullopt;
  return levels;
}

int CGlyphLoopSearch::InGlyphs(CFont& font, std::string_view bytes, const CObjectPtr& resources) {
  if (m_leadsBack || font.GetFontProgramFormat() != FontFormat::Type3 || !font.GetEncoding()) return 0;
  const CObjectPtr procedures = font["CharProcs"];
  const CObjectPtr own = font["Resources"];
  int deepest = 0;
  for (const char byte : bytes) {
    // Where char is signed, byte 0xE9 is -23; the cast makes it code 233.
    const std::string_view name = font.GetEncoding()->GetGlyphName(static_cast<uint8_t>(byte));
    CObjectPtr procedure = name.empty() ? CObjectPtr() : procedures[name];
    if (!procedure.IsStream()) procedure = procedures[".notdef"];
    if (!procedure.IsStream()) continue;
    // Tested before the descent, because InContent may answer from its stored levels without
    // parsing the procedure again.
    m_leadsBack = m_leadsBack || IsOpen(procedure.GetObjNumber());
    deepest = std::max(
        deepest, InContent(procedure, GetGlyphProcedureResources(procedure, own.IsDictionary() ? own : resources)));
  }
  return deepest;
}

int CGlyphLoopSearch::InContent(const CObjectPtr& stream, const CObjectPtr& resources) {
  if (m_leadsBack || !stream.IsStream() || !stream.IsIndirect()) return 0;
  // What is being looked into further up leads back there, to a glyph that is cut where its copy is made.
  const auto [known, isNew] = m_levels.try_emplace(stream.GetObjNumber(), 0);
  // A finished stream gives its stored count; one still being parsed gives 0, which ends the
  // recursion.
  if (!isNew) return known->second;
  const ZEB::CDepthGuard depth(m_depth, kBeyond);
  int levels = kBeyond;
  if (depth) {
    const ZEB::CStreamPtr content = stream.GetDecodedStream();
    levels = 1;
    if (ZEB::IsUsable(content)) {
      CShownGlyphs shown(*this, content);
      CParserContext context(&m_document, resources);
      shown.Parse(&context);
      // A form that draws nothing nested counts 1, and a glyph that draws it 1 + 1 = 2. The cap
      // keeps a parent of content already at kBeyond at kBeyond.
      levels = std::min(kBeyond, 1 + shown.GetDeepest());
    }
  }
  // Looked up again by number, since parsing may have added entries and a rehash invalidates the
  // iterator from above.
  m_levels[stream.GetObjNumber()] = levels;
  return levels;
}

}  // namespace PDF
