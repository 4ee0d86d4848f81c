/*
 * Checks window labels and gives two handles on windows. Window keeps only a label and looks up
 * its native window in the shared AppState on every call. WindowBuilder collects a window's
 * settings and asks AppState to create it. Because a Window holds only the label, each of its
 * methods fails with a not-found Runtime error once that window is gone, and native() returns
 * null.
 */
#include "fw/window.hpp"

#include <glib.h>
#include <unicode/uchar.h>

#include <string>

#include "app_state.hpp"

namespace fw {

namespace {

bool label_character(UChar32 c) {
  // Accepts -, /, : and _ plus any Unicode alphabetic or numeric character. A blank, a dot or
  // other punctuation fails.
  if (c == '-' || c == '/' || c == ':' || c == '_') return true;
  return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

Result<NativeWindow*> native_of(AppState* state, const std::string& label) {
  if (auto* native = state->find_window(label)) return native;
  return fail(ErrorKind::Runtime, "window `" + label + "` not found");
}

}  // namespace

Result<void> check_window_label(std::string_view label) {
  if (label.size() > max_window_label_bytes)
    return fail(ErrorKind::Runtime, "Window labels must be at most " + std::to_string(max_window_label_bytes) +
                                        " bytes long; this one has " + std::to_string(label.size()) + ".");
  // The byte limit is checked first, so an overlong label gets its own message reporting its size.
  // Any other failure gets the shared rule text.
  if (!is_valid_window_label(label)) return fail(ErrorKind::Runtime, std::string(window_label_rule_text));
  return {};
}

bool is_valid_window_label(std::string_view label) {
  // Invalid UTF-8 is refused before decoding, because g_utf8_get_char expects valid input. An
  // empty label never enters the loop and so passes.
  if (!g_utf8_validate(label.data(), static_cast<gssize>(label.size()), nullptr)) return false;
  for (const char* p = label.data(); p < label.data() + label.size(); p = g_utf8_next_char(p))
    if (!label_character(static_cast<UChar32>(g_utf8_get_char(p)))) return false;
  return true;
}

Result<void> Window::set_focus() const {
  auto native = native_of(state_, label_);
  if (!native) return std::unexpected(native.error());
  return (*native)->focus();
}

Result<WindowGeometry> Window::geometry() const {
  auto native = native_of(state_, label_);
  if (!native) return std::unexpected(native.error());
  return (*native)->geometry();
}

Result<void> Window::set_geometry(const WindowGeometry& geometry) const {
  auto native = native_of(state_, label_);
  if (!native) return std::unexpected(native.error());
  (*native)->set_geometry(geometry);
  return {};
}

Result<void> Window::close() const {
  auto native = native_of(state_, label_);
  if (!native) return std::unexpected(native.error());
  (*native)->close();
  return {};
}

// Null when no window has the label; the methods above turn that case into an error instead.
NativeWindow* Window::native() const { return state_->find_window(label_); }

// --- WindowBuilder ------------------------------------------------------------------------------

WindowBuilder::WindowBuilder(const AppHandle& app, std::string label, WebviewUrl url) : state_(app.state()) {
  config_.label = std::move(label);
  config_.url = std::move(url);
  config_.title.clear();  // a window made by code has no title until it is given one
}

WindowBuilder::WindowBuilder(const AppHandle& app, const WindowDescriptor& descriptor) : state_(app.state()) {
  // Assigns only the WindowDescriptor part of config_; the builder's other fields keep their
  // defaults.
  static_cast<WindowDescriptor&>(config_) = descriptor;
}

WindowBuilder& WindowBuilder::title(std::string title) {
  config_.title = std::move(title);
  return *this;
}
WindowBuilder& WindowBuilder::inner_size(double width, double height) {
  config_.width = width;
  config_.height = height;
  return *this;
}
WindowBuilder& WindowBuilder::min_inner_size(double width, double height) {
  config_.min_width = width;
  config_.min_height = height;
  return *this;
}
WindowBuilder& WindowBuilder::position(double x, double y) {
  config_.x = x;
  config_.y = y;
  return *this;
}
WindowBuilder& WindowBuilder::center() {
  config_.center = true;
  return *this;
}
WindowBuilder& WindowBuilder::resizable(bool resizable) {
  config_.resizable = resizable;
  return *this;
}
WindowBuilder& WindowBuilder::visible(bool visible) {
  config_.visible = visible;
  return *this;
}

Result<Window> WindowBuilder::build() {
  if (config_.url.kind == WebviewUrl::Kind::External && config_.url.url) {
    config_.page_url = config_.url.url->str();
  } else {
    // Pages of the asset table are served through the framework's own local origin.
    config_.page_url = "fw://localhost/" + config_.url.path;
  }
  return state_->create_window(config_);
}

}  // namespace fw
