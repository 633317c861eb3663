// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "base/object.h"
#include "base/string.h"

namespace ZEB {

// A standard vector whose named operations forgive an index outside it: reading gives an empty element, writing and
// removing do nothing. For lists that a file's numbers index.
template <class T>
class CBasicArray : public std::vector<T> {
 public:
  using std::vector<T>::vector;

  size_t GetCount() const { return this->size(); }
  void SetSize(size_t count) { this->resize(count); }

  const T& GetAt(size_t index) const {
    static const T kEmpty{};
    return index < this->size() ? (*this)[index] : kEmpty;
  }
  void SetAt(size_t index, T value) {
    if (index < this->size()) (*this)[index] = std::move(value);
  }

  T& Add(T value) { return this->emplace_back(std::move(value)); }
  void InsertAt(size_t index, T value = T()) {
    if (index <= this->size()) this->insert(this->begin() + index, std::move(value));
  }
  void RemoveAt(size_t index) {
    if (index < this->size()) this->erase(this->begin() + index);
  }
  // Removes the first equal element.
  template <class U>
  void Remove(const U& value) {
    RemoveAt(Find(value));
  }
  void RemoveAll() { this->clear(); }

  // The index of the first equal element, or the count when there is none.
  template <class U>
  size_t Find(const U& value) const {
    return std::find(this->begin(), this->end(), value) - this->begin();
  }
  void Sort() { std::sort(this->begin(), this->end()); }
};

template <class T>
using CPtrArray = CBasicArray<T*>;

template <class T>
using CObjectArray = CBasicArray<CObjectPtr<T>>;

using CStringArray = CBasicArray<CStringW>;

}  // namespace ZEB
