// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/objects/semantic_object.h"

// Name trees and number trees (ISO 32000-1, 7.9.6 and 7.9.7).
namespace PDF {

CObjectPtr FindInNameTree(const CObjectPtr& root, std::string_view key);

struct CNumberTreeEntry {
  int32_t key = 0;
  CObjectPtr value;  // Empty if nothing was found.
};

// The entry with the greatest number that does not exceed the key, as page labels need it; of equal numbers in a
// leaf, the last.
CNumberTreeEntry FindInNumberTree(const CObjectPtr& root, int32_t key);

// A number tree read once, so that each key is found without a search through the tree: it finds what
// FindInNumberTree finds for exactly that key. A tree in which a node is met twice is searched as it stands.
class CNumberTreeIndex {
 public:
  CNumberTreeIndex() = default;
  explicit CNumberTreeIndex(const CObjectPtr& root);

  // Whether this is the index of the tree as it stands: the same root, with as many kids or entries.
  bool Indexes(const CObjectPtr& root) const;
  // The value under exactly this key, or empty.
  CObjectPtr Find(int32_t key) const;

 private:
  struct CEntry {
    int32_t key;
    // In the order of the search, and within it.
    int leaf;
    int position;
    // Whether the Limits of the leaf and of the nodes above it span the key, so that a search that follows Limits
    // finds it there.
    bool isWithinLimits;
    CObjectPtr value;
  };

  CObjectPtr m_root;
  int m_rootSize = -1;
  bool m_isSearched = false;
  // By key.
  std::vector<CEntry> m_entries;
};

// Collects entries and writes them as a balanced name tree.
class COutputNameTree : public CSemanticObject {
 public:
  using Map = std::map<std::string, CObjectPtr, std::less<>>;

  CObjectPtr Find(std::string_view key) const;
  bool Insert(std::string_view key, CObjectPtr object);
  // If the key is taken, appends " (0)", " (1)" and so on to it until it is free.
  bool AddUnique(CTextString& key, CObjectPtr object);
  void Clear();

  size_t GetCount() const { return m_entries.size(); }
  const Map& GetEntries() const { return m_entries; }

  // An output tree is only ever built and written; a tree that a file holds is
  // looked up with FindInNameTree. Loading one is refused: it traces so and binds nothing.
  bool Load(const CObjectPtr& object) override;
  // Writes the tree into the file and returns its root; an empty tree has none.
  CObjectPtr Save(CFile& file);
  // The same, into the file of the previous call.
  CObjectPtr Save(CDocument* document = nullptr) override;

 private:
  Map m_entries;
  std::map<std::string, int> m_nextSuffix;
  CFile* m_file = nullptr;
};

}  // namespace PDF
