// The road of a page call, in this order: the posted text, the call key, the page that sent it, the
// request itself, the origin kind, the access gate, then a plugin module or the application's
// handler. Every post is answered once, or let go when the call is dropped.
#include "app_state.hpp"
#include "fw/call_texts.hpp"
#include "fw/ipc_request.hpp"
#include "fw/wire.hpp"

namespace fw {

void AppState::on_page_message(const PageMessage& message) {
  auto envelope = wire::open_envelope(message.text);
  if (!envelope) return drop(message, "it could not be read");
  if (!key.matches(envelope->key)) return drop(message, "its call key does not match this run's");
  if (envelope->page != message.page) return drop(message, "it comes from a page that is no longer the one shown");
  route(message, envelope->request);
}

void AppState::drop(const PageMessage& message, std::string_view why) {
  backend->reply(message.token, {});
  diagnostics.write(message.webview,
                    "dropped a page call of the web view `" + std::string(message.webview) + "`: " + std::string(why));
}

void AppState::route(const PageMessage& message, std::string_view text) {
  auto request = parse_ipc_request(text);
  if (!request) {
    if (auto id = wire::leading_id(text)) {
      backend->reply(message.token, wire::reply_text(*id, false, write_json(Json(texts::invalid_page_call(
                                                                            request.error().display())))));
    } else {
      drop(message, "it could not be read");
    }
    return;
  }

  // Each window holds one web view, under the window's label.
  const std::string_view window = message.webview;
  auto target = std::make_shared<InvokeReplyTarget>(InvokeReplyTarget{
      alive, message.token, std::move(request->id), message.page, std::string(message.page_url)});
  const std::string& command = request->cmd;
  const OriginKind origin = classify_origin(message.page_url, origins);
  Invoke call(command, std::move(request->body), std::string(window), std::string(message.webview), target);
  if (!context.authority.check_call_access(command, window, message.webview, origin).goes_on()) {
    call.reject(texts::not_allowed_by_acl(command));
    return;
  }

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
  if (!handled && !call.answered()) call.reject(texts::command_not_found(call.command()));
}

void AppState::answer(const InvokeReplyTarget& target, bool ok, std::string_view payload_json) {
  backend->reply(target.token, wire::reply_text(target.id, ok, payload_json));
}

}  // namespace fw
