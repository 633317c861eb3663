// SPDX-License-Identifier: Apache-2.0
#include "streams/net/inet_stream.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "base/tls_error.h"
#include "base/unicode.h"
#include "streams/file_stream.h"
#include "streams/net/http_client.h"
#include "streams/net/proxy_environment.h"

namespace ZEB {
namespace {

// Serves a URL as a byte stream through a table of plug-in functions. CInetStream opens a handle
// in its constructor, turns each read or move into one call of that table, and closes the handle
// in its destructor; without a handle its calls fail or give a fixed value. In the built-in table
// a handle is the address of a heap object that holds the stream from the HTTP client, so the
// remaining entries only forward to that stream. Negative results carry failures across the table.
constexpr int32_t kTimeoutSeconds = 60;
constexpr int64_t kRangeBlockSize = 1 << 20;

// What a handle of the built-in plug-in points to.
struct CInetResource {
  CStreamPtr stream;
};

CStreamPtr& StreamOf(CInetEntryPoints::THandle handle) { return static_cast<CInetResource*>(handle)->stream; }

CInetEntryPoints::THandle OpenUrl(const char16_t* url) {
  CUri target(WideToAnsi(url));
  if (target.scheme != "https") {
    CTLSError::SetCode(0);
    return nullptr;
  }
  // The user info is decoded before the client gets it: "%40" in the URL becomes "@".
  if (target.authority) target.authority->userInfo = PercentDecode(target.authority->userInfo.Get());
  CStreamPtr stream = CHttpClient(FindEnvironmentProxy(target), kTimeoutSeconds)
                          .Get(target, {}, MakeObject<CTempFileStream>(), kRangeBlockSize);
  // The caller owns the handle until CloseUrl deletes it.
  return stream ? new CInetResource{std::move(stream)} : nullptr;
}

void CloseUrl(CInetEntryPoints::THandle handle) { delete static_cast<CInetResource*>(handle); }

int64_t GetUrlFilePointer(CInetEntryPoints::THandle handle, int32_t what) {
  return what == CInetEntryPoints::kLength ? StreamOf(handle)->GetLength() : CInetEntryPoints::kUnknown;
}

int64_t SetUrlFilePointer(CInetEntryPoints::THandle handle, int64_t offset, CInetEntryPoints::TOrigin origin) {
  const CStreamPtr& stream = StreamOf(handle);
  const bool isMoved = origin == CInetEntryPoints::kFromStart ? stream->Seek(offset) : stream->Skip(offset);
  // A move that fails gives -1, which Skip and Seek of CInetStream recognise by its sign.
  return isMoved ? stream->Tell() : CInetEntryPoints::kUnknown;
}

int32_t ReadUrl(CInetEntryPoints::THandle handle, void* buffer, uint32_t count) {
  // The result is an int32_t, so a count of 3,000,000,000 is cut to 2,147,483,647 and served as a
  // short read.
  const size_t most = std::min<size_t>(count, std::numeric_limits<int32_t>::max());
  const size_t read = StreamOf(handle)->ReadSome({static_cast<uint8_t*>(buffer), most});
  return read == kReadFailed ? -1 : static_cast<int32_t>(read);
}

constexpr CInetEntryPoints kBuiltInPlugin = {OpenUrl, CloseUrl, GetUrlFilePointer, SetUrlFilePointer, ReadUrl};

}  // namespace

const CInetEntryPoints& GetBuiltInInetPlugin() { return kBuiltInPlugin; }

// The plug-in is kept by reference, so its table must outlive the stream.
CInetStream::CInetStream(std::u16string_view url, std::u16string_view name, const CInetEntryPoints& plugin)
    : m_plugin(plugin), m_name(name) {
  // The view need not end in a null character, which the plug-in's open relies on; the copy
  // supplies it.
  const std::u16string text(url);
  if (text.find(u"http:") != std::u16string::npos || text.find(u"https:") != std::u16string::npos ||
      text.find(u"ftp:") != std::u16string::npos) {
    m_handle = m_plugin.open(text.c_str());
  }
}

CInetStream::~CInetStream() {
  if (m_handle) m_plugin.close(m_handle);
}

int64_t CInetStream::GetLength() const {
  return m_handle ? m_plugin.getFilePointer(m_handle, CInetEntryPoints::kLength) : 0;
}

bool CInetStream::Skip(int64_t count) {
  return m_handle && m_plugin.setFilePointer(m_handle, count, CInetEntryPoints::kFromCurrent) >= 0;
}

int64_t CInetStream::Tell() const {
  // A move by 0 leaves the position alone and returns it.
  return m_handle ? m_plugin.setFilePointer(m_handle, 0, CInetEntryPoints::kFromCurrent) : kUnknownLength;
}

bool CInetStream::Seek(int64_t position) {
  return m_handle && m_plugin.setFilePointer(m_handle, position, CInetEntryPoints::kFromStart) >= 0;
}

size_t CInetStream::ReadSome(std::span<uint8_t> buffer) {
  if (!m_handle) return kReadFailed;
  const int32_t count =
      m_plugin.read(m_handle, buffer.data(), static_cast<uint32_t>(std::min<size_t>(buffer.size(), UINT32_MAX)));
  return count < 0 ? kReadFailed : static_cast<size_t>(count);
}

}  // namespace ZEB
