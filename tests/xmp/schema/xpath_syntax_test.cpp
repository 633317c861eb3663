// SPDX-License-Identifier: Apache-2.0
#include "xmp/schema/xpath_syntax.h"

#include <gtest/gtest.h>

namespace {

// Expressions by the grammar of XPath 1.0 (W3C, 1999), its lexical rules included.
TEST(XPathSyntax, AcceptsExpressionsOfTheGrammar) {
  // Where two readings of a token compete, what stands before it decides. After an operand a star
  // or a word such as div is an operator, elsewhere it is a name test: "* * *" multiplies two name
  // tests, "div div div" divides one element name by another, and "or | and" joins two names.
  // Hyphens belong to names, so "a-b" and "a--b" are each one name, while "- - 1" is a double
  // negation. A number ends at its last digit or point, so "1or 2" needs no space before the
  // operator. A lone slash is a whole path, hence "/ = 1".
  for (const std::u16string_view text : {u"/",
                                         u"a",
                                         u"  a  ",
                                         u"//a",
                                         u"a//b/c",
                                         u"/a/b",
                                         u"*",
                                         u"p:*",
                                         u"@*",
                                         u"@p:*",
                                         u"@ a",
                                         u"..",
                                         u".",
                                         u"../@id",
                                         u"./a",
                                         u"child::a",
                                         u"ancestor-or-self :: node()",
                                         u"attribute::p:*",
                                         u"text()",
                                         u"node ()",
                                         u"comment()",
                                         u"processing-instruction()",
                                         u"processing-instruction('x')",
                                         u"a[1][b = 'c']",
                                         u"(a)[1]/b",
                                         u"(a)//b",
                                         u"$v",
                                         u"$p:v/a",
                                         u"'s'",
                                         u"\"s\"",
                                         u"1",
                                         u"1.",
                                         u".5",
                                         u"1.5",
                                         u"count(a) > 1",
                                         u"a != -2.5",
                                         u"a | b | c",
                                         u"-a | b",
                                         u"- - 1",
                                         u"a--b",
                                         u"a-b",
                                         u"1or 2",
                                         u"a or b and c",
                                         u"a <= b >= c < d > e",
                                         u"* * *",
                                         u"a * b div c mod d",
                                         u"div",
                                         u"div div div",
                                         u"a/or",
                                         u"or | and",
                                         u"/ | a",
                                         u"/ = 1",
                                         u"concat('a', b, 1)",
                                         u"p:f()",
                                         u"p:text()",
                                         u"count (a)",
                                         u"last()",
                                         u"x\u00e9",
                                         u"a[last()]",
                                         u"sum(//b) div 2",
                                         u"child::*[self::c or self::d][position() = last()]",
                                         u"id('f')/child::p",
                                         u"@a/b",
                                         u"//@*",
                                         u"$x[1]",
                                         u"-(1)",
                                         u"1 - -1",
                                         u"comment",
                                         u"or or or",
                                         u"processing-instruction ( 'x' )"}) {
    // EXPECT lets the loop go on after a failure, so one run lists each expression that is wrongly
    // refused. The message narrows every UTF-16 unit to one char, which is enough for a label; the
    // call under test gets the text unchanged.
    EXPECT_TRUE(XMP::IsXPath(text)) << std::string(text.begin(), text.end());
  }
}

// Many entries differ by one token or space from an accepted expression, which pins the border
// between the two lists: "$v" against "$ v", "p:*" against "p :*", "-a | b" against "a | -b".
TEST(XPathSyntax, RefusesWhatTheGrammarDoesNot) {
  // A prefixed name and a variable reference are single tokens, so spaces inside them are refused.
  // "a mod-1" reads as the names a and mod-1 with no operator between them, and "1.2.3" as the
  // numbers 1.2 and .3. In "a*" the star multiplies and lacks its right side; in "*a" it is a name
  // test followed by a stray name. The steps "." and ".." take no predicate. An unprefixed
  // function such as f() is refused where p:f() passes, so those names are checked as well as
  // their form.
  for (const std::u16string_view text :
       {u"",           u" ",      u"a b",     u"/a[",     u"a[]",      u"1+",
        u"a/b/",       u"(a",     u"a)",      u"//",      u"/ /",      u"nowhere::a",
        u"a::b",       u"a:",     u":a",      u"x:y:z",   u"p :*",     u"p: *",
        u"p:child::a", u"'open",  u"text(1)", u"f()",     u"child(1)", u"processing-instruction(1)",
        u"..[1]",      u".[1]",   u"...",     u"1.2.3",   u"1e3",      u"a and",
        u"a ! b",      u"a | -b", u"$",       u"$ v",     u"$p:*",     u"@",
        u"@@a",        u"a,b",    u"[1]",     u"a = = b", u"#a",       u"a mod-1",
        u"a*",         u"*a",     u"a div-1", u"p:f (",   u"a[1",      u"'a' 'b'"}) {
    // The empty string and a lone space are in the list too, so an expression has to contain at
    // least one token.
    EXPECT_FALSE(XMP::IsXPath(text)) << std::string(text.begin(), text.end());
  }
}

}  // namespace
