#pragma once
// One error type for the framework: a category and a message. Everything fallible returns
// fw::Result<T>; native errors (GError and the like) are adapted where they arise.
#include <expected>
#include <string>
#include <utility>

namespace fw {

enum class ErrorKind {
  Runtime,         // a failure of the windowing runtime; shown as "runtime error: {}"
  WindowLabel,     // a window label already in use
  WebviewCreate,   // the web view could not be created
  InvalidArgs,     // a command argument is missing or ill-typed
  Setup,           // the setup step failed
  Io,
  Scope,           // a path outside the file scope
  Other,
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
