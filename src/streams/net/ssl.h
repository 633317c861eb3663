// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "streams/net/network_stream.h"

struct ssl_ctx_st;
struct ssl_st;

namespace ZEB {

enum class TSslRole { Either, Client, Server };

// What TLS connections share: the certificates to trust and to present, and the ciphers. A peer must have a chain that
// leads to a trust anchor; until one is added here, those of the system hold.
class CSslContext final : public CObject {
 public:
  explicit CSslContext(TSslRole role);

  bool IsValid() const override { return m_context != nullptr; }
  TSslRole GetRole() const { return m_role; }
  // OpenSSL's code for the last failure of the functions below.
  uint32_t GetLastError() const { return m_lastError; }

  // DER or PEM.
  bool AddTrustedCertificate(std::span<const uint8_t> certificate);
  bool SetOwnCertificate(std::span<const uint8_t> pkcs12, std::u16string_view password);
  bool SetCipherList(std::u16string_view ciphers);

 private:
  friend class CSslFilter;

  bool Fail(std::string_view what);

  std::unique_ptr<ssl_ctx_st, void (*)(ssl_ctx_st*)> m_context;
  TSslRole m_role;
  bool m_hasOwnAnchors = false;
  uint32_t m_lastError = 0;
};

// TLS over another connection. The constructor shakes hands; if that fails the filter is invalid.
class CSslFilter final : public INetworkStream {
 public:
  // The peer's certificate must name `host`, if one is given: a name, or an IP address. `Either` takes the context's
  // role.
  CSslFilter(CObjectPtr<CSslContext> context, CObjectPtr<INetworkStream> inner, TSslRole role, std::string_view host);
  ~CSslFilter() override { Close(); }

  bool IsValid() const override { return m_connection && m_isEstablished; }
  size_t ReadSome(std::span<uint8_t> buffer) override;
  size_t Write(std::span<const uint8_t> data) override;

  void SetTimeout(int32_t seconds) override { m_inner->SetTimeout(seconds); }
  uint32_t GetSocket() const override { return m_inner->GetSocket(); }
  bool IsUsable() const override;
  bool Close() override;
  bool IsClosed() const override { return m_peerClosed; }

 private:
  bool Attach();
  bool ExpectHost(std::string_view host);
  void Fail(std::string_view what, int result);

  CObjectPtr<CSslContext> m_context;
  CObjectPtr<INetworkStream> m_inner;
  std::unique_ptr<ssl_st, void (*)(ssl_st*)> m_connection;
  bool m_isEstablished = false;
  bool m_peerClosed = false;
};

}  // namespace ZEB
