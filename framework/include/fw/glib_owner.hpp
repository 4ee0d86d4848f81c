#pragma once
// Owners for what GLib hands out, for the code that calls GLib itself (the framework, its backends
// and plugins, the shell): a GObject reference released when its owner goes, the GError that a
// call may set freed likewise, and the one conversion of a GError into an fw::Error.
#include <glib-object.h>

#include <memory>
#include <string>

#include "fw/error.hpp"

namespace fw::glib {

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
// Owns one reference to a GObject of type T.
template <class T>
using Object = std::unique_ptr<T, ObjectUnref>;

// The GError that a GLib call sets through its last argument: pass out(), then read it.
class OwnedError {
 public:
  OwnedError() = default;
  OwnedError(const OwnedError&) = delete;
  OwnedError& operator=(const OwnedError&) = delete;
  ~OwnedError() { g_clear_error(&error_); }

  // Takes a GError made here.
  explicit OwnedError(GError* error) : error_(error) {}

  // The slot for a call's error argument; an error from an earlier call is freed first.
  [[nodiscard]] GError** out() {
    g_clear_error(&error_);
    return &error_;
  }
  [[nodiscard]] GError* get() const { return error_; }
  explicit operator bool() const { return error_ != nullptr; }

 private:
  GError* error_ = nullptr;
};

// `what` followed by the error's message, or by "unknown error" when the call set none.
inline Error to_error(ErrorKind kind, std::string what, const GError* error) {
  what += error != nullptr && error->message != nullptr ? error->message : "unknown error";
  return Error{kind, std::move(what)};
}
inline std::unexpected<Error> fail(ErrorKind kind, std::string what, const OwnedError& error) {
  return std::unexpected(to_error(kind, std::move(what), error.get()));
}

}  // namespace fw::glib
