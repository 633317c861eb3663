// SPDX-License-Identifier: Apache-2.0
#include <string>
#include <thread>
#include <vector>

#include "api/c/interface_fixture.h"
#include "support/files.h"
#include "support/judges.h"
#include "support/memory_conversion.h"
#include "support/stable_bytes.h"

namespace API {
namespace {

constexpr int kThreads = 8;

struct CJob {
  std::string input;
  uint32_t compliance;
  // Not where the output holds a converted PDF, with dates of its own inside compressed data.
  bool comparesOutput = true;
};

// What a conversion gave, its output with the volatile parts masked.
Support::CMemoryConversion Convert(TQuarnelConverter* converter, const CJob& job) {
  QuarnelSetCompliance(converter, job.compliance);
  Support::CMemoryConversion result = Support::ConvertToMemory(converter, job.input);
  result.output = Support::MaskVolatileObjects(result.output);
  return result;
}

// Annotations without appearances, which are made with resources of new names.
Support::CPdfBuilder Annotated() {
  Support::CPdfBuilder pdf;
  pdf.AddPage("0 0 5 5 re f", {},
              "/Annots[<</Type/Annot/Subtype/FreeText/Rect[10 10 190 60]/Contents(Note)/DA(/Helv 12 Tf 0 0 1 rg)"
              "/CA 0.5>><</Type/Annot/Subtype/Square/Rect[40 40 90 90]/C[1 0 0]/CA 0.5>>]");
  return pdf;
}

// Inputs that take different paths through the library: fonts to embed, an image, annotations, an action to remove,
// transparency that PDF/A-1 forbids, and a real manual.
std::vector<CJob> MakeJobs() {
  const std::string helvetica = "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>";
  std::vector<CJob> jobs;
  const auto add = [&](const Support::CPdfBuilder& pdf, uint32_t compliance) {
    jobs.push_back({pdf.Build(), compliance});
  };

  Support::CPdfBuilder letter;
  letter.AddPage("BT /F 12 Tf 20 150 Td (Dear reader) Tj ET", helvetica);
  add(letter, ePDFA1b);
  add(letter, ePDFA2u);

  Support::CPdfBuilder serif;
  serif.AddPage("BT /F 9 Tf 20 100 Td (Yours faithfully) Tj ET",
                "/Font<</F<</Type/Font/Subtype/TrueType/BaseFont/Times-Roman/Encoding/WinAnsiEncoding>>>>");
  add(serif, ePDFA3b);

  Support::CPdfBuilder image;
  const std::string samples = image.AddStream(
      "/Type/XObject/Subtype/Image/Width 2/Height 2/ColorSpace/DeviceRGB"
      "/BitsPerComponent 8",
      std::string("\xFF\0\0\0\xFF\0\0\0\xFF\xFF\xFF\xFF", 12));
  image.AddPage("q 100 0 0 100 50 50 cm /I Do Q", "/XObject<</I " + samples + ">>");
  add(image, ePDFA2b);

  add(Annotated(), ePDFA2b);

  Support::CPdfBuilder scripted = letter;
  scripted.AddToCatalog("/OpenAction<</S/JavaScript/JS(app.alert(1))>>");
  // The analyses of input and output both read this profile, and threads share what profiles are found readable.
  const std::string profile = scripted.AddStream("/N 3", Support::ReadFile("/usr/share/color/icc/colord/sRGB.icc"));
  const std::string picture = scripted.AddStream(
      "/Type/XObject/Subtype/Image/Width 2/Height 2/ColorSpace[/ICCBased " + profile + "]/BitsPerComponent 8",
      std::string(12, '\x80'));
  scripted.AddPage("q 100 0 0 100 50 50 cm /I Do Q", "/XObject<</I " + picture + ">>");
  add(scripted, ePDFA2b);

  Support::CPdfBuilder transparent;
  transparent.AddPage("/G gs 1 0 0 rg 10 10 100 100 re f", "/ExtGState<</G<</CA 0.5/ca 0.5>>>>");
  add(transparent, ePDFA1b);

  jobs.push_back({Support::MimeInfoManual(), ePDFA2b});
  return jobs;
}

// Fonts that are not embedded, which the installed fonts, the font-name mapping, the predefined CMaps and the standard
// fonts of the process replace; a form field whose appearance takes an installed font; a field tree deep enough that
// the lookups of inherited entries keep what its fields inherit; and an embedded PDF that a conversion of its own
// converts.
std::vector<CJob> MakeSharingJobs() {
  std::vector<CJob> jobs;
  const auto addFont = [&](const std::string& font, const std::string& text, uint32_t compliance) {
    Support::CPdfBuilder pdf;
    pdf.AddPage("BT /F 12 Tf 20 150 Td " + text + " Tj ET", "/Font<</F" + font + ">>");
    jobs.push_back({pdf.Build(), compliance});
  };
  const std::string descriptor =
      "/FontDescriptor<</Type/FontDescriptor/FontName/Sample/FontBBox[0 -300 600 900]/ItalicAngle 0/Ascent 900"
      "/Descent -300/CapHeight 700/StemV 80/Flags ";
  const auto japanese = [&](const std::string& cmap, const std::string& name) {
    return "<</Type/Font/Subtype/Type0/BaseFont/" + name + "/Encoding/" + cmap +
           "/DescendantFonts[<</Type/Font/Subtype/CIDFontType0/BaseFont/" + name +
           "/CIDSystemInfo<</Registry(Adobe)/Ordering(Japan1)/Supplement 2>>" + descriptor + "4>>>>]>>";
  };
  addFont(japanese("90ms-RKSJ-H", "Ryumin-Light"), "<93FA967B41>", ePDFA2b);
  addFont(japanese("UniJIS-UTF16-H", "KozMinPr6N-Regular"), "<65E5672C>", ePDFA1b);
  addFont("<</Type/Font/Subtype/TrueType/BaseFont/Verdana,Bold/Encoding/WinAnsiEncoding" + descriptor + "262176>>>>",
          "(Dear reader)", ePDFA2u);
  addFont("<</Type/Font/Subtype/Type1/BaseFont/Symbol>>", "(abg)", ePDFA3b);

  Support::CPdfBuilder form;
  const std::string field = form.Add(
      "<</Type/Annot/Subtype/Widget/FT/Tx/T(name)/V(Jane Doe)/F 4/Rect[20 20 180 40]"
      "/DA(/Helv 10 Tf 0 g)>>");
  form.AddPage({}, {}, "/Annots[" + field + "]");
  form.AddToCatalog("/AcroForm<</Fields[" + field +
                    "]/DR<</Font<</Helv<</Type/Font/Subtype/Type1"
                    "/BaseFont/Helvetica>>>>>>/DA(/Helv 0 Tf 0 g)>>");
  jobs.push_back({form.Build(), ePDFA2b});

  constexpr int kLevels = 40;
  Support::CPdfBuilder deepForm;
  std::vector<std::string> fields(kLevels);
  for (std::string& field : fields) field = deepForm.Reserve();
  std::string annots;
  for (int level = 0; level < kLevels; ++level) {
    const std::string widget =
        deepForm.Add("<</Type/Annot/Subtype/Widget/F 4/Rect[20 " + std::to_string(20 + level * 18) + " 180 " +
                     std::to_string(36 + level * 18) + "]/Parent " + fields[level] + ">>");
    std::string body = level == 0 ? "<</T(f)/FT/Tx/DA(/Helv 9 Tf 0 g)" : "<</T(f)/Parent " + fields[level - 1];
    if (level % 9 == 0) body += "/V(v" + std::to_string(level) + ")";
    deepForm.Set(fields[level],
                 body + "/Kids[" + widget + (level + 1 < kLevels ? " " + fields[level + 1] : "") + "]>>");
    annots += widget + " ";
  }
  deepForm.AddPage({}, {}, "/Annots[" + annots + "]");
  deepForm.AddToCatalog("/AcroForm<</Fields[" + fields.front() +
                        "]/NeedAppearances true/DR<</Font<</Helv<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>>>>>");
  jobs.push_back({deepForm.Build(), ePDFA2b});

  Support::CPdfBuilder carrier;
  Support::CPdfBuilder letter;
  letter.AddPage("BT /F 12 Tf 20 150 Td (Enclosed) Tj ET",
                 "/Font<</F<</Type/Font/Subtype/TrueType/BaseFont/Arial/Encoding/WinAnsiEncoding>>>>");
  const std::string enclosed = carrier.AddStream("/Type/EmbeddedFile/Subtype/application#2Fpdf", letter.Build());
  carrier.AddPage("BT /F 12 Tf 20 150 Td (See the enclosure) Tj ET",
                  "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Times-Roman>>>>");
  carrier.AddToCatalog(
      "/Names<</EmbeddedFiles<</Names[(letter.pdf)<</Type/Filespec/F(letter.pdf)/UF(letter.pdf)"
      "/AFRelationship/Source/EF<</F " +
      enclosed + ">>>>]>>>>");
  jobs.push_back({carrier.Build(), ePDFA3b, false});
  return jobs;
}

// Converts the jobs one after another on one handle, then each on `copies` handles at once, and expects the same
// results.
void ExpectTheResultsOfOneAfterAnother(const std::vector<CJob>& jobs, size_t copies,
                                       void (*configure)(TQuarnelConverter*) = nullptr) {
  const auto create = [configure] {
    TQuarnelConverter* converter = QuarnelCreateObject();
    if (configure) configure(converter);
    return converter;
  };
  std::vector<Support::CMemoryConversion> serial;
  TQuarnelConverter* converter = create();
  for (const CJob& job : jobs) serial.push_back(Convert(converter, job));
  QuarnelDestroyObject(converter);

  std::vector<Support::CMemoryConversion> parallel(jobs.size() * copies);
  {
    std::vector<std::jthread> threads;
    for (size_t i = 0; i < parallel.size(); ++i) {
      threads.emplace_back([&, i] {
        TQuarnelConverter* own = create();
        parallel[i] = Convert(own, jobs[i / copies]);
        QuarnelDestroyObject(own);
      });
    }
  }
  for (size_t i = 0; i < parallel.size(); ++i) {
    Support::CMemoryConversion& alone = serial[i / copies];
    EXPECT_FALSE(alone.output.empty()) << i / copies << alone.log;
    if (!jobs[i / copies].comparesOutput) {
      EXPECT_FALSE(parallel[i].output.empty()) << i / copies << parallel[i].log;
      parallel[i].output = alone.output;
    }
    EXPECT_TRUE(parallel[i] == alone) << i / copies << parallel[i].log;
  }
}

// Each thread converts a different file on a handle of its own, and gets what one handle gets for all of them in turn.
TEST(Threads, EightHandlesAtOnceGiveTheResultsOfOneAfterAnother) {
  QuarnelInitialize();
  const std::vector<CJob> jobs = MakeJobs();
  ASSERT_EQ(jobs.size(), size_t{kThreads});
  ExpectTheResultsOfOneAfterAnother(jobs, 1);
  QuarnelUnInitialize();
}

// Two handles at a time reach each object that the process keeps for all conversions.
TEST(Threads, HandlesThatReachWhatTheProcessSharesAtOnceGiveTheResultsOfOneAfterAnother) {
  QuarnelInitialize();
  ExpectTheResultsOfOneAfterAnother(MakeSharingJobs(), 2, [](TQuarnelConverter* converter) {
    QuarnelSetTryConvertEmbPDF(converter, 1);
    QuarnelSetForceEmbeddingOfCMaps(converter, 1);
    QuarnelSetPostAnalyze(converter, 1);
  });
  QuarnelUnInitialize();
}

// Nothing of one conversion, such as the numbers in the names of new resources, carries over into the next.
TEST(Threads, AHandleGivesEachFileWhatAFreshOneGives) {
  QuarnelInitialize();
  const CJob job{Annotated().Build(), ePDFA2b};
  TQuarnelConverter* used = QuarnelCreateObject();
  const Support::CMemoryConversion first = Convert(used, job);
  ASSERT_TRUE(first.succeeded) << first.log;
  EXPECT_TRUE(Convert(used, job) == first);
  QuarnelDestroyObject(used);
  QuarnelUnInitialize();
}

}  // namespace
}  // namespace API
