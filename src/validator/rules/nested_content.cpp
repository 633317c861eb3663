// SPDX-License-Identifier: Apache-2.0
// What the rules of pages, forms, patterns and glyphs share: running their content, and not running it needlessly.
#include <utility>

#include "base/scoped_value.h"
#include "color/spaces/color_space_store.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_store.h"
#include "pdf/document/document.h"
#include "validator/content_validator.h"
#include "validator/validator.h"

namespace PDF {

// Makes every resource count as unexamined again. The checked marks sit on the fonts and colour
// spaces themselves, so emptying m_resourceChecks alone would leave them marked with no outcome to
// recall.
void CValidator::ResetResourceChecks() {
  CFontStore& fonts = GetDocument().GetFontStore();
  for (size_t i = 0; i < fonts.GetFontCount(); ++i) fonts.GetFontAt(i)->ClearFontFlag(FontFlagChecked);
  for (const auto& space : GetDocument().GetColorSpaceStore().GetSpaces()) space->SetChecked(false);
  m_resourceChecks = {};
}

CContentValidatorContext* CValidator::GetContentContext() const {
  return static_cast<CContentValidatorContext*>(m_parserContext);
}

// Points the validator at this content's state and context for the length of the parse. When one
// parse runs inside another, the scoped values give the enclosing content its own pointers back.
bool CValidator::ParseContent(CContentValidator& content, CContentValidatorContext& context) {
  const ZEB::CScopedValue currentState(m_graphicsState, &content.GetState());
  const ZEB::CScopedValue currentContext(m_parserContext, &context);
  return content.Parse(&context);
}

void CValidator::MarkUnusedStructParents(const CContentValidator& content, const CObjectPtr& owner) {
  if (m_switches.converterMode && m_switches.streamErrorTracking && content.IsMarkedContentReferenceExpected()) {
    MarkObject(owner.GetObjNumber(), TObjectMark::StructParentsUnused);
  }
}

bool CValidator::CheckOrRecall(const CCheckKey& key, const std::function<bool()>& check) {
  if (const CCheckOutcome* known = m_resourceChecks.memo.Find(key)) {
    m_observer.Replay(known->findings);
    m_transparencyUsed |= known->usesTransparency;
    return known->result;
  }

  CCheckOutcome outcome;
  {
    const CValidatorErrorObserver::CCapture capture(m_observer, outcome.findings);
    // Starting from false records what this check alone uses. The scope then restores the outer
    // value, so the outcome is merged in afterwards: with true outside and false inside, the memo
    // keeps false and the member stays true.
    const ZEB::CScopedValue transparency(m_transparencyUsed, false);
    outcome.result = check();
    outcome.usesTransparency = m_transparencyUsed;
  }
  m_transparencyUsed |= outcome.usesTransparency;

  // Marked content is tied to one page, and a key that holds direct objects would keep every page in memory.
  const bool belongsToPage =
      (key.check == TCheck::Content && m_checkStructure) || key.resources || !key.object.IsIndirect();
  // Read first, since the outcome is moved into the memo.
  const bool result = outcome.result;
  m_resourceChecks.memo.Store(key, std::move(outcome),
                              belongsToPage ? CCheckMemo::TScope::Page : CCheckMemo::TScope::Document);
  return result;
}

CCheckKey CValidator::MakeResourceKey(TCheck check, const CObjectPtr& object) const {
  CCheckKey key(check, object);
  if (const CContentValidatorContext* context = GetContentContext()) {
    key.resources = context->resources;
    key.hasOwnResources = context->hasOwnResources;
  }
  return key;
}

bool CValidator::CheckNestedContent(const CObjectPtr& stream, const CContentValidatorContext& context,
                                    const std::function<bool()>& parse) {
  CCheckKey key(TCheck::Content, stream);
  // Resources that the content does not borrow stay out of its key, so uses from different places
  // can share one outcome. Borrowed ones join the key, and CheckOrRecall then keeps the outcome
  // for the page only.
  if (!context.hasOwnResources) key.resources = context.resources;
  key.hasOwnResources = context.hasOwnResources;
  key.isWidgetText = context.isWidgetText;
  if (m_checkStructure) key.annotation = m_currentAnnotation;
  key.drawn = m_drawsShownText;
  key.detail = static_cast<uint64_t>(m_formDepth);
  key.state = CInheritedState(context.initialState);

  return CheckOrRecall(key, [&] {
    // Made inside the check, so a recalled outcome enters no nesting level. A refused level gives
    // a failed outcome, stored with its finding.
    const CNestingGuard nesting(m_contentNesting, stream);
    if (nesting) return parse();
    Report(PDF_E_STOPPED, TIssue::FileFormat);
    return false;
  });
}

}  // namespace PDF
