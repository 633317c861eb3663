// SPDX-License-Identifier: Apache-2.0
#include "pdf/document/metadata/identification.h"

#include <algorithm>

#include "base/error_codes.h"
#include "xmp/meta.h"

namespace PDF {
namespace {

using TValue = std::optional<std::u16string_view>;

// Reads, writes and checks the PDF/A claim that XMP metadata makes through its part and
// conformance properties. One table pairs each compliance code with its two texts and serves both
// directions, so a level added there can be read and written alike. The checks work on values that
// the caller has already looked up; they report through the error context and return false once
// they have reported something.
struct CClaim {
  TPDFCompliance code;
  std::u16string_view part;
  std::u16string_view conformance;
};

constexpr CClaim kClaims[] = {
    {ePDFA1a, u"1", u"A"}, {ePDFA1b, u"1", u"B"}, {ePDFA2a, u"2", u"A"}, {ePDFA2u, u"2", u"U"},
    {ePDFA2b, u"2", u"B"}, {ePDFA3a, u"3", u"A"}, {ePDFA3u, u"3", u"U"}, {ePDFA3b, u"3", u"B"},
};

// Used for writing and in messages only; lookups go by namespace, so a claim under another prefix
// is found too.
constexpr std::u16string_view kPrefix = u"pdfaid";

bool ReportInvalid(ZEB::IErrorContext* context, uint32_t code, std::string_view property, std::u16string_view value,
                   std::u16string_view required) {
  ZEB::ReportError(context, code,
                   {{"prefix", kPrefix}, {"propname", property}, {"invval", value}, {"reqval", required}});
  return false;
}

bool CheckRequired(ZEB::IErrorContext* context, std::string_view property, TValue value,
                   std::span<const std::u16string_view> allowed) {
  // A missing property has its own error code, apart from that of a wrong value.
  if (!value) {
    ZEB::ReportError(context, PDF_E_XMPPROPREQ, {{"prefix", kPrefix}, {"propname", property}});
    return false;
  }
  if (std::ranges::count(allowed, *value) != 0) return true;
  std::u16string required;
  // Joins the choices for the message: "A", "B" and "U" become "A or B or U".
  for (const std::u16string_view choice : allowed) required.append(required.empty() ? u"" : u" or ").append(choice);
  return ReportInvalid(context, PDF_E_XMPVALREQ, property, *value, required);
}

}  // namespace

CCompliance ReadClaimedCompliance(const XMP::CMeta& meta) {
  const XML::CUri* ns = meta.GetWellKnownNamespace(XMP::TWellKnownNamespace::ePdfaId);
  const TValue part = meta.FindText(ns, u"part");
  const TValue conformance = meta.FindText(ns, u"conformance");
  for (const CClaim& claim : kClaims) {
    // Both texts must match exactly, and a missing property equals no entry. Part 2 with U gives
    // ePDFA2u, while part 1 with U, or a lowercase "b", matches nothing.
    if (claim.part == part && claim.conformance == conformance) return claim.code;
  }
  return {};
}

void WriteClaimedCompliance(XMP::CMeta& meta, const CCompliance& compliance) {
  const XML::CUri* ns = meta.GetWellKnownNamespace(XMP::TWellKnownNamespace::ePdfaId);
  // The amendment and corrigendum go in either case, since they would otherwise qualify a claim
  // they were not written for.
  meta.RemoveProperty(ns, u"amd");
  meta.RemoveProperty(ns, u"corr");
  const auto claim = std::ranges::find(kClaims, compliance.code, &CClaim::code);
  if (claim == std::end(kClaims)) {
    // Both properties go together, so that no half of an old claim is left.
    meta.RemoveProperty(ns, u"part");
    meta.RemoveProperty(ns, u"conformance");
    return;
  }
  meta.SetSimpleProperty(ns, u"part", claim->part);
  meta.SetSimpleProperty(ns, u"conformance", claim->conformance);
  meta.SetPrefix(ns, kPrefix);
}

bool CheckPDFAIdPart(ZEB::IErrorContext* context, TValue value, std::u16string_view required) {
  // Passes the single required text as a span of one element; it points to the parameter and so is
  // valid only during this call.
  return CheckRequired(context, "part", value, {&required, 1});
}

bool CheckPDFAIdConformance(ZEB::IErrorContext* context, TValue value, std::span<const std::u16string_view> allowed) {
  return CheckRequired(context, "conformance", value, allowed);
}

bool CheckPDFAIdAmd(ZEB::IErrorContext* context, TValue value) {
  // Absence is the only accepted state: even an empty value is reported, with an empty text as the
  // required one.
  return !value || ReportInvalid(context, SVAL_E_XMPVALREQ, "amd", *value, {});
}

bool CheckPDFAIdCorr(ZEB::IErrorContext* context, TValue value) {
  // Works as for amd, but reports under PDF_E_XMPVALREQ instead of SVAL_E_XMPVALREQ, so callers
  // that filter by code see two different errors.
  return !value || ReportInvalid(context, PDF_E_XMPVALREQ, "corr", *value, {});
}

}  // namespace PDF
