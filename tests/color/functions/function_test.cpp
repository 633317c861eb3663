// SPDX-License-Identifier: Apache-2.0
#include "color/functions/function.h"

#include "color/color_fixture.h"

namespace PDF {
namespace {

using namespace Support;
using testing::ElementsAre;

std::string Numbers(int count) {
  std::string text = "[";
  for (int i = 0; i < count; ++i) text += i % 2 ? " 1" : " 0";
  return text + "]";
}

class Function : public CColorFixture {
 protected:
  std::unique_ptr<CFunction> Create(const std::string& text) { return CFunction::Create(Parse(text)); }

  void ExpectValues(const std::string& text, const DOC::CColor& inputs, const std::vector<double>& expected) {
    const auto function = Create(text);
    ASSERT_TRUE(function) << text;
    const DOC::CColor outputs = function->Evaluate(inputs);
    EXPECT_THAT(outputs.GetComponents(), testing::Pointwise(testing::DoubleNear(1e-9), expected)) << text;
  }

  std::string Sampled(const std::string& entries, std::string_view data = {}) {
    return m_pdf.AddStream("/FunctionType 0" + entries, data);
  }
};

TEST_F(Function, InterpolatesSamples) {
  const std::string unit = "/Domain[0 1]/Range[0 1]";
  ExpectValues(Sampled(unit + "/Size[2]", {"\x00\xFF", 2}), {0.5}, {0.5});
  ExpectValues(Sampled(unit + "/Size[2]/Encode[1 0]/Decode[0 4]", {"\x00\xFF", 2}), {0.9}, {0.4});
  ExpectValues(Sampled("/Domain[0 3]/Range[0 15]/Size[4]/BitsPerSample 4", "\x12\x34"), {2}, {3});
  ExpectValues(Sampled("/Domain[0 1]/Range[0 4095]/Size[2]/BitsPerSample 12", "\x12\x34\x56"), {7}, {0x456});
  ExpectValues(Sampled(unit + "/Size[1]/BitsPerSample 32", {"\x80\0\0\0", 4}), {0}, {0.5});
  ExpectValues(Sampled(unit + "/Size[9]", "\x01"), {1}, {1});
  // A domain without width maps onto no point of the grid: clamping that takes the last one.
  ExpectValues(Sampled("/Domain[1 1]/Range[0 255]/Size[2]", "\x07\x09"), {1}, {9});
  // The first input varies fastest, and the outputs of a point lie together.
  const std::string grid = Sampled("/Domain[0 1 0 1]/Range[0 255 0 255]/Size[2 2]", "\x0A\x01\x14\x02\x1E\x03\x50\x04");
  ExpectValues(grid, {1, 0}, {20, 2});
  ExpectValues(grid, {0.5, 0.25}, {25, 2});
  // As many inputs as a colour has components: the last of 32 varies slowest, the first fastest.
  std::string sizes = "/Size[2 ";
  for (int i = 1; i < 31; ++i) sizes += "1 ";
  DOC::CColor inputs(std::vector<double>(32, 0.0));
  inputs[31] = 0.5;
  ExpectValues(Sampled("/Domain" + Numbers(64) + "/Range[0 255]" + sizes + "2]", "\x0A\x14\x1E\x28"), inputs, {20});
}

TEST_F(Function, ExponentialStitchingCalculatorAndArray) {
  ExpectValues("<</N 1/Domain[0 1]/C0[0 0 0]/C1[1 1 1]>>", {1.5}, {1, 1, 1});
  ExpectValues("<</FunctionType 2/N 2/Domain[0 1]/Range[0 1 0 0.3]/C0[1 0]/C1[0 2]>>", {0.5}, {0.75, 0.3});

  const std::string parts = "/Domain[0 1]/Functions[<</N 1/C1[10]>> <</N 1/C0[100]/C1[200]>>]/Encode[0 1 1 0]";
  ExpectValues("<<" + parts + "/Bounds[0.5]>>", {0.25}, {5});
  ExpectValues("<<" + parts + "/Bounds[0.5 0.7]>>", {0.5}, {200});
  ExpectValues("<<" + parts + "/Bounds[0.5]>>", {1}, {100});
  // An interval without width hands its function an input that its own domain clamps to the upper end.
  const std::string bounded =
      "/Domain[0 1]/Functions[<</N 1/Domain[0 1]/C1[10]>> <</N 1/Domain[0 1]/C0[100]/C1[200]>>]";
  ExpectValues("<<" + bounded + "/Bounds[1]/Encode[0 1 0 1]>>", {1}, {200});
  ExpectValues("<<" + bounded + "/Bounds[1]/Encode[0 1 1 0]>>", {1}, {200});

  const std::string calculator = m_pdf.AddStream("/Domain[0 1 0 1]/Range[0 1 -1 0]", "{ 2 copy add 3 1 roll sub }");
  ExpectValues(calculator, {0.75, 9}, {1, -0.25});
  const std::string doubler = m_pdf.AddStream("/FunctionType 4/Domain[0 1]/Range[0 2]", "{ 2 mul }");
  ExpectValues("[<</N 2>> " + doubler + "]", {0.5}, {0.25, 1});
}

TEST_F(Function, EvaluatesRowsOfSamples) {
  const std::vector<double> unit = {0, 1, 0, 1}, wide = {0, 4, 0, 4};
  TBytes output(6);
  const auto ramp = Create("<</N 1/C0[-1 1]/C1[2 0]>>");
  ASSERT_TRUE(ramp->EvaluateSamples(TBytes{0, 128, 255}, unit, output, unit, 3));
  EXPECT_THAT(output, SamplesNear({0, 255, 129, 127, 255, 0}, 1));
  ASSERT_TRUE(ramp->EvaluateSamples(TBytes{0, 0, 255}, unit, output, wide, 3));
  EXPECT_THAT(output, ElementsAre(0, 63, 0, 63, 127, 0));
  EXPECT_FALSE(ramp->EvaluateSamples(TBytes{0}, unit, output, std::span(unit).first(2), 1));
  EXPECT_FALSE(ramp->EvaluateSamples(TBytes(4), unit, output, unit, 4));

  const auto swap = Create(m_pdf.AddStream("/Domain[0 1 0 1]/Range[0 1 0 1]", "{ exch }"));
  ASSERT_TRUE(swap->EvaluateSamples(TBytes{10, 20, 10, 20, 10, 30}, unit, output, unit, 3));
  EXPECT_THAT(output, ElementsAre(20, 10, 20, 10, 30, 10));

  // A pixel holds a byte for each input, also for an array: its elements take the same two inputs.
  const std::string first = m_pdf.AddStream("/Domain[0 1 0 1]/Range[0 1]", "{ pop }");
  const std::string second = m_pdf.AddStream("/Domain[0 1 0 1]/Range[0 1]", "{ exch pop }");
  const auto pair = Create("[" + first + " " + second + "]");
  ASSERT_TRUE(pair && pair->EvaluateSamples(TBytes{10, 20, 30, 40, 50, 60}, unit, output, unit, 3));
  EXPECT_THAT(output, ElementsAre(10, 20, 30, 40, 50, 60));
}

TEST_F(Function, RefusesWhatCannotBeEvaluated) {
  const auto stitch = [](const std::string& functions) {
    return "<</FunctionType 3/Domain[0 1]/Bounds[0.5]/Encode[0 1 0 1]/Functions[" + functions + "]>>";
  };
  const std::string cycle = m_pdf.Reserve();
  m_pdf.Set(cycle, stitch(cycle + ' ' + cycle));
  std::string doubling = m_pdf.Add("<</N 1>>");
  for (int i = 0; i < 30; ++i) doubling = m_pdf.Add(stitch(doubling + ' ' + doubling));

  const std::string kObjects[] = {
      "null",
      "<</N 1.0>>",
      "<</FunctionType 1>>",
      "<</N 1/Domain" + Numbers(66) + ">>",
      "<</N 1/C0" + Numbers(33) + ">>",
      "[<</N 1>> 5]",
      "[<</N 1>> <</N 1/Domain[0 1 0 1]>>]",
      cycle,
      doubling,
      stitch(""),
      stitch("<</N 1>> null"),
      stitch("<</N 1>> <</N 1/C0[0 0]>>"),
      stitch("<</N 1>> <</N 1>> <</N 1>>"),
      "<</FunctionType 3/Functions[<</N 1>>]>>",
      Sampled("/Size[0]"),
      Sampled("/Size[-2]"),
      Sampled("/Size[2]/BitsPerSample 0"),
      Sampled("/Size[2]/BitsPerSample 64"),
      Sampled("/Size[2]/Decode" + Numbers(66)),
      Sampled("/Domain[0 1 0 1]/Size[2]"),
      Sampled("/Domain[0 1 0 1 0 1]/Size[65536 65536 2147483647]"),
  };
  for (const std::string& text : kObjects) EXPECT_FALSE(Create(text)) << text;
  EXPECT_EQ(Create("<</N 1/Domain" + Numbers(64) + ">>")->GetInputCount(), 32);
}

// The checks that run at each use of a function build it without its samples: it has the counts and refusals of the
// whole function, and its samples read as missing.
TEST_F(Function, MadeWithoutSamplesHasTheCountsOfTheWholeFunction) {
  const std::string grid = Sampled("/Domain[0 1 0 1]/Range[0 1 0 1 0 1]/Size[2 2]", std::string(12, '\0'));
  const std::string stitching = "<</FunctionType 3/Domain[0 1]/Bounds[0.5]/Encode[0 1 0 1]/Functions[" +
                                Sampled("/Domain[0 1]/Range[0 1 0 1]/Size[2]", std::string(4, '\0')) +
                                "<</N 1/C0[0 0]/C1[1 1]>>]>>";
  for (const auto& [text, inputs, outputs] : {std::tuple{grid, 2, 3}, {stitching, 1, 2}}) {
    const auto whole = Create(text);
    const auto counted = CFunction::CreateWithoutSamples(Parse(text));
    ASSERT_TRUE(whole && counted) << text;
    EXPECT_EQ(counted->GetInputCount(), inputs) << text;
    EXPECT_EQ(counted->GetOutputCount(), outputs) << text;
    EXPECT_EQ(whole->GetOutputCount(), outputs) << text;
  }
  EXPECT_THAT(Create(grid)->Evaluate({0, 0}).GetComponents(), ElementsAre(0, 0, 0));
  EXPECT_THAT(CFunction::CreateWithoutSamples(Parse(grid))->Evaluate({0, 0}).GetComponents(), ElementsAre(1, 1, 1));
  EXPECT_FALSE(CFunction::CreateWithoutSamples(Parse(Sampled("/Domain[0 1 0 1]/Size[2]"))));
}

// Each level a function of its own, as in the files that nest them deepest.
TEST_F(Function, StitchingFunctionsNestSixtyFourLevelsDeep) {
  const auto chain = [this](int depth) {
    std::string function = m_pdf.Add("<</N 1/C0[1 0 0]/C1[0 0 1]>>");
    for (int i = 1; i < depth; ++i) {
      function = m_pdf.Add("<</FunctionType 3/Domain[0 1]/Bounds[]/Encode[0 1]/Functions[" + function + "]>>");
    }
    return function;
  };
  // An array of functions is a level of its own.
  const std::tuple<int, bool, bool> kDepths[] = {
      {33, true, true}, {64, true, false}, {65, false, false}, {300, false, false}};
  for (const auto& [depth, isRead, isReadInArray] : kDepths) {
    const std::string reference = chain(depth);
    const CObjectPtr function = Parse(reference);
    const auto made = CFunction::Create(function);
    EXPECT_EQ(bool(made), isRead) << depth;
    if (made) {
      EXPECT_THAT(made->Evaluate({1}).GetComponents(), ElementsAre(0, 0, 1)) << depth;
    }
    EXPECT_EQ(CFunction::IsBeyondReadLimits(function), !isRead) << depth;
    EXPECT_EQ(CFunction::IsBeyondReadLimits(Parse("[<</N 1>> " + reference + "]")), !isReadInArray) << depth;
  }
  const std::string cycle = m_pdf.Reserve();
  m_pdf.Set(cycle, "<</FunctionType 3/Domain[0 1]/Bounds[]/Encode[0 1]/Functions[" + cycle + "]>>");
  EXPECT_TRUE(CFunction::IsBeyondReadLimits(Parse(cycle)));
}

// A part listed twice counts twice: a function whose every level lists the one below twice is read while it is made of
// no more than 65,536 functions.
TEST_F(Function, StitchingFunctionsAreCountedAsOftenAsTheyAreListed) {
  for (const auto& [depth, isRead] : {std::pair{16, true}, {17, false}}) {
    std::string function = m_pdf.Add("<</N 1/C0[1 0 0]/C1[0 0 1]>>");
    for (int i = 1; i < depth; ++i) {
      function = m_pdf.Add("<</FunctionType 3/Domain[0 1]/Bounds[0.5]/Encode[0 1 0 1]/Functions[" + function + " " +
                           function + "]>>");
    }
    EXPECT_EQ(bool(CFunction::Create(Parse(function))), isRead) << depth;
    EXPECT_EQ(CFunction::IsBeyondReadLimits(Parse(function)), !isRead) << depth;
  }
}

// The tables of the sampled functions that a function is made of hold at most 2 to the 26th samples in all, each entry
// counting as many as it has outputs.
TEST_F(Function, SampledTablesAreBeyondWhatIsReadPastTheMostSamples) {
  for (const auto& [size, isRead] : {std::pair{"33554432", true}, {"33554433", false}}) {
    const std::string sampled =
        m_pdf.AddStream("/FunctionType 0/Domain[0 1]/Range[0 1 0 1]/BitsPerSample 8/Size[" + std::string(size) + "]",
                        std::string(4, '\x80'));
    const std::string twice = m_pdf.Add("<</FunctionType 3/Domain[0 1]/Bounds[0.5]/Encode[0 1 0 1]/Functions[" +
                                        sampled + " " + sampled + "]>>");
    EXPECT_EQ(bool(CFunction::Create(Parse(sampled))), isRead) << size;
    EXPECT_EQ(CFunction::IsBeyondReadLimits(Parse(sampled)), !isRead) << size;
    EXPECT_FALSE(CFunction::Create(Parse(twice))) << size;
    EXPECT_TRUE(CFunction::IsBeyondReadLimits(Parse(twice))) << size;
  }
}

}  // namespace
}  // namespace PDF
