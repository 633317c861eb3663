// SPDX-License-Identifier: Apache-2.0
#include "streams/net/ssl.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <limits>

#include "base/ascii.h"
#include "base/library.h"
#include "base/tls_error.h"
#include "base/trace.h"
#include "base/unicode.h"
#include "streams/net/openssl_ptr.h"

namespace ZEB {
namespace {

// Runs TLS by OpenSSL over any INetworkStream. CSslContext holds the settings, trust anchors and
// own certificate that connections share; CSslFilter makes one connection from it and completes
// the handshake in its constructor. OpenSSL reaches the inner stream through a custom BIO, whose
// callbacks translate between the two conventions for results. Errors come from OpenSSL's queue of
// the thread, which is therefore cleared before each handshake, read or write, so that a stale
// entry is not taken for the reason of a new failure.
constexpr char kComponent[] = "SSL";

// OpenSSL reaches a connection through these callbacks, which must not throw.
BIO_METHOD* g_streamMethod = nullptr;

// Attach stores this pointer in the BIO, which does not own the stream.
INetworkStream& StreamOf(BIO* bio) { return *static_cast<INetworkStream*>(BIO_get_data(bio)); }

int ReadFromStream(BIO* bio, char* buffer, int size) noexcept try {
  const size_t count = StreamOf(bio).ReadSome({reinterpret_cast<uint8_t*>(buffer), static_cast<size_t>(size)});
  // The end of the data stays 0, so OpenSSL can tell it from a failure, which is -1.
  return count == kReadFailed ? -1 : static_cast<int>(count);
} catch (...) {
  return -1;
}

int WriteToStream(BIO* bio, const char* data, int size) noexcept try {
  const size_t count = StreamOf(bio).Write({reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(size)});
  // Write reports failure as 0, but OpenSSL expects a negative result for it.
  return count == 0 ? -1 : static_cast<int>(count);
} catch (...) {
  return -1;
}

long ControlStream(BIO* bio, int command, long, void*) noexcept {
  // Flushing succeeds at once, as nothing is buffered here. Commands other than these two answer
  // 0, for unsupported.
  return command == BIO_CTRL_FLUSH || (command == BIO_CTRL_EOF && StreamOf(bio).IsClosed());
}

bool StartSsl(bool) {
  g_streamMethod = BIO_meth_new(BIO_TYPE_START | BIO_TYPE_SOURCE_SINK, "ZEB::INetworkStream");
  if (!g_streamMethod) return false;
  BIO_meth_set_read(g_streamMethod, ReadFromStream);
  BIO_meth_set_write(g_streamMethod, WriteToStream);
  BIO_meth_set_ctrl(g_streamMethod, ControlStream);
  TraceInfo(kComponent, "OpenSSL initialized.");
  return true;
}

// The host may go on using OpenSSL, so only what is ours is freed.
void StopSsl() {
  BIO_meth_free(std::exchange(g_streamMethod, nullptr));
  TraceInfo(kComponent, "OpenSSL uninitialized.");
}

constinit CLibraryHandle g_sslLibrary(StartSsl, StopSsl);

// Takes the oldest entry, usually the root cause, and drops the rest. OpenSSL has no reason text
// for some codes, which then give an empty one.
CForeignError TakeCryptoError() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  const char* reason = ERR_reason_error_string(code);
  return {static_cast<uint32_t>(code), reason ? reason : ""};
}

const char* DescribeProtocolError(int code, int result) {
  if (code == SSL_ERROR_SYSCALL) return result != 0 ? "Connection error" : "The connection was closed unexpectedly";
  return code == SSL_ERROR_SSL           ? "SSL Error"
         : code == SSL_ERROR_ZERO_RETURN ? "The SSL connection has been closed."
                                         : "";
}

// OpenSSL counts in int; a larger request is served in part, as any read or write may be.
int ClampToInt(size_t count) { return static_cast<int>(std::min<size_t>(count, std::numeric_limits<int>::max())); }

std::string GetSubject(const X509* certificate) {
  char subject[128] = "";
  X509_NAME_oneline(X509_get_subject_name(certificate), subject, sizeof subject);
  return subject;
}

}  // namespace

CSslContext::CSslContext(TSslRole role) : m_context(nullptr, SSL_CTX_free), m_role(role) {
  if (!CLibrary::Attach(g_sslLibrary)) return;
  m_context.reset(SSL_CTX_new(role == TSslRole::Client   ? TLS_client_method()
                              : role == TSslRole::Server ? TLS_server_method()
                                                         : TLS_method()));
  if (!m_context) {
    Fail("Creating SSL context");
    return;
  }
  SSL_CTX_set_min_proto_version(m_context.get(), TLS1_VERSION);
  SSL_CTX_set_options(m_context.get(), SSL_OP_ALL);
  // A certificate in the store may end a chain even if it is not self-signed, so trusting an
  // intermediate one is enough.
  X509_VERIFY_PARAM_set_flags(SSL_CTX_get0_param(m_context.get()), X509_V_FLAG_PARTIAL_CHAIN);
  SSL_CTX_set_verify(m_context.get(), SSL_VERIFY_PEER, nullptr);
  // These system anchors apply until the first call of AddTrustedCertificate replaces them.
  SSL_CTX_set_default_verify_paths(m_context.get());
}

// Returns false so that callers can write "call || Fail(...)".
bool CSslContext::Fail(std::string_view what) {
  const CForeignError error = TakeCryptoError();
  m_lastError = error.GetCode();
  TraceError(kComponent, "%s failed with error 0x%08X: %S", what, error.GetCode(), error.GetMessage());
  return false;
}

bool CSslContext::AddTrustedCertificate(std::span<const uint8_t> data) {
  if (!IsValid()) return false;
  TOpenSslPtr<X509> certificate = DecodeDer(d2i_X509, data);
  if (!certificate) certificate.reset(PEM_read_bio_X509(OpenMemoryBio(data).get(), nullptr, nullptr, nullptr));
  if (!certificate) return Fail("Reading trusted certificate");
  // For PEM data, the DER attempt has left errors in the queue, and TakeCryptoError would report
  // them for a later failure.
  ERR_clear_error();
  TraceInfo(kComponent, "Adding trusted certificate: %s", GetSubject(certificate.get()));

  // The first own certificate swaps the system's anchors for an empty store, which the context
  // then owns; later ones are added to it.
  if (!std::exchange(m_hasOwnAnchors, true)) SSL_CTX_set_cert_store(m_context.get(), X509_STORE_new());
  return X509_STORE_add_cert(SSL_CTX_get_cert_store(m_context.get()), certificate.get()) ||
         Fail("Adding trusted certificate");
}

bool CSslContext::SetOwnCertificate(std::span<const uint8_t> pkcs12, std::u16string_view password) {
  if (!IsValid()) return false;
  const TOpenSslPtr<PKCS12> container = DecodeDer(d2i_PKCS12, pkcs12);
  if (!container) return Fail("Reading own certificate");
  const CIdentity identity = ParsePkcs12(*container, WideToAnsi(password));
  // A wrong password shows here, as it leaves the certificate null.
  if (!identity.certificate) return Fail("Parsing own certificate");

  TraceInfo(kComponent, "Setting own certificate: %s", GetSubject(identity.certificate.get()));
  // The certificate goes first, so that OpenSSL checks the key against it and refuses one that
  // does not match.
  if (!SSL_CTX_use_certificate(m_context.get(), identity.certificate.get()) ||
      !SSL_CTX_use_PrivateKey(m_context.get(), identity.key.get())) {
    return Fail("Setting own certificate");
  }
  // The chain belongs to the certificate just set, so it must come last. OpenSSL takes its own
  // references, and a null chain counts as success.
  return SSL_CTX_set1_chain(m_context.get(), identity.chain.get()) || Fail("Adding certificate chain");
}

bool CSslContext::SetCipherList(std::u16string_view ciphers) {
  if (!IsValid()) return false;
  TraceInfo(kComponent, "Setting cipher list: %s", ciphers);
  // This governs TLS 1.2 and below; OpenSSL configures the suites of TLS 1.3 separately.
  return SSL_CTX_set_cipher_list(m_context.get(), WideToAnsi(ciphers).c_str()) || Fail("Setting cipher list");
}

CSslFilter::CSslFilter(CObjectPtr<CSslContext> context, CObjectPtr<INetworkStream> inner, TSslRole role,
                       std::string_view host)
    : m_context(std::move(context)), m_inner(std::move(inner)), m_connection(nullptr, SSL_free) {
  // The qualification is needed because the member IsUsable hides the function of the namespace.
  if (!ZEB::IsUsable(m_context) || !ZEB::IsUsable(m_inner)) {
    CTLSError::Set(CForeignError(SSL_ERROR_SYSCALL, DescribeProtocolError(SSL_ERROR_SYSCALL, -1)));
    return;
  }
  ERR_clear_error();
  if (!Attach() || !ExpectHost(host)) {
    CTLSError::Set(TakeCryptoError());
    TraceConnectionFailure(kComponent, GetSocket(), "Creating connection");
    return;
  }
  // Either defers to the context's role; if that is Either too, the connection accepts.
  const bool isClient = (role == TSslRole::Either ? m_context->GetRole() : role) == TSslRole::Client;
  const int result = isClient ? SSL_connect(m_connection.get()) : SSL_accept(m_connection.get());
  m_isEstablished = result == 1;
  if (!m_isEstablished) {
    Fail("Connection setup", result);
    return;
  }
  char cipher[128];
  if (const SSL_CIPHER* current = SSL_get_current_cipher(m_connection.get());
      current && SSL_CIPHER_description(current, cipher, sizeof cipher)) {
    TraceDebug(kComponent, "[%u] Handshake successful. Current cipher is: %s.", GetSocket(), Trim(cipher));
  } else {
    TraceDebug(kComponent, "[%u] Handshake successful. Current cipher is unknown.", GetSocket());
  }
}

bool CSslFilter::Attach() {
  m_connection.reset(SSL_new(m_context->m_context.get()));
  BIO* bio = m_connection ? BIO_new(g_streamMethod) : nullptr;
  if (!bio) return false;
  // The BIO holds a bare pointer, so m_inner must live as long as m_connection.
  BIO_set_data(bio, m_inner.Get());
  BIO_set_init(bio, 1);
  // The connection now owns the BIO; passing it for both directions uses up just one reference.
  SSL_set_bio(m_connection.get(), bio, bio);
  // Without this, a read could stop after a record that carries no data, such as a session ticket.
  SSL_set_mode(m_connection.get(), SSL_MODE_AUTO_RETRY);
  return true;
}

bool CSslFilter::ExpectHost(std::string_view host) {
  if (host.empty()) return true;
  // "[::1]" has 5 characters, of which the middle 3 give "::1".
  const std::string name(host.starts_with('[') ? host.substr(1, host.size() - 2) : host);
  X509_VERIFY_PARAM* verification = SSL_get0_param(m_connection.get());
  if (X509_VERIFY_PARAM_set1_ip_asc(verification, name.c_str())) return true;  // RFC 6066, 3: no server name then.
  // "*.example.com" may still match, but "w*.example.com" may not.
  X509_VERIFY_PARAM_set_hostflags(verification, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  // The first call tells the server which host is wanted, so that it can pick its certificate; the
  // second makes verification compare that certificate with the name.
  return SSL_set_tlsext_host_name(m_connection.get(), name.c_str()) &&
         X509_VERIFY_PARAM_set1_host(verification, name.data(), name.size());
}

void CSslFilter::Fail(std::string_view what, int result) {
  // SSL_get_error looks at the error queue, so it has to run before TakeCryptoError empties it.
  const int code = SSL_get_error(m_connection.get(), result);
  m_peerClosed |= code == SSL_ERROR_ZERO_RETURN || m_inner->IsClosed();
  if (ERR_peek_error() != 0) {
    CTLSError::Set(TakeCryptoError());
  } else if (code != SSL_ERROR_SYSCALL || m_inner->IsClosed()) {  // Otherwise the inner stream has said why.
    CTLSError::Set(CForeignError(code, DescribeProtocolError(code, result)));
  }
  TraceConnectionFailure(kComponent, GetSocket(), what);
}

// Only the peer's closing message ends the data: a connection that is merely cut could hide a truncation.
size_t CSslFilter::ReadSome(std::span<uint8_t> buffer) {
  if (!IsValid()) return kReadFailed;
  ERR_clear_error();
  const int result = SSL_read(m_connection.get(), buffer.data(), ClampToInt(buffer.size()));
  if (result > 0) return result;
  // Asked before Fail, which empties the queue that this answer depends on.
  const bool hasEnded = SSL_get_error(m_connection.get(), result) == SSL_ERROR_ZERO_RETURN;
  Fail("Read", result);
  return hasEnded ? 0 : kReadFailed;
}

size_t CSslFilter::Write(std::span<const uint8_t> data) {
  if (!IsValid()) return 0;
  ERR_clear_error();
  const int result = SSL_write(m_connection.get(), data.data(), ClampToInt(data.size()));
  if (result <= 0) Fail("Write", result);
  return std::max(result, 0);
}

// A peer that has said goodbye may keep the connection open beneath, but will not answer on it.
bool CSslFilter::IsUsable() const {
  // Decrypted bytes still pending belong to the last exchange and would be read as the start of
  // the next answer.
  return IsValid() && !m_peerClosed && SSL_pending(m_connection.get()) == 0 && m_inner->IsUsable();
}

bool CSslFilter::Close() {
  if (!m_connection) return true;
  // A result of 0 means that the closing message was sent but the peer's has not come; this counts
  // as success and is not waited for.
  const int result = m_isEstablished && !m_peerClosed ? SSL_shutdown(m_connection.get()) : 0;
  if (result < 0) Fail("Connection shutdown", result);
  // Freed after Fail, which still needs it, and before the inner stream closes.
  m_connection.reset();
  // The inner stream is closed first in this expression, so a failed shutdown does not leave it
  // open.
  return m_inner->Close() && result >= 0;
}

}  // namespace ZEB
