// The `event` module: the page's side of the application's event bus. A listener belongs to the page
// that registered it; the bus ends it with that page.
#include "fw/modules/event.hpp"

#include "args.hpp"
#include "event_name.hpp"
#include "fw/app.hpp"

namespace fw::modules::event {
namespace {

// A missing or non-text value fails with text_arg's error before the event-name rule is checked.
Result<std::string> event_arg(const Invoke& call) {
  auto name = call.text_arg("event");
  if (!name) return std::unexpected(name.error());
  if (auto ok = check_event_name(*name); !ok) return std::unexpected(ok.error());
  return name;
}

// A window label; `optional` lets it be missing or null (any target).
Result<std::optional<std::string>> target_arg(const Invoke& call, bool optional) {
  std::optional<std::string> label;
  if (optional) {
    auto read = optional_text_arg(call, "target");
    if (!read) return std::unexpected(read.error());
    if (!*read) return std::nullopt;
    label = std::move(*read);
  } else {
    auto read = call.text_arg("target");
    if (!read) return std::unexpected(read.error());
    label = std::move(*read);
  }
  // A target that is present must be a non-empty label made of the rule's characters. The window
  // labels' byte bound is not applied here.
  if (label->empty() || !is_valid_window_label(*label))
    return std::unexpected(invalid_args(call, "target", window_label_rule_text));
  return label;
}

// A missing payload gives a default-constructed static Json. Being static, it outlives the call,
// so it can be returned by reference.
const Json& payload_arg(const Invoke& call) {
  static const Json none;
  const Json* payload = call.find_arg("payload");
  return payload ? *payload : none;
}

Result<Json> listen(const Invoke& call, EventBus& bus) {
  auto event = event_arg(call);
  if (!event) return std::unexpected(event.error());
  // The target is optional for listen: a missing or null target gives an empty optional, which
  // stands for any target.
  auto target = target_arg(call, true);
  if (!target) return std::unexpected(target.error());
  auto handler = id_arg(call, "handler");
  if (!handler) return std::unexpected(handler.error());
  // The listener is tied to the calling page's web view and page generation, which lets the bus
  // end it with that page.
  auto id = bus.listen(ListenerSpec{caller(call), std::move(*event), std::move(*target), *handler});
  if (!id) return std::unexpected(id.error());
  return Json(*id);
}

Result<Json> unlisten(const Invoke& call, EventBus& bus) {
  auto event = event_arg(call);
  if (!event) return std::unexpected(event.error());
  // Unlisten matches on the event name, the id and the caller's page.
  auto id = id_arg(call, "eventId");
  if (!id) return std::unexpected(id.error());
  if (auto done = bus.unlisten(caller(call), *event, *id); !done) return std::unexpected(done.error());
  return Json(nullptr);
}

Result<Json> emit(const Invoke& call, EventBus& bus, bool to_one) {
  std::optional<std::string> target;
  // emit_to reads the target before the event, so a bad target is reported first.
  if (to_one) {
    auto read = target_arg(call, false);
    if (!read) return std::unexpected(read.error());
    target = std::move(*read);
  }
  auto event = event_arg(call);
  if (!event) return std::unexpected(event.error());
  const Json& payload = payload_arg(call);
  // Without a target, the bus's emit is used with the event and payload alone.
  auto sent = target ? bus.emit_to(*target, *event, payload) : bus.emit(*event, payload);
  if (!sent) return std::unexpected(sent.error());
  return Json(nullptr);
}

class EventModule final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "event"; }

  bool handle(Invoke& call) override {
    const std::string_view command = call.plugin_command();
    // The bus is fetched before the command is matched, even for commands this module does not
    // handle.
    EventBus& bus = call.app().event_bus();
    if (command == "listen") call.answer(listen(call, bus));
    else if (command == "unlisten") call.answer(unlisten(call, bus));
    else if (command == "emit") call.answer(emit(call, bus, false));
    else if (command == "emit_to") call.answer(emit(call, bus, true));
    else return false;
    return true;
  }
};

}  // namespace

std::unique_ptr<Plugin> init() { return std::make_unique<EventModule>(); }

}  // namespace fw::modules::event
