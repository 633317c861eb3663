// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <type_traits>
#include <utility>

namespace ZEB {

// Gives a variable a value for a scope and puts the old one back at its end, also on a throw.
template <class T>
class [[nodiscard]] CScopedValue {
 public:
  CScopedValue(T& variable, std::type_identity_t<T> value)
      : m_variable(variable), m_saved(std::exchange(variable, std::move(value))) {}
  // Only restores: the scope changes the variable itself.
  explicit CScopedValue(T& variable) : m_variable(variable), m_saved(variable) {}
  ~CScopedValue() { m_variable = std::move(m_saved); }
  CScopedValue(const CScopedValue&) = delete;
  CScopedValue& operator=(const CScopedValue&) = delete;

  const T& GetSaved() const { return m_saved; }

 private:
  T& m_variable;
  T m_saved;
};

// Runs an action at the end of a scope, also on a throw. The action must not throw.
template <class Action>
class [[nodiscard]] CScopeExit {
 public:
  explicit CScopeExit(Action action) : m_action(std::move(action)) {}
  ~CScopeExit() { m_action(); }
  CScopeExit(const CScopeExit&) = delete;
  CScopeExit& operator=(const CScopeExit&) = delete;

 private:
  Action m_action;
};

}  // namespace ZEB
