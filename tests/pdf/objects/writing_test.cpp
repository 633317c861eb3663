// SPDX-License-Identifier: Apache-2.0
#include <unistd.h>

#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/bytes.h"
#include "base/error.h"
#include "base/format.h"
#include "open_file.h"
#include "pdf/objects/file/xref_table.h"
#include "pdf/objects/signature_placeholders.h"
#include "streams/file_stream.h"
#include "streams/filters/flate.h"
#include "streams/memory_stream.h"
#include "support/command.h"
#include "support/heap.h"
#include "support/judges.h"
#include "support/pdf_builder.h"

namespace PDF {
namespace {

using namespace Support;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

std::string Qpdf(const std::string& options, std::string_view pdf, std::string_view output = "-") {
  const CTempDir folder;
  return OutputOf("qpdf " + options + " " + folder.Write("in.pdf", pdf) + " " + std::string(output));
}

std::string HelloPdf() {
  CPdfBuilder pdf;
  const std::string font = pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
  pdf.AddPage("BT /F 12 Tf 20 100 Td (Hello) Tj ET", "/Font<</F " + font + ">>");
  return pdf.Build();
}

TEST(Writing, LaysOutAFileExactly) {
  COutput output;
  const CObjectPtr root = output.file.CreateIndirectObject();
  output.file.CreateIndirectObject();
  const CObjectPtr stream = output.file.CreateIndirectObject();
  stream.Encode(Bytes("Hi"), "ASCIIHexDecode");
  root.AddEntry("Data", stream);
  output.file.SetRoot(root);
  EXPECT_TRUE(root.Flush());
  EXPECT_EQ(Decoded(root["Data"]), "Hi");
  const std::string secondId = stoa(output.file.GetFileID()[1]);
  EXPECT_TRUE(output.file.Save());
  EXPECT_EQ(output.Close(),
            "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"
            "3 0 obj\n<<\n/Filter /ASCIIHexDecode\n/Length 4 0 R\n>>\nstream\n4869>\nendstream\nendobj\n"
            "4 0 obj\n5\nendobj\n"
            "1 0 obj\n<<\n/Data 3 0 R\n>>\nendobj\n"
            "xref\n0 5\n0000000002 65535 f\r\n0000000114 00000 n\r\n0000000000 00000 f\r\n"
            "0000000015 00000 n\r\n0000000097 00000 n\r\n"
            "trailer\n<<\n/Size 5\n/Root 1 0 R\n/ID [(0123456789abcdef) " +
                secondId + "]\n>>\nstartxref\n147\n%%EOF\n");
}

TEST(Writing, ACopyOfAManualIsTheSameDocument) {
  const std::string manual = LibtasnManual();
  const auto canonical = [](std::string_view pdf) {
    const std::string text = Qpdf("--qdf --no-original-object-ids --object-streams=disable --force-version=1.5", pdf);
    return text.substr(0, text.rfind("trailer"));
  };
  for (const bool useObjectStreams : {false, true}) {
    CInput input(manual);
    const std::string copy = COutput({1, 5}, useObjectStreams).CopyAndClose(input.file);
    EXPECT_THAT(input.errors.Codes(), IsEmpty());
    EXPECT_TRUE(PassesQpdfCheck(copy));
    EXPECT_EQ(copy.find("/ObjStm") != std::string::npos, useObjectStreams);
    EXPECT_TRUE(canonical(copy) == canonical(manual));
  }
}

TEST(Writing, ObjectStreamsNeedVersion15AndMayBeReadAndChangedWhileOpen) {
  CInput input(HelloPdf());
  EXPECT_THAT(COutput({1, 4}, true).CopyAndClose(input.file), HasSubstr("\nxref\n"));

  COutput output({1, 5}, true);
  const CObjectPtr root = output.file.CreateIndirectObject(MakeDictionary(), ObjectStreamGroup::Second);
  const CObjectPtr list = output.file.CreateIndirectObject(ParseValue("[1]"), ObjectStreamGroup::Second);
  root.AddEntry("List", list);
  output.file.SetRoot(root);
  root.Flush();
  list.Add(MakeInteger(2));
  EXPECT_EQ(Syntax(CInput(output.Close()).file.GetRoot()["List"].Resolve()), "[1 2]");
}

// Readers take the members of an object stream as one run from the first offset on: an object that is written again
// leaves no earlier copy among them.
TEST(Writing, AnObjectWrittenAgainLeavesNoEarlierCopyInItsObjectStream) {
  CInput input(HelloPdf());
  COutput output({1, 5}, true);
  CObjectCopier copier(&input.file, &output.file);
  copier.SetObjectStreamGroup(ObjectStreamGroup::First);
  const CObjectPtr font = copier.Copy(input.file.GetRoot()["Pages"]["Kids"][0]["Resources"]["Font"]["F"]);
  ASSERT_TRUE(font.IsIndirect());
  font.Flush();
  font.AddEntry("Name", MakeName("F"));
  font.Flush();
  output.file.SetRoot(copier.Copy(input.file.GetRoot()));
  const std::string pdf = output.Close();
  EXPECT_THAT(ExtractText(pdf), HasSubstr("Hello"));
  EXPECT_EQ(CInput(pdf).file.GetRoot()["Pages"]["Kids"][0]["Resources"]["Font"]["F"]["Name"].GetName(), "F");
}

TEST(Writing, LockedObjectsWaitAndALateVersionGoesIntoTheCatalog) {
  COutput output;
  const CObjectPtr root = output.file.CreateIndirectObject(MakeDictionary());
  output.file.SetRoot(root);
  output.file.CreateIndirectObject(MakeInteger(1)).Flush();
  {
    const CObjectLockGuard lock(root, CObjectLockGuard::Then::Flush);
    EXPECT_FALSE(root.Flush());
    EXPECT_FALSE(output.file.UpgradeVersion({1, 9}));
    EXPECT_TRUE(output.file.UpgradeVersion({1, 6}));
  }
  EXPECT_FALSE(root.IsDirty());
  const std::string pdf = output.Close();
  EXPECT_THAT(pdf, StartsWith("%PDF-1.4"));
  EXPECT_EQ(CInput(pdf).file.GetVersion(), (CVersion{1, 6}));
}

TEST(Writing, AnUpdateLeavesTheOldBytesAndObjects) {
  const std::string classic = HelloPdf();
  for (const std::string& pdf : {classic, "junk\n" + classic, Qpdf("--object-streams=generate", classic),
                                 Replaced(classic, "startxref", "lost")}) {
    CInput input(pdf, ePDFUnk, FileAccess::Writable);
    const CObjectPtr info = input.file.CreateIndirectObject(ParseValue("<</Title(New)>>"), ObjectStreamGroup::First);
    input.file.SetInfo(info);
    input.file.GetRoot()["Pages"]["Kids"][0].AddEntry("Rotate", MakeInteger(90));  // Left for Save to write.
    EXPECT_TRUE(info.Flush());
    EXPECT_TRUE(input.file.Close());

    const std::string updated = input.Bytes();
    EXPECT_THAT(updated, StartsWith(pdf + "\n"));
    EXPECT_TRUE(PassesQpdfCheck(updated));
    EXPECT_THAT(DumpObjects(updated),
                testing::AllOf(HasSubstr("/Title (New)"), HasSubstr("/Rotate 90"), HasSubstr("(Hello)")));
    EXPECT_THAT(CInput(updated).errors.Codes(), IsEmpty());
  }
}

// The trailer of an update continues the chain of sections, in a fixed order, and saving again adds nothing.
TEST(Writing, AnUpdateTrailerPointsBackAndIsWrittenOnce) {
  const std::string pdf = HelloPdf();
  const size_t at = pdf.rfind("startxref\n") + 10;
  const std::string previous = pdf.substr(at, pdf.find('\n', at) - at);
  CInput input(pdf, ePDFUnk, FileAccess::Writable);
  input.file.SetInfo(input.file.CreateIndirectObject(ParseValue("<</Title(New)>>")));
  EXPECT_TRUE(input.file.Save());
  EXPECT_TRUE(input.file.Save());
  EXPECT_TRUE(input.file.Close());

  const std::string added = input.Bytes().substr(pdf.size());
  EXPECT_THAT(added, testing::ContainsRegex("^\n[0-9]+ 0 obj\n"));
  EXPECT_THAT(added, testing::ContainsRegex("trailer\n<<\n/Size [0-9]+\n/Prev " + previous +
                                            "\n/Root [0-9]+ 0 R\n/Info [0-9]+ 0 R\n/ID \\["));
  EXPECT_EQ(added.find("trailer"), added.rfind("trailer"));
}

TEST(Writing, AnObjectFreedByAnUpdateStaysGone) {
  CPdfBuilder builder;
  builder.AddToCatalog("/Old " + builder.AddStream("", "gone"));
  builder.AddPage();
  const std::string classic = builder.Build();
  for (const std::string& pdf : {classic, Qpdf("--object-streams=generate", classic)}) {
    CInput input(pdf, ePDFUnk, FileAccess::Writable);
    const int number = input.file.GetRoot()["Old"].GetObjNumber();
    input.file.GetRoot().DeleteEntry("Old");
    input.file.GetXRefTable().Delete(number);
    EXPECT_TRUE(input.file.Close());  // The changed catalog is written although nobody flushed it.

    const std::string updated = input.Bytes();
    EXPECT_THAT(updated, StartsWith(pdf));
    EXPECT_TRUE(PassesQpdfCheck(updated));
    EXPECT_TRUE(CInput(updated).file.GetObject(number).IsNull());
    const CTempDir folder;
    EXPECT_EQ(OutputOf(ZEB::FormatA("qpdf --show-object=%d ", number) + folder.Write("updated.pdf", updated)),
              "null\n");
  }
}

// The second field holds positions and the numbers of the next free object and of object streams, so it is as wide
// as the larger of the section's position and its size needs.
TEST(Writing, CrossReferenceStreamFieldsHoldTheirLargestValue) {
  const struct {
    int64_t position;
    int size;
    std::string_view widths;
  } kCases[] = {
      {70000, 10, "/W [1 3 2]"},
      {65535, 10, "/W [1 2 2]"},
      {16777216, 10, "/W [1 4 2]"},
      {100, 70000, "/W [1 3 3]"},
  };
  for (const auto& [position, size, widths] : kCases) {
    COutput output;
    output.file.GetXRefTable().AddFree(size - 1, 0, 0);
    CGenerator generator(&output.file);
    generator.WriteXRefStream(position, output.file.GetXRefTable(), 0, MakeDictionary({}));
    EXPECT_TRUE(generator.Flush());
    const auto written = ZEB::DynamicCast<ZEB::CMemoryStream>(output.file.GetOutputStream());
    EXPECT_THAT(Text(written->GetBytes()), HasSubstr(widths)) << position << " " << size;
  }
}

// A compressed object lies where its object stream does, so one whose object stream was never written is free, in a
// full section and in an update alike.
TEST(Writing, AnObjectOfAnObjectStreamNeverWrittenIsListedFree) {
  for (const int64_t updateStart : {0, 40}) {
    COutput output;
    CXRefTable& table = output.file.GetXRefTable();
    table.AddCompressed(1, 2, 0);
    table.AddEntry(2, 0, CIndirectObject::kNotInFile);
    table.AddEntry(3, 0, 50);
    CGenerator generator(&output.file);
    generator.WriteXRefStream(100, table, updateStart, MakeDictionary({}));
    EXPECT_TRUE(generator.Flush());

    const std::string written = Text(ZEB::DynamicCast<ZEB::CMemoryStream>(output.file.GetOutputStream())->GetBytes());
    ASSERT_THAT(written, HasSubstr("/W [1 2 2]"));
    const size_t start = written.find("stream\n") + 7;
    CPdfBuilder pdf;
    const std::string stream =
        pdf.AddStream("/Filter/FlateDecode", written.substr(start, written.find("\nendstream") - start));
    CInput input(pdf.Build());
    const std::string rows = Decoded(input.file.GetObject(std::stoi(stream)));
    // Objects 0 to 4, five bytes each: 0 heads the free list at 1, 1 leads on to 2, 3 lies at 50.
    EXPECT_EQ(rows.substr(0, 20), std::string("\0\0\1\xFF\xFF\0\0\2\0\0\0\0\0\0\0\1\0\x32\0\0", 20)) << updateStart;
  }
}

TEST(Writing, SignaturePlaceholdersArePatchedInPlace) {
  CInput input(Qpdf("--object-streams=generate", HelloPdf()), ePDFUnk, FileAccess::Writable);
  const auto contents = ZEB::MakeObject<CContentsObject>(4);
  const auto byteRange = ZEB::MakeObject<CByteRangeObject>(contents);
  const CObjectPtr signature = input.file.CreateIndirectObject(MakeDictionary(
      {{"SubFilter", MakeName("adbe.pkcs7.detached")}, {"Contents", contents}, {"ByteRange", byteRange}}));
  const CObjectPtr field = input.file.CreateIndirectObject(ParseValue("<</FT/Sig/T(s)/Subtype/Widget/Rect[0 0 0 0]>>"));
  field.AddEntry("V", signature);
  input.file.GetRoot().AddEntry("AcroForm", MakeDictionary({{"Fields", MakeArray({field})}}));
  input.file.GetRoot().Flush();
  ASSERT_TRUE(input.file.Save());
  const size_t size = input.Bytes().size();

  EXPECT_TRUE(input.file.UpdateByteRange(byteRange.Get()));
  contents->SetStringValue("12345");
  EXPECT_FALSE(input.file.UpdateContents(contents.Get()));
  contents->SetStringValue("\x0A\x0B\x0C");
  EXPECT_TRUE(input.file.UpdateContents(contents.Get()));

  CByteRangeObject found(ZEB::MakeObject<CContentsObject>(0));
  EXPECT_TRUE(input.file.GetParser()->ReadSignatureRanges(signature, found));
  const CExtent gap = found.GetContents().GetExtent();
  EXPECT_EQ(input.Bytes().substr(gap.position, gap.length), "<0A0B0C00>");
  EXPECT_EQ(found.GetExtent().position, byteRange->GetExtent().position);
  found.SetExtent({found.GetExtent().position, 9});
  EXPECT_FALSE(input.file.UpdateByteRange(&found));

  EXPECT_TRUE(input.file.Close());
  EXPECT_EQ(input.Bytes().size(), size);
  EXPECT_TRUE(PassesQpdfCheck(input.Bytes()));
  const CTempDir folder;
  EXPECT_THAT(RunCommand("pdfsig -nocert " + folder.Write("signed.pdf", input.Bytes())).output,
              HasSubstr(ZEB::FormatA("[0 - %d], [%d - %d]", gap.position, gap.position + gap.length, size)));
}

TEST(Writing, AFullDiskFailsTheFile) {
  CMemoryFile output;
  ASSERT_TRUE(output.file.Open(ZEB::MakeObject<ZEB::CFileStream>("/dev/full", ZEB::OpenMode::CreateReadWrite)));
  output.file.CreateIndirectObject(MakeInteger(1)).Flush();
  EXPECT_FALSE(output.file.Save());
  EXPECT_FALSE(output.file.Close());
  EXPECT_EQ(output.errors.GetLastCode(), PDF_E_FILECREATE);
}

TEST(Writing, AStreamWhoseSourceIsGoneIsReported) {
  CInput input(HelloPdf());
  COutput output;
  CObjectCopier copier(&input.file, &output.file);
  copier.SetFlushAfterCopy(false);
  const CObjectPtr root = copier.Copy(input.file.GetRoot());
  EXPECT_EQ(output.file.FindMappedObject(&input.file, 1), root);
  input.file.Close();
  EXPECT_FALSE(output.file.FindMappedObject(&input.file, 1));
  root.Flush();
  EXPECT_EQ(output.errors.Codes(), Codes{PDF_E_FILECREATE});
}

// A memory stream that the system refuses memory once `isRefusing` is set, as a memory stream marks its data and
// throws where it cannot grow.
class CRefusingMemoryStream final : public ZEB::CMemoryStream {
 public:
  bool isRefusing = false;

  size_t Write(std::span<const uint8_t> data) override {
    m_hasRefused = m_hasRefused || isRefusing;
    if (isRefusing) ZEB::GetOutOfMemoryError().Throw();
    return CMemoryStream::Write(data);
  }
  bool HasWriteFailed() const override { return m_hasRefused || CMemoryStream::HasWriteFailed(); }

 private:
  bool m_hasRefused = false;
};

// An encoder whose last reference goes once memory has run out cannot throw, and leaves its data cut short: the
// writer reports the file as one that could not be created rather than write the stream as if it were whole.
TEST(Writing, AStreamWhoseDataWereCutShortIsReported) {
  COutput output;
  const auto data = ZEB::MakeObject<CRefusingMemoryStream>();
  {
    const auto encoder = ZEB::MakeObject<ZEB::CFlateEncodeFilter>(data, nullptr);
    std::mt19937 noise(7);
    std::string text(4000, '\0');
    for (char& byte : text) byte = static_cast<char>(noise());
    ASSERT_TRUE(encoder->WriteAll(ZEB::AsBytes(std::string_view(text))));
    data->isRefusing = true;
  }
  const CObjectPtr root = output.file.CreateIndirectObject();
  const CObjectPtr stream = output.file.CreateIndirectObject(MakeDictionary({{"Filter", MakeName("FlateDecode")}}));
  ASSERT_TRUE(stream.Encode(data));
  root.AddEntry("Data", stream);
  output.file.SetRoot(root);
  root.Flush();
  EXPECT_EQ(output.errors.Codes(), Codes{PDF_E_FILECREATE});
}

// A codec that cannot encode the data says so itself: the file is written all the same, and is not reported as one
// that could not be created.
TEST(Writing, AStreamThatItsCodecCannotEncodeReportsTheCodecsError) {
  COutput output;
  const CObjectPtr root = output.file.CreateIndirectObject();
  const CObjectPtr stream = output.file.CreateIndirectObject(MakeDictionary({{"Width", MakeInteger(30000)},
                                                                             {"Height", MakeInteger(30000)},
                                                                             {"BitsPerComponent", MakeInteger(8)},
                                                                             {"ColorSpace", MakeName("DeviceGray")}}));
  stream.Encode(Bytes("abc"), "JPXDecode");
  root.AddEntry("Data", stream);
  output.file.SetRoot(root);
  root.Flush();
  EXPECT_EQ(output.errors.Codes(), Codes{JPX_ERROR_70});
  EXPECT_TRUE(output.file.Save());
}

// Memory that the system refuses the codec is no fault of the data: it ends the work with the out-of-memory error,
// where the stream went out without its data, reported as damaged. The system's limit is set in a child process.
TEST(Writing, AStreamWhoseCodecTheSystemRefusesMemoryEndsTheWork) {
  constexpr int64_t kSide = 3000;
  const auto writeUnderLimit = [] {
    COutput output;
    const CObjectPtr root = output.file.CreateIndirectObject();
    const CObjectPtr stream =
        output.file.CreateIndirectObject(MakeDictionary({{"Width", MakeInteger(kSide)},
                                                         {"Height", MakeInteger(kSide)},
                                                         {"BitsPerComponent", MakeInteger(8)},
                                                         {"ColorSpace", MakeName("DeviceGray")}}));
    stream.Encode(Bytes(std::string(kSide * kSide, 'x')), "JPXDecode");
    root.AddEntry("Data", stream);
    output.file.SetRoot(root);
    // Room for the samples that the encoder collects, 9 MB as they grow, but not for OpenJPEG, which holds each in 32
    // bits: 36 MB, beyond what the C library's heap serves from its own area.
    if (!LeaveLittleAddressSpace(rlim_t{40} << 20)) _exit(3);
    try {
      root.Flush();
    } catch (const ZEB::IError& error) {
      _exit(error.GetCode() == ZEB_ERROR_MEMORY_ALLOCATE && output.errors.Codes().empty() ? 0 : 1);
    } catch (const std::bad_alloc&) {
      _exit(4);
    }
    _exit(2);
  };
  const CRefusedAllocationsFail refusedAllocationsFail;
  // A child that starts afresh, whose heap holds no free area that earlier tests left large enough to serve OpenJPEG.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(writeUnderLimit(), testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

// An encoder of `stream` that has filled its data to all the room that they have, 4 MiB, and holds a chunk more, which
// needs more room when the encoder is released; and the data. Ends the process where the data are not that size.
std::pair<ZEB::CStreamPtr, ZEB::CStreamPtr> FillAllTheRoomOf(const CObjectPtr& stream) {
  ZEB::CStreamPtr encoder = stream.GetEncodeFilter("ASCIIHexDecode");
  ZEB::CStreamPtr data = stream.GetRawStream();
  const std::string chunk(64, 'x');
  constexpr int64_t kRoom = int64_t{4} << 20;
  while (data->GetLength() < kRoom) encoder->WriteAll(Bytes(chunk));
  if (data->GetLength() != kRoom) _exit(3);
  encoder->WriteAll(Bytes(chunk));
  return {std::move(encoder), std::move(data)};
}

// An encoder writes its last bytes when it is released, where it cannot throw: memory refused to the data then is
// found in them when they are written, and ends the work as memory that runs out anywhere does, where the stream went
// out without those bytes. The data are made to fill all the room that they have, 4 MiB, so that the last bytes
// need more; the system's limit refuses it, in a child process.
TEST(Writing, AStreamWhoseEncoderWasRefusedMemoryForItsLastBytesEndsTheWork) {
  const auto writeUnderLimit = [] {
    const CTempDir folder;
    CMemoryFile output;
    output.file.Open(ZEB::MakeObject<ZEB::CFileStream>(folder.Path("out.pdf"), ZEB::OpenMode::CreateReadWrite));
    const CObjectPtr root = output.file.CreateIndirectObject();
    const CObjectPtr stream = output.file.CreateIndirectObject(MakeDictionary());
    auto [encoder, data] = FillAllTheRoomOf(stream);
    root.AddEntry("Data", stream);
    output.file.SetRoot(root);
    if (!LeaveLittleAddressSpace(rlim_t{1} << 20)) _exit(3);
    encoder = nullptr;
    if (!data->HasWriteFailed()) _exit(3);
    try {
      root.Flush();
      output.file.Close();
    } catch (const ZEB::IError& error) {
      _exit(error.GetCode() == ZEB_ERROR_MEMORY_ALLOCATE ? 0 : 1);
    }
    _exit(2);
  };
  const CRefusedAllocationsFail refusedAllocationsFail;
  EXPECT_EXIT(writeUnderLimit(), testing::ExitedWithCode(0), "");
}

// A lock that writes its object at the end of its scope passes on the memory error of that write: the run ends with
// that error, not as a file that could not be created. An exception that is already leaving the scope goes on as it
// was, and the file, saved after it, is refused for the memory that ran out, which it still tells once it is closed.
// The data are refused memory as in the test before.
TEST(Writing, AnObjectWrittenAsItsLockEndsPassesOnTheMemoryError) {
  const auto writeUnderLimit = [](bool isUnwinding) {
    const CTempDir folder;
    CMemoryFile output;
    output.file.Open(ZEB::MakeObject<ZEB::CFileStream>(folder.Path("out.pdf"), ZEB::OpenMode::CreateReadWrite));
    const CObjectPtr root = output.file.CreateIndirectObject();
    const CObjectPtr stream = output.file.CreateIndirectObject(MakeDictionary());
    root.AddEntry("Data", stream);
    output.file.SetRoot(root);
    try {
      const CObjectLockGuard lock(stream, CObjectLockGuard::Then::Flush);
      auto [encoder, data] = FillAllTheRoomOf(stream);
      if (!LeaveLittleAddressSpace(rlim_t{1} << 20)) _exit(3);
      encoder = nullptr;
      if (!data->HasWriteFailed()) _exit(3);
      if (isUnwinding) throw std::logic_error("another failure");
    } catch (const ZEB::IError& error) {
      _exit(!isUnwinding && error.GetCode() == ZEB_ERROR_MEMORY_ALLOCATE ? 0 : 1);
    } catch (const std::logic_error&) {
      if (!isUnwinding) _exit(1);
      if (output.file.Save() || output.errors.Codes() != std::vector<uint32_t>{ZEB_ERROR_MEMORY_ALLOCATE}) _exit(4);
      _exit(!output.file.Close() && output.file.HasRunOutOfMemory() ? 0 : 6);
    }
    _exit(2);
  };
  const CRefusedAllocationsFail refusedAllocationsFail;
  EXPECT_EXIT(writeUnderLimit(false), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(writeUnderLimit(true), testing::ExitedWithCode(0), "");
}

bool IsLinearized(std::string_view pdf) {
  const CTempDir folder;
  return OutputOf("qpdf --check-linearization " + folder.Write("file.pdf", pdf))
      .ends_with(": no linearization errors\n");
}

TEST(Writing, ALinearizedFileTakesThePlaceOfThePlainOne) {
  const CTempDir folder;
  CInput input(HelloPdf());
  CMemoryFile onDisk;
  onDisk.file.Open(ZEB::MakeObject<ZEB::CFileStream>(folder.Path("out.pdf"), ZEB::OpenMode::CreateReadWrite));
  onDisk.file.SetLinearization(Linearization::On);
  COutput inMemory;
  inMemory.file.SetLinearization(Linearization::On);
  for (CMemoryFile* output : {&onDisk, static_cast<CMemoryFile*>(&inMemory)}) {
    PDF::CObjectCopier copier(&input.file, &output->file);
    output->file.SetRoot(copier.Copy(input.file.GetRoot()));
    EXPECT_TRUE(output->file.Close());
    EXPECT_THAT(output->errors.Codes(), IsEmpty());
  }
  const std::string linearized = folder.Read("out.pdf");
  EXPECT_TRUE(IsLinearized(linearized));
  EXPECT_THAT(ExtractText(linearized), StartsWith("Hello\n"));
  EXPECT_EQ(OutputOf("ls " + folder.Path()), "out.pdf\n");
  EXPECT_TRUE(IsLinearized(inMemory.Bytes()));
}

TEST(Writing, AutomaticLinearizationSkipsVersion2) {
  CInput input(HelloPdf());
  for (const CVersion version : {CVersion{1, 7}, CVersion{2, 0}}) {
    COutput output(version);
    output.file.SetLinearization(Linearization::Automatic);
    output.CopyAndClose(input.file);
    EXPECT_EQ(IsLinearized(output.Bytes()), version.major == 1);
  }
}

TEST(Writing, AFailedLinearizationLeavesThePlainFile) {
  const CTempDir folder;
  CMemoryFile output;
  output.file.Open(ZEB::MakeObject<ZEB::CFileStream>(folder.Path("out.pdf"), ZEB::OpenMode::CreateReadWrite));
  output.file.SetLinearization(Linearization::On);
  output.file.SetRoot(output.file.CreateIndirectObject(ParseValue("<</Type/Catalog>>")));  // It has no pages.
  output.file.GetRoot().Flush();
  EXPECT_FALSE(output.file.Close());
  EXPECT_EQ(output.errors.Codes(), Codes{PDF_E_LINEARIZATION});
  EXPECT_TRUE(CInput(folder.Read("out.pdf")).isParsed);
  EXPECT_EQ(OutputOf("ls " + folder.Path()), "out.pdf\n");
}

}  // namespace
}  // namespace PDF
