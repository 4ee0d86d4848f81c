#pragma once
// Events: listeners that pages register by event name, and deliveries to them through the backend's
// push. A listener belongs to the page that registered it and ends with that page (another page
// committed in its web view, or the window gone); what is pushed to a page that has gone is dropped
// on the way.
//
// A listener may name a target, the label of a window. An event for all goes to every listener of
// its name; an event for the window L goes to the listeners whose target is L and to those of L's
// own page that name no target.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "fw/error.hpp"
#include "fw/json.hpp"
#include "fw/page_ref.hpp"
#include "fw/runtime.hpp"

namespace fw {

// The events that the framework itself emits about a window, for that window. Payloads: moved
// {"x", "y"} (outer position), resized {"width", "height"} (inner size), both in physical pixels;
// focus-changed true or false; scale-changed {"scaleFactor", "size": {"width", "height"}};
// theme-changed "light" or "dark"; destroyed null. created {"label"} goes to all: no listener of
// the new window can exist yet.
namespace window_events {
inline constexpr std::string_view moved = "window:moved";
inline constexpr std::string_view resized = "window:resized";
inline constexpr std::string_view focus_changed = "window:focus-changed";
inline constexpr std::string_view scale_changed = "window:scale-changed";
inline constexpr std::string_view theme_changed = "window:theme-changed";
inline constexpr std::string_view destroyed = "window:destroyed";
inline constexpr std::string_view created = "window:created";
}  // namespace window_events

// The name and payload of the window event that a backend's report makes.
[[nodiscard]] std::pair<std::string_view, Json> window_event(const WindowChange& change);

struct ListenerSpec {
  PageRef owner;
  std::string event;
  std::optional<std::string> target;  // a window label, or none
  std::uint64_t callback = 0;         // the page's callback number
};

class EventBus {
 public:
  // The most listeners that one page may hold at a time, and the longest payload (as JSON text)
  // that one emit hands to each of them.
  static constexpr std::size_t max_listeners_per_page = 512;
  static constexpr std::size_t max_payload_bytes = 1u << 20;

  explicit EventBus(Backend& backend) : backend_(backend) {}

  // The new listener's id, unique in the run.
  Result<std::uint64_t> listen(ListenerSpec spec);
  // Fails when the page holds no listener of `event` with this id.
  Result<void> unlisten(const PageRef& owner, std::string_view event, std::uint64_t id);

  // An event for all. Fails, delivering nothing, when the payload is over the limit.
  Result<void> emit(std::string_view event, const Json& payload);
  // An event for the window `label`; fails as emit does.
  Result<void> emit_to(std::string_view label, std::string_view event, const Json& payload);

  // The web view now shows the page of generation `page`: the listeners of its earlier pages end.
  void page_changed(std::string_view webview, std::uint64_t page);
  // The web view is gone with its window.
  void webview_gone(std::string_view webview);

  [[nodiscard]] std::size_t size() const { return listeners_.size(); }

 private:
  template <class Wanted>
  Result<void> deliver(std::string_view event, const Json& payload, Wanted wanted);
  [[nodiscard]] bool is_current(const PageRef& page) const;

  Backend& backend_;
  std::map<std::uint64_t, ListenerSpec> listeners_;  // by id
  std::map<std::string, std::uint64_t, std::less<>> shown_;  // the generation each web view shows
  std::uint64_t last_id_ = 0;
};

}  // namespace fw
