// SPDX-License-Identifier: Apache-2.0
#include "pdf/document/signature_fields.h"

#include "base/format.h"
#include "document_fixture.h"

namespace PDF {
namespace {

// Checks how the signature fields of a document are found and what is read from them. Signed
// builds a PDF in memory with one signed field, and Load reads the first signature field of such a
// file. The placeholder below has six digits for each open number, so that Signed can write the
// real offsets over it in the finished file without moving a byte.
constexpr std::string_view kOpenRange = "[0 000000 000000 000000]";

// A file with one signature, whose open byte range is made to cover all but the signature value.
std::string Signed(const std::string& entries, const std::string& range = std::string(kOpenRange)) {
  CPdfBuilder pdf;
  const std::string page = pdf.AddPage({}, {}, "/MediaBox[0 0 600 800]/Rotate 90");
  const std::string field = pdf.Add("<</FT/Sig/T(Approval)/Kids[<</P " + page + "/Rect[10 20 110 60]>>]" +
                                    "/V<</Contents<3082ab00>/ByteRange" + range + entries + ">>>>");
  pdf.AddToCatalog("/AcroForm<</Fields[" + field + "]>>");
  std::string bytes = pdf.Build();
  const size_t start = bytes.find("<3082");
  const size_t end = bytes.find('>', start) + 1;
  // A range that a test passes in itself does not match the placeholder and stays as written.
  if (const size_t place = bytes.find(kOpenRange); place != bytes.npos) {
    bytes.replace(place, kOpenRange.size(), ZEB::FormatA("[0 %06d %06d %06d]", start, end, bytes.size() - end));
  }
  return bytes;
}

CSignatureFieldInfo Load(CDocument&& document) { return LoadSignatureField(document, document.GetSignatureField(0)); }

TEST(SignatureFields, ReadsTheSignature) {
  const std::string pdf = Signed("/SubFilter/adbe.pkcs7.detached/Reason(Agreed)/M(D:20240131)");
  const CSignatureFieldInfo info = Load(COpenDocument(pdf));
  EXPECT_EQ(info.fieldName, u"Approval");
  EXPECT_EQ(info.subFilter, "adbe.pkcs7.detached");
  EXPECT_EQ(info.reason, u"Agreed");
  EXPECT_EQ(info.date.day, 31);
  EXPECT_EQ(info.pageNumber, 1);
  // Turned by 90 degrees, a point (x, y) of the page, 600 wide, moves to (y, 600 - x): the x
  // values 10 and 110 become the y values 590 and 490.
  EXPECT_EQ(info.rect, CRect(20, 490, 60, 590));
  EXPECT_THAT(info.signatureValue, ElementsAre(0x30, 0x82, 0xAB, 0));
  EXPECT_FALSE(info.notWholeFile);
  EXPECT_TRUE(Load(COpenDocument(pdf + "\n\n")).notWholeFile);

  // The value is read between the stretches also where the second one claims more than the file holds.
  const size_t last = pdf.find(']', pdf.find("/ByteRange"));
  std::string overlong = pdf;
  overlong.replace(last - 6, 6, "999999");
  const CSignatureFieldInfo cut = Load(COpenDocument(overlong));
  EXPECT_TRUE(cut.notWholeFile);
  EXPECT_THAT(cut.signatureValue, ElementsAre(0x30, 0x82, 0xAB, 0));
}

TEST(SignatureFields, TellsTheKinds) {
  // A DocMDP reference also counts in second place and brings its P value, while UR after an empty
  // reference does not count. The type DocTimeStamp outweighs a UR reference.
  const std::tuple<std::string, TSignatureKind, int> cases[] = {
      {"/Reference[<</TransformMethod/FieldMDP>>]", TSignatureKind::Approval, 0},
      {"/Reference[<</TransformMethod/FieldMDP>><</TransformMethod/DocMDP/TransformParams<</P 2>>>>]",
       TSignatureKind::Certification, 2},
      {"/Reference[<</TransformMethod/UR>>]", TSignatureKind::UsageRights, 0},
      {"/Reference[<<>><</TransformMethod/UR>>]", TSignatureKind::None, 0},
      {"/Type/DocTimeStamp/Reference[<</TransformMethod/UR>>]", TSignatureKind::DocumentTimeStamp, 0},
  };
  for (const auto& [entries, kind, permissions] : cases) {
    const CSignatureFieldInfo info = Load(COpenDocument(Signed(entries)));
    EXPECT_EQ(info.kind, kind) << entries;
    EXPECT_EQ(info.docMdpPermissions, permissions);
  }
}

TEST(SignatureFields, IgnoresAByteRangeThatDoesNotFitTheFile) {
  // In turn: a gap of one byte, a second stretch that starts before the first ends, a negative
  // length, a start and then a length beyond the file, and a missing fourth value.
  for (const char* range :
       {"[0 10 11 5]", "[0 50 20 5]", "[0 -9 20 5]", "[0 10 4000000000000 5]", "[0 10 20 99999]", "[0 10 20]"}) {
    SCOPED_TRACE(range);
    COpenDocument document(Signed("", range));
    const std::optional<int64_t> revisionEnd = document.GetFile()->GetRevisionEnd(0);
    // Load does not serve here, as the document must live on to show below that its revision end
    // is unchanged.
    const CSignatureFieldInfo info = LoadSignatureField(document, document.GetSignatureField(0));
    EXPECT_TRUE(info.isSigned && info.notWholeFile);
    // Only the first three values place the signature value, so a second stretch beyond the file leaves it readable.
    EXPECT_EQ(info.signatureValue.empty(), std::string_view(range) != "[0 10 20 99999]");
    EXPECT_EQ(document.GetFile()->GetRevisionEnd(0), revisionEnd);
  }
}

TEST(SignatureFields, CollectsFieldsOfTheirOwnTypeOnce) {
  CPdfBuilder pdf;
  // This object gets number 3. It is listed in its own Kids and in those of field 4, so the walk
  // must end in spite of the loops; object 5 only inherits its type and is not counted.
  pdf.Add("<</FT/Tx/Kids[4 0 R 3 0 R]>>");
  pdf.Add("<</FT/Sig/Kids[5 0 R 3 0 R]>>");
  pdf.Add("<</T(inherits)>>");
  pdf.AddToCatalog("/AcroForm<</Fields[3 0 R]>>");
  COpenDocument document(pdf);
  EXPECT_EQ(document.GetSignatureFieldCount(), 1);
  EXPECT_EQ(document.GetSignatureField(0).GetObjNumber(), 4);
  EXPECT_FALSE(document.GetSignatureField(1));
}

TEST(SignatureFields, ParsesFingerprints) {
  TSignerFingerprint fingerprint;
  SetSignerFingerprintFromHex(fingerprint, std::u16string(45, u'f'));
  EXPECT_THAT(fingerprint, testing::Each(0xFF));
  // Separators are skipped and case is ignored. The lone last digit becomes the high half of its
  // byte, and no 0xFF of the call before remains.
  SetSignerFingerprintFromHex(fingerprint, u"a1:B2 c");
  EXPECT_EQ(fingerprint, (TSignerFingerprint{0xA1, 0xB2, 0xC0}));
}

}  // namespace
}  // namespace PDF
