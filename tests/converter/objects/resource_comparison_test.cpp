// SPDX-License-Identifier: Apache-2.0
#include "converter/objects/resource_comparison.h"

#include <gmock/gmock.h>

#include "validator/validator.h"

namespace PDF {
namespace {

// Checks that the hash of a resource agrees with the comparison of resources, pair by pair. A
// table gives two objects and whether they count as equal; the loop first holds the comparison to
// that verdict, then demands equal hashes for equal pairs and different ones for the rest.
CObjectPtr GraphicsState(CObjectPtr lineWidth) {
  // The number lies two dictionaries below the top, so a hash or comparison that stopped at the
  // outer keys would fail the unequal pairs, such as 2 and -2.
  return MakeDictionary({{"ExtGState", MakeDictionary({{"G", MakeDictionary({{"LW", std::move(lineWidth)}})}})}});
}

// Resources that the comparison takes as the same are found under one hash, or a copy made for them would be missed.
// What differs in a way that no tolerance bridges hashes apart.
TEST(ResourceComparison, HashesAlikeExactlyWhatCompareAsEqual) {
  // A pair marked false must also hash apart, which is more than a hash owes in general, so a new
  // one needs a plain difference, not one just past the tolerance.
  const struct {
    const char* name;
    CObjectPtr a;
    CObjectPtr b;
    bool equal;
  } cases[] = {
      {"an integer and a real", GraphicsState(MakeInteger(1000)), GraphicsState(MakeReal(1000.0)), true},
      {"numbers within the tolerance", GraphicsState(MakeReal(1000)), GraphicsState(MakeReal(1000.01)), true},
      {"entries in another order",
       MakeDictionary({{"A", MakeName("x")}, {"B", MakeArray({MakeInteger(1), MakeString("s")})}}),
       MakeDictionary({{"B", MakeArray({MakeReal(1), MakeString("s")})}, {"A", MakeName("x")}}), true},
      {"other storage entries",
       MakeDictionary({{"Length", MakeInteger(5)}, {"Filter", MakeName("FlateDecode")}, {"N", MakeInteger(3)}}),
       MakeDictionary({{"N", MakeInteger(3)}, {"DecodeParms", MakeDictionary()}}), true},
      {"numbers of other signs", GraphicsState(MakeInteger(2)), GraphicsState(MakeInteger(-2)), false},
      {"a number and 0", GraphicsState(MakeReal(0.5)), GraphicsState(MakeInteger(0)), false},
      {"other names", MakeDictionary({{"BM", MakeName("Multiply")}}), MakeDictionary({{"BM", MakeName("Screen")}}),
       false},
      {"other keys", MakeDictionary({{"CA", MakeReal(0.5)}}), MakeDictionary({{"ca", MakeReal(0.5)}}), false},
      {"other strings", MakeArray({MakeString("a")}), MakeArray({MakeString("b")}), false},
      {"arrays of other lengths", MakeArray({MakeInteger(1)}), MakeArray({MakeInteger(1), MakeInteger(1)}), false},
  };
  // A wrong verdict ends the test, as the hash check builds on it; a wrong hash lets the later
  // cases run.
  for (const auto& [name, a, b, equal] : cases) {
    SCOPED_TRACE(name);
    ASSERT_EQ(CValidator::EqualObjects(a, b), equal);
    EXPECT_EQ(HashEqualObjects(a) == HashEqualObjects(b), equal);
  }
}

}  // namespace
}  // namespace PDF
