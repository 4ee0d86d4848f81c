#pragma once
// One error type for the framework: a message, and a kind where the kind changes what happens.
// Everything fallible returns fw::Result<T>; native errors (GError and the like) are adapted where
// they arise.
#include <expected>
#include <string>
#include <utility>

namespace fw {

enum class ErrorKind {
  Other,    // shown as its message
  Runtime,  // a failure of the windowing runtime; shown as "runtime error: {}"
};

struct Error {
  ErrorKind kind = ErrorKind::Other;
  std::string message;

  // The display text that pages and logs see.
  [[nodiscard]] std::string display() const {
    if (kind == ErrorKind::Runtime) return "runtime error: " + message;
    return message;
  }
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(ErrorKind kind, std::string message) {
  return std::unexpected(Error{kind, std::move(message)});
}

}  // namespace fw
