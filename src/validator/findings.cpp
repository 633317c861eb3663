// SPDX-License-Identifier: Apache-2.0
#include "validator/findings.h"

#include <algorithm>
#include <span>

#include "base/format.h"
#include "pdf/objects/error.h"

namespace PDF {
namespace {

// The class and facility of a code.
constexpr uint32_t kComponentMask = 0x7FFF0000;
// These values are compared after masking with kComponentMask, so the top bit and the low 16 bits
// of a code play no part: 0x8A110005 becomes 0x0A110000 and matches kCompressionCodes.
constexpr uint32_t kStructureValidationCodes = 0x03420000;
constexpr uint32_t kXmlCodes = 0x0A080000;
constexpr uint32_t kXmpCodes = 0x0A090000;
constexpr uint32_t kCompressionCodes = 0x0A110000;

constexpr uint32_t kFileFormatCodes[] = {
    PDF_E_HEADER,       PDF_E_EOF,         PDF_E_STARTXREF,   PDF_E_XREF,      PDF_E_TRAILER,   PDF_E_ROOT,
    PDF_E_IMAGEDATA,    PDF_E_OBJNO,       PDF_E_GENNO,       PDF_E_IDENTITY,  PDF_E_OBJ,       PDF_E_LENGTH,
    PDF_E_ENDSTREAM,    PDF_E_ENDOBJ,      PDF_E_RECURXOBJ,   PDF_W_XREFSEP,   PDF_W_CORRUPT,   PDF_W_XREFOFF,
    PDF_E_XREFSTREAM,   PDF_W_HEXODD,      PDF_W_EOFDATA,     PDF_W_XREFSPACE, PDF_W_XREFEOL,   PDF_W_STREAMEOL,
    PDF_W_EOLENDSTREAM, PDF_W_NUMSPACEGEN, PDF_W_GENSPACEOBJ, PDF_W_EOLOBJNUM, PDF_W_EOLENDOBJ, PDF_W_OBJEOL,
    PDF_W_ENDOBJEOL,
};
constexpr uint32_t kEncryptionCodes[] = {PDF_E_PASSWORD, PDF_E_SECALGONIMP, PDF_E_ENCPARAM, PDF_E_UNENCRYPTEDWRAPPER};
constexpr uint32_t kExternalContentCodes[] = {PDF_W_EXTSTM};
constexpr uint32_t kFontCodes[] = {PDF_W_FPCORRUPT};
constexpr uint32_t kMetadataCodes[] = {
    PDF_E_XMPPROPREQ, PDF_E_XMPVALREQ,     PDF_E_INFOXMPMISS,     PDF_E_INFOXMPNSYNC,
    SVAL_E_XMPVALREQ, SVAL_E_INFOXMPNSYNC, XMP_W_PROPINV,         PDF_W_XMPENCODING,
    PDF_W_XMPINVALID, SVALXMP_W_SVAL_TYPE, SVALXMP_W_SVAL_FDMISS,
};
// Mapped to TIssue::None, so these codes add no category to the verdict. Left out of the table,
// they would fall through to PdfReference.
constexpr uint32_t kVerdictCodes[] = {PDF_E_CONFORMANCE, PDF_E_STOPPED, PDF_E_INVCOMPLIANCE};

struct CDefaultCategory {
  std::span<const uint32_t> codes;
  TIssue category;
};

// Searched from the top, and the first list that holds the code decides. The spans only point at
// the arrays above, which must therefore have static lifetime.
constexpr CDefaultCategory kDefaultCategories[] = {
    {kFileFormatCodes, TIssue::FileFormat},
    {kEncryptionCodes, TIssue::Encrypted},
    {kExternalContentCodes, TIssue::ExternalContent},
    {kFontCodes, TIssue::Fonts},
    {kMetadataCodes, TIssue::Metadata},
    {kVerdictCodes, TIssue::None},
};

// Only codes outside the compression component need listing here, as IsStreamErrorCode accepts
// that whole component by its mask.
constexpr uint32_t kStreamErrorCodes[] = {
    ZEB_ERROR_ASCII85_OVERFLOW,
    ZEB_ERROR_ASCII85_Z,
    ZEB_ERROR_ASCII85_INCOMPLETE,
    ZEB_ERROR_ASCII85_CHAR,
    ZEB_ERROR_ASCII85_EOS,
    ZEB_ERROR_ASCIIHEX_CHAR,
    ZEB_ERROR_ASCIIHEX_EOS,
    ZEB_ERROR_LZW_EOS,
    ZEB_ERROR_LZW_CODE,
    PDF_W_JPXNUMCHAN,
    PDF_W_JPXCOLRAPPROX,
    PDF_W_JPXCOLRMETH,
    PDF_W_JPXENUMCS,
    PDF_W_JPXCIEJAB,
    PDF_W_JPXCLRBD,
    PDF_W_JPXINVALID,
    PDF_E_JPXOPACITY,
    PDF_E_JPXINVALID,
    PDF_W_ABBREV,
};

bool IsListed(std::span<const uint32_t> codes, uint32_t code) { return std::ranges::find(codes, code) != codes.end(); }

}  // namespace

ZEB::CContextError& SetIssueCategory(ZEB::CContextError& error, TIssues category) {
  // The flags travel as a plain number, which GetIssueCategory turns back into flags. The same
  // error is returned, so calls can be chained.
  error.AddProperty(kIssueCategoryProperty, category.GetBits());
  return error;
}

ZEB::CContextError& SetContextDesc(ZEB::CContextError& error, std::u16string_view text) {
  error.AddProperty(kContextDescriptionProperty, text);
  return error;
}

TIssues GetIssueCategory(const ZEB::CContextError& error) {
  const ZEB::CErrorProperty* property = error.FindProperty(kIssueCategoryProperty);
  return TIssues::FromBits(property ? static_cast<uint32_t>(property->GetValue()) : 0);
}

TIssues GetDefaultIssueCategory(uint32_t code) {
  // The lists come before the component test, so a listed code keeps its category whatever its
  // component. A code known to neither still gets one, PdfReference.
  for (const CDefaultCategory& entry : kDefaultCategories) {
    if (IsListed(entry.codes, code)) return entry.category;
  }
  const uint32_t component = code & kComponentMask;
  return component == kXmlCodes || component == kXmpCodes ? TIssue::Metadata : TIssue::PdfReference;
}

TIssues ToPublicIssues(TIssues issues) {
  // The internal flags must be translated before the mask below removes them. EmbeddedContent,
  // 0x80000, sets ExternalContent, 0x80, and only the latter survives.
  if (issues.Has(TIssue::EmbeddedContent)) issues.Set(TIssue::ExternalContent);
  if (issues.Has(TIssue::InternalReference)) issues.Set(TIssue::PdfReference);
  // With 19 public categories the mask is 0x7FFFF, which ends at OptionalContent. An issue set
  // that holds only Profile comes out empty. A new public category needs the next bit and a higher
  // count.
  return issues & TIssues::FromBits((1u << kPublicIssueCount) - 1);
}

bool IsStructureValidationCode(uint32_t code) { return (code & kComponentMask) == kStructureValidationCodes; }

bool IsStreamErrorCode(uint32_t code) {
  return (code & kComponentMask) == kCompressionCodes || IsListed(kStreamErrorCodes, code);
}

std::string FormatReference(const CObjectPtr& object) {
  return ZEB::FormatA("%d %d R", object.GetObjNumber(), object.GetGenNumber());
}

}  // namespace PDF
