// SPDX-License-Identifier: Apache-2.0
#include "document_fixture.h"

namespace PDF {
namespace {

// The groups A to D are the objects 3 to 6; object 7 is an array that holds itself.
CPdfBuilder WithGroups(const std::string& configuration) {
  CPdfBuilder pdf;
  for (const std::string name : {"A", "B", "C", "D"}) {
    // The print state OFF has no effect by itself: a group is switched off by it only when an AS
    // entry of the configuration names the group and its event is applied.
    pdf.Add("<</Type/OCG/Name(" + name + ")/Usage<</Print<</PrintState/OFF>>>>>>");
  }
  pdf.Add("[7 0 R 4 0 R]");
  // The null among the OCGs yields no entry, so without an Order the indices 0 to 3 are A to D.
  pdf.AddToCatalog("/OCProperties<</OCGs[3 0 R 4 0 R null 5 0 R 6 0 R]/D<<" + configuration + ">>>>");
  return pdf;
}

// Name, level and state of each entry.
std::string Describe(const CDocument& document) {
  std::string text;
  for (int index = 0; index < document.GetOCGCount(); ++index) {
    const COCG& entry = *document.GetOCG(index);
    text += entry.GetName() + std::to_string(entry.GetLevel()) + (entry.IsOn() ? "+" : "-");
    text += entry.IsLocked() ? "! " : " ";
  }
  return text;
}

TEST(OptionalContent, FollowsTheDefaultConfiguration) {
  // A group that Order does not list follows with level -1. A second mention and a stray number
  // are passed over, so [6 0 R 1 6 0 R] gives D once, at level 0. The rest need not keep the order
  // of OCGs: D and A change places there, giving D B C A. In the third row the label is an entry
  // of its own and shares level 1 with A. In the last, A is in both ON and OFF and ends up off.
  const std::pair<std::string, std::string> cases[] = {
      {"", "A-1+ B-1+ C-1+ D-1+ "},
      {"/Order[6 0 R 1 6 0 R]", "D0+ B-1+ C-1+ A-1+ "},
      {"/Order[5 0 R[(Label)3 0 R]]/BaseState/OFF/ON[3 0 R]/Locked[4 0 R]", "C0- Label1+ A1+ B-1-! D-1- "},
      {"/Order 7 0 R/ON[3 0 R]/OFF[3 0 R]", "B0+ A-1- C-1+ D-1+ "},
  };
  for (const auto& [configuration, expected] : cases) {
    EXPECT_EQ(Describe(COpenDocument(WithGroups(configuration))), expected);
  }
}

TEST(OptionalContent, KeepsRadioGroupsAndAppliesUsage) {
  COpenDocument document(
      WithGroups("/RBGroups[[3 0 R 4 0 R][4 0 R 5 0 R][6 0 R 7 0 R]]"
                 "/AS[<</Event/Print/Category[/Print]/OCGs[4 0 R]>>"
                 "<</Event/Print/Category[/Zoom]/OCGs[5 0 R]>>]"));
  // B is in two radio groups and answers with the later one, B and C, while A still answers with A
  // and B. D shares its array only with object 7, which is no group, and one group alone makes no
  // radio group.
  EXPECT_THAT(document.GetOCG(0)->GetRadioGroup(), ElementsAre(document.GetOCG(0), document.GetOCG(1)));
  EXPECT_THAT(document.GetOCG(1)->GetRadioGroup(), ElementsAre(document.GetOCG(1), document.GetOCG(2)));
  EXPECT_TRUE(document.GetOCG(3)->GetRadioGroup().empty());
  // No AS entry names the event View, so the states stay as they were.
  document.ApplyUsage(TUsageEvent::View);
  EXPECT_EQ(Describe(document), "A-1+ B-1+ C-1+ D-1+ ");
  // B goes off through its PrintState. C stays on, because its AS entry asks for the category
  // Zoom, for which its Usage has nothing.
  document.ApplyUsage(TUsageEvent::Print);
  EXPECT_EQ(Describe(document), "A-1+ B-1- C-1+ D-1+ ");
}

TEST(OptionalContent, EvaluatesMembership) {
  COpenDocument document(WithGroups("/OFF[4 0 R]"));
  const CObjectPtr on = document.GetOCG(0)->GetObject();
  const CObjectPtr off = document.GetOCG(1)->GetObject();
  // A group given in place of a membership dictionary answers with its own state.
  EXPECT_TRUE(document.IsOCMDVisible(on));
  EXPECT_FALSE(document.IsOCMDVisible(off));

  // Each string has one sign per policy, in the order of the loop below. For A and B together,
  // AllOn fails, AnyOn and AnyOff hold, and AllOff fails: -++-, then + for the unknown policy,
  // which hides nothing even where the only group is off. An empty array meets the two All
  // policies and neither Any policy. A dictionary that is no group makes the content visible under
  // every policy here.
  const std::pair<CObjectPtr, std::string> cases[] = {
      {nullptr, "+++++"},          {MakeArray(), "+--++"},          {on, "++--+"},
      {MakeArray({off}), "--+++"}, {MakeArray({on, off}), "-++-+"}, {MakeArray({MakeDictionary(), off}), "+++++"},
  };
  for (const auto& [groups, expected] : cases) {
    std::string visible;
    for (const char* policy : {"AllOn", "AnyOn", "AnyOff", "AllOff", "Other"}) {
      const CObjectPtr membership =
          MakeDictionary({{"Type", MakeName("OCMD")}, {"OCGs", groups}, {"P", MakeName(policy)}});
      visible += document.IsOCMDVisible(membership) ? '+' : '-';
    }
    EXPECT_EQ(visible, expected);
  }
}

// ISO 32000-1, 8.11.2.2. Object 8 is an expression that holds itself.
TEST(OptionalContent, EvaluatesVisibilityExpressions) {
  CPdfBuilder pdf = WithGroups("/OFF[4 0 R]");
  // The inner mention of object 8 hides nothing, so the outcome rests on group B, which is off,
  // and the last row expects false.
  pdf.Add("[/And 8 0 R 4 0 R]");
  COpenDocument document(pdf);
  const CObjectPtr on = document.GetOCG(0)->GetObject();
  const CObjectPtr off = document.GetOCG(1)->GetObject();
  const auto name = [](std::string_view text) { return MakeName(text); };
  const std::pair<CObjectPtr, bool> cases[] = {
      {MakeArray({name("Not"), on}), false},
      {MakeArray({name("Not"), off}), true},
      {MakeArray({name("And"), on, off}), false},
      {MakeArray({name("Or"), on, off}), true},
      {MakeArray({name("And"), on, MakeArray({name("Not"), off})}), true},
      {MakeArray({name("Or"), off, MakeArray({name("And"), off, on})}), false},
      {MakeArray({name("And")}), true},
      {MakeArray({name("Or")}), false},
      // What cannot be read hides nothing.
      {MakeArray({name("Xor"), off}), true},
      {MakeArray({name("Not"), off, on}), true},
      {MakeArray({name("And"), MakeInteger(1), on}), true},
      {document.GetFile()->GetObject(8), false},
  };
  int row = 0;
  // OCGs and P alone would hide the content, as B is off under AllOn. A row that expects true
  // therefore also shows that an unreadable expression does not fall back on them.
  for (const auto& [expression, visible] : cases) {
    // The expression decides in place of OCGs and P.
    const CObjectPtr membership = MakeDictionary(
        {{"Type", MakeName("OCMD")}, {"OCGs", MakeArray({off})}, {"P", MakeName("AllOn")}, {"VE", expression}});
    EXPECT_EQ(document.IsOCMDVisible(membership), visible) << "row " << row++;
  }
}

// Operations that share their operands by reference are evaluated once each, however often the expression names them,
// and one that holds itself hides nothing where it names itself.
TEST(OptionalContent, EvaluatesSharedOperationsOnce) {
  CPdfBuilder pdf = WithGroups("/OFF[4 0 R]");
  // The expressions name themselves by number, so these two must be the first objects added after
  // the seven of WithGroups.
  const std::string itself = pdf.Add("[/And 8 0 R 8 0 R 8 0 R]");
  const std::string itselfAndOff = pdf.Add("[/And 9 0 R 9 0 R 4 0 R]");
  std::string onChain = "3 0 R", offChain = "4 0 R";
  // Each level names the one below it twice, so walking every path would reach the group 2^64
  // times. Stopping early does not help either: And over groups that are on, and Or over groups
  // that are off, must look at both operands.
  for (int level = 0; level < 64; ++level) {
    onChain = pdf.Add("[/And " + onChain + " " + onChain + "]");
    offChain = pdf.Add("[/Or " + offChain + " " + offChain + "]");
  }
  COpenDocument document(pdf);
  const std::pair<std::string, bool> cases[] = {
      {itself, true}, {itselfAndOff, false}, {onChain, true}, {offChain, false}};
  for (const auto& [expression, visible] : cases) {
    // The text is a reference such as 8 0 R, of which stoi reads only the leading object number.
    const int number = std::stoi(expression);
    // Not turns the result round, so an evaluation that gave up and simply showed the content
    // would fail the rows whose operation is true.
    const CObjectPtr membership = MakeDictionary(
        {{"Type", MakeName("OCMD")}, {"VE", MakeArray({MakeName("Not"), document.GetFile()->GetObject(number)})}});
    EXPECT_EQ(document.IsOCMDVisible(membership), !visible) << expression;
  }
}

// Once kept, what the states showed stays visible when a group is switched on, and what they hid shows only where the
// new states show it. Loading the configuration again forgets what was kept.
TEST(OptionalContent, KeepsShownContentVisible) {
  COpenDocument document(WithGroups("/OFF[4 0 R 5 0 R]"));
  const CObjectPtr on = document.GetOCG(0)->GetObject();
  const CObjectPtr off = document.GetOCG(1)->GetObject();
  const CObjectPtr stays = document.GetOCG(2)->GetObject();
  const auto membership = [](std::string_view policy, const CObjectPtr& groups) {
    return MakeDictionary({{"Type", MakeName("OCMD")}, {"OCGs", groups}, {"P", MakeName(policy)}});
  };
  const auto notOff = MakeDictionary({{"Type", MakeName("OCMD")}, {"VE", MakeArray({MakeName("Not"), off})}});
  // The four signs are the four looks below: B off as loaded, B on after the states were kept, B
  // on after a reload, and B off again. AnyOff over A and B gives ++-+: shown while B is off,
  // still shown when B goes on because it was kept, hidden once the reload forgets that, and shown
  // when B is off again.
  const std::pair<CObjectPtr, std::string> cases[] = {
      {off, "-++-"},
      {stays, "----"},
      {membership("AnyOff", MakeArray({on, off})), "++-+"},
      {membership("AllOn", MakeArray({on, off})), "-++-"},
      {membership("AllOff", MakeArray({off, stays})), "++-+"},
      {membership("AllOn", MakeArray({off, stays})), "----"},
      {notOff, "++-+"},
  };
  for (int row = 0; const auto& [object, expected] : cases) {
    SCOPED_TRACE(row++);
    std::string visible;
    const auto look = [&] { visible += document.IsOCMDVisible(object) ? '+' : '-'; };
    look();
    // This has to come before the switch, since it is the states of this moment whose visible
    // content is kept.
    document.KeepShownOptionalContentVisible();
    document.GetOCG(1)->SetState(true);
    look();
    document.LoadOptionalContent();
    // B is on as it was at the second look, so a difference between the two looks comes only from
    // what was kept.
    document.GetOCG(1)->SetState(true);
    look();
    document.GetOCG(1)->SetState(false);
    look();
    document.LoadOptionalContent();
    EXPECT_EQ(visible, expected);
  }
}

}  // namespace
}  // namespace PDF
