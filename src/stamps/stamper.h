// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pdf/document/copiers/document_copier.h"
#include "stamps/creator.h"
#include "stamps/description/stamp.h"

namespace PDF {

// Whether stamps go into a document that is being copied, or into one that is opened for an update.
enum class TStampMode : bool { Copy, InPlace };

// The layer of the copier chain that puts stamps on pages. Each stamp is one form, recorded under its name in the
// catalog's PieceInfo, so that a later run can replace it on all pages at once. The layer owns the creator, which is
// the output document of the whole chain.
class CStamper : public CDocumentCopierT {
 public:
  explicit CStamper(ZEB::IErrorContext* context);
  ~CStamper() override;

  CCreator& GetCreator() { return m_creator; }

  // The XML of description/parser.h, for the next conversion. The API has no way to set it.
  void SetStampDescription(ZEB::CStreamPtr xml) { m_run.description = std::move(xml); }
  bool HasStamps() const { return m_run.description || !m_run.stamps.empty(); }

  // Builds the forms. Reports why it fails.
  bool PrepareStamps(TStampMode mode);
  // The number is that of the page in the input.
  void StampPage(int pageNumber, const CObjectPtr& page);
  void StampAllPages();
  void RecordStamps();
  // Also closes the input.
  void ResetStamps();

  // Content streams of the input that are stamps of an older kind, to be cut out of the pages.
  void RemoveLegacyStamps(std::vector<CObjectPtr> streams);
  ZEB::CStreamPtr GetPageContentWithoutLegacyStamps(const CObjectPtr& contents);

  // Whether the output holds an object of the stamper's own in place of this object of the input: the form, date and
  // records of an earlier run. The copy takes that object as it is and copies nothing of the input's.
  bool IsReplacedByStamp(const CObjectPtr& inputObject) const;

  // The content stream "q" that all pages of the output share.
  CObjectPtr GetSaveStateStream();
  bool IsTaggedInput() const { return GetInput().GetCatalog()["StructTreeRoot"].IsDictionary(); }
  // With a blending colour space where PDF/A demands one.
  CObjectPtr MakeTransparencyGroup();

 private:
  struct CRecords {
    static CRecords Of(const CDocument& document);

    CObjectPtr stamps;
    CObjectPtr fonts;
  };

  // All that belongs to one conversion.
  struct CRun {
    ZEB::CStreamPtr description;
    std::vector<CXOStamp> stamps;
    CRecords input;
    CRecords output;
    // By the font name of a span, and whether it is WinAnsi.
    std::map<std::pair<std::u16string, bool>, CFont*> fonts;
    CObjectPtr saveStateStream;
    bool createdNew = false;
    bool modifiedExisting = false;
    std::vector<CObjectPtr> legacyStreams;
    bool foundLegacy = false;
    // The numbers of the input objects that Substitute mapped.
    std::set<int> replaced;
  };

  bool IsInPlace() const { return m_mode == TStampMode::InPlace; }
  void OpenRecords();
  void ReadDescription();
  void PrepareStamp(CXOStamp& stamp);
  void BindForm(CXOStamp& stamp);
  void UpdateDate(const CXOStamp& stamp, const CObjectPtr& earlierRecord);
  CFont* GetFont(const CStampTextStyle& style);
  CFont* GetRecordedFont(const ZEB::CStreamPtr& data, std::u16string_view name);
  void Substitute(const CObjectPtr& inputObject, const CObjectPtr& outputObject);
  CObjectPtr FindInOutput(const CObjectPtr& inputObject);
  void CarryOverRecords();
  void WriteRecords();

  CCreator m_creator;
  TStampMode m_mode = TStampMode::Copy;
  bool m_removesLegacyStamps = false;
  CRun m_run;
};

}  // namespace PDF
