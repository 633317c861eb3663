// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "streams/net/http_message.h"

namespace ZEB {

// One plain HTTP exchange without redirections, whose answer is read whole.
class CHTTP {
 public:
  struct CAnswer {
    uint32_t status = 0;  // 0 for an answer that is not HTTP, or a success that is cut short.
    CStreamPtr body;      // Null when it is empty, incomplete or of unannounced length.
  };

  CHTTP();

  void SetHeader(std::string_view name, std::string value) { m_headers.SetHeader(name, std::move(value)); }
  void RemoveHeader(std::string_view name) { m_headers.RemoveHeader(name); }
  void SetBasicAuthorization(std::string_view userInfo) {
    SetHeader("Authorization", MakeBasicAuthorization(userInfo));
  }

  bool Connect(const CUriAuthority& server, const std::optional<CUriAuthority>& proxy, int32_t timeout);
  // GET, or POST or PUT with a body.
  bool SendRequest(std::string_view path, THttpMethod verb, std::span<const uint8_t> body = {});
  CAnswer ReadResponse();

 private:
  CHttpHeaders m_headers;
  CObjectPtr<INetworkStream> m_connection;
};

}  // namespace ZEB
