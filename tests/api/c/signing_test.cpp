// SPDX-License-Identifier: Apache-2.0
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <regex>
#include <thread>
#include <vector>

#include "api/c/callers_stream.h"
#include "api/c/interface_fixture.h"
#include "signers/signature_verifier.h"
#include "support/command.h"
#include "support/environment.h"
#include "support/judges.h"
#include "support/server.h"
#include "validator/organisation_profile.h"
#include "validator/validator_fixture.h"

namespace API {
namespace {

using Support::CScopedVariable;
using Support::CScriptedServer;
using testing::HasSubstr;
using testing::Not;

constexpr const char* kTokenModule = "/usr/lib/softhsm/libsofthsm2.so";
constexpr std::string_view kAuthorityConfiguration = R"(
[ca]
default_ca = authority
[authority]
database = index.txt
certificate = ca.pem
private_key = ca.key
default_md = sha256
default_crl_days = 1
[tsa]
default_tsa = clock
[clock]
serial = serial.txt
signer_cert = clock.pem
signer_key = clock.key
signer_digest = sha256
default_policy = 1.2.3.4
digests = sha256
)";

// A certificate authority of its own, and a store in which Jane Doe's key has the password "secret".
class Signing : public CInterfaceTest {
 protected:
  Signing() {
    m_folder.Write("ca.cnf", kAuthorityConfiguration);
    Run("mkdir -p Norvane/Certificates/MY Norvane/Certificates/ROOT && touch index.txt && echo 01 > serial.txt");
    Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=Authority -keyout ca.key -out "
        "ca.pem");
    Run("cp ca.pem Norvane/Certificates/ROOT");
    QuarnelSignatureSetNameA(m_signature, "Jane Doe");
  }
  ~Signing() override { QuarnelSignatureDestroyObject(m_signature); }

  std::string Run(const std::string& command, std::string_view input = {}) const {
    return Support::OutputOf("cd " + m_folder.Path() + " && " + command, input);
  }

  void Issue(const std::string& file, const std::string& name, const std::string& extension,
             const std::string& key = "rsa:2048") const {
    Run("openssl req -x509 -CA ca.pem -CAkey ca.key -newkey " + key +
        " -nodes -addext basicConstraints=CA:false -addext '" + extension + "' -subj '/CN=" + name + "' -keyout " +
        file + ".key -out " + file + ".pem");
  }

  void Enrol(const std::string& extension = "keyUsage=digitalSignature") const {
    Issue("jane", "Jane Doe", extension);
    Run("openssl pkcs12 -export -inkey jane.key -in jane.pem -passout pass:secret -out "
        "Norvane/Certificates/MY/jane.p12");
  }

  CResult Sign(std::string_view input, const char* password = "secret") {
    QuarnelSetSessionPropertyStringA(m_converter, "Password", password);
    QuarnelAddSignature(m_converter, m_signature);
    return Convert(input);
  }

  // Writes the first item of an array of the document security store, as pikepdf reads it, to a file of that name.
  void ExtractStoreItem(std::string_view pdf, const std::string& array) const {
    Run("/usr/bin/python3 -c 'import pikepdf, sys; sys.stdout.buffer.write(pikepdf.open(sys.argv[1]).Root.DSS[\"/" +
        array + "\"][0].read_bytes())' " + m_folder.Write("stored.pdf", pdf) + " > " + array);
  }

  std::string Verify(std::string_view pdf) const {
    return Support::RunCommand("pdfsig -nocert " + m_folder.Write("signed.pdf", pdf)).output;
  }

  // What our own validator's signature check finds; empty if it finds nothing.
  static std::string CheckWithValidator(std::string_view pdf) {
    const std::unique_ptr<PDF::ISignatureVerifier> verifier = SIG::CreateSignatureVerifier();
    const PDF::COrganisationProfile profile{.validateSignatures = true, .signatureVerifier = verifier.get()};
    PDF::Test::CValidation validation;
    validation.validator.SetOrganisationProfile(&profile);
    validation.Run(pdf, ePDFA2b);
    std::string findings;
    for (const PDF::CErrorRecord* record : validation.Findings()) {
      if (record->code == CHK_E_SIGVAL) findings += ZEB::WideToAnsi(record->message) + "\n";
    }
    return findings;
  }

  void ExpectSigned(const CResult& result) const {
    ASSERT_TRUE(result.succeeded) << result.log;
    EXPECT_TRUE(Support::PassesQpdfCheck(result.output));
    EXPECT_THAT(Verify(result.output), testing::AllOf(HasSubstr("Name: Jane Doe"), HasSubstr("- Total document signed"),
                                                      HasSubstr("Signature is Valid."), Not(HasSubstr("Mismatch"))));
  }

  void ExpectLinearizedAndSigned(std::string_view pdf) const {
    // qpdf plans a widget that is also a form field into another section than ours, and warns of that alone.
    const std::string check = Support::RunCommand("qpdf --check " + m_folder.Write("linearized.pdf", pdf)).output;
    EXPECT_THAT(check, testing::AllOf(HasSubstr("File is linearized"), Not(HasSubstr("ERROR")), Not(HasSubstr("xref")),
                                      Not(HasSubstr("offset"))))
        << check;
    EXPECT_THAT(Verify(pdf), testing::AllOf(HasSubstr("- Total document signed"), HasSubstr("Signature is Valid.")));
  }

  CScopedVariable m_home{"XDG_CACHE_HOME", m_folder.Path()};
  TQuarnelSignature* m_signature = QuarnelSignatureCreateObject();
};

TEST_F(Signing, SignsVisiblyUntilTheSignatureIsDetached) {
  Enrol();
  const float rect[] = {190, 70, 10, 10};
  QuarnelSignatureSetRect(m_signature, rect);
  QuarnelSignatureSetReasonA(m_signature, "Archived");
  const CResult result = Sign(Letter().Build());
  ExpectSigned(result);
  EXPECT_THAT(Support::ExtractText(result.output), HasSubstr("Reason: Archived"));
  EXPECT_EQ(CheckWithValidator(result.output), "");

  QuarnelSetSessionPropertyStringA(m_converter, "Password", "secret");
  ExpectSigned(Convert(Letter().Build()));
  QuarnelAddSignature(m_converter, nullptr);
  EXPECT_THAT(Verify(Convert(Letter().Build()).output), HasSubstr("does not contain any signatures"));
}

// Blue on its left half, transparent on its right.
constexpr std::string_view kHalfTransparentPng = R"(import struct, sys, zlib
width, height = 40, 20
row = b"\0" + b"\0\0\xff\xff" * (width // 2) + b"\0\0\xff\0" * (width // 2)
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
sys.stdout.buffer.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
                        chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))
)";

// On a turned and cropped page the image stands upright where the rectangle says, under the text.
TEST_F(Signing, DrawsTheImageAndTheTextInPlace) {
  Enrol();
  m_folder.Write("png.py", kHalfTransparentPng);
  Run("/usr/bin/python3 png.py > half.png");
  QuarnelSignatureSetImageFileNameA(m_signature, m_folder.Path("half.png").c_str());
  const float rect[] = {20, 20, 220, 120};
  QuarnelSignatureSetRect(m_signature, rect);
  Support::CPdfBuilder pdf("1.4");
  pdf.AddPage("BT /F 12 Tf 100 300 Td (Dear reader) Tj ET",
              "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>",
              "/MediaBox[0 0 612 792]/CropBox[50 50 550 742]/Rotate 90");
  for (const uint32_t compliance : {ePDFA1b, ePDFA2b}) {
    QuarnelSetCompliance(m_converter, compliance);
    const CResult result = Sign(pdf.Build());
    ExpectSigned(result);
    EXPECT_THAT(Support::ExtractText(result.output), HasSubstr("Digitally signed by Jane Doe"));
    EXPECT_THAT(Run("pdffonts " + m_folder.Write("fonts.pdf", result.output)), testing::ContainsRegex("yes +yes"));

    // Shown 692 wide and 500 high; the image is 192 by 96, centred in the rectangle of 200 by 100.
    const Support::PageImage page =
        Support::ParsePpm(Support::OutputOf("pdftoppm -cropbox -singlefile -r 72 -", result.output));
    ASSERT_EQ(page.width, 692);
    ASSERT_EQ(page.height, 500);
    EXPECT_EQ(page.At(70, 500 - 30), (Support::Rgb{0, 0, 255})) << compliance;
    EXPECT_EQ(page.At(170, 500 - 30), (Support::Rgb{255, 255, 255})) << compliance;
    EXPECT_EQ(page.At(70, 500 - 140), (Support::Rgb{255, 255, 255})) << "above the rectangle";
  }
}

TEST_F(Signing, ASecondSignatureLeavesTheFirstIntact) {
  Enrol();
  const CResult first = Sign(Letter().Build());
  QuarnelSignatureSetSubFilterA(m_signature, "ETSI.CAdES.detached");
  const CResult second = Sign(first.output);
  ExpectSigned(second);
  EXPECT_TRUE(second.output.starts_with(first.output));
  EXPECT_THAT(Verify(second.output), testing::AllOf(HasSubstr("Signature #2"), HasSubstr("ETSI.CAdES.detached")));
  EXPECT_THAT(CheckWithValidator(second.output), HasSubstr("SubFilter=\"ETSI.CAdES.detached\""));
}

// A picture of four coloured quarters (red, blue above; green, black below), stored for each TIFF and Exif orientation
// as the files of that orientation hold it: turned or mirrored so that a viewer that heeds the tag shows it as drawn.
// Viewers show a file of the unknown orientation 9 as it is stored.
constexpr std::string_view kOrientedPictures = R"(from PIL import Image
picture = Image.new("RGB", (80, 40))
for box, colour in (((0, 0, 40, 20), "red"), ((40, 0, 80, 20), "blue"), ((0, 20, 40, 40), "lime"),
                    ((40, 20, 80, 40), "black")):
    picture.paste(colour, box)
stored = {1: None, 2: Image.FLIP_LEFT_RIGHT, 3: Image.ROTATE_180, 4: Image.FLIP_TOP_BOTTOM, 5: Image.TRANSPOSE,
          6: Image.ROTATE_90, 7: Image.TRANSVERSE, 8: Image.ROTATE_270, 9: None}
for orientation, transposition in stored.items():
    image = picture if transposition is None else picture.transpose(transposition)
    image.save("%d.tif" % orientation, tiffinfo={274: orientation})
    exif = Image.Exif()
    exif[0x0112] = orientation
    image.save("%d.jpg" % orientation, exif=exif, quality=95)
)";

// The image is shown as its file's orientation asks, as viewers show it, in a JPEG file also beside a JFIF density.
TEST_F(Signing, ShowsTheImageTurnedAsItsFileAsks) {
  Enrol();
  m_folder.Write("pictures.py", kOrientedPictures);
  Run("/usr/bin/python3 pictures.py");
  const float rect[] = {20, 20, 220, 120};
  QuarnelSignatureSetRect(m_signature, rect);
  QuarnelSignatureSetText1A(m_signature, " ");
  QuarnelSignatureSetText2A(m_signature, " ");
  const auto dominant = [](Support::Rgb colour) {
    const int most = std::max({colour.red, colour.green, colour.blue});
    if (most < 64) return std::string("black");
    return std::string(most == colour.red ? "red" : most == colour.green ? "lime" : "blue");
  };
  const std::string input = Letter().Build();
  for (const std::string extension : {"tif", "jpg"}) {
    for (int orientation = 1; orientation <= 9; ++orientation) {
      const std::string file = std::to_string(orientation) + "." + extension;
      QuarnelSignatureSetImageFileNameA(m_signature, m_folder.Path(file).c_str());
      const CResult result = Sign(input);
      ASSERT_TRUE(result.succeeded) << result.log;
      // Drawn 192 by 96 in the middle of the rectangle, its quarters centred 48 points from the middle across and 24
      // up and down.
      const Support::PageImage page = Support::RenderWithPoppler(result.output);
      const int top = page.height - 94;
      const int bottom = page.height - 46;
      EXPECT_EQ(dominant(page.At(72, top)) + " " + dominant(page.At(168, top)) + " " + dominant(page.At(72, bottom)) +
                    " " + dominant(page.At(168, bottom)),
                "red blue lime black")
          << file;
    }
  }
}

// Signs a document by hand with Jane Doe's key, as another writer would: the first argument is a transform method and
// its access permissions, such as DocMDP1 for a certification, "none" for a plain approval, or "lock" for one beside an
// unsigned field that will lock the document once it is signed; the second "whole", or "short" for ranges that stop
// before the end of the file, "empty" for a value of zeros, "cosigned" for a value that Bob signs too, "certificates"
// for one that carries Bob's certificate as well, "keyid" for one that names its signer's certificate by its key
// identifier, "countersigned" for one whose signer information holds Bob's signature of Jane's, or, for a value whose
// certificate bytes are changed inside well-formed DER, "version" for a certificate of version 6, "extensions" for one
// of version 2 with extensions, "algorithm" for one that names another algorithm inside its signed part than outside,
// or "stranger" for one whose serial number is no longer the signer's. Sound values that OpenSSL would encode
// otherwise: "reordered" carries Bob's certificate before Jane's, against the order of DER, and "bare" is signed by
// Rita, whose RSA certificate leaves out the NULL parameters of its algorithm outside its signed part. "long" gives the
// message a length of more bytes than DER takes, and "inner" so the signed part of Jane's certificate.
constexpr std::string_view kSignByHand = R"(import pikepdf, re, subprocess, sys
transform, form, size = sys.argv[1], sys.argv[2], 4096
pdf = pikepdf.open(sys.argv[3])
signature = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Sig, Filter=pikepdf.Name("/Adobe.PPKLite"),
    SubFilter=pikepdf.Name("/adbe.pkcs7.detached"), Contents=pikepdf.String(b"X" * size),
    ByteRange=[0, 1111111111, 2222222222, 3333333333], Name=pikepdf.String("Certifier")))
if transform not in ("none", "lock"):
    method, parameters = transform[:-1], pikepdf.Dictionary(P=int(transform[-1]), V=pikepdf.Name("/1.2"))
    if method == "FieldMDP": parameters.Action = pikepdf.Name.All
    signature.Reference = [pikepdf.Dictionary(Type=pikepdf.Name.SigRef, TransformMethod=pikepdf.Name("/" + method),
                           TransformParams=parameters)]
    if method == "DocMDP": pdf.Root.Perms = pikepdf.Dictionary(DocMDP=signature)
field = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Widget, FT=pikepdf.Name.Sig,
    T=pikepdf.String("ByHand"), F=132, P=pdf.pages[0].obj, Rect=[0, 0, 0, 0], V=signature))
fields = [field]
if transform == "lock":
    fields.append(pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Widget,
        FT=pikepdf.Name.Sig, T=pikepdf.String("Empty"), F=132, P=pdf.pages[0].obj, Rect=[0, 0, 0, 0],
        Lock=pikepdf.Dictionary(Type=pikepdf.Name.SigFieldLock, Action=pikepdf.Name.All, P=1))))
pdf.pages[0].obj.Annots = pdf.make_indirect(fields)
pdf.Root.AcroForm = pdf.make_indirect(pikepdf.Dictionary(Fields=fields, SigFlags=3))
pdf.save("byhand.pdf", object_stream_mode=pikepdf.ObjectStreamMode.disable)
data = bytearray(open("byhand.pdf", "rb").read())
gap = data.index(b"<" + b"58" * size + b">")
ranges = [0, gap, gap + 2 * size + 2, len(data) - gap - 2 * size - 2]
if form == "short": ranges[3] -= 10
placeholder = re.search(rb"\[ ?0 1111111111 2222222222 3333333333 ?\]", data)
data[placeholder.start():placeholder.end()] = ("[%d %d %d %d]" % tuple(ranges)).encode().ljust(len(placeholder[0]))
open("signed", "wb").write(data[:ranges[1]] + data[ranges[2]:ranges[2] + ranges[3]])
cosigner = ["-signer", "bob.pem", "-inkey", "bob.key"] if form == "cosigned" else []
certificates = ["-certfile", "bob.pem"] if form in ("certificates", "reordered") else []
certificates += ["-keyid"] if form == "keyid" else []
signer = "rita" if form == "bare" else "jane"
subprocess.run(["openssl", "cms", "-sign", "-binary", "-in", "signed", "-signer", signer + ".pem", "-inkey",
                signer + ".key", *cosigner, *certificates, "-outform", "DER", "-out", "value"], check=True)
value = open("value", "rb").read()
def encode(tag, content):
    size = len(content).to_bytes(4, "big").lstrip(b"\0") or b"\0"
    return bytes([tag]) + (bytes([len(content)]) if len(content) < 0x80 else bytes([0x80 | len(size)]) + size) + content
def parts(der):
    while der:
        size, start = der[1], 2
        if size & 0x80: size, start = int.from_bytes(der[2:2 + (size & 0x7F)], "big"), 2 + (size & 0x7F)
        yield der[0], der[start:start + size]
        der = der[start + size:]
def signed_message(signed_data):
    content = b"".join(encode(tag, part) for tag, part in signed_data)
    return encode(0x30, bytes.fromhex("06092A864886F70D010702") + encode(0xA0, encode(0x30, content)))
def signer_info(message):
    signed_data = list(parts(next(parts(list(parts(next(parts(message))[1]))[1][1]))[1]))
    return signed_data, list(parts(signed_data[-1][1]))[0][1]
certificate = subprocess.run(["openssl", "x509", "-in", signer + ".pem", "-outform", "DER"], capture_output=True,
                             check=True).stdout
version = value.index(certificate) + certificate.index(bytes.fromhex("A003020102")) + 4
serial_end = version + 3 + value[version + 2]
changes = {"version": (version, 7), "extensions": (version, 3), "stranger": (serial_end - 1, 1),
           "algorithm": (serial_end + 4 + value[serial_end + 3] - 1, 1)}
if form in changes:
    at, mask = changes[form]
    value = value[:at] + bytes([value[at] ^ mask]) + value[at + 1:]
if form == "countersigned":
    # Bob signs Jane's signature value, which he puts in her signer info as an unsigned attribute.
    signed_data, jane = signer_info(value)
    open("jane.sig", "wb").write(dict(parts(jane))[4])
    subprocess.run(["openssl", "cms", "-sign", "-binary", "-noattr", "-in", "jane.sig", "-signer", "bob.pem",
                    "-inkey", "bob.key", "-outform", "DER", "-out", "bob.p7"], check=True)
    bob = signer_info(open("bob.p7", "rb").read())[1]
    countersignature = bytes.fromhex("06092A864886F70D010906") + encode(0x31, encode(0x30, bob))
    jane = encode(0x30, jane + encode(0xA1, encode(0x30, countersignature)))
    value = signed_message(signed_data[:-1] + [(0x31, jane)])
def encode_long(tag, content):
    return bytes([tag, 0x84]) + len(content).to_bytes(4, "big") + content
if form in ("reordered", "bare", "inner"):
    signed_data = signer_info(value)[0]
    at = next(i for i, (tag, _) in enumerate(signed_data) if tag == 0xA0)
    held = [encode(tag, part) for tag, part in parts(signed_data[at][1])]
    signed, algorithm, bits = parts(next(parts(held[0]))[1])
    if form == "bare":
        assert len(list(parts(algorithm[1]))) == 2
        held[0] = encode(0x30, encode(*signed) + encode(0x30, encode(*next(parts(algorithm[1])))) + encode(*bits))
    if form == "inner":
        held[0] = encode(0x30, encode_long(*signed) + encode(*algorithm) + encode(*bits))
    signed_data[at] = (0xA0, b"".join(reversed(held)))
    value = signed_message(signed_data)
if form == "long":
    value = encode_long(*next(parts(value)))
value = b"" if form == "empty" else value.hex().encode()
data[gap + 1:gap + 1 + 2 * size] = value.ljust(2 * size, b"0")
sys.stdout.buffer.write(data)
)";

// A certification that lets no change pass, or a field lock that locks the document too, is removed by a conversion,
// with a report, rather than broken by an update of the copy; a certification that lets signatures pass is kept, and
// so is a signature beside a field whose lock binds nobody until that field is signed.
TEST_F(Signing, AnUpdateBreaksNoSignatureThatForbidsIt) {
  Enrol();
  m_folder.Write("sign.py", kSignByHand);
  const std::string conforming = m_folder.Write("conforming.pdf", Convert(Letter().Build()).output);
  using TCase = std::pair<std::string, std::string_view>;
  for (const auto& [transform, removal] :
       {TCase{"DocMDP1", "Remove DocMDP signature of \"Jane Doe\"."},
        TCase{"FieldMDP1", "Remove document signature of \"Jane Doe\"."}, TCase{"DocMDP2", ""}, TCase{"lock", ""}}) {
    const std::string input = Run("/usr/bin/python3 sign.py " + transform + " whole " + conforming);
    const CResult result = Sign(input);
    ExpectSigned(result);
    EXPECT_EQ(result.output.starts_with(input), removal.empty()) << transform;
    if (!removal.empty()) {
      EXPECT_THAT(result.log, HasSubstr(removal));
    }
  }
}

// A signature that leaves a part of its revision unsigned, or whose value is no signed message of a single signer with
// that signer's X.509 certificate, keeps a document from conforming (ISO 19005-2, 6.4.3), so that it is converted and
// loses that signature with a report. More certificates, or a counter-signature inside the one signer's information,
// are no second signer; a signer may name its certificate by its key identifier, give its certificates in its own
// order, and leave out NULL parameters.
TEST_F(Signing, AConformingInputWithASignatureOfAnotherFormIsConverted) {
  Enrol();
  Issue("bob", "Bob", "keyUsage=digitalSignature");
  Run("openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=Rita -keyout rita.key -out rita.pem");
  m_folder.Write("sign.py", kSignByHand);
  const std::string conforming = m_folder.Write("conforming.pdf", Convert(Letter().Build()).output);
  for (const std::string form :
       {"whole", "certificates", "keyid", "countersigned", "short", "empty", "cosigned", "version", "extensions",
        "algorithm", "stranger", "reordered", "bare", "long", "inner"}) {
    const std::string input = Run("/usr/bin/python3 sign.py none " + form + " " + conforming);
    const bool isSound = form == "whole" || form == "certificates" || form == "keyid" || form == "countersigned" ||
                         form == "reordered" || form == "bare";
    const CResult result = Convert(input);
    ASSERT_TRUE(result.succeeded) << result.log;
    EXPECT_EQ(result.output == input, isSound) << form;
    EXPECT_EQ(result.log.find("Remove document signature of \"") != std::string::npos, !isSound) << result.log;
  }
}

// Appends to a signed file two revisions of another writer: a classic table that gives the first page's content the
// next generation of its number, in a font of its own, and then a cross-reference stream that adds a page.
constexpr std::string_view kUpdateByHand = R"py(import io, re, sys, pikepdf
def update(data, objects, form):
    pdf = pikepdf.open(io.BytesIO(data))
    size, prev = int(pdf.trailer.Size), int(re.findall(rb"startxref\s+(\d+)", data)[-1])
    out, offsets = data + b"\n", {}
    for (number, generation), body in objects.items():
        offsets[number] = (len(out), generation)
        out += b"%d %d obj\n%s\nendobj\n" % (number, generation, body)
    size = max([size] + [number + 1 for number in offsets])
    trailer = b"/Root %d %d R /Info %d %d R /ID [<%s> <%s>] /Prev %d" % (
        *pdf.Root.objgen, *pdf.trailer.Info.objgen, bytes(pdf.trailer.ID[0]).hex().encode(), b"ab" * 16, prev)
    if form == "table":
        start = len(out)
        out += b"xref\n" + b"".join(b"%d 1\n%010d %05d n\r\n" % (n, *offsets[n]) for n in sorted(offsets))
        return out + b"trailer\n<</Size %d %s>>\nstartxref\n%d\n%%%%EOF\n" % (size, trailer, start)
    offsets[size] = (len(out), 0)
    rows = b"".join(b"\1" + offsets[n][0].to_bytes(4, "big") + offsets[n][1].to_bytes(2, "big")
                    for n in sorted(offsets))
    index = b" ".join(b"%d 1" % n for n in sorted(offsets))
    return out + b"%d 0 obj\n<</Type/XRef/Size %d/W[1 4 2]/Index[%s]/Length %d %s>>stream\n%s\nendstream\nendobj\n" \
        b"startxref\n%d\n%%%%EOF\n" % (size, size + 1, index, len(rows), trailer, rows, offsets[size][0])
def stream(text):
    return b"<</Length %d>>stream\n%s\nendstream" % (len(text), text)
data = open(sys.argv[1], "rb").read()
pdf = pikepdf.open(io.BytesIO(data))
page, pages, free = pdf.pages[0].obj, pdf.Root.Pages, int(pdf.trailer.Size) + 1
number, generation = page.Contents.objgen
font = b"<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"
first = b"<</Type/Page/Parent %d %d R/MediaBox[0 0 200 200]/Contents %d %d R/Resources<</Font<</G %d 0 R>>>>" \
    b"/Annots %s>>" % (*pages.objgen, number, generation + 1, free, page.Annots.unparse())
data = update(data, {page.objgen: first, (free, 0): font,
                     (number, generation + 1): stream(b"BT /G 12 Tf 20 150 Td (Second revision) Tj ET")}, "table")
added = b"<</Type/Page/Parent %d %d R/MediaBox[0 0 200 200]/Contents %d 0 R/Resources<</Font<</G %d 0 R>>>>>>" % (
    *pages.objgen, free + 2, free)
kids = b" ".join(b"%d %d R" % kid.objgen for kid in pages.Kids)
data = update(data, {(free + 1, 0): added, (free + 2, 0): stream(b"BT /G 12 Tf 20 150 Td (Added page) Tj ET"),
                     pages.objgen: b"<</Type/Pages/Kids[%s %d 0 R]/Count %d>>" % (kids, free + 1, len(pages.Kids) + 1)},
              "stream")
sys.stdout.buffer.write(data)
)py";

// A signed output that another writer updated is converted as its latest revision shows it, and the signature that the
// conversion removes is reported.
TEST_F(Signing, ConvertsTheLatestRevisionOfAnOutputUpdatedAfterItsSignature) {
  Enrol();
  const CResult original = Sign(Letter().Build());
  ExpectSigned(original);
  QuarnelAddSignature(m_converter, nullptr);
  m_folder.Write("update.py", kUpdateByHand);
  const std::string updated = Run("/usr/bin/python3 update.py " + m_folder.Write("signed.pdf", original.output));
  ASSERT_TRUE(updated.starts_with(original.output));
  ASSERT_THAT(Verify(updated), HasSubstr("Signature is Valid."));

  const CResult result = Convert(updated);
  ASSERT_TRUE(result.succeeded) << result.log;
  EXPECT_THAT(result.log, HasSubstr("Remove document signature of \"Jane Doe\"."));
  EXPECT_THAT(result.log, Not(HasSubstr("Corrupt")));
  EXPECT_EQ(Support::ExtractText(result.output), "Second revision\n\n\fAdded page\n\n\f");
  EXPECT_THAT(Verify(result.output), HasSubstr("does not contain any signatures"));
}

TEST_F(Signing, OurValidatorFindsAChangedByte) {
  Enrol();
  std::string pdf = Sign(Letter().Build()).output;
  ASSERT_EQ(CheckWithValidator(pdf), "");
  // A byte of the binary comment after the header: signed, and read by nobody.
  const size_t marked = pdf.find("\n%") + 2;
  ASSERT_GT(static_cast<unsigned char>(pdf[marked]), 0x7F);
  pdf[marked] = static_cast<char>(pdf[marked] ^ 1);
  EXPECT_THAT(CheckWithValidator(pdf), HasSubstr("Digest mismatch (document has been modified)."));
  EXPECT_THAT(Verify(pdf), Not(HasSubstr("Signature is Valid.")));
}

// Into memory, and into a file that the linearized one replaces.
TEST_F(Signing, ALinearizedOutputIsSignedWhereItsPlaceholdersMoved) {
  Enrol();
  QuarnelSetLinearize(m_converter, 1);
  const float rect[] = {190, 70, 10, 10};
  QuarnelSignatureSetRect(m_signature, rect);
  const CResult result = Sign(Letter().Build());
  ASSERT_TRUE(result.succeeded) << result.log;
  ExpectLinearizedAndSigned(result.output);
  EXPECT_EQ(CheckWithValidator(result.output), "");
  // The history of the metadata tells of both, in the order in which they were done.
  const std::string& output = result.output;
  const size_t linearized = output.find("<stEvt:action>linearized</stEvt:action>");
  EXPECT_NE(linearized, std::string::npos);
  EXPECT_LT(linearized, output.find("<stEvt:action>signed</stEvt:action>"));

  const std::string input = m_folder.Write("letter.pdf", Letter().Build());
  QuarnelSetSessionPropertyStringA(m_converter, "Password", "secret");
  ASSERT_TRUE(QuarnelConvertA(m_converter, input.c_str(), nullptr, m_folder.Path("out.pdf").c_str(), nullptr));
  ExpectLinearizedAndSigned(m_folder.Read("out.pdf"));
}

// A caller's stream, which gets the output only once it is delivered, gets it linearized and signed, whether or not it
// can seek and read back what it took.
TEST_F(Signing, ALinearizedOutputIsSignedIntoACallersStream) {
  Enrol();
  QuarnelSetLinearize(m_converter, 1);
  QuarnelAddSignature(m_converter, m_signature);
  for (const bool isSeekable : {true, false}) {
    QuarnelSetSessionPropertyStringA(m_converter, "Password", "secret");
    CCallersStream input{.bytes = Letter().Build()}, output;
    const TQuarnelStreamDescriptor in = input.Describe();
    TQuarnelStreamDescriptor out = output.Describe();
    if (!isSeekable) out.pfSeek = nullptr;
    ASSERT_TRUE(QuarnelConvertStreamA(m_converter, &in, nullptr, &out, nullptr))
        << QuarnelGetErrorMessageA(m_converter);
    ExpectLinearizedAndSigned(output.bytes);
    EXPECT_EQ(CheckWithValidator(output.bytes), "") << isSeekable;
  }
}

// A disk that fills up while the signed file is written, here a limit on the size of files, fails the conversion with
// the reason, also where the plain file that is then linearized is the one that fills it; the earlier output stays.
TEST_F(Signing, AFullDiskSaysWhyAndKeepsTheEarlierOutput) {
  Enrol();
  const std::string input = m_folder.Write("letter.pdf", Letter().Build());
  const std::string output = m_folder.Write("out.pdf", "earlier");
  QuarnelAddSignature(m_converter, m_signature);
  for (const int linearize : {0, 1}) {
    QuarnelSetLinearize(m_converter, linearize);
    QuarnelSetSessionPropertyStringA(m_converter, "Password", "secret");
    const auto earlierSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit earlier{};
    getrlimit(RLIMIT_FSIZE, &earlier);
    const rlimit limit{4096, earlier.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool converted =
        QuarnelConvertA(m_converter, input.c_str(), nullptr, output.c_str(), m_folder.Path("log").c_str());
    setrlimit(RLIMIT_FSIZE, &earlier);
    std::signal(SIGXFSZ, earlierSignal);
    EXPECT_FALSE(converted) << linearize;
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), PDF_E_FILECREATE) << linearize;
    EXPECT_THAT(std::string(QuarnelGetErrorMessageA(m_converter)), HasSubstr("The file is too large.")) << linearize;
    EXPECT_EQ(m_folder.Read("out.pdf"), "earlier") << linearize;
  }
}

TEST_F(Signing, NoKeyIsNoSuccess) {
  Enrol();
  EXPECT_EQ(Sign(Letter().Build(), "wrong").code, SIG_CREA_E_PRIVKEY);
  QuarnelSignatureSetNameA(m_signature, "John Doe");
  EXPECT_EQ(Sign(Letter().Build()).code, SIG_CREA_E_CERT);
  QuarnelSignatureSetStoreA(m_signature, "../Certificates/MY");
  EXPECT_EQ(Sign(Letter().Build()).code, SIG_CREA_E_STORE);
}

// A rectangle, a size or a width that is no number draws nothing that can be seen, or nothing that conforms: the
// signing fails and says which, and nothing is written. What an appearance does not use may hold anything.
TEST_F(Signing, RefusesAnAppearanceOfMeasuresThatContentMayNotHold) {
  Enrol();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  const auto setRect = [](TQuarnelSignature* signature, float x1, float x2) {
    const float rect[] = {x1, 20, x2, 120};
    QuarnelSignatureSetRect(signature, rect);
  };
  const struct {
    const char* what;
    std::function<void(TQuarnelSignature*)> set;
    const char* argument;
  } kCases[] = {
      {"a rectangle of NaN", [&](auto* s) { setRect(s, kNaN, 220); }, "Rect"},
      {"an infinite rectangle", [&](auto* s) { setRect(s, 20, kInfinity); }, "Rect"},
      {"a font size of NaN", [](auto* s) { QuarnelSignatureSetFontSize1(s, kNaN); }, "FontSize1"},
      {"an infinite second font size", [](auto* s) { QuarnelSignatureSetFontSize2(s, -kInfinity); }, "FontSize2"},
      {"a line width of NaN", [](auto* s) { QuarnelSignatureSetLineWidth(s, kNaN); }, "LineWidth"},
      {"a negative line width", [](auto* s) { QuarnelSignatureSetLineWidth(s, -3); }, "LineWidth"},
  };
  for (const auto& test : kCases) {
    TQuarnelSignature* const signature = QuarnelSignatureDupObject(m_signature);
    setRect(signature, 20, 220);
    test.set(signature);
    QuarnelAddSignature(m_converter, signature);
    QuarnelSetSessionPropertyStringA(m_converter, "Password", "secret");
    const CResult result = Convert(Letter().Build());
    EXPECT_FALSE(result.succeeded) << test.what;
    EXPECT_EQ(result.code, ZEB_E_INVARG) << test.what;
    EXPECT_TRUE(result.output.empty()) << test.what;
    EXPECT_THAT(result.log, HasSubstr(std::string("The specified argument ") + test.argument + " is invalid."))
        << test.what;
    QuarnelSignatureDestroyObject(signature);
  }

  // An invisible signature draws nothing, and a blank draws no text.
  QuarnelSignatureSetFontSize1(m_signature, kNaN);
  QuarnelSignatureSetLineWidth(m_signature, kInfinity);
  ExpectSigned(Sign(Letter().Build()));
  setRect(m_signature, 20, 220);
  QuarnelSignatureSetLineWidth(m_signature, 2);
  QuarnelSignatureSetText1A(m_signature, " ");
  ExpectSigned(Sign(Letter().Build()));
}

// A name on Linux is bytes: a store, a font file or a module named by narrow bytes that are not UTF-8 is the one of
// those bytes, never its UTF-8 reading; the texts of the appearance, in UTF-8, are drawn as they read.
TEST_F(Signing, NamesItsStoreAndFontByBytesThatAreNotUtf8) {
  Issue("jane", "Jane Doe", "keyUsage=digitalSignature");
  Run("mkdir Norvane/Certificates/Sch\xE9 && openssl pkcs12 -export -inkey jane.key -in jane.pem -passout pass:secret "
      "-out Norvane/Certificates/Sch\xE9/jane.p12");
  const std::string font = m_folder.Path("police\xE9.ttf");
  std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", font);
  QuarnelSignatureSetStoreA(m_signature, "Sch\xE9");
  QuarnelSignatureSetFontName1A(m_signature, font.c_str());
  QuarnelSignatureSetText1A(m_signature, "Stra\u00DFe \u0158e\u010D");
  const float rect[] = {20, 20, 220, 120};
  QuarnelSignatureSetRect(m_signature, rect);
  EXPECT_EQ(std::string(QuarnelSignatureGetStoreA(m_signature)), "Sch\xE9");
  EXPECT_EQ(std::u16string(QuarnelSignatureGetStoreW(m_signature)), u"Sch\u00E9");
  EXPECT_EQ(std::string(QuarnelSignatureGetFontName1A(m_signature)), font);

  const CResult result = Sign(Letter().Build());
  ExpectSigned(result);
  EXPECT_THAT(Support::ExtractText(result.output), HasSubstr("Stra\u00DFe \u0158e\u010D"));
  EXPECT_THAT(Run("pdffonts " + m_folder.Write("fonts.pdf", result.output)), HasSubstr("DejaVuSans"));

  // The store and the font read alike in UTF-8 are others, which are not there.
  QuarnelSignatureSetStoreA(m_signature, "Sch\u00E9");
  EXPECT_EQ(Sign(Letter().Build()).code, SIG_CREA_E_STORE);
  QuarnelSignatureSetStoreA(m_signature, "Sch\xE9");
  QuarnelSignatureSetFontName1A(m_signature, m_folder.Path("police\u00E9.ttf").c_str());
  EXPECT_EQ(Sign(Letter().Build()).code, PDF_E_UNKFONT);

  // An image that is not there is named as narrow text reads.
  QuarnelSignatureSetFontName1A(m_signature, font.c_str());
  QuarnelSignatureSetImageFileNameA(m_signature, m_folder.Path("sceau\xE9.png").c_str());
  EXPECT_EQ(Sign(Letter().Build()).code, PDF_E_SIGABG);
  EXPECT_THAT(QuarnelGetErrorMessageA(m_converter), HasSubstr("sceau\u00E9.png'."));
}

// The name of an installed face is text: bytes that are not UTF-8 read as Windows-1252, as that face's name.
TEST_F(Signing, FindsAnInstalledFaceByANarrowNameThatIsNotUtf8) {
  Enrol();
  static const Support::CTempDir fonts;
  fonts.Write("cafe.ttf", Support::OutputOf("/usr/bin/python3 -", R"(
import io, sys
from fontTools.ttLib import TTFont
font = TTFont('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')
font['name'].names = []
font['name'].setName('Caf\u00e9 Sans', 1, 3, 1, 0x409)
font['name'].setName('Caf\u00e9 Sans', 4, 3, 1, 0x409)
font['name'].setName('QuarnelTestFace', 6, 3, 1, 0x409)
out = io.BytesIO(); font.save(out); sys.stdout.buffer.write(out.getvalue())
)"));
  ASSERT_TRUE(QuarnelAddFontDirectoryA(fonts.Path().c_str()));
  const float rect[] = {20, 20, 220, 120};
  QuarnelSignatureSetRect(m_signature, rect);
  QuarnelSignatureSetFontName1A(m_signature, "Caf\xE9 Sans");
  const CResult result = Sign(Letter().Build());
  ExpectSigned(result);
  EXPECT_THAT(Run("pdffonts " + m_folder.Write("fonts.pdf", result.output)), HasSubstr("QuarnelTestFace"));
}

// Each conversion signs with its own copy of the description, so that handles that share one can run side by side.
TEST_F(Signing, OneDescriptionSignsOnTwoHandlesAtOnceAndStaysAsItWasSet) {
  Enrol();
  const float rect[] = {190, 70, 10, 10};
  QuarnelSignatureSetRect(m_signature, rect);
  TQuarnelConverter* other = QuarnelCreateObject();
  QuarnelSetSessionPropertyStringA(other, "Password", "secret");
  QuarnelAddSignature(other, m_signature);
  const std::string letter = Letter().Build();
  CResult second;
  std::thread signer([&] { second = Support::ConvertToMemory(other, letter); });
  const CResult first = Sign(letter);
  signer.join();
  QuarnelDestroyObject(other);
  ExpectSigned(first);
  ExpectSigned(second);
  EXPECT_THAT(std::vector(QuarnelSignatureGetRect(m_signature), QuarnelSignatureGetRect(m_signature) + 4),
              testing::ElementsAreArray(rect));
  EXPECT_EQ(QuarnelSignatureGetPageNo(m_signature), -1);
}

TEST_F(Signing, AddsOnlyATimeStampThatAnswersItsRequest) {
  Enrol();
  Issue("clock", "Clock", "extendedKeyUsage=critical,timeStamping");
  const auto stamp = [&](std::string_view query) {
    return CScriptedServer::Ok(Run("openssl ts -reply -config ca.cnf -queryfile /dev/stdin", query));
  };

  const CScriptedServer honest([&](const auto& request) { return stamp(request.body); });
  QuarnelSignatureSetTimeStampURLA(m_signature, honest.GetUrl().c_str());
  const CResult stamped = Sign(Letter().Build());
  ExpectSigned(stamped);
  EXPECT_THAT(Run("pdfsig -dump signed.pdf && openssl cms -cmsout -print -inform DER -in signed.pdf.sig0"),
              HasSubstr("id-smime-aa-timeStampToken"));
  // The token, a signed message of its own inside the signer's information, is no second signer: the output conforms
  // and is copied as it is.
  TQuarnelConverter* plain = QuarnelCreateObject();
  EXPECT_EQ(Support::ConvertToMemory(plain, stamped.output).output, stamped.output);
  QuarnelDestroyObject(plain);
  // The token that told its size is kept with the time it came, so that it is asked for again the next day.
  const std::filesystem::directory_iterator entries(m_folder.Path() + "/Norvane/Caches/Time Stamps");
  ASSERT_NE(entries, std::filesystem::directory_iterator());
  std::ifstream entry(entries->path(), std::ios::binary);
  std::string stored(15, '\0');
  entry.read(stored.data(), std::ssize(stored));
  EXPECT_THAT(stored, testing::MatchesRegex("20[0-9]{12}Z"));

  const CScriptedServer replaying([&](const auto&) { return stamp(Run("openssl ts -query -cert -data ca.pem")); });
  QuarnelSignatureSetTimeStampURLA(m_signature, replaying.GetUrl().c_str());
  const CResult result = Sign(Letter().Build());
  EXPECT_FALSE(result.succeeded);
  EXPECT_EQ(result.code, SIG_CREA_E_TSP);
}

// The signature is sound without the time stamp, and the buffer holds it all the same.
TEST_F(Signing, ADeadTimeStampServerFailsTheConversionButKeepsTheSignedOutput) {
  Enrol();
  const std::string url = [] {
    const CScriptedServer gone([](const auto&) { return CScriptedServer::Ok(""); });
    return gone.GetUrl();
  }();
  QuarnelSignatureSetTimeStampURLA(m_signature, url.c_str());
  const CResult result = Sign(Letter().Build());
  EXPECT_FALSE(result.succeeded);
  EXPECT_EQ(result.code, SIG_CREA_E_TSP);
  EXPECT_THAT(Verify(result.output), testing::AllOf(HasSubstr("Signature is Valid."),
                                                    HasSubstr("- Total document signed"), Not(HasSubstr("Timestamp"))));
  EXPECT_EQ(CheckWithValidator(result.output), "");
}

TEST_F(Signing, EmbedsARevocationListAndHeedsIt) {
  const CScriptedServer server([&](const auto&) {
    return CScriptedServer::Ok(Run("openssl ca -config ca.cnf -gencrl | openssl crl -outform DER"));
  });
  Enrol("crlDistributionPoints=URI:" + server.GetUrl());
  QuarnelSetNoCache(m_converter, 1);
  QuarnelSignatureSetEmbedRevocationInfo(m_signature, 1);
  const CResult result = Sign(Letter().Build());
  ExpectSigned(result);
  ExtractStoreItem(result.output, "CRLs");
  EXPECT_THAT(
      Support::RunCommand("cd " + m_folder.Path() + " && openssl crl -inform DER -in CRLs -CAfile ca.pem -noout")
          .errors,
      HasSubstr("verify OK"));

  Run("openssl ca -config ca.cnf -revoke jane.pem");
  EXPECT_EQ(Sign(Letter().Build()).code, SIG_CREA_E_INVCERT);
}

// PDF/A-2 allows strings of 32,767 bytes at most: a list too long for the signature stays in /DSS alone.
TEST_F(Signing, ALongRevocationListStaysOutOfTheSignature) {
  const CScriptedServer server([&](const auto&) {
    return CScriptedServer::Ok(Run("openssl ca -config ca.cnf -gencrl | openssl crl -outform DER"));
  });
  Enrol("crlDistributionPoints=URI:" + server.GetUrl());
  Run(R"(awk 'BEGIN { for (i = 4096; i < 6096; ++i) printf "R\t301231235959Z\t240101000000Z\t%04X\tunknown\t/CN=N%d\n", i, i }' >> index.txt)");
  QuarnelSetNoCache(m_converter, 1);
  QuarnelSignatureSetEmbedRevocationInfo(m_signature, 1);
  const CResult result = Sign(Letter().Build());
  ExpectSigned(result);
  ExtractStoreItem(result.output, "CRLs");
  EXPECT_GT(m_folder.Read("CRLs").size(), 40'000u);

  std::smatch range;
  ASSERT_TRUE(std::regex_search(result.output, range, std::regex(R"(/ByteRange\s*\[\s*0\s+(\d+)\s+(\d+))")));
  const int64_t hexDigits = std::stoll(range[2]) - std::stoll(range[1]) - 2;
  EXPECT_LE(hexDigits / 2, 32'767);
}

TEST_F(Signing, EmbedsAnOCSPResponseAndHeedsIt) {
  const CScriptedServer server([&](const auto& request) {
    return CScriptedServer::Ok(
        Run("openssl ocsp -index index.txt -CA ca.pem -rsigner ca.pem -rkey ca.key -reqin - -respout -", request.body));
  });
  Enrol("authorityInfoAccess=OCSP;URI:" + server.GetUrl());
  QuarnelSignatureSetEmbedRevocationInfo(m_signature, 1);
  const CResult unknown = Sign(Letter().Build());
  EXPECT_EQ(unknown.code, SIG_CREA_E_OCSP) << "the responder does not know her yet";
  EXPECT_THAT(Verify(unknown.output), HasSubstr("Signature is Valid.")) << "signed without the response";

  Run("openssl ca -config ca.cnf -valid jane.pem");
  const CResult result = Sign(Letter().Build());
  ExpectSigned(result);
  ExtractStoreItem(result.output, "OCSPs");
  EXPECT_THAT(Run("openssl ocsp -respin OCSPs -CAfile ca.pem -issuer ca.pem -cert jane.pem 2>&1"),
              testing::AllOf(HasSubstr("Response verify OK"), HasSubstr("jane.pem: good")));

  Run("openssl ca -config ca.cnf -revoke jane.pem");
  EXPECT_EQ(Sign(Letter().Build()).code, SIG_CREA_E_INVCERT);
}

// The key and the certificate of a signer, on the token "Card" of the test's folder, whose PIN is 1234.
class TokenSigning : public Signing {
 protected:
  TokenSigning() { Run("mkdir tokens && softhsm2-util --init-token --free --label Card --pin 1234 --so-pin 5678"); }

  void Put(const char* file, const char* name, const char* key, const char* id) const {
    Issue(file, name, "keyUsage=digitalSignature", key);
    Run(std::string("openssl pkcs8 -topk8 -nocrypt -in ") + file + ".key -out " + file +
        ".p8 && softhsm2-util --import " + file + ".p8 --token Card --pin 1234 --label " + file + " --id " + id);
    Run(std::string("openssl x509 -in ") + file + ".pem -outform DER -out " + file + ".der");
    Run(std::string("pkcs11-tool --write-object ") + file + ".der --type cert --id " + id +
        " --token-label Card --pin 1234 --module " + kTokenModule);
  }

  const CScopedVariable m_configuration{
      "SOFTHSM2_CONF", m_folder.Write("hsm.conf", "directories.tokendir = " + m_folder.Path("tokens"))};
};

TEST_F(TokenSigning, SignsWithAToken) {
  // Jane Doe's key is RSA, John Roe's ECDSA.
  Put("jane", "Jane Doe", "rsa:2048", "01");
  Put("john", "John Roe", "ec -pkeyopt ec_paramgen_curve:P-256", "02");

  const auto logIn = [&](const char* pin) {
    QuarnelSetSessionPropertyStringA(m_converter, "PIN", pin);
    return QuarnelBeginSessionA(m_converter, kTokenModule);
  };
  EXPECT_FALSE(logIn("0000"));
  ASSERT_TRUE(logIn("1234"));
  for (int i = 0; i < 2; ++i) {
    const CResult result = Sign(Letter().Build());
    ExpectSigned(result);
    EXPECT_EQ(CheckWithValidator(result.output), "");
  }
  QuarnelSignatureSetNameA(m_signature, "John Roe");
  QuarnelSignatureSetSubFilterA(m_signature, "ETSI.CAdES.detached");
  const CResult elliptic = Sign(Letter().Build());
  ASSERT_TRUE(elliptic.succeeded) << elliptic.log;
  EXPECT_THAT(Verify(elliptic.output), testing::AllOf(HasSubstr("Name: John Roe"), HasSubstr("ETSI.CAdES.detached"),
                                                      HasSubstr("Signature is Valid.")));
  EXPECT_TRUE(QuarnelTestSession(m_converter));
  EXPECT_TRUE(QuarnelEndSession(m_converter));
}

// A module named by narrow bytes that are not UTF-8 is the file of those bytes, as the session's and as the
// description's.
TEST_F(TokenSigning, NamesItsModuleByBytesThatAreNotUtf8) {
  Put("jane", "Jane Doe", "rsa:2048", "01");
  const std::string module = m_folder.Path("modul\xE9.so");
  std::filesystem::copy_file(kTokenModule, module);
  const auto logIn = [&](const std::string& name) {
    QuarnelSetSessionPropertyStringA(m_converter, "PIN", "1234");
    return QuarnelBeginSessionA(m_converter, name.c_str());
  };
  EXPECT_FALSE(logIn(m_folder.Path("modul\u00E9.so")));
  ASSERT_TRUE(logIn(module)) << QuarnelGetErrorMessageA(m_converter);
  ExpectSigned(Sign(Letter().Build()));
  ASSERT_TRUE(QuarnelEndSession(m_converter));

  QuarnelSetSessionPropertyStringA(m_converter, "PIN", "1234");
  QuarnelSignatureSetProviderA(m_signature, module.c_str());
  EXPECT_EQ(std::string(QuarnelSignatureGetProviderA(m_signature)), module);
  ExpectSigned(Sign(Letter().Build()));
}

// The module of the session signs in the conversion, so neither its output nor its log may take the module's place.
TEST_F(TokenSigning, NeverWritesOverTheModuleOfTheSession) {
  Put("jane", "Jane Doe", "rsa:2048", "01");
  const std::string module = m_folder.Path("module.so");
  std::filesystem::copy_file(kTokenModule, module);
  const std::string original = m_folder.Read("module.so");
  QuarnelSetSessionPropertyStringA(m_converter, "PIN", "1234");
  ASSERT_TRUE(QuarnelBeginSessionA(m_converter, module.c_str()));
  QuarnelAddSignature(m_converter, m_signature);
  const std::string input = m_folder.Write("letter.pdf", Letter().Build());
  for (const bool isLog : {false, true}) {
    const std::string output = isLog ? m_folder.Path("out.pdf") : module;
    EXPECT_FALSE(QuarnelConvertA(m_converter, input.c_str(), nullptr, output.c_str(), isLog ? module.c_str() : nullptr))
        << isLog;
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), PDF_E_FILECREATE) << isLog;
    if (!isLog) {
      EXPECT_THAT(QuarnelGetErrorMessageA(m_converter), HasSubstr("The output file is the PKCS#11 module file: "));
    }
    EXPECT_TRUE(m_folder.Read("module.so") == original) << isLog;
  }
  // The session signs as before into another file.
  ExpectSigned(Sign(Letter().Build()));
  EXPECT_TRUE(QuarnelEndSession(m_converter));
}

}  // namespace
}  // namespace API
