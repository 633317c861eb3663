// SPDX-License-Identifier: Apache-2.0
#include "support/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Support {
namespace {

// The length of the JPEG 2000 box that starts there.
size_t BoxLength(const std::string& file, size_t at) {
  size_t length = 0;
  // The length is big-endian: bytes 00 00 01 2D give 301. Without the cast, a byte of 0x80 or more
  // could be sign-extended over the higher bits.
  for (size_t i = 0; i < 4; ++i) length = length << 8 | static_cast<uint8_t>(file[at + i]);
  return length;
}

void SetBoxLength(std::string& file, size_t at, size_t length) {
  for (size_t i = 0; i < 4; ++i) file[at + i] = static_cast<char>(length >> (24 - 8 * i));
}

// Replaces that many bytes of the header box by the boxes.
std::string WithHeaderBoxes(std::string file, size_t at, size_t replaced, const std::string& boxes) {
  // A box starts with four bytes of length, then its type, so it begins 4 bytes before the name
  // found.
  const size_t header = file.find("jp2h") - 4;
  const size_t length = BoxLength(file, header);
  file.replace(at, replaced, boxes);
  // The header box must count its new contents: with 45 bytes, of which 15 give way to 40, it
  // becomes 70. Its start is still valid because the replaced bytes lie after it.
  SetBoxLength(file, header, length + boxes.size() - replaced);
  return file;
}

}  // namespace

std::string WithChannelDefinitions(std::string file, std::initializer_list<std::array<uint16_t, 3>> definitions) {
  std::string box(8, '\0');
  const auto append = [&](uint16_t value) { box.append({static_cast<char>(value >> 8), static_cast<char>(value)}); };
  // The count comes first, then three 16-bit values for each definition, so two definitions make a
  // box of 8 + 2 + 12 = 22 bytes.
  append(static_cast<uint16_t>(definitions.size()));
  for (const auto& definition : definitions) std::ranges::for_each(definition, append);
  box.replace(4, 4, "cdef");
  SetBoxLength(box, 0, box.size());
  const size_t header = file.find("jp2h") - 4;
  // This is the first byte after the header box; inserting there and lengthening the header makes
  // the new box its last child.
  const size_t end = header + BoxLength(file, header);
  return WithHeaderBoxes(std::move(file), end, 0, box);
}

std::string WithColorSpecifications(std::string file, std::initializer_list<std::string> contents) {
  std::string boxes;
  for (const std::string& content : contents) {
    std::string box = std::string(4, '\0') + "colr" + content;
    SetBoxLength(box, 0, box.size());
    boxes += box;
  }
  const size_t colr = file.find("colr") - 4;
  const size_t length = BoxLength(file, colr);
  return WithHeaderBoxes(std::move(file), colr, length, boxes);
}

std::string ColorSpecificationOf(const std::string& file) {
  const size_t colr = file.find("colr") - 4;
  // Skips the 8 bytes of length and type, so a box of 15 bytes yields 7.
  return file.substr(colr + 8, BoxLength(file, colr) - 8);
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  content << file.rdbuf();
  return std::move(content).str();
}

void WriteFile(const std::string& path, std::string_view content) {
  std::ofstream file(path, std::ios::binary);
  // Flushing inside the condition brings out a failure of buffered output here; the stream's
  // destructor would swallow it.
  if (!(file << content << std::flush)) throw std::runtime_error("cannot write " + path);
}

CTempDir::CTempDir() : m_path(std::filesystem::temp_directory_path() / "quarnel-test-XXXXXX") {
  // mkdtemp overwrites the X's in place, so m_path then holds the real name.
  if (!mkdtemp(m_path.data())) throw std::runtime_error("cannot create " + m_path);
}

CTempDir::~CTempDir() {
  // With an error code, remove_all reports a failure there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

std::string CTempDir::Write(std::string_view name, std::string_view content) const {
  WriteFile(Path(name), content);
  return Path(name);
}

// A pipe holds at least 64 KiB, so that the bytes are written before anything reads them.
CFilledPipe::CFilledPipe(std::string_view content) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
  const bool isWritten = write(ends[1], content.data(), content.size()) == static_cast<ssize_t>(content.size());
  // Once this end is closed, a reader meets the end of the file after the content instead of
  // waiting for more.
  close(ends[1]);
  m_descriptor = ends[0];
  if (!isWritten) {
    // The destructor does not run for an object whose constructor throws, so the descriptor is
    // closed here.
    close(m_descriptor);
    throw std::runtime_error("cannot fill a pipe");
  }
  m_path = "/dev/fd/" + std::to_string(m_descriptor);
}

CFilledPipe::~CFilledPipe() { close(m_descriptor); }

}  // namespace Support
