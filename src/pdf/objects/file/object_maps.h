// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace PDF {

class CFile;

// For the object numbers of an input file, the numbers of their copies; 0 where there is none.
class CObjectMap {
 public:
  int Get(int inputNumber) const;
  void Set(int inputNumber, int number);

 private:
  static constexpr int kBlockSize = 2048;
  using Block = std::array<int32_t, kBlockSize>;

  std::vector<std::unique_ptr<Block>> m_blocks;  // Only where numbers occur.
};

// The files that a file copies from, each with its map, and those that copy from it.
class CObjectMaps {
 public:
  struct Input {
    CFile* file;
    CObjectMap map;
  };

  // Null if the file is not registered.
  CObjectMap* Find(const CFile* input);

  std::vector<Input> inputs;
  std::vector<CFile*> outputs;
};

}  // namespace PDF
