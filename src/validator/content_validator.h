// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <bitset>
#include <memory>
#include <string_view>

#include "color/spaces/color_space_family.h"
#include "pdf/content/traversal/content_traverser.h"
#include "pdf/objects/compliance.h"
#include "validator/structure_index.h"

namespace PDF {

class CValidator;

class CContentValidatorContext : public CParserContext {
 public:
  using CParserContext::CParserContext;

  bool hasOwnResources = false;
  // The content is the appearance of a text or choice field.
  bool isWidgetText = false;
};

// Checks one content stream, operator by operator. Nested content gets a validator of its own.
class CContentValidator : public CContentTraverser {
 public:
  CContentValidator(CValidator& validator, const ZEB::CStreamPtr& content, const CRect& box = {}, int rotation = 0);

  bool Parse(CParserContext* context, TCompatibility compatibility = TCompatibility::Off) override;
  std::unique_ptr<CParserContext> CreateContext(CDocument& document, const CObjectPtr& resources,
                                                CParserContext* parent) override;

  // For a form that is one content item as a whole: the element that its StructParent leads to.
  void SetMarkedContentContext(const CObjectPtr& element);
  void SetStructureContext(CStructureContext context) { m_structure = std::move(context); }

  // After Parse: the content has elements in the ParentTree, but none of its MCIDs led to one that refers to it.
  bool IsMarkedContentReferenceExpected() const { return m_referenceExpected; }
  bool UsesNamedResources() const { return m_namedResourceUsed; }
  bool HasUnicodeText() const { return m_hasUnicodeText; }

  // Marked content.

  void BeginMarkedContent(std::string_view tag, TOperands properties) override;
  void MarkPoint(std::string_view tag, TOperands properties) override;
  void EndMarkedContent() override;

  // Text, colour and painting.

  void SaveGraphicsState() override;
  void SetRenderingIntent(std::string_view name) override;
  void SetExtGState(std::string_view name) override;
  void SetStrokeColorSpace(std::string_view name) override;
  void SetFillColorSpace(std::string_view name) override;
  void SetStrokeColor(const DOC::CColor& color, TPatternName pattern) override;
  void SetFillColor(const DOC::CColor& color, TPatternName pattern) override;
  void PaintShading(std::string_view name) override;
  void StrokePath() override;
  void FillPath() override;
  void FillStrokePath() override;
  void InlineImage(const CObjectPtr& image) override;
  void DoXObject(std::string_view name) override;
  void SetFont(std::string_view name, double size) override;
  void ShowTextArray(TOperands elements) override;
  void ShowString(std::string_view bytes) override;
  void ShowNoGlyph() override;
  void ShowTextWithoutFont() override;

 private:
  // rules/painting.cpp, rules/images.cpp, rules/xobjects.cpp

  bool HasOwnResources() const;
  // Looks a resource up, and reports if it is one that the content only inherits.
  CObjectPtr FindResource(std::string_view category, std::string_view name);
  CObjectPtr UseResource(std::string_view category, std::string_view name);
  void UseColorSpace(std::string_view name);
  void CheckPaintColorSpace(const CPaint& paint);
  void CheckPaintPattern(const CPaint& paint);
  bool IsNonZeroOverprint(const CPaint& paint) const;
  // Returns whether there was a finding.
  bool CheckOverprint(const CPaint& paint, CColorSpace* space);
  void CheckInlineImageColor(const CObjectPtr& image);
  void CheckInlineImageEnd(const CObjectPtr& image);
  void CheckInlineImageLength(const CObjectPtr& image);
  void CheckImageColor(const CObjectPtr& image);

  // rules/text.cpp

  struct CShownFont;
  void CheckTextPaint(CFont* font);
  void NoteUsedIndex(CShownFont& shown, size_t index);
  void NoteShownCode(CShownFont& shown, uint16_t code);
  void CheckSimpleCodes(CShownFont& shown, std::string_view bytes);
  void CheckCompositeCodes(CShownFont& shown, std::string_view bytes);
  void ReportMissingGlyph(CFont& font, uint32_t finding, uint16_t code);
  void CheckType3Codes(CShownFont& shown, std::string_view bytes);
  void CheckGlyphProcedure(const CObjectPtr& procedure, const CObjectPtr& fontResources);

  CObjectPtr ResolvePropertyList(TOperands properties);
  // Reports a name that answers no property list of the content's resources.
  void CheckPropertyListName(std::string_view tag, TOperands properties, const CObjectPtr& list);
  void CheckMCID(int mcid);
  // For content without a ParentTree entry.
  void CheckClaimedMCID(int mcid);
  void NoteBeyondLimit(std::string_view tag, TOperands properties);
  void NoteActualText(const CObjectPtr& dictionary);
  bool HasActualText() const { return m_actualText[GetMarkedContentDepth()]; }

  CValidator& m_validator;
  CCompliance m_compliance;
  CObjectPtr m_structParent;
  CStructureContext m_structure;
  bool m_referenceExpected = false;
  bool m_namedResourceUsed = false;
  bool m_hasUnicodeText = false;
  // By level of marked content; 0 is the content as a whole.
  std::bitset<kMaxMarkedContentDepth + 1> m_actualText;
  // By family: the device spaces that this content's painting has judged.
  std::bitset<static_cast<size_t>(DOC::TColorSpaceFamily::eDeviceCMYK) + 1> m_judgedDeviceSpaces;
};

}  // namespace PDF
