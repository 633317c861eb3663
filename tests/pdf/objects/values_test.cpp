// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/values.h"

#include "base/trace_capture.h"
#include "base/unicode.h"
#include "open_file.h"
#include "pdf/objects/conversions.h"
#include "pdf/objects/error.h"
#include "pdf/objects/error_recorder.h"
#include "pdf/objects/inherited_value.h"
#include "pdf/objects/page_set.h"
#include "pdf/objects/pdf_doc_encoding.h"
#include "pdf/objects/trees.h"
#include "support/command.h"
#include "support/pdf_builder.h"

namespace PDF {
namespace {

using namespace std::literals;
using namespace Support;
using testing::AllOf;
using testing::HasSubstr;

TEST(TextString, ChoosesItsEncoding) {
  EXPECT_EQ(CTextString(u"A•").View(), "A\x80");
  EXPECT_EQ(CTextString(u"A\n").View(), "\xFE\xFF\0A\0\n"sv);
  EXPECT_EQ(CTextString("Ä€").View(), "\xC4\xA0");
  EXPECT_EQ(CTextString("\xEF\xBB\xBFx").View(), "\xFE\xFF\0x"sv);
  for (const std::u16string_view text : {u"þÿx", u"ÿþx", u"ï»¿x", u"a\u00A0b", u"˘ˇ˜", u"\U0001F600"}) {
    EXPECT_TRUE(CTextString(text).GetUnicode() == text);
  }
}

TEST(TextString, DecodesEveryForm) {
  const std::pair<std::string_view, std::u16string_view> kCases[] = {
      {"\xFE\xFF\0A\x20\xAC\x01"sv, u"A€"},
      {"\xFF\xFE\x41\0"sv, u"A"},
      {"\xEF\xBB\xBF\xC3\xA4", u"ä"},
      {"\xEF\xBB\xBF\xC3", u"\uFFFD"},
      // Broken UTF-8 loses only its broken sequences.
      {"\xEF\xBB\xBF\xFF\xFE ok\xC3", u"\uFFFD\uFFFD ok\uFFFD"},
      {"\xEF\xBB\xBF\xED\xA0\x80!", u"\uFFFD!"},
      {"x\xADy\x7Fz", u"x\uFFFDy\uFFFDz"},
      {"x\x18\n", u"x˘\n"},
  };
  for (const auto& [bytes, text] : kCases) EXPECT_TRUE(CTextString(CString(bytes)).GetUnicode() == text) << bytes;
  EXPECT_TRUE(CTextString(CString("AB")) == CTextString(CString("\xFE\xFF\0A\0B"sv)));
}

// Some producers leave out the byte-order mark; PDFDocEncoding would end such text before its first character.
TEST(TextString, ReadsUtf16WithoutItsMark) {
  const std::tuple<std::string_view, std::u16string_view, bool> kCases[] = {
      {"\0G\0r\0\xFC\x4E\x2D"sv, u"Grü中", false},
      {"G\0r\0"sv, u"Gr", false},
      {"\0G\0"sv, u"", true},
      {"\0\0\0G"sv, u"", true},
      {"Gr"sv, u"Gr", true},
      {"\xFE\xFF\0G"sv, u"G", true},
      {"\xEF\xBB\xBFG"sv, u"G", true},
      {"\xFF\xFEG\0"sv, u"G", false},
  };
  for (const auto& [bytes, text, isStandard] : kCases) {
    const CTextString string = CString(bytes);
    EXPECT_TRUE(string.GetUnicode() == text) << bytes;
    EXPECT_EQ(string.HasStandardForm(), isStandard) << bytes;
  }
  CTextString text = CString("\0G"sv);
  text.Append(u"r");
  EXPECT_TRUE(text.GetUnicode() == u"Gr");
  EXPECT_EQ(CTextString(CString("\0G\0\xE9"sv)).ToPDFDocEncoding(), "G\xE9");
  EXPECT_EQ(CTextString(CString("\xFE\xFF\0A\x20\xAC\x4E\x2D"sv)).ToPDFDocEncoding(), "A\xA0?");
}

TEST(TextString, AppendsInItsEncoding) {
  CTextString text(u"a");
  text.Append(u"\u00A0");
  EXPECT_EQ(text.View(), "a ");
  text.Append(u"中");
  EXPECT_EQ(text.View(), "\xFE\xFF\0a\0 \x4E\x2D"sv);
  CTextString littleEndian = CString("\xFF\xFE");
  littleEndian.Append("b");
  EXPECT_EQ(littleEndian.View(), "\xFF\xFE\x62\0"sv);
  // A stray byte after the last unit would put every appended unit out of step.
  CTextString odd = CString("\xFE\xFF\0A\0"sv);
  odd.Append(u"B");
  EXPECT_TRUE(odd.GetUnicode() == u"AB");
  // Bytes that would read as a byte-order mark give way to Unicode.
  CTextString thorn(u"þ");
  thorn.Append(u"ÿ");
  EXPECT_TRUE(thorn.GetUnicode() == u"þÿ");
}

TEST(TextString, NarrowTextIsUtf8OrWinAnsi) {
  EXPECT_FALSE(ConvertToUtf8("\xC3\xA4").converted);
  std::string bytes;
  for (int code = 0x80; code <= 0xFF; ++code) {
    if (kWinAnsiToUnicode[code] != u'•') bytes += static_cast<char>(code);
  }
  EXPECT_EQ(ConvertToUtf8(bytes).text, OutputOf("iconv -f CP1252 -t UTF-8", bytes));
}

TEST(Name, IsEscapedAndCutToItsCapacity) {
  EXPECT_EQ(WriteName("A B#(\xE9"), "/A#20B#23#28#E9");
  EXPECT_EQ(WriteName("ab cd", 7), "/ab");
}

TEST(ObjectPtr, AnswersNeutrallyForNullAndOtherKinds) {
  const CObjectPtr value = ParseValue("<</Big 4294967297 /Real -2.7 /List [/A (s)]>>");
  EXPECT_EQ(value["No"]["Such"][3].GetIntegerValue(7), 7);
  EXPECT_EQ(value["List"].GetIntegerValue(7), 0);
  EXPECT_EQ(value["Big"].GetIntegerValue(), 1);
  EXPECT_EQ(value["Big"].GetInteger64Value(), 4294967297);
  EXPECT_EQ(value["Real"].GetIntegerValue(), -2);
  // A real beyond the 64-bit range has no truncation; it gives the smallest value, as the processor's conversion does.
  EXPECT_EQ(MakeReal(1e300).Tell(), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(MakeReal(-1e300).GetIntegerValue(), 0);
  EXPECT_TRUE(value["List"][0].EqualsName("A"));
  EXPECT_FALSE(value["List"][1].EqualsName(""));
  EXPECT_FALSE(value[0] || value["List"]["A"] || value["List"][-1]);
  for ([[maybe_unused]] const CObjectPtr& element : value.Elements()) ADD_FAILURE();
}

TEST(Object, ComparesOnlyIndirectObjects) {
  CPdfBuilder builder;
  builder.AddPage();
  CInput input(builder.Build());
  const CObjectPtr first = input.file.GetObject(1);
  const CObjectPtr again = input.file.GetObject(1);
  const CObjectPtr second = input.file.GetObject(2);
  ASSERT_TRUE(first.IsIndirect() && second.IsIndirect());
  EXPECT_TRUE(*first.Get() == *again.Get() && !(*first.Get() != *again.Get()));
  EXPECT_TRUE(*first.Get() != *second.Get() && !(*first.Get() == *second.Get()));

  // Two direct values are neither equal nor unequal, and the trace says so.
  const CTraceCapture trace;
  const CObjectPtr one = MakeInteger(1);
  EXPECT_FALSE(*one.Get() == *one.Get());
  EXPECT_FALSE(*one.Get() != *MakeInteger(2).Get());
  EXPECT_THAT(trace.Read(), AllOf(HasSubstr("operator== not implemented."), HasSubstr("operator!= not implemented.")));
}

TEST(Dictionary, KeepsPositionsWhileItChanges) {
  for (const int size : {4, 100}) {
    const CObjectPtr dictionary = MakeDictionary();
    for (int i = 0; i < size; ++i) dictionary.AddEntry(std::to_string(i), MakeInteger(i));
    EXPECT_EQ(dictionary.AddEntry("1", MakeInteger(-1)), 1);
    dictionary.AddEntry("null", {});
    std::vector<std::string> seen;
    for (const auto& [key, value] : dictionary.Entries()) {
      if (seen.empty()) {
        dictionary.DeleteEntry(key);
        dictionary.DeleteEntry("2");
        dictionary.AddEntry(key, value);
      }
      seen.emplace_back(key);
    }
    EXPECT_EQ(std::ssize(seen), size);
    EXPECT_EQ(seen[2], "3");
    EXPECT_EQ(seen.back(), "0");
    EXPECT_EQ(dictionary.GetSize(), size);
    EXPECT_EQ(dictionary.GetIndex("0"), size + 1);
    EXPECT_EQ(dictionary.GetIndex("null"), -1);
  }
}

TEST(Array, IgnoresIndexesOutOfRange) {
  const CObjectPtr array = ParseValue("[1 2 3]");
  array.Delete(3);
  array.SetAt(3, MakeInteger(9));
  array.Insert(4);
  array.Insert(0);
  array.Delete(2);
  array.SetSize(4);
  EXPECT_EQ(Syntax(array), "[null 1 3 null]");
}

TEST(ObjectPtr, UserDataIsFoundOnlyUnderItsType) {
  struct Node;
  const CObjectPtr object = MakeDictionary();
  int number = 0;
  object.SetUserData<int>(&number);
  EXPECT_EQ(object.GetUserData<int>(), &number);
  EXPECT_FALSE(object.GetUserData<double>() || (object.GetUserData<int, Node>()) || object.HasUserMark<Node>());
  object.SetUserMark<Node>();
  EXPECT_TRUE(object.HasUserMark<Node>());
}

TEST(Compliance, MergesAndNames) {
  const auto merged = [](CCompliance a, CCompliance b) { return a.Merge(b), a.GetName(); };
  EXPECT_EQ(merged(ePDFA2u, ePDFA3b), "PDF/A-3b");
  EXPECT_EQ(merged(ePDFA1b, ePDFA2b), "PDF 1.7");
  EXPECT_EQ(merged(ePDFUnk, ePDFA1a), "PDF/A-1a");
  EXPECT_EQ(CCompliance::FromPartLevel(1, ConformanceLevel::U).code, ePDFUnk);
}

TEST(Conversions, ReadGeometryAndDates) {
  EXPECT_EQ(ReadRect(ParseValue("[5 7]")), CRect(0, 0, 5, 7));
  EXPECT_TRUE(ReadMatrix(ParseValue("[2 0 0 2 10]")).IsIdentity());
  EXPECT_EQ(Syntax(MakeMatrixArray(ReadMatrix(ParseValue("[2 0 0 null 10.5 null]")))), "[2 0 0 1 10.5 0]");
  EXPECT_EQ(Syntax(MakeDateString(ReadDate(ParseValue("(D:20240131120304+01'00')")))), "(D:20240131120304+01'00')");
  EXPECT_FALSE(ReadDate(ParseValue("(yesterday)")).IsSet());
}

TEST(PageSet, SelectsPages) {
  const std::pair<std::u16string_view, std::string_view> kCases[] = {
      {u"1-3, 7 ,last", "12378"},   {u"not_first,odd", "357"}, {u"first,not_first", "1"},
      {u"all,not_last", "1234567"}, {u"0,even", "2468"},
  };
  for (const auto& [text, expected] : kCases) {
    CPageSet set;
    EXPECT_TRUE(set.Parse(text));
    std::string pages;
    for (uint32_t page = 1; page <= 8; ++page) pages += set.Contains(page, 8) ? std::to_string(page) : "";
    EXPECT_EQ(pages, expected);
  }
  for (const char16_t* text : {u"3-1", u"5-", u"-5", u"1-2-3", u"5 6", u"0 5", u"99999999999", u"21474836470"})
    EXPECT_FALSE(CPageSet().Parse(text)) << ZEB::WideToAnsi(text);
  CPageSet widest;
  EXPECT_TRUE(widest.Parse(u"1-2147483649"));
  EXPECT_TRUE(widest.Contains(2147483649, 2147483649));
}

TEST(NameTree, IsWrittenBalancedAndFoundAgain) {
  for (const auto& [count, levels] : {std::pair{64, 1}, {65, 2}, {4096, 2}, {4097, 3}}) {
    COutput output;
    COutputNameTree tree;
    for (int i = 0; i < count; ++i) tree.Insert(std::to_string(i), MakeInteger(i));
    const CObjectPtr root = tree.Save(output.file);
    int depth = 0;
    for (CObjectPtr node = root; node; node = node["Kids"][0]) EXPECT_EQ(node.Has("Limits"), depth++ > 0);
    EXPECT_EQ(depth, levels);
    for (int i = 0; i < count; ++i) ASSERT_EQ(FindInNameTree(root, std::to_string(i)).GetIntegerValue(-1), i);
    EXPECT_FALSE(FindInNameTree(root, "1x"));
  }
}

// Limits that leave out a key that a leaf holds do not hide it; a key that no leaf holds is not found.
TEST(NameTree, FindsAKeyThatTheLimitsLeaveOut) {
  const struct {
    std::string_view tree, key;
    int value;
  } cases[] = {
      {"<</Kids [<</Limits [(x) (y)] /Names [(a) 1]>>]>>", "a", 1},
      {"<</Kids [<</Limits [(m) (n)] /Kids [<</Limits [(a) (a)] /Names [(a) 1]>>]>>]>>", "a", 1},
      {"<</Kids [<</Limits [(a) (a)] /Names [(a) 1]>> <</Limits [(x) (y)] /Names [(c) 2]>>]>>", "c", 2},
      {"<</Kids [<</Limits [(a) (a)] /Names [(a) 1]>> <</Limits [(c) (d)] /Names [(c) 2]>>]>>", "b", -1},
      {"<</Kids [<</Limits [(x) (y)] /Names [(a) 1]>>]>>", "b", -1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::string(test.tree) + " " + std::string(test.key));
    EXPECT_EQ(FindInNameTree(ParseValue(test.tree), test.key).GetIntegerValue(-1), test.value);
  }
}

// An output tree is built and written, never read back: loading one binds nothing and leaves it empty.
TEST(NameTree, AnOutputTreeRefusesToLoad) {
  COutputNameTree tree;
  EXPECT_FALSE(tree.Load(ParseValue("<</Names [(a) 1]>>")));
  EXPECT_EQ(tree.GetCount(), 0u);
  EXPECT_FALSE(tree.GetObject());
}

TEST(NameTree, MakesKeysUnique) {
  COutputNameTree tree;
  for (const std::u16string_view expected : {u"中", u"中 (0)", u"中 (1)"}) {
    CTextString key(u"中");
    EXPECT_TRUE(tree.AddUnique(key, MakeInteger(1)));
    EXPECT_TRUE(key == expected);
  }
}

TEST(NumberTree, FindsTheEntryAtOrBeforeTheKey) {
  const CObjectPtr tree = ParseValue("<</Kids [<</Nums [0 /a 5 /b 10 /c]>>]>>");
  EXPECT_EQ(FindInNumberTree(tree, 7).key, 5);
  EXPECT_EQ(FindInNumberTree(tree, 12).value.GetName(), "c");
  EXPECT_FALSE(FindInNumberTree(tree, -1).value);
  const CObjectPtr greatest = ParseValue("<</Nums [0 /a 2147483647 /b]>>");
  EXPECT_EQ(FindInNumberTree(greatest, 2147483647).key, 2147483647);
  EXPECT_EQ(FindInNumberTree(greatest, 2147483647).value.GetName(), "b");
  EXPECT_EQ(FindInNumberTree(greatest, 2147483646).key, 0);
}

// A leaf that does not hold the key itself may not be the last word: its Limits may be missing or lie, or its keys
// stand out of order, and another leaf holds the key; Limits that leave a key out do not hide the leaf that holds it.
TEST(NumberTree, FindsTheKeyInALeafAfterOneThatOnlyComesClose) {
  const struct {
    std::string_view tree;
    int32_t key;
    int32_t found;
    std::string_view value;
  } cases[] = {
      {"<</Kids [<</Nums [0 /a]>> <</Nums [1 /b]>>]>>", 1, 1, "b"},
      {"<</Kids [<</Limits [0 5] /Nums [0 /a]>> <</Limits [1 1] /Nums [1 /b]>>]>>", 1, 1, "b"},
      {"<</Kids [<</Nums [0 /a 4 /b]>> <</Nums [1 /c]>>]>>", 3, 1, "c"},
      {"<</Nums [1 /b 0 /a]>>", 1, 1, "b"},
      {"<</Nums [-5 /a 1 /b]>>", -5, -5, "a"},
      {"<</Nums [0 /a 0 /b 1 /c]>>", 0, 0, "b"},
      {"<</Nums [0 /a 1 /b 7]>>", 9, 1, "b"},
      {"<</Kids [<</Nums [0 /a]>> <</Nums [1 /b]>>]>>", -1, 0, ""},
      // Limits that leave out the keys below them.
      {"<</Kids [<</Limits [5 9] /Nums [0 /a]>>]>>", 0, 0, "a"},
      {"<</Kids [<</Limits [3 4] /Kids [<</Limits [0 0] /Nums [0 /a]>>]>>]>>", 0, 0, "a"},
      {"<</Kids [<</Limits [0 0] /Nums [0 /a]>> <</Limits [5 9] /Nums [5 /b]>>]>>", 3, 0, "a"},
      {"<</Kids [<</Limits [0 0] /Nums [0 /a]>> <</Limits [5 9] /Nums [5 /b]>>]>>", 7, 5, "b"},
      {"<</Kids [<</Limits [1 1] /Nums [1 /a]>>]>>", 0, 0, ""},
      // A key that is no integer is no number of the tree (ISO 32000-1, 7.9.7).
      {"<</Nums [(0) /a]>>", 0, 0, ""},
      {"<</Nums [0.0 /a]>>", 0, 0, ""},
      {"<</Nums [0 /a (1) /b]>>", 1, 0, "a"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::string(test.tree) + " " + std::to_string(test.key));
    const CNumberTreeEntry entry = FindInNumberTree(ParseValue(test.tree), test.key);
    if (test.value.empty()) {
      EXPECT_FALSE(entry.value);
      continue;
    }
    EXPECT_EQ(entry.key, test.found);
    EXPECT_EQ(entry.value.GetName(), test.value);
  }
}

// What the search finds for exactly the key, as a ParentTree is read.
CObjectPtr SearchExactly(const CObjectPtr& tree, int32_t key) {
  const CNumberTreeEntry entry = FindInNumberTree(tree, key);
  return entry.key == key ? entry.value : CObjectPtr();
}

// Whatever the shape of the tree, its index finds for each key what the search finds for exactly that key: the first
// leaf that holds the key with a value, the last of its equal keys, and leaves that Limits leave out only when no
// other leaf holds the key.
TEST(NumberTree, AnIndexFindsEachKeyAsTheSearchDoes) {
  constexpr std::string_view kTrees[] = {
      "<</Kids [<</Nums [0 /a]>> <</Nums [1 /b]>>]>>",
      "<</Kids [<</Nums [0 /a 4 /b]>> <</Nums [1 /c 4 /d]>>]>>",
      "<</Nums [1 /b 0 /a 3 /c 2 /d 1 /e]>>",
      "<</Nums [-5 /a 1 /b 2147483647 /c -2147483648 /d]>>",
      "<</Nums [0 /a 1 /b 7]>>",
      "<</Nums [(0) /a 0.0 /b 1 /c (1) /d]>>",
      // A key whose value is null is passed over, so another leaf may answer it.
      "<</Nums [0 /a 0 null 1 null 1 /b 2 null 1 /c]>>",
      "<</Kids [<</Nums [1 null 2 /a]>> <</Nums [1 /b 2 /c]>>]>>",
      "<</Kids [<</Nums [1 /a 1 null]>> <</Nums [1 /b]>>]>>",
      // Limits that leave out the keys below them, on leaves and on the nodes above them.
      "<</Kids [<</Limits [5 9] /Nums [0 /a 5 /b]>> <</Nums [0 /c 5 /d]>>]>>",
      "<</Kids [<</Limits [5 9] /Nums [0 /a]>> <</Limits [6 6] /Nums [0 /b]>>]>>",
      "<</Kids [<</Limits [5 9] /Nums [0 /a]>> <</Nums [0 null]>>]>>",
      "<</Kids [<</Limits [0 3] /Kids [<</Limits [2 9] /Nums [1 /a 2 /b 5 /c]>>]>> <</Nums [1 /d 2 /e 5 /f]>>]>>",
      "<</Kids [<</Limits [3 4] /Kids [<</Limits [0 0] /Nums [0 /a]>>]>> <</Limits [0 0] /Nums [0 /b]>>]>>",
      "<</Limits [1 1] /Nums [0 /a 1 /b]>>",
      "<</Kids [<</Limits [0] /Nums [0 /a]>> <</Limits [(a) 1.5] /Nums [1 /b 2 /c]>>]>>",
      // Nodes of other kinds, and a node with both entries.
      "<</Nums 5 /Kids [<</Nums [0 /a]>>]>>",
      "<</Kids <</Nums [0 /a]>> >>",
      "<</Kids [5 null [0 /a] <</Nums [0 /b]>>]>>",
      "<</Nums [0 /a] /Kids [<</Nums [1 /b]>>]>>",
      "<<>>",
      "[0 /a]",
      "null",
  };
  for (const std::string_view text : kTrees) {
    const CObjectPtr tree = ParseValue(text);
    const CNumberTreeIndex index(tree);
    for (int32_t key : {-2147483647 - 1, -5, -1, 0, 1, 2, 3, 4, 5, 6, 7, 9, 2147483647}) {
      SCOPED_TRACE(std::string(text) + " " + std::to_string(key));
      EXPECT_TRUE(index.Find(key) == SearchExactly(tree, key));
    }
  }
  EXPECT_EQ(CNumberTreeIndex(ParseValue(kTrees[9])).Find(0).GetName(), "c");
  EXPECT_EQ(CNumberTreeIndex(ParseValue(kTrees[10])).Find(0).GetName(), "a");
  EXPECT_EQ(CNumberTreeIndex(ParseValue(kTrees[7])).Find(1).GetName(), "b");
}

// A node that two kids arrays share, or that is its own kid, is reached first through another node for one key than
// for another; no single order of the leaves serves every key, and each key is answered by the search itself.
TEST(NumberTree, AnIndexOfATreeThatSharesANodeFindsWhatTheSearchFinds) {
  COutput output;
  const CObjectPtr shared = output.file.CreateIndirectObject(ParseValue("<</Nums [0 /a 1 /b]>>"));
  const CObjectPtr excluded = MakeDictionary({{"Limits", ParseValue("[5 5]")}, {"Kids", MakeArray({shared})}});
  const CObjectPtr other = ParseValue("<</Nums [0 /c 2 /d]>>");
  const CObjectPtr looping = output.file.CreateIndirectObject(MakeDictionary({}));
  looping.AddEntry("Kids", MakeArray({looping, other, shared}));
  const CObjectPtr kTrees[] = {
      MakeDictionary({{"Kids", MakeArray({excluded, MakeDictionary({{"Kids", MakeArray({shared, other})}})})}}),
      MakeDictionary({{"Kids", MakeArray({shared, shared})}}),
      looping,
  };
  for (const CObjectPtr& tree : kTrees) {
    const CNumberTreeIndex index(tree);
    for (int32_t key : {-1, 0, 1, 2, 3, 5}) {
      SCOPED_TRACE(key);
      EXPECT_TRUE(index.Find(key) == SearchExactly(tree, key));
    }
  }
  EXPECT_EQ(CNumberTreeIndex(kTrees[0]).Find(0).GetName(), "a");
}

// An array that counts the reads of its elements.
class CCountedArray final : public CArrayObject {
 public:
  CCountedArray(std::vector<CObjectPtr> elements, int& reads) : CArrayObject(std::move(elements)), m_reads(reads) {}
  CObjectPtr operator[](int index) override {
    ++m_reads;
    return CArrayObject::operator[](index);
  }
  using CArrayObject::operator[];

 private:
  int& m_reads;
};

// Looking every key of a tree up reads each entry of the tree a few times in all, whether the tree is one long leaf,
// a few long leaves, or many short ones under nodes with or without Limits: not once for each key.
TEST(NumberTree, AnIndexReadsTheTreeOnceForAllKeys) {
  constexpr int kKeys = 4096;
  const struct {
    const char* shape;
    int keysPerLeaf;
    int kidsPerNode;
    bool hasLimits;
  } shapes[] = {
      {"one leaf", kKeys, 1, false},
      {"few long leaves", kKeys / 4, 4, true},
      {"few long leaves", kKeys / 4, 4, false},
      {"deep tree", 16, 4, true},
      {"deep tree", 16, 4, false},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(std::string(shape.shape) + (shape.hasLimits ? " with Limits" : ""));
    int reads = 0;
    const auto withLimits = [&](CObjectPtr node, int lower, int upper) {
      if (shape.hasLimits) node.AddEntry("Limits", MakeArray({MakeInteger(lower), MakeInteger(upper)}));
      return node;
    };
    std::vector<std::pair<CObjectPtr, int>> level;  // Each node, with the number of keys below it.
    for (int first = 0; first < kKeys; first += shape.keysPerLeaf) {
      std::vector<CObjectPtr> numbers;
      // The keys of a leaf stand in reverse order, so that the search cannot stop early.
      for (int key = first + shape.keysPerLeaf - 1; key >= first; --key) {
        numbers.push_back(MakeInteger(key));
        numbers.push_back(MakeInteger(key * 10));
      }
      const CObjectPtr leaf = MakeDictionary({{"Nums", ZEB::MakeObject<CCountedArray>(std::move(numbers), reads)}});
      level.emplace_back(withLimits(leaf, first, first + shape.keysPerLeaf - 1), shape.keysPerLeaf);
    }
    int nodes = static_cast<int>(level.size());
    while (level.size() > 1) {
      std::vector<std::pair<CObjectPtr, int>> above;
      for (size_t first = 0, lower = 0; first < level.size(); first += shape.kidsPerNode) {
        std::vector<CObjectPtr> kids;
        int count = 0;
        for (size_t i = first; i < level.size() && i < first + shape.kidsPerNode; ++i) {
          kids.push_back(level[i].first);
          count += level[i].second;
        }
        const CObjectPtr node = MakeDictionary({{"Kids", ZEB::MakeObject<CCountedArray>(std::move(kids), reads)}});
        above.emplace_back(withLimits(node, static_cast<int>(lower), static_cast<int>(lower) + count - 1), count);
        lower += count;
      }
      nodes += static_cast<int>(above.size());
      level = std::move(above);
    }
    const CObjectPtr root = level.front().first;
    root.DeleteEntry("Limits");

    const CNumberTreeIndex index(root);
    int found = 0;
    for (int key = -1; key <= kKeys; ++key) found += index.Find(key).GetIntegerValue(-1) == key * 10 ? 1 : 0;
    EXPECT_EQ(found, kKeys);
    EXPECT_LE(reads, 3 * (2 * kKeys + nodes));
  }
}

TEST(Walks, EndInCycles) {
  COutput output;
  const CObjectPtr node = output.file.CreateIndirectObject();
  node.AddEntry("Kids", MakeArray({node, node}));
  node.AddEntry("Parent", node);
  EXPECT_FALSE(FindInNameTree(node, "a"));
  EXPECT_EQ(GetInheritedFieldValue(node, "Q", ParseValue("<</Q 2>>")).GetIntegerValue(), 2);
}

// A field far down a deep tree gets what the nearest ancestor with the key holds, whatever fields were asked before it
// and in whatever order, while the fields of the file keep what they inherit; a loop gives the form's value.
TEST(InheritedFieldValues, AreTheSameWhenKeptForADeepTree) {
  constexpr int kDepth = 300;
  constexpr std::string_view kKeys[] = {"FT", "Ff", "V", "DA", "Q", "MaxLen"};
  COutput output;
  std::vector<CObjectPtr> chain;
  for (int level = 0; level < kDepth; ++level) {
    const CObjectPtr field = output.file.CreateIndirectObject();
    if (level > 0) field.AddEntry("Parent", chain.back());
    if (level == 0) field.AddEntry("FT", MakeName("Tx"));
    if (level % 3 == 0) field.AddEntry("V", MakeInteger(level));
    if (level % 5 == 0) field.AddEntry("DA", MakeInteger(level));
    if (level % 7 == 0 && level > 0) field.AddEntry("Ff", MakeInteger(level));
    if (level == 40) field.AddEntry("Q", MakeInteger(level));
    chain.push_back(field);
  }
  // Kids named by one parent and listed by another inherit from the one they name; a loop below the top of the chain
  // ends each climb with the form's value for a key that no field in the loop holds.
  const CObjectPtr shared = output.file.CreateIndirectObject();
  shared.AddEntry("Parent", chain[200]);
  chain[100].AddEntry("Kids", MakeArray({shared}));
  std::vector<CObjectPtr> loop;
  for (int level = 0; level < 40; ++level) {
    const CObjectPtr field = output.file.CreateIndirectObject();
    if (!loop.empty()) field.AddEntry("Parent", loop.back());
    if (level == 10) field.AddEntry("V", MakeInteger(-1));
    loop.push_back(field);
  }
  loop.front().AddEntry("Parent", loop[30]);
  std::vector<CObjectPtr> fields = chain;
  fields.push_back(shared);
  fields.insert(fields.end(), loop.begin(), loop.end());
  const CObjectPtr form = ParseValue("<</Q 9/MaxLen 4/DA(form)>>");

  const auto expected = [&](const CObjectPtr& field, std::string_view key) {
    return GetInheritedFieldValue(field, key, form, TLoopTrace::Silent);
  };
  EXPECT_EQ(expected(chain[kDepth - 1], "V").GetIntegerValue(), 297);
  EXPECT_EQ(expected(chain[kDepth - 1], "Ff").GetIntegerValue(), 294);
  EXPECT_EQ(expected(chain[kDepth - 1], "Q").GetIntegerValue(), 40);
  EXPECT_EQ(expected(chain[30], "Q").GetIntegerValue(), 9);
  EXPECT_EQ(expected(shared, "DA").GetIntegerValue(), 200);
  EXPECT_EQ(expected(loop.back(), "V").GetIntegerValue(), -1);
  EXPECT_EQ(expected(loop.back(), "DA").GetStringValue(), "form");

  std::unordered_map<CObjectPtr, std::vector<CObjectPtr>> unkept;
  for (const CObjectPtr& field : fields) {
    for (const std::string_view key : kKeys) unkept[field].push_back(expected(field, key));
  }
  std::vector<CObjectPtr> bottomUp(fields.rbegin(), fields.rend());
  std::vector<CObjectPtr> mixed = fields;
  for (size_t i = 0; i < mixed.size(); ++i) std::swap(mixed[i], mixed[i * 7919 % mixed.size()]);
  for (const std::vector<CObjectPtr>* order : {&fields, &bottomUp, &mixed}) {
    const CInheritedFieldValues kept(&output.file);
    for (const CObjectPtr& field : *order) {
      for (size_t key = 0; key < std::size(kKeys); ++key) {
        ASSERT_EQ(GetInheritedFieldValue(field, kKeys[key], form, TLoopTrace::Silent), unkept[field][key])
            << kKeys[key] << " of " << field.GetObjNumber();
      }
    }
  }
}

// Each lookup whose climb ends in a loop traces it once, also where a lookup before it, quiet or not, kept what the
// fields of the loop inherit; a key that a field of the loop holds is found without a trace.
TEST(InheritedFieldValues, TraceEachClimbThatEndsInALoop) {
  COutput output;
  std::vector<CObjectPtr> chain;
  for (int level = 0; level < 40; ++level) {
    chain.push_back(output.file.CreateIndirectObject());
    if (level > 0) chain.back().AddEntry("Parent", chain[level - 1]);
  }
  chain[0].AddEntry("Parent", chain[9]);
  chain[3].AddEntry("Q", MakeInteger(1));
  const auto loopTraces = [](const std::string& trace) {
    int count = 0;
    for (size_t at = trace.find("Loop in form field hierarchy detected."); at != std::string::npos;
         at = trace.find("Loop in form field hierarchy detected.", at + 1)) {
      ++count;
    }
    return count;
  };

  const CTraceCapture trace;
  const CInheritedFieldValues kept(&output.file);
  EXPECT_FALSE(GetInheritedFieldValue(chain[39], "V", {}, TLoopTrace::Silent));
  EXPECT_EQ(loopTraces(trace.Read()), 0);
  EXPECT_EQ(GetInheritedFieldValue(chain[39], "V", ParseValue("<</V 2>>")).GetIntegerValue(), 2);
  EXPECT_FALSE(GetInheritedFieldValue(chain[38], "V"));
  EXPECT_FALSE(GetInheritedFieldValue(chain[37], "V"));
  EXPECT_EQ(GetInheritedFieldValue(chain[39], "Q").GetIntegerValue(), 1);
  EXPECT_EQ(GetInheritedFieldValue(chain[38], "Q").GetIntegerValue(), 1);
  EXPECT_EQ(loopTraces(trace.Read()), 3);
}

TEST(ErrorRecorder, CountsEqualFindings) {
  CErrorCollector handler;
  CErrorRecorder recorder(&handler);
  recorder.Attach();
  recorder.Attach();
  handler.ReportError(CError(PDF_E_XREF, 1, {{kPageNumberProperty, 2}}));
  handler.ReportError(CError(PDF_E_XREF, 2, {{kPageNumberProperty, 1}}));
  handler.ReportError(CError(PDF_E_XREF, 3, {{kPageNumberProperty, 2}, {kContextDescriptionProperty, "font"}}));
  recorder.Detach();
  handler.ReportError(PDF_E_ROOT);
  EXPECT_EQ(handler.Codes(), Codes{PDF_E_ROOT});

  ASSERT_EQ(recorder.GetCount(), 2);
  EXPECT_EQ(recorder.GetRecord(0)->pageNumber, 1);
  recorder.SetSortOrder(CErrorRecorder::SortOrder::ByArrival);
  EXPECT_EQ(recorder.GetRecord(0)->count, 2);
  EXPECT_EQ(recorder.GetRecord(0)->objectNumber, 3);

  CErrorRecorder all(&handler);
  all.OnError(CError(PDF_E_ROOT));
  all.AppendFrom(recorder);
  EXPECT_EQ(all.GetRecord(2)->arrivalIndex, 2);
  EXPECT_EQ(recorder.GetCount(), 0);
}

}  // namespace
}  // namespace PDF
