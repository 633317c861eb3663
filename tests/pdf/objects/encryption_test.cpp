// SPDX-License-Identifier: Apache-2.0
#include "base/format.h"
#include "open_file.h"
#include "pdf/objects/crypt/ciphers.h"
#include "pdf/objects/crypt/standard_keys.h"
#include "pdf/objects/crypt/standard_security_handler.h"
#include "pdf/objects/file/xref_table.h"
#include "support/command.h"
#include "support/heap.h"
#include "support/judges.h"
#include "support/pdf_builder.h"
#include "support/text_cases.h"

namespace PDF {
namespace {

using namespace Support;
using testing::Contains;
using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

const std::string kSecret = "secret metadata";

std::string PlainPdf() {
  CPdfBuilder pdf("1.4");
  pdf.AddPage("0 0 9 9 re f");
  pdf.AddToCatalog("/Version/2.0/Lang(sixteen bytes ..)/Metadata " +
                   pdf.AddStream("/Type/Metadata/Subtype/XML", kSecret));
  return pdf.Build();
}

std::string EncryptWithQpdf(const std::string& encryption, const std::string& options = "") {
  const CTempDir folder;
  return OutputOf("qpdf --allow-weak-crypto " + options + " --encrypt üser owner " + encryption + " -- " +
                  folder.Write("in.pdf", PlainPdf()) + " -");
}

std::string Hex(std::span<const uint8_t> bytes) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string hex = "<";
  for (const uint8_t byte : bytes) hex.append({kDigits[byte >> 4], kDigits[byte & 0xF]});
  return hex + ">";
}

// The data of an object stream that holds the members, numbered on from the first: the index, then the objects, which
// begin at `first`.
struct CObjectStreamData {
  std::string data;
  size_t first;
};

CObjectStreamData MakeObjectStreamData(std::span<const std::string> members, int firstNumber = 1) {
  std::string index;
  std::string objects;
  for (int number = firstNumber; const std::string& member : members) {
    index += ZEB::FormatA("%d %d ", number++, objects.size());
    objects += member + " ";
  }
  return {index + objects, index.size()};
}

// What a writer of crypt filters makes of a page that shows "Hello", of the catalog's Lang and of an embedded file,
// encrypted by hand with revision 4 and a key of `keyLength` bytes. The filters are StdCF, whose method is `method`,
// or Identity; an empty `embeddedFileFilter` writes no EFF, and an empty `attachmentCryptFilter` no crypt filter of
// the embedded file's own.
struct CHandMadeEncryption {
  int keyLength = 16;
  std::string method = "V2";
  std::string stringFilter = "StdCF";
  std::string streamFilter = "StdCF";
  std::string embeddedFileFilter;
  std::string authEvent = "DocOpen";
  std::string userPassword;
  // ISO 32000-1, table 44: an embedded file stream need not say what it is.
  bool typedAttachment = true;
  std::string attachmentCryptFilter;
  // How the trailer gives its ID: as the array, as a reference to the array, or as an array of references.
  enum class TIdForm { Direct, Referenced, OfReferences };
  TIdForm idForm = TIdForm::Direct;
  // Where not 0, the size of the second string of an ID that the trailer refers to, from which no key is made.
  size_t idFiller = 0;
  // Whether the encryption dictionary refers to its crypt filters, which then lie before the ID.
  bool indirectCryptFilters = false;

  static constexpr std::string_view kContent = "BT /F 20 Tf 10 10 Td (Hello) Tj ET";
  static constexpr std::string_view kAttachment = "attached";
  static constexpr uint32_t kContentNumber = 4;
  static constexpr uint32_t kAttachmentNumber = 6;

  std::string Build() const {
    CStandardEncryption encryption{.revision = 4, .keyLength = keyLength, .p = -4, .fileId = "0123456789abcdef"};
    const CKey key = SetPasswords(encryption, userPassword, "owner");
    const auto encrypt = [&](std::string_view filter, std::string_view plain, uint32_t number) {
      return filter == "Identity" ? std::string(plain) : Text(Encrypt(key, plain, number));
    };
    const std::string attachmentFilter = !attachmentCryptFilter.empty() ? attachmentCryptFilter
                                         : !embeddedFileFilter.empty()  ? embeddedFileFilter
                                                                        : streamFilter;
    // The strings of the catalog, object 1.
    const auto text = [&](std::string_view plain) {
      return stringFilter == "Identity" ? "(" + std::string(plain) + ")" : Hex(Encrypt(key, plain, 1));
    };
    CPdfBuilder pdf("1.6");
    pdf.AddToCatalog("/Lang" + text("en-GB") + "/Names<</EmbeddedFiles<</Names[" + text("a") + "<</Type/Filespec/F" +
                     text("a") + "/EF<</F " + std::to_string(kAttachmentNumber) + " 0 R>>>>]>>>>");
    const std::string font = pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
    pdf.AddPage(encrypt(streamFilter, kContent, kContentNumber), "/Font<</F " + font + ">>");
    pdf.AddStream(
        std::string(typedAttachment ? "/Type/EmbeddedFile" : "") +
            (attachmentCryptFilter.empty()
                 ? ""
                 : "/Filter[/Crypt]/DecodeParms[<</Type/CryptFilterDecodeParms/Name/" + attachmentCryptFilter + ">>]"),
        encrypt(attachmentFilter, kAttachment, kAttachmentNumber));
    const std::string cryptFilters =
        "<</StdCF<</CFM/" + method + "/AuthEvent/" + authEvent + "/Length " + std::to_string(keyLength) + ">>>>";
    const std::string cryptFilterEntry = indirectCryptFilters ? pdf.Add(cryptFilters) : cryptFilters;
    if (idForm == TIdForm::Referenced) {
      const std::string second = idFiller == 0 ? "0123456789abcdef" : std::string(idFiller, 'f');
      pdf.AddToTrailer("/ID " + pdf.Add("[(0123456789abcdef)(" + second + ")]"));
    }
    if (idForm == TIdForm::OfReferences) {
      const std::string part = pdf.Add("(0123456789abcdef)");
      pdf.AddToTrailer("/ID[" + part + " " + part + "]");
    }
    pdf.AddToTrailer("/Encrypt " +
                     pdf.Add("<</Filter/Standard/V 4/R 4/Length " + std::to_string(keyLength * 8) + "/P -4/O" +
                             Hex(Bytes(encryption.o)) + "/U" + Hex(Bytes(encryption.u)) + "/CF " + cryptFilterEntry +
                             "/StrF/" + stringFilter + "/StmF/" + streamFilter +
                             (embeddedFileFilter.empty() ? "" : "/EFF/" + embeddedFileFilter) + ">>"));
    return pdf.Build();
  }

  std::vector<uint8_t> Encrypt(const CKey& fileKey, std::string_view plain, uint32_t number) const {
    if (method == "V2") return ApplyRC4(ComputeObjectKey(CryptMethod::RC4, fileKey, number, 0), Bytes(plain));
    std::string padded(plain);
    padded.append(kAesBlockSize - plain.size() % kAesBlockSize,
                  static_cast<char>(kAesBlockSize - plain.size() % kAesBlockSize));
    const CAesBlock iv{7, 7, 7};
    std::vector<uint8_t> encrypted(iv.begin(), iv.end());
    const CryptMethod aes = method == "AESV3" ? CryptMethod::AESV3 : CryptMethod::AESV2;
    const std::vector<uint8_t> body =
        ApplyAesCbc(CAesCbc::Direction::Encrypt, ComputeObjectKey(aes, fileKey, number, 0), iv, Bytes(padded));
    encrypted.insert(encrypted.end(), body.begin(), body.end());
    return encrypted;
  }

  std::string Describe() const {
    return std::to_string(keyLength) + " " + method + " " + stringFilter + " " + streamFilter + " " +
           embeddedFileFilter + " " + authEvent + " " + attachmentCryptFilter;
  }
};

TEST(Encryption, ReadsWhatQpdfEncrypts) {
  for (const char* encryption : {"40", "128 --use-aes=n", "128 --force-V4", "128 --use-aes=y", "256 --force-R5", "256",
                                 "128 --use-aes=y --cleartext-metadata", "256 --cleartext-metadata"}) {
    for (const char* options : {"", "--object-streams=generate"}) {
      SCOPED_TRACE(std::string(encryption) + options);
      const std::string pdf = EncryptWithQpdf(encryption, options);
      for (const char* password : {"üser", "owner"}) {
        CInput input(pdf);
        ASSERT_TRUE(input.file.InitSecurityHandler(CTextString(password)));
        const CObjectPtr root = input.file.GetRoot();
        EXPECT_EQ(root["Lang"].GetStringValue(), "sixteen bytes ..");
        EXPECT_EQ(Decoded(root["Metadata"]), kSecret);
        EXPECT_EQ(Decoded(root["Pages"]["Kids"][0]["Contents"]), "0 0 9 9 re f");
        EXPECT_EQ(input.file.GetVersion(), (CVersion{2, 0}));
        EXPECT_THAT(input.errors.Codes(), IsEmpty());
      }
      CInput input(pdf);
      EXPECT_FALSE(input.file.InitSecurityHandler(CTextString("wrong")));
      EXPECT_EQ(input.errors.Codes(), Codes{PDF_E_PASSWORD});
    }
  }
}

// A file whose trailer lost its Root opens through its catalog, the trailer's Encrypt and ID giving the key; one that
// lost its whole trailer opens so where the key of its encryption dictionary needs no ID, as from revision 5 on.
TEST(Encryption, ReadsAFileThatLostItsRootOrItsTrailerWhereTheKeyIsKnown) {
  struct Case {
    const char* encryption;
    bool opensWithoutTrailer;
  };
  for (const Case test :
       {Case{"40", false}, Case{"128 --use-aes=y", false}, Case{"256 --force-R5", true}, Case{"256", true}}) {
    SCOPED_TRACE(test.encryption);
    const std::string pdf = EncryptWithQpdf(test.encryption);
    const size_t trailer = pdf.rfind("trailer");
    ASSERT_NE(trailer, std::string::npos);
    const std::string withoutRoot = pdf.substr(0, trailer) + Replaced(pdf.substr(trailer), "/Root", "/Rxxx");
    for (const bool isTrailerLost : {false, true}) {
      CInput input(isTrailerLost ? pdf.substr(0, trailer) : withoutRoot);
      if (isTrailerLost && !test.opensWithoutTrailer) {
        EXPECT_FALSE(input.isParsed);
        continue;
      }
      ASSERT_TRUE(input.isParsed);
      ASSERT_TRUE(input.file.InitSecurityHandler(CTextString("üser")));
      EXPECT_EQ(input.file.GetRoot()["Lang"].GetStringValue(), "sixteen bytes ..");
      EXPECT_EQ(Decoded(input.file.GetRoot()["Metadata"]), kSecret);
    }
  }
}

// A trailer that the end of the file cuts within or before its Encrypt entry, after the ID, has kept the ID: the
// encryption dictionary that the file defines gives the key with it, also where the key depends on the ID.
// Unfiltered stream data, encrypted, are noise in the clear.
TEST(Encryption, ReadsAFileWhoseTrailerIsCutWithinOrBeforeItsEncryptEntry) {
  for (const char* encryption : {"40", "128 --use-aes=y", "256"}) {
    for (const char* compression : {"--compress-streams=y", "--compress-streams=n"}) {
      const std::string pdf = EncryptWithQpdf(encryption, compression);
      const size_t entry = pdf.rfind("/Encrypt ");
      ASSERT_NE(entry, std::string::npos);
      ASSERT_LT(pdf.rfind("/ID"), entry);
      for (const size_t end : {pdf.find(" 0 R", entry), entry + 5, entry}) {
        SCOPED_TRACE(std::string(encryption) + " " + compression + " cut at " + pdf.substr(entry, end - entry));
        CInput input(pdf.substr(0, end));
        ASSERT_TRUE(input.isParsed);
        ASSERT_TRUE(input.file.InitSecurityHandler(CTextString("üser")));
        EXPECT_EQ(input.file.GetRoot()["Lang"].GetStringValue(), "sixteen bytes ..");
        EXPECT_EQ(Decoded(input.file.GetRoot()["Metadata"]), kSecret);
      }
    }
  }
}

// Crypt filters that leave the data of streams in the clear encrypt only strings, so that text in a stream tells
// nothing: where the end of the file cuts the trailer before its Encrypt entry, the encryption dictionary that the file
// defines gives the key all the same.
TEST(Encryption, ReadsAFileWhoseCryptFiltersLeaveStreamsInTheClearWhereItsTrailerIsCut) {
  for (const char* method : {"V2", "AESV2"}) {
    SCOPED_TRACE(method);
    const std::string pdf = CHandMadeEncryption{.method = method, .streamFilter = "Identity"}.Build();
    CInput input(pdf.substr(0, pdf.rfind("/Encrypt ")));
    ASSERT_TRUE(input.isParsed);
    ASSERT_TRUE(input.file.InitSecurityHandler(CTextString()));
    EXPECT_NE(input.file.GetSecurityHandler(), nullptr);
    EXPECT_EQ(input.file.GetRoot()["Lang"].GetStringValue(), "en-GB");
    EXPECT_EQ(Decoded(input.file.GetRoot()["Pages"]["Kids"][0]["Contents"]), CHandMadeEncryption::kContent);
  }
}

// The last standard security handler's dictionary that the file defines stands for the one that such a trailer lost.
// One that does not fit the file gives no password a key, and the file is not read in the clear either.
TEST(Encryption, RefusesEveryPasswordWhereTheLastStandardDictionaryDoesNotFitTheFile) {
  const std::string other = "99 0 obj\n<</Filter/Standard/V 1/R 2/O<" + std::string(64, '1') + ">/U<" +
                            std::string(64, '2') + ">/P -4>>\nendobj\n";
  for (const char* encryption : {"40", "128 --use-aes=y", "256"}) {
    SCOPED_TRACE(encryption);
    std::string pdf = EncryptWithQpdf(encryption);
    pdf.insert(pdf.rfind("\nxref") + 1, other);
    CInput input(pdf.substr(0, pdf.find(" 0 R", pdf.rfind("/Encrypt "))));
    ASSERT_TRUE(input.isParsed);
    for (const char* password : {"üser", "owner", ""})
      EXPECT_FALSE(input.file.InitSecurityHandler(CTextString(password)));
  }
}

// A file whose last trailer the end cuts short after its ID, and that keeps a standard security handler's dictionary
// that the empty password opens with that ID, is read in the clear where an earlier trailer read whole names no
// Encrypt, as an update repeats the entries of the trailer before it, or where its Flate data decode in the clear, also
// where unfiltered data that are no text follow them, or where its unfiltered data, or those of an
// ASCII filter, are text.
TEST(Encryption, ReadsInTheClearAFileWhoseLastTrailerIsCutShortWhereItTellsItIsInTheClear) {
  const CTempDir folder;
  const std::string plain = PlainPdf();
  const std::string compressed = OutputOf("qpdf --compress-streams=y " + folder.Write("plain.pdf", plain) + " -");
  const auto cutAfterId = [](const std::string& pdf) {
    const size_t trailer = pdf.rfind("trailer");
    const size_t id = pdf.find("/ID", trailer);
    const size_t root = pdf.find("/Root ", trailer) + 6;
    return "trailer\n<</Size 100/Root " + pdf.substr(root, pdf.find(" R", root) + 2 - root) +
           pdf.substr(id, pdf.find(']', id) + 1 - id);
  };
  const auto filterArrays = [](std::string pdf) {
    for (size_t at = pdf.find("/Filter /FlateDecode"); at != std::string::npos;
         at = pdf.find("/Filter /FlateDecode", at))
      pdf.replace(at, 20, "/Filter [/FlateDecode]");
    return pdf;
  };
  // A form whose data, with the filter given, are text.
  const auto formOfText = [&plain](std::string_view filter, std::string_view data) {
    return plain.substr(0, plain.rfind("\nxref") + 1) + "98 0 obj\n<</Type/XObject/Subtype/Form/BBox[0 0 9 9]" +
           std::string(filter) + "/Length " + std::to_string(data.size()) + ">>stream\n" + std::string(data) +
           "\nendstream\nendobj\n";
  };
  // The samples of images, which are no text, in the clear.
  std::string samples;
  for (const char* number : {"90", "91", "92", "93"}) {
    std::string data(48, '\0');
    for (size_t index = 0; index < data.size(); ++index) data[index] = static_cast<char>(0x80 + index * 37 % 128);
    samples += std::string(number) + " 0 obj\n<</Type/XObject/Subtype/Image/Width 4/Height 4/ColorSpace/DeviceRGB" +
               "/BitsPerComponent 8/Length 48>>stream\n" + data + "\nendstream\nendobj\n";
  }
  const struct {
    const char* name;
    std::string body;
    std::string trailer;
  } kFiles[] = {
      {"an earlier trailer", plain, cutAfterId(plain)},
      {"Flate data", compressed.substr(0, compressed.rfind("\nxref") + 1), cutAfterId(compressed)},
      {"text", formOfText("", "0 0 1 rg 0 0 9 9 re f 1 0 0 rg 2 2 5 5 re f"), cutAfterId(plain)},
      {"Flate data before unfiltered samples", compressed.substr(0, compressed.rfind("\nxref") + 1) + samples,
       cutAfterId(compressed)},
      {"ASCIIHex data",
       formOfText("/Filter/ASCIIHexDecode", "30203020312072672030203020392039207265206620312030203020726720>"),
       cutAfterId(plain)},
      {"ASCII85 data",
       formOfText("/Filter[/ASCII85Decode]", "0H`%l0d(LL+>=ol+?:Q)+ED$9AfrfN0H`%lEb?LM+>P&s+>k9^AKYR~>"),
       cutAfterId(plain)},
      {"Flate data whose filters are arrays", filterArrays(compressed.substr(0, compressed.rfind("\nxref") + 1)),
       cutAfterId(compressed)},
  };
  for (const char* encryption : {"40", "128 --use-aes=y", "256"}) {
    const std::string encrypted = OutputOf("qpdf --allow-weak-crypto --encrypt '' owner " + std::string(encryption) +
                                           " -- " + folder.Write("in.pdf", plain) + " -");
    const size_t reference = encrypted.rfind("/Encrypt ");
    ASSERT_NE(reference, std::string::npos);
    const std::string number = encrypted.substr(reference + 9, encrypted.find(' ', reference + 9) - reference - 9);
    const size_t definition = encrypted.find("\n" + number + " 0 obj");
    ASSERT_NE(definition, std::string::npos);
    const size_t body = encrypted.find("<<", definition);
    const std::string leftOver = encrypted.substr(body, encrypted.find("endobj", body) - body);
    for (const auto& [name, body, trailer] : kFiles) {
      SCOPED_TRACE(std::string(encryption) + " with " + name);
      CInput input(body + "99 0 obj\n" + leftOver + "\nendobj\n" + trailer);
      ASSERT_TRUE(input.isParsed);
      ASSERT_TRUE(input.file.InitSecurityHandler(CTextString()));
      EXPECT_EQ(input.file.GetSecurityHandler(), nullptr);
      EXPECT_EQ(input.file.GetRoot()["Lang"].GetStringValue(), "sixteen bytes ..");
      EXPECT_EQ(Decoded(input.file.GetRoot()["Metadata"]), kSecret);
      EXPECT_EQ(Decoded(input.file.GetRoot()["Pages"]["Kids"][0]["Contents"]), "0 0 9 9 re f");
    }
  }
}

// ISO 32000-1, 7.5.7: the encryption dictionary is never in an object stream. A cross-reference stream whose Index
// starts at another number than it was written for places it in one; it is read where the file defines it, whether
// the stream lists itself, which tells of the shift, or not.
TEST(Encryption, ReadsTheEncryptionDictionaryThatAShiftedIndexPlacesInAnObjectStream) {
  for (const char* encryption : {"128 --use-aes=y", "256"}) {
    SCOPED_TRACE(encryption);
    const std::string pdf = EncryptWithQpdf(encryption, "--object-streams=generate");
    CInput sound(pdf);
    ASSERT_TRUE(sound.file.InitSecurityHandler(CTextString("üser")));
    const CObjectPtr& trailer = sound.file.GetTrailer();
    const int encrypt = trailer["Encrypt"].GetObjNumber();
    const int page = sound.file.GetRoot()["Pages"]["Kids"][0].GetObjNumber();
    ASSERT_GE(sound.file.GetXRefTable().GetObjectStreamNumber(page), 1);
    ASSERT_GT(encrypt, page);
    const size_t xrefPosition = std::stoul(pdf.substr(pdf.rfind("startxref") + 10));
    const int xref = std::stoi(pdf.substr(xrefPosition));
    // The rows of every object but the stream itself, as qpdf wrote them.
    std::string rows;
    for (int number = 1; number < xref; ++number) {
      const CXRefEntry& entry = sound.file.GetXRefTable().FindEntry(number);
      rows += static_cast<char>(entry.kind);
      for (int shift = 24; shift >= 0; shift -= 8) rows += static_cast<char>(entry.first >> shift);
      rows += {static_cast<char>(entry.second >> 8), static_cast<char>(entry.second)};
    }
    const std::string id = Hex(Bytes(sound.file.GetStoredFileID()[0])) + Hex(Bytes(sound.file.GetStoredFileID()[1]));
    const std::string withoutItself =
        pdf.substr(0, xrefPosition) + ZEB::FormatA("%d 0 obj\n", xref) +
        CPdfBuilder::Stream(
            ZEB::FormatA("/Type/XRef/Size %d/W[1 4 2]/Index[%d %d]/Root %d 0 R/Encrypt %d 0 R/ID[", xref + 1,
                         1 + encrypt - page, xref - 1, sound.file.GetRoot().GetObjNumber(), encrypt) +
                id + "]",
            rows) +
        "\nendobj\nstartxref\n" + std::to_string(xrefPosition) + "\n%%EOF\n";
    const size_t type = pdf.rfind("/Type /XRef");
    ASSERT_NE(type, std::string::npos);
    const std::string listingItself =
        pdf.substr(0, type) + ZEB::FormatA("/Index [%d %d] ", encrypt - page, xref + 1) + pdf.substr(type);
    for (const std::string* shifted : {&withoutItself, &listingItself}) {
      CInput input(*shifted);
      ASSERT_TRUE(input.isParsed);
      ASSERT_TRUE(input.file.InitSecurityHandler(CTextString("üser")));
      EXPECT_EQ(input.file.GetRoot()["Lang"].GetStringValue(), "sixteen bytes ..");
      EXPECT_EQ(Decoded(input.file.GetRoot()["Pages"]["Kids"][0]["Contents"]), "0 0 9 9 re f");
    }
  }
}

// An update whose entry places a member of an encrypted object stream past the stream's last member leaves it to the
// stream's own index, which the key that the password gives reads once the file is open.
TEST(Encryption, ReadsAMemberThatAnUpdateMisplacesThroughTheIndexOfItsObjectStream) {
  const std::string pdf = EncryptWithQpdf("128 --use-aes=y", "--object-streams=generate");
  CInput sound(pdf);
  ASSERT_TRUE(sound.file.InitSecurityHandler(CTextString("üser")));
  const int page = sound.file.GetRoot()["Pages"]["Kids"][0].GetObjNumber();
  const int stream = sound.file.GetXRefTable().GetObjectStreamNumber(page);
  ASSERT_GE(stream, 1);

  const int xref = sound.file.GetObjectCount();
  const auto row = [](char type, int64_t field, char index) {
    std::string bytes(1, type);
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(field >> shift);
    return bytes + index;
  };
  const std::string rows = row(2, stream, 99) + row(1, static_cast<int64_t>(pdf.size()), 0);
  const std::string update =
      ZEB::FormatA("%d 0 obj\n", xref) +
      CPdfBuilder::Stream(ZEB::FormatA("/Type/XRef/Size %d/W[1 4 1]/Index[%d 1 %d 1]/Prev %d/ID[", xref + 1, page, xref,
                                       std::stoi(pdf.substr(pdf.rfind("startxref") + 10))) +
                              Hex(Bytes(sound.file.GetStoredFileID()[0])) +
                              Hex(Bytes(sound.file.GetStoredFileID()[1])) + "]",
                          rows) +
      "\nendobj\nstartxref\n" + std::to_string(pdf.size()) + "\n%%EOF\n";
  CInput input(pdf + update);
  ASSERT_TRUE(input.isParsed);
  ASSERT_TRUE(input.file.InitSecurityHandler(CTextString("üser")));
  EXPECT_EQ(Decoded(input.file.GetRoot()["Pages"]["Kids"][0]["Contents"]), "0 0 9 9 re f");
  EXPECT_THAT(LossCodes(input.file), IsEmpty());
}

// An update that the end of the file cuts off within a page leaves the page as the revision before placed it in an
// object stream, which the scan cannot read while the key is unknown: the entry of the cross-reference stream holds.
TEST(Encryption, KeepsTheMemberThatAnUpdateCutShortRedefines) {
  const std::string pdf = EncryptWithQpdf("128 --use-aes=y", "--object-streams=generate");
  CInput sound(pdf);
  ASSERT_TRUE(sound.file.InitSecurityHandler(CTextString("üser")));
  const int page = sound.file.GetRoot()["Pages"]["Kids"][0].GetObjNumber();
  ASSERT_GE(sound.file.GetXRefTable().GetObjectStreamNumber(page), 1);

  CInput input(pdf + ZEB::FormatA("%d 0 obj\n<</Type/Page/Contents 99 0 R/Resou", page));
  ASSERT_TRUE(input.isParsed);
  ASSERT_TRUE(input.file.InitSecurityHandler(CTextString("üser")));
  EXPECT_EQ(Decoded(input.file.GetRoot()["Pages"]["Kids"][0]["Contents"]), "0 0 9 9 re f");
}

// A file whose only cross-reference stream is lost is rebuilt from a scan, which finds the object streams but cannot
// read the members of encrypted ones before the password has given the key; they are read once it has, as those of a
// file in the clear are at once, and the catalog and the page that only the object streams hold are found.
TEST(Encryption, ReadsTheObjectStreamsOfAFileWhoseCrossReferenceStreamIsLost) {
  for (const char* encryption : {"", "40", "128 --use-aes=n", "128 --use-aes=y", "256 --force-R5", "256"}) {
    SCOPED_TRACE(encryption);
    const CTempDir folder;
    const std::string pdf =
        *encryption ? EncryptWithQpdf(encryption, "--object-streams=generate")
                    : OutputOf("qpdf --object-streams=generate " + folder.Write("in.pdf", PlainPdf()) + " -");
    const size_t data = pdf.find("stream\n", pdf.rfind("/Type /XRef")) + 7;
    const size_t end = pdf.find("endstream", data);
    ASSERT_NE(end, std::string::npos);
    std::string damaged = pdf;
    damaged.replace(data, end - data, end - data, '\0');

    CInput input(damaged);
    ASSERT_TRUE(input.isParsed);
    ASSERT_TRUE(input.file.InitSecurityHandler(CTextString("üser")));
    EXPECT_TRUE(input.file.IsRecovered());
    EXPECT_EQ(input.file.GetRoot()["Lang"].GetStringValue(), "sixteen bytes ..");
    EXPECT_EQ(Decoded(input.file.GetRoot()["Pages"]["Kids"][0]["Contents"]), "0 0 9 9 re f");
    EXPECT_EQ(Decoded(input.file.GetRoot()["Metadata"]), kSecret);
  }
}

// Writers may put the catalog into an object stream (ISO 32000-1, 7.5.7). Where the cross-reference stream of such a
// file is lost but for its dictionary, the root that it names is read once the password has given the key, as that of
// a file in the clear is at once, or the catalog that the stream holds where the root is not there; so is the catalog
// of a file cut off before its cross-reference stream whose key needs no trailer (revision 6). A file that has no
// catalog is refused then.
TEST(Encryption, FindsARootInAnObjectStreamOnceThePasswordHasGivenTheKey) {
  struct Case {
    std::string method;  // empty for a file in the clear
    std::string catalogType = "Catalog";
    int root = 1;
    bool isCutOff = false;  // before the cross-reference stream, whose data are otherwise lost
  };
  const Case kCases[] = {{"V2"},
                         {"AESV2"},
                         {"AESV3"},
                         {""},
                         {"AESV2", "Catalog", 9},
                         {"AESV3", "Catalog", 1, true},
                         {"", "Catalog", 1, true},
                         {"AESV2", "Xatalog", 9},
                         {"AESV3", "Xatalog", 1, true}};
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.method + " " + test.catalogType + " " + std::to_string(test.root) + " " +
                 std::to_string(test.isCutOff));
    const bool isAes256 = test.method == "AESV3";
    const CHandMadeEncryption writer{.method = test.method};
    CStandardEncryption encryption{
        .revision = isAes256 ? 6 : 4, .keyLength = isAes256 ? 32 : 16, .p = -4, .fileId = "0123456789abcdef"};
    const CKey key = SetPasswords(encryption, "", "owner");
    const auto encrypt = [&](std::string_view plain, uint32_t number) {
      return test.method.empty() ? std::string(plain) : Text(writer.Encrypt(key, plain, number));
    };
    const std::string members[] = {"<</Type/" + test.catalogType + "/Pages 2 0 R/Lang(en-GB)>>",
                                   "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                                   "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]/Contents 4 0 R>>"};
    const CObjectStreamData objects = MakeObjectStreamData(members);
    std::string pdf = "%PDF-1.7\n4 0 obj\n" + CPdfBuilder::Stream("", encrypt("0 0 9 9 re f", 4)) + "\nendobj\n";
    if (!test.method.empty()) {
      pdf += ZEB::FormatA("5 0 obj\n<</Filter/Standard/V %d/R %d/Length %d/P -4/O", isAes256 ? 5 : 4,
                          encryption.revision, encryption.keyLength * 8) +
             Hex(Bytes(encryption.o)) + "/U" + Hex(Bytes(encryption.u)) +
             (isAes256 ? "/OE" + Hex(Bytes(encryption.oe)) + "/UE" + Hex(Bytes(encryption.ue)) + "/Perms" +
                             Hex(Bytes(encryption.perms))
                       : "") +
             "/CF<</StdCF<</CFM/" + test.method + "/AuthEvent/DocOpen/Length " + std::to_string(encryption.keyLength) +
             ">>>>/StrF/StdCF/StmF/StdCF>>\nendobj\n";
    }
    pdf += "6 0 obj\n" +
           CPdfBuilder::Stream(ZEB::FormatA("/Type/ObjStm/N 3/First %d", objects.first), encrypt(objects.data, 6)) +
           "\nendobj\n";
    // Data that no longer inflate.
    const size_t xref = pdf.size();
    if (!test.isCutOff) {
      pdf += "7 0 obj\n" +
             CPdfBuilder::Stream(ZEB::FormatA("/Type/XRef/Size 8/W[1 4 1]/Filter/FlateDecode/Root %d 0 R", test.root) +
                                     std::string(test.method.empty() ? "" : "/Encrypt 5 0 R") +
                                     "/ID[(0123456789abcdef)(0123456789abcdef)]",
                                 std::string(48, '\0')) +
             "\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    }

    CInput input(pdf);
    ASSERT_TRUE(input.isParsed);
    if (test.catalogType != "Catalog") {
      EXPECT_FALSE(input.file.InitSecurityHandler(CTextString()));
      EXPECT_THAT(input.errors.Codes(), Contains(PDF_E_TRAILER));
      continue;
    }
    ASSERT_TRUE(input.file.InitSecurityHandler(CTextString()));
    EXPECT_TRUE(input.file.IsRecovered());
    EXPECT_EQ(input.file.GetRoot()["Lang"].GetStringValue(), "en-GB");
    EXPECT_EQ(Decoded(input.file.GetRoot()["Pages"]["Kids"][0]["Contents"]), "0 0 9 9 re f");
  }
}

// A cross-reference stream that lacks the entry of an object stream, as one cut short lacks its last ones, leaves the
// stream to the scan of the file, which finds it; the members, which the scan cannot read while the key is unknown,
// are read through the entries that the table gives them once the password has given it.
TEST(Encryption, ReadsTheMembersOfAnObjectStreamWhoseOwnEntryTheTableLacks) {
  for (const char* encryption : {"128 --use-aes=n", "128 --use-aes=y", "256"}) {
    SCOPED_TRACE(encryption);
    const std::string pdf = EncryptWithQpdf(encryption, "--object-streams=generate");
    CInput sound(pdf);
    ASSERT_TRUE(sound.file.InitSecurityHandler(CTextString("üser")));
    const CXRefTable& table = sound.file.GetXRefTable();
    const int stream = table.GetObjectStreamNumber(sound.file.GetRoot()["Pages"]["Kids"][0].GetObjNumber());
    ASSERT_GE(stream, 1);

    const int64_t xrefAt = std::stoll(pdf.substr(pdf.rfind("startxref") + 10));
    int xrefNumber = 0;
    std::string rows;
    for (int number = 0; number < table.GetSize(); ++number) {
      const CXRefEntry& entry = table.FindEntry(number);
      if (entry.kind == CXRefEntry::Kind::InUse && entry.first == xrefAt) xrefNumber = number;
      if (number == stream) continue;
      rows += static_cast<char>(entry.kind);
      for (int shift = 24; shift >= 0; shift -= 8) rows += static_cast<char>(entry.first >> shift);
      rows += {static_cast<char>(entry.second >> 8), static_cast<char>(entry.second)};
    }
    ASSERT_GE(xrefNumber, 1);
    const std::string xref = CPdfBuilder::Stream(
        ZEB::FormatA("/Type/XRef/Size %d/W[1 4 2]/Index[0 %d %d %d]/Root %d 0 R/Encrypt %d 0 R/ID[", table.GetSize(),
                     stream, stream + 1, table.GetSize() - stream - 1, sound.file.GetRoot().GetObjNumber(),
                     sound.file.GetEncrypt().GetObjNumber()) +
            Hex(Bytes(sound.file.GetStoredFileID()[0])) + Hex(Bytes(sound.file.GetStoredFileID()[1])) + "]",
        rows);
    CInput input(pdf.substr(0, xrefAt) + ZEB::FormatA("%d 0 obj\n", xrefNumber) + xref + "\nendobj\nstartxref\n" +
                 std::to_string(xrefAt) + "\n%%EOF\n");
    ASSERT_TRUE(input.isParsed);
    ASSERT_TRUE(input.file.InitSecurityHandler(CTextString("üser")));
    EXPECT_EQ(input.file.GetRoot()["Lang"].GetStringValue(), "sixteen bytes ..");
    EXPECT_EQ(Decoded(input.file.GetRoot()["Pages"]["Kids"][0]["Contents"]), "0 0 9 9 re f");
    EXPECT_THAT(LossCodes(input.file), IsEmpty());
  }
}

TEST(Encryption, QpdfDecryptsWhatWeEncrypt) {
  const CTempDir folder;
  const std::tuple<int, std::string, std::string> kCases[] = {
      {40, "", "R = 2"}, {128, "RC4", "R = 3"}, {128, "AESV2", "R = 4"}, {256, "AESV3", "R = 6"}};
  for (const auto& [bits, method, revision] : kCases) {
    CInput input(MimeInfoManual());
    COutput output({1, 7}, bits != 40);
    output.file.SetSecurityHandler(std::make_unique<CStandardSecurityHandler>(
        output.file, CEncryptionParameters{CTextString("üser"), "owner", -1, bits, method, method}));
    const std::string path = folder.Write("out.pdf", output.CopyAndClose(input.file));
    EXPECT_THAT(OutputOf("qpdf --password=üser --check " + path), HasSubstr(revision + "\nP = -4"));
    const std::string decrypted = OutputOf("qpdf --password=owner --decrypt " + path + " -");
    EXPECT_EQ(ExtractText(decrypted), ExtractText(MimeInfoManual()));
    EXPECT_EQ(CInput(decrypted).file.GetInfo()["Producer"].GetStringValue(),
              input.file.GetInfo()["Producer"].GetStringValue());
  }
}

TEST(Encryption, AnUpdateIsEncryptedToo) {
  CInput input(EncryptWithQpdf("256", "--object-streams=generate"), ePDFUnk, FileAccess::Writable);
  ASSERT_TRUE(input.file.InitSecurityHandler(CTextString("owner")));
  const CObjectPtr identity = input.file.CreateIndirectObject(ParseValue("<</Filter/Crypt>>"));
  identity.SetStreamObject(MakeStreamObject(Memory("in the clear")));
  input.file.GetRoot().AddEntry("Identity", identity);
  input.file.GetRoot()["Metadata"].AddEntry("Note", MakeString("confidential"));
  input.file.GetRoot().Flush();
  EXPECT_EQ(Text(*ZEB::ReadAll(identity.GetStream())), "in the clear");
  ASSERT_TRUE(input.file.Close());
  EXPECT_THAT(input.Bytes(), testing::AllOf(HasSubstr("in the clear"), Not(HasSubstr("confidential"))));
  const CTempDir folder;
  EXPECT_THAT(OutputOf("qpdf --password=owner --decrypt --qdf " + folder.Write("out.pdf", input.Bytes()) + " -"),
              testing::AllOf(HasSubstr("(confidential)"), HasSubstr(kSecret)));
}

TEST(Encryption, SignatureValuesAndCrossReferenceStreamsStayInTheClear) {
  CPdfBuilder builder;
  builder.AddPage();
  builder.AddToCatalog("/Sig " + builder.Add("<</Type/Sig/ByteRange[0 1 2 3]/Contents<0A0B0C>/Name(signer)>>"));
  const CTempDir folder;
  const std::string plain = folder.Write("plain.pdf", builder.Build());
  const auto isSound = [](const CObjectPtr& signature) {
    return signature["Contents"].GetStringValue() == "\x0A\x0B\x0C" && signature["Name"].GetStringValue() == "signer";
  };
  for (const char* encryption : {"40", "128 --use-aes=y", "256"}) {
    SCOPED_TRACE(encryption);
    CInput input(OutputOf(std::string("qpdf --allow-weak-crypto --object-streams=generate --encrypt üser owner ") +
                          encryption + " -- " + plain + " -"));
    ASSERT_TRUE(input.file.InitSecurityHandler(CTextString("üser")));
    EXPECT_TRUE(isSound(input.file.GetRoot()["Sig"]));
    for (int number = 1; number < input.file.GetObjectCount(); ++number) {
      const CObjectPtr object = input.file.GetObject(number);
      if (object["Type"].EqualsName("XRef")) {
        EXPECT_EQ(object["ID"][0].GetStringValue(), input.file.GetFileID()[0]);
      }
    }

    COutput output({1, 7});
    output.file.SetSecurityHandler(std::make_unique<CStandardSecurityHandler>(
        output.file, CEncryptionParameters{CTextString("üser"), "owner", -1, 128, "AESV2", "AESV2"}));
    const std::string copy = output.CopyAndClose(input.file);
    EXPECT_THAT(copy, HasSubstr("/Contents <0A0B0C>"));
    const std::string decrypted = OutputOf("qpdf --password=owner --decrypt " + folder.Write("copy.pdf", copy) + " -");
    EXPECT_TRUE(isSound(CInput(decrypted).file.GetRoot()["Sig"]));
  }
}

TEST(Encryption, AesTakesAnyLengthInAnyPieces) {
  COutput output;
  CStandardSecurityHandler handler(output.file,
                                   {.userPassword = "x", .stringMethod = "AESV2", .streamMethod = "AESV2"});
  const CObjectPtr object = output.file.CreateIndirectObject();
  for (const size_t size : {0, 5, 16, 8175, 8176, 8191, 8192, 20000}) {
    std::string plain;
    while (plain.size() < size) plain += static_cast<char>(plain.size() % 251);
    const auto encrypted = Memory();
    {
      const ZEB::CStreamPtr filter = handler.EncryptStream(encrypted, object);
      for (size_t i = 0; i < size; i += 7) filter->WriteAll(Bytes(std::string_view(plain).substr(i, 7)));
    }
    EXPECT_EQ(encrypted->GetLength(), handler.GetEncryptedStreamLength(size));
    encrypted->WriteAll(Bytes("\r\n"));
    const ZEB::CStreamPtr decrypted = handler.DecryptStream(encrypted, {1, 0});
    for (int pass = 0; pass < 2; ++pass) EXPECT_TRUE(Text(*ZEB::ReadAll(decrypted)) == plain) << size;
    EXPECT_EQ(handler.DecryptString(handler.EncryptString(plain)), plain);
  }
  for (const size_t size : {0, 15, 16}) EXPECT_THAT(handler.DecryptString(std::string(size, 'x')), IsEmpty());
}

// An object's key is the MD5 of the file key, the low three bytes of its number and the low two of its generation, low
// byte first, and "sAlT" for AES-128; RC4 takes five bytes more than the file key, at most 16; AES-256 the file key.
TEST(Encryption, DerivesTheKeyOfEachObjectFromItsNumberAndGeneration) {
  const CKey shortKey{1, 2, 3, 4, 5};
  CKey longKey;
  for (uint8_t byte = 1; byte <= 16; ++byte) longKey.push_back(byte);
  const auto key = [](CryptMethod method, const CKey& fileKey, uint32_t number, uint32_t generation) {
    return Hex(ComputeObjectKey(method, fileKey, number, generation));
  };
  EXPECT_EQ(key(CryptMethod::RC4, shortKey, 7, 1), "<c0cf144dd8481fee4d52>");
  EXPECT_EQ(key(CryptMethod::AESV2, longKey, 0x025634, 0), "<14ac6bcac233ed60d554a999ac1c79d3>");
  EXPECT_EQ(ComputeObjectKey(CryptMethod::RC4, longKey, 7, 0).size(), 16u);
  CKey aes256Key = longKey;
  aes256Key.insert(aes256Key.end(), longKey.begin(), longKey.end());
  EXPECT_EQ(key(CryptMethod::AESV3, aes256Key, 7, 3), Hex(aes256Key));
  for (const CryptMethod method : {CryptMethod::RC4, CryptMethod::AESV2}) {
    EXPECT_NE(key(method, longKey, 7, 1), key(method, longKey, 7, 0));
    EXPECT_EQ(key(method, longKey, 7, 65536), key(method, longKey, 7, 0));
    EXPECT_EQ(key(method, longKey, 16777217, 0), key(method, longKey, 1, 0));
  }
  EXPECT_NE(key(CryptMethod::RC4, longKey, 7, 0), key(CryptMethod::AESV2, longKey, 7, 0));
}

// The parts of one page's content are all opened at once: the decryption of a small stream holds no more than it
// needs while open, and nothing of its chunk once read, and reads the same again.
TEST(Encryption, SmallStreamsOpenedTogetherHoldLittle) {
  constexpr int kStreams = 2000;
  const std::string plain = "0 0 m 9 9 l S 0 0 m 9 0 l S 0 0 m 0 9 l S";
  for (const char* method : {"AESV2", "V2"}) {
    SCOPED_TRACE(method);
    COutput output;
    CStandardSecurityHandler handler(output.file,
                                     {.userPassword = "x", .stringMethod = method, .streamMethod = method});
    const auto encrypted = Memory();
    {
      const ZEB::CStreamPtr filter = handler.EncryptStream(encrypted, output.file.CreateIndirectObject());
      filter->WriteAll(Bytes(plain));
    }
    const std::string bytes = Text(*ZEB::ReadAll(encrypted));
    const std::optional<int64_t> before = HeapInUse();
    ASSERT_TRUE(before) << "the heap does not report what it holds";
    std::vector<ZEB::CStreamPtr> streams;
    for (int i = 0; i < kStreams; ++i) streams.push_back(handler.DecryptStream(Memory(bytes), {1, 0}));
    for (const ZEB::CStreamPtr& stream : streams) ASSERT_TRUE(Text(*ZEB::ReadAll(stream)) == plain);
    // Less than half the 16 KiB of the input buffer and chunk that each held.
    EXPECT_LT(*HeapInUse() - *before, kStreams * 4 * 1024);
    for (const ZEB::CStreamPtr& stream : streams) ASSERT_TRUE(Text(*ZEB::ReadAll(stream)) == plain);
  }
}

// ISO 32000-1, 7.6.5: RC4 crypt filters take keys of 40 to 128 bits, Identity leaves strings, streams or embedded
// files in the clear, and EFF names the filter "used when decrypting embedded file streams that do not have their own
// crypt filter specifier" (table 20). Readers open these files, poppler and MuPDF those with short keys, qpdf the
// others; qpdf and poppler take EFF for a hint to writers only, and read embedded files as StmF says.
TEST(Encryption, ReadsWhatCryptFiltersAllow) {
  const CHandMadeEncryption kCases[] = {
      {.keyLength = 5},
      {.keyLength = 6},
      {.stringFilter = "Identity"},
      {.method = "AESV2", .stringFilter = "Identity"},
      {.method = "AESV2", .streamFilter = "Identity"},
      {.stringFilter = "Identity", .streamFilter = "Identity"},
      {.stringFilter = "Identity", .embeddedFileFilter = "StdCF"},
      {.stringFilter = "Identity", .streamFilter = "Identity", .embeddedFileFilter = "StdCF"},
      {.method = "AESV2", .embeddedFileFilter = "Identity"},
  };
  const CTempDir folder;
  for (const CHandMadeEncryption& encryption : kCases) {
    SCOPED_TRACE(encryption.Describe());
    const std::string path = folder.Write("in.pdf", encryption.Build());
    if (encryption.keyLength < 16) {
      EXPECT_THAT(OutputOf("mutool draw -q -F txt -o - " + path), HasSubstr("Hello"));
    } else {
      EXPECT_THAT(OutputOf("qpdf --show-object=1 " + path), HasSubstr("(en-GB)"));
      EXPECT_EQ(OutputOf("qpdf --show-object=4 --filtered-stream-data " + path), CHandMadeEncryption::kContent);
      if (encryption.embeddedFileFilter.empty()) {
        EXPECT_EQ(OutputOf("qpdf --show-object=6 --filtered-stream-data " + path), CHandMadeEncryption::kAttachment);
      }
    }

    CInput input(encryption.Build());
    ASSERT_TRUE(input.file.InitSecurityHandler(CTextString("")));
    EXPECT_EQ(input.file.GetRoot()["Lang"].GetStringValue(), "en-GB");
    EXPECT_EQ(Decoded(input.file.GetRoot()["Pages"]["Kids"][0]["Contents"]), CHandMadeEncryption::kContent);
    EXPECT_EQ(Decoded(input.file.GetObject(CHandMadeEncryption::kAttachmentNumber)), CHandMadeEncryption::kAttachment);
    EXPECT_THAT(input.errors.Codes(), IsEmpty());
  }
}

// ISO 32000-1, table 20: Length is given for V 2 and 3 only, and StmF and StrF default to Identity. poppler, MuPDF and
// qpdf open such files; neither entry is needed for V 4 or 5. Without Length, an RC4 crypt filter's own Length, in
// bytes or bits, gives the key length, as MuPDF reads it, and poppler where it is in bytes; where StmF, StrF and EFF
// are Identity, that of the crypt filter that a stream names.
TEST(Encryption, ReadsWhatTheEncryptionDictionaryLeavesToItsDefaults) {
  std::vector<std::pair<std::string, std::string>> cases;
  for (const char* encryption : {"128 --use-aes=y", "128 --force-V4", "256"}) {
    const std::string pdf = EncryptWithQpdf(encryption);
    const std::string length = encryption[0] == '2' ? "/Length 256" : "/Length 128";
    cases.emplace_back(encryption, Replaced(pdf, length, std::string(length.size(), ' ')));
  }
  CHandMadeEncryption inTheClear{.stringFilter = "Identity", .streamFilter = "Identity"};
  const std::string filters = "/StrF/Identity/StmF/Identity";
  cases.emplace_back("hand-made, no StrF and StmF",
                     Replaced(inTheClear.Build(), filters, std::string(filters.size(), ' ')));
  const std::string shortKey = Replaced(CHandMadeEncryption{.keyLength = 5}.Build(), "/Length 40/P", "          /P");
  cases.emplace_back("hand-made, 40 bits in the crypt filter's bytes", shortKey);
  cases.emplace_back("hand-made, 40 bits in the crypt filter's bits",
                     Replaced(Replaced(shortKey, "          /P", "         /P"), "/Length 5>>", "/Length 40>>"));
  cases.emplace_back("hand-made, 40 bits in the crypt filter's bytes as a real",
                     Replaced(Replaced(shortKey, "          /P", "        /P"), "/Length 5>>", "/Length 5.0>>"));
  const CHandMadeEncryption onlyEmbeddedFiles{
      .keyLength = 5, .stringFilter = "Identity", .streamFilter = "Identity", .embeddedFileFilter = "StdCF"};
  cases.emplace_back("hand-made, 40 bits in the bytes of the crypt filter of embedded files only",
                     Replaced(onlyEmbeddedFiles.Build(), "/Length 40/P", "          /P"));
  const CHandMadeEncryption onlyNamedByAStream{
      .keyLength = 5, .stringFilter = "Identity", .streamFilter = "Identity", .attachmentCryptFilter = "StdCF"};
  cases.emplace_back("hand-made, 40 bits in the bytes of a crypt filter that only a stream names",
                     Replaced(onlyNamedByAStream.Build(), "/Length 40/P", "          /P"));
  // A crypt filter Length that is no RC4 key length, in bytes or bits, leaves the key at 128 bits.
  const std::string longKey = Replaced(CHandMadeEncryption{}.Build(), "/Length 128/P", "           /P");
  for (const std::string_view length : {"/Length 0>> ", "/Length 17>>", "/Length -5>>"}) {
    cases.emplace_back("hand-made, 128 bits under the crypt filter's " + std::string(length),
                       Replaced(longKey, "/Length 16>>", length));
  }
  // Nor does one beyond 32 bits whose low bits would read as 40.
  cases.emplace_back("hand-made, 128 bits under the crypt filter's /Length 4294967336",
                     Replaced(Replaced(longKey, "           /P", "   /P"), "/Length 16>>", "/Length 4294967336>>"));
  for (const auto& [description, pdf] : cases) {
    SCOPED_TRACE(description);
    CInput input(pdf);
    const bool handMade = description.starts_with("hand-made");
    if (!input.file.InitSecurityHandler(CTextString(handMade ? "" : "üser"))) {
      ADD_FAILURE() << "refused";
      continue;
    }
    const CObjectPtr root = input.file.GetRoot();
    if (handMade) {
      EXPECT_EQ(root["Lang"].GetStringValue(), "en-GB");
      EXPECT_EQ(Decoded(root["Pages"]["Kids"][0]["Contents"]), CHandMadeEncryption::kContent);
      EXPECT_EQ(Decoded(input.file.GetObject(CHandMadeEncryption::kAttachmentNumber)),
                CHandMadeEncryption::kAttachment);
    } else {
      EXPECT_EQ(root["Lang"].GetStringValue(), "sixteen bytes ..");
      EXPECT_EQ(Decoded(root["Metadata"]), kSecret);
    }
    EXPECT_THAT(input.errors.Codes(), IsEmpty());
  }
}

// ISO 32000-1, table 20: Length gives the key length for V 2 and 3 only. AES-128 and AES-256 keep their own key
// length whatever Length says, as poppler, MuPDF and qpdf read such files; an RC4 key length in bytes is read as MuPDF
// reads it.
TEST(Encryption, TakesTheKeyLengthOfAesFromItsMethodAndOfRC4InBytesOrBits) {
  const std::tuple<const char*, std::string_view, std::string_view> kCases[] = {
      {"128 --use-aes=y", "/Length 128", "/Length 40 "},
      {"128 --use-aes=y", "/Length 128", "/Length 256"},
      {"128 --use-aes=y", "/Length 128", "/Length 16 "},
      {"256", "/Length 256", "/Length 128"},
      {"256", "/Length 256", "/Length 40 "},
      {"256 --force-R5", "/Length 256", "/Length 512"},
      // An RC4 key length in bytes, as MuPDF reads it.
      {"128 --use-aes=n", "/Length 128", "/Length 16 "},
      {"128 --force-V4", "/Length 128", "/Length 16 "},
  };
  for (const auto& [encryption, old, replacement] : kCases) {
    SCOPED_TRACE(std::string(encryption) + " " + std::string(replacement));
    CInput input(Replaced(EncryptWithQpdf(encryption), old, replacement));
    ASSERT_TRUE(input.file.InitSecurityHandler(CTextString("üser")));
    EXPECT_EQ(input.file.GetRoot()["Lang"].GetStringValue(), "sixteen bytes ..");
    EXPECT_EQ(Decoded(input.file.GetRoot()["Metadata"]), kSecret);
    EXPECT_THAT(input.errors.Codes(), IsEmpty());
  }
  // A file whose AES key was cut to Length all the same is not opened: its password no longer matches.
  CInput shortKey(CHandMadeEncryption{.keyLength = 5, .method = "AESV2"}.Build());
  EXPECT_FALSE(shortKey.file.InitSecurityHandler(CTextString("")));
  EXPECT_EQ(shortKey.errors.Codes(), Codes{PDF_E_PASSWORD});
}

// ISO 32000-2, 7.6.4.4: from revision 5 the hash of the password proves it and unwraps the file key; Perms only
// guards P. A damaged or missing Perms leaves the file readable with either password, as poppler, MuPDF and qpdf read
// it, and a wrong password is still refused.
TEST(Encryption, ReadsAnAes256FileWhosePermsIsDamaged) {
  for (const char* encryption : {"256", "256 --force-R5"}) {
    const std::string pdf = EncryptWithQpdf(encryption);
    const size_t perms = pdf.find("/Perms <");
    ASSERT_NE(perms, std::string::npos);
    std::string damaged = pdf;
    damaged[perms + 8] = damaged[perms + 8] == '0' ? '1' : '0';
    for (const std::string& input : {damaged, Replaced(pdf, "/Perms", "/Other")}) {
      for (const char* password : {"üser", "owner"}) {
        SCOPED_TRACE(std::string(encryption) + " " + password);
        CInput opened(input);
        ASSERT_TRUE(opened.file.InitSecurityHandler(CTextString(password)));
        EXPECT_EQ(opened.file.GetRoot()["Lang"].GetStringValue(), "sixteen bytes ..");
        EXPECT_EQ(Decoded(opened.file.GetRoot()["Metadata"]), kSecret);
        EXPECT_THAT(opened.errors.Codes(), IsEmpty());
      }
      CInput wrong(input);
      EXPECT_FALSE(wrong.file.InitSecurityHandler(CTextString("other")));
      EXPECT_EQ(wrong.errors.Codes(), Codes{PDF_E_PASSWORD});
    }
  }
}

// ISO 32000-2, 7.6.4.3.3: from revision 5 on, a password is prepared by SASLprep before it is hashed, so that what a
// user types opens the file whose writer stored the prepared form: ª is a, a soft hyphen is nothing, a no-break space
// is a space and decomposed accents are composed. A file whose writer stored the password unprepared still opens with
// it, a character that the profile prohibits prepares nothing, and below revision 5 the bytes are taken as they are.
TEST(Encryption, PreparesAUnicodePasswordFromRevision5On) {
  struct Case {
    const char* stored;
    std::u16string typed;
    bool opens;
  };
  const Case kCases[] = {
      {"SaSLprep", u"S\u00AASL\u00ADprep", true}, {"p\u00E4ssw\u00F6rt", u"pa\u0308sswo\u0308rt", true},
      {"two words", u"two\u00A0words", true},     {"x\u00ADy", u"x\u00ADy", true},
      {"SaSLprep", u"SaSLprep\u0007", false},     {"SaSLprep", u"SaSLprop", false},
  };
  const auto encrypted = [](const std::string& password, const std::string& encryption) {
    const CTempDir folder;
    return OutputOf("qpdf --encrypt '" + password + "' owner " + encryption + " -- " +
                    folder.Write("in.pdf", PlainPdf()) + " -");
  };
  for (const char* encryption : {"256", "256 --force-R5"}) {
    for (const Case& test : kCases) {
      SCOPED_TRACE(std::string(encryption) + " " + test.stored);
      CInput input(encrypted(test.stored, encryption));
      EXPECT_EQ(input.file.InitSecurityHandler(CTextString(test.typed)), test.opens);
      if (test.opens) {
        EXPECT_EQ(Decoded(input.file.GetRoot()["Metadata"]), kSecret);
      } else {
        EXPECT_EQ(input.errors.Codes(), Codes{PDF_E_PASSWORD});
      }
    }
  }
  CInput revision4(encrypted("SaSLprep", "128 --use-aes=y"));
  EXPECT_FALSE(revision4.file.InitSecurityHandler(CTextString(u"S\u00AASL\u00ADprep")));
  EXPECT_EQ(revision4.errors.Codes(), Codes{PDF_E_PASSWORD});
}

// A stream is an embedded file by the file specification that refers to it (ISO 32000-1, 7.11.4), with or without
// Type, and EFF decrypts it from then on.
TEST(Encryption, DecryptsAnEmbeddedFileWithoutTypeAsEFFSays) {
  const CHandMadeEncryption kCases[] = {
      {.stringFilter = "Identity", .streamFilter = "Identity", .embeddedFileFilter = "StdCF", .typedAttachment = false},
      {.method = "AESV2", .embeddedFileFilter = "Identity", .typedAttachment = false},
  };
  for (const CHandMadeEncryption& encryption : kCases) {
    SCOPED_TRACE(encryption.Describe());
    CInput input(encryption.Build());
    ASSERT_TRUE(input.file.InitSecurityHandler(CTextString("")));
    const CObjectPtr attachment = input.file.GetObject(CHandMadeEncryption::kAttachmentNumber);
    EXPECT_NE(Decoded(attachment), CHandMadeEncryption::kAttachment);  // As StmF says, while nothing names it a file.
    TakeAsEmbeddedFile(input.file.GetRoot()["Names"]["EmbeddedFiles"]["Names"][1]["EF"]["F"]);
    EXPECT_EQ(Decoded(attachment), CHandMadeEncryption::kAttachment);
    EXPECT_EQ(Decoded(input.file.GetRoot()["Pages"]["Kids"][0]["Contents"]), CHandMadeEncryption::kContent);
  }
}

// A document that only its embedded files encrypt, and whose filter asks for the password when they are opened, opens
// without it; its embedded files open only with it.
TEST(Encryption, AsksForThePasswordOfEmbeddedFilesOnlyWhenTheyAreOpened) {
  for (const std::string_view event : {"EFOpen", "DocOpen"}) {
    SCOPED_TRACE(event);
    const std::string pdf = CHandMadeEncryption{.stringFilter = "Identity",
                                                .streamFilter = "Identity",
                                                .embeddedFileFilter = "StdCF",
                                                .authEvent = std::string(event),
                                                .userPassword = "user"}
                                .Build();
    const CTempDir folder;
    EXPECT_THAT(OutputOf("qpdf --password=user --check " + folder.Write("in.pdf", pdf)), HasSubstr("No syntax"));
    for (const std::string_view password : {"", "user"}) {
      CInput input(pdf);
      const bool opens = password == "user" || event == "EFOpen";
      ASSERT_EQ(input.file.InitSecurityHandler(CTextString(password)), opens) << password;
      if (!opens) {
        EXPECT_EQ(input.errors.Codes(), Codes{PDF_E_PASSWORD});
        continue;
      }
      EXPECT_EQ(input.file.GetRoot()["Lang"].GetStringValue(), "en-GB");
      EXPECT_EQ(Decoded(input.file.GetRoot()["Pages"]["Kids"][0]["Contents"]), CHandMadeEncryption::kContent);
      EXPECT_EQ(Decoded(input.file.GetObject(CHandMadeEncryption::kAttachmentNumber)),
                password.empty() ? "<not readable>" : CHandMadeEncryption::kAttachment);
    }
  }
}

// ISO 32000-1, 7.4.10 and 7.6.5: a stream that names a crypt filter in its own Filter is decrypted by that filter,
// also one that neither StmF nor EFF names, whose method the other streams do not take. A document that encrypts only
// its embedded files names their filter so. A name that the encryption dictionary does not define leaves the data
// unreadable, as ISO 32000-1 gives it no meaning.
TEST(Encryption, DecryptsAStreamWithTheCryptFilterThatItNames) {
  const CHandMadeEncryption kCases[] = {
      {.stringFilter = "Identity",
       .streamFilter = "Identity",
       .embeddedFileFilter = "StdCF",
       .attachmentCryptFilter = "StdCF"},
      {.stringFilter = "Identity",
       .streamFilter = "Identity",
       .embeddedFileFilter = "StdCF",
       .authEvent = "EFOpen",
       .userPassword = "user",
       .attachmentCryptFilter = "StdCF"},
      {.method = "AESV2", .attachmentCryptFilter = "StdCF"},
      {.method = "AESV2", .typedAttachment = false, .attachmentCryptFilter = "StdCF"},
      {.attachmentCryptFilter = "Identity"},
      {.method = "AESV2", .embeddedFileFilter = "Identity", .attachmentCryptFilter = "StdCF"},
      {.stringFilter = "Identity", .streamFilter = "Identity", .attachmentCryptFilter = "StdCF"},
      {.method = "AESV2", .stringFilter = "Identity", .streamFilter = "Identity", .attachmentCryptFilter = "StdCF"},
      {.method = "AESV2", .streamFilter = "Identity", .typedAttachment = false, .attachmentCryptFilter = "StdCF"},
  };
  const CTempDir folder;
  for (const CHandMadeEncryption& encryption : kCases) {
    SCOPED_TRACE(encryption.Describe());
    const std::string path = folder.Write("in.pdf", encryption.Build());
    EXPECT_EQ(
        OutputOf("qpdf --password=" + encryption.userPassword + " --show-object=6 --filtered-stream-data " + path),
        CHandMadeEncryption::kAttachment);
    CInput input(encryption.Build());
    ASSERT_TRUE(input.file.InitSecurityHandler(CTextString(encryption.userPassword)));
    EXPECT_EQ(Decoded(input.file.GetObject(CHandMadeEncryption::kAttachmentNumber)), CHandMadeEncryption::kAttachment);
    EXPECT_EQ(Decoded(input.file.GetRoot()["Pages"]["Kids"][0]["Contents"]), CHandMadeEncryption::kContent);
    EXPECT_THAT(input.errors.Codes(), IsEmpty());

    // A copy shares the data in the clear, and names no crypt filter that its file does not define.
    const std::string copy = COutput().CopyAndClose(input.file);
    EXPECT_THAT(copy, Not(HasSubstr("StdCF")));
    const CInput copied(copy);
    EXPECT_EQ(Decoded(copied.file.GetRoot()["Names"]["EmbeddedFiles"]["Names"][1]["EF"]["F"]),
              CHandMadeEncryption::kAttachment);
    EXPECT_EQ(OutputOf("qpdf --show-attachment=a " + folder.Write("copy.pdf", copy)), CHandMadeEncryption::kAttachment);
  }
  CInput input(CHandMadeEncryption{.attachmentCryptFilter = "Nowhere"}.Build());
  ASSERT_TRUE(input.file.InitSecurityHandler(CTextString("")));
  EXPECT_EQ(Decoded(input.file.GetObject(CHandMadeEncryption::kAttachmentNumber)), "<not readable>");
}

// ISO 32000-1, 7.6.5: a file without encryption defines no crypt filter but Identity, so the data of a stream that
// names another is in the clear, as poppler and MuPDF read it, and its copy names no filter that qpdf cannot apply.
TEST(Encryption, AFileInTheClearReadsAndCopiesTheDataOfAnyCryptFilterAsPlain) {
  CPdfBuilder pdf;
  const std::string stream =
      pdf.AddStream("/Filter[/Crypt/ASCIIHexDecode]/DecodeParms[<</Name/StdCF>>null]", "68656c6c6f>");
  pdf.AddToCatalog("/Plain " + stream);
  CInput input(pdf.Build());
  EXPECT_EQ(Decoded(input.file.GetRoot()["Plain"]), "hello");
  const CTempDir folder;
  const std::string copy = COutput().CopyAndClose(input.file);
  EXPECT_THAT(copy, Not(HasSubstr("StdCF")));
  EXPECT_EQ(Decoded(CInput(copy).file.GetRoot()["Plain"]), "hello");
  const std::string number = std::to_string(CInput(copy).file.GetRoot()["Plain"].GetObjNumber());
  EXPECT_EQ(OutputOf("qpdf --show-object=" + number + " --filtered-stream-data " + folder.Write("copy.pdf", copy)),
            "hello");
  EXPECT_THAT(input.errors.Codes(), IsEmpty());
}

// Objects read while the key was unknown hold what the file stores; the password makes them be read again.
TEST(Encryption, WhatWasReadBeforeThePasswordIsReadAgain) {
  CInput input(CHandMadeEncryption{}.Build());
  ASSERT_TRUE(input.file.GetObject(CHandMadeEncryption::kContentNumber).GetValueObject());
  ASSERT_TRUE(input.file.InitSecurityHandler(CTextString("")));
  EXPECT_EQ(Decoded(input.file.GetObject(CHandMadeEncryption::kContentNumber)), CHandMadeEncryption::kContent);
}

// Readers resolve an ID that the trailer gives as a reference, or whose strings it so gives, also in a file whose table
// is lost, and take its strings as they stand, since no key exists before them.
TEST(Encryption, TakesTheKeyFromAnIDThatTheTrailerRefersTo) {
  using enum CHandMadeEncryption::TIdForm;
  for (const CHandMadeEncryption::TIdForm idForm : {Referenced, OfReferences}) {
    for (const char* method : {"V2", "AESV2"}) {
      const std::string pdf = CHandMadeEncryption{.method = method, .idForm = idForm}.Build();
      for (const std::string& file : {pdf, Replaced(pdf, "startxref", "startxrex")}) {
        SCOPED_TRACE(testing::Message() << method << (idForm == Referenced ? " array" : " strings")
                                        << (file == pdf ? "" : " lost table"));
        CInput input(file);
        ASSERT_TRUE(input.file.InitSecurityHandler(CTextString("")));
        EXPECT_EQ(input.file.GetStoredFileID()[0], "0123456789abcdef");
        EXPECT_EQ(input.file.GetRoot()["Lang"].GetStringValue(), "en-GB");
        EXPECT_EQ(Decoded(input.file.GetObject(CHandMadeEncryption::kContentNumber)), CHandMadeEncryption::kContent);
      }
    }
  }
}

// ISO 32000-1, 7.3.10: a reference to an object that the file lacks is null; an Encrypt entry that is null is as if
// it were not there (7.3.7). mutool clean writes such an entry.
// A file whose reads throw once it is starved, as reads do where the memory that they need runs out.
class CStarvedStream : public ZEB::CMemoryStream {
 public:
  using CMemoryStream::CMemoryStream;

  size_t OnRead(std::span<uint8_t> buffer) override {
    if (isStarved) ZEB::GetOutOfMemoryError().Throw();
    return CMemoryStream::OnRead(buffer);
  }

  bool isStarved = false;
};

// Memory that runs out while the password is tried says nothing of the file's security handler: the memory error is
// passed on, where the file was refused as one whose security algorithm is not implemented. The crypt filters lie
// where nothing has read before, so that reading them is what throws.
TEST(Encryption, PassesOnMemoryThatRunsOutWhileThePasswordIsTried) {
  const std::string pdf =
      CHandMadeEncryption{
          .idForm = CHandMadeEncryption::TIdForm::Referenced, .idFiller = 1 << 16, .indirectCryptFilters = true}
          .Build();
  const auto stream = ZEB::MakeObject<CStarvedStream>(pdf);
  CErrorCollector errors;
  CFile file(&errors);
  ASSERT_TRUE(file.Parse(stream, FileAccess::ReadOnly));
  stream->isStarved = true;
  try {
    file.InitSecurityHandler(CTextString(""));
    ADD_FAILURE() << "The password was tried without memory; reported " << testing::PrintToString(errors.Codes());
  } catch (const ZEB::IError& error) {
    EXPECT_EQ(error.GetCode(), ZEB_ERROR_MEMORY_ALLOCATE);
  }
  EXPECT_THAT(errors.Codes(), IsEmpty());

  CInput input(pdf);
  EXPECT_TRUE(input.file.InitSecurityHandler(CTextString("")));
  EXPECT_EQ(Decoded(input.file.GetObject(CHandMadeEncryption::kContentNumber)), CHandMadeEncryption::kContent);
}

TEST(Encryption, AnEncryptEntryThatIsNoDictionaryLeavesTheFileInTheClear) {
  const Support::CTextCase kCases[] = {
      {"/Encrypt 99 0 R", "[/Standard]"},
      {"/Encrypt null", "[/Standard]"},
      {"/Encrypt 5", "[/Standard]"},
      {"/Encrypt[/Standard]", "[/Standard]"},
      {"/Encrypt 5 0 R", "[/Standard]"},
      {"/Encrypt 5 0 R", "null"},
      {"/Encrypt 5 0 R", "7"},
  };
  Support::ForEachTextCase(kCases, [](std::string_view entry, std::string_view object) {
    CPdfBuilder pdf;
    pdf.AddPage("0 0 9 9 re f");
    pdf.AddToCatalog("/Lang(en-GB)");
    EXPECT_EQ(pdf.Add(std::string(object)), "5 0 R");
    pdf.AddToTrailer(std::string(entry));
    CInput input(pdf.Build());
    ASSERT_TRUE(input.file.InitSecurityHandler(CTextString("")));
    EXPECT_EQ(input.file.GetSecurityHandler(), nullptr);
    EXPECT_EQ(input.file.GetRoot()["Lang"].GetStringValue(), "en-GB");
    EXPECT_EQ(Decoded(input.file.GetRoot()["Pages"]["Kids"][0]["Contents"]), "0 0 9 9 re f");
    // An object that holds null is only said to be empty.
    EXPECT_THAT(input.errors.Codes(), Each(PDF_I_NULL));
    EXPECT_THAT(LossCodes(input.file), IsEmpty());
  });
}

// An Encrypt object that the file holds but that cannot be read whole, a dictionary that has lost its "<<" or a part
// of its header, cannot say how the file is encrypted. Readers open the file in the clear and show its strings as
// noise, so the file opens so too, and the loss is noted.
TEST(Encryption, ADamagedEncryptObjectIsALoss) {
  const std::string pdf = CHandMadeEncryption{.streamFilter = "Identity"}.Build();
  const std::string_view dictionary = "\n7 0 obj\n<</Filter/Standard";
  const std::tuple<std::string_view, std::string_view, uint32_t> kCases[] = {
      {"no <<", "\n7 0 obj\n  /Filter/Standard", PDF_E_ENDOBJ},
      {"no obj", "\n7 0 xbj\n<</Filter/Standard", PDF_E_OBJ},
      {"< for <<", "\n7 0 obj\n< /Filter/Standard", PDF_E_ENDOBJ},
      {"no generation", "\n7 x obj\n<</Filter/Standard", PDF_E_GENNO},
      {"the number of another", "\n8 0 obj\n<</Filter/Standard", PDF_E_OBJNO},
  };
  for (const auto& [description, damaged, code] : kCases) {
    SCOPED_TRACE(description);
    CInput input(Replaced(pdf, dictionary, damaged));
    ASSERT_TRUE(input.file.InitSecurityHandler(CTextString("")));
    EXPECT_EQ(input.file.GetSecurityHandler(), nullptr);
    EXPECT_EQ(Decoded(input.file.GetRoot()["Pages"]["Kids"][0]["Contents"]), CHandMadeEncryption::kContent);
    EXPECT_NE(input.file.GetRoot()["Lang"].GetStringValue(), "en-GB");
    // Reported as what the read found damaged.
    EXPECT_THAT(LossCodes(input.file), ElementsAre(code));
  }
}

// A sound encryption dictionary in a file damaged around it, as one that garbage follows before "endobj" or one that
// the table misses and the scan finds, decrypts the file, and is no loss.
TEST(Encryption, ASoundEncryptDictionaryInADamagedFileIsNoLoss) {
  const std::string pdf = CHandMadeEncryption{.streamFilter = "Identity"}.Build();
  const std::pair<std::string_view, std::string_view> kCases[] = {
      {"/StmF/Identity>>\nendobj", "/StmF/Identity>> 12 junk\nendobj"},
      {"\n7 0 obj\n<</Filter/Standard", "\n%\n7 0 obj\n<</Filter/Standard"},
  };
  for (const auto& [old, replacement] : kCases) {
    SCOPED_TRACE(replacement);
    CInput input(Replaced(pdf, old, replacement));
    ASSERT_TRUE(input.file.InitSecurityHandler(CTextString("")));
    EXPECT_NE(input.file.GetSecurityHandler(), nullptr);
    EXPECT_EQ(input.file.GetRoot()["Lang"].GetStringValue(), "en-GB");
    EXPECT_THAT(LossCodes(input.file), IsEmpty());
  }
}

// So does one whose entry a table that ends before the trailer's Size has lost, which the scan finds.
TEST(Encryption, AnEncryptDictionaryThatAShortTableLacksIsFound) {
  const std::string pdf = CHandMadeEncryption{.streamFilter = "Identity"}.Build();
  const std::string entry = ZEB::FormatA("%010d 00000 n", pdf.find("\n7 0 obj\n<</Filter/Standard") + 1);
  const size_t entryAt = pdf.find(entry);
  ASSERT_NE(entryAt, std::string::npos);
  const std::string shortTable =
      Replaced(pdf.substr(0, entryAt) + pdf.substr(pdf.find("trailer", entryAt)), "xref\n0 8", "xref\n0 7");
  CInput input(shortTable);
  ASSERT_TRUE(input.isParsed);
  ASSERT_TRUE(input.file.InitSecurityHandler(CTextString("")));
  EXPECT_NE(input.file.GetSecurityHandler(), nullptr);
  EXPECT_EQ(input.file.GetRoot()["Lang"].GetStringValue(), "en-GB");
  EXPECT_THAT(LossCodes(input.file), IsEmpty());
}

// The trailer of a file cut short is lost, and with it the key of the encryption dictionary that the scan still finds:
// the objects would read as noise, so the catalog is not taken as that of a file in the clear.
TEST(Encryption, AnEncryptedFileThatLostItsTrailerDoesNotOpenInTheClear) {
  for (const char* method : {"V2", "AESV2"}) {
    const std::string pdf = CHandMadeEncryption{.method = method}.Build();
    CInput input(pdf.substr(0, pdf.find("trailer")));
    EXPECT_FALSE(input.isParsed) << method;
    EXPECT_THAT(input.errors.Codes(), Contains(PDF_E_TRAILER)) << method;
  }
  CPdfBuilder plain;
  plain.AddPage("0 0 9 9 re f");
  const std::string pdf = plain.Build();
  EXPECT_TRUE(CInput(pdf.substr(0, pdf.find("trailer"))).isParsed);
}

// ISO 32000-1, 7.6.1: a file is encrypted where its trailer names an encryption dictionary. A file in the clear whose
// cross-reference stream is lost but for its dictionary, which names none, may still hold an encryption dictionary or
// an Encrypt key left over from an earlier state; no password gives a key for it, and its object streams, which hold
// the catalog and the page, are read in the clear. Where the trailer names the dictionary, the file stays encrypted.
TEST(Encryption, ReadsInTheClearAFileWhoseTrailerNamesNoEncryptionLeftInIt) {
  const struct {
    std::string_view leftOver;
    bool isNamed;
  } kCases[] = {
      {"<</Filter/Standard/V 1/R 2/Length 40/P "
       "-4/O(0123456789abcdef0123456789abcdef)/U(0123456789abcdef0123456789abcdef)>>",
       false},
      {"<</Filter/Standard/V 5/R 6/Length 256/P "
       "-4/O(0123456789abcdef0123456789abcdef)/U(0123456789abcdef0123456789abcdef)>>",
       false},
      {"<</Producer(an editor)/Encrypt 9 0 R>>", false},
      {"<</Filter/Standard/V 1/R 2/Length 40/P "
       "-4/O(0123456789abcdef0123456789abcdef)/U(0123456789abcdef0123456789abcdef)>>",
       true},
  };
  for (const auto& [leftOver, isNamed] : kCases) {
    SCOPED_TRACE(std::string(leftOver) + (isNamed ? " named" : ""));
    const std::string members[] = {"<</Type/Catalog/Pages 2 0 R/Lang(en-GB)>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                                   "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]/Contents 4 0 R>>"};
    const CObjectStreamData objects = MakeObjectStreamData(members);
    std::string pdf = "%PDF-1.7\n4 0 obj\n" + CPdfBuilder::Stream("", "0 0 9 9 re f") + "\nendobj\n5 0 obj\n" +
                      std::string(leftOver) + "\nendobj\n6 0 obj\n" +
                      CPdfBuilder::Stream(ZEB::FormatA("/Type/ObjStm/N 3/First %d", objects.first), objects.data) +
                      "\nendobj\n";
    const size_t xref = pdf.size();
    // Data that no longer inflate.
    pdf += "7 0 obj\n" +
           CPdfBuilder::Stream("/Type/XRef/Size 8/W[1 4 1]/Filter/FlateDecode/Root 1 0 R" +
                                   std::string(isNamed ? "/Encrypt 5 0 R" : "") +
                                   "/ID[(0123456789abcdef)(0123456789abcdef)]",
                               std::string(48, '\0')) +
           "\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";

    CInput input(pdf);
    ASSERT_TRUE(input.isParsed);
    if (isNamed) {
      EXPECT_FALSE(input.file.InitSecurityHandler(CTextString()));
      continue;
    }
    ASSERT_TRUE(input.file.InitSecurityHandler(CTextString()));
    EXPECT_EQ(input.file.GetSecurityHandler(), nullptr);
    EXPECT_TRUE(input.file.IsRecovered());
    EXPECT_EQ(input.file.GetRoot()["Lang"].GetStringValue(), "en-GB");
    EXPECT_EQ(Decoded(input.file.GetRoot()["Pages"]["Kids"][0]["Contents"]), "0 0 9 9 re f");
  }
}

// The same file that lost its cross-reference stream whole, and every trailer with it: without the file identifier
// no key can be made, and an object stream that reads in the clear tells a file in the clear, wherever its catalog
// stands. Where the object stream is noise, as every stream of an encrypted file is without its key, the file is
// refused as before, though its catalog stands outside streams in the clear, as the dictionaries of such a file do.
TEST(Encryption, ReadsInTheClearAFileThatLostEveryTrailerWhereAnObjectStreamReadsInTheClear) {
  const std::string r2 =
      "<</Filter/Standard/V 1/R 2/Length 40/P "
      "-4/O(0123456789abcdef0123456789abcdef)/U(0123456789abcdef0123456789abcdef)>>";
  const struct {
    std::string_view leftOver;
    bool isCatalogOutside;
    bool isNoise;
  } kCases[] = {
      {r2, false, false},
      {"<</Producer(an editor)/Encrypt 9 0 R>>", false, false},
      {r2, true, false},
      {r2, true, true},
  };
  for (const auto& [leftOver, isCatalogOutside, isNoise] : kCases) {
    SCOPED_TRACE(std::string(leftOver) + (isCatalogOutside ? " catalog outside" : "") + (isNoise ? " noise" : ""));
    const std::string catalog = "<</Type/Catalog/Pages 2 0 R/Lang(en-GB)>>";
    std::vector<std::string> members = {"<</Type/Pages/Kids[3 0 R]/Count 1>>",
                                        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]/Contents 4 0 R>>"};
    if (!isCatalogOutside) members.insert(members.begin(), catalog);
    CObjectStreamData objects = MakeObjectStreamData(members, isCatalogOutside ? 2 : 1);
    if (isNoise) objects.data = Text(ApplyRC4(Bytes("a lost key"), Bytes(objects.data)));
    const std::string pdf =
        "%PDF-1.7\n" + std::string(isCatalogOutside ? "1 0 obj\n" + catalog + "\nendobj\n" : "") + "4 0 obj\n" +
        CPdfBuilder::Stream("", "0 0 9 9 re f") + "\nendobj\n5 0 obj\n" + std::string(leftOver) +
        "\nendobj\n6 0 obj\n" +
        CPdfBuilder::Stream(ZEB::FormatA("/Type/ObjStm/N %d/First %d", members.size(), objects.first), objects.data) +
        "\nendobj\n%%EOF\n";

    CInput input(pdf);
    if (isNoise) {
      EXPECT_FALSE(input.isParsed);
      EXPECT_THAT(input.errors.Codes(), Contains(PDF_E_TRAILER));
      continue;
    }
    ASSERT_TRUE(input.isParsed);
    ASSERT_TRUE(input.file.InitSecurityHandler(CTextString()));
    EXPECT_EQ(input.file.GetSecurityHandler(), nullptr);
    EXPECT_EQ(input.file.GetRoot()["Lang"].GetStringValue(), "en-GB");
    EXPECT_EQ(Decoded(input.file.GetRoot()["Pages"]["Kids"][0]["Contents"]), "0 0 9 9 re f");
  }
}

TEST(Encryption, RefusesWhatItCannotHandle) {
  const std::string pdf = EncryptWithQpdf("128 --use-aes=y");
  const std::tuple<std::string_view, std::string_view, uint32_t> kCases[] = {
      {"/StrF /StdCF", "/StrF /Other", PDF_E_UNKSECHANDLER},
      {"/Filter /Standard", "/Filter /Vendor  ", PDF_E_UNKSECHANDLER},
      {"/Filter /Standard /Length 128", "/SubFilter /adbe.pkcs7.s5    ", PDF_E_SECALGONIMP},
  };
  for (const auto& [old, replacement, code] : kCases) {
    CInput input(Replaced(pdf, old, replacement));
    EXPECT_FALSE(input.file.InitSecurityHandler(CTextString("owner")));
    EXPECT_EQ(input.errors.Codes(), Codes{code}) << replacement;
  }
  const CHandMadeEncryption kHandMade[] = {
      {.keyLength = 4},
      {.stringFilter = "Other"},
      {.embeddedFileFilter = "Other"},
  };
  for (const CHandMadeEncryption& encryption : kHandMade) {
    CInput input(encryption.Build());
    EXPECT_FALSE(input.file.InitSecurityHandler(CTextString("")));
    EXPECT_EQ(input.errors.Codes(), Codes{PDF_E_UNKSECHANDLER}) << encryption.Describe();
  }
  COutput output;
  EXPECT_FALSE(CStandardSecurityHandler(output.file, {.stringMethod = "V2", .streamMethod = "AESV2"}).IsValid());
}

}  // namespace
}  // namespace PDF
