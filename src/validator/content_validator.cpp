// SPDX-License-Identifier: Apache-2.0
#include "validator/content_validator.h"

#include "pdf/document/document.h"
#include "pdf/document/page.h"
#include "streams/compound_stream.h"
#include "validator/rules/stream_keys.h"
#include "validator/validator.h"

namespace PDF {

// Joins content given as one stream or as nested arrays of streams into a single stream, makes the
// validators that traverse it, and adds the checks that have to wait for the end of a traversal.
// GetContentStream calls itself for the elements of an array and hands anything else to
// GetStreamContent. If one element yields no value, the whole join is given up.
std::optional<ZEB::CStreamPtr> CValidator::GetContentStream(const CObjectPtr& contents) {
  const CObjectNumberGuard guard(m_objectNumber, contents);
  if (!contents.IsArray()) return GetStreamContent(contents);

  const ZEB::CDepthGuard depth(m_contentsDepth, ZEB::kMaxWalkDepth);
  // The depth is 1 only for the outermost array, so the record of arrays starts anew there, while
  // the arrays nested in it share one record.
  if (m_contentsDepth == 1) m_memory.contentArrays = {};
  const CPathGuard onPath(*this, contents, "Contents");
  const auto joined = ZEB::MakeObject<ZEB::CCompoundStream>(kContentPartSeparator);
  // A refused array gives an empty stream and not an empty optional, so its siblings are still
  // joined: in [a [b] c] with the inner array refused, a and c remain.
  if (!onPath || !m_memory.contentArrays.Descend(contents, {})) return joined;

  for (const CObjectPtr& element : contents.Elements()) {
    const std::optional<ZEB::CStreamPtr> part = GetContentStream(element);
    if (!part) return std::nullopt;
    joined->Append(*part);
  }
  return joined;
}

std::optional<ZEB::CStreamPtr> CValidator::GetStreamContent(const CObjectPtr& stream) {
  const CObjectNumberGuard guard(m_objectNumber, stream);
  if (!stream.IsStream()) {
    Report(PDF_E_VALTYPE, TIssue::PdfReference, {{"key", "Contents"}, {"type", "stream"}});
    // An optional that holds a null stream. Unlike std::nullopt, it lets GetContentStream go on
    // with the other elements.
    return ZEB::CStreamPtr();
  }
  CheckKeys(kStreamKeys, stream);
  return stream.GetDecodedStream();
}

std::unique_ptr<CContentTraverser> CValidator::CreateContentTraverser(const ZEB::CStreamPtr& content, const CRect& box,
                                                                      int rotation) {
  return CreateContentValidator(content, box, rotation);
}

std::unique_ptr<CContentValidator> CValidator::CreateContentValidator(const ZEB::CStreamPtr& content, const CRect& box,
                                                                      int rotation) {
  return std::make_unique<CContentValidator>(*this, content, box, rotation);
}

CContentValidator::CContentValidator(CValidator& validator, const ZEB::CStreamPtr& content, const CRect& box,
                                     int rotation)
    : CContentTraverser(validator, content, box, rotation),
      m_validator(validator),
      m_compliance(validator.GetCompliance()) {
  SetNumberChecks(true);
  SetShowAllOptionalContent(true);
  // Text at size 0 paints nothing, but its font is used all the same: it needs the glyphs and the Unicode values that
  // other text does, and the conversion keeps it.
  SetShowTextOfSizeZero(true);
}

std::unique_ptr<CParserContext> CContentValidator::CreateContext(CDocument& document, const CObjectPtr& resources,
                                                                 CParserContext* /*parent*/) {
  return std::make_unique<CContentValidatorContext>(&document, resources);
}

void CContentValidator::SetMarkedContentContext(const CObjectPtr& element) {
  m_structParent = element;
  // Level 0 is the one that HasActualText reads outside any marked content.
  m_actualText[0] = element["ActualText"].IsString();
}

bool CContentValidator::Parse(CParserContext* context, TCompatibility compatibility) {
  m_referenceExpected = m_structure.elements.GetSize() > 0;
  m_namedResourceUsed = false;
  const bool parsed = CContentTraverser::Parse(context, compatibility);
  // Outside converter mode nothing is reported here, but IsMarkedContentReferenceExpected still
  // gives its answer.
  if (!m_validator.m_switches.converterMode) return parsed;

  // A marked-content sequence and a graphics state that are both left open give one finding, not
  // two.
  if (GetMarkedContentDepth() != 0 || !GetSavedStates().empty()) {
    m_validator.Report(SVAL_E_OPERATOR, TIssue::PdfReference);
  }
  if (m_referenceExpected) {
    m_validator.Report(SVAL_W_VALREQ, TIssue::Structure,
                       {{"key", "StructParents"},
                        {"v1", "present"},
                        {"v2", "omitted because there are no marked-content references"}});
  }
  return parsed;
}

}  // namespace PDF
