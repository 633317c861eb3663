// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "linearizer/scan.h"
#include "linearizer/value.h"

namespace PDL {

enum class TStreamData { Read, Skip };

// Builds values from tokens. Each reading function gives nothing after a syntax error.
class PDParser : private PDScan {
 public:
  // Gives the integer that an object holds. It may move the input.
  using TIntegerLoader = std::function<std::optional<int64_t>(int64_t objectNumber)>;

  explicit PDParser(PDInput& input, TIntegerLoader loadInteger = {});

  std::optional<PDValue> ReadValue();
  // With its header, and with the data of a stream, whose Length becomes direct and is corrected if it is wrong.
  // Skipped data is left empty.
  std::optional<PDObj> ReadObject(TStreamData streamData);

 private:
  // These start at the current token and move on to the one after their value.
  PDValue ParseValue();
  void OnArray(PDValue& array);
  void OnDictionary(PDValue& dictionary);
  void OnName(PDValue& dictionary);
  void CollapseIndirectNumber(std::vector<PDValue>& values);

  std::optional<int64_t> LoadInteger(int64_t objectNumber);
  std::optional<PDString> ReadStreamData(const PDValue& length);
  void SkipLineEndAfterKeyword();
  bool ReadMore(PDString& data, size_t count);
  void Fail(std::string_view format, std::string_view text = {});

  TIntegerLoader m_loadInteger;
  int m_depth = 0;
  bool m_failed = false;
};

}  // namespace PDL
