// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "linearizer/file_reader.h"

namespace PDL {

using TObjectList = std::vector<int32_t>;

// The document-level groups of objects. Threads, Form and Opening are what a viewer needs when it opens the document,
// which comes with the catalog (ISO 32000-1, F.3.5); the others follow the pages, in this order (F.3.10).
enum class TGroup { PageTree, Outlines, Threads, Names, Info, Form, PageLabels, Other, StructureTree, Opening, Count };
constexpr bool IsOpeningGroup(TGroup group) {
  return group == TGroup::Threads || group == TGroup::Form || group == TGroup::Opening;
}

// The file to be linearized, and the place of each of its objects: with one page, among those that pages share, or in
// one of the groups.
class PDLInput : public PDFileReader {
 public:
  struct CRecord {
    int32_t ownerPage = 0;  // The last page that has claimed it, from 1.
    uint32_t sharedId = 0;  // Its place in the shared-object order.
    TObjectClass kind = TObjectClass::Other;
    bool isInGroup = false;
    bool isShared = false;
    bool isFirstPage = false;
  };

  // False when an object is damaged, or when the page tree does not hold the pages that it announces.
  bool Classify();

  const CRecord& GetRecord(int32_t number) const { return m_records[number]; }
  // For each page what it uses and no document-level object does, the page object first.
  std::span<const TObjectList> GetPageLists() const { return m_pageLists; }
  // What is written with the first page: its objects, and the outlines if the document opens showing them.
  TObjectList GetFirstPageSection() const;
  // What several later pages use, but not the first.
  const TObjectList& GetSharedList() const { return m_sharedList; }
  const TObjectList& GetGroup(TGroup group) const { return m_groups[static_cast<size_t>(group)]; }
  bool AreOutlinesWithFirstPage() const { return m_outlinesWithFirstPage; }

  // An object as it is to be written: a page has what it inherits, which the nodes above it have lost.
  std::optional<PDObj> ReadForOutput(int32_t number, TStreamData streamData);

 private:
  // An object's references in the order of the walk, so that no object is parsed again for each page that uses it.
  struct CStep {
    enum class TKind : uint8_t {
      Follow,
      FollowLast,  // A link back or up. It is followed when all else has been placed.
      Thumbnail,   // A page's, which is no part of the page (ISO 32000-1, F.3.10). Followed after the groups.
      FirstChild,  // In an outline, as are siblings, which wait until the item is done.
      NextSibling,
      HoldXObject,  // XObjects wait until the content streams have been placed.
      ReleaseXObjects,
    };
    TKind kind;
    int32_t number = 0;
  };
  using TSteps = std::vector<CStep>;
  struct CVisit;
  enum class TWalk { Plain, Outline, Leftovers };

  static void ListSteps(const PDValue& value, CStep::TKind kind, TSteps& steps);
  const TSteps* GetSteps(int32_t number);
  void Walk(const PDValue& value, TGroup group, TWalk walk = TWalk::Plain);
  void Walk(const TSteps& steps, TGroup group, TWalk walk);
  void ReleaseXObjects(CVisit& visit);
  void TakeStep(std::vector<CVisit>& stack, TGroup group, TWalk walk);
  void Enter(int32_t number, std::vector<CVisit>& stack, TGroup group, TWalk walk, bool isOutline);
  bool AssignToGroup(int32_t number, TGroup group);
  bool AssignToPage(int32_t number);
  void WalkCatalogEntries(bool (*isWanted)(TGroup));
  void PullDownInherited(PDValue& page);

  std::vector<CRecord> m_records;
  std::vector<TObjectList> m_pageLists;
  TObjectList m_sharedList;
  std::array<TObjectList, static_cast<size_t>(TGroup::Count)> m_groups;
  bool m_outlinesWithFirstPage = false;

  std::vector<std::optional<TSteps>> m_steps;
  TSteps m_thumbnails;
  TSteps m_leftovers;
  TObjectList m_heldXObjects;
  bool m_isInsidePage = false;
  std::unordered_map<int64_t, PDValue> m_ancestors;
};

}  // namespace PDL
