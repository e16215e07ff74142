/*
 * A scoped object reads the old value, sets the new one and writes the old one back in its
 * destructor, with an empty optional standing for an unset variable.
 */
#pragma once

// Environment variables set for the length of a test and put back afterwards.

#include <cstdlib>
#include <optional>
#include <string>

namespace gainscout::testing {

#ifdef _WIN32
constexpr char path_separator = ';';
inline void set_variable(const std::string& name, const std::optional<std::string>& value) {
  // On Windows an empty string removes the variable, so empty and unset come out the same here.
  _putenv_s(name.c_str(), value ? value->c_str() : "");
}
#else
constexpr char path_separator = ':';
inline void set_variable(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}
#endif

inline std::optional<std::string> variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

class ScopedVariable {
 public:
  // The old value must be read before the new one is set.
  ScopedVariable(std::string name, const std::optional<std::string>& value)
      : name_(std::move(name)), saved_(variable(name_)) {
    set_variable(name_, value);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  ~ScopedVariable() { set_variable(name_, saved_); }

 private:
  // Must stay declared before saved_, whose initializer reads it.
  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace gainscout::testing
