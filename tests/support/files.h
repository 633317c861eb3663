// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace Support {

// Tests hold binary data in std::string; these two view it either way.
inline std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
inline std::string Text(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// The JPEG 2000 file with a channel definition box (type, association) for each of the given channels at the end of
// its header.
std::string WithChannelDefinitions(std::string file, std::initializer_list<std::array<uint16_t, 3>> definitions);
// The JPEG 2000 file with its colour specification box replaced by boxes of these contents (method, precedence,
// approximation and the rest), and the contents of the first such box of a file.
std::string WithColorSpecifications(std::string file, std::initializer_list<std::string> contents);
std::string ColorSpecificationOf(const std::string& file);

// Both throw on failure, which fails the test.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view content);

// A fresh folder that is removed, with all that is in it, at the end of the scope.
class CTempDir {
 public:
  CTempDir();
  ~CTempDir();
  CTempDir(const CTempDir&) = delete;
  CTempDir& operator=(const CTempDir&) = delete;

  const std::string& Path() const { return m_path; }
  std::string Path(std::string_view name) const { return m_path + '/' + std::string(name); }

  // Creates the file and returns its path.
  std::string Write(std::string_view name, std::string_view content) const;
  std::string Read(std::string_view name) const { return ReadFile(Path(name)); }

 private:
  std::string m_path;
};

// A pipe that holds the bytes, with no writer left, named by its reading end: it gives them once, as a file given as
// "<(cat FILE)" does. Both throw on failure, which fails the test.
class CFilledPipe {
 public:
  explicit CFilledPipe(std::string_view content);
  ~CFilledPipe();
  CFilledPipe(const CFilledPipe&) = delete;
  CFilledPipe& operator=(const CFilledPipe&) = delete;

  const std::string& Path() const { return m_path; }

 private:
  int m_descriptor = -1;
  std::string m_path;
};

}  // namespace Support
