// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "color/images/image.h"
#include "pdf/content/extractor/text_run.h"
#include "pdf/content/parser/content_parser.h"

namespace PDF {

// Something that content shows, or a boundary of optional content.
struct CContentItem {
  static constexpr int32_t kPageContent = -1;

  std::unique_ptr<CText> text;
  // The matrix of the state places its unit square.
  std::unique_ptr<CImage> image;
  CGraphicsState state;
  // Begins content that is visible if this holds, such as "!0 && !2". The numbers are those of CDocument::GetOCG.
  CTextString expression;
  bool endsOptionalContent = false;
  // The F entry of the annotation whose appearance the item belongs to.
  int32_t annotationFlags = kPageContent;
};

using CContentFifo = std::deque<CContentItem>;

// A content parser that turns what it parses into items.
class CContentParserEx : public CContentParser {
 public:
  // What ParseOperators returns if it delivers an item without executing an operator.
  static constexpr Token kItemReady = Token::Comment;

  using CContentParser::CContentParser;

  // Also makes the next item, if one is ready, the current one.
  Token ParseOperators() override;
  const CContentItem& GetCurrentItem() const { return m_currentItem; }

  void InlineImage(const CObjectPtr& image) override { QueueImage(image); }
  void DoImage(std::string_view name) override;
  void BeginMarkedContent(std::string_view tag, TOperands properties) override;
  void EndMarkedContent() override;

 protected:
  CContentItem& QueueItem();

  CContentFifo m_queue;
  CContentItem m_currentItem;
  bool m_extractImages = false;
  int32_t m_annotationFlags = CContentItem::kPageContent;
  // For each open level of marked content, whether an item announced it as optional.
  std::vector<bool> m_optionalLevels;

 private:
  bool IsItemReady() const;
  void TakeItem();
  void QueueImage(const CObjectPtr& dictionary);
};

}  // namespace PDF
