// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <unordered_set>
#include <utility>

// A file decides how deep its structures nest and whether they loop. Every walk over one uses one of these.
namespace ZEB {

// Counts one level of recursion for a scope; false when that is a level too many.
//
//   const CDepthGuard depth(m_depth, kMaxDepth);
//   if (!depth) return ...;
class [[nodiscard]] CDepthGuard {
 public:
  CDepthGuard(int& depth, int limit) : m_depth(depth), m_withinLimit(++depth <= limit) {}
  ~CDepthGuard() { --m_depth; }
  CDepthGuard(const CDepthGuard&) = delete;
  CDepthGuard& operator=(const CDepthGuard&) = delete;

  explicit operator bool() const { return m_withinLimit; }

 private:
  int& m_depth;
  bool m_withinLimit;
};

// The nodes that a walk has seen, for walks that handle each node once.
template <class Key = const void*>
class CVisitedSet {
 public:
  using TKey = Key;

  // True the first time a node is met.
  bool Visit(const Key& node) { return m_nodes.insert(node).second; }
  bool Contains(const Key& node) const { return m_nodes.contains(node); }
  void Forget(const Key& node) { m_nodes.erase(node); }
  void Clear() { m_nodes.clear(); }
  size_t GetCount() const { return m_nodes.size(); }

 private:
  std::unordered_set<Key> m_nodes;
};

// Deep enough for any real document, shallow enough for a small thread stack.
inline constexpr int kMaxWalkDepth = 256;

// Keeps a node in the set of those on the current path for a scope; false when it is its own ancestor or the path is
// longer than the limit. For walks that may meet a node again by another path.
//
//   const CCycleGuard onPath(m_path, node);
//   if (!onPath) return ...;
template <class Key>
class [[nodiscard]] CCycleGuard {
 public:
  CCycleGuard(CVisitedSet<Key>& path, typename CVisitedSet<Key>::TKey node, size_t limit = kMaxWalkDepth)
      : m_path(path), m_node(std::move(node)), m_entered(path.GetCount() < limit && path.Visit(m_node)) {}
  ~CCycleGuard() {
    if (m_entered) m_path.Forget(m_node);
  }
  CCycleGuard(const CCycleGuard&) = delete;
  CCycleGuard& operator=(const CCycleGuard&) = delete;

  explicit operator bool() const { return m_entered; }

 private:
  CVisitedSet<Key>& m_path;
  Key m_node;
  bool m_entered;
};

}  // namespace ZEB
