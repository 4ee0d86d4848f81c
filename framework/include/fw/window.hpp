#pragma once
// Windows by label: a Window is a light handle (the framework's registry owns the window itself);
// a WindowBuilder creates one window with one web view.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "fw/error.hpp"
#include "fw/runtime.hpp"
#include "fw/settings.hpp"

namespace fw {

class AppHandle;
struct AppState;

// The label rule: letters and digits (any character that is Unicode Alphabetic or has a Numeric_Type
// other than None), "-", "/", ":" and "_"; at most `max_window_label_bytes` bytes of UTF-8. The bound
// is far above the labels the shell makes (a kind prefix and eight bytes of a session id) and any
// name a page would give a window, and keeps the remembered geometry of many windows a small file.
inline constexpr std::size_t max_window_label_bytes = 256;
inline constexpr std::string_view window_label_rule_text =
    "Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`.";
// Nothing when `label` meets the rule; else the runtime error that says which part it breaks.
Result<void> check_window_label(std::string_view label);
// The rule's characters alone, without the length bound.
[[nodiscard]] bool is_valid_window_label(std::string_view label);

class Window {
 public:
  Window(AppState* state, std::string label) : state_(state), label_(std::move(label)) {}
  [[nodiscard]] const std::string& label() const { return label_; }
  // The focus request: brings a visible, not minimised window to the front; leaves a minimised or
  // hidden one as it is. Fails when the window is gone or the request cannot be delivered.
  Result<void> set_focus() const;
  [[nodiscard]] Result<WindowGeometry> geometry() const;
  Result<void> set_geometry(const WindowGeometry& geometry) const;
  Result<void> close() const;
  // The native window, for the framework's own modules; null once the window is gone.
  [[nodiscard]] NativeWindow* native() const;

 private:
  AppState* state_;
  std::string label_;
};

class WindowBuilder {
 public:
  WindowBuilder(const AppHandle& app, std::string label, WebviewUrl url);
  // Starts from a configured window's settings.
  WindowBuilder(const AppHandle& app, const WindowDescriptor& descriptor);

  WindowBuilder& title(std::string title);
  WindowBuilder& inner_size(double width, double height);
  WindowBuilder& min_inner_size(double width, double height);
  WindowBuilder& position(double x, double y);
  WindowBuilder& center();
  WindowBuilder& resizable(bool resizable);
  WindowBuilder& visible(bool visible);

  // Fails with "a window with label `L` already exists", with the label-rule text (as a runtime
  // error), or with the backend's error when the window or its web view cannot be created.
  Result<Window> build();

 private:
  AppState* state_;
  WindowConfig config_;
};

}  // namespace fw
