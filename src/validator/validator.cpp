// SPDX-License-Identifier: Apache-2.0
#include "validator/validator.h"

#include "base/unicode.h"
#include "pdf/document/document.h"
#include "pdf/objects/error.h"
#include "validator/object_reading.h"
#include "xmp/schema/pool.h"

namespace PDF {

// Gives the checks their common means of reporting: findings are built with a category and
// properties and handed to ReportError, while OnAddContextInfo adds the current object and context
// to an error. The compliance is read from the file once, here, and later decides whether names
// are checked. Loaded objects are marked by number, and path guards report cycles and excessive
// nesting as they refuse an object.
CValidator::CValidator(CDocument& document) : CDocTraverser(document), m_observer(*this) {
  m_compliance = document.GetFile()->GetCompliance();
}

CValidator::~CValidator() = default;

void CValidator::MarkObject(int number, TObjectMarks marks) {
  // With an object count of 10, number 9 is marked and 10 is ignored, which keeps numbers beyond
  // the file's objects out of m_marks.
  if (number < GetDocument().GetFile()->GetObjectCount()) m_marks.Mark(number, marks);
}

void CValidator::OnObjectLoaded(CFile& /*file*/, int number, int /*generation*/) {
  MarkObject(number, TObjectMark::Loaded);
}

void CValidator::OnRepaired(CFile& /*file*/) { Report(PDF_W_XREFOFF, TIssue::FileFormat); }

// Only builds the finding, so that the caller can still add properties before reporting it, as
// ReportProfileFinding does.
ZEB::CError CValidator::CreateFinding(uint32_t code, TIssues category, ZEB::TErrorProperties properties) {
  ZEB::CError finding(code, properties);
  SetIssueCategory(finding, category);
  return finding;
}

void CValidator::Report(uint32_t code, TIssues category, ZEB::TErrorProperties properties) {
  Report(code, category, 0, properties);
}

void CValidator::Report(uint32_t code, TIssues category, int objectNumber, ZEB::TErrorProperties properties) {
  // Information that nobody asked for is dropped before an error is built; other severities go on
  // regardless.
  if (ZEB::SeverityOf(code) == ZEB::TSeverity::Information && !ZEB::IsReported(this, code)) return;
  CError finding(code, objectNumber, properties);
  if (!category.IsEmpty()) SetIssueCategory(finding, category);
  ReportError(std::move(finding));
}

void CValidator::ReportProfileFinding(uint32_t code, bool forbidden, ZEB::TErrorProperties properties) {
  ZEB::CError finding = CreateFinding(code, TIssue::Profile, properties);
  // The blank is part of the value, so that the empty case leaves no stray one behind.
  finding.AddProperty("neg", forbidden ? "not " : "");
  ReportError(std::move(finding));
}

void CValidator::OnAddContextInfo(ZEB::CContextError& error) {
  // Number 0 means that no object is current.
  if (m_objectNumber != 0) error.AddProperty(kObjectNumberProperty, m_objectNumber);
  CDocTraverser::OnAddContextInfo(error);
  if (const std::u16string_view text = m_contexts.GetText(); !text.empty()) SetContextDesc(error, text);
}

CValidator::CPathGuard::CPathGuard(CValidator& validator, const CObjectPtr& object, std::string_view key, size_t limit)
    : m_onPath(validator.m_path, object, limit) {
  // Callers must test the guard before going deeper, since a refusal is reported here but does not
  // stop the walk.
  if (m_onPath) return;
  // The guard refuses for two reasons alike; an object already on the path tells a cycle from a
  // path that has reached its limit.
  if (validator.m_path.Contains(object)) {
    validator.ReportCycle(key);
  } else {
    validator.Report(PDF_E_VALPROHIB, TIssue::PdfReference, {{"key", key}, {"val", "<nested too deeply>"}});
  }
}

void CValidator::ReportCycle(std::string_view key) {
  Report(PDF_E_VALPROHIB, TIssue::PdfReference, {{"key", key}, {"val", "<cyclic reference>"}});
}

void CValidator::CheckLink(const CObjectPtr& dictionary, std::string_view key, const CObjectPtr& expected,
                           TIssues category) {
  const CObjectPtr link = dictionary[key];
  // Where no link is expected, a missing one is as good as an equal one.
  if (link == expected || (!expected && !IsPresent(link))) return;
  Report(PDF_E_VALREQ, category, {{"key", key}, {"v1", FormatReference(link)}, {"v2", FormatReference(expected)}});
}

void CValidator::ReportIfPresent(const CObjectPtr& dictionary, std::string_view key, TIssues category) {
  if (IsPresent(dictionary[key])) Report(PDF_W_KEYPROHIB, category, {{"key", key}});
}

// ISO 19005-2, 6.1.8, asks UTF-8 of these names only; other names may hold any bytes.
void CValidator::CheckNameEncoding(const CObjectPtr& name) {
  if (m_compliance.part >= 2 && name.IsName() && !ZEB::IsWellFormedUtf8(name.GetName())) {
    Report(PDF_W_NAMEENC, TIssue::PdfReference);
  }
}

}  // namespace PDF
