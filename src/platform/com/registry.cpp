// SPDX-License-Identifier: Apache-2.0
#include "platform/com/registry.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string_view>

#include "platform/write_signals_held.h"

namespace COM {
namespace {

namespace fs = std::filesystem;

constexpr size_t kGuidLength = 38;
// Whom the umask lets read and write it, as a file that a stream makes.
constexpr mode_t kAnyoneWithinUmask = 0666;

fs::path GetRegistryPath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (data && *data) return fs::path(data) / "quarnel/registry";
  return home ? fs::path(home) / ".local/share/quarnel/registry" : fs::path();
}

std::string Fold(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  }
  return folded;
}

// Held while it lives. It belongs to its open file, so it keeps out the other threads of this process too.
class CFileLock {
 public:
  explicit CFileLock(const fs::path& path) : m_file(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    m_isHeld = m_file >= 0 && flock(m_file, LOCK_EX) == 0;
  }
  ~CFileLock() {
    if (m_file >= 0) close(m_file);
  }
  CFileLock(const CFileLock&) = delete;
  CFileLock& operator=(const CFileLock&) = delete;

  explicit operator bool() const { return m_isHeld; }

 private:
  int m_file;
  bool m_isHeld = false;
};

// Writes the text into a new file at the path and onto the disk.
bool WriteWhole(const fs::path& path, std::string_view text) {
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kAnyoneWithinUmask);
  if (file < 0) return false;
  bool isWritten = true;
  while (isWritten && !text.empty()) {
    const ssize_t count = write(file, text.data(), text.size());
    if (count > 0) text.remove_prefix(static_cast<size_t>(count));
    isWritten = count > 0 || (count < 0 && errno == EINTR);
  }
  isWritten = isWritten && fsync(file) == 0;
  return close(file) == 0 && isWritten;
}

}  // namespace

CRegistry::CRegistry() {
  std::ifstream file(GetRegistryPath());
  for (std::string key, name, value; file >> std::quoted(key) >> std::quoted(name) >> std::quoted(value);)
    Set(key, name, value);
}

bool CRegistry::Update(const std::function<void(CRegistry&)>& change) {
  const fs::path path = GetRegistryPath();
  if (path.empty()) return false;
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  const CFileLock lock(path.string() + ".lock");
  if (!lock) return false;
  CRegistry registry;
  change(registry);
  return registry.Save();
}

std::optional<std::string> CRegistry::Get(std::string_view key, std::string_view name) const {
  const auto found = m_values.find({Fold(key), Fold(name)});
  return found == m_values.end() ? std::nullopt : std::optional(found->second);
}

void CRegistry::Set(std::string_view key, std::string_view name, std::string_view value) {
  m_values[{Fold(key), Fold(name)}] = value;
}

void CRegistry::DeleteTree(std::string_view key) {
  std::erase_if(m_values,
                [root = Fold(key) + '\\'](const auto& entry) { return (entry.first.first + '\\').starts_with(root); });
}

bool CRegistry::Save() const {
  const fs::path path = GetRegistryPath();
  if (path.empty()) return false;
  std::ostringstream text;
  for (const auto& [place, value] : m_values)
    text << std::quoted(place.first) << ' ' << std::quoted(place.second) << ' ' << std::quoted(value) << '\n';
  const fs::path draft = path.string() + '.' + std::to_string(gettid());
  // The registry takes its place only once it is whole and on the disk, so that a full disk or a crash leaves the
  // earlier one. A write beyond the limit on the size of files fails rather than ending the process with SIGXFSZ.
  const Platform::CWriteSignalsHeld held;
  const bool isWritten = WriteWhole(draft, text.view());
  if (isWritten && std::rename(draft.c_str(), path.c_str()) == 0) return true;
  std::error_code error;
  fs::remove(draft, error);
  return false;
}

std::string FormatGuid(const GUID& guid) {
  const auto& b = guid.Data4;
  char text[kGuidLength + 1];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2,
                guid.Data3, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
  return text;
}

std::optional<GUID> ParseGuid(const std::string& text) {
  GUID guid{};
  auto& b = guid.Data4;
  int length = 0;
  std::sscanf(text.c_str(), "{%8x-%4hx-%4hx-%2hhx%2hhx-%2hhx%2hhx%2hhx%2hhx%2hhx%2hhx}%n", &guid.Data1, &guid.Data2,
              &guid.Data3, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7], &length);
  return length == kGuidLength ? std::optional(guid) : std::nullopt;
}

std::string GetModulePath(const void* address) {
  Dl_info module;
  std::error_code error;
  return dladdr(address, &module) ? fs::absolute(module.dli_fname, error).string() : std::string();
}

}  // namespace COM
