// SPDX-License-Identifier: Apache-2.0
// Converts generated documents with few and with many of one thing (pages, fonts, annotations, outline items,
// structure elements) and compares the processor time per item. The time of a document with one item, the cost of any
// conversion, is taken off both before they are divided, lest it make the few look dearer. A ratio near 1 says that the
// work grows in step with the document; one well above says that something grows faster.
//
//   bench_scaling [--few=100] [--many=10000] [--repeat=3] [ITEM...]    ITEM as printed, such as "fonts"

#include <quarnel/quarnel.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "support/documents.h"
#include "support/measure.h"
#include "support/options.h"

namespace {

using namespace Bench;

constexpr double kBar = 1.3;

struct COptions {
  int few = 100;
  int many = 10000;
  int repeat = 3;
  std::vector<Item> items;
};

bool ReadOptions(int argc, char** argv, COptions& options) {
  for (const std::string_view argument : std::vector<std::string_view>(argv + 1, argv + argc)) {
    if (ReadNumberOption(argument, "--few=", options.few) || ReadNumberOption(argument, "--many=", options.many) ||
        ReadNumberOption(argument, "--repeat=", options.repeat)) {
      continue;
    }
    const auto item = std::ranges::find(kItems, argument, NameOf);
    if (item == std::end(kItems)) return false;
    options.items.push_back(*item);
  }
  if (options.items.empty()) options.items.assign(std::begin(kItems), std::end(kItems));
  return options.few > 1 && options.many > options.few;
}

// The least processor time of `repeat` conversions, in seconds; negative if one failed.
double TimeConversion(TQuarnelConverter* converter, const std::string& document, int repeat) {
  double best = 0;
  for (int round = 0; round < repeat; ++round) {
    const double start = ProcessSeconds();
    std::string error;
    if (!ConvertInMemory(converter, document, &error)) {
      std::fprintf(stderr, "  conversion failed: %s\n", error.c_str());
      return -1;
    }
    const double seconds = ProcessSeconds() - start;
    best = round == 0 ? seconds : std::min(best, seconds);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  COptions options;
  if (!ReadOptions(argc, argv, options)) {
    std::fputs(
        "usage: bench_scaling [--few=100] [--many=10000] [--repeat=3] [pages|fonts|annotations|\"outline items\"|"
        "\"structure elements\"]...\n",
        stderr);
    return 2;
  }
  QuarnelInitialize();
  TQuarnelConverter* converter = QuarnelCreateObject();
  ConvertInMemory(converter, MakeDocument(Item::Pages, 1));  // fonts found and tables built before the clock runs
  std::printf("load average %s\n", LoadAverage().c_str());
  bool succeeded = true;
  for (const Item item : options.items) {
    const double one = TimeConversion(converter, MakeDocument(item, 1), options.repeat);
    const double few = TimeConversion(converter, MakeDocument(item, options.few), options.repeat);
    const double many = TimeConversion(converter, MakeDocument(item, options.many), std::max(1, options.repeat / 2));
    if (one < 0 || few < 0 || many < 0) {
      std::printf("%s: conversion failed\n", std::string(NameOf(item)).c_str());
      succeeded = false;
      continue;
    }
    const double perFew = (few - one) / (options.few - 1);
    const double perMany = (many - one) / (options.many - 1);
    if (perFew <= 0 || perMany <= 0) {
      std::printf("%s: %d take no longer than 1 to convert, too few to compare\n", std::string(NameOf(item)).c_str(),
                  perFew <= 0 ? options.few : options.many);
      succeeded = false;
      continue;
    }
    std::printf(
        "%s: 1 in %.3f s; %d in %.3f s (%.1f us each beyond the first), %d in %.2f s (%.1f us each): ratio "
        "%.2f, %s\n",
        std::string(NameOf(item)).c_str(), one, options.few, few, perFew * 1e6, options.many, many, perMany * 1e6,
        perMany / perFew, perMany / perFew <= kBar ? "within the bar of 1.3" : "above the bar of 1.3");
  }
  QuarnelDestroyObject(converter);
  QuarnelUnInitialize();
  return succeeded ? 0 : 1;
}
