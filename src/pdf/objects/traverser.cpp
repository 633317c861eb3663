// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/traverser.h"

#include "base/scoped_value.h"

namespace PDF {
namespace {

// Counts values and steps alike, so a reference takes about three levels.
constexpr int kMaxDepthBeforeDeferral = 192;

}  // namespace

CObjectPtr CObjectTraverser::Traverse(const CObjectPtr& object) {
  // Depth 0 means that a new traversal starts, so what an earlier one visited is forgotten and the
  // traverser can be used again.
  if (m_depth == 0 && m_visited.GetCount() != 0) m_visited = {};
  const ZEB::CScopedValue deeper(m_depth, m_depth + 1);
  switch (object.GetType()) {
    case ObjectType::Null:
      return OnNull(object);
    case ObjectType::Boolean:
      return OnBoolean(object);
    case ObjectType::Integer:
      return OnInteger(object);
    case ObjectType::Real:
      return OnReal(object);
    case ObjectType::String:
      return OnString(object);
    case ObjectType::Name:
      return OnName(object);
    case ObjectType::Array:
      return OnArray(object);
    case ObjectType::Dictionary:
      return OnDictionary(object);
    case ObjectType::Stream:
      return OnStream(object);
    case ObjectType::Indirect:
      return OnIndirect(object);
  }
  return object;
}

CObjectPtr CObjectTraverser::OnDictionary(const CObjectPtr& dictionary) {
  // The end is taken once, before the hooks run, and what they return is not stored in the
  // dictionary.
  const int end = dictionary.GetEnd();
  for (int position = dictionary.GetBegin(); position < end; position = dictionary.GetNext(position)) {
    OnDictionaryEntry(dictionary.GetKey(position), dictionary.GetValue(position));
  }
  return dictionary;
}

CObjectPtr CObjectTraverser::OnArray(const CObjectPtr& array) {
  const int size = array.GetSize();
  for (int index = 0; index < size; ++index) OnArrayElement(index, array[index]);
  return array;
}

CObjectPtr CObjectTraverser::OnIndirect(const CObjectPtr& object) {
  // The lock is held while an object's content is walked, so this also stops cycles through
  // anonymous objects, which the visited set does not record.
  if (object.IsLocked()) return object;
  // An anonymous object may die during the walk, and another take its address.
  if (object.GetGenNumber() >= 0 && !m_visited.Visit(object.Get())) return object;
  // The object is captured by value because the step may run after this call has returned. It is
  // locked only once the step runs.
  RunOrDefer([this, object] {
    const CObjectLockGuard lock(object);
    Traverse(object.GetValueObject());
    Traverse(object.GetStreamObject());
  });
  return object;
}

// Deferral needs an outer step that will empty the queue, so outside a step nothing is deferred.
bool CObjectTraverser::IsTooDeep() const { return m_inStep && m_depth > kMaxDepthBeforeDeferral; }

void CObjectTraverser::RunOrDefer(std::function<void()> step) {
  if (IsTooDeep()) {
    m_deferred.push_back(std::move(step));
    return;
  }
  // Must be read before the next line sets m_inStep.
  const bool isOutermost = !m_inStep;
  const ZEB::CScopedValue inStep(m_inStep, true);
  const ZEB::CScopedValue deeper(m_depth, m_depth + 1);
  step();
  // Only the outermost step empties the queue, when the stack is shallow again. Deferred steps may
  // add others, so it goes on until none is left.
  while (isOutermost && !m_deferred.empty()) {
    step = std::move(m_deferred.front());
    m_deferred.pop_front();
    step();
  }
}

}  // namespace PDF
