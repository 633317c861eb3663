// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>

#include <limits>
#include <string>
#include <vector>

#include "fonts/formats/charstring_fixtures.h"
#include "fonts/formats/postscript/parser.h"

namespace PS {
namespace {

using Support::Bytes;
using Support::Repeated;
using namespace std::literals;

// Only the first token of each input is read. `\0123` is a line feed and a 3, since an octal
// escape takes at most three digits, and the odd digit of `<48 65 7>` is filled up to 0x70, a p.
// `uuuuu` is refused because its value exceeds 32 bits, and the D left over after `87cUR` because
// one character cannot make a byte.
TEST(PostScriptScanner, ReadsTokens) {
  const struct {
    std::string input;
    Token kind;
    std::string text;
  } cases[] = {
      {"(a(b)c)", Token::String, "a(b)c"},
      {R"((a\)b\101\0123\q\n))", Token::String, "a)bA\n3q\n"},
      {"(a\r\nb\\\r\nc)", Token::String, "a\nbc"},
      {"(a(b)c", Token::Invalid, ""},
      {"(ab\\", Token::Invalid, ""},
      {"(ab\\)", Token::Invalid, ""},
      {"<48 65 7>", Token::String, "Hep"},
      {"<4G>", Token::Invalid, ""},
      {"<0141", Token::Invalid, ""},
      {"<~87cURD]j~>", Token::String, "Hello "},
      {"<~z~>", Token::String, "\0\0\0\0"s},
      {"<~87cURD]j", Token::Invalid, ""},
      {"<~87cURD]j~", Token::Invalid, ""},
      {"<~uuuuu~>", Token::Invalid, ""},
      {"<~87cURD~>", Token::Invalid, ""},
      {"/A#42", Token::LiteralName, "AB"},
      {"/A#4", Token::Invalid, "A#4"},
      {"/ a", Token::LiteralName, ""},
      {"/" + std::string(200, 'n'), Token::LiteralName, std::string(127, 'n')},
      {"%!PS\n-|", Token::ExecutableName, "-|"},
      {"2dup", Token::ExecutableName, "2dup"},
      {"eexec", Token::ExecutableName, "eexec"},
      {"def[", static_cast<Token>(105), "def"},
      {"true", static_cast<Token>(316), "true"},
      {">>", Token::DictionaryEnd, ""},
      {"> >", Token::Invalid, ""},
      {" % only a comment", Token::EndOfInput, ""},
  };
  for (const auto& [input, kind, text] : cases) {
    CScanner scanner(Bytes(input));
    // An invalid token still counts as a token: only the end of the input makes this false.
    EXPECT_EQ(scanner.NextToken(), kind != Token::EndOfInput) << input;
    EXPECT_EQ(scanner.GetKind(), kind) << input;
    // A refused string must leave the name empty, while `/A#4` keeps its characters.
    EXPECT_EQ(kind == Token::String ? scanner.GetString() : scanner.GetName(), text) << input;
  }
}

// The hash table of the operators finds each at its place in the sorted list, and nothing else.
TEST(PostScriptScanner, FindsEveryOperatorAndNoOtherName) {
  for (size_t index = 0; index < kOperatorNames.size(); ++index) {
    // The number of an operator follows from its index, so the enumeration and the list have to
    // keep the same order.
    ASSERT_EQ(FindOperator(kOperatorNames[index]), static_cast<Token>(NumberOf(Token::FirstOperator) + index))
        << kOperatorNames[index];
  }
  // A prefix of `def`, a longer name, another case or a trailing space must all miss.
  for (const std::string_view name : {"", "RD", "-|", "eexec", "de", "defx", "Def", "yshow "}) {
    EXPECT_EQ(FindOperator(name), std::nullopt) << name;
  }
}

// An integer beyond 32 bits keeps its value, where the low 32 bits would make a CID of 2^32 into CID 0. The integer
// of a real is the part before its point or exponent.
TEST(PostScriptScanner, ReadsNumbers) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  // `16#FE` is 15 * 16 + 14 = 254. Integers past either end of the 64-bit range stop at that end.
  const struct {
    std::string input;
    Token kind;
    int64_t integer;
    double real;
  } cases[] = {
      {"16#FE", Token::Integer, 254, 254},
      {"8#17", Token::Integer, 15, 15},
      {"-17", Token::Integer, -17, -17},
      {"-.5", Token::Real, 0, -0.5},
      {"1.5e3", Token::Real, 1, 1500},
      {"1E-2", Token::Real, 1, 0.01},
      {"1e+2", Token::Real, 1, 100},
      {"0.039625", Token::Real, 0, 0.039625},
      {"2147483647", Token::Integer, 2147483647, 2147483647.0},
      {"4294967296", Token::Integer, 4294967296, 4294967296.0},
      {"4294967297", Token::Integer, 4294967297, 4294967297.0},
      {"-4294967296", Token::Integer, -4294967296, -4294967296.0},
      {"16#100000000", Token::Integer, 4294967296, 4294967296.0},
      {"9223372036854775808", Token::Integer, kMax, 9223372036854775807.0},
      {"-9223372036854775808", Token::Integer, kMin, -9223372036854775808.0},
      {"99999999999999999999999", Token::Integer, kMax, 9223372036854775807.0},
      {"-0", Token::Integer, 0, 0},
      {"4294967296.5", Token::Real, 4294967296, 4294967296.5},
      {"-4294967296.5", Token::Real, -4294967296, -4294967296.5},
      {"4294967296e-3", Token::Real, 4294967296, 4294967.296},
  };
  for (const auto& [input, kind, integer, real] : cases) {
    CScanner scanner(Bytes(input));
    scanner.NextToken();
    EXPECT_EQ(scanner.GetKind(), kind) << input;
    EXPECT_EQ(scanner.GetInteger(), integer) << input;
    // The comparison is exact: a real has to come out as the very double that the compiler makes
    // of the literal.
    EXPECT_EQ(scanner.GetReal(), real) << input;
  }
}

// Recurses into arrays and dictionaries, so one that contains itself must not be printed. A null
// value is asked for its elements and kind before the last line tests it, so those calls have to
// accept null.
std::string Describe(const PDF::CObjectPtr& value) {
  std::string text;
  for (const auto& element : value.Elements()) text += Describe(element) + " ";
  for (const auto& [key, entry] : value.Entries()) text += std::string(key) + "=" + Describe(entry) + " ";
  if (value.IsArray()) return "[" + text + "]";
  if (value.IsDictionary()) return "<" + text + ">";
  if (value.IsName()) return "/" + std::string(value.GetName());
  if (value.IsBoolean()) return value.GetBooleanValue() ? "true" : "false";
  return value ? std::to_string(value.GetInteger64Value()) : "null";
}

// Knows one name, "=", which prints the top of the stack.
class CPrinter final : public CParser {
 public:
  using CParser::CParser;
  std::string output;

 private:
  // Returning false is what makes an unknown name fail the parse. An empty stack pops as null, so
  // a surplus `=` prints `null`.
  bool ExecuteOperator(Token, std::string_view name) override {
    if (name == "=") output += Describe(PopOperand()) + ";";
    return name == "=";
  }
};

TEST(PostScriptParser, BuildsData) {
  // `put` beyond the end of an array is ignored, and `for` pushes no counter, so `=` finds the
  // array. With 50 operands on the stack a further one is dropped, hence 1 and not 2. Cut to 32
  // bits, the indexes above 2^32 would become 1 and 2 and hit an element.
  const std::pair<std::string, std::string> cases[] = {
      {"2 dict dup begin /a 1 def /b {x [2]} bind def end =", "<a=1 b=[/x [2 ] ] >;"},
      {"3 array dup 1 7 put dup 3 8 put 0 1 2 {} for =", "[null 7 null ];"},
      {"<< /k 5 >> dup /k get = dup /k known = /z known =", "5;true;false;"},
      {"1 2 3 2 index = 2 index =", "1;3;"},
      {"1 2 exch = = =", "1;2;null;"},
      {"[1 null 2 pop =", "[1 ];"},
      {"(abc) cvn =", "/abc;"},
      {"1 dict begin /a 1 def 1 dict begin /a where = = /b where =", "true;<a=1 >;false;"},
      {"1 dict begin /a 1 systemdict /x get exec def currentdict =", "<a=1 >;"},
      {"1 dict begin /a 1 def /shareddict where { unknown } currentfile =", "<a=1 >;"},
      {Repeated("1 ", 50) + "2 =", "1;"},
      {"1 closefile =", ""},
      {"4294967296 =", "4294967296;"},
      {"3 array dup 4294967297 7 put =", "[null null null ];"},
      {"1 2 3 4294967298 index =", "null;"},
  };
  for (const auto& [program, output] : cases) {
    CPrinter parser(Bytes(program));
    EXPECT_TRUE(parser.Parse()) << program;
    EXPECT_EQ(parser.output, output) << program;
  }
}

TEST(PostScriptParser, FailsOnUnknownNamesAndBeyondItsLimits) {
  // `showpage` ends the parse with success before the unknown name, and `closefi`, cut off by the
  // end of the input, is no failure. The hundred arrays fail by their sum of 6,553,500 elements,
  // although each is popped. The last program wraps the previous array in a new one each round, so
  // releasing the chain must not exhaust the call stack.
  const std::pair<std::string, bool> cases[] = {
      {"unknown 1", false},
      {"showpage unknown 1", true},
      {"mark currentfile closefi", true},
      {"65535 array ", true},
      {"65536 array ", false},
      {"-1 array ", false},
      {"4294967297 array ", false},
      {Repeated("65535 array pop ", 100), false},
      {Repeated("[", 100) + Repeated("]", 100), true},
      {Repeated("[{<</a", 100000), false},
      {"1 array dup dup 0 exch put ", true},
      {"1 array " + Repeated("1 array dup 0 3 index put exch pop ", 100000), true},
  };
  for (const auto& [program, succeeds] : cases) {
    // The longest program has millions of characters, so a failure shows only its beginning.
    EXPECT_EQ(CPrinter(Bytes(program)).Parse(), succeeds) << program.substr(0, 40);
  }
}

}  // namespace
}  // namespace PS
