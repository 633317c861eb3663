// SPDX-License-Identifier: Apache-2.0
// Where the bytes of a small output go beyond its input's. Every PDF/A output carries an XMP packet, written without a
// filter, which in a file of a few kilobytes outweighs all that object streams and a cross-reference stream save, so
// the growth of a small file is mostly the packet's. Converts each document at PDF/A-2b in memory and prints its size
// in and out, their ratio, the bytes of the metadata stream's data, and the ratio that the output has without them.
//
//   bench_output_size FILE...

#include <quarnel/quarnel.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The dictionary of the metadata stream as the generator writes it, up to the value of its Length.
constexpr std::string_view kMetadataHead = "<<\n/Type /Metadata\n/Subtype /XML\n/Length ";
// More digits than any length of a file has.
constexpr size_t kLengthDigits = 20;

std::optional<std::string> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The length of the data of the document's metadata stream: that of the last such dictionary, as the catalog's packet
// is written after those of pages and other objects. 0 when there is none.
size_t MetadataBytes(std::string_view output) {
  const size_t at = output.rfind(kMetadataHead);
  if (at == std::string_view::npos) return 0;
  const std::string_view number = output.substr(at + kMetadataHead.size(), kLengthDigits);
  size_t length = 0;
  std::from_chars(number.data(), number.data() + number.size(), length);
  return length;
}

// Converts and prints one line; false when the conversion wrote nothing.
bool Measure(TQuarnelConverter* converter, std::string_view name, std::string_view input) {
  void* output = nullptr;
  size_t size = 0;
  QuarnelConvertMemA(converter, input.data(), input.size(), nullptr, &output, &size, nullptr, nullptr);
  if (!output || size == 0) {
    QuarnelFreeMem(output);
    std::fprintf(stderr, "%.*s: no output\n", static_cast<int>(name.size()), name.data());
    return false;
  }
  const size_t packet = MetadataBytes(std::string_view(static_cast<const char*>(output), size));
  QuarnelFreeMem(output);
  const double in = static_cast<double>(input.size());
  std::printf("%-32.*s %9zu %9zu %6.3f %6zu %6.3f\n", static_cast<int>(name.size()), name.data(), input.size(), size,
              static_cast<double>(size) / in, packet, static_cast<double>(size - packet) / in);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: bench_output_size FILE...\n", stderr);
    return 2;
  }
  QuarnelInitialize();
  TQuarnelConverter* converter = QuarnelCreateObject();
  QuarnelSetCompliance(converter, ePDFA2b);
  QuarnelSetConvertAlways(converter, 1);
  std::printf("%-32s %9s %9s %6s %6s %6s\n", "document", "in", "out", "ratio", "xmp", "w/o");
  bool succeeded = true;
  for (int i = 1; i < argc; ++i) {
    const std::optional<std::string> input = ReadFile(argv[i]);
    if (!input) std::fprintf(stderr, "%s: cannot be read\n", argv[i]);
    const std::string name = std::filesystem::path(argv[i]).filename().string();
    succeeded = input && Measure(converter, name, *input) && succeeded;
  }
  QuarnelDestroyObject(converter);
  QuarnelUnInitialize();
  return succeeded ? 0 : 1;
}
