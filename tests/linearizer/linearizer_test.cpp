// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <iterator>
#include <regex>
#include <string>

#include "base/trace_capture.h"
#include "linearizer/output.h"
#include "linearizer/stream_data.h"
#include "pdf/objects/crypt/ciphers.h"
#include "pdf/objects/crypt/standard_keys.h"
#include "pdf/objects/file.h"
#include "streams/memory_stream.h"
#include "support/command.h"
#include "support/error_collector.h"
#include "support/files.h"
#include "support/judges.h"
#include "support/pdf_builder.h"

namespace PDL {
namespace {

using Support::CPdfBuilder;
using testing::HasSubstr;

std::string Qpdf(const std::string& options, std::string_view pdf, const std::string& output = "-") {
  const Support::CTempDir dir;
  return Support::OutputOf("qpdf " + options + ' ' + dir.Write("in.pdf", pdf) + ' ' + output);
}

// Empty on failure.
std::string Linearize(std::string_view pdf, std::string_view password = {},
                      const PDF::CLinearizationSecurity& security = {}) {
  const auto target = ZEB::MakeObject<ZEB::CMemoryStream>();
  if (!PDF::CFile::SaveLinearizedMemory(Support::Bytes(pdf), password, target, security)) return {};
  return Support::Text(target->GetBytes());
}

// The first page has a font of its own, the others share one.
CPdfBuilder Pages(int count) {
  CPdfBuilder pdf;
  const std::string own = pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Courier>>");
  const std::string shared = pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
  for (int page = 0; page < count; ++page) {
    pdf.AddPage("BT /F 20 Tf 20 100 Td (Page " + std::to_string(page) + ") Tj ET",
                "/Font<</F " + (page ? shared : own) + ">>");
  }
  pdf.AddToTrailer("/Info " + pdf.Add("<</Title " + pdf.Add("(An \\(indirect\\) title)") + ">>"));
  return pdf;
}

std::string WithInheritedResources() {
  CPdfBuilder pdf;
  const std::string resources =
      pdf.Add("<</Font<</F " + pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Courier>>") + ">>>>");
  std::string kids;
  for (int i = 0; i < 3; ++i) {
    kids +=
        pdf.Add("<</Type/Page/Parent 2 0 R/Contents " + pdf.AddStream({}, "BT /F 9 Tf 9 9 Td (a) Tj ET") + ">>") + ' ';
  }
  pdf.Set("2 0 R", "<</Type/Pages/Count 3/Kids[" + kids + "]/MediaBox[0 0 99 99]/Resources " + resources + ">>");
  return pdf.Build();
}

std::string WithOutlines(const std::string& pageMode) {
  CPdfBuilder pdf = Pages(2);
  const std::string page = pdf.AddPage();
  const std::string root = pdf.Reserve(), first = pdf.Reserve(), last = pdf.Reserve();
  pdf.Set(root, "<</Type/Outlines/Count 2/First " + first + "/Last " + last + ">>");
  pdf.Set(first, "<</Title(a)/Parent " + root + "/Next " + last + "/Dest[" + page + "/Fit]>>");
  pdf.Set(last, "<</Title(b)/Parent " + root + "/Prev " + first + ">>");
  pdf.AddToCatalog("/Outlines " + root + "/PageMode" + pageMode);
  return pdf.Build();
}

// Fields on the first and the last page; what the form shares with a page belongs to the form.
std::string WithFormFields() {
  CPdfBuilder pdf;
  const std::string font = pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
  std::string fields;
  for (int page = 0; page < 3; ++page) {
    const std::string widget = pdf.Reserve();
    const std::string annots = page == 1 ? "" : "/Annots[" + widget + "]";
    const std::string pageRef = pdf.AddPage("BT /F 9 Tf 9 9 Td (a) Tj ET", "/Font<</F " + font + ">>", annots);
    if (page == 1) continue;
    const std::string look = pdf.AddStream("/Subtype/Form/BBox[0 0 50 20]/Resources<</Font<</F " + font + ">>>>",
                                           "BT /F 9 Tf 2 5 Td (f) Tj ET");
    pdf.Set(widget, "<</Type/Annot/Subtype/Widget/FT/Tx/T(f" + std::to_string(page) + ")/Rect[9 9 59 29]/P " + pageRef +
                        "/F 4/AP<</N " + look + ">>>>");
    fields += widget + ' ';
  }
  pdf.AddToCatalog("/AcroForm<</Fields[" + fields + "]/DR<</Font<</F " + font + ">>>>/DA(/F 9 Tf 0 g)>>");
  return pdf.Build();
}

// A thumbnail is no part of its page.
std::string WithThumbnails() {
  CPdfBuilder pdf;
  const std::string gray = pdf.Add("/DeviceGray");
  for (int page = 0; page < 2; ++page) {
    const std::string thumb = pdf.AddStream("/Width 1/Height 1/BitsPerComponent 8/ColorSpace " + gray, "x");
    pdf.AddPage("0 0 9 9 re f", {}, "/Thumb " + thumb);
  }
  return pdf.Build();
}

// The structure tree reaches the link of each page; an outline item may reach the structure.
std::string WithStructure(bool hasOutlines) {
  CPdfBuilder pdf;
  const std::string root = pdf.Reserve();
  std::string elements, element;
  for (int page = 0; page < 3; ++page) {
    const std::string link = pdf.Reserve();
    element = pdf.Reserve();
    const std::string pageRef =
        pdf.AddPage("0 0 9 9 re f", {}, "/StructParents " + std::to_string(page) + "/Annots[" + link + "]");
    pdf.Set(link, "<</Type/Annot/Subtype/Link/Rect[0 0 9 9]/StructParent " + std::to_string(page + 3) + "/A " +
                      pdf.Add("<</S/URI/URI(https://example.org/" + std::to_string(page) + ")>>") + ">>");
    pdf.Set(element, "<</Type/StructElem/S/Link/P " + root + "/Pg " + pageRef + "/K<</Type/OBJR/Obj " + link + ">>>>");
    elements += element + ' ';
  }
  pdf.Set(root, "<</Type/StructTreeRoot/K[" + elements + "]>>");
  pdf.AddToCatalog("/StructTreeRoot " + root + "/MarkInfo<</Marked true>>");
  if (hasOutlines) {
    const std::string outlines = pdf.Reserve(), item = pdf.Reserve();
    pdf.Set(outlines, "<</Type/Outlines/Count 1/First " + item + "/Last " + item + ">>");
    pdf.Set(item, "<</Title(c)/Parent " + outlines + "/SE " + element + ">>");
    pdf.AddToCatalog("/Outlines " + outlines);
  }
  return pdf.Build();
}

// An article that runs over the first and the last page, and an opening action that shows the second.
std::string WithThreads() {
  CPdfBuilder pdf;
  const std::string thread = pdf.Reserve(), first = pdf.Reserve(), last = pdf.Reserve();
  std::string pages[3];
  for (int page = 0; page < 3; ++page) {
    const std::string bead = page == 0 ? first : page == 2 ? last : "";
    pages[page] = pdf.AddPage("0 0 9 9 re f", {}, bead.empty() ? "" : "/B[" + bead + "]");
  }
  pdf.Set(thread, "<</Type/Thread/I<</Title(t)>>/F " + first + ">>");
  pdf.Set(first, "<</Type/Bead/T " + thread + "/N " + last + "/V " + last + "/P " + pages[0] + "/R[0 0 9 9]>>");
  pdf.Set(last, "<</Type/Bead/N " + first + "/V " + first + "/P " + pages[2] + "/R[0 0 9 9]>>");
  pdf.AddToCatalog("/Threads[" + thread + "]/OpenAction " + pdf.Add("[" + pages[1] + "/FitH 9]") +
                   "/ViewerPreferences<</HideToolbar true>>");
  return pdf.Build();
}

void ExpectSameDocument(const std::string& input, const std::string& output) {
  const std::string info = "pdfinfo - | grep -v '^File size\\|^Optimized'";
  EXPECT_EQ(Support::OutputOf(info, output), Support::OutputOf(info, input));
  EXPECT_EQ(Support::ExtractText(output), Support::ExtractText(input));
  EXPECT_EQ(Support::RenderWithPoppler(output), Support::RenderWithPoppler(input));
}

TEST(Linearizer, QpdfAcceptsTheHints) {
  const std::pair<const char*, std::string> inputs[] = {
      {"one page", Pages(1).Build()},
      {"shared fonts", Pages(4).Build()},
      {"inherited resources", WithInheritedResources()},
      {"closed outlines", WithOutlines("/UseNone")},
      {"open outlines", WithOutlines("/UseOutlines")},
      {"object streams", Qpdf("--object-streams=generate", Pages(4).Build())},
      {"linearized", Qpdf("--linearize --object-streams=generate", Pages(4).Build())},
      {"junk before the header", std::string(500, 'x') + Pages(2).Build()},
      {"manual", Support::LibtasnManual()},
      {"form fields", WithFormFields()},
      {"thumbnails", WithThumbnails()},
      {"structure", WithStructure(false)},
      {"outlines of the structure", WithStructure(true)},
      {"threads", WithThreads()},
  };
  for (const auto& [name, input] : inputs) {
    SCOPED_TRACE(name);
    const std::string output = Linearize(input);
    EXPECT_THAT(Qpdf("--check-linearization", output, ""), HasSubstr("no linearization errors"));
    EXPECT_THAT(Support::OutputOf("pdfinfo -", output), testing::ContainsRegex("Optimized: +yes"));
    EXPECT_THAT(output, HasSubstr("/L " + std::to_string(output.size()) + "\r\n"));
    ExpectSameDocument(input, output);
  }
}

// What a viewer needs to open the document comes with the catalog, before the first page (ISO 32000-1, F.3.5).
TEST(Linearizer, WritesWhatOpensTheDocumentWithTheCatalog) {
  const std::string output = Linearize(WithThreads());
  const size_t catalog = output.find("/Type /Catalog"), firstPage = output.find("/Type /Page\r\n");
  ASSERT_NE(firstPage, std::string::npos);
  for (const char* opening : {"/Type /Thread\r\n", "/FitH 9", "/Type /Bead\r\n"}) {
    const size_t found = output.find(opening);
    EXPECT_TRUE(catalog < found && found < firstPage) << opening;
  }
}

// AES gives other bytes on each pass over a string, and a literal string of them would take other room each time: the
// strings are written in hexadecimal, whose room does not change, so that the hint tables measured first still hold.
TEST(Linearizer, WritesTheStringsOfAnAesOutputInHexadecimal) {
  CPdfBuilder pdf;
  for (int page = 0; page < 3; ++page) {
    std::string strings;
    for (int i = 0; i < 100; ++i) strings += pdf.Add("(string " + std::to_string(page * 100 + i) + ")") + ' ';
    pdf.AddPage("0 0 9 9 re f", {}, "/PieceInfo<</Strings[" + strings + "]>>");
  }
  for (const int level : {128, 256}) {
    const std::string output = Linearize(pdf.Build(), {}, {"", "owner", -1, level});
    EXPECT_THAT(Qpdf("--check-linearization", output, ""), HasSubstr("no linearization errors")) << level;
    EXPECT_THAT(Qpdf("--decrypt --qdf --object-streams=disable", output), HasSubstr("(string 299)")) << level;
    // An owner password alone leaves the user password empty.
    EXPECT_THAT(Qpdf("--check", output, ""), HasSubstr(level == 128 ? "R = 4" : "R = 6"));
  }
}

// Each output of revision 6 has keys and salts of its own, even from the same passwords.
TEST(Linearizer, SaltsEachOutputOfRevision6Anew) {
  const std::string plain = Pages(1).Build();
  const std::string first = Linearize(plain, {}, {"user", "owner", -1, 256});
  const std::string second = Linearize(plain, {}, {"user", "owner", -1, 256});
  for (const char* key : {"O", "U", "OE", "UE", "Perms"}) {
    const std::regex entry(std::string("/") + key + "\\s+<([0-9A-Fa-f\\s]+)>");
    std::smatch one, other;
    ASSERT_TRUE(std::regex_search(first, one, entry) && std::regex_search(second, other, entry)) << key;
    EXPECT_NE(one[1].str(), other[1].str()) << key;
  }
}

// At revision 6 the hash of the password proves it and unwraps the key; the Perms block only confirms the permissions,
// so a damaged one does not keep the file closed to either password, while a wrong password is still refused.
TEST(Linearizer, ReadsARevision6InputWhosePermsIsDamaged) {
  std::string input = Qpdf("--object-streams=disable --encrypt user owner 256 --", Pages(1).Build());
  ASSERT_FALSE(Linearize(input, "user").empty());
  const size_t perms = input.find("/Perms <");
  ASSERT_NE(perms, std::string::npos);
  char& digit = input[perms + 8 + 20];
  digit = digit == '0' ? '1' : '0';
  for (const char* password : {"user", "owner"}) EXPECT_FALSE(Linearize(input, password).empty()) << password;
  EXPECT_EQ(Linearize(input, "wrong"), "");
}

// The header of the output gives the version that the catalog declares, and a version from 2.0 on is refused.
TEST(Linearizer, WritesTheVersionOfTheCatalog) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "%PDF-1.4\r\n"}, {"/Version/1.7", "%PDF-1.7\r\n"}, {"/Version/2.0", ""}};
  for (const auto& [entry, header] : cases) {
    CPdfBuilder pdf("1.4");
    pdf.AddPage();
    pdf.AddToCatalog(entry);
    EXPECT_EQ(Linearize(pdf.Build()).substr(0, 10), header) << entry;
  }
}

TEST(Linearizer, KeepsTheEncryptionOfAnInputWithoutUserPassword) {
  CPdfBuilder pdf = Pages(3);
  pdf.AddToCatalog("/Metadata " + pdf.AddStream("/Type/Metadata/Subtype/XML", "<x:xmpmeta/>"));
  const std::string plain = pdf.Build();
  for (const std::string key :
       {"40", "128 --use-aes=n", "128 --use-aes=n --force-V4", "128 --use-aes=y --cleartext-metadata", "256"}) {
    SCOPED_TRACE(key);
    const std::string input =
        Qpdf("--allow-weak-crypto --object-streams=generate --encrypt '' owner " + key + " --", plain);
    const std::string output = Linearize(input);
    EXPECT_THAT(Qpdf("--password=owner --check", output, ""),
                testing::AllOf(HasSubstr("is owner password"), HasSubstr("is linearized")));
    EXPECT_THAT(Qpdf("--check", output, ""), HasSubstr("is user password"));
    EXPECT_THAT(Support::OutputOf("pdfinfo -", output), HasSubstr("An (indirect) title"));
    EXPECT_EQ(Support::ExtractText(output), Support::ExtractText(plain));
    EXPECT_EQ(output.find("<x:xmpmeta/>") != std::string::npos, key.ends_with("metadata"));
  }
}

// The crypt filters are written for a revision or a V of 4 or more: a V 4 below revision 4 still names how its
// strings and streams are encrypted, which would otherwise read as plain. Poppler opens neither pair; qpdf judges.
TEST(Linearizer, KeepsTheEncryptionOfAnInputWhoseVersionAndRevisionDisagree) {
  const std::string plain = Pages(2).Build();
  const std::pair<const char*, const char*> cases[] = {{"/V 4 >>", "/V 2 >>"}, {"/R 4 ", "/R 3 "}};
  for (const auto& [from, to] : cases) {
    SCOPED_TRACE(to);
    std::string input = Qpdf("--allow-weak-crypto --encrypt '' owner 128 --use-aes=n --force-V4 --", plain);
    const size_t found = input.find(from);
    ASSERT_NE(found, std::string::npos);
    input.replace(found, std::string_view(from).size(), to);
    const std::string output = Linearize(input);
    EXPECT_THAT(Qpdf("--check", output, ""), HasSubstr("is user password"));
    EXPECT_EQ(Support::ExtractText(Qpdf("--decrypt", output)), Support::ExtractText(plain));
    EXPECT_THAT(output, HasSubstr("/StrF /StdCF\r\n/StmF /StdCF\r\n"));
  }
}

// Strings and streams are decrypted by the crypt filters that StrF and StmF name (ISO 32000-1, 7.6.5): under the
// Identity filter a string is plain, and decrypting it anyway would garble it.
TEST(Linearizer, LeavesPlainTheStringsOfTheIdentityFilter) {
  CPdfBuilder pdf = Pages(1);
  const std::string title(48, 'T');  // As long as the AES form of the title, so that no offset moves.
  std::string input = Qpdf("--object-streams=disable --encrypt '' owner 128 --use-aes=y --", pdf.Build());
  const std::pair<std::regex, std::string> edits[] = {
      {std::regex("/StmF /StdCF /StrF /StdCF"), "/StmF/StdCF/StrF/Identity"},
      {std::regex("<[0-9a-f]{96}>\n"), "(" + title + ")" + std::string(48, ' ') + '\n'},
  };
  for (const auto& [from, to] : edits) {
    std::smatch found;
    ASSERT_TRUE(std::regex_search(input, found, from)) << to;
    input.replace(found.position(), found.length(), to);
  }
  const std::string output = Linearize(input);
  ASSERT_FALSE(output.empty());
  EXPECT_THAT(Qpdf("--check", output, ""), HasSubstr("is user password"));
  // Poppler reads no Identity filter beside another; qpdf does.
  const std::string decrypted = Qpdf("--decrypt --qdf --object-streams=disable", output);
  EXPECT_THAT(decrypted, HasSubstr("(" + title + ")"));
  EXPECT_EQ(Support::ExtractText(decrypted), Support::ExtractText(pdf.Build()));
}

// A stream that names the Identity crypt filter is plain in an encrypted file (ISO 32000-1, 7.6.5), and stays so.
TEST(Linearizer, LeavesPlainAStreamOfTheIdentityCryptFilter) {
  PDF::CStandardEncryption encryption{.revision = 4, .keyLength = 16, .p = -4, .fileId = "0123456789abcdef"};
  PDF::SetPasswords(encryption, "", "owner");
  const auto hex = [](std::string_view bytes) { return PDEncodeString(bytes, TStringForm::Hexadecimal); };
  CPdfBuilder pdf;
  pdf.AddPage();
  pdf.AddToCatalog("/Plain " + pdf.AddStream("/Filter/Crypt/DecodeParms<</Name/Identity>>", "a plain stream"));
  pdf.AddToTrailer("/Encrypt " + pdf.Add("<</Filter/Standard/V 4/R 4/Length 128/CF<</StdCF<</CFM/V2/Length 16>>>>"
                                         "/StmF/StdCF/StrF/StdCF/P -4/O " +
                                         hex(encryption.o) + "/U " + hex(encryption.u) + ">>"));
  const std::string output = Linearize(pdf.Build());
  ASSERT_FALSE(output.empty());
  EXPECT_THAT(Qpdf("--check", output, ""), HasSubstr("is user password"));
  EXPECT_THAT(output, HasSubstr("stream\r\na plain stream"));
}

// The crypt filters of an encryption dictionary, and each filter's entries, may be indirect objects (ISO 32000-1,
// 7.3.10), which no key encrypts. Read as direct ones, the AES data would be taken for RC4 and come out garbled.
TEST(Linearizer, ReadsCryptFiltersThatAreIndirectObjects) {
  const std::string plain = Pages(2).Build();
  for (const std::string key : {"128 --use-aes=y", "256"}) {
    SCOPED_TRACE(key);
    std::string input = Qpdf("--object-streams=disable --encrypt '' owner " + key + " --", plain);
    std::smatch found;
    ASSERT_TRUE(std::regex_search(input, found,
                                  std::regex("/CF << /StdCF << (/AuthEvent /DocOpen) (/CFM /AESV.) (.*?) >> >>")));
    const std::string method = found[2];
    const std::string filter = "<< " + std::string(found[1]) + " /CFM 100 0 R " + std::string(found[3]) + " >>";
    const std::string indirect = "/CF 98 0 R";
    input.replace(found.position(), found.length(), indirect + std::string(found.length() - indirect.size(), ' '));

    // An update that adds the filters, as objects 98 to 100.
    const std::string trailer = std::regex_replace(input.substr(input.rfind("trailer")), std::regex("/Size \\d+"), "");
    const std::string previous = input.substr(input.rfind("startxref") + 10);
    std::string update = "\n";
    std::string entries;
    for (const std::string& object : {std::string("<< /StdCF 99 0 R >>"), filter, method.substr(5)}) {
      const std::string offset = std::to_string(input.size() + update.size());
      entries += std::string(10 - offset.size(), '0') + offset + " 00000 n \n";
      update += std::to_string(98 + entries.size() / 20 - 1) + " 0 obj\n" + object + "\nendobj\n";
    }
    const std::string xref = std::to_string(input.size() + update.size());
    const std::string trailerEntries =
        trailer.substr(trailer.find("<<") + 2, trailer.find(">>") - trailer.find("<<") - 2);
    input += update + "xref\n98 3\n" + entries + "trailer << /Size 101 /Prev " +
             previous.substr(0, previous.find('\n')) + trailerEntries + " >>\nstartxref\n" + xref + "\n%%EOF\n";
    ASSERT_THAT(Qpdf("--check", input, ""), HasSubstr("No syntax or stream encoding errors"));

    const std::string output = Linearize(input);
    ASSERT_FALSE(output.empty());
    EXPECT_THAT(Qpdf("--check", output, ""),
                testing::AllOf(
                    HasSubstr("is user password"), HasSubstr("No syntax or stream encoding errors"),
                    HasSubstr("stream encryption method: " + std::string(method.ends_with('3') ? "AESv3" : "AESv2"))));
    EXPECT_EQ(Support::ExtractText(output), Support::ExtractText(plain));
    EXPECT_THAT(Support::OutputOf("pdfinfo -", output), HasSubstr("An (indirect) title"));
  }
}

// The crypt filter that /StmF and /StrF name may have any name (ISO 32000-1, 7.6.5).
TEST(Linearizer, ReadsTheCryptFilterThatStreamsAndStringsName) {
  const std::string plain = Pages(2).Build();
  for (const std::string key : {"128 --use-aes=y", "256", "128 --use-aes=n"}) {
    SCOPED_TRACE(key);
    const std::string input = std::regex_replace(
        Qpdf("--allow-weak-crypto --object-streams=disable --encrypt '' owner " + key + " --", plain),
        std::regex("/StdCF"), "/OwnCF");
    ASSERT_THAT(Qpdf("--check", input, ""), HasSubstr("No syntax or stream encoding errors"));
    const std::string output = Linearize(input);
    ASSERT_FALSE(output.empty());
    EXPECT_THAT(Qpdf("--check", output, ""), HasSubstr("No syntax or stream encoding errors"));
    EXPECT_EQ(Support::ExtractText(output), Support::ExtractText(plain));
    EXPECT_THAT(Support::OutputOf("pdfinfo -", output), HasSubstr("An (indirect) title"));
  }

  // Streams of one method and strings of another cannot both be read: such an input is refused.
  PDF::CStandardEncryption encryption{.revision = 4, .keyLength = 16, .p = -4, .fileId = "0123456789abcdef"};
  PDF::SetPasswords(encryption, "", "owner");
  const auto hex = [](std::string_view bytes) { return PDEncodeString(bytes, TStringForm::Hexadecimal); };
  CPdfBuilder mixed = Pages(1);
  mixed.AddToTrailer("/Encrypt " + mixed.Add("<</Filter/Standard/V 4/R 4/Length 128/CF<</A<</CFM/V2>>"
                                             "/B<</CFM/AESV2>>>>/StmF/A/StrF/B/P -4/O " +
                                             hex(encryption.o) + "/U " + hex(encryption.u) + ">>"));
  EXPECT_TRUE(Linearize(mixed.Build()).empty());
}

// One page in the clear and one stream of `entries` and `data` that the crypt filter `filter`, which /EFF names,
// encrypts (RC4, 128 bits); `catalogEntry` makes the catalog's entry for the stream's reference.
std::string WithOneEncryptedStream(std::string_view filter, std::string_view entries, std::string_view data,
                                   const std::function<std::string(const std::string&)>& catalogEntry) {
  PDF::CStandardEncryption encryption{.revision = 4, .keyLength = 16, .p = -4, .fileId = "0123456789abcdef"};
  const PDF::CKey key = PDF::SetPasswords(encryption, "", "owner");
  const auto hex = [](std::string_view bytes) { return PDEncodeString(bytes, TStringForm::Hexadecimal); };
  CPdfBuilder pdf = Pages(1);
  const std::string stream = pdf.Add("");
  const auto objectKey = PDF::ComputeObjectKey(PDF::CryptMethod::RC4, key, std::stoi(stream), 0);
  pdf.Set(stream, "<<" + std::string(entries) + "/Length " + std::to_string(data.size()) + ">>stream\n" +
                      Support::Text(PDF::ApplyRC4(objectKey, Support::Bytes(data))) + "\nendstream");
  pdf.AddToCatalog(catalogEntry(stream));
  pdf.AddToTrailer("/Encrypt " +
                   pdf.Add("<</Filter/Standard/V 4/R 4/Length 128/CF<</" + std::string(filter) +
                           "<</CFM/V2/Length 16>>>>/StmF/Identity/StrF/Identity/EFF/" + std::string(filter) +
                           "/P -4/O " + hex(encryption.o) + "/U " + hex(encryption.u) + ">>"));
  return pdf.Build();
}

// Where only embedded files are encrypted, by the filter that /EFF names (ISO 32000-1, 7.6.5), their streams are
// read and written with it, and nothing else is.
TEST(Linearizer, ReadsEmbeddedFilesWithTheFilterThatEffNames) {
  const std::string attached = "the bytes of the attached file";
  const std::string input =
      WithOneEncryptedStream("StdCF", "/Type/EmbeddedFile", attached, [](const std::string& file) {
        return "/Names<</EmbeddedFiles<</Names[(a.txt)<</Type/Filespec/F(a.txt)/EF<</F " + file + ">>>>]>>>>";
      });
  // The readers at hand take no notice of /EFF; the file's own reader serves.
  const auto attachmentOf = [](const std::string& pdf) -> std::string {
    PDFileReader reader;
    if (!reader.OpenMemory(Support::Bytes(pdf), {})) return "unreadable";
    for (int32_t number = 1; number < reader.GetSize(); ++number) {
      std::optional<PDObj> object = reader.ReadObject(number);
      if (object && object->value["/Type"].IsToken("/EmbeddedFile")) return reader.DecodeStream(object->value).value();
    }
    return "none";
  };
  ASSERT_EQ(attachmentOf(input), attached);

  const std::string output = Linearize(input);
  ASSERT_FALSE(output.empty());
  EXPECT_THAT(Qpdf("--check", output, ""), HasSubstr("No syntax or stream encoding errors"));
  EXPECT_THAT(output, testing::ContainsRegex("/EFF /StdCF"));
  EXPECT_EQ(attachmentOf(output), attached);
  EXPECT_THAT(output, testing::Not(HasSubstr(attached)));
  EXPECT_EQ(Support::ExtractText(output), Support::ExtractText(input));
}

// A stream may name a crypt filter of the encryption dictionary in its own Filter, of any name (ISO 32000-1, 7.4.10),
// here in a file that encrypts nothing else but embedded files; the output, whose one crypt filter is StdCF, names
// that one.
TEST(Linearizer, ReadsAndWritesAStreamWithTheCryptFilterThatItNames) {
  const std::string data = "the bytes of a stream that names its crypt filter";
  const std::string input =
      WithOneEncryptedStream("OwnCF", "/Filter[/Crypt]/DecodeParms[<</Type/CryptFilterDecodeParms/Name/OwnCF>>]", data,
                             [](const std::string& stream) { return "/Own " + stream; });
  const auto ownStreamOf = [](const std::string& pdf) {
    const std::string catalog = Qpdf("--show-object=trailer", pdf, "");
    const std::string root = catalog.substr(catalog.find("/Root ") + 6);
    const std::string own = Qpdf("--show-object=" + root.substr(0, root.find(' ')), pdf, "");
    const std::string number = own.substr(own.find("/Own ") + 5);
    return Qpdf("--show-object=" + number.substr(0, number.find(' ')) + " --filtered-stream-data", pdf, "");
  };
  ASSERT_EQ(ownStreamOf(input), data);

  const std::string output = Linearize(input);
  ASSERT_FALSE(output.empty());
  EXPECT_THAT(Qpdf("--check", output, ""), HasSubstr("No syntax or stream encoding errors"));
  EXPECT_EQ(ownStreamOf(output), data);
  EXPECT_THAT(output, testing::Not(HasSubstr(data)));
  EXPECT_THAT(output, testing::Not(HasSubstr("/OwnCF")));
}

// Before revision 5 a password in UTF-16 with its byte-order mark is the same text in PDFDocEncoding; a character
// that PDFDocEncoding lacks is dropped from it.
TEST(Linearizer, OpensWithAPasswordInUtf16) {
  const std::string input = Qpdf("--allow-weak-crypto --encrypt user owner 128 --use-aes=n --", Pages(1).Build());
  const std::string utf16("\xFE\xFF\0u\0s\0e\0r", 10);
  for (const std::string& password : {utf16, utf16 + "\x4E\x2D", std::string("\xFE\xFF\0o\0w\0n\0e\0r", 12)}) {
    EXPECT_FALSE(Linearize(input, password).empty()) << password.size();
  }
  EXPECT_EQ(Linearize(input, std::string("\xFE\xFF\0u\0s\0e", 8)), "");
}

// At revision 2 a password opens the input only when the whole of U agrees (ISO 32000-1, Algorithm 6).
TEST(Linearizer, ComparesAllOfUAtRevision2) {
  const std::string plain = Pages(1).Build();
  const std::string input = Qpdf("--allow-weak-crypto --encrypt user owner 40 --", plain);
  ASSERT_FALSE(Linearize(input, "user").empty());
  const size_t u = input.find("/U <");
  ASSERT_NE(u, std::string::npos);
  std::string damaged = input;
  damaged[u + 4 + 63] = damaged[u + 4 + 63] == '0' ? '1' : '0';
  for (const char* password : {"user", "owner"}) EXPECT_EQ(Linearize(damaged, password), "") << password;
}

// A string that begins like UTF-16 text is no text for certain: its bytes are written back as they were, not turned
// into the single bytes of the characters they would spell.
TEST(Linearizer, KeepsTheBytesOfAStringThatLooksLikeText) {
  CPdfBuilder pdf = Pages(1);
  pdf.AddToCatalog("/Binary <FEFF00010041>");
  const std::string input = Qpdf("--allow-weak-crypto --encrypt '' owner 128 --use-aes=n --", pdf.Build());
  const std::string output = Linearize(input);
  const std::string decrypted = Qpdf("--password=owner --decrypt --qdf --object-streams=disable", output);
  EXPECT_THAT(decrypted, HasSubstr("/Binary <feff00010041>"));
}

// A crypt filter's method fixes its key length, which the dictionary need not state (ISO 32000-1, 7.6.1); a stated
// length outside the 40 to 128 bits that RC4 keys may have is taken at the nearest bound.
TEST(Linearizer, TakesTheKeyLengthFromTheMethodOrWithinItsBounds) {
  const std::string plain = Pages(2).Build();
  const std::pair<const char*, const char*> cases[] = {
      {"--use-aes=y", "/Filter /Standard             /O"},
      {"--use-aes=n", "/Filter /Standard /Length 999 /O"},
  };
  for (const auto& [aes, entries] : cases) {
    SCOPED_TRACE(aes);
    std::string input = Qpdf(std::string("--allow-weak-crypto --encrypt '' owner 128 ") + aes + " --", plain);
    const size_t found = input.find("/Filter /Standard /Length 128 /O");
    ASSERT_NE(found, std::string::npos);
    input.replace(found, std::string_view(entries).size(), entries);
    const std::string output = Linearize(input);
    ASSERT_FALSE(output.empty());
    EXPECT_EQ(Support::ExtractText(output), Support::ExtractText(plain));
    EXPECT_THAT(output, HasSubstr("/Length 128"));
  }
}

TEST(Linearizer, EncryptsAtEachLevel) {
  const std::string plain = Pages(2).Build();
  const std::string input = Qpdf("--object-streams=generate --encrypt old older 256 --", plain);
  EXPECT_EQ(Linearize(input, "wrong"), "");
  for (const auto& [level, revision] : {std::pair(40, "R = 2"), {5, "R = 3"}, {128, "R = 4"}, {256, "R = 6"}}) {
    const std::string output = Linearize(input, "older", {"user", std::string("\xFE\xFF\0o\0w\0n", 8), -1, level});
    EXPECT_THAT(Qpdf("--password=user --check", output, ""), HasSubstr(revision));
    EXPECT_EQ(Support::ExtractText(Qpdf("--password=own --decrypt", output)), Support::ExtractText(plain));
    if (level == 128) {
      EXPECT_THAT(output, HasSubstr("/P -1\r\n/CF\r\n<<\r\n/StdCF\r\n<<\r\n/Type /CryptFilter\r\n/CFM /AESV2\r\n"
                                    "/AuthEvent /DocOpen\r\n/Length 16\r\n>>\r\n>>\r\n/StrF /StdCF\r\n/StmF /StdCF\r\n"
                                    ">>\r\nendobj\r\n"));
    }
  }
  // A byte-order mark alone is no UTF-16 text, and no empty password either.
  const std::string mark = Linearize(input, "older", {"\xFE\xFF", "own", -1, 5});
  EXPECT_THAT(Qpdf("--password=own --check", mark, ""), HasSubstr("R = 3"));
  EXPECT_ANY_THROW(Qpdf("--check", mark, ""));
  // Permissions beyond those of revision 2 ask for a later revision, but a level chosen afterwards wins.
  const std::string limited = Linearize(input, "older", {"user", "own", 0, 40});
  EXPECT_THAT(Qpdf("--password=user --check", limited, ""), testing::AllOf(HasSubstr("R = 2"), HasSubstr("P = -3904")));
}

// The pages are counted as the input opened, before its password is checked: a password that does not open it
// leaves no pages to count, and that ends the work without a report.
TEST(Linearizer, ReportsWhatStopsIt) {
  const std::string plain = Pages(1).Build();
  const std::string encrypted = Qpdf("--object-streams=generate --encrypt old older 256 --", plain);
  const auto memory = ZEB::MakeObject<ZEB::CMemoryStream>();
  const struct {
    std::string input;
    const char* password;
    ZEB::CStreamPtr target;
    bool done;
    std::vector<uint32_t> codes;
  } cases[] = {
      {"no file", "", memory, false, {PDF_E_FILEOPEN}},
      {encrypted, "wrong", memory, false, {}},
      {encrypted, "old", {}, false, {PDF_E_FILECREATE}},
      {encrypted, "old", memory, true, {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.password);
    Support::CErrorCollector errors;
    EXPECT_EQ(PDF::CFile::SaveLinearizedMemory(Support::Bytes(test.input), test.password, test.target, {}, &errors),
              test.done);
    EXPECT_EQ(errors.Codes(), test.codes);
  }
  EXPECT_EQ(Support::ExtractText(Qpdf("--password=old --decrypt", Support::Text(memory->GetBytes()))),
            Support::ExtractText(plain));
}

TEST(Linearizer, LosesNothingThatIsReachable) {
  CPdfBuilder pdf = Pages(1);
  std::string chain = "null";
  for (int i = 0; i < 50'000; ++i) chain = pdf.Add("<</S/Named/Next " + chain + ">>");
  pdf.AddToCatalog("/PageMode " + pdf.Add("/UseNone") + "/H<</Prev " + pdf.Add("(reached backwards)") + ">>" +
                   "/OpenAction " + chain + "/A<</Parent " + pdf.Add("(reached upwards)") + ">>/B " +
                   pdf.AddStream({}, {}) + "/C[999999 0 R 1 0 R]/D[999999 0 R/Fit]/E 999999 0 R/F 4294967296/G +.50");
  const std::string output = Linearize(pdf.Build());
  for (const char* written : {"(reached upwards)", "(reached backwards)", "obj\r\n/UseNone\r\nendobj"}) {
    EXPECT_NE(output.find(written), std::string::npos) << written;
  }
  EXPECT_THAT(output, HasSubstr("/Length 0\r\n>>\r\nstream\r\n"));
  EXPECT_THAT(output,
              testing::ContainsRegex("/C \\[ [0-9]+ 0 R ]..\\/D \\[ 0 0 R /Fit ]..\\/F 4294967296..\\/G \\+.50"));
  EXPECT_THAT(output, HasSubstr("/Next null"));
}

TEST(Linearizer, RewritesPagesAndStreamsOnTheWayOut) {
  CPdfBuilder pdf;
  const std::string content = pdf.AddStream({}, std::string(200, 'q') + ' ' + std::string(200, 'Q'));
  const std::string page = pdf.Add("<</Type/Page/Parent 2 0 R/Contents " + content + ">>");
  pdf.Set("2 0 R", "<</Type/Pages/Count 1/Kids[" + page + "]/MediaBox[0 0 99 77]/Resources<<>>>>");
  // Without a filter the parameters mean nothing now, but they would decode compressed data wrongly.
  const std::string predicted = std::string(100, 'p');
  pdf.AddToCatalog("/Metadata " + pdf.AddStream("/Type/Metadata/Subtype/XML", std::string(100, 'm')) + "/X " +
                   pdf.AddStream("/DecodeParms<</Predictor 12/Columns 4>>", predicted));
  const std::string output = Linearize(pdf.Build());
  EXPECT_THAT(output, HasSubstr("/Rotate 0\r\n/CropBox [ 0 0 99 77 ]\r\n"));
  EXPECT_THAT(output, HasSubstr("obj\r\n<<\r\n/Type /Pages\r\n/Count 1\r\n/Kids [ 6 0 R ]\r\n>>\r\nendobj"));
  EXPECT_THAT(output, testing::Not(HasSubstr(std::string(200, 'q'))));
  EXPECT_THAT(output, HasSubstr(std::string(100, 'm')));
  EXPECT_THAT(output, HasSubstr("/Predictor 12 /Columns 4 >>\r\n/Length 100\r\n>>\r\nstream\r\n" + predicted));
  EXPECT_THAT(Qpdf("--check-linearization", output, ""), HasSubstr("no linearization errors"));
}

// An object stream's member that holds another number than the one asked for is not the object asked for.
TEST(Linearizer, RefusesAnObjectStreamMemberOfAnotherNumber) {
  const std::string input = Qpdf("--qdf --object-streams=generate", Pages(2).Build());
  ASSERT_FALSE(Linearize(input).empty());
  const size_t header = input.find("stream\n", input.find("/Type /ObjStm")) + 7;
  const size_t end = input.find(' ', header);
  ASSERT_NE(end, std::string::npos);
  std::string damaged = input;
  damaged.replace(header, end - header, std::string(end - header, '9'));
  EXPECT_EQ(Linearize(damaged), "");
}

// The parameters of an object stream's filter apply to it as to any stream (ISO 32000-1, 7.4.4.4).
TEST(Linearizer, UndoesThePredictorOfAnObjectStream) {
  const std::string pages = "<</Type/Pages/Count 1/Kids[5 0 R]>>", page = "<</Type/Page/Parent 2 0 R>>";
  const std::string members = "2 0 5 " + std::to_string(pages.size() + 1) + ' ';
  const std::string plain = members + pages + ' ' + page;
  std::string predicted = plain;  // TIFF prediction of one row: each byte less the one before it.
  for (size_t i = plain.size() - 1; i > 0; --i) predicted[i] = static_cast<char>(plain[i] - plain[i - 1]);
  const std::string data = PDStream::Compress(predicted);

  std::string file = "%PDF-1.5\n";
  std::vector<size_t> offsets(5);
  offsets[1] = file.size();
  file += "1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n";
  offsets[3] = file.size();
  file += "3 0 obj<</Type/ObjStm/N 2/First " + std::to_string(members.size()) + "/Filter/FlateDecode" +
          "/DecodeParms<</Predictor 2/Columns " + std::to_string(plain.size()) + ">>" +
          CPdfBuilder::Stream({}, data).substr(2) + "endobj\n";
  offsets[4] = file.size();
  // Type, field 2 and field 3 for the objects 0 to 5, with widths of 1, 4 and 2 bytes.
  const std::pair<int, size_t> entries[] = {{0, 0}, {1, offsets[1]}, {2, 3}, {1, offsets[3]}, {1, offsets[4]}, {2, 3}};
  std::string table;
  for (size_t i = 0; i < std::size(entries); ++i) {
    const auto [type, field] = entries[i];
    table += static_cast<char>(type);
    for (int shift = 24; shift >= 0; shift -= 8) table += static_cast<char>(field >> shift);
    table += std::string{'\0', static_cast<char>(i == 5 ? 1 : 0)};
  }
  file += "4 0 obj<</Type/XRef/Size 6/W[1 4 2]/Root 1 0 R" + CPdfBuilder::Stream({}, table).substr(2) +
          "endobj\nstartxref\n" + std::to_string(offsets[4]) + "\n%%EOF\n";

  PDFileReader reader;
  ASSERT_TRUE(reader.OpenMemory(Support::Bytes(file), {}));
  EXPECT_EQ(reader.GetPageCount(), 1);
  ASSERT_TRUE(reader.ReadObject(5));
  EXPECT_TRUE(reader.ReadObject(5)->value["/Parent"].Is(PDValue::TType::Reference));
}

// A dictionary of `added` keys, none of them among the twenty that every table knows from the start.
std::string DictionaryOfKeys(size_t added) {
  std::string text = "<<";
  for (size_t key = 0; key < added; ++key) text += "/K" + std::to_string(key) + " 1";
  return text + ">>";
}

TEST(Linearizer, RefusesDamage) {
  const std::pair<const char*, std::string> bodies[] = {
      {"2 0 R", "<</Type/Pages/Count 2000000000/Kids[6 0 R]>>"},
      {"2 0 R", "<</Type/Pages/Count 2/Kids[2 0 R]/Parent 2 0 R>>"},
      {"3 0 R", std::string(100'000, '[')},
      {"3 0 R", "<</A (never ends"},
      {"5 0 R", "<</Length 5 0 R>>stream\nno end"},
      {"3 0 R", DictionaryOfKeys(262'125)},
  };
  for (const auto& [reference, body] : bodies) {
    CPdfBuilder pdf = Pages(1);
    pdf.Set(reference, body);
    EXPECT_TRUE(Linearize(pdf.Build()).empty()) << body.substr(0, 50);
  }
}

TEST(Linearizer, ReadsCrossReferencesWithCare) {
  CPdfBuilder looped = Pages(2);
  const std::string plain = looped.Build();
  looped.AddToTrailer("/Prev " + plain.substr(plain.rfind("startxref") + 10));
  EXPECT_THAT(Qpdf("--check-linearization", Linearize(looped.Build()), ""), HasSubstr("no linearization errors"));

  std::string unreadable = Qpdf("--object-streams=generate", Pages(2).Build());
  const size_t widths = unreadable.find("/W [ 1 ");
  ASSERT_NE(widths, std::string::npos);
  unreadable.replace(widths, 12, "/W [ 0 0 0 ]");
  EXPECT_EQ(Linearize(unreadable), "");

  // The entries of a stream end with its data, whatever its Size says.
  std::string oversized = Qpdf("--object-streams=generate --compress-streams=n", Pages(2).Build());
  const size_t size = oversized.rfind("/Size ");
  ASSERT_NE(size, std::string::npos);
  oversized.insert(size + 6, "9");
  EXPECT_THAT(Qpdf("--check-linearization", Linearize(oversized), ""), HasSubstr("no linearization errors"));
}

// The offset after the last "startxref" moved by `shift`.
std::string PointedAt(std::string pdf, int64_t shift) {
  const size_t number = pdf.rfind("startxref") + 10;
  const size_t end = pdf.find('\n', number);
  return pdf.replace(number, end - number, std::to_string(std::stoll(pdf.substr(number, end - number)) + shift));
}

TEST(Linearizer, RepairsDamagedCrossReferenceTables) {
  const std::string plain = Pages(2).Build();
  const size_t header = plain.find("\nxref\n") + 6;
  const size_t firstEntry = plain.find('\n', header) + 1;
  const std::string count = plain.substr(header + 2, firstEntry - header - 3);
  const auto atHeader = [&](std::string_view lines, size_t replaced = 0) {
    return std::string(plain).replace(header, replaced, lines);
  };
  // The catalog is the last object, so that a table shifted by one gives its offset to the object before it.
  CPdfBuilder lastCatalog = Pages(2);
  lastCatalog.AddToTrailer("/Root " + lastCatalog.Add("<</Type/Catalog/Pages 2 0 R>>"));
  const auto shifted = [](std::string pdf) { return pdf.replace(pdf.find("\nxref\n0 ") + 6, 1, "1"); };
  std::string comment = plain;
  comment.insert(comment.find("trailer\n"), "%comment\n");
  std::string unknownKind = plain;
  unknownKind.replace(unknownKind.find(" n \n", header), 4, " x \n");

  const struct {
    const char* name;
    std::string input;
    uint32_t error;
  } cases[] = {
      {"keyword two bytes on", PointedAt(plain, -2), 0},
      {"stream two bytes on", PointedAt(Qpdf("--object-streams=generate", plain), -2), 0},
      {"comment", comment, 0},
      {"entry line for a header", atHeader("0000000000 65535 f \n"), 0},
      {"first number above 99,000,000", atHeader("99000001 1 2\n"), 0},
      {"count on the next line", atHeader("0 0\n" + count + '\n', firstEntry - header), 0},
      {"entry of no kind", unknownKind, eBadCrossReference},
      {"byte 255 for a header", atHeader("\xFF\n"), eBadCrossReference},
      {"entries one number too high", shifted(lastCatalog.Build()), 0},
      {"the catalog's entry one too high and free", shifted(plain), eBadObject},
  };
  for (const auto& [name, input, error] : cases) {
    SCOPED_TRACE(name);
    PDFileReader reader;
    EXPECT_EQ(reader.OpenMemory(Support::Bytes(input), {}), error == 0);
    EXPECT_EQ(reader.GetLastError(), error);
    if (error == 0) {
      EXPECT_EQ(Support::ExtractText(Linearize(input)), Support::ExtractText(plain)) << name;
    }
  }
  // What stands where the table points is named after the number asked for.
  const Support::CTraceCapture trace;
  PDFileReader reader;
  ASSERT_TRUE(reader.OpenMemory(Support::Bytes(shifted(lastCatalog.Build())), {}));
  const std::string lines = trace.Read();
  const size_t failed = lines.find("\"Read failed for id " + std::to_string(reader.GetRoot()) + '"');
  ASSERT_NE(failed, std::string::npos) << lines;
  EXPECT_NE(lines.find("\"found " + std::to_string(reader.GetRoot() - 1) + '"', failed), std::string::npos) << lines;
}

// A file of which some bytes cannot be read, as on a device that fails.
class CFailingStream final : public ZEB::CMemoryStream {
 public:
  CFailingStream(std::string_view data, int64_t unreadableFrom, int64_t unreadableTo)
      : CMemoryStream(data), m_unreadableFrom(unreadableFrom), m_unreadableTo(unreadableTo) {}
  size_t OnRead(std::span<uint8_t> buffer) override {
    if (Tell() >= m_unreadableTo) return CMemoryStream::OnRead(buffer);
    const int64_t readable = std::max<int64_t>(m_unreadableFrom - Tell(), 0);
    return CMemoryStream::OnRead(buffer.first(std::min<size_t>(buffer.size(), readable)));
  }

 private:
  int64_t m_unreadableFrom;
  int64_t m_unreadableTo;
};

// The keyword is looked for in windows of 2048 bytes from the end.
TEST(Linearizer, SaysWhyTheLastStartXRefIsNotFound) {
  const std::string plain = Pages(1).Build();
  const std::string far = plain + '%' + std::string(6000, ' ') + '\n';
  std::string none = far;
  none.replace(none.rfind("startxref"), 9, "startxreg");
  const int64_t end = std::ssize(far);
  const struct {
    const char* name;
    std::string input;
    int64_t unreadableFrom;
    uint32_t error;
    const char* line;
  } cases[] = {
      {"6000 bytes before the end", far, end, 0, ""},
      {"none", none, end, eNoStartXRef, "error scanning xref position"},
      {"end unreadable", far, end - 10, eBadCrossReference, "error reading trailer"},
      {"second window unreadable", far, end - 3000, eBadCrossReference, "error reading trailer"},
  };
  for (const auto& [name, input, unreadableFrom, error, line] : cases) {
    SCOPED_TRACE(name);
    const Support::CTraceCapture trace;
    PDFileReader reader;
    const int64_t unreadableTo = std::min(unreadableFrom + 500, end);
    EXPECT_EQ(reader.Open(ZEB::MakeObject<CFailingStream>(input, unreadableFrom, unreadableTo), {}), error == 0);
    EXPECT_EQ(reader.GetLastError(), error);
    EXPECT_THAT(trace.Read(), HasSubstr(line));
  }
}

// Whatever stands between the keyword and the offset, the offset is read whole: also a digit right after the keyword
// is its first.
TEST(Linearizer, ReadsTheOffsetAfterStartXRefWhateverSeparatesThem) {
  const std::string plain = Pages(1).Build();
  const size_t number = plain.rfind("startxref") + 9;
  const std::string offset = std::to_string(std::stoll(plain.substr(number)));
  for (const char* separator : {"\r\n\r\n", " ", "\n", "\t \r", ""}) {
    SCOPED_TRACE(testing::PrintToString(separator));
    PDFileReader reader;
    EXPECT_TRUE(reader.OpenMemory(Support::Bytes(plain.substr(0, number) + separator + offset + "\n%%EOF\n"), {}));
    EXPECT_EQ(reader.GetPageCount(), 1);
  }
}

TEST(Linearizer, AFullDeviceIsAFailure) {
  const Support::CTempDir dir;
  const std::string input = dir.Write("in.pdf", Pages(1).Build());
  EXPECT_TRUE(PDF::CFile::SaveLinearized(input, {}, dir.Path("out.pdf")));
  EXPECT_FALSE(PDF::CFile::SaveLinearized(input, {}, "/dev/full"));
}

// The linearized file takes the place of the earlier one only once it is whole. Its bytes reach the disk only as the
// writer closes, after the file has been laid out: a close that fails is reported as a failure to linearize.
TEST(Linearizer, AFileThatCannotBeWrittenWholeLeavesTheEarlierOne) {
  const Support::CTempDir dir;
  const std::string input = dir.Write("in.pdf", Pages(3).Build());
  const std::string output = dir.Write("out.pdf", "the earlier file");
  Support::CErrorCollector errors;
  bool saved = true;
  {
    // Writes beyond the limit fail, as on a disk that fills up.
    const auto earlierSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit earlier{};
    getrlimit(RLIMIT_FSIZE, &earlier);
    const rlimit limit{600, earlier.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
    saved = PDF::CFile::SaveLinearized(input, {}, output, {}, &errors);
    setrlimit(RLIMIT_FSIZE, &earlier);
    std::signal(SIGXFSZ, earlierSignal);
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(errors.Codes(), std::vector<uint32_t>{PDF_E_LINEARIZATION});
  EXPECT_EQ(dir.Read("out.pdf"), "the earlier file");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);

  ASSERT_TRUE(PDF::CFile::SaveLinearized(input, {}, output));
  EXPECT_TRUE(Support::PassesQpdfCheck(dir.Read("out.pdf")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

// A token goes on a new line when the tokens of the line, without their separating spaces, would pass 75 bytes.
TEST(Linearizer, BreaksLinesByTheLengthOfTheirTokens) {
  PDFileWriter writer;
  writer.CreateMemory();
  std::string numbers = "[";
  for (int i = 1000; i < 1020; ++i) numbers += ' ' + std::to_string(i);
  ASSERT_TRUE(writer.Write({writer.NewObjNum(), 0, *PDParser(*PDInput::FromBytes(numbers + "]")).ReadValue()}));
  ASSERT_TRUE(writer.Close());
  EXPECT_THAT(Support::Text(writer.GetMemory()),
              HasSubstr("1 0 obj\r\n[ 1000 1001 1002 1003 1004 1005 1006 1007 1008 1009 "
                        "1010 1011 1012 1013 1014 1015 1016 1017\r\n1018 1019 ]\r\n"));
}

// The page tree's reader gives up at a kid that cannot be read, rather than count the pages without it.
TEST(Linearizer, ReadsThePageTreeWholeOrNotAtAll) {
  for (const bool isDamaged : {false, true}) {
    CPdfBuilder pdf = Pages(1);
    const std::string kid = pdf.Add(isDamaged ? "<</Type/Page/Parent 2 0 R" : "<</Type/Page/Parent 2 0 R>>");
    pdf.Set("2 0 R", "<</Type/Pages/Count 2/Kids[6 0 R " + kid + "]>>");
    PDFileReader reader;
    ASSERT_TRUE(reader.OpenMemory(Support::Bytes(pdf.Build()), {}));
    EXPECT_EQ(reader.ReadPageTree(), !isDamaged);
    EXPECT_EQ(reader.GetPageObj(1) != 0, !isDamaged);
  }
}

// Each case gives the root of the page tree (object 2) over the pages 4 0 R and 6 0 R; 7 0 R is the object added.
TEST(Linearizer, ReadsThePageTreeAsItsKidsSay) {
  struct CCase {
    const char* name;
    std::string root;
    std::string added;
    std::vector<int32_t> pages;  // None when the walk fails.
    const char* trace = "";
  };
  const CCase cases[] = {
      {"kids in an array object", "<</Type/Pages/Count 2/Kids 7 0 R>>", "[4 0 R 6 0 R]", {4, 6}},
      {"a node of its own kids",
       "<</Type/Pages/Count 1/Kids[2 0 R 4 0 R]>>",
       "",
       {4},
       "object id recursion in /Pages object 2"},
      {"a kid that names its parent",
       "<</Type/Pages/Count 1/Kids[7 0 R]>>",
       "<</Type/Pages/Count 1/Parent 2 0 R/Kids[2 0 R 6 0 R]>>",
       {6},
       "object id recursion in /Pages object 7"},
      {"a page listed twice", "<</Type/Pages/Count 3/Kids[4 0 R 6 0 R 4 0 R]>>", "", {4, 6, 4}},
      {"a leaf without a type", "<</Type/Pages/Count 2/Kids[4 0 R 7 0 R]>>", "<</Parent 2 0 R>>", {4, 7}},
      {"a leaf without a type or a parent",
       "<</Type/Pages/Count 2/Kids[4 0 R 7 0 R]>>",
       "<</MediaBox[0 0 9 9]>>",
       {},
       "cannot read kid of 2"},
      {"a kid written in place",
       "<</Type/Pages/Count 2/Kids[4 0 R<</Type/Page/Parent 2 0 R>>]>>",
       "",
       {},
       "Reference expected for Kid entry"},
      {"a page count that is no number",
       "<</Type/Pages/Count(2)/Kids[4 0 R 6 0 R]>>",
       "",
       {},
       "number expected for page count"},
  };
  for (const CCase& test : cases) {
    SCOPED_TRACE(test.name);
    CPdfBuilder pdf;
    pdf.AddPage();
    pdf.AddPage();
    if (!test.added.empty()) pdf.Add(test.added);
    pdf.Set("2 0 R", test.root);
    const Support::CTraceCapture trace;
    PDFileReader reader;
    ASSERT_TRUE(reader.OpenMemory(Support::Bytes(pdf.Build()), {}));
    for (int walk = 0; walk < 2; ++walk) {
      ASSERT_EQ(reader.ReadPageTree(), !test.pages.empty());
      for (size_t i = 0; i < test.pages.size(); ++i) EXPECT_EQ(reader.GetPageObj(i), test.pages[i]);
      EXPECT_EQ(reader.GetPageObj(test.pages.size()), 0);
    }
    EXPECT_THAT(trace.Read(), HasSubstr(test.trace));
  }
}

// A node that names the next one twice doubles the pages at each level, which are never all counted.
TEST(Linearizer, StopsAPageTreeThatCountsWithoutEnd) {
  CPdfBuilder pdf;
  pdf.AddPage();
  std::string node = "3 0 R";
  for (int level = 0; level < 64; ++level) node = pdf.Add("<</Type/Pages/Kids[" + node + ' ' + node + "]>>");
  pdf.Set("2 0 R", "<</Type/Pages/Count 1/Kids[" + node + "]>>");
  PDFileReader reader;
  ASSERT_TRUE(reader.OpenMemory(Support::Bytes(pdf.Build()), {}));
  EXPECT_FALSE(reader.ReadPageTree());
}

// A page tree of any real depth is read; one deeper than a walk may go is refused, not followed down the stack.
TEST(Linearizer, ReadsAPageTreeOfBoundedDepth) {
  for (const auto& [depth, isRead] : {std::pair(200, true), {200'000, false}}) {
    CPdfBuilder pdf;
    std::string node = pdf.AddPage();
    for (int level = 0; level < depth; ++level) node = pdf.Add("<</Type/Pages/Count 1/Kids[" + node + "]>>");
    pdf.Set("2 0 R", "<</Type/Pages/Count 1/Kids[" + node + "]>>");
    PDFileReader reader;
    ASSERT_TRUE(reader.OpenMemory(Support::Bytes(pdf.Build()), {}));
    EXPECT_EQ(reader.ReadPageTree(), isRead) << depth;
  }
}

TEST(Linearizer, WritesAPlainFileWithABalancedPageTree) {
  PDFileWriter writer;
  writer.CreateMemory();
  for (int i = 0; i < 37; ++i) {
    writer.WritePage({0, 0, *PDParser(*PDInput::FromBytes("<</Type/Page/MediaBox[0 0 9 9]>>")).ReadValue()});
  }
  ASSERT_TRUE(writer.Close());
  EXPECT_TRUE(Support::PassesQpdfCheck(Support::Text(writer.GetMemory())));

  PDFileReader reader;
  ASSERT_TRUE(reader.OpenMemory(writer.GetMemory(), {}) && reader.ReadPageTree());
  EXPECT_EQ(reader.GetPageCount(), 37);
  EXPECT_NE(reader.GetPageObj(36), 0);
  EXPECT_EQ(reader.GetPageObj(37), 0);
}

}  // namespace
}  // namespace PDL
