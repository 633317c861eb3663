// SPDX-License-Identifier: Apache-2.0
#include <memory>

#include "color/cms/built_in_cmyk_profile.h"
#include "color/cms/lcms_profile.h"
#include "document_fixture.h"
#include "pdf/document/metadata/metadata.h"
#include "pdf/objects/crypt/ciphers.h"
#include "pdf/objects/crypt/standard_keys.h"
#include "pdf/objects/crypt/standard_security_handler.h"
#include "streams/file_stream.h"
#include "support/files.h"
#include "support/heap.h"
#include "support/refused_new.h"

namespace PDF {
namespace {

// Two pages, and a file that the catalog entries may refer to as 3 0 R and by the name "inner".
CPdfBuilder Container(const std::string& content, const std::string& catalogEntries,
                      const std::string& embeddedFiles = "<</Names[(inner)3 0 R]>>") {
  // The file specification has to become object 3 and its stream object 4, since the entries and
  // the name tree refer to them by number. The two pages let callers tell the container from an
  // inner document with one page.
  CPdfBuilder pdf;
  pdf.Add("<</F(inner)/EF<</F 4 0 R>>/AFRelationship/EncryptedPayload>>");
  pdf.AddStream("", content);
  pdf.AddPage();
  pdf.AddPage();
  pdf.AddToCatalog("/Names<</EmbeddedFiles" + embeddedFiles + ">>" + catalogEntries);
  return pdf;
}

TEST(Document, OpensInitialDocumentsAndPayloads) {
  const std::string inner = OnePage().Build();
  // The number of pages shows which document is open: 1 is the inner one, 2 the container. D opens
  // the inner file only if initial documents are wanted, and content that is no PDF leaves the
  // container open. The payload named by AF is opened even when they are not wanted; if that
  // fails, the container stays and the code tells of it.
  const struct {
    std::string content, entries;
    bool openInitial;
    int pages;
    bool isCollection;
    std::vector<uint32_t> codes;
  } cases[] = {
      {inner, "/Collection<<>>", true, 2, true, {}},
      {inner, "/Collection(inner)", true, 2, false, {}},
      {inner, "/Collection/D", true, 2, false, {}},
      {inner, "/Collection<</View/H>>", true, 2, false, {}},
      {inner, "/Collection<</D(inner)>>", true, 1, false, {}},
      {inner, "/Collection<</D(inner)/View/H>>", false, 2, true, {}},
      {"text", "/Collection<</D(inner)>>", true, 2, true, {}},
      {inner, "/Collection<</View/H>>/AF[3 0 R]", false, 1, false, {}},
      {"text", "/Collection<</View/H>>/AF[3 0 R]", false, 2, false, {PDF_E_UNENCRYPTEDWRAPPER}},
  };
  // One document serves all cases, so each round also shows that Clear leaves nothing of the last
  // one behind. The choice about initial documents has to be made before loading, which acts on
  // it.
  COpenDocument document;
  for (const auto& test : cases) {
    SCOPED_TRACE(test.entries);
    document.Clear();
    document.SetOpenInitialDocument(test.openInitial);
    ASSERT_TRUE(document.LoadParts(StreamOf(Container(test.content, test.entries).Build())));
    EXPECT_EQ(document.GetPageCount(), test.pages);
    // The wrapper is there exactly when the inner document has taken the container's place.
    EXPECT_EQ(document.GetWrapperFile() != nullptr, test.pages == 1);
    EXPECT_EQ(document.IsPortableCollection(), test.isCollection);
    EXPECT_EQ(document.Codes(), test.codes);
  }
}

// Readers that read the whole tree find the initial document also where the Limits of the tree leave its name out.
TEST(Document, OpensTheInitialDocumentThatTheLimitsOfTheTreeLeaveOut) {
  const std::string inner = OnePage().Build();
  // In the first tree the limits of the leaf itself leave the name out. In the second the leaf is
  // right, but the node above it claims a to b, so a search that trusts the limits would not even
  // get to the leaf.
  for (const std::string tree :
       {"<</Kids[<</Limits[(x)(y)]/Names[(inner)3 0 R]>>]>>",
        "<</Kids[<</Limits[(a)(b)]/Kids[<</Limits[(inner)(inner)]/Names[(inner)3 0 R]>>]>>]>>"}) {
    SCOPED_TRACE(tree);
    COpenDocument document;
    ASSERT_TRUE(document.LoadParts(StreamOf(Container(inner, "/Collection<</D(inner)/View/H>>", tree).Build())));
    EXPECT_EQ(document.GetPageCount(), 1);
    EXPECT_FALSE(document.IsPortableCollection());
  }
}

TEST(Document, RefusesWhatItCannotOpen) {
  COpenDocument document;
  EXPECT_FALSE(document.LoadParts(StreamOf("plain text")));
  EXPECT_THAT(document.Codes(), Contains(PDF_E_HEADER));
  const Support::CTempDir folder;
  const std::string encrypted =
      Support::OutputOf("qpdf --encrypt user owner 256 -- " + folder.Write("a.pdf", OnePage().Build()) + " -");
  // After a load that fails for want of a password the document is not open, and the same object
  // can be loaded again with the password.
  EXPECT_FALSE(document.LoadParts(StreamOf(encrypted)) || document.IsOpen());
  // The codes of both failed loads are collected together, so the test asks for one among them.
  EXPECT_THAT(document.Codes(), Contains(PDF_E_PASSWORD));
  EXPECT_TRUE(document.LoadParts(StreamOf(encrypted), CTextString(u"user")));
}

// A file encrypted with revision 6, whose key needs no trailer, cut off before its cross-reference stream: its catalog,
// a member of an object stream, is found only once the password has given the key, and is the document's.
TEST(Document, TakesTheCatalogThatTheKeyLetsARecoveryFind) {
  CStandardEncryption encryption{.revision = 6, .keyLength = 32, .p = -4};
  // This call returns the file key and also fills the entries O, U, OE, UE and Perms that are
  // written below. The user password is empty, so loading needs none.
  const CKey key = SetPasswords(encryption, "", "owner");
  // The stream starts with pairs of object number and offset: object 1 at 0 and object 2 at 42.
  // The nine bytes of these pairs are the value of First below, and the catalog with its space is
  // 42 bytes long. A change to either text has to be followed in these numbers.
  const std::string members = "1 0 2 42 <</Type/Catalog/Pages 2 0 R/Lang(en-GB)>> <</Type/Pages/Kids[]/Count 0>>";
  // The padding fills up the last block, each byte holding the number of bytes added. The 81 bytes
  // here need 15 to reach 96; a text that filled its blocks exactly would get a whole block more.
  const std::string padded = members + std::string(kAesBlockSize - members.size() % kAesBlockSize,
                                                   static_cast<char>(kAesBlockSize - members.size() % kAesBlockSize));
  const CAesBlock iv{7};
  // The initialization vector goes in front of the encrypted data, where a reader of AES streams
  // looks for it.
  const std::string data =
      Support::Text(iv) + Support::Text(ApplyAesCbc(CAesCbc::Direction::Encrypt, key, iv, Support::Bytes(padded)));
  const auto hex = [](const std::string& bytes) {
    std::string text = "<";
    // Without the cast a byte from 80 up could count as negative and be printed with more than two
    // digits.
    for (const char byte : bytes) text += ZEB::FormatA("%02x", static_cast<uint8_t>(byte));
    return text + ">";
  };
  // P repeats the value given to the encryption above. Perms holds it in encrypted form, so the
  // two have to agree.
  const std::string pdf =
      "%PDF-1.7\n5 0 obj\n<</Filter/Standard/V 5/R 6/Length 256/P -4/O" + hex(encryption.o) + "/U" + hex(encryption.u) +
      "/OE" + hex(encryption.oe) + "/UE" + hex(encryption.ue) + "/Perms" + hex(encryption.perms) +
      "/CF<</StdCF<</CFM/AESV3/AuthEvent/DocOpen/Length 32>>>>/StrF/StdCF/StmF/StdCF>>\nendobj\n6 0 obj\n" +
      CPdfBuilder::Stream("/Type/ObjStm/N 2/First 9", data) + "\nendobj\n";
  COpenDocument document;
  ASSERT_TRUE(document.LoadParts(StreamOf(pdf)));
  EXPECT_EQ(document.GetCatalog()["Lang"].GetStringValue(), "en-GB");
}

TEST(Document, ReadsTheClaimedComplianceOrElseTheVersion) {
  // A claim counts only if the part has that level. Part 1 has no level U, and the small b is not
  // taken for B, so both fall back to the version 1.5 of the header.
  const std::tuple<std::string, std::string, TPDFCompliance> cases[] = {
      {"1", "B", ePDFA1b}, {"3", "U", ePDFA3u}, {"1", "U", ePDF15}, {"2", "b", ePDF15}};
  for (const auto& [part, level, code] : cases) {
    CPdfBuilder pdf = OnePage("1.5");
    pdf.AddToCatalog("/Metadata " +
                     pdf.AddStream("", XmpPacket("<pdfaid:part>" + part + "</pdfaid:part><pdfaid:conformance>" + level +
                                                 "</pdfaid:conformance>")));
    EXPECT_EQ(COpenDocument(pdf).GetComplianceCode(), code);
  }
}

TEST(Document, AnswersQuestionsAboutItsCatalog) {
  CPdfBuilder pdf = OnePage();
  pdf.AddToCatalog("/NeedsRendering true/AcroForm<</XFA[]>>/StructTreeRoot<</ParentTree<</Nums[1/One 5/Five]>>>>");
  CFile file;
  ASSERT_TRUE(file.Parse(StreamOf(pdf.Build())));
  {
    // The document works on a file that it does not own. At the end of the scope it detaches
    // itself but leaves the file open, so the file can be used on and no longer points to a
    // document that is gone.
    CDocument document(file);
    EXPECT_TRUE(document.NeedsRendering());
    EXPECT_EQ(document.GetStructParentTree(5).GetName(), "Five");
    EXPECT_FALSE(document.GetStructParentTree(2));
  }
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(file.GetDocument(), nullptr);
}

// The ParentTree answers each key as a search through it would: in one long array or in kids, the last of equal
// keys, keys other than integers passed over; once the tree changes, what it holds now.
TEST(Document, LooksUpTheKeysOfItsParentTree) {
  constexpr int kKeys = 60000;
  // The string (1) and the real number 1.0 stand first, to show that neither is taken for the key
  // 1.
  std::string numbers = "(1)/NotAKey 1.0/NotAKeyEither ";
  for (int key = 0; key < kKeys; ++key) numbers += std::to_string(key) + "/N" + std::to_string(key) + " ";
  CPdfBuilder pdf = OnePage();
  // The key 7 occurs a second time at the end of the array, and this later entry has to win.
  const std::string longArray = pdf.Add("<</Nums[" + numbers + "7/Last]>>");
  // Both kids have the key 0, and the first one answers it, as its limits include 0. The second
  // kid holds 1 twice in one array, where the later entry, N1, wins over Other.
  const std::string kids = pdf.Add("<</Kids[<</Limits[0 0]/Nums[0/Kid]>> <</Nums[1/Other " + numbers + "]>>]>>");
  pdf.AddToCatalog("/StructTreeRoot<</ParentTree " + longArray + "/Other " + kids + ">>");
  CFile file;
  ASSERT_TRUE(file.Parse(StreamOf(pdf.Build())));
  CDocument document(file);

  EXPECT_EQ(document.GetStructParentTree(7).GetName(), "Last");
  EXPECT_EQ(document.GetStructParentTree(1).GetName(), "N1");
  EXPECT_EQ(document.GetStructParentTree(kKeys - 1).GetName(), "N" + std::to_string(kKeys - 1));
  EXPECT_FALSE(document.GetStructParentTree(kKeys));
  EXPECT_FALSE(document.GetStructParentTree(-1));
  int found = 0;
  // If each lookup searched the array from the start, this loop would take about 1.8 billion steps
  // for 60000 keys, so it also shows whether lookups stay quick.
  for (int key = 0; key < kKeys; ++key) found += document.GetStructParentTree(key) ? 1 : 0;
  EXPECT_EQ(found, kKeys);

  const CObjectPtr root = document.GetCatalog()["StructTreeRoot"];
  // Two steps add one pair, so the array is changed in place while the tree stays the same object.
  // The key was asked for before and not found; that answer may not be kept.
  root["ParentTree"]["Nums"].Add(MakeInteger(kKeys));
  root["ParentTree"]["Nums"].Add(MakeName("Added"));
  EXPECT_EQ(document.GetStructParentTree(kKeys).GetName(), "Added");
  // Now the tree itself is replaced. Had anything of the old one been kept, 7 would still give
  // Last and the added key would still be found.
  root.AddEntry("ParentTree", root["Other"]);
  EXPECT_EQ(document.GetStructParentTree(0).GetName(), "Kid");
  EXPECT_EQ(document.GetStructParentTree(1).GetName(), "N1");
  EXPECT_EQ(document.GetStructParentTree(7).GetName(), "N7");
  EXPECT_FALSE(document.GetStructParentTree(kKeys));
  // Without a tree a key that was found a moment ago has to give nothing.
  root.DeleteEntry("ParentTree");
  EXPECT_FALSE(document.GetStructParentTree(1));
}

TEST(Document, TellsItsListeners) {
  struct CListener : CDocumentEventListener {
    // The text tells whether the document is still open when the listener hears of the closing, as
    // a listener that wants to read from it needs.
    void OnClosing(CDocument& document) override { events += document.IsOpen() ? "closing " : "late "; }
    void OnDetached(CDocument&) override { events += "detached"; }
    std::string events;
  } listener;
  // The document is a temporary and is destroyed at the end of this statement, which sets off both
  // events. The listener was declared before and outlives it.
  COpenDocument(OnePage()).AddListener(&listener);
  EXPECT_EQ(listener.events, "closing detached");
}

TEST(Document, EncryptsOnlyWhatIsNotPdfA) {
  COpenDocument document;
  const ZEB::CStreamPtr target = StreamOf({});
  ASSERT_TRUE(document.Create(target, {.ownerPassword = "owner", .permissions = kPermissionsOfInput}, {}));
  // There is no input here whose permissions could be taken, and everything is allowed: 3900 is
  // 0xF3C, the permission bits 3 to 6 and 9 to 12.
  EXPECT_EQ(document.GetFile()->GetSecurityHandler()->GetPermissions() & 0xFFF, 3900);
  EXPECT_TRUE(document.Close());
  EXPECT_THAT(TextOf(target), HasSubstr("/Encrypt"));

  // An unknown method is an error in the parameters. PDF/A, asked for next, forbids encryption
  // altogether, and Create then fails instead of writing a file without it.
  EXPECT_FALSE(document.Create(StreamOf({}), {.userPassword = "user", .streamMethod = "Unknown"}, {}));
  document.SetCompliance(ePDFA2b);
  EXPECT_FALSE(document.Create(StreamOf({}), {.userPassword = "user"}, {}));
  EXPECT_FALSE(document.GetFile()->IsOpen());
  EXPECT_THAT(document.Codes(), ElementsAre(PDF_E_ENCPARAM, PDF_W_NOENCRYPTION));
}

TEST(Document, FailsWhenTheOutputCannotBeWritten) {
  CDocumentCopierT copier;
  ASSERT_TRUE(copier.OpenInput(StreamOf(OnePage().Build())));
  // On Linux /dev/full can be opened, but each write to it fails for lack of space, so the failure
  // comes only while the copy is written.
  EXPECT_FALSE(copier.CopyDocument(ZEB::MakeObject<ZEB::CFileStream>(u"/dev/full", ZEB::OpenMode::CreateReadWrite)));
}

TEST(Document, SaveFailsWhenTheUpdateCannotBeWritten) {
  class CFullDisk final : public ZEB::CMemoryStream {
   public:
    using CMemoryStream::CMemoryStream;
    // Accepting no bytes is how this stream reports that it is full. Loading and the changes come
    // before the switch, so only Save meets it.
    size_t Write(std::span<const uint8_t> data) override { return isFull ? 0 : CMemoryStream::Write(data); }
    bool isFull = false;
  };
  const auto disk = ZEB::MakeObject<CFullDisk>(OnePage().Build());
  CDocument document;
  ASSERT_TRUE(document.LoadParts(disk, {}, FileAccess::Writable));
  document.GetMetadata().SetInfoEntry(u"Title", u"Updated");
  // Without this mark Save would have nothing to write and would succeed even on the full disk, as
  // the next test shows.
  document.SetModified();
  disk->isFull = true;
  EXPECT_FALSE(document.Save());
}

TEST(Document, AppendsAnUpdateOnlyWhenItIsModified) {
  const std::string original = OnePage().Build();
  const ZEB::CStreamPtr stream = StreamOf(original);
  CDocument document;
  ASSERT_TRUE(document.LoadParts(stream, {}, FileAccess::Writable));
  EXPECT_TRUE(document.Save());
  // Saving without a change succeeds and leaves every byte as it was.
  EXPECT_EQ(TextOf(stream), original);
  document.GetMetadata().SetInfoEntry(u"Title", u"Updated");
  document.SetModified();
  EXPECT_TRUE(document.Save() && document.Close());
  // The update goes behind the original, whose bytes stay untouched at the front.
  EXPECT_TRUE(TextOf(stream).starts_with(original));
  EXPECT_TRUE(Support::PassesQpdfCheck(TextOf(stream)));
  EXPECT_THAT(RunOn("pdfinfo", TextOf(stream)), HasSubstr("Updated"));
}

TEST(Document, WritesFormXObjectsAndDropsAnEmptyAcroForm) {
  CPdfBuilder pdf = OnePage();
  pdf.AddToCatalog("/AcroForm<<>>");
  // The form is added to the output just before that is closed, when the pages and the catalog are
  // already copied. The empty AcroForm of the input does not reach the copy.
  const std::string copy = CopyAs(pdf.Build(), ePDF17, [](CDocument& output) {
    output.GetCatalog().AddEntry("Form", output.CreateFormXObject({0, 0, 100, 50}));
  });
  EXPECT_EQ(RunPikepdf("f = pdf.Root.Form\n"
                       "print(f.Subtype, [int(v) for v in f.BBox], f.read_bytes(), '/AcroForm' in pdf.Root)",
                       copy),
            "/Form [0, 0, 100, 50] b' ' False\n");
}

// A page with content of its own that also has Kids holding a page: both come out as pages, in that order, and
// neither keeps Kids or Count, which would make it a node for the readers of the copy.
TEST(Document, CopiesAPageThatAlsoHasKidsAsAPage) {
  // The text has no cross-reference table, so its objects have to be found by reading through it.
  // The widths 88 and 77 tell the two pages apart afterwards.
  const std::string copy = CopyAs(
      "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]>>endobj\n"
      "3 0 obj<</Type/Page/Parent 2 0 R/Kids[4 0 R]/Count 1/MediaBox[0 0 88 88]/Contents 5 0 R>>endobj\n"
      "4 0 obj<</Type/Page/Parent 3 0 R/MediaBox[0 0 77 77]/Contents 5 0 R>>endobj\n"
      "5 0 obj<</Length 13>>stream\n0 0 9 9 re f \nendstream endobj\ntrailer<</Root 1 0 R>>",
      ePDFUnk);
  COpenDocument output(copy);
  ASSERT_EQ(output.GetPageCount(), 2);
  for (const auto& [number, width] : {std::pair{1, 88}, std::pair{2, 77}}) {
    const CObjectPtr page = output.GetPageTree()->GetPage(number);
    EXPECT_EQ(page["MediaBox"][2].GetIntegerValue(), width) << number;
    EXPECT_FALSE(page["Kids"] || page["Count"]) << number;
  }
}

TEST(OutputIntent, TakesOnlyProfilesThatSuitThePart) {
  const std::u16string folder = u"/usr/share/color/icc/";
  const std::string copy = CopyAs(OnePage().Build(), ePDFA1b, [&](CDocument& output) {
    std::string version4 = Support::ReadFile("/usr/share/color/icc/sRGB.icc");
    // Byte 8 of an ICC header is the major version. PDF/A-1 does not take version 4, so the same
    // profile is refused with this byte changed and accepted below as it is.
    version4[8] = 4;
    EXPECT_FALSE(output.AddOutputIntent(StreamOf(version4)));
    EXPECT_FALSE(output.AddOutputIntent(folder + u"Gray.icc") || output.AddOutputIntent(folder + u"ITULab.icc") ||
                 output.AddOutputIntent(folder + u"none.icc"));
    // Refused profiles leave nothing behind: the model is still None when the valid one is added.
    EXPECT_EQ(output.GetOutputIntentModel(), TOutputIntentModel::None);
    EXPECT_TRUE(output.AddOutputIntent(folder + u"sRGB.icc"));
    EXPECT_EQ(output.GetOutputIntentModel(), TOutputIntentModel::RGB);
  });
  // The copy is opened again, since the model has to follow from what was written and not just
  // from the state of the output.
  EXPECT_EQ(COpenDocument(copy).GetOutputIntentModel(), TOutputIntentModel::RGB);
  EXPECT_EQ(RunPikepdf("(i,) = pdf.Root.OutputIntents\np = i.DestOutputProfile\n"
                       "print(i.S, i.Info, p.N, p.read_bytes() == open('/usr/share/color/icc/sRGB.icc', 'rb').read())",
                       copy),
            "/GTS_PDFA1 sRGB 3 True\n");
}

// An empty identifier names no condition: readers and validators then want the Info of a custom one.
TEST(OutputIntent, OfAProfileWithoutDescriptionIsACustomCondition) {
  const std::string profile = Support::Text(DOC::GetBuiltInCMYKProfileData());
  // The test means something only if the profile has no description, so that is made sure of
  // first.
  ASSERT_TRUE(DOC::ClcmsProfile(StreamOf(profile)).GetDescription().empty());
  const std::string copy = CopyAs(OnePage().Build(), ePDFA2b,
                                  [&](CDocument& output) { EXPECT_TRUE(output.AddOutputIntent(StreamOf(profile))); });
  EXPECT_EQ(
      RunPikepdf("(i,) = pdf.Root.OutputIntents\n"
                 "print(repr(str(i.OutputCondition)), i.OutputConditionIdentifier, i.Info, i.DestOutputProfile.N)",
                 copy),
      "'' Custom No further information on intended target device or production condition known. 4\n");
}

// Appending to what is not an array would add nothing, and yet the intent would count as added.
TEST(OutputIntent, TakesThePlaceOfOutputIntentsThatAreNoArray) {
  const std::string copy = CopyAs(OnePage().Build(), ePDFA2b, [](CDocument& output) {
    // The old entry is a dictionary with the same S as the new intent. Only Info, which the old
    // one lacks, shows that the intent in the resulting array is the new one.
    output.GetCatalog().AddEntry("OutputIntents", MakeDictionary({{"S", MakeName("GTS_PDFA1")}}));
    EXPECT_TRUE(output.AddOutputIntent(u"/usr/share/color/icc/sRGB.icc"));
  });
  EXPECT_EQ(RunPikepdf("print([str(i.S) for i in pdf.Root.OutputIntents], pdf.Root.OutputIntents[0].Info)", copy),
            "['/GTS_PDFA1'] sRGB\n");
}

// A document that is destroyed where no memory is left, as while the memory error leaves the scope that holds it, lets
// go of its pages without asking for any. The allocator refuses every block in a child process.
TEST(Document, IsDestroyedWhereNoMemoryIsLeft) {
  constexpr int kPages = 300;
  CPdfBuilder pdf;
  for (int i = 0; i < kPages; ++i) pdf.AddPage("", "", "/Annots[<</Subtype/Text/Rect[0 0 9 9]>>]");
  const std::string bytes = pdf.Build();
  const auto destroyUnderLimit = [&bytes] {
    auto document = std::make_unique<COpenDocument>(bytes);
    for (int i = 1; i <= kPages; ++i) {
      // Asking for each page and its annotations makes the document build the objects that it then
      // has to let go of. The exit code 3 marks a failed preparation and cannot be taken for
      // success.
      if (CDocument::GetPageAnnotationCount(document->GetPage(i)) != 1) _exit(3);
    }
    if (!Support::RefuseSmallBlocks()) _exit(3);
    document.reset();
    // _exit skips the handlers and static destructors of a normal exit, which might ask for memory
    // while it is still refused.
    _exit(0);
  };
  const Support::CRefusedAllocationsFail refusedAllocationsFail;
  const Support::CSmallBlocksRefusable smallBlocksRefusable;
  // EXPECT_EXIT runs the call in a child process, so the refusal of memory ends with that process
  // and the tests that follow are not affected.
  EXPECT_EXIT(destroyUnderLimit(), testing::ExitedWithCode(0), "");
}

// A page that the document has no memory for, as it is first asked for, is not there: the document then lets go of
// its parts as ever. Each allocation of the first request is refused in turn.
TEST(Document, LetsGoOfItsPartsWhereAPageHadNoMemory) {
  CPdfBuilder pdf;
  pdf.AddPage("", "", "/Annots[<</Subtype/Text/Rect[0 0 9 9]>>]");
  const std::string bytes = pdf.Build();
  // The argument says which allocation is to fail, counted from the call that sets it; 0 refuses
  // none. Whichever one fails, the request either throws or delivers the right count, but does not
  // quietly give a wrong one.
  const auto request = [&bytes](uint64_t refused) {
    COpenDocument document(bytes);
    Support::RefuseNewAllocation(refused);
    try {
      EXPECT_EQ(CDocument::GetPageAnnotationCount(document.GetPage(1)), 1);
    } catch (const std::bad_alloc&) {
    } catch (const ZEB::IError& error) {
      EXPECT_EQ(error.GetCode(), ZEB_ERROR_MEMORY_ALLOCATE);
    }
    // The refusal is lifted before closing, so a failure from here on comes from the state that
    // the failed request left, not from a lack of memory.
    Support::RefuseNewAllocation(0);
    EXPECT_TRUE(document.Close());
    // A closed document has no page 1 any more, and asking for it gives a count of 0 rather than a
    // page kept from before.
    EXPECT_EQ(CDocument::GetPageAnnotationCount(document.GetPage(1)), 0);
  };
  const uint64_t before = Support::CountNewAllocations();
  request(0);
  // The count covers all of the round, opening and closing included, so it is no smaller than that
  // of the page request alone. Rounds beyond the request's own allocations simply take the normal
  // way.
  const uint64_t allocations = Support::CountNewAllocations() - before;
  ASSERT_GT(allocations, 0u);
  for (uint64_t refused = 1; refused <= allocations; ++refused) {
    SCOPED_TRACE(refused);
    request(refused);
  }
}

}  // namespace
}  // namespace PDF
