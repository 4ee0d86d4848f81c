/*
 * Invoke is one call from a page to a named command, with a body that is either JSON or raw bytes,
 * and at most one answer ever goes back. send marks the call answered before anything else, so
 * later resolve or reject calls do nothing. The answer goes through the shared reply target only
 * while the app it weakly refers to is still alive. A move hands the duty to answer to the new
 * object, and the destructor rejects any call still unanswered. The typed argument getters read
 * one key of a JSON-object body and refuse byte bodies, absent keys and wrong JSON types with
 * messages built by the texts helpers.
 */
#include "fw/invoke.hpp"

#include <glib.h>

#include "app_state.hpp"
#include "fw/call_texts.hpp"

namespace fw {

Invoke::Invoke(std::string command, InvokeBody body, std::string window, std::string webview,
               std::shared_ptr<InvokeReplyTarget> target)
    : command_(std::move(command)),
      body_(std::move(body)),
      window_(std::move(window)),
      webview_(std::move(webview)),
      target_(std::move(target)) {}

Invoke::Invoke(Invoke&& other) noexcept
    : command_(std::move(other.command_)),
      body_(std::move(other.body_)),
      window_(std::move(other.window_)),
      webview_(std::move(other.webview_)),
      target_(std::move(other.target_)),
      answered_(other.answered_) {
  // Besides target_ now being empty, this makes resolve or reject on the moved-from object return
  // at once.
  other.answered_ = true;  // the moved-from call no longer answers
}

Invoke& Invoke::operator=(Invoke&& other) noexcept {
  if (this == &other) return *this;
  command_ = std::move(other.command_);
  body_ = std::move(other.body_);
  window_ = std::move(other.window_);
  webview_ = std::move(other.webview_);
  target_ = std::move(other.target_);
  answered_ = other.answered_;
  // Same hand-over as the move constructor: only the destination may answer from now on.
  other.answered_ = true;
  return *this;
}

// A call that a handler kept and dropped unanswered still gets its one answer.
Invoke::~Invoke() {
  // reject goes through send, so the answer is still dropped if the app is already gone.
  if (!answered_ && target_) reject("command " + command_ + " ended without a reply");
}

// "plugin:dialog|open" gives "open"; a name without the "plugin:" prefix, or a plugin name with no
// "|", is returned whole.
std::string_view Invoke::plugin_command() const {
  std::string_view name = command_;
  if (!name.starts_with("plugin:")) return name;
  auto bar = name.find('|');
  return bar == std::string_view::npos ? name : name.substr(bar + 1);
}

// Without a reply target the page is 0 and the URL is empty.
std::uint64_t Invoke::page() const { return target_ ? target_->page : 0; }
std::string_view Invoke::page_url() const { return target_ ? std::string_view(target_->page_url) : std::string_view(); }

// The weak pointer locks to a holder of an AppState pointer, and that pointer may itself be null,
// so the handle is empty when there is no target, the app is gone, or no state is held.
AppHandle Invoke::app() const {
  AppState* state = nullptr;
  if (target_)
    if (auto alive = target_->app.lock()) state = *alive;
  return AppHandle(state);
}

// A byte body fails with the bytes-payload text; a JSON body that is not an object, or that lacks
// the key, fails as a missing required key.
Result<const Json*> Invoke::member(std::string_view key) const {
  auto command = plugin_command();
  if (std::holds_alternative<std::vector<std::uint8_t>>(body_))
    return std::unexpected(texts::invalid_args(key, command, texts::bytes_payload(command, key)));
  if (const Json* value = find_arg(key)) return value;
  return std::unexpected(texts::invalid_args(key, command, texts::missing_required_key(command, key)));
}

// Gives null for a byte body, a non-object JSON body, or an absent key, and otherwise points into
// body_, so the pointer is valid only while this call lives and its body is unchanged.
const Json* Invoke::find_arg(std::string_view key) const {
  if (!std::holds_alternative<Json>(body_)) return nullptr;
  const Json& args = std::get<Json>(body_);
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

namespace {

// Reads a value of exactly one JSON type: no conversion between booleans and numbers, and null is
// not a text.
template <class T, bool (Json::*Is)() const noexcept>
Result<T> typed(const Result<const Json*>& value, std::string_view key, std::string_view command,
                std::string_view expected) {
  if (!value) return std::unexpected(value.error());
  const Json& json = **value;
  // For example, number_arg on a key holding true fails with invalid_type("a boolean", "a number")
  // rather than reading it as 1.
  if (!(json.*Is)()) return std::unexpected(texts::invalid_args(key, command, texts::invalid_type(json_type_words(json), expected)));
  return json.get<T>();
}

}  // namespace

Result<std::string> Invoke::text_arg(std::string_view key) const {
  return typed<std::string, &Json::is_string>(member(key), key, plugin_command(), "a string");
}

Result<double> Invoke::number_arg(std::string_view key) const {
  return typed<double, &Json::is_number>(member(key), key, plugin_command(), "a number");
}

Result<bool> Invoke::bool_arg(std::string_view key) const {
  return typed<bool, &Json::is_boolean>(member(key), key, plugin_command(), "a boolean");
}

// answered_ is set before the target and app checks, so an answer that cannot be delivered still
// counts as the one answer.
void Invoke::send(bool ok, std::string_view payload_json) {
  if (answered_) return;
  answered_ = true;
  if (!target_) return;
  // Both the lock and the pointer it yields must be non-null before the app is asked to deliver.
  if (auto alive = target_->app.lock(); alive && *alive) (*alive)->answer(*target_, ok, payload_json);
}

void Invoke::resolve(Json value) { send(true, write_json(value)); }

void Invoke::resolve_json_text(std::string json_text) {
  // The page reads the answer as one JSON text: a handler's text that is not valid UTF-8 is refused.
  if (!g_utf8_validate(json_text.data(), static_cast<gssize>(json_text.size()), nullptr)) {
    // The text is passed on without being parsed; only its UTF-8 is checked.
    reject("command " + command_ + " answered with text that is not valid UTF-8");
    return;
  }
  send(true, json_text);
}

// The message is sent as a JSON string, so quotes and control characters in it are escaped.
void Invoke::reject(std::string error) { send(false, write_json(Json(std::move(error)))); }

void Invoke::answer(const Result<Json>& result) {
  // A failed Result is rejected with its display text.
  if (result) resolve(*result);
  else reject(result.error().display());
}

}  // namespace fw
