// SPDX-License-Identifier: Apache-2.0
#include "xmp/node.h"

#include "base/format.h"
#include "xmp/error_path.h"
#include "xmp/meta.h"

namespace XMP {
namespace {

// Holds the nodes of a tree together and turns their places into error paths. Adopt gives a child
// its container, its position and its parent error context, and Disown takes the container back;
// each change to a structure or an array has to keep these links right. A structure stores its
// properties in a vector, with m_positions as an index by full name, and the two must always
// agree. An array may have empty positions. An error gains one path segment for each container
// above the node that reports it.
constexpr std::string_view kPathProperty = "XmpPath";

}  // namespace

// The value of the enum is the index, so the names must stay in its order.
std::u16string_view NameOf(TArrayKind kind) {
  constexpr std::u16string_view kNames[] = {u"seq", u"bag", u"alt"};
  return kNames[static_cast<size_t>(kind)];
}

CNode::CNode(CMeta& meta, ZEB::IErrorContext* context) : CBasicErrorContext(context), m_meta(meta) {}

CNode::~CNode() = default;

const XML::CUri* CNode::GetValueAsUri() const {
  const std::optional<std::u16string_view> text = GetText();
  return text ? m_meta.GetUriPool().Get(*text) : nullptr;
}

std::optional<ZEB::CDate> CNode::GetDate() const {
  const std::optional<std::u16string_view> text = GetText();
  ZEB::CDate date;
  if (!text || !date.ParseW(*text, ZEB::TDateForm::Xmp)) return std::nullopt;
  return date;
}

CNode* CNode::GetQualifier(const XML::CUri* ns, std::u16string_view name) const {
  return m_qualifiers ? m_qualifiers->FindProperty(ns, name) : nullptr;
}

CNode* CNode::SetQualifier(const XML::CUri* ns, std::u16string_view name, CNodePtr node) {
  if (!m_qualifiers) {
    // Made on first use. Position 0 means nothing here: OnAddContextInfo recognizes this structure
    // by its pointer.
    m_qualifiers = m_meta.CreateStructure();
    Adopt(*m_qualifiers, 0);
  }
  return m_qualifiers->SetProperty(ns, name, std::move(node));
}

std::span<const SProperty> CNode::GetQualifiers() const {
  return m_qualifiers ? m_qualifiers->GetProperties() : std::span<const SProperty>();
}

void CNode::OnAddContextInfo(ZEB::CContextError& error) {
  if (!m_container) return;
  if (m_container->m_qualifiers.Get() != this) {
    PrependPathSegment(error, kPathProperty, m_container->GetPathSegment(m_position));
  } else if (const std::optional<ZEB::CErrorProperty> path = error.RemoveProperty(kPathProperty)) {
    error.AddProperty(kPathProperty, u'@' + path->GetText());
  }
}

void CNode::Adopt(CNode& child, size_t position) {
  child.m_container = this;
  child.m_position = position;
  child.SetParentContext(this);
}

void CNode::Disown(CNode& child) {
  // The child may have been adopted elsewhere since. Its old container must then leave the new
  // links alone.
  if (child.m_container != this) return;
  child.m_container = nullptr;
  child.SetParentContext(&m_meta);
}

CLiteral::CLiteral(CMeta& meta, std::u16string_view value, std::u16string_view language)
    : CNode(meta, &meta), m_value(value), m_language(language) {}

CStructure::CStructure(CMeta& meta) : CNode(meta, &meta) {}

CStructure::CStructure(CMeta& meta, ZEB::IErrorContext* context) : CNode(meta, context) {}

CStructure::~CStructure() {
  // Others may still hold these nodes, which would keep a pointer to a container that is gone.
  for (const SProperty& property : m_properties) Disown(*property.node);
}

std::optional<size_t> CStructure::FindPosition(const XML::CUri* ns, std::u16string_view name) const {
  const auto found = m_positions.find(GetMeta().GetNames().FindUri(ns, name));
  if (found == m_positions.end()) return std::nullopt;
  return found->second;
}

CNode* CStructure::FindProperty(const XML::CUri* ns, std::u16string_view name) const {
  const std::optional<size_t> position = FindPosition(ns, name);
  return position ? m_properties[*position].node.Get() : nullptr;
}

std::optional<std::u16string_view> CStructure::FindText(const XML::CUri* ns, std::u16string_view name) const {
  const CNode* node = FindProperty(ns, name);
  return node ? node->GetText() : std::nullopt;
}

// `node` is taken by value: it may be the very one that the property holds now, which the exchange below replaces.
CNode* CStructure::SetProperty(const XML::CUri* ns, std::u16string_view name,
                               CNodePtr node) {  // NOLINT(performance-unnecessary-value-param): the copy keeps it alive
  RDF::CUriNamespacePool& names = GetMeta().GetNames();
  const XML::CUri* key = names.MakeUri(ns, name);
  if (!key || !node) return nullptr;

  // Namespace and name are taken from the pooled key, so that the pointer comparisons here work
  // whatever pool the caller's namespace came from.
  ns = names.GetNamespace(key);
  // Fields in dc and then pdf clear it, and a further pdf field leaves it cleared. It has to be
  // set before the insertion below, as IsEmpty would no longer hold for the first field.
  m_fieldNamespace = IsEmpty() || m_fieldNamespace == ns ? ns : nullptr;

  const size_t position = FindPosition(ns, name).value_or(m_properties.size());
  if (position == m_properties.size()) {
    m_properties.push_back({ns, names.GetLocalName(key), node});
    m_positions.emplace(key, position);
  } else {
    // Disown comes before Adopt because both may concern the same node; the other way round it
    // would end up without a container.
    Disown(*std::exchange(m_properties[position].node, node));
  }
  Adopt(*node, position);
  return node.Get();
}

CNodePtr CStructure::RemoveProperty(const XML::CUri* ns, std::u16string_view name) {
  const auto entry = m_positions.extract(GetMeta().GetNames().FindUri(ns, name));
  if (!entry) return nullptr;

  CNodePtr node = std::move(m_properties[entry.mapped()].node);
  m_properties.erase(m_properties.begin() + static_cast<ptrdiff_t>(entry.mapped()));
  Disown(*node);
  // After position 1 of 4 is removed, 2 and 3 become 1 and 2, in the index as well as in the
  // nodes, whose error paths depend on it.
  for (auto& [key, position] : m_positions) {
    if (position < entry.mapped()) continue;
    --position;
    Adopt(*m_properties[position].node, position);
  }
  return node;
}

bool CStructure::SetSimpleProperty(const XML::CUri* ns, std::u16string_view name, std::u16string_view text) {
  return SetProperty(ns, name, GetMeta().CreateLiteral(text));
}

// Replaces the whole property, including alternatives in other languages.
bool CStructure::SetLangAltProperty(const XML::CUri* ns, std::u16string_view name, std::u16string_view text) {
  const ZEB::CObjectPtr<CAlt> alternatives = GetMeta().CreateAlt();
  alternatives->Append(GetMeta().CreateLiteral(text, kDefaultLanguage));
  return SetProperty(ns, name, alternatives);
}

bool CStructure::SetSeqProperty(const XML::CUri* ns, std::u16string_view name, std::u16string_view text) {
  const ZEB::CObjectPtr<CSeq> sequence = GetMeta().CreateSeq();
  sequence->Append(GetMeta().CreateLiteral(text));
  return SetProperty(ns, name, sequence);
}

void CStructure::SetFieldNamespace(const XML::CUri* ns) {
  ns = GetMeta().GetNames().Intern(ns);
  if (!ns) return;
  // Runs over a copy, since each move changes m_properties. Moved fields go to the end, so ns1:a,
  // ns2:b, ns1:c becomes b, a, c in ns2. A moved field replaces one that already has its name
  // there.
  for (const SProperty& field : std::vector(m_properties)) {
    if (field.ns != ns) SetProperty(ns, field.name, RemoveProperty(field.ns, field.name));
  }
  m_fieldNamespace = ns;
}

std::u16string CStructure::GetPathSegment(size_t position) const {
  const SProperty& property = m_properties[position];
  std::u16string segment(GetMeta().GetPrefix(property.ns));
  if (!segment.empty()) segment += u':';
  return segment.append(property.name);
}

CArray::CArray(CMeta& meta, TArrayKind kind) : CNode(meta, &meta), m_kind(kind) {}

// Disowns the items, which may outlive the array.
CArray::~CArray() { SetSize(0); }

CNode* CArray::GetAt(size_t position) const { return position < m_items.size() ? m_items[position].Get() : nullptr; }

void CArray::Append(CNodePtr node) { InsertAt(m_items.size(), std::move(node)); }

void CArray::InsertAt(size_t position, CNodePtr node) {
  // A position past the end appends. From the new item on all are adopted again, because their
  // positions have shifted.
  position = std::min(position, m_items.size());
  m_items.insert(m_items.begin() + static_cast<ptrdiff_t>(position), std::move(node));
  for (; position < m_items.size(); ++position) {
    if (m_items[position]) Adopt(*m_items[position], position);
  }
}

void CArray::SetAt(size_t position, CNodePtr node) {
  // Never grows the array; SetSize has to make room first.
  if (position >= m_items.size()) return;
  if (m_items[position]) Disown(*m_items[position]);
  if (node) Adopt(*node, position);
  m_items[position] = std::move(node);
}

void CArray::SetSize(size_t size) {
  // Shrinking disowns the dropped items before resize releases them. Growing skips the loop and
  // adds empty positions.
  for (size_t position = size; position < m_items.size(); ++position) SetAt(position, nullptr);
  m_items.resize(size);
}

CLiteral* CArray::FindByLanguage(std::u16string_view language) const {
  for (const CNodePtr& item : m_items) {
    // Empty positions and items that are not literals both give null here and are passed over.
    auto* literal = dynamic_cast<CLiteral*>(item.Get());
    if (literal && literal->GetLanguage() == language) return literal;
  }
  return nullptr;
}

std::optional<std::u16string_view> CArray::GetLangValue(std::u16string_view language) const {
  const CLiteral* literal = FindByLanguage(language);
  return literal ? literal->GetText() : std::nullopt;
}

std::u16string CArray::GetPathSegment(size_t position) const { return ZEB::FormatW(u"*[%d]", position); }

}  // namespace XMP
