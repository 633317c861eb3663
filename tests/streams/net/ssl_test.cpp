// SPDX-License-Identifier: Apache-2.0
#include "streams/net/ssl.h"

#include <gmock/gmock.h>
#include <openssl/ssl.h>

#include "base/library.h"
#include "base/tls_error.h"
#include "streams/net/tcp_stream.h"
#include "support/command.h"
#include "support/files.h"
#include "support/server.h"

namespace ZEB {
namespace {

// A certificate for "localhost", with its key, as PEM, DER and PKCS#12 under the password "right".
class SslTest : public testing::Test {
 protected:
  // The steps are chained with &&, since both conversions need the cert.pem of the first one. The
  // key is left unencrypted, so that s_server can load it without asking for a password.
  SslTest() {
    Support::OutputOf("cd " + m_dir.Path() +
                      " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=localhost"
                      " -addext subjectAltName=DNS:localhost -keyout key.pem -out cert.pem 2>/dev/null"
                      " && openssl x509 -in cert.pem -outform DER -out cert.der"
                      " && openssl pkcs12 -export -in cert.pem -inkey key.pem -passout pass:right -out own.p12");
  }

  // The string carries its length, so the zero bytes that DER and PKCS#12 may hold survive the
  // copy.
  std::vector<uint8_t> Read(std::string_view name) const {
    const std::string content = m_dir.Read(name);
    return {content.begin(), content.end()};
  }

  // GoogleTest builds a new fixture for each test, so each has its own directory and key pair.
  const Support::CTempDir m_dir;
};

TEST_F(SslTest, ReadsCertificatesAndCipherLists) {
  const auto context = MakeObject<CSslContext>(TSslRole::Client);
  ASSERT_TRUE(context->IsValid());
  EXPECT_TRUE(context->AddTrustedCertificate(Read("cert.pem")));
  // This is the certificate just added, in another encoding: a duplicate counts as success and
  // leaves no error behind.
  EXPECT_TRUE(context->AddTrustedCertificate(Read("cert.der")));
  EXPECT_EQ(context->GetLastError(), 0u);
  EXPECT_FALSE(context->AddTrustedCertificate(Support::Bytes("no certificate")));
  EXPECT_NE(context->GetLastError(), 0u);

  // The wrong password comes first, which shows that a failed attempt does not spoil the context
  // for the next.
  EXPECT_FALSE(context->SetOwnCertificate(Read("own.p12"), u"wrong"));
  EXPECT_TRUE(context->SetOwnCertificate(Read("own.p12"), u"right"));
  // A bare certificate holds no private key and is no PKCS#12 container, so even the right
  // password cannot help.
  EXPECT_FALSE(context->SetOwnCertificate(Read("cert.der"), u"right"));

  EXPECT_TRUE(context->SetCipherList(u"HIGH:!aNULL"));
  EXPECT_FALSE(context->SetCipherList(u"NO-SUCH-CIPHER"));
}

TEST_F(SslTest, ReadsUntilThePeerSaysGoodbye) {
  const uint16_t port = Support::FindFreePort();
  const Support::CServerProcess server("openssl s_server -quiet -www -cert " + m_dir.Path("cert.pem") + " -key " +
                                           m_dir.Path("key.pem") + " -accept 127.0.0.1:" + std::to_string(port) +
                                           " >/dev/null 2>&1",
                                       port);
  const auto context = MakeObject<CSslContext>(TSslRole::Client);
  // The certificate is self-signed, so it must itself be trusted. The later connections share this
  // context, which leaves the host name as the only reason for them to fail.
  ASSERT_TRUE(context->AddTrustedCertificate(Read("cert.pem")));

  const auto tls =
      MakeObject<CSslFilter>(context, CTCPStream::Connect("127.0.0.1", port, 30), TSslRole::Either, "localhost");
  ASSERT_TRUE(tls->IsValid());
  // The empty line ends the request. With -www the server answers with a status page and then
  // closes, which ends the loop below.
  ASSERT_TRUE(tls->WriteAll(Support::Bytes("GET / HTTP/1.0\r\n\r\n")));
  std::string answer;
  uint8_t block[512];
  // Both end values must be ruled out before the append: kReadFailed is no byte count and would
  // run past the block.
  for (size_t count; (count = tls->ReadSome(block)) != 0 && count != kReadFailed;) answer.append(block, block + count);
  EXPECT_THAT(answer, testing::StartsWith("HTTP/1.0 200 ok"));
  EXPECT_TRUE(tls->IsClosed());
  EXPECT_FALSE(tls->IsUsable());

  EXPECT_TRUE(tls->Close());
  EXPECT_FALSE(tls->IsValid());
  // After Close a read reports failure, not the 0 that stands for the end of data.
  EXPECT_EQ(tls->ReadSome(block), kReadFailed);

  // Clearing the code ensures that the message below comes from the missing stream and not from an
  // earlier failure.
  CTLSError::SetCode(0);
  EXPECT_FALSE(MakeObject<CSslFilter>(context, nullptr, TSslRole::Client, "localhost")->IsValid());
  EXPECT_EQ(CTLSError::Get().GetMessage(), u"Connection error");

  const auto mismatch =
      MakeObject<CSslFilter>(context, CTCPStream::Connect("127.0.0.1", port, 30), TSslRole::Client, "another.host");
  EXPECT_FALSE(mismatch->IsValid());
  EXPECT_EQ(CTLSError::Get().GetMessage(), u"certificate verify failed");

  // An address is sent as no server name, yet the certificate must name it: this one names localhost only.
  const auto byAddress =
      MakeObject<CSslFilter>(context, CTCPStream::Connect("127.0.0.1", port, 30), TSslRole::Client, "127.0.0.1");
  EXPECT_FALSE(byAddress->IsValid());
  EXPECT_EQ(CTLSError::Get().GetMessage(), u"certificate verify failed");
}

// The host may use OpenSSL too, before and after the library.
TEST(Ssl, LeavesOpenSslReadyForTheHostAtShutdown) {
  ASSERT_TRUE(MakeObject<CSslContext>(TSslRole::Client)->IsValid());
  // The context above was a temporary and is already released here, so none of the library's
  // objects outlives the shutdown.
  CLibrary::Destroy();
  const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> hosts(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  EXPECT_TRUE(hosts);
  // No call sets the library up again in between, and the host's own context is still alive.
  EXPECT_TRUE(MakeObject<CSslContext>(TSslRole::Client)->IsValid());
}

}  // namespace
}  // namespace ZEB
