// SPDX-License-Identifier: Apache-2.0
#include "xmp/schema/xpath_syntax.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <optional>

#include "base/ascii.h"
#include "base/walk_guards.h"
#include "xmp/scanner.h"

namespace XMP {
namespace {

constexpr std::array<std::u16string_view, 13> kAxes = {
    u"ancestor",  u"ancestor-or-self",  u"attribute", u"child",  u"descendant", u"descendant-or-self",
    u"following", u"following-sibling", u"namespace", u"parent", u"preceding",  u"preceding-sibling",
    u"self"};
constexpr std::array<std::u16string_view, 4> kNodeTypes = {u"comment", u"text", u"processing-instruction", u"node"};
// The core function library with the number of arguments that each takes (XPath 1.0, 4); a function of another
// name needs a prefix.
struct SFunction {
  std::u16string_view name;
  size_t minArguments;
  size_t maxArguments;
};
constexpr size_t kAnyNumber = std::numeric_limits<size_t>::max();
constexpr SFunction kFunctions[] = {
    {u"last", 0, 0},
    {u"position", 0, 0},
    {u"count", 1, 1},
    {u"id", 1, 1},
    {u"local-name", 0, 1},
    {u"namespace-uri", 0, 1},
    {u"name", 0, 1},
    {u"string", 0, 1},
    {u"concat", 2, kAnyNumber},
    {u"starts-with", 2, 2},
    {u"contains", 2, 2},
    {u"substring-before", 2, 2},
    {u"substring-after", 2, 2},
    {u"substring", 2, 3},
    {u"string-length", 0, 1},
    {u"normalize-space", 0, 1},
    {u"translate", 3, 3},
    {u"boolean", 1, 1},
    {u"not", 1, 1},
    {u"true", 0, 0},
    {u"false", 0, 0},
    {u"lang", 1, 1},
    {u"number", 0, 1},
    {u"sum", 1, 1},
    {u"floor", 1, 1},
    {u"ceiling", 1, 1},
    {u"round", 1, 1},
};

// The function that a call of this name calls; none for one of another library, which takes any arguments.
const SFunction* FindCoreFunction(std::u16string_view name) {
  const auto found = std::ranges::find(kFunctions, name, &SFunction::name);
  return found == std::end(kFunctions) ? nullptr : &*found;
}

// The binary operators, from the loosest binding to the tightest; a symbol comes before those it begins with.
constexpr std::array<std::array<std::u16string_view, 4>, 6> kBinaryOperators = {{
    {u"or"},
    {u"and"},
    {u"=", u"!="},
    {u"<=", u">=", u"<", u">"},
    {u"+", u"-"},
    {u"*", u"div", u"mod"},
}};

bool IsNameStart(char16_t c) { return ZEB::IsAlpha(c) || c == u'_' || c >= 0x80; }
bool IsNameCharacter(char16_t c) { return IsNameStart(c) || ZEB::IsDigit(c) || c == u'-' || c == u'.'; }

template <size_t N>
bool IsOneOf(const std::array<std::u16string_view, N>& words, std::u16string_view word) {
  return std::ranges::find(words, word) != words.end();
}

// A recursive descent over the grammar of XPath 1.0 (W3C, 1999), which only answers whether the whole text is one
// expression. Names are taken as the grammar's NCName, with every character beyond ASCII a name character.
class CXPathParser {
 public:
  explicit CXPathParser(std::u16string_view text) : m_text(text) {}

  bool ParseAll() { return Expression() && (SkipSpace(), m_at == m_text.size()); }

 private:
  void SkipSpace() {
    while (m_at < m_text.size() && IsXmlSpace(m_text[m_at])) ++m_at;
  }

  char16_t Peek(size_t ahead = 0) const { return m_at + ahead < m_text.size() ? m_text[m_at + ahead] : u'\0'; }

  bool Take(std::u16string_view token) {
    SkipSpace();
    if (!m_text.substr(m_at).starts_with(token)) return false;
    m_at += token.size();
    return true;
  }

  // An NCName at the current place, without taking it.
  std::u16string_view PeekName() {
    SkipSpace();
    if (!IsNameStart(Peek())) return {};
    return m_text.substr(m_at, EndOfName(m_at + 1) - m_at);
  }

  // Where the name characters that stand from the place given end.
  size_t EndOfName(size_t from) const {
    while (from < m_text.size() && IsNameCharacter(m_text[from])) ++from;
    return from;
  }

  // The next character that is not space.
  char16_t PeekAfterSpace() {
    SkipSpace();
    return Peek();
  }

  bool TakeKeyword(std::u16string_view word) {
    if (PeekName() != word) return false;
    m_at += word.size();
    return true;
  }

  // What may follow the prefix of a qualified name: a name, or in a name test also "*".
  enum class TLocalPart { Name, NameOrStar };

  // NCName, or NCName ":" NCName; in a name test also NCName ":" "*".
  std::optional<std::u16string_view> TakeQName(TLocalPart localPart) {
    const std::u16string_view prefix = PeekName();
    if (prefix.empty()) return std::nullopt;
    const size_t start = m_at;
    m_at += prefix.size();
    if (Peek() == u':' && Peek(1) != u':') {
      ++m_at;
      if (localPart == TLocalPart::NameOrStar && Peek() == u'*') {
        ++m_at;
      } else {
        if (!IsNameStart(Peek())) return std::nullopt;
        m_at = EndOfName(m_at + 1);
      }
    }
    return m_text.substr(start, m_at - start);
  }

  bool Expression() {
    const ZEB::CDepthGuard guard(m_depth, ZEB::kMaxWalkDepth);
    return guard && Binary(0);
  }

  bool Binary(size_t level) {
    if (level == kBinaryOperators.size()) return Unary();
    if (!Binary(level + 1)) return false;
    while (TakeOperator(kBinaryOperators[level])) {
      if (!Binary(level + 1)) return false;
    }
    return true;
  }

  bool TakeOperator(const std::array<std::u16string_view, 4>& operators) {
    return std::ranges::any_of(operators, [&](std::u16string_view symbol) {
      return !symbol.empty() && (IsNameStart(symbol.front()) ? TakeKeyword(symbol) : Take(symbol));
    });
  }

  bool Unary() {
    while (Take(u"-")) {
    }
    if (!Path()) return false;
    while (Take(u"|")) {
      if (!Path()) return false;
    }
    return true;
  }

  bool StartsFilter() {
    SkipSpace();
    const char16_t c = Peek();
    if (c == u'$' || c == u'(' || c == u'"' || c == u'\'' || ZEB::IsDigit(c)) return true;
    if (c == u'.' && ZEB::IsDigit(Peek(1))) return true;
    // A function call: a name, not a node type, followed by "(".
    const size_t start = m_at;
    const std::optional<std::u16string_view> name = TakeQName(TLocalPart::Name);
    const bool isCall = name && !IsOneOf(kNodeTypes, *name) && PeekAfterSpace() == u'(';
    m_at = start;
    return isCall;
  }

  bool Path() {
    if (!StartsFilter()) return LocationPath();
    if (!Primary() || !Predicates()) return false;
    if (Take(u"//") || Take(u"/")) return RelativePath();
    return true;
  }

  bool Primary() {
    SkipSpace();
    const char16_t c = Peek();
    if (c == u'$') {
      // "$" and its name are one token, with no space between them.
      ++m_at;
      return IsNameStart(Peek()) && TakeQName(TLocalPart::Name).has_value();
    }
    if (c == u'(') {
      ++m_at;
      return Expression() && Take(u")");
    }
    if (c == u'"' || c == u'\'') return Literal();
    if (ZEB::IsDigit(c) || c == u'.') {
      while (ZEB::IsDigit(Peek())) ++m_at;
      if (Peek() == u'.') ++m_at;
      while (ZEB::IsDigit(Peek())) ++m_at;
      return true;
    }
    const std::optional<std::u16string_view> name = TakeQName(TLocalPart::Name);
    if (!name || !Take(u"(")) return false;
    const bool isPrefixed = name->find(u':') != std::u16string_view::npos;
    const SFunction* function = isPrefixed ? nullptr : FindCoreFunction(*name);
    if (!isPrefixed && !function) return false;
    size_t count = 0;
    if (!Take(u")")) {
      do {
        if (!Expression()) return false;
        ++count;
      } while (Take(u","));
      if (!Take(u")")) return false;
    }
    return !function || (count >= function->minArguments && count <= function->maxArguments);
  }

  bool Literal() {
    SkipSpace();
    const char16_t quote = Peek();
    if (quote != u'"' && quote != u'\'') return false;
    const size_t end = m_text.find(quote, m_at + 1);
    if (end == std::u16string_view::npos) return false;
    m_at = end + 1;
    return true;
  }

  bool LocationPath() {
    if (Take(u"//")) return RelativePath();
    if (Take(u"/")) {
      // A lone "/" is the root; a step may follow.
      SkipSpace();
      const char16_t c = Peek();
      return !(IsNameStart(c) || c == u'*' || c == u'@' || c == u'.') || RelativePath();
    }
    return RelativePath();
  }

  bool RelativePath() {
    if (!Step()) return false;
    while (Take(u"//") || Take(u"/")) {
      if (!Step()) return false;
    }
    return true;
  }

  bool Step() {
    if (Take(u"..")) return true;
    SkipSpace();
    if (Peek() == u'.' && !ZEB::IsDigit(Peek(1))) {
      ++m_at;
      return true;
    }
    if (!Take(u"@")) {
      // An axis name and "::", space allowed between them.
      const std::u16string_view name = PeekName();
      const size_t start = m_at;
      m_at += name.size();
      if (name.empty() || !Take(u"::")) {
        m_at = start;
      } else if (!IsOneOf(kAxes, name)) {
        return false;
      }
    }
    return NodeTest() && Predicates();
  }

  bool NodeTest() {
    if (Take(u"*")) return true;
    const std::optional<std::u16string_view> name = TakeQName(TLocalPart::NameOrStar);
    if (!name) return false;
    if (!IsOneOf(kNodeTypes, *name) || PeekAfterSpace() != u'(') return true;
    Take(u"(");
    if (*name == u"processing-instruction" && PeekAfterSpace() != u')' && !Literal()) return false;
    return Take(u")");
  }

  bool Predicates() {
    while (Take(u"[")) {
      if (!Expression() || !Take(u"]")) return false;
    }
    return true;
  }

  std::u16string_view m_text;
  size_t m_at = 0;
  int m_depth = 0;
};

}  // namespace

bool IsXPath(std::u16string_view text) { return CXPathParser(text).ParseAll(); }

}  // namespace XMP
