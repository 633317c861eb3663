// SPDX-License-Identifier: Apache-2.0
#include "pdf/content/extractor/content_parser_ex.h"

#include <algorithm>
#include <optional>
#include <string>

#include "pdf/document/document.h"

namespace PDF {
namespace {

// Turns images and the boundaries of optional content into items on a queue, from which
// ParseOperators() makes one at a time the current item. Each item carries a copy of the graphics
// state it was queued under. Optional content opens with an expression over group numbers, built
// from the prefix and joiner of its policy, and closes with an item of its own. The list of open
// levels ties the two together.
struct CVisibilityPolicy {
  std::string_view name;
  std::string_view prefix;
  std::string_view joiner;
};

// ISO 32000-1, Table 99.
constexpr CVisibilityPolicy kPolicies[] = {
    {"AnyOn", "", " || "}, {"AllOn", "", " && "}, {"AnyOff", "!", " || "}, {"AllOff", "!", " && "}};

std::optional<int> FindGroupIndex(const CDocument& document, const CObjectPtr& dictionary) {
  const COCG* group = document.FindOCG(dictionary);
  for (int i = 0; group && i < document.GetOCGCount(); ++i) {
    if (document.GetOCG(i) == group) return i;
  }
  return std::nullopt;
}

std::string DescribeVisibility(const CDocument& document, const CObjectPtr& properties) {
  if (!properties["Type"].EqualsName("OCMD")) {
    const std::optional<int> index = FindGroupIndex(document, properties);
    return index ? std::to_string(*index) : std::string();
  }

  const auto policy = std::ranges::find(kPolicies, properties["P"].GetName("AnyOn"), &CVisibilityPolicy::name);
  if (policy == std::end(kPolicies)) return {};
  const CObjectPtr groups = properties["OCGs"];
  // With AnyOff and groups 0 and 2 the result is "!0 || !2". Groups that the document does not
  // know are skipped; if none remain, the empty result means that the content is not announced as
  // optional.
  std::string expression;
  for (const CObjectPtr& group : (groups.IsDictionary() ? MakeArray({groups}) : groups).Elements()) {
    const std::optional<int> index = FindGroupIndex(document, group);
    if (!index) continue;
    if (!expression.empty()) expression += policy->joiner;
    expression.append(policy->prefix).append(std::to_string(*index));
  }
  return expression;
}

}  // namespace

Token CContentParserEx::ParseOperators() {
  if (IsItemReady()) {
    TakeItem();
    return kItemReady;
  }
  const Token last = CContentParser::ParseOperators();
  if (m_queue.empty()) return last;
  if (last == Token::EndOfInput || last == Token::Invalid || IsItemReady()) TakeItem();
  // At the end a last run of text may still wait in the queue. It is delivered as kItemReady, and
  // the next call meets the end again and reports it.
  return last == Token::EndOfInput ? kItemReady : last;
}

// A run of text waits at the end of the queue, where further text could extend it.
bool CContentParserEx::IsItemReady() const { return m_queue.size() > 1 || (!m_queue.empty() && !m_queue[0].text); }

void CContentParserEx::TakeItem() {
  m_currentItem = std::move(m_queue.front());
  m_queue.pop_front();
}

// The state is copied now, so later operators do not alter the item. The annotation flags must be
// set beforehand.
CContentItem& CContentParserEx::QueueItem() {
  CContentItem& item = m_queue.emplace_back();
  item.state = GetState();
  item.annotationFlags = m_annotationFlags;
  return item;
}

void CContentParserEx::DoImage(std::string_view name) {
  MarkPainted();
  QueueImage(GetResources().GetXObject(name));
}

void CContentParserEx::QueueImage(const CObjectPtr& dictionary) {
  if (!m_extractImages) return;
  auto image = std::make_unique<CImage>(dictionary, &GetDocument().GetColorSpaceStore());
  const CImage::CResolution resolution = image->GetResolution(GetState().ctm);
  image->SetXResolution(resolution.x);
  image->SetYResolution(resolution.y);
  QueueItem().image = std::move(image);
}

void CContentParserEx::BeginMarkedContent(std::string_view tag, TOperands properties) {
  const std::optional<std::string_view> name = GetPropertiesName(properties);
  std::string expression;
  if (tag == "OC" && name && GetMarkedContentDepth() < kMaxMarkedContentDepth) {
    expression = DescribeVisibility(GetDocument(), GetResources().GetProperties(*name));
  }
  if (!expression.empty()) QueueItem().expression = CTextString(std::string_view(expression));
  // Every level is recorded, optional or not, so that each end finds its own begin. With a plain
  // level inside an optional one the list is {true, false}: the first end queues nothing and the
  // second queues the closing item.
  m_optionalLevels.push_back(!expression.empty());
  CContentParser::BeginMarkedContent(tag, properties);
}

void CContentParserEx::EndMarkedContent() {
  if (!m_optionalLevels.empty()) {
    if (m_optionalLevels.back()) QueueItem().endsOptionalContent = true;
    m_optionalLevels.pop_back();
  }
  CContentParser::EndMarkedContent();
}

}  // namespace PDF
