// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <deque>
#include <functional>
#include <string_view>

#include "base/walk_guards.h"
#include "pdf/objects/object_ptr.h"

namespace PDF {

// Visits a graph of objects, with one hook for each kind. A visit returns an object: here the visited one.
class CObjectTraverser {
 public:
  CObjectTraverser() = default;
  CObjectTraverser(const CObjectTraverser&) = delete;
  CObjectTraverser& operator=(const CObjectTraverser&) = delete;
  virtual ~CObjectTraverser() = default;

  virtual CObjectPtr Traverse(const CObjectPtr& object);

  virtual CObjectPtr OnNull(const CObjectPtr& object) { return object; }
  virtual CObjectPtr OnBoolean(const CObjectPtr& object) { return object; }
  virtual CObjectPtr OnInteger(const CObjectPtr& object) { return object; }
  virtual CObjectPtr OnReal(const CObjectPtr& object) { return object; }
  virtual CObjectPtr OnString(const CObjectPtr& object) { return object; }
  virtual CObjectPtr OnName(const CObjectPtr& object) { return object; }
  virtual CObjectPtr OnDictionary(const CObjectPtr& dictionary);
  virtual CObjectPtr OnArray(const CObjectPtr& array);
  virtual CObjectPtr OnStream(const CObjectPtr& streamObject) { return streamObject; }
  // Enters each object once in a traversal, and never a locked one.
  virtual CObjectPtr OnIndirect(const CObjectPtr& object);
  virtual CObjectPtr OnArrayElement(int /*index*/, const CObjectPtr& element) { return Traverse(element); }
  virtual CObjectPtr OnDictionaryEntry(std::string_view /*key*/, const CObjectPtr& value) { return Traverse(value); }

 protected:
  // Follows a reference without letting a long chain of them exhaust the stack: runs `step` now or, when the walk is
  // already deep, after the outermost step. A step must therefore capture all that it needs by value.
  void RunOrDefer(std::function<void()> step);
  // Whether RunOrDefer would defer.
  bool IsTooDeep() const;

 private:
  int m_depth = 0;
  bool m_inStep = false;
  std::deque<std::function<void()>> m_deferred;
  ZEB::CVisitedSet<> m_visited;
};

}  // namespace PDF
