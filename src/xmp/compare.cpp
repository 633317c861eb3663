// SPDX-License-Identifier: Apache-2.0
#include "xmp/compare.h"

#include <algorithm>

#include "base/scoped_value.h"

namespace XMP {
namespace {

// The side that lacks something, as the messages name it.
constexpr int kFirst = 1;
constexpr int kSecond = 2;

// An array answers with the name of its kind, so that a seq and a bag differ in type. CMeta is
// tested before CStructure because it derives from it and would otherwise count as a plain
// structure.
std::u16string_view KindOf(const CNode& node) {
  if (const auto* array = dynamic_cast<const CArray*>(&node)) return NameOf(array->GetKind());
  if (dynamic_cast<const CMeta*>(&node)) return u"meta";
  return dynamic_cast<const CStructure*>(&node) ? u"structure" : u"literal";
}

std::u16string_view PrefixIn(const CNode& node, const XML::CUri* ns) { return node.GetMeta().GetPrefix(ns); }

std::u16string_view FirstGiven(std::u16string_view a, std::u16string_view b) { return a.empty() ? b : a; }

template <class T>
bool AreBoth(const CNode& a, const CNode& b) {
  return dynamic_cast<const T*>(&a) && dynamic_cast<const T*>(&b);
}

}  // namespace

// The other methods go down through CompareNodes, not through here, so that one flag gathers the
// differences of the whole run. The result is read before `saved` goes out of scope.
bool CCompare::Compare(CNode& a, CNode& b) {
  const ZEB::CScopedValue saved(m_equal, true);
  CompareNodes(a, b);
  return m_equal;
}

void CCompare::CompareNodes(CNode& a, CNode& b) {
  // A type difference does not end the comparison. A seq and a bag are still compared item by
  // item, and a meta and a plain structure go on to CompareStructures. A literal and an array have
  // only their qualifiers left to compare.
  if (KindOf(a) != KindOf(b)) Report(a, XMP_W_COMP_TYPE, {{"type1", KindOf(a)}, {"type2", KindOf(b)}});

  if (AreBoth<CLiteral>(a, b)) {
    CompareLiterals(static_cast<CLiteral&>(a), static_cast<CLiteral&>(b));
  } else if (AreBoth<CArray>(a, b)) {
    CompareArrays(static_cast<CArray&>(a), static_cast<CArray&>(b));
  } else if (AreBoth<CMeta>(a, b)) {
    CompareMeta(static_cast<CMeta&>(a), static_cast<CMeta&>(b));
  } else if (AreBoth<CStructure>(a, b)) {
    CompareStructures(static_cast<CStructure&>(a), static_cast<CStructure&>(b));
  } else {
    CompareQualifiers(a, b);
  }
}

void CCompare::CompareLiterals(CLiteral& a, CLiteral& b) {
  CompareQualifiers(a, b);
  if (a.GetValue() != b.GetValue()) {
    Report(a, XMP_W_COMP_LITCONT, {{"content1", a.GetValue()}, {"content2", b.GetValue()}});
  }
  if (a.GetLanguage() != b.GetLanguage()) {
    Report(a, XMP_W_COMP_LITLANG, {{"language1", a.GetLanguage()}, {"language2", b.GetLanguage()}});
  }
}

void CCompare::CompareArrays(CArray& a, CArray& b) {
  CompareQualifiers(a, b);
  if (a.GetSize() != b.GetSize()) Report(a, XMP_W_COMP_ARRSIZE, {{"size1", a.GetSize()}, {"size2", b.GetSize()}});
  // Items are matched by position, even in a bag, so different items in another order count as
  // differences. With sizes 3 and 5, positions 0 to 2 are compared and the size report covers the
  // rest. Two empty positions are equal.
  for (size_t position = 0; position < std::min(a.GetSize(), b.GetSize()); ++position) {
    CNode* first = a.GetAt(position);
    CNode* second = b.GetAt(position);
    if (first && second) {
      CompareNodes(*first, *second);
    } else if (first) {
      Report(*first, XMP_W_COMP_TYPE, {{"type1", KindOf(*first)}, {"type2", ""}});
    } else if (second) {
      Report(*second, XMP_W_COMP_TYPE, {{"type1", ""}, {"type2", KindOf(*second)}});
    }
  }
}

void CCompare::CompareQualifiers(CNode& a, CNode& b) {
  for (const auto& [ns, name, node] : a.GetQualifiers()) {
    if (CNode* other = b.GetQualifier(ns, name)) {
      ComparePrefixes(a, PrefixIn(a, ns), PrefixIn(b, ns));
      CompareNodes(*node, *other);
    } else {
      ReportMissing(a, XMP_W_COMP_QUALIFIER, PrefixIn(a, ns), name, kSecond);
    }
  }
  // Qualifiers on both sides were compared above. This pass only looks for what `a` lacks, so that
  // no difference is reported twice.
  for (const auto& [ns, name, node] : b.GetQualifiers()) {
    if (!a.GetQualifier(ns, name)) ReportMissing(b, XMP_W_COMP_QUALIFIER, PrefixIn(b, ns), name, kFirst);
  }
}

void CCompare::CompareStructures(CStructure& a, CStructure& b) {
  CompareQualifiers(a, b);
  // SetProperty clears the field namespace once the fields of a structure have different ones. If
  // both sides have one, fields match by local name: ns1:x in `a` finds ns2:x in `b` instead of
  // being missing on both sides.
  const bool matchByName = a.GetFieldNamespace() && b.GetFieldNamespace();
  if (matchByName && a.GetFieldNamespace()->GetText() != b.GetFieldNamespace()->GetText()) {
    Report(a, XMP_W_COMP_FIELDNS,
           {{"ns1", a.GetFieldNamespace()->GetText()}, {"ns2", b.GetFieldNamespace()->GetText()}});
  }

  for (const auto& [ns, name, node] : a.GetProperties()) {
    const XML::CUri* otherNs = matchByName ? b.GetFieldNamespace() : ns;
    if (CNode* other = b.FindProperty(otherNs, name)) {
      ComparePrefixes(*node, PrefixIn(a, ns), PrefixIn(b, ns));
      CompareNodes(*node, *other);
    } else {
      // The tree of `b` may have no prefix for the namespace searched there; that of `a` then
      // names the field.
      ReportMissing(b, XMP_W_COMP_FIELD, FirstGiven(PrefixIn(b, otherNs), PrefixIn(a, ns)), name, kSecond);
    }
  }
  for (const auto& [ns, name, node] : b.GetProperties()) {
    const XML::CUri* otherNs = matchByName ? a.GetFieldNamespace() : ns;
    if (a.FindProperty(otherNs, name)) continue;
    ReportMissing(a, XMP_W_COMP_FIELD, FirstGiven(PrefixIn(a, otherNs), PrefixIn(b, ns)), name, kFirst);
  }
}

void CCompare::CompareMeta(CMeta& a, CMeta& b) {
  // Compared by text, not by pointer, because the two trees may use separate URI pools.
  if (a.GetAbout()->GetText() != b.GetAbout()->GetText()) {
    Report(a, XMP_W_COMP_METAURI, {{"uri1", a.GetAbout()->GetText()}, {"uri2", b.GetAbout()->GetText()}});
  }
  for (const auto& [ns, name, node] : a.GetProperties()) {
    if (CNode* other = b.FindProperty(ns, name)) {
      ComparePrefixes(*node, a.GetPrefix(ns), b.GetPrefix(ns));
      CompareNodes(*node, *other);
    } else {
      ReportMissing(b, XMP_W_COMP_PROPERTY, a.GetPrefix(ns), name, kSecond);
    }
  }
  for (const auto& [ns, name, node] : b.GetProperties()) {
    if (!a.FindProperty(ns, name)) ReportMissing(a, XMP_W_COMP_PROPERTY, b.GetPrefix(ns), name, kFirst);
  }
}

void CCompare::ComparePrefixes(CNode& reportTo, std::u16string_view a, std::u16string_view b) {
  // An empty prefix stands for none, so a prefix that only one side has is a difference too.
  if (a != b) Report(reportTo, XMP_W_COMP_PREFIX, {{"prefix1", a}, {"prefix2", b}});
}

void CCompare::ReportMissing(CNode& node, uint32_t code, std::u16string_view prefix, std::u16string_view name,
                             int side) {
  Report(node, code, {{"prefix", prefix}, {"name", name}, {"lr", side}});
}

void CCompare::Report(CNode& node, uint32_t code, ZEB::TErrorProperties properties) {
  // Compare returns this flag, so a difference reported to a node without passing through here
  // would not count.
  m_equal = false;
  node.ReportError(code, properties);
}

}  // namespace XMP
