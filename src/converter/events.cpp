// SPDX-License-Identifier: Apache-2.0
#include "converter/events.h"

#include <algorithm>
#include <utility>

#include "base/error_codes.h"
#include "base/format.h"

namespace PDF {
namespace {

using enum TEventKind;

// Renaming a colorant loses nothing.
constexpr uint32_t kColorantRenamed = 0x4000000;

// Ties a message code to the type under which its event is filed. The table below is searched from
// its start, so a code belongs in one row only: a second row for it would never be reached.
struct CKnownEvent {
  uint32_t messageCode;
  CEventType type;
};

// A row without a second value leaves the sub code at its default. The kind picked here decides,
// through `kKindsOfLoss`, whether the event counts as a loss. No row yields Metadata, since
// `CErrorObserver` passes that kind along with its message.
constexpr CKnownEvent kKnownEvents[] = {
    {PDF_M_PDFA_EVNT_RMXFA, {VisualDiff, 0x1000000}},
    {PDF_M_PDFA_EVNT_NONEMBIDENTITY, {VisualDiff, 0x1000001}},
    {PDF_M_PDFA_EVNT_NOROTATE, {VisualDiff, 0x1000002}},
    {PDF_M_PDFA_EVNT_NOITALICSIM, {VisualDiff, 0x1000003}},
    {PDF_M_PDFA_EVNT_CLIP, {VisualDiff}},
    {PDF_M_PDFA_EVNT_APGEN, {VisualDiff}},
    {PDF_M_PDFA_EVNT_APGENOTHER, {VisualDiff}},
    {PDF_M_PDFA_EVNT_TRREMOVED, {VisualDiff}},
    {PDF_M_PDFA_EVNT_INVC2GGMAP, {VisualDiff}},
    {PDF_M_PDFA_EVNT_TJCODES, {Corrupt}},
    {PDF_M_PDFA_EVNT_RECOVER, {Corrupt}},
    {PDF_M_PDFA_EVNT_RECOVERIS, {Corrupt, 0x2000000}},
    {PDF_M_PDFA_EVNT_PAGEBOUNDSMAX, {VisualDiff}},
    {PDF_M_PDFA_EVNT_FPCORRUPT, {Corrupt, 0x2000001}},
    {PDF_M_PDFA_EVNT_COPYOI, {ColorManagement, 0x3000000}},
    {PDF_M_PDFA_EVNT_SETOI, {ColorManagement, 0x3000001}},
    {PDF_M_PDFA_EVNT_GENOI, {ColorManagement, 0x3000002}},
    {PDF_M_PDFA_EVNT_GENCAL, {ColorManagement, 0x3000005}},
    {PDF_M_PDFA_EVNT_SETCS, {ColorManagement, 0x3000003}},
    {PDF_M_PDFA_EVNT_GENCS, {ColorManagement, 0x3000004}},
    {PDF_M_PDFA_EVNT_CLRUTF8, {Colorants, kColorantRenamed}},
    {PDF_M_PDFA_EVNT_CLRCOLL, {Colorants, 0x4000001}},
    {PDF_M_PDFA_EVNT_EXTSTM, {ExternalContent}},
    {PDF_M_PDFA_EVNT_FONTEMB, {FontEmbedding, 0x6000000}},
    // Glyphs drawn as outlines look as they did, but are text no longer.
    {PDF_M_PDFA_EVNT_TJOUTLINES, {FontEmbedding, 0x6000001}},
    {PDF_M_PDFA_EVNT_FONTSUBST, {FontSubstitution, 0x7000000}},
    {PDF_M_PDFA_EVNT_FONTSUBSTMM, {FontSubstitution, 0x7000001}},
    {PDF_M_PDFA_EVNT_TJOUTLINECLIP, {Transparency}},
    {PDF_M_PDFA_EVNT_TRANSPBM, {Transparency}},
    {PDF_M_PDFA_EVNT_TRANSPCA, {Transparency}},
    {PDF_M_PDFA_EVNT_TRANSPSMASK, {Transparency}},
    {PDF_M_PDFA_EVNT_IMGSMASKDITHER, {Transparency}},
    {PDF_M_PDFA_EVNT_IMGSMASKRM, {Transparency}},
    {PDF_M_PDFA_EVNT_IMGSMINDATA, {Transparency}},
    {PDF_M_PDFA_EVNT_ANNOT2STAMP, {Annotation, 0x9000000}},
    {PDF_M_PDFA_EVNT_ATTACHMENT2STAMP, {EmbeddedFileRemoved, 0x10000003}},
    {PDF_M_PDFA_EVNT_AAREMOVED, {Action}},
    {PDF_M_PDFA_EVNT_ANAMED, {Action}},
    {PDF_M_PDFA_EVNT_ATYPE, {Action}},
    {PDF_M_PDFA_EVNT_ASREMOVED, {Action}},
    {PDF_M_PDFA_EVNT_STRUCTREMOVED, {Structure}},
    {PDF_M_PDFA_EVNT_OCREMOVED, {OptionalContent}},
    {PDF_M_PDFA_EVNT_EFCOPY, {EmbeddedFileKept, 0xF000000}},
    {PDF_M_PDFA_EVNT_EFCONVERT, {EmbeddedFileKept, 0xF000001}},
    {PDF_M_PDFA_EVNT_CHGINITIAL, {EmbeddedFileRemoved, 0x10000000}},
    {PDF_M_PDFA_EVNT_EFCONVERTERR, {EmbeddedFileRemoved, 0x10000001}},
    {PDF_M_PDFA_EVNT_EFREMOVE, {EmbeddedFileRemoved, 0x10000002}},
    {PDF_M_PDFA_EVNT_SIGREMOVE, {Signature}},
};

// Several kinds may share a category and a prefix: Annotation, Multimedia and Action all count as
// removed actions.
struct CKindOfLoss {
  TEventKind kind;
  TPDFConversionError category;
  std::string_view prefix;
};

// The other kinds only inform.
constexpr CKindOfLoss kKindsOfLoss[] = {
    {VisualDiff, ePDFConversionErrorVisualDiff, "VisualDiff: "},
    {ExternalContent, ePDFConversionErrorVisualDiff, "VisualDiff: "},
    {Corrupt, ePDFConversionErrorCorrupt, "Corrupt: "},
    {Colorants, ePDFConversionErrorColorants, "Colorants: "},
    {FontSubstitution, ePDFConversionErrorFontSubst, "FontSubst: "},
    {Transparency, ePDFConversionErrorTranspRemoved, "Transparency: "},
    {Annotation, ePDFConversionErrorActionRemoved, "Action: "},
    {Multimedia, ePDFConversionErrorActionRemoved, "Action: "},
    {Action, ePDFConversionErrorActionRemoved, "Action: "},
    {Metadata, ePDFConversionErrorXMPRemoved, "Metadata: "},
    {Structure, ePDFConversionErrorStructureRemoved, "Structure: "},
    {OptionalContent, ePDFConversionErrorOCGRemoved, "OCG: "},
    {EmbeddedFileRemoved, ePDFConversionErrorEFRemoved, "EmbeddedFile: "},
    {Signature, ePDFConversionErrorDocSigned, "Signature: "},
};

// Each category that `kKindsOfLoss` can yield has one line here. A category added there needs one
// here too.
constexpr CCategoryLine kCategoryLines[] = {
    {ePDFConversionErrorVisualDiff, PDF_M_PDFA_ERR_VISUALDIFF},
    {ePDFConversionErrorColorants, PDF_M_PDFA_ERR_COLORANTS},
    {ePDFConversionErrorOCGRemoved, PDF_M_PDFA_ERR_OCG},
    {ePDFConversionErrorTranspRemoved, PDF_M_PDFA_ERR_TRANSP},
    {ePDFConversionErrorEFRemoved, PDF_M_PDFA_ERR_EF},
    {ePDFConversionErrorXMPRemoved, PDF_M_PDFA_ERR_XMPLOSS},
    {ePDFConversionErrorDocSigned, PDF_M_PDFA_ERR_SIG},
    {ePDFConversionErrorCorrupt, PDF_M_PDFA_ERR_CORRUPT},
    {ePDFConversionErrorFontSubst, PDF_M_PDFA_ERR_FONTSUBST},
    {ePDFConversionErrorActionRemoved, PDF_M_PDFA_ERR_ACTION},
    {ePDFConversionErrorStructureRemoved, PDF_M_PDFA_ERR_STRUCTURE},
};

// Returns a copy, whose prefix points to a string literal and so outlives it.
CKindOfLoss GetKindOfLoss(TEventKind kind) {
  const auto row = std::ranges::find(kKindsOfLoss, kind, &CKindOfLoss::kind);
  // A kind without a row, such as ColorManagement or EmbeddedFileKept, gets no category and an
  // empty prefix.
  return row != std::end(kKindsOfLoss) ? *row : CKindOfLoss{kind, ePDFConversionErrorNone, {}};
}

}  // namespace

// A code that the table does not hold counts as Corrupt, and so as a loss. A new message that only
// informs therefore needs a row of its own.
CEventType GetEventType(uint32_t messageCode) {
  const auto event = std::ranges::find(kKnownEvents, messageCode, &CKnownEvent::messageCode);
  return event != std::end(kKnownEvents) ? event->type : CEventType{Corrupt};
}

TPDFConversionError GetEventCategory(CEventType type) {
  // The sub code matters for this one case: PDF_M_PDFA_EVNT_CLRUTF8 yields no category, while
  // PDF_M_PDFA_EVNT_CLRCOLL, of the same kind, yields the one for colorants.
  if (type.kind == Colorants && type.subCode == kColorantRenamed) return ePDFConversionErrorNone;
  return GetKindOfLoss(type.kind).category;
}

// Goes by the kind alone, so a renamed colorant still gets "Colorants: " although it has no
// category.
std::string_view GetEventPrefix(TEventKind kind) { return GetKindOfLoss(kind).prefix; }

std::span<const CCategoryLine> GetCategoryLines() { return kCategoryLines; }

// The result starts with a space, to be appended to a message. The context "font" with page 3
// gives " (font on page 3)", page 3 alone gives " (on page 3)", and neither gives an empty string.
std::u16string CConversionEvent::FormatPlace() const {
  std::u16string place = contextText;
  if (page != 0) {
    // A context that already ends in the word takes just the number: "image on page" becomes
    // "image on page 3". The space or bracket before the word keeps "homepage" from matching.
    const bool namesPage = place == u"page" || place.ends_with(u" page") || place.ends_with(u"(page");
    if (!namesPage) place += place.empty() ? u"on page" : u" on page";
    place += ZEB::FormatW(u" %d", page);
  }
  return place.empty() ? place : u" (" + place + u')';
}

// Events that agree in sub code, page, message and input name become one record. The kind and the
// context are not compared, so the record keeps the kind of the first.
const CConversionEvent& CConversionEventSet::Add(CConversionEvent event) {
  // Taken before the insertion, so the first event gets 0. A repeated event leaves the index of
  // its record as it was.
  event.index = static_cast<uint32_t>(m_events.size());
  // The event is passed as an lvalue, hence copied, so its context text can still be moved from
  // below.
  const auto [position, isNew] =
      m_events.try_emplace(TKey(event.type.subCode, event.page, event.message, event.inputName), event);
  CConversionEvent& record = position->second;
  if (!isNew) {
    record.count += event.count;
    // The first context that is not empty stays.
    if (record.contextText.empty()) record.contextText = std::move(event.contextText);
  }
  return record;
}

void CConversionEventSet::Merge(CConversionEventSet& other) {
  // Must come before the merge, which changes the size. With three events here, the indices 0 and
  // 1 of the other set become 3 and 4, and so sort after those already held.
  for (auto& [key, event] : other.m_events) event.index += static_cast<uint32_t>(m_events.size());
  m_events.merge(other.m_events);
  // The merge leaves behind just the events whose key this set already has, so `at` finds each of
  // them. Their counts are added to the records here, and the clearing then drops them.
  for (auto& [key, event] : other.m_events) m_events.at(key).count += event.count;
  other.Clear();
}

}  // namespace PDF
