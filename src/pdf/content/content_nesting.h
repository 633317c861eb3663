// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>

#include "base/walk_guards.h"
#include "pdf/objects/object_ptr.h"

namespace PDF {

// Keeps a descent into the forms, patterns and glyphs of one page finite. They may draw themselves, nest without end,
// or each draw the next one twice, which doubles the work at every level.
class CContentNesting {
 public:
  static constexpr size_t kMaxDepth = 64;
  // Forms, the groups of soft masks among them, nest at most this deep within each other.
  static constexpr int kMaxFormDepth = 50;
  // For what nested content draws. What the page draws itself is bounded by its length, and is not counted.
  static constexpr int kBudget = 250'000;

  // False if the content is open already, lies too deep, or the budget is used up. Otherwise Leave must follow.
  bool Enter(const CObjectPtr& content);
  void Leave(const CObjectPtr& content) { m_open.Forget(content); }
  // The content that is open. Content that none of it draws, as the glyphs of a font that no code shows, may enter
  // with none open, within the same budget.
  ZEB::CVisitedSet<CObjectPtr>& GetOpen() { return m_open; }
  // For the next page.
  void RenewBudget() { m_budget = kBudget; }

 private:
  ZEB::CVisitedSet<CObjectPtr> m_open;
  int m_budget = kBudget;
};

// Enter and Leave for a scope.
class [[nodiscard]] CNestingGuard {
 public:
  CNestingGuard(CContentNesting& nesting, const CObjectPtr& content)
      : m_nesting(nesting), m_content(content), m_entered(nesting.Enter(content)) {}
  ~CNestingGuard() {
    if (m_entered) m_nesting.Leave(m_content);
  }
  CNestingGuard(const CNestingGuard&) = delete;
  CNestingGuard& operator=(const CNestingGuard&) = delete;

  explicit operator bool() const { return m_entered; }

 private:
  CContentNesting& m_nesting;
  CObjectPtr m_content;
  bool m_entered;
};

}  // namespace PDF
