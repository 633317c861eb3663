// SPDX-License-Identifier: Apache-2.0
#include "color/functions/calculator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/files.h"

namespace PDF {
namespace {

// Marks an output that Evaluate never wrote. No expected result in these tests equals it.
constexpr double kUntouched = -99;

std::string Repeat(std::string_view text, int count) {
  std::string result;
  while (count-- > 0) result += text;
  return result;
}

// Runs the program with no inputs and one output, so "{ 1 add }" finds a single operand on the
// stack.
bool Succeeds(const std::string& program) {
  double output = kUntouched;
  const bool succeeded = CCalculator(Support::Bytes(program)).Evaluate({}, {&output, 1});
  // A failed evaluation must leave the caller's output as it was. After a success any value is
  // accepted.
  EXPECT_TRUE(succeeded || output == kUntouched);
  return succeeded;
}

TEST(Calculator, RunsPrograms) {
  // The input is 0.25.
  const std::pair<const char*, std::vector<double>> kCases[] = {
      {"{ 2 mul }", {0.5}},
      {"2 mul", {0.5}},
      {"{ pop 1 }", {kUntouched, 1}},
      {"{ 1 0 div 7 0 idiv 8 0 mod -4 sqrt 0 0 atan }", {1, 7, 8, -4, 0}},
      {"{ dup 0 gt { 1 } { 0 } ifelse exch 0 lt { 5 } if }", {1}},
      {"{ 2 3 exp 100 log 1 ln 9 sqrt 30 sin 60 cos }", {8, 2, 0, 3, 0.5, 0.5}},
      {"{ 1 -1 atan -1 -1 atan -1 0 atan 1 0 atan }", {135, 225, 270, 90}},
      {"{ -2.5 round 2.5 round -1.5 truncate -1.5 floor -1.5 ceiling -1.9 cvi true cvr }", {-3, 3, -1, -2, -1, -1, 1}},
      {"{ 7 -2 mod -7 2 idiv 1 2 sub 3 neg abs 2147483647 1 add }", {1, -3, -1, 3, -2147483648.0}},
      {"{ 12 10 and 12 10 or 12 10 xor 0 not true false or not }", {8, 14, 6, -1, 0}},
      {"{ 1 4 bitshift -16 -2 bitshift 1 33 bitshift }", {16, -4, 2}},
      {"{ 1 1.0 eq 1 2 ne 2 2 ge 2 2 gt 2 2 le true 2 lt }", {1, 1, 1, 0, 1, 1}},
      {"{ 1 2 3 3 1 roll }", {3, 1, 2}},
      {"{ 1 2 3 3 -1 roll }", {2, 3, 1}},
      {"{ 1 2 2 copy 4 index }", {1, 2, 1, 2, 0.25}},
      {"{ 3 4 truncatex 5 }", {3, 4}},
      {"{1e2 -.5 +7 25E-1 4294967296.0 % 9\n 12a 8}", {100, -0.5, 7, 2.5, 4294967296}},
      {"{ pop true { add } if 6", {6}},
  };
  for (const auto& [program, expected] : kCases) {
    const double input = 0.25;
    // The outputs take the top of the stack, last entry last. Two outputs for "{ pop 1 }"
    // therefore leave the first at kUntouched, and an input left at the bottom is not compared
    // when the program pushes enough results.
    std::vector<double> outputs(expected.size(), kUntouched);
    EXPECT_TRUE(CCalculator(Support::Bytes(program)).Evaluate({&input, 1}, outputs)) << program;
    EXPECT_THAT(outputs, testing::Pointwise(testing::DoubleNear(1e-12), expected)) << program;
  }
}

TEST(Calculator, TheStackHolds200Entries) {
  // The 199 literals and the copy made by dup come to 200 entries.
  EXPECT_TRUE(Succeeds("{" + Repeat("1 ", 199) + "dup }"));
  EXPECT_FALSE(Succeeds("{" + Repeat("1 ", 200) + "}"));
  // The second dup would make the 201st entry.
  EXPECT_FALSE(Succeeds("{" + Repeat("1 ", 199) + "dup dup }"));
  EXPECT_FALSE(Succeeds("{" + Repeat("1 ", 100) + "100 copy }"));
}

// Among the refusals are a quotient of 2147483648, one above the largest 32-bit integer, and
// procedures that keep running a copy of themselves. The "1 pop " program never holds more than
// one entry, so its 1,200,000 instructions are refused for their number, not for stack depth.
TEST(Calculator, FailsOnHostilePrograms) {
  const std::string kPrograms[] = {
      "{ 1 add }",
      "{ 1 2 copy }",
      "{ 1 -1 copy }",
      "{ 1 1 index }",
      "{ 1 -1 index }",
      "{ 0 0 roll }",
      "{ 1 2 1 roll }",
      "{ true { 1 -5 1 roll } if }",
      "{ -2147483648 -1 idiv }",
      "{ -2147483648 -1 mod }",
      "{ true 5 if }",
      "{ false { 1 } 2 ifelse }",
      "{ { dup true exch if } dup true exch if }",
      "{ { dup true exch if dup true exch if } dup true exch if }",
      Repeat("{", 100000),
      // More instructions than any function needs.
      "{" + Repeat("1 pop ", 600000) + "}",
  };
  // The longest program has 3,600,002 characters, so a failure message shows only the first 80.
  for (const std::string& program : kPrograms) EXPECT_FALSE(Succeeds(program)) << program.substr(0, 80);
}

}  // namespace
}  // namespace PDF
