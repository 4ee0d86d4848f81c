#include "fw/invoke.hpp"

#include "app_state.hpp"

namespace fw {

Invoke::Invoke(std::string command, InvokeBody body, std::string window, std::string webview,
               std::vector<CommandGrant> grants, std::shared_ptr<InvokeReplyTarget> target)
    : command_(std::move(command)),
      body_(std::move(body)),
      window_(std::move(window)),
      webview_(std::move(webview)),
      grants_(std::move(grants)),
      target_(std::move(target)) {}

Invoke::Invoke(Invoke&& other) noexcept
    : command_(std::move(other.command_)),
      body_(std::move(other.body_)),
      window_(std::move(other.window_)),
      webview_(std::move(other.webview_)),
      grants_(std::move(other.grants_)),
      target_(std::move(other.target_)),
      answered_(other.answered_) {
  other.answered_ = true;  // the moved-from call no longer answers
}

Invoke& Invoke::operator=(Invoke&& other) noexcept {
  if (this == &other) return *this;
  command_ = std::move(other.command_);
  body_ = std::move(other.body_);
  window_ = std::move(other.window_);
  webview_ = std::move(other.webview_);
  grants_ = std::move(other.grants_);
  target_ = std::move(other.target_);
  answered_ = other.answered_;
  other.answered_ = true;
  return *this;
}

// A call that a handler kept and dropped unanswered still gets its one answer.
Invoke::~Invoke() {
  if (!answered_ && target_) reject("command " + command_ + " ended without a reply");
}

std::string_view Invoke::plugin_command() const {
  std::string_view name = command_;
  if (!name.starts_with("plugin:")) return name;
  auto bar = name.find('|');
  return bar == std::string_view::npos ? name : name.substr(bar + 1);
}

std::uint64_t Invoke::page() const { return target_ ? target_->page : 0; }

AppHandle Invoke::app() const {
  AppState* state = nullptr;
  if (target_)
    if (auto alive = target_->app.lock()) state = *alive;
  return AppHandle(state);
}

namespace {
Error invalid_args(std::string_view key, std::string_view command, const std::string& detail) {
  return Error{ErrorKind::InvalidArgs, "invalid args `" + std::string(key) + "` for command `" +
                                           std::string(command) + "`: " + detail};
}
}  // namespace

Result<const Json*> Invoke::member(std::string_view key) const {
  auto command = plugin_command();
  if (std::holds_alternative<std::vector<std::uint8_t>>(body_))
    return std::unexpected(invalid_args(key, command,
                                        "command " + std::string(command) + " expected a value for key " +
                                            std::string(key) + " but the IPC call used a bytes payload"));
  const Json& args = std::get<Json>(body_);
  if (args.is_object())
    if (auto it = args.find(key); it != args.end()) return &*it;
  return std::unexpected(invalid_args(
      key, command, "command " + std::string(command) + " missing required key " + std::string(key)));
}

const Json* Invoke::find_arg(std::string_view key) const {
  if (!std::holds_alternative<Json>(body_)) return nullptr;
  const Json& args = std::get<Json>(body_);
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

namespace {
template <class T>
Result<T> typed(const Result<const Json*>& value, std::string_view key, std::string_view command) {
  if (!value) return std::unexpected(value.error());
  try {
    return (*value)->get<T>();
  } catch (const Json::exception& e) {
    return std::unexpected(invalid_args(key, command, e.what()));
  }
}
}  // namespace

Result<std::string> Invoke::text_arg(std::string_view key) const {
  return typed<std::string>(member(key), key, plugin_command());
}

Result<double> Invoke::number_arg(std::string_view key) const {
  auto value = member(key);
  // nlohmann converts booleans to numbers; a JSON reader for page arguments must not.
  if (value && !(*value)->is_number())
    return std::unexpected(invalid_args(key, plugin_command(),
                                        "[json.exception.type_error.302] type must be number, but is " +
                                            std::string((*value)->type_name())));
  return typed<double>(value, key, plugin_command());
}

Result<bool> Invoke::bool_arg(std::string_view key) const {
  return typed<bool>(member(key), key, plugin_command());
}

void Invoke::resolve(Json value) {
  if (answered_) return;
  answered_ = true;
  if (!target_) return;
  if (auto alive = target_->app.lock(); alive && *alive) (*alive)->deliver(*target_, true, value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void Invoke::resolve_json_text(std::string json_text) {
  if (answered_) return;
  answered_ = true;
  if (!target_) return;
  if (auto alive = target_->app.lock(); alive && *alive) (*alive)->deliver(*target_, true, json_text);
}

void Invoke::reject(std::string error) {
  if (answered_) return;
  answered_ = true;
  if (!target_) return;
  if (auto alive = target_->app.lock(); alive && *alive)
    (*alive)->deliver(*target_, false, Json(std::move(error)).dump(-1, ' ', false, Json::error_handler_t::replace));
}

void Invoke::answer(const Result<Json>& result) {
  if (result) resolve(*result);
  else reject(result.error().display());
}

}  // namespace fw
