#pragma once
// One admitted page call, as a command handler sees it: its name, its arguments, where it came from,
// and the means to answer it exactly once. The answer may come later (a dialog closing): an Invoke
// can be moved into a callback; answering after the page has gone does nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fw/error.hpp"
#include "fw/json.hpp"

namespace fw {

class AppHandle;
struct InvokeReplyTarget;  // framework-internal

// A call's payload: named JSON arguments, or raw bytes.
using InvokeBody = std::variant<Json, std::vector<std::uint8_t>>;

class Invoke {
 public:
  Invoke(std::string command, InvokeBody body, std::string window, std::string webview,
         std::shared_ptr<InvokeReplyTarget> target);
  Invoke(Invoke&&) noexcept;
  Invoke& operator=(Invoke&&) noexcept;
  ~Invoke();

  [[nodiscard]] const std::string& command() const { return command_; }
  // For "plugin:NAME|CMD": CMD; otherwise the whole name.
  [[nodiscard]] std::string_view plugin_command() const;
  [[nodiscard]] const InvokeBody& body() const { return body_; }
  [[nodiscard]] const std::string& window() const { return window_; }
  [[nodiscard]] const std::string& webview() const { return webview_; }
  // The generation of the calling window's page: state that lives as long as a page keys on it.
  [[nodiscard]] std::uint64_t page() const;
  // The address of the calling page when it was committed ("" for a call made by the framework).
  [[nodiscard]] std::string_view page_url() const;
  [[nodiscard]] AppHandle app() const;

  // Named arguments. A missing key (arguments that are not an object hold none), a bytes payload or
  // a value of the wrong JSON type gives the error "invalid args `KEY` for command `COMMAND`: DETAIL".
  [[nodiscard]] Result<std::string> text_arg(std::string_view key) const;
  [[nodiscard]] Result<double> number_arg(std::string_view key) const;
  [[nodiscard]] Result<bool> bool_arg(std::string_view key) const;
  // The raw JSON value of an argument; a missing key gives nothing (for optional arguments).
  [[nodiscard]] const Json* find_arg(std::string_view key) const;

  void resolve(Json value);
  // Resolves with JSON text that the handler wrote itself, so that an object keeps its members in
  // the handler's order (Json sorts object keys). `json_text` must be one valid JSON value.
  void resolve_json_text(std::string json_text);
  void reject(std::string error);
  // resolve(value) or reject(error.display()).
  void answer(const Result<Json>& result);
  [[nodiscard]] bool answered() const { return answered_; }

 private:
  [[nodiscard]] Result<const Json*> member(std::string_view key) const;
  void send(bool ok, std::string_view payload_json);
  std::string command_;
  InvokeBody body_;
  std::string window_;
  std::string webview_;
  std::shared_ptr<InvokeReplyTarget> target_;
  bool answered_ = false;
};

// The handler of page commands that are not a plugin's. Returns false to release the call unhandled
// (the framework then answers "Command {} not found"). It captures nothing.
using InvokeHandler = bool (*)(Invoke& call);

}  // namespace fw
