// SPDX-License-Identifier: Apache-2.0
#include "support/files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Support {

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  content << file.rdbuf();
  return std::move(content).str();
}

void WriteFile(const std::string& path, std::string_view content) {
  std::ofstream file(path, std::ios::binary);
  if (!(file << content << std::flush)) throw std::runtime_error("cannot write " + path);
}

CTempDir::CTempDir() : m_path(std::filesystem::temp_directory_path() / "quarnel-test-XXXXXX") {
  if (!mkdtemp(m_path.data())) throw std::runtime_error("cannot create " + m_path);
}

CTempDir::~CTempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

std::string CTempDir::Write(std::string_view name, std::string_view content) const {
  WriteFile(Path(name), content);
  return Path(name);
}

}  // namespace Support
