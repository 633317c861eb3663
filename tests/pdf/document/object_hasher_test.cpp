// SPDX-License-Identifier: Apache-2.0
#include "pdf/document/object_hasher.h"

#include "document_fixture.h"

namespace PDF {
namespace {

// The digest of the catalog's entry V in a file whose objects 3 and 4 have these bodies.
std::string DigestOf(std::string_view value, std::string_view third = "<</Self 3 0 R>>",
                     std::string_view fourth = "(four)") {
  CPdfBuilder pdf = OnePage();
  pdf.Add(third);
  pdf.Add(fourth);
  pdf.AddToCatalog("/V " + std::string(value));
  // Each digest takes a fresh hasher, so nothing kept from one value can reach the next. Object 3
  // refers to itself by default, so following references blindly would not end.
  return CObjectHasher().Hash(COpenDocument(pdf).GetCatalog()["V"]);
}

TEST(ObjectHasher, TellsApartWhatDiffersInContent) {
  // Several pairs hold the same characters in the same order, such as [(ab)(c)] and [(a)(bc)], so
  // the digest has to take in the bounds and kinds of the values too.
  const std::pair<std::string_view, std::string_view> different[] = {
      {"<</A 1>>", "<</B 1>>"},
      {"<</A 1>>", "[1]"},
      {"[1[2]]", "[[1]2]"},
      {"[]", "[null]"},
      {"[(ab)(c)]", "[(a)(bc)]"},
      {"[/ab/c]", "[/a/bc]"},
      {"1", "1.0"},
      {"/Name", "(Name)"},
      {"3 0 R", "4 0 R"},
      {"<</A<</B 1>>/C 2>>", "<</A<</B 1/C 2>>>>"},
      {"true", "false"},
      {"[1 2]", "[1 2 null]"},
  };
  for (const auto& [first, second] : different) EXPECT_NE(DigestOf(first), DigestOf(second)) << first << ' ' << second;

  // Blanks and the spelling 2.50 for 2.5 leave the digest as it is, while 1 and 1.0 above differ,
  // one being an integer and the other a real.
  const std::string digest = DigestOf("<</A[1 2.5(x)/y true null 3 0 R]>>");
  EXPECT_EQ(digest, DigestOf("<< /A [ 1 2.50 (x) /y true null 3 0 R ] >>"));
  EXPECT_EQ(digest.size(), 32u);
  EXPECT_EQ(digest.find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

TEST(ObjectHasher, FollowsNoReference) {
  EXPECT_EQ(DigestOf("[3 0 R 4 0 R]"), DigestOf("[3 0 R 4 0 R]", "<</Other 1>>", "<</Length 0>>stream\nendstream"));
}

}  // namespace
}  // namespace PDF
