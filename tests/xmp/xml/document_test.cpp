// SPDX-License-Identifier: Apache-2.0
#include "xmp/xml/document.h"

#include <libxml/xmlmemory.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "base/unicode.h"
#include "support/files.h"
#include "xmp/fixture.h"
#include "xmp/xml/characters.h"
#include "xmp/xml/traverser.h"

namespace {

using Support::Repeated;
using Support::StreamOf;

// Drives the XML document classes over libxml2 and compares what they return, save and report with
// literal expectations. Parse turns text into a document that shares the fixture's URI pool and
// error collector, so a test can look up a URI in m_uris and compare pointers, and can read from
// m_errors what the parser said. Documents that fail to parse come back as objects too, and the
// tests ask them IsValid. Later tests replace the stream, the thread or libxml2's allocator to see
// how failures reach the caller.
class XmlDocument : public Support::CXmpTest {
 protected:
  ZEB::CObjectPtr<XML::CDocument> Parse(std::string_view text, const XML::SParseOptions& options = {}) {
    return ZEB::MakeObject<XML::CDocument>(StreamOf(text), options, m_uris.Get(), &m_errors);
  }

  static std::string Saved(const XML::CNode& node) {
    const auto stream = ZEB::MakeObject<ZEB::CMemoryStream>();
    EXPECT_TRUE(node.Save(stream));
    return Support::Text(stream->GetBytes());
  }

  // Reports an error on the node only to read back the location attached to it. The error just
  // added is the last one collected, so back() is the right one even after earlier calls.
  std::u16string PathOf(XML::CNode* node) {
    node->ReportError(RDF_W_MULTID);
    return m_errors.Errors().back()->FindProperty("XPath")->GetText();
  }
};

// libxml2 judges: a prefix that is a name gives a document that parses, any other none.
TEST_F(XmlDocument, TellsTheNamesThatAPrefixCanBe) {
  // The first five are names, the rest are not. U+00B7 may stand inside a name but not begin it,
  // so it occurs once in each group.
  const std::u16string_view prefixes[] = {u"my", u"_a.b-c9", u"\u00E9", u"a\u00B7b", u"\U00010000x", u"1a",
                                          u"-a", u".a",      u"a b",    u"a&b",      u"a\u00D7b",    u"\u00B7a"};
  for (const std::u16string_view prefix : prefixes) {
    const std::string name = ZEB::WideToAnsi(prefix);
    // The prefix is pasted in unescaped, so a bad one breaks the markup itself: "a b" gives an
    // element a followed by an attribute b:e without a value.
    const auto document = Parse("<" + name + ":e xmlns:" + name + "='urn:x'/>");
    EXPECT_EQ(XML::IsNoColonName(prefix), document->IsValid()) << name;
  }
  // These have their answer fixed here instead of being compared with the parser: the empty
  // string, names with a colon, and a high surrogate without its partner, which encodes no
  // character.
  for (const std::u16string_view other : {u"", u"a:b", u":a", u"a\xD800"}) EXPECT_FALSE(XML::IsNoColonName(other));
}

TEST_F(XmlDocument, Navigates) {
  const auto document =
      Parse("<p:a xmlns:p='urn:p' xml:lang='de' xml:base='s://h/d/' n=' 12px'>x<b/><!--c--><p:b>y</p:b></p:a>");
  const XML::CUri* ns = m_uris->Get(u"urn:p");
  XML::CElement* root = document->GetDocumentElement();
  EXPECT_EQ(root->GetNodeName(), u"a");
  EXPECT_EQ(root->GetQualifiedName(), u"p:a");
  // The texts of all descendants are joined in document order, here x and the y inside p:b, while
  // the comment's c is left out. The document node itself answers with an empty text.
  EXPECT_EQ(root->GetTextContent(), u"xy");
  EXPECT_EQ(document->GetTextContent(), u"");
  EXPECT_EQ(root->GetFirstChild()->GetQualifiedName(), u"#text");
  // The leading blank and the trailing px do not prevent the number from being read, whereas the
  // root's text "xy" has no digits and gives a result that tests false.
  EXPECT_EQ(root->GetAttributeNode(u"n")->GetTextAsInt(), 12);
  EXPECT_FALSE(root->GetTextAsInt());

  XML::CElement* inner = root->GetFirstChildElement(ns, u"b");
  // A null namespace asks for an element in no namespace, so this starts at the plain b. Its next
  // sibling element is then p:b, with the comment between them stepped over.
  EXPECT_EQ(root->GetFirstChildElement(nullptr)->GetNextSiblingElement(), inner);
  EXPECT_EQ(inner->GetLanguage(), u"de");
  // Language and base URI are inherited from the root's xml:lang and xml:base. Comparing pointers
  // works because the document takes its URIs from m_uris.
  EXPECT_EQ(inner->GetBaseUri(), m_uris->Get(u"s://h/d/"));
  EXPECT_EQ(inner->GetNextSiblingElement(ns), nullptr);
}

TEST_F(XmlDocument, DropsBlanksOnRequest) {
  EXPECT_EQ(Parse("<a> <b/> </a>", {.keepBlanks = false})->GetDocumentElement()->GetTextContent(), u"");
  EXPECT_EQ(Parse("<a> <b/> </a>")->GetDocumentElement()->GetTextContent(), u"  ");
}

TEST_F(XmlDocument, NodesThatOutliveItAreInvalid) {
  auto document = Parse("<a><b>x</b><c>y</c></a>");
  XML::CElement* root = document->GetDocumentElement();
  // One node is detached, one is still in the tree and one was never inserted. Braced initializers
  // run left to right, so b is already removed when the second GetFirstChild runs, and that yields
  // c.
  const ZEB::CObjectPtr<XML::CNode> nodes[] = {root->RemoveChild(root->GetFirstChild()), root->GetFirstChild(),
                                               document->CreateElement(nullptr, u"d")};
  // The pointers in nodes keep the node objects alive but not the document, so from here on each
  // must answer as empty instead of reaching into the freed tree.
  document.Release();
  for (const auto& node : nodes) {
    EXPECT_FALSE(node->IsValid());
    EXPECT_EQ(node->GetFirstChild(), nullptr);
    EXPECT_EQ(node->GetQualifiedName(), u"");
  }
}

TEST_F(XmlDocument, MovesFragmentsAndMergesTexts) {
  const auto document = Parse("<a><b>x</b><c>y</c></a>");
  XML::CElement* root = document->GetDocumentElement();
  XML::CNode* b = root->GetFirstChild();
  XML::CNode* y = b->GetNextSibling()->GetFirstChild();
  // Moving y next to x merges both into x's text node, which is what AppendChild returns; y's own
  // node is gone, so its object turns invalid. The comparison holds in either order of evaluation,
  // because x's node is the first child before and after.
  EXPECT_EQ(b->AppendChild(y), b->GetFirstChild());
  EXPECT_FALSE(y->IsValid());
  // Appending an ancestor would make a cycle, so it is refused with null. The same answer meets a
  // node of another document and an attribute offered as a child, and the checks on z show that a
  // refusal leaves the node where it was.
  EXPECT_EQ(b->AppendChild(root), nullptr);
  const auto other = Parse("<z k='v'/>");
  XML::CElement* z = other->GetDocumentElement();
  EXPECT_EQ(root->AppendChild(z), nullptr);
  EXPECT_EQ(z->AppendChild(z->GetFirstAttribute()), nullptr);
  EXPECT_EQ(other->GetDocumentElement(), z);
  EXPECT_EQ(z->GetFirstAttribute()->GetNodeValue(), u"v");

  XML::CDocumentFragment* fragment = document->CreateDocumentFragment();
  fragment->AppendChildElement(u"d");
  fragment->AppendChildElement(u"e");
  // Null is no failure here: a fragment hands over its children and is left empty, so there is no
  // single node to return. The saved text proves that d and e arrived in order.
  EXPECT_EQ(root->AppendChild(fragment), nullptr);
  EXPECT_EQ(fragment->GetFirstChild(), nullptr);
  EXPECT_EQ(Saved(*root), "<a>\n  <b>xy</b>\n  <c/>\n  <d/>\n  <e/>\n</a>");
}

TEST_F(XmlDocument, WhatIsSavedReadsBack) {
  XML::CDocument document(m_uris.Get(), nullptr);
  XML::CElement* root = document.AppendChildElement(u"a");
  const XML::CUri* ns = m_uris->Get(u"s://h/?a=<1>&b='2'");
  root->SetNamespace(root->AddNamespaceDecl(ns, u"p"));
  // The prefix p is already bound on this element to another URI, so a second binding is refused.
  EXPECT_EQ(root->AddNamespaceDecl(m_uris->Get(u"urn:other"), u"p"), nullptr);
  root->SetAttribute(u"p:k", u"old");
  // Setting the same name again replaces the value. The line feed must be saved as a character
  // reference, since a parser turns a raw one in an attribute into a blank; U+0002 is not allowed
  // in XML and becomes a blank itself.
  root->SetAttribute(u"p:k", u"\"&lt;\n\x02");
  // A raw carriage return would be read back as a line feed, so it needs a reference as well.
  // U+0001, the lone surrogate and U+FFFF each become one blank, while the valid pair of U+1F600
  // survives.
  root->AppendChildElement(u"b")->SetTextContent(u"<&amp;\r\U0001F600\x01\xD800z\uFFFF");

  const auto copy = Parse(Saved(document));
  ASSERT_TRUE(copy->IsValid());
  EXPECT_EQ(copy->GetDocumentElement()->GetAttributeNodeNS(ns, u"k")->GetNodeValue(), u"\"&lt;\n ");
  EXPECT_EQ(copy->GetDocumentElement()->GetFirstChildElement(ns)->GetTextContent(), u"<&amp;\r\U0001F600  z ");
}

TEST_F(XmlDocument, LocatesErrors) {
  const std::string longName(100, 'n');
  const auto document = Parse("<?pi?><p:a xmlns:p='urn:p'><p:b/><b/><p:b p:k=''>x<" + longName + "/></p:b></p:a>");
  XML::CElement* lone = document->GetDocumentElement()->GetFirstChildElement(nullptr);
  XML::CElement* second = lone->GetNextSiblingElement();
  EXPECT_EQ(PathOf(document->GetFirstChild()), u"/pi");
  EXPECT_EQ(PathOf(lone), u"/p:a/b");
  // The index counts siblings of the same qualified name: there are two p:b, so this is [2], while
  // the single b gets no index. A text node adds only a slash to its parent's path.
  EXPECT_EQ(PathOf(second->GetFirstAttribute()), u"/p:a/p:b[2]/@p:k");
  EXPECT_EQ(PathOf(second->GetFirstChild()), u"/p:a/p:b[2]/");
  EXPECT_EQ(PathOf(second->GetFirstChildElement()), u"/p:a/p:b[2]/" + ZEB::AnsiToWide(longName));
  // A second b makes the name ambiguous, so the path of the first one, worked out when the error
  // is reported, now ends in [1].
  document->GetDocumentElement()->AppendChildElement(nullptr, u"b");
  EXPECT_EQ(PathOf(lone), u"/p:a/b[1]");
}

TEST_F(XmlDocument, AVisitUnwindsAsManyLevelsAsItAnswers) {
  struct SWalker : XML::CTraverser {
    uint32_t VisitElement(XML::CElement& element) override {
      names += element.GetNodeName();
      // Calling the base method is what descends to the children; x returns its answer directly.
      // With 0 the walk goes on to c and d, with 1 it leaves the children of b and skips c, with 2
      // it also leaves those of a and skips d.
      return element.NameEquals(u"x") ? levels : CTraverser::VisitElement(element);
    }
    uint32_t levels = 0;
    std::u16string names;
  };
  const auto document = Parse("<a><b><x/><c/></b><d/></a>");
  for (const auto& [levels, names] : {std::pair{0, u"abxcd"}, {1, u"abxd"}, {2, u"abx"}}) {
    SWalker walker;
    walker.levels = levels;
    document->Accept(walker);
    EXPECT_EQ(walker.names, names);
  }
}

TEST_F(XmlDocument, ReportsWhereParsingFailed) {
  EXPECT_FALSE(Parse("<a>\n<b></a>")->IsValid());
  EXPECT_EQ(m_errors.Codes().front(), XML_E_GENERAL);
  // The pattern allows no line feed and wants a full stop at the end, so the line end that libxml2
  // puts after its messages must have been removed.
  EXPECT_THAT(TakeMessages().front(), testing::MatchesRegex("XML line 2:[0-9]+: Opening and ending[^\n]*\\."));
}

TEST_F(XmlDocument, RefusesEntitiesDeepNestingAndCrowdedTagsButNotLargeTexts) {
  // Each entity holds ten references to the one before, so e12 stands for 10^12 copies of the four
  // letters of e0. It is used in an attribute and in text, which are expanded on different paths.
  std::string bomb = "<!DOCTYPE a [<!ENTITY e0 'boom'>";
  for (int i = 1; i <= 12; ++i) {
    bomb += "<!ENTITY e" + std::to_string(i) + " '" + Repeated("&e" + std::to_string(i - 1) + ";", 10) + "'>";
  }
  bomb += "]><a k='&e12;'>&e12;</a>";
  const auto nested = [](int depth) { return Repeated("<a>", depth) + Repeated("</a>", depth); };
  const auto crowded = [](int count, std::string_view value = "v") {
    std::string tag = "<a xmlns:p='urn:p'";
    // The namespace declaration counts as one attribute, hence the start at 1: crowded(4097) has
    // one declaration and 4096 others.
    for (int i = 1; i < count; ++i) tag += " p:k" + std::to_string(i) + "='" + std::string(value) + "'";
    return tag + ">";
  };

  // 257 levels and 4097 attributes are each one past what is accepted below. Other cases put the
  // excess after an earlier error or after a tag that is still within the limit, so the checks
  // must not stop at the first of either.
  for (const std::string& text : {bomb, "<?xml version='1.0' standalone='what'?>" + bomb, nested(257), nested(200'000),
                                  "<a><b></c>" + Repeated("<a>", 200'000), crowded(4097) + "</a>",
                                  "<r>" + crowded(4000) + "</a>" + crowded(200'000) + "</a></r>",
                                  std::string("<!DOCTYPE a [<!ENTITY % f SYSTEM '/etc/passwd'>%f;]><a/>")}) {
    EXPECT_FALSE(Parse(text)->IsValid());
    EXPECT_THAT(TakeCodes(), testing::Contains(XML_E_GENERAL));
  }
  EXPECT_TRUE(Parse(nested(256))->IsValid());
  // Quoted values and the closing of each tag keep the count apart.
  EXPECT_TRUE(Parse(crowded(4096, "=\"a=b>c=") + "</a>")->IsValid());
  // Three tags of 3000 make 9000 attributes, more than one tag may have, so the count has to start
  // anew with each tag. Equals signs in comments and processing instructions must not add to it.
  const auto document = Parse("<r><!-- = = > --><?p = = ?>" + Repeated(crowded(3000) + "</a>", 3) + "</r>");
  ASSERT_TRUE(document->IsValid());
  const XML::CElement* first = document->GetDocumentElement()->GetFirstChildElement();
  EXPECT_EQ(first->GetAttributeNodeNS(m_uris->Get(u"urn:p"), u"k2999")->GetTextContent(), u"v");
  // NOLINTNEXTLINE(bugprone-string-constructor): a text beyond libxml2's own 10 MB limit
  EXPECT_TRUE(Parse("<a>" + std::string(11'000'000, 'x') + "</a>")->IsValid());
}

// libxml2 would print them, for they come without the parser.
TEST_F(XmlDocument, ReportsWhatItsEncodersFindWrong) {
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Parse("<?xml version='1.0' encoding='Shift_JIS'?>\n<a>\x81\x20</a>")->IsValid());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_THAT(TakeMessages(),
              testing::Contains(testing::AllOf(testing::StartsWith("XML line 2:"), testing::HasSubstr("conversion"))));
}

TEST_F(XmlDocument, StreamFailuresReachTheCaller) {
  struct SBrokenStream : ZEB::CMemoryStream {
    size_t ReadSome(std::span<uint8_t>) override { throw std::bad_alloc(); }
    size_t Write(std::span<const uint8_t>) override { return 0; }
  };
  const auto broken = ZEB::MakeObject<SBrokenStream>();
  // The exception thrown while reading has to come out of the constructor unchanged, not end as an
  // ordinary parse error. On writing, a stream that takes 0 bytes makes Save and Write return
  // false.
  EXPECT_THROW(XML::CDocument(broken, {}, nullptr, &m_errors), std::bad_alloc);
  EXPECT_FALSE(Parse("<a/>")->Save(broken));
  EXPECT_FALSE(XMP::CPacket(nullptr, nullptr).Write(broken));
}

// What libxml2 says without the parser's context, as its decoder of a document in EUC-JP does of bytes that it cannot
// convert, is reported to the document that each thread parses, also while other threads parse at the same time;
// libxml2 prints nothing.
TEST_F(XmlDocument, ReportsMessagesToTheDocumentOfEachThread) {
  constexpr int kThreads = 4;
  constexpr int kParses = 50;
  // Sized before any thread starts, and each thread touches only its own element, so no lock is
  // needed. The index is captured by value because the loop goes on changing it.
  std::vector<std::vector<std::string>> messages(kThreads);
  testing::internal::CaptureStderr();
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&messages, i] {
      const auto uris = ZEB::MakeObject<XML::CUriPool>();
      Support::CErrorCollector errors;
      // 0xFF cannot begin a character in EUC-JP, and the byte after it marks the thread: thread 2
      // writes 0xFF 0xF2, which the message then quotes.
      const std::string text =
          "<?xml version='1.0' encoding='EUC-JP'?><r>\xFF" + std::string(1, static_cast<char>(0xF0 + i)) + "</r>";
      for (int parse = 0; parse < kParses; ++parse) {
        ZEB::MakeObject<XML::CDocument>(StreamOf(text), XML::SParseOptions{}, uris.Get(), &errors);
      }
      for (const auto& error : errors.Errors()) messages[i].push_back(ZEB::WideToAnsi(error->GetMessage()));
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(printed.empty()) << printed.substr(0, 200);
  for (int i = 0; i < kThreads; ++i) {
    // Each parse reports the bytes of its own thread, the same number of times.
    const std::string own = "input conversion failed due to input error, bytes 0xFF 0xF" + std::string(1, "0123"[i]);
    const auto isOwn = [&own](const std::string& message) { return message.find(own) != std::string::npos; };
    const auto isConversion = [](const std::string& message) {
      return message.find("input conversion failed") != std::string::npos;
    };
    // A message that went to the wrong thread would make the count of all conversion errors exceed
    // that of the thread's own, and one lost in a single parse would leave a count that 50 does
    // not divide.
    const auto owned = std::ranges::count_if(messages[i], isOwn);
    EXPECT_GT(owned, 0) << i;
    EXPECT_EQ(std::ranges::count_if(messages[i], isConversion), owned) << i;
    EXPECT_EQ(owned % kParses, 0) << i;
  }
}

// libxml2's allocations fail from the given one on, counted from 0, while it lives; then the allocator that was there
// comes back. The blocks of either are given back to the C library.
class CLibxmlAllocationsFail {
 public:
  explicit CLibxmlAllocationsFail(int allowed) {
    s_allowed = allowed;
    xmlMemGet(&m_free, &m_malloc, &m_realloc, &m_strdup);
    xmlMemSetup(std::free, Malloc, Realloc, Strdup);
  }
  CLibxmlAllocationsFail(const CLibxmlAllocationsFail&) = delete;
  CLibxmlAllocationsFail& operator=(const CLibxmlAllocationsFail&) = delete;
  ~CLibxmlAllocationsFail() { xmlMemSetup(m_free, m_malloc, m_realloc, m_strdup); }

 private:
  // With 2 allowed, the calls see 2, 1 and 0, so the third fails, and so does each one after it as
  // the counter goes below zero. The counter is static because libxml2's callbacks carry no
  // context, so one such object should live at a time.
  static bool Allows() { return s_allowed-- > 0; }
  static void* Malloc(size_t size) { return Allows() ? std::malloc(size) : nullptr; }
  static void* Realloc(void* block, size_t size) { return Allows() ? std::realloc(block, size) : nullptr; }
  static char* Strdup(const char* text) { return Allows() ? strdup(text) : nullptr; }

  static inline int s_allowed = 0;
  xmlFreeFunc m_free = nullptr;
  xmlMallocFunc m_malloc = nullptr;
  xmlReallocFunc m_realloc = nullptr;
  xmlStrdupFunc m_strdup = nullptr;
};

// Memory that libxml2 cannot get, at any of its allocations, ends each operation with the memory error, or the
// operation does all it is asked; libxml2 prints nothing.
TEST_F(XmlDocument, EndsWithTheMemoryErrorWhereLibxmlRunsOutOfMemory) {
  const std::string text = "<?xml version='1.0'?><r xmlns:p='urn:p' xml:lang='en'><p:a k='v'>t&amp;u</p:a></r>";
  // The reference text, the document and the element are made while memory is plentiful, so that
  // the operations after "parse" are charged only for their own allocations.
  const std::string saved = Saved(*Parse(text));
  const auto document = Parse(text);
  XML::CElement* element = document->GetDocumentElement()->GetFirstChildElement();
  const struct {
    std::string_view name;
    std::function<bool()> operation;
  } operations[] = {
      {"parse", [&] { return Parse(text)->IsValid(); }},
      {"save", [&] { return Saved(*document) == saved; }},
      {"text", [&] { return element->GetTextContent() == u"t&u"; }},
      {"language", [&] { return element->GetLanguage() == u"en"; }},
      {"set text",
       [&] {
         element->SetTextContent(u"w");
         return element->GetTextContent() == u"w";
       }},
      {"add element", [&] { return element->AppendChildElement(u"c") != nullptr; }},
  };
  for (const auto& [name, operation] : operations) {
    bool done = false;
    // Allows one allocation more in each round until the operation succeeds. One that needs three
    // fails with 0, 1 and 2 allowed, each time at a different place, and is done with 3.
    for (int allowed = 0; !done && allowed < 1000; ++allowed) {
      std::string wrong;
      testing::internal::CaptureStderr();
      try {
        // Lives only inside the try block, so the normal allocator is back before a handler or the
        // checks below run.
        const CLibxmlAllocationsFail fail(allowed);
        done = operation();
        if (!done) wrong = "ends without the memory error";
      } catch (const ZEB::IError& error) {
        if (error.GetCode() != ZEB_ERROR_MEMORY_ALLOCATE) wrong = "ends with another error";
      }
      if (const std::string printed = testing::internal::GetCapturedStderr(); !printed.empty())
        wrong = "prints " + printed;
      // The memory error must arrive as an exception alone; a message in the collector counts as a
      // failure too.
      if (const auto messages = TakeMessages(); !messages.empty()) wrong = "reports " + messages.front();
      if (!wrong.empty()) {
        ADD_FAILURE() << name << " with " << allowed << " allocations " << wrong;
        break;
      }
    }
  }
}

}  // namespace
