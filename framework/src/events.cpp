/*
 * Turns window changes into named events with JSON payloads and runs the event bus. Each listener
 * is owned by a page, identified by web view and generation, and is kept under an increasing id.
 * shown_ holds the newest generation seen for each web view. Stale pages therefore cannot add
 * listeners, and page_changed or webview_gone removes theirs. deliver writes the payload once and
 * pushes a text for each matching listener through the backend.
 */
#include "fw/events.hpp"

#include <algorithm>

#include "fw/wire.hpp"

namespace fw {

namespace {

Json size_json(std::uint32_t width, std::uint32_t height) { return Json{{"width", width}, {"height", height}}; }

// There is one overload per WindowChange alternative; std::visit fails to compile if an
// alternative has no overload.
struct ChangeEvent {
  std::pair<std::string_view, Json> operator()(const WindowMoved& c) const {
    return {window_events::moved, Json{{"x", c.x}, {"y", c.y}}};
  }
  std::pair<std::string_view, Json> operator()(const WindowResized& c) const {
    return {window_events::resized, size_json(c.width, c.height)};
  }
  std::pair<std::string_view, Json> operator()(const WindowFocusChanged& c) const {
    return {window_events::focus_changed, Json(c.focused)};
  }
  std::pair<std::string_view, Json> operator()(const WindowScaleChanged& c) const {
    return {window_events::scale_changed, Json{{"scaleFactor", c.scale_factor}, {"size", size_json(c.width, c.height)}}};
  }
  std::pair<std::string_view, Json> operator()(const WindowThemeChanged& c) const {
    return {window_events::theme_changed, Json(c.dark ? "dark" : "light")};
  }
};

}  // namespace

std::pair<std::string_view, Json> window_event(const WindowChange& change) { return std::visit(ChangeEvent{}, change); }

// A web view with no recorded generation counts as current; otherwise the page's generation must
// be at least the newest one seen.
bool EventBus::is_current(const PageRef& page) const {
  auto it = shown_.find(page.webview);
  return it == shown_.end() || it->second <= page.page;
}

Result<std::uint64_t> EventBus::listen(ListenerSpec spec) {
  if (!is_current(spec.owner)) return fail(ErrorKind::Other, "the page that asked has gone");
  // Counts this page's listeners over the whole map, which takes time linear in the number of
  // listeners.
  const auto held = std::ranges::count_if(listeners_, [&](const auto& entry) { return entry.second.owner == spec.owner; });
  if (static_cast<std::size_t>(held) >= max_listeners_per_page)
    return fail(ErrorKind::Other,
                "a page can hold at most " + std::to_string(max_listeners_per_page) + " event listeners");
  // Ids start at 1 and are never reused.
  const std::uint64_t id = ++last_id_;
  listeners_.emplace(id, std::move(spec));
  return id;
}

Result<void> EventBus::unlisten(const PageRef& owner, std::string_view event, std::uint64_t id) {
  auto it = listeners_.find(id);
  // The owner and event must both match, so a page cannot remove another page's listener by
  // guessing its id.
  if (it == listeners_.end() || it->second.owner != owner || it->second.event != event)
    return fail(ErrorKind::Other,
                "this page has no listener of `" + std::string(event) + "` with id " + std::to_string(id));
  listeners_.erase(it);
  return {};
}

template <class Wanted>
Result<void> EventBus::deliver(std::string_view event, const Json& payload, Wanted wanted) {
  // The payload is written once; each listener's text differs only in its id.
  std::string payload_json = write_json(payload);
  // The size check comes before any push, so an oversized event reaches no listener at all.
  if (payload_json.size() > max_payload_bytes)
    return fail(ErrorKind::Other, "the payload of `" + std::string(event) + "` is " + std::to_string(payload_json.size()) +
                                      " bytes long (limit " + std::to_string(max_payload_bytes) + ")");
  // Each pushed text has the form {"event":"name","id":7,"payload":...}; only the id part differs
  // between listeners.
  const std::string head = R"({"event":)" + write_json(Json(std::string(event))) + R"(,"id":)";
  const std::string tail = R"(,"payload":)" + std::move(payload_json) + "}";
  for (const auto& [id, listener] : listeners_) {
    if (listener.event != event || !wanted(listener)) continue;
    backend_.push(listener.owner.webview, listener.owner.page,
                  wire::push_text(listener.callback, head + std::to_string(id) + tail));
  }
  return {};
}

Result<void> EventBus::emit(std::string_view event, const Json& payload) {
  return deliver(event, payload, [](const ListenerSpec&) { return true; });
}

Result<void> EventBus::emit_to(std::string_view label, std::string_view event, const Json& payload) {
  // Each window holds one web view, under the window's label.
  return deliver(event, payload, [label](const ListenerSpec& listener) {
    // A listener with an explicit target matches on it; otherwise it matches when its own web view
    // has the label.
    return listener.target ? *listener.target == label : listener.owner.webview == label;
  });
}

void EventBus::page_changed(std::string_view webview, std::uint64_t page) {
  // Taking the maximum keeps a late report of an older generation from lowering the recorded one.
  if (auto it = shown_.find(webview); it != shown_.end()) it->second = std::max(it->second, page);
  else shown_.emplace(std::string(webview), page);
  // Listeners of older generations of this web view are removed; those of the new page stay.
  std::erase_if(listeners_, [&](const auto& entry) {
    return entry.second.owner.webview == webview && entry.second.owner.page < page;
  });
}

// The web view's record goes too, so a later page under the same label starts as current again.
void EventBus::webview_gone(std::string_view webview) {
  if (auto it = shown_.find(webview); it != shown_.end()) shown_.erase(it);
  std::erase_if(listeners_, [&](const auto& entry) { return entry.second.owner.webview == webview; });
}

}  // namespace fw
