// The road of a page call, in this order: the call key, the page that sent it, the request itself,
// the origin kind, the access gate, then a plugin module or the application's handler.
#include <cstdio>

#include "app_state.hpp"
#include "fw/ipc_request.hpp"

namespace fw {
namespace {

void diagnostic(const char* line) { std::fprintf(stderr, "%s\n", line); }

// The bridge writes the call's id first, so a request too large or too deep to parse can still be
// answered: {"id":"<letters, digits, - or _>",...
std::optional<std::string> leading_id(std::string_view text) {
  constexpr std::string_view head = R"({"id":")";
  if (!text.starts_with(head)) return std::nullopt;
  std::size_t end = head.size();
  while (end < text.size() && end - head.size() < 128) {
    char c = text[end];
    if (c == '"') break;
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return std::nullopt;
    ++end;
  }
  if (end >= text.size() || text[end] != '"' || end == head.size()) return std::nullopt;
  return std::string(text.substr(head.size(), end - head.size()));
}

}  // namespace

void AppState::on_ipc(const IpcMessage& message) {
  if (!key.matches(message.key)) {
    diagnostic("dropped a page call: its call key does not match this run's");
    return;
  }
  if (message.page != message.committed_page) {
    diagnostic("dropped a page call from a page that is no longer the one shown");
    return;
  }
  route(message);
}

void AppState::route(const IpcMessage& message) {
  auto request = parse_ipc_request(message.request);
  if (!request) {
    if (auto id = leading_id(message.request)) {
      InvokeReplyTarget target{alive, message.window, message.page, *id};
      deliver(target, false, Json("invalid page call: " + request.error().display()).dump(-1, ' ', false, Json::error_handler_t::replace));
    } else {
      diagnostic("dropped a page call that could not be read");
    }
    return;
  }

  auto target = std::make_shared<InvokeReplyTarget>(
      InvokeReplyTarget{alive, message.window, message.page, request->id});
  const std::string& command = request->cmd;
  OriginKind origin = classify_origin(message.committed_url, origins);

  std::vector<CommandGrant> grants;
  {
    std::lock_guard guard(authority_lock);
    if (context.authority.needs_grant(command, origin)) {
      auto admitted = context.authority.check_call_access(command, message.window, message.webview, origin);
      if (!admitted) {
        deliver(*target, false, Json("Command " + command + " not allowed by ACL").dump(-1, ' ', false, Json::error_handler_t::replace));
        return;
      }
      grants = std::move(*admitted);
    }
  }

  Invoke call(command, std::move(request->body), message.window, message.webview, std::move(grants), target);
  bool handled = false;
  if (std::string_view name = command; name.starts_with("plugin:")) {
    auto bar = name.find('|');
    std::string_view module = name.substr(7, bar == std::string_view::npos ? 0 : bar - 7);
    if (bar != std::string_view::npos)
      for (auto& plugin : plugins)
        if (plugin->name() == module) {
          handled = plugin->handle(call);
          break;
        }
  } else if (invoke_handler) {
    handled = invoke_handler(call);
  }
  if (!handled && !call.answered()) call.reject("Command " + command + " not found");
}

void AppState::deliver(const InvokeReplyTarget& target, bool ok, const std::string& payload) {
  if (auto* window = find_window(target.window)) window->reply(target.page, target.id, ok, payload);
}

}  // namespace fw
