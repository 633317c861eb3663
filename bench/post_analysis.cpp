// SPDX-License-Identifier: Apache-2.0
// What the analysis of the written output adds to a conversion: each document is converted COUNT times on one handle
// with that analysis and COUNT times without it, and the mean processor time of each and their difference are
// printed.
//
//   bench_post_analysis [--count=20] [FILE...]
//
// Without a FILE it converts generated documents: one page with fonts to substitute, and the mixed document.

#include <quarnel/quarnel.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/documents.h"
#include "support/files.h"
#include "support/measure.h"
#include "support/options.h"

namespace {

using namespace Bench;

// The mean processor time of one conversion in milliseconds; negative if one failed.
double MeanMilliseconds(TQuarnelConverter* converter, const std::string& document, int count) {
  double total = 0;
  for (int i = 0; i < count; ++i) {
    const double start = ProcessSeconds();
    if (!ConvertInMemory(converter, document)) return -1;
    total += ProcessSeconds() - start;
  }
  return total * 1e3 / count;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 20;
  std::vector<std::pair<std::string, std::string>> documents;
  for (const std::string_view argument : std::vector<std::string_view>(argv + 1, argv + argc)) {
    if (ReadNumberOption(argument, "--count=", count)) continue;
    if (argument.starts_with("--")) {
      std::fputs("usage: bench_post_analysis [--count=20] [FILE...]\n", stderr);
      return 2;
    }
    documents.emplace_back(argument, Support::ReadFile(std::string(argument)));
  }
  if (documents.empty()) {
    documents.emplace_back("one page with fonts", MakeDocument(Item::Fonts, 1));
    documents.emplace_back("mixed document", MakeMixedDocument());
  }

  std::printf("load average %s\n", LoadAverage().c_str());
  QuarnelInitialize();
  TQuarnelConverter* converter = QuarnelCreateObject();
  bool succeeded = true;
  for (const auto& [name, document] : documents) {
    // The first conversion makes what the process shares, such as the installed fonts, and is not counted.
    ConvertInMemory(converter, document);
    QuarnelSetPostAnalyze(converter, 1);
    const double with = MeanMilliseconds(converter, document, count);
    QuarnelSetPostAnalyze(converter, 0);
    const double without = MeanMilliseconds(converter, document, count);
    if (with < 0 || without < 0 || document.empty()) {
      std::printf("%s: a conversion failed\n", name.c_str());
      succeeded = false;
      continue;
    }
    std::printf("%s: %.2f ms with the analysis of the output, %.2f ms without, %.2f ms for it (%.0f%%)\n", name.c_str(),
                with, without, with - without, with > 0 ? (with - without) * 100 / with : 0.0);
  }
  QuarnelDestroyObject(converter);
  QuarnelUnInitialize();
  return succeeded ? 0 : 1;
}
