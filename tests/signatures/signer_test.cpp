// SPDX-License-Identifier: Apache-2.0
#include "signatures/signer.h"

#include <gmock/gmock.h>

#include <cerrno>

#include "base/bytes.h"
#include "base/error_codes.h"
#include "base/unicode.h"
#include "pdf/objects/conversions.h"
#include "signatures/dss.h"
#include "signatures/field.h"
#include "signatures/signature_data.h"
#include "streams/memory_stream.h"
#include "support/command.h"
#include "support/environment.h"
#include "support/error_collector.h"
#include "support/files.h"
#include "support/judges.h"
#include "support/pdf_builder.h"
#include "support/server.h"

namespace PDF {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// Makes a new stream at each call. A signing calls it twice with the same bytes, so that reading
// the input and extending the output have a stream each.
ZEB::CObjectPtr<ZEB::CMemoryStream> StreamOf(std::string_view data) {
  return ZEB::MakeObject<ZEB::CMemoryStream>(data);
}

// Overlapping occurrences count, because the search goes on one character after the last hit: "aa"
// is found twice in "aaa".
size_t Count(std::string_view text, std::string_view what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// Both arguments are raw PDF syntax: the first goes into the catalog's dictionary, the second into
// the page's.
std::string OnePage(std::string_view catalog = {}, std::string_view page = {}) {
  Support::CPdfBuilder pdf;
  pdf.AddPage("", "", page);
  pdf.AddToCatalog(catalog);
  return pdf.Build();
}

// Signs documents in an incremental update, as the converter signs an input that it copies unchanged.
class CSigningCopier : public CSigner {
 public:
  using CSigner::CSigner;

  // Input and output start from the same bytes, and the signing extends the output only. The
  // description is also a result: the signing leaves the field name, the date and the byte range
  // in it.
  std::optional<std::string> SignInPlace(std::string_view pdf, TQuarnelSignatureData& description) {
    const auto output = StreamOf(pdf);
    EXPECT_TRUE(OpenInput(StreamOf(pdf)));
    EXPECT_TRUE(GetOutput().LoadParts(output, {}, FileAccess::Writable));
    ResetObjectMap();
    SetSignature(&description);
    const bool isSigned = Sign(description);
    // The local pointer keeps the output stream alive through Close and Reset, so its bytes can be
    // read once the file is complete and the signer is ready for the next document.
    GetOutput().Close();
    Reset();
    m_saved = ZEB::AsText(output->GetBytes());
    // The saved bytes are kept whatever the result, because a signing can fail after it has
    // written a usable file.
    return isSigned ? std::optional(m_saved) : std::nullopt;
  }

  // What the last signing left in the file, also when it failed.
  const std::string& GetSaved() const { return m_saved; }

  // The document as the output of a copy, for the steps of a signing.
  CDocument& Open(std::string_view pdf) {
    // The stream is a member because the returned document still works on it after this call. The
    // document is the signer's own, so a caller takes the reference anew after another Open.
    m_output = StreamOf(pdf);
    EXPECT_TRUE(OpenInput(StreamOf(pdf)));
    EXPECT_TRUE(GetOutput().LoadParts(m_output, {}, FileAccess::Writable));
    return GetOutput();
  }

 private:
  ZEB::CObjectPtr<ZEB::CMemoryStream> m_output;
  std::string m_saved;
};

// A store that holds Jane Doe's key, which the password "secret" opens, below an authority of its own.
class Signer : public testing::Test {
 protected:
  // Runs once for all the tests of the suite, since making keys is slow. Files that a test adds to
  // the folder therefore stay there for the tests after it.
  static void SetUpTestSuite() {
    s_folder = new Support::CTempDir;
    Run("mkdir -p Norvane/Certificates/ROOT Norvane/Certificates/MY");
    Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=Authority -keyout ca.key "
        "-out Norvane/Certificates/ROOT/ca.pem");
    // Jane Doe's certificate is issued by the authority above, which gives her a chain of two
    // certificates. The file exported below holds only her own, so the authority has to be found
    // in ROOT.
    Run("openssl req -x509 -CA Norvane/Certificates/ROOT/ca.pem -CAkey ca.key -newkey rsa:2048 -nodes -subj "
        "'/CN=Jane Doe' -keyout jane.key -out jane.pem");
    Run("openssl pkcs12 -export -inkey jane.key -in jane.pem -passout pass:secret -out Norvane/Certificates/MY/j.p12");
  }
  static void TearDownTestSuite() { delete s_folder; }
  // Each command starts in a shell of its own, so it has to change to the folder itself before
  // relative paths such as ca.key work.
  static std::string Run(const std::string& command) {
    return Support::OutputOf("cd " + s_folder->Path() + " && " + command);
  }

  // The name selects the certificate to sign with. The description is new for each test, so what
  // one test sets or a signing writes back does not reach the next.
  Signer() { m_description.name = u"Jane Doe"; }

  // Sets the password before each signing, because a signing uses up the session properties. A
  // test that signs without a password calls SignInPlace directly instead.
  std::optional<std::string> Sign(std::string_view pdf, const char16_t* password = u"secret") {
    m_signer.SetSessionPropertyString(u"Password", password);
    return m_signer.SignInPlace(pdf, m_description);
  }

  // With -nocert pdfsig leaves the certificate unchecked, so the result speaks of the signature's
  // digest and of how much of the file it covers, not of trust in the test authority.
  static std::string Verify(std::string_view pdf) {
    return Support::RunCommand("pdfsig -nocert " + s_folder->Write("signed.pdf", pdf)).output;
  }

  // Has to be set before a fixture is constructed, because the initializer of m_cache dereferences
  // it.
  static inline Support::CTempDir* s_folder = nullptr;
  // Points the signer at the store made above. Members are constructed in the order of their
  // declaration and destroyed in reverse, so the variable is set before the signer exists and
  // stays until it is gone.
  const Support::CScopedVariable m_cache{"XDG_CACHE_HOME", s_folder->Path()};
  // Stands before m_signer, which holds a pointer to it.
  Support::CErrorCollector m_errors;
  CSigningCopier m_signer{&m_errors};
  TQuarnelSignatureData m_description;
};

// One description serves two signings, the second over the output of the first. What the first
// wrote back must not be taken for a wish of the caller.
TEST_F(Signer, TwoSigningsWithOneDescriptionDeriveWhatTheyWriteAnew) {
  const std::optional<std::string> first = Sign(OnePage());
  ASSERT_TRUE(first) << testing::PrintToString(m_errors.Codes());
  EXPECT_EQ(m_description.fieldName, u"Signature1");
  EXPECT_GT(m_description.date.year, 2000);
  ASSERT_EQ(m_description.byteRange.size(), 4u);
  EXPECT_EQ(m_description.byteRange[0], 0);
  // The array holds two pairs of offset and length, with the signature's own string in the gap
  // between them. The second pair has to end with the file: {0, 1000, 3000, 500} fits a file of
  // 3500 bytes.
  EXPECT_EQ(m_description.byteRange[2] + m_description.byteRange[3], std::ssize(*first));
  const int64_t firstEnd = m_description.byteRange[3];

  // A signing time left from an earlier signing is not the time of this one.
  m_description.date.SetFromFileTime(0, ZEB::kDateFieldsToSecond);
  const std::optional<std::string> second = Sign(*first);
  ASSERT_TRUE(second) << testing::PrintToString(m_errors.Codes());
  EXPECT_EQ(m_description.fieldName, u"Signature2");
  EXPECT_NE(m_description.byteRange[3], firstEnd);
  // File time 0 is the start of the year 1601, so this prefix would show up if the stale date were
  // written.
  EXPECT_THAT(*second, Not(HasSubstr("(D:1601")));
  EXPECT_GT(m_description.date.year, 2000);
  // Only a signature whose ranges reach the end of the file gets "Total document signed". The
  // first no longer does once an update follows it, so the words have to come from the second.
  EXPECT_THAT(Verify(*second), testing::AllOf(HasSubstr("Signature #2"), HasSubstr("Total document signed"),
                                              Not(HasSubstr("Signature is Invalid"))));
  EXPECT_THAT(Support::DumpObjects(*second), testing::AllOf(HasSubstr("/SubFilter /adbe.pkcs7.detached"),
                                                            HasSubstr("/Filter /Adobe.PPKLite"), HasSubstr("/F 132")));
}

// Tells the two kinds of session apart: one that the caller begins and ends, and one that a
// signing opens for itself when there is none. Only the first is left open after a signing.
TEST_F(Signer, TheSessionPropertiesAreUsedUp) {
  m_signer.SetSessionPropertyString(u"Password", u"secret");
  EXPECT_TRUE(m_signer.BeginSession(u""));
  // Without the password the session opened through the API still has it.
  EXPECT_TRUE(m_signer.SignInPlace(OnePage(), m_description));
  // The signing has used the caller's session and has not closed it.
  EXPECT_TRUE(m_signer.TestSession());
  EXPECT_TRUE(m_signer.EndSession());
  // Now no session is open and the password went with BeginSession, so the signing cannot reach
  // the private key.
  EXPECT_FALSE(m_signer.SignInPlace(OnePage(), m_description)) << "the signing's own session has no password";
  EXPECT_THAT(m_errors.Codes(), testing::Contains(SIG_CREA_E_PRIVKEY));
}

TEST_F(Signer, AFailedBeginBreaksNothing) {
  EXPECT_FALSE(m_signer.BeginSession(u"/no/such/module.so"));
  ASSERT_EQ(m_errors.Errors().size(), 1u);
  EXPECT_EQ(m_errors.Errors()[0]->GetCode(), SIG_CREA_E_SESSION);
  EXPECT_EQ(m_errors.Errors()[0]->GetMessage(), u"Cannot create a session: Invalid provider specified.");
  // The signing opens a session of its own, with the description's provider.
  EXPECT_TRUE(Sign(OnePage()));

  // Ending is allowed at any time and any number of times, so a caller need not know whether a
  // session is still open.
  EXPECT_TRUE(m_signer.EndSession()) << "ending without a session";
  EXPECT_TRUE(m_signer.EndSession());
  // A second begin ends the first session, which nothing could reach afterwards.
  EXPECT_TRUE(m_signer.BeginSession(u""));
  EXPECT_TRUE(m_signer.BeginSession(u"System"));
  EXPECT_TRUE(m_signer.EndSession());
  // Drops the earlier error, so that the first entry read below belongs to the remote address.
  m_errors.Clear();
  EXPECT_FALSE(m_signer.BeginSession(u"https://signing.example.org"));
  EXPECT_EQ(m_errors.Errors().at(0)->GetMessage(),
            u"Cannot create a session: Remote signing services are not supported.");
}

TEST_F(Signer, WithoutATimeStampTheSignatureIsStillWritten) {
  // The server is destroyed when the lambda returns. The URL is well formed, but the server behind
  // it is gone.
  const std::string url = [] {
    const Support::CScriptedServer gone([](const auto&) { return Support::CScriptedServer::Ok(""); });
    return gone.GetUrl();
  }();
  m_description.timeStampURL = ZEB::AnsiToWide(url);
  m_signer.GetSignerSettings().noCache = true;
  // No result and one error, yet the file is complete: the signature is written without its time
  // stamp. A caller that discarded the file on failure would lose a valid signature, which is why
  // GetSaved is checked.
  EXPECT_FALSE(Sign(OnePage()));
  EXPECT_THAT(m_errors.Codes(), ElementsAre(SIG_CREA_E_TSP));
  EXPECT_THAT(Verify(m_signer.GetSaved()),
              testing::AllOf(HasSubstr("Signature is Valid."), HasSubstr("Total document signed")));
}

// PDF/A-2 caps the placeholder at the longest string it allows, which a certificate of 40,000 bytes does not fit.
TEST_F(Signer, ASignatureLongerThanItsPlaceholderIsNotWritten) {
  // Adds a second identity to the shared store. The comment of 40,000 letters makes its
  // certificate larger than the placeholder. The doubled backslash reaches the shell as a single
  // one, so tr sees the escape for the zero byte.
  Run("openssl req -x509 -CA Norvane/Certificates/ROOT/ca.pem -CAkey ca.key -newkey rsa:2048 -nodes -subj /CN=Large "
      "-addext nsComment=$(head -c 40000 /dev/zero | tr '\\0' x) -keyout large.key -out large.pem && openssl pkcs12 "
      "-export -inkey large.key -in large.pem -passout pass:secret -out Norvane/Certificates/MY/large.p12");
  m_description.name = u"Large";
  EXPECT_FALSE(Sign(OnePage()));
  ASSERT_EQ(m_errors.Errors().size(), 1u);
  const std::u16string message = m_errors.Errors()[0]->GetMessage();
  EXPECT_EQ(m_errors.Errors()[0]->GetCode(), PDF_E_SIGLENGTH);
  // Only the first digit is compared, since the exact length depends on the key and the encoding;
  // with a certificate of over 40,000 bytes it is a 4.
  EXPECT_TRUE(message.starts_with(u"Signature creation returns a length of 4")) << ZEB::WideToAnsi(message);
  EXPECT_TRUE(message.ends_with(u" which should not exceed 32767.")) << ZEB::WideToAnsi(message);
  // The placeholder stays as it was reserved, filled with zeros. Each byte takes two hexadecimal
  // digits, so 32767 bytes are 65534 zeros.
  EXPECT_THAT(m_signer.GetSaved(), HasSubstr("/Contents <" + std::string(2 * 32767, '0') + ">"));
}

// The first signing is the control: it shows that certificates are stored by default, so their
// absence from the second is due to the setting.
TEST_F(Signer, NoDSSAddsNothingToTheStore) {
  const std::optional<std::string> stored = Sign(OnePage());
  ASSERT_TRUE(stored);
  EXPECT_THAT(Support::DumpObjects(*stored), HasSubstr("/Certs"));
  m_signer.GetSignerSettings().noDSS = true;
  const std::optional<std::string> bare = Sign(OnePage());
  ASSERT_TRUE(bare);
  EXPECT_THAT(Support::DumpObjects(*bare), Not(HasSubstr("/DSS")));
  EXPECT_THAT(Verify(*bare), HasSubstr("Total document signed"));
}

TEST_F(Signer, AnEarlierSigningsCertificatesAreNotStoredAgain) {
  const std::optional<std::string> first = Sign(OnePage());
  ASSERT_TRUE(first);
  // A signing time left from an earlier signing is not the time of this one.
  m_description.date.SetFromFileTime(0, ZEB::kDateFieldsToSecond);
  const std::optional<std::string> second = Sign(*first);
  ASSERT_TRUE(second);
  // An incremental update keeps the earlier bytes in front, so what follows the length of the
  // first result is exactly what the second signing added.
  const std::string update = second->substr(first->size());
  // Certificates that are added to the store are written as Flate streams, so a single one stored
  // again would bring this name into the update.
  EXPECT_THAT(update, Not(HasSubstr("/FlateDecode"))) << "the chain is in the input's /DSS already";
}

// ---- The appearance

TEST_F(Signer, DrawsTheAppearanceInLayers) {
  m_description.rect = {10, 10, 210, 110};
  // A tab with "x,y;" moves the text to that point of the rectangle. Td counts from the start of
  // the current line, so from 4, 82 the point 120, 5 is reached by 120 - 4 = 116 and 5 - 82 = -77,
  // as expected below.
  m_description.text1 = u"Signed\t120,5;OK";
  // text2 stays empty here, for which the signer composes the lower text itself, beginning with
  // "Digitally signed by". Tests that want no lower text pass a blank instead.
  m_description.reason = u"Archived";
  const std::optional<std::string> signed_ = Sign(OnePage({}, "/Rotate 270"));
  ASSERT_TRUE(signed_) << testing::PrintToString(m_errors.Codes());
  const std::string objects = Support::DumpObjects(*signed_);
  // The matrix turns the content clockwise by 90 degrees. Together with the page's own 270 that
  // makes a full turn, so the appearance is upright when the page is shown.
  EXPECT_THAT(objects, testing::AllOf(HasSubstr("/Matrix [\n    0\n    -1\n    1\n    0\n    0\n    100\n  ]"),
                                      HasSubstr("% DSBlank"), HasSubstr("q 1 0 0 1 0 0 cm /FRM Do Q"),
                                      HasSubstr("q 1 0 0 1 0 0 cm /n0 Do Q\nq 1 0 0 1 0 0 cm /n2 Do Q"),
                                      HasSubstr("re\nB"), HasSubstr("4 82 Td"), HasSubstr("116 -77 Td")));
  EXPECT_EQ(Count(objects, "/Type /FontDescriptor"), 1u) << "the default lower text shares the upper one's font";
  const std::string text = Support::ExtractText(*signed_);
  EXPECT_THAT(text, testing::AllOf(HasSubstr("Signed"), HasSubstr("OK"), HasSubstr("Digitally signed by")));
}

TEST_F(Signer, EveryLineEndEndsALine) {
  m_description.rect = {0, 0, 300, 150};
  // A blank rather than an empty string, which would bring in the default lower text and its line
  // ends.
  m_description.text2 = u" ";
  // The last tab has no y and no terminator.
  for (const std::u16string text : {u"Alpha\rBeta\r\nGamma\nDelta\t20,10;Epsilon\t7", u"Alpha\t"}) {
    m_description.text1 = text;
    const std::optional<std::string> signed_ = Sign(OnePage({}, "/MediaBox[0 0 400 400]"));
    ASSERT_TRUE(signed_);
    const std::string shown = Support::ExtractText(*signed_);
    EXPECT_THAT(shown, HasSubstr("Alpha"));
    // Tells the long text from "Alpha\t", which has six characters and no further lines to look
    // for.
    if (text.size() > 8) {
      EXPECT_THAT(shown,
                  testing::AllOf(HasSubstr("Beta"), HasSubstr("Gamma"), HasSubstr("Delta"), HasSubstr("Epsilon")));
      const std::string objects = Support::DumpObjects(*signed_);
      // The carriage return, the pair and the line feed make three ends, as the pair counts once
      // and tabs do not count. TD moves down and also sets the leading that a following T* uses,
      // so both operators are counted.
      EXPECT_EQ(Count(objects, "0 -18 TD\n") + Count(objects, "T*\n"), 3u) << "three line ends";
    }
  }
}

// A character that the font lacks is shown as a bullet, and the log names it once for each font.
TEST_F(Signer, NamesTheCharactersThatTheFontLacks) {
  m_description.rect = {0, 0, 300, 150};
  // The second case has U+65E5 three times over both texts but expects it once, since the texts
  // share a font. The messages come in the order of first use, upper text first, and a surrogate
  // pair such as U+1F600 is one character.
  const struct {
    std::u16string text1, text2;
    std::vector<std::string> messages;
  } cases[] = {
      {u"Approved \u00FC", u"Reason: \u05E9\u05DC\u05D5\u05DD", {}},
      {u"A\u65E5\u672C\u65E5",
       u"\u0645 \u65E5 \U0001F600",
       {"The glyph for character U+65E5 in font 'LiberationSans' is missing.",
        "The glyph for character U+672C in font 'LiberationSans' is missing.",
        "The glyph for character U+0645 in font 'LiberationSans' is missing.",
        "The glyph for character U+1F600 in font 'LiberationSans' is missing."}},
  };
  for (const auto& [text1, text2, messages] : cases) {
    SCOPED_TRACE(testing::PrintToString(messages));
    m_errors.Clear();
    m_description.text1 = text1;
    m_description.text2 = text2;
    const std::optional<std::string> signed_ = Sign(OnePage());
    ASSERT_TRUE(signed_);
    std::vector<std::string> reported;
    for (const auto& error : m_errors.Errors()) {
      // Other errors are passed over, because a signing that succeeds may still report that the
      // default font's name is not a file.
      if (error->GetCode() == PDF_E_GLYPHMISSING) reported.push_back(ZEB::WideToAnsi(error->GetMessage()));
    }
    EXPECT_EQ(reported, messages);
    EXPECT_THAT(Support::ExtractText(*signed_), HasSubstr(messages.empty() ? "Approved" : "A\u2022\u2022"));
  }
}

// The creator leaves out of the file a font from which no glyph is shown, so a block of nothing but line ends and
// positions selects none: selecting one would name a font that the output lacks. The lower block still starts below the
// upper one's lines.
TEST_F(Signer, ABlockThatShowsNothingSelectsNoFont) {
  m_description.rect = {0, 0, 300, 150};
  // The number is how many times a font is expected to be selected. In the last case the upper
  // block only moves the position, so the single selection belongs to "Below".
  const std::tuple<std::u16string, std::u16string, size_t> cases[] = {
      {u"\t\t\t", u" ", 0}, {u"\n", u" ", 0}, {u"\n\t10,20;", u"Below", 1}};
  for (const auto& [text1, text2, selections] : cases) {
    m_description.text1 = text1;
    m_description.text2 = text2;
    const std::optional<std::string> signed_ = Sign(OnePage());
    ASSERT_TRUE(signed_) << testing::PrintToString(m_errors.Codes());
    const std::string objects = Support::DumpObjects(*signed_);
    EXPECT_EQ(Count(objects, " Tf\n"), selections);
    // The font itself has to be in the file exactly when it is selected: a selection without it
    // would name nothing, and a font without a selection would be dead weight.
    EXPECT_EQ(Count(objects, "/Subtype /Type0"), selections);
    if (selections > 0) {
      EXPECT_THAT(Support::ExtractText(*signed_), HasSubstr("Below"));
    }
  }
}

TEST_F(Signer, PaintsTheBackgroundAsItsColoursSay) {
  m_description.rect = {0, 0, 200, 100};
  // Blank texts keep text operators out of the appearance, so that only the background is left to
  // compare.
  m_description.text1 = u" ";
  m_description.text2 = u" ";
  const struct {
    // The case with both colours is not in this list. DrawsTheAppearanceInLayers covers it with
    // the description's default colours, where the operator is B.
    bool fill;
    bool stroke;
    std::string painting;
  } cases[] = {{true, false, "re\nf\n"}, {false, true, "re\nS\n"}, {false, false, ""}};
  for (const auto& [fill, stroke, painting] : cases) {
    SCOPED_TRACE(painting);
    // A default-constructed colour stands for "do not paint", not for black.
    m_description.fillColor = fill ? DOC::CColor({1.0, 0.5, 0.0}) : DOC::CColor();
    m_description.strokeColor = stroke ? DOC::CColor({0.0, 0.0, 1.0}) : DOC::CColor();
    const std::optional<std::string> signed_ = Sign(OnePage());
    ASSERT_TRUE(signed_);
    const std::string objects = Support::DumpObjects(*signed_);
    // The line style is set whole, whatever is painted.
    EXPECT_THAT(objects, HasSubstr("q\n2 w\n0 j\n0 J\n4 M\n[] 0 d\n"));
    // As an operator on a line of its own: the certificates that the document security store holds are bytes of any
    // value, and may hold the two letters.
    EXPECT_THAT(objects, Not(HasSubstr("\nBT\n"))) << "no text is drawn";
    if (painting.empty()) {
      EXPECT_THAT(objects, Not(HasSubstr(" re\n")));
    } else {
      EXPECT_THAT(objects, HasSubstr(painting));
    }
    EXPECT_THAT(objects, Not(HasSubstr("/Font"))) << "blank texts need no font";
  }
}

// A font name is tried as a file first, whose failure to open is reported, and then among the installed fonts.
TEST_F(Signer, FontsComeBeforeTheImage) {
  // A failed opening is reported under the system's own error number, so it is compared with
  // errno's value.
  constexpr uint32_t kNoSuchFile = ENOENT;
  m_description.rect = {0, 0, 200, 100};
  m_description.imageFileName = u"/no/such/image.png";
  m_description.fontName1 = u"No Such Font";
  // Font and image are both missing, but only the font is reported, which shows that the signing
  // gives up before it gets to the image.
  EXPECT_FALSE(Sign(OnePage()));
  EXPECT_THAT(m_errors.Codes(), ElementsAre(kNoSuchFile, PDF_E_UNKFONT));
  m_errors.Clear();
  m_description.fontName1.clear();
  EXPECT_FALSE(Sign(OnePage()));
  // The file error comes from the default font's name, as the last signing below shows; the
  // missing image accounts for PDF_E_SIGABG alone.
  EXPECT_THAT(m_errors.Codes(), ElementsAre(kNoSuchFile, PDF_E_SIGABG));
  m_errors.Clear();
  m_description.imageFileName.clear();
  // A name that is no file is no failure as long as an installed font can stand in for it. The
  // file error stays in the log all the same.
  ASSERT_TRUE(Sign(OnePage())) << "the installed font of the default name";
  ASSERT_THAT(m_errors.Codes(), ElementsAre(kNoSuchFile));
  EXPECT_THAT(ZEB::WideToAnsi(m_errors.Errors()[0]->GetMessage()), HasSubstr("Arial"));
}

// A picture of red samples in the Windows bitmap format, of three bytes a sample and rows of a multiple of four.
std::string Bitmap(uint32_t width, uint32_t height) {
  // Rounds the row up to a multiple of four: a width of 1 needs 3 bytes and gets 4, a width of 400
  // needs 1200 and gets no padding.
  const uint32_t row = (width * 3 + 3) / 4 * 4;
  // 54 is the length of all that precedes the samples: the two letters and the fields that are put
  // below.
  const uint32_t size = 54 + row * height;
  std::string data = "BM";
  // Writes the lowest byte first, as the format wants it: 54 in four bytes is 36 00 00 00 in
  // hexadecimal.
  const auto put = [&data](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) data += char(value >> (8 * i) & 0xFF);
  };
  for (const auto& [value, bytes] : {std::pair{size, 4},
                                     {0, 4},
                                     {54, 4},
                                     {40, 4},
                                     {width, 4},
                                     {height, 4},
                                     {1, 2},
                                     {24, 2},
                                     {0, 4},
                                     {row * height, 4},
                                     {2835, 4},
                                     {2835, 4},
                                     {0, 4},
                                     {0, 4}})
    put(value, bytes);
  for (uint32_t y = 0; y < height; ++y) {
    // The length is passed because the literal starts with zero bytes, at which a string made from
    // the bare pointer would end. The samples are in the order blue, green, red.
    for (uint32_t x = 0; x < width; ++x) data += std::string("\0\0\xFF", 3);
    data.append(row - width * 3, '\0');
  }
  return data;
}

// The picture is fitted within the margin of twice the line width; a margin that leaves no room, from a line of half
// the height on, draws no picture and writes no image, where it was drawn turned over. The texts are drawn either way.
TEST_F(Signer, TheImageFitsWithinTheMarginThatTheLineLeaves) {
  m_description.rect = {0, 0, 200, 100};
  // The picture is 4:1 and the rectangle 2:1, so the width limits the size until the margin has
  // eaten up most of the height.
  m_description.imageFileName = *ZEB::Utf8ToUtf16(s_folder->Write("wide.bmp", Bitmap(400, 100)));
  m_description.text2 = u" ";
  const struct {
    // Width 24 leaves 200 - 48 = 152 by 100 - 48 = 52. At 4:1 the picture is 152 by 38, centred at
    // y = (100 - 38) / 2 = 31. Width 49.5 leaves a height of 1, so the picture is 4 by 1 at x =
    // 98. From 50 on the height left is zero or less.
    double lineWidth;
    const char* drawn;
  } cases[] = {{2, "196 0 0 49 2 25.5 cm"},
               {24, "152 0 0 38 24 31 cm"},
               {49.5, "4 0 0 1 98 49.5 cm"},
               {50, nullptr},
               {50.5, nullptr},
               {60, nullptr}};
  for (const std::u16string text : {u" ", u"Signed"}) {
    m_description.text1 = text;
    for (const auto& [lineWidth, drawn] : cases) {
      SCOPED_TRACE(testing::Message() << lineWidth << (text == u" " ? " without a text" : " with a text"));
      m_description.lineWidth = lineWidth;
      const std::optional<std::string> signed_ = Sign(OnePage());
      ASSERT_TRUE(signed_);
      // The content layer names the picture X0.
      const std::string objects = Support::DumpObjects(*signed_);
      // Finds the place where the picture is drawn by the end of its matrix line, so that the
      // matrix can be compared as the text in front of it.
      const size_t shown = objects.find(" cm\n/X0 Do\n");
      EXPECT_EQ(shown != std::string::npos, drawn != nullptr);
      // The image object has to be absent too when nothing draws it, not only its drawing.
      EXPECT_EQ(objects.find("/Subtype /Image") != std::string::npos, drawn != nullptr);
      if (drawn && shown != std::string::npos) {
        EXPECT_THAT(objects.substr(0, shown + 3), testing::EndsWith(drawn));
      }
      EXPECT_EQ(Support::ExtractText(*signed_).find("Signed") != std::string::npos, text != u" ");
    }
  }
}

// ---- The document security store

std::string WithStore() {
  // Three items of different kinds: a plain stream, a number that is no certificate, and a stream
  // whose data has to be decoded before it is handed out.
  Support::CPdfBuilder pdf;
  const std::string a = pdf.AddStream("", "first");
  const std::string b = pdf.AddStream("/Filter/ASCIIHexDecode", "7365636f6e64>");
  pdf.AddPage();
  pdf.AddToCatalog("/DSS<</Certs[" + a + " 7 " + b + "]>>");
  return pdf.Build();
}

// Reads one item through the callback into a buffer of the given capacity. The result is cut to
// the returned length and cannot be longer than the capacity, so a capacity of 3 turns "first"
// into "fir".
std::string Item(const TPdfDocumentSecurityStore& record, uint64_t index, uint64_t capacity = 100) {
  std::string buffer(capacity, '\0');
  const uint64_t length =
      record.certificateGet(record.context, index, reinterpret_cast<uint8_t*>(buffer.data()), capacity);
  return buffer.substr(0, length);
}

TEST_F(Signer, TheStoreReadsTheInputsItemsAndAddsToThem) {
  CDocument& document = m_signer.Open(WithStore());
  // The store reads from the input, while Write below puts its items into the output. Both come
  // from the same signer, so Open has to run first.
  CDSS store(m_signer.GetInput(), CDSS::TAccess::Writable);
  const TPdfDocumentSecurityStore& record = store.GetRecord();
  EXPECT_EQ(record.certificateCount(record.context), 3u);
  // Without a buffer the call returns the length alone, which lets a caller allocate before
  // reading.
  EXPECT_EQ(record.certificateGet(record.context, 0, nullptr, 0), 5u);
  EXPECT_EQ(Item(record, 0), "first");
  EXPECT_EQ(Item(record, 0, 3), "fir");
  // The number keeps its place with an empty value, so the indices stay those of the array and
  // "second" is still item 2.
  EXPECT_EQ(Item(record, 1), "") << "not a stream";
  EXPECT_EQ(Item(record, 2), "second");
  // The largest index would become -1 if it were narrowed to a signed type; it has to count as out
  // of range, like 3.
  EXPECT_EQ(record.certificateGet(record.context, uint64_t(-1), nullptr, 0), 0u);
  EXPECT_EQ(record.certificateGet(record.context, 3, nullptr, 0), 0u);

  const std::string added = "third";
  EXPECT_EQ(record.certificateAdd(record.context, ZEB::AsBytes(added).data(), added.size()), 1);
  EXPECT_EQ(record.ocspAdd(record.context, ZEB::AsBytes(added).data(), added.size()), 1);
  // An added item is counted and readable at once, although the document does not have it before
  // Write.
  EXPECT_EQ(record.certificateCount(record.context), 4u);
  EXPECT_EQ(Item(record, 3), "third");
  EXPECT_EQ(record.crlCount(record.context), 0u);

  // Item 3 follows the three of the input. The input has no list of OCSP responses, so one is made
  // for the single item, and no list of CRLs appears because nothing was added to it.
  store.Write(document);
  const CObjectPtr dss = document.GetCatalog()["DSS"];
  EXPECT_EQ(dss["Certs"].GetSize(), 4);
  EXPECT_EQ(dss["Certs"][3].GetDecodedData(), std::optional(std::vector<uint8_t>{'t', 'h', 'i', 'r', 'd'}));
  EXPECT_TRUE(dss["Certs"][3]["Filter"].EqualsName("FlateDecode"));
  EXPECT_EQ(dss["OCSPs"].GetSize(), 1);
  EXPECT_FALSE(dss.Has("CRLs"));

  store.Write(document);
  EXPECT_EQ(document.GetCatalog()["DSS"]["Certs"].GetSize(), 4) << "what was written is written once";
}

// What the output holds under /DSS or /DSS /Certs, when it is not a dictionary or an array, could take no item.
TEST_F(Signer, AStoreOfTheWrongKindIsReplacedSoThatNothingAddedIsLost) {
  // In the first case the store itself is a number, in the second it is a dictionary whose list of
  // certificates is a string. Both have to end with a list of exactly the one item added.
  for (const char* entries : {"/DSS 5", "/DSS<</Certs(none)/CRLs[]>>"}) {
    SCOPED_TRACE(entries);
    Support::CPdfBuilder pdf;
    pdf.AddPage();
    pdf.AddToCatalog(entries);
    CDocument& document = m_signer.Open(pdf.Build());
    CDSS store(m_signer.GetInput(), CDSS::TAccess::Writable);
    const TPdfDocumentSecurityStore& record = store.GetRecord();
    const std::string added = "certificate";
    EXPECT_EQ(record.certificateAdd(record.context, ZEB::AsBytes(added).data(), added.size()), 1);
    store.Write(document);
    const CObjectPtr certificates = document.GetCatalog()["DSS"]["Certs"];
    ASSERT_EQ(certificates.GetSize(), 1);
    EXPECT_EQ(certificates[0].GetDecodedData(), std::optional(std::vector<uint8_t>(added.begin(), added.end())));
  }
}

TEST_F(Signer, AReadOnlyStoreTakesNothing) {
  // The output document is not needed here; the call is made for the input that it opens.
  m_signer.Open(OnePage());
  const CDSS store(m_signer.GetInput(), CDSS::TAccess::ReadOnly);
  const TPdfDocumentSecurityStore& record = store.GetRecord();
  // Read-only access shows in the record itself: the functions that add are null, so a user of the
  // record has to test them before calling. The counting functions are there in either mode.
  EXPECT_EQ(record.certificateAdd, nullptr);
  EXPECT_EQ(record.ocspAdd, nullptr);
  EXPECT_EQ(record.crlAdd, nullptr);
  EXPECT_EQ(record.certificateCount(record.context), 0u);
  // A null context counts as an empty store rather than being dereferenced.
  EXPECT_EQ(record.certificateCount(nullptr), 0u);
}

// ---- The field

TEST_F(Signer, DescribesTheSignaturesOfTheInput) {
  const std::optional<std::string> signed_ = Sign(OnePage());
  ASSERT_TRUE(signed_);
  CDocument& document = m_signer.Open(*signed_);
  ASSERT_EQ(document.GetSignatureFieldCount(), 1);
  CSignatureFieldInfo jane = LoadSignatureField(document, document.GetSignatureField(0));
  // Without the name entry, "Jane Doe" can only come from the certificate within the signature.
  jane.name.clear();
  EXPECT_EQ(m_signer.DescribeSignature(jane), u"document signature of \"Jane Doe\"");

  const auto field = [](TSignatureKind kind, bool isSigned, std::u16string name, std::u16string fieldName) {
    CSignatureFieldInfo info;
    info.kind = kind;
    info.isSigned = isSigned;
    // Too short to hold a certificate, so no name can be taken from it and the cases depend on the
    // fields set here.
    info.signatureValue = {0x30, 0x03, 0x02, 0x01, 0x00};
    info.name = std::move(name);
    info.fieldName = std::move(fieldName);
    return info;
  };
  // A signed field is described by its signer's name, and its field name is no substitute: the
  // first case has only "Signature1" and gets nothing. An unsigned field is described by its field
  // name alone, so the last case gets nothing in spite of its name.
  const std::pair<CSignatureFieldInfo, std::optional<std::u16string>> cases[] = {
      {field(TSignatureKind::Certification, true, u"", u"Signature1"), std::nullopt},
      {field(TSignatureKind::UsageRights, true, u"Max", u""), u"usage rights signature of \"Max\""},
      {field(TSignatureKind::DocumentTimeStamp, true, u"Clock", u""), u"document time-stamp signature from \"Clock\""},
      {field(TSignatureKind::None, true, u"Max", u""), std::nullopt},
      {field(TSignatureKind::None, false, u"", u"Approval"), u"signature form field \"Approval\""},
      {field(TSignatureKind::Approval, false, u"Max", u""), std::nullopt},
  };
  for (const auto& [info, description] : cases) EXPECT_EQ(m_signer.DescribeSignature(info), description);
}

TEST_F(Signer, FieldNamesFollowTheHighestSignatureNumber) {
  // The new number is one above the highest found, so gaps stay open: 1 and 7 give 8. The digits
  // after "Signature" count up to the first other character, so "2a" is 2, and a blank before them
  // is allowed. Lower case and negative numbers do not count. The largest 64-bit number has no
  // successor and is passed over, while 5000000000 shows that 32 bits are not enough.
  const struct {
    std::string fields;
    std::u16string name;
  } cases[] = {
      {"", u"Signature1"},
      {"<</T(Signature1)>> <</T(Signature7)>> <</T(Name)>>", u"Signature8"},
      {"<</T(Signature2a)>>", u"Signature3"},
      {"<</T(signature3)>>", u"Signature1"},
      {"<</T(Signature 4)>>", u"Signature5"},
      {"<</T(Signature-9)>>", u"Signature1"},
      {"<</T(Signature9223372036854775807)>>", u"Signature1"},
      {"<</T(Signature5000000000)>>", u"Signature5000000001"},
  };
  for (const auto& [fields, name] : cases) {
    CDocument& document = m_signer.Open(OnePage("/AcroForm<</Fields[" + fields + "]>>"));
    const CObjectPtr field = AddSignatureField(document, document.GetPage(1), {0, 0, 0, 0}, {});
    EXPECT_EQ(field["T"].GetText(), name) << fields;
  }
}

// The caller's rectangle is in the coordinates of the page as shown, with the origin at its lower
// left corner; /Rect needs those of the unrotated page.
TEST_F(Signer, TheWidgetLiesWhereThePageIsShown) {
  // For a rotation by 90 the new x is 612 - y and the new y is x: y from 20 to 70 becomes x from
  // 542 to 592, and x from 10 to 110 becomes y. For 180 both are taken from the far edge: 612 -
  // 110 = 502 and 792 - 70 = 722. The crop box shifts the origin by 50, 50.
  const struct {
    std::string page;
    CRect rect;
    std::vector<double> expected;
  } cases[] = {
      {"/MediaBox[0 0 612 792]/Rotate 90", {10, 20, 110, 70}, {542, 10, 592, 110}},
      {"/MediaBox[0 0 612 792]/Rotate 180", {10, 20, 110, 70}, {502, 722, 602, 772}},
      {"/MediaBox[0 0 612 792]/CropBox[50 50 550 750]", {0, 0, 100, 50}, {50, 50, 150, 100}},
  };
  for (const auto& [page, rect, expected] : cases) {
    CDocument& document = m_signer.Open(OnePage({}, page));
    const CObjectPtr field = AddSignatureField(document, document.GetPage(1), rect, {});
    std::vector<double> found;
    for (const CObjectPtr& value : field["Rect"].Elements()) found.push_back(value.GetRealValue());
    EXPECT_EQ(found, expected) << page;
    // The page's document had no form, so the one found here was made by the call.
    EXPECT_TRUE(document.GetCatalog()["AcroForm"].IsIndirect());
    EXPECT_EQ(document.GetCatalog()["AcroForm"]["Fields"].GetSize(), 1);
  }
}

// Writers give a form on one page the page's Annots as its Fields; the signature of another page stays off that page.
TEST_F(Signer, AFieldListThatIsAPagesAnnotationsLeavesThatPageAsItWas) {
  Support::CPdfBuilder pdf;
  const std::string name = pdf.Add("<</Type/Annot/Subtype/Widget/FT/Tx/T(Name)/F 4/Rect[10 10 90 30]>>");
  // One array object serves as both the page's annotations and the form's fields, so appending to
  // it through one would change the other.
  const std::string shared = pdf.Add("[" + name + "]");
  pdf.AddPage("", "", "/Annots " + shared);
  pdf.AddPage();
  pdf.AddToCatalog("/AcroForm<</Fields " + shared + ">>");
  // With the signature on page 2, page 1 has to keep its single annotation. With it on page 1,
  // both lists grow to 2; a field appended to the shared array once for each role would make them
  // 3.
  for (const int page : {2, 1}) {
    CDocument& document = m_signer.Open(pdf.Build());
    AddSignatureField(document, document.GetPage(page), {10, 40, 110, 90}, {});
    EXPECT_EQ(document.GetCatalog()["AcroForm"]["Fields"].GetSize(), 2) << page;
    EXPECT_EQ(document.GetPage(1).GetObject()["Annots"].GetSize(), page == 1 ? 2 : 1) << page;
    EXPECT_EQ(document.GetPage(2).GetObject()["Annots"].GetSize(), page == 2 ? 1 : 0) << page;
  }
}

// PDF/A-2 exempts from the appearance only a widget of neither width nor height.
TEST_F(Signer, AnInvisibleSignatureWhoseRectangleIsALineHasNoArea) {
  // Without an appearance a rectangle that lacks width or height shrinks to a point. The rotated
  // case shows the order: it is turned first, to x from 542 to 592, and then shrunk to the lower
  // left corner at 542, 10. Shrinking first would give 592, 10. With an appearance the line is
  // kept.
  const struct {
    std::string page;
    CRect rect;
    bool hasAppearance;
    std::vector<double> expected;
  } cases[] = {
      {"/MediaBox[0 0 612 792]", {10, 20, 10, 100}, false, {10, 20, 10, 20}},
      {"/MediaBox[0 0 612 792]", {10, 20, 300, 20}, false, {10, 20, 10, 20}},
      {"/MediaBox[0 0 612 792]/Rotate 90", {10, 20, 10, 70}, false, {542, 10, 542, 10}},
      {"/MediaBox[0 0 612 792]/CropBox[50 50 550 750]", {0, 0, 0, 0}, false, {50, 50, 50, 50}},
      {"/MediaBox[0 0 612 792]", {10, 20, 10, 100}, true, {10, 20, 10, 100}},
  };
  for (const auto& [page, rect, hasAppearance, expected] : cases) {
    CDocument& document = m_signer.Open(OnePage({}, page));
    // An empty dictionary is enough, because what matters is whether there is an appearance, not
    // what it draws.
    const CObjectPtr appearance =
        hasAppearance ? document.GetFile()->CreateIndirectObject(MakeDictionary()) : CObjectPtr();
    const CObjectPtr field = AddSignatureField(document, document.GetPage(1), rect, appearance);
    std::vector<double> found;
    for (const CObjectPtr& value : field["Rect"].Elements()) found.push_back(value.GetRealValue());
    EXPECT_EQ(found, expected) << page << " " << hasAppearance;
  }
}

TEST_F(Signer, TaggedDocumentsGetTheNextParentTreeKey) {
  // The key is one above the highest in the tree, not the number of entries: keys 0 and 41 give
  // 42. A tree without entries starts at 0.
  const struct {
    std::string parentTree;
    int64_t key;
  } cases[] = {
      {"<</Nums[0 null 41 null]>>", 42},
      {"<</Limits[0 41]/Kids[<</Limits[0 9]/Nums[9 null]>> <</Limits[40 41]/Nums[40 null 41 null]>>]>>", 42},
      {"<</Nums[]>>", 0},
      // A tree that is no dictionary takes no key, and the element is still made.
      {"7", 0},
      // A tree that leads back to itself ends where it would start again.
      {"", 4},
  };
  for (const auto& [parentTree, key] : cases) {
    Support::CPdfBuilder pdf;
    pdf.AddPage();
    // The number is reserved before the object is set, so that its own list of kids can name it.
    // The other kid holds key 3, which gives 4 once the way back to the start is cut off.
    const std::string loop = pdf.Reserve();
    pdf.Set(loop, "<</Kids[" + loop + " <</Nums[3 null]>>]>>");
    const std::string root =
        pdf.Add("<</Type/StructTreeRoot/K[]/ParentTree " + (parentTree.empty() ? loop : parentTree) + ">>");
    pdf.AddToCatalog("/MarkInfo<</Marked true>>/StructTreeRoot " + root);
    CDocument& document = m_signer.Open(pdf.Build());
    const CObjectPtr field = AddSignatureField(document, document.GetPage(1), {0, 0, 0, 0}, {});
    // The default of -1 tells a missing entry from the valid key 0.
    EXPECT_EQ(field["StructParent"].GetInteger64Value(-1), key) << parentTree;
    const CObjectPtr structRoot = document.GetCatalog()["StructTreeRoot"];
    // The root records the key after the one just used. In the case with Limits the new key 42
    // also replaces 41 as the upper limit, both in the top node and in its last kid; a reader that
    // searches by limits would not find the entry otherwise.
    EXPECT_EQ(structRoot["ParentTreeNextKey"].GetInteger64Value(-1), key + 1);
    EXPECT_EQ(structRoot["K"].GetSize(), 1);
    // The upper limits on the way to the last leaf follow the new key.
    for (CObjectPtr node = structRoot["ParentTree"]; node.Has("Limits");
         node = node["Kids"][node["Kids"].GetSize() - 1])
      EXPECT_EQ(node["Limits"][1].GetInteger64Value(-1), key) << parentTree;
  }
}

}  // namespace
}  // namespace PDF
