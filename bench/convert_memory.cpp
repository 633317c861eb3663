// SPDX-License-Identifier: Apache-2.0
// Converts a PDF that the caller holds in memory, as QuarnelConvertMem does for every binding. To be timed, and its
// peak memory compared with the size of the input.
//
//   bench_convert_memory IN [COMPLIANCE]    COMPLIANCE as a code, such as 0x1701 (the default)

#include <quarnel/quarnel.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_convert_memory IN [COMPLIANCE]\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::string input((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!file && !file.eof()) return 1;

  QuarnelInitialize();
  TQuarnelConverter* converter = QuarnelCreateObject();
  if (argc > 2) QuarnelSetCompliance(converter, static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 0)));
  void* output = nullptr;
  size_t outputSize = 0;
  const bool converted =
      QuarnelConvertMemA(converter, input.data(), input.size(), nullptr, &output, &outputSize, nullptr, nullptr);
  std::printf("%zu bytes in, %zu bytes out, %s\n", input.size(), outputSize,
              converted ? "converted" : QuarnelGetErrorMessageA(converter));
  QuarnelFreeMem(output);
  QuarnelDestroyObject(converter);
  QuarnelUnInitialize();
  return converted ? 0 : 1;
}
