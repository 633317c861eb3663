// SPDX-License-Identifier: Apache-2.0
#include "xmp/xml/parser.h"

#include <libxml/SAX2.h>
#include <libxml/globals.h>
#include <libxml/parser.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <span>

#include "base/unicode.h"
#include "xmp/xml/libxml.h"

namespace XML {
namespace {

constexpr int kMaxElementDepth = 256;
// libxml2 takes time that grows with the square of the number of attributes in one start tag, both as it checks
// them for duplicates and as it builds the tree; real documents have a few dozen at most.
constexpr int kMaxAttributes = 4096;

// Counts the attributes (namespace declarations included) of each start tag in the bytes before libxml2 reads
// them, as the '=' outside quoted values. A byte that only looks like markup (in a comment, or one byte of a
// character of several) can only raise a count, and only where thousands of '=' follow without a '>'.
class CAttributeCounter {
 public:
  // False once a start tag holds more than kMaxAttributes.
  bool Scan(std::span<const uint8_t> bytes) {
    // Texts, quoted values and other markup are passed over in one search for the byte that ends them.
    auto at = bytes.begin();
    const auto skipTo = [&](uint8_t wanted, TState next) {
      at = std::find(at, bytes.end(), wanted);
      if (at == bytes.end()) return false;
      m_state = next;
      return true;
    };
    for (; at != bytes.end(); ++at) {
      switch (m_state) {
        case TState::Text:
          if (!skipTo('<', TState::Opened)) return true;
          break;
        case TState::Opened:
          m_state = *at == '!' || *at == '?' || *at == '/' ? TState::Markup : TState::Tag;
          m_count = 0;
          break;
        case TState::Tag:
          if (*at == '"' || *at == '\'') {
            m_quote = *at;
            m_state = TState::Quoted;
          } else if (*at == '=' && ++m_count > kMaxAttributes) {
            return false;
          } else if (*at == '>') {
            m_state = TState::Text;
          }
          break;
        case TState::Quoted:
          if (!skipTo(m_quote, TState::Tag)) return true;
          break;
        case TState::Markup:
          if (!skipTo('>', TState::Text)) return true;
          break;
      }
    }
    return true;
  }

 private:
  enum class TState : uint8_t { Text, Opened, Tag, Quoted, Markup };
  TState m_state = TState::Text;
  uint8_t m_quote = 0;
  int m_count = 0;
};

// One run of the parser. All handlers are set on its own parser context, since the host may use libxml2 too.
//
// XML_PARSE_HUGE admits large texts, but also turns off libxml2's guards against entity expansion and deep nesting.
// The handlers here take their place.
class CParser {
 public:
  CParser(ZEB::IByteStream& stream, ZEB::IErrorContext& context) : m_stream(stream), m_context(context) {
    m_parser.reset(xmlNewParserCtxt());
    if (m_exception) std::rethrow_exception(m_exception);
    Allocated(m_parser.get())->_private = this;
    xmlSAXHandler& handlers = *m_parser->sax;
    handlers.serror = [](void* parser, auto* error) { Of(parser).OnMessage(*error, error->line, error->int2); };
    handlers.startElementNs = [](void* parser, auto... arguments) {
      if (Of(parser).AdmitElement()) xmlSAX2StartElementNs(parser, arguments...);
    };
    handlers.entityDecl = [](void* parser, auto...) { Of(parser).RefuseEntity(); };
    handlers.unparsedEntityDecl = [](void* parser, auto...) { Of(parser).RefuseEntity(); };
    // After a fatal error the parser runs on and declares entities without asking, so none is ever found either.
    handlers.getEntity = handlers.getParameterEntity = [](void*, const xmlChar*) -> xmlEntity* { return nullptr; };
    handlers.ignorableWhitespace = xmlSAX2Characters;
  }

  xmlDoc* Parse(const SParseOptions& options) {
    int flags = XML_PARSE_HUGE | XML_PARSE_NONET;
    if (!options.keepBlanks) flags |= XML_PARSE_NOBLANKS;
    if (options.ignoreDeclaredEncoding) flags |= XML_PARSE_IGNORE_ENC;
    const std::string url = ZEB::WideToAnsi(TextOf(options.baseUri));
    const auto read = [](void* self, char* buffer, int size) {
      return static_cast<CParser*>(self)->Read({reinterpret_cast<uint8_t*>(buffer), static_cast<size_t>(size)});
    };

    xmlDoc* tree =
        xmlCtxtReadIO(m_parser.get(), read, nullptr, this, options.baseUri ? url.c_str() : nullptr, nullptr, flags);
    if (!m_isRefused && !m_exception) return tree;
    xmlFreeDoc(tree);
    if (m_exception) std::rethrow_exception(m_exception);
    return nullptr;
  }

 private:
  static CParser& Of(void* parser) { return *static_cast<CParser*>(static_cast<xmlParserCtxt*>(parser)->_private); }

  // No exception may pass through libxml2. The first one ends the input and is thrown again after the parse.
  void Shielded(auto action) noexcept {
    if (m_exception) return;
    try {
      action();
    } catch (...) {
      m_exception = std::current_exception();
    }
  }

  int Read(std::span<uint8_t> buffer) {
    if (m_isRefused) return -1;
    size_t count = 0;
    Shielded([&] { count = m_stream.ReadBlock(buffer); });
    if (m_attributes.Scan(buffer.first(count))) return static_cast<int>(count);
    // A read that fails ends the input; libxml2 must not be stopped from inside its read.
    NoteRefusal("An element has too many attributes");
    return -1;
  }

  void Report(uint32_t code, std::string_view message, int line, int column) {
    Shielded([&] { m_context.ReportError(code, {{"message", message}, {"line", line}, {"column", column}}); });
  }

  void OnMessage(const xmlError& error, int line, int column) {
    if (m_isRefused) return;
    // Memory that libxml2 could not get says nothing of the document: the parse ends with the memory error.
    if (error.code == XML_ERR_NO_MEMORY) return Shielded([] { ZEB::GetOutOfMemoryError().Throw(); });
    Report(CodeOf(error.level), MessageOf(error), line, column);
  }

  void OnText(std::string_view text) {
    if (!m_isRefused) Report(XML_W_GENERAL, text, GetLine(), GetColumn());
  }

  // Reports why the input is refused, where the parser stands; nothing that libxml2 says after it is reported.
  void NoteRefusal(std::string_view reason) {
    Report(XML_E_GENERAL, reason, GetLine(), GetColumn());
    m_isRefused = true;
  }

  void Refuse(std::string_view reason) {
    NoteRefusal(reason);
    xmlStopParser(m_parser.get());
  }

  void RefuseEntity() { Refuse("Entity declarations are not allowed"); }

  bool AdmitElement() {
    if (m_parser->nodeNr >= kMaxElementDepth) Refuse("Elements are nested too deeply");
    return !m_isRefused;
  }

  int GetLine() const { return m_parser ? xmlSAX2GetLineNumber(m_parser.get()) : 0; }
  int GetColumn() const { return m_parser ? xmlSAX2GetColumnNumber(m_parser.get()) : 0; }

  ZEB::IByteStream& m_stream;
  ZEB::IErrorContext& m_context;
  bool m_isRefused = false;
  std::exception_ptr m_exception;
  CAttributeCounter m_attributes;
  // The messages that libxml2 raises without the parser's context: as it makes one, and from the encoders and buffers
  // for one. They are taken for as long as the parser's context lives.
  CThreadMessages m_messages{this,
                             [](void* self, auto* error) {
                               CParser& parser = *static_cast<CParser*>(self);
                               parser.OnMessage(*error, parser.GetLine(), parser.GetColumn());
                             },
                             [](void* self, std::string_view text) { static_cast<CParser*>(self)->OnText(text); }};
  std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> m_parser{nullptr, xmlFreeParserCtxt};
};

}  // namespace

xmlDoc* ParseTree(ZEB::IByteStream& stream, const SParseOptions& options, ZEB::IErrorContext& context) {
  return CParser(stream, context).Parse(options);
}

}  // namespace XML
