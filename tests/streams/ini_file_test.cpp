// SPDX-License-Identifier: Apache-2.0
#include "streams/ini_file.h"

#include <gtest/gtest.h>

#include <string>

#include "streams/memory_stream.h"

namespace ZEB {
namespace {

CObjectPtr<CIniFile> Load(std::string_view text) { return CIniFile::Load(MakeObject<CMemoryStream>(text)); }

std::string Describe(const CIniFile::CSection* section) {
  if (!section) return "none";
  std::u16string text;
  for (const auto& [lowerKey, entry] : section->GetEntries()) text += entry.key + u'=' + entry.value + u'|';
  return WideToAnsi(text);
}

TEST(IniFile, ReadsSectionsAndSkipsWhatMakesNoSense) {
  const auto file = Load(
      "early=1\n[Old]\ngone=1\n[Fonts]\r\nArial = Liberation Sans\n ; a=comment\nKey=\nno equals\n[open\n"
      "\tList = a;b=c \rarial=Other\n[OLD] rest\nlast=line");
  EXPECT_EQ(Describe(file->GetSection(u"FONTS")), "Arial=Other|List=a;b=c|");
  EXPECT_EQ(file->GetSection(u"fonts")->GetValue(u"ARIAL"), u"Other");
  EXPECT_FALSE(file->GetSection(u"fonts")->GetValue(u"key"));
  EXPECT_EQ(Describe(file->GetSection(u"old")), "last=line|");
  EXPECT_EQ(Describe(file->GetSection(u"open")), "none");
}

TEST(IniFile, DropsOverlongNamesWithTheirEntries) {
  const std::string name(128, 'n');
  const auto file = Load("[a]\n" + name + "=1\nk=2\n[" + name + "]\nstray=3\n");
  EXPECT_EQ(Describe(file->GetSection(u"a")), "k=2|");
}

}  // namespace
}  // namespace ZEB
