// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <vector>

#include "base/walk_guards.h"
#include "pdf/objects/syntax/parser.h"

namespace PDF {

// Fills a file's trailer entries and cross-reference table from its chain of sections (ISO 32000-1, 7.5), and turns to
// recovery if that is broken.
class CStructureReader {
 public:
  CStructureReader(CFile& file, CParser& parser) : m_file(file), m_parser(parser) {}

  // False if there is no catalog to be had, or no header and no object.
  bool Read();

  // Whether the file's root is an object, or one of an object stream that cannot be decrypted yet.
  static bool DoesRootResolve(const CFile& file);

 private:
  struct Section {
    int64_t position;
    CObjectPtr stream;  // Empty for a classic table.
    // The XRefStm of the table before it in the list.
    bool isHybridPart = false;
  };

  void DetectLinearization();
  void WalkSections(int64_t position);
  bool IsAcceptable(const CObjectPtr& trailer) const;
  void MergeTrailer(const CObjectPtr& trailer, bool isOpen);
  void MergeFileID(const CObjectPtr& id, bool isNewest);
  void ReadFileIDOfReference();
  void AddSection(int64_t position, const CObjectPtr& trailer);
  void AddHybridPart(int64_t position, int64_t tablePosition, bool hasOlderRevision);
  void ApplySections();
  XRefSectionRead ReadSection(const Section& section, CXRefTable& table);
  void CheckXRefStream(const Section& section);
  bool IsNumberedOtherwise(const Section& section) const;
  bool BeginsDefinition(int64_t position, int number) const;
  void Fail(uint32_t code);

  bool ReadWithoutHeader();
  bool ReadBody();
  bool RecoverIfNeeded();
  void FreeMissingObjects();
  bool DoesPageTreeResolve() const;
  void FindObjectsLostFromTable();
  void OrderRevisionEnds();

  CFile& m_file;
  CParser& m_parser;
  std::vector<Section> m_sections;  // The newest first.
  ZEB::CVisitedSet<int> m_xrefStreamNumbers;
  bool m_isBroken = false;
  bool m_hasLostRevision = false;  // Its "startxref" is gone, and an older one was found instead.
  bool m_hasAppliedSection = false;
  bool m_isNewestTrailerOpen = false;  // It was cut short before its end.
  bool m_hasLostUpdate = false;        // A section newer than one that was applied could not be read in full.
};

}  // namespace PDF
