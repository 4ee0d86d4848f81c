/*
 * Turns a page's `options` object into a WindowDescriptor and hands it to WindowBuilder.
 * OptionReader checks one member at a time against the type of the descriptor field it fills, so
 * the key list FW_WINDOW_KEYS chooses each overload. window_options then bounds the sizes and
 * pulls the position onto the monitors using the size it has just bounded. Last, it resolves `url`
 * through page_of, which uses has_scheme and base_of to join a relative address to the calling
 * page. Each step returns the first error it meets, so no later option is read once one is wrong.
 */
#include "window_options.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "args.hpp"
#include "fw/app.hpp"
#include "fw/url.hpp"
#include "window_target.hpp"

namespace fw::modules {
namespace {

class OptionReader {
 public:
  // Holds references only, so the call and the options object must outlive the reader;
  // window_options keeps both alive for the reader's whole life.
  OptionReader(const Invoke& call, const Json& options) : call_(call), options_(options) {}

  // The member, when it is there and not null.
  const Json* find(const char* key) const {
    auto it = options_.find(key);
    return it == options_.end() || it->is_null() ? nullptr : &*it;
  }
  // The message names the key in backquotes: key "width" with wanted "a finite number" gives
  // "`width` must be a finite number", reported under the argument `options`.
  Error wrong(const char* key, const char* wanted) const {
    return invalid_args(call_, "options", std::string("`") + key + "` must be " + wanted);
  }
  // One value of the kind its window key has; a missing or null member leaves the default.
  Result<void> read(const char* key, bool& out) const { return read_as(key, out, &Json::is_boolean, "a boolean"); }
  Result<void> read(const char* key, std::optional<bool>& out) const {
    return read_as(key, out, &Json::is_boolean, "a boolean");
  }
  Result<void> read(const char* key, std::string& out) const { return read_as(key, out, &Json::is_string, "a text"); }
  Result<void> read(const char* key, std::optional<std::string>& out) const {
    return read_as(key, out, &Json::is_string, "a text");
  }
  Result<void> read(const char* key, std::optional<Json>& out) const {
    if (const Json* v = find(key)) out = *v;
    return {};
  }
  // Goes through the optional overload so that a plain number gets the same finiteness and range
  // check, and only then overwrites the default; a missing or null member leaves it unchanged.
  Result<void> read(const char* key, double& out) const {
    std::optional<double> read_number;
    if (auto ok = read(key, read_number); !ok) return ok;
    if (read_number) out = *read_number;
    return {};
  }
  Result<void> read(const char* key, std::optional<double>& out) const {
    if (const Json* v = find(key)) {
      // Rejects NaN, infinities and anything beyond a billion in either sign: 2e9 fails while -5
      // passes here, since sizes are checked for at least 1 later.
      if (!v->is_number() || !std::isfinite(v->get<double>()) || std::abs(v->get<double>()) > 1e9)
        return std::unexpected(wrong(key, "a finite number"));
      out = v->get<double>();
    }
    return {};
  }
  // The url and the proxy are read on their own.
  Result<void> read(const char*, WebviewUrl&) const { return {}; }
  // A proxy sent by a page is refused, not ignored, so any non-null value is an error.
  Result<void> read(const char* key, std::optional<Url>&) const {
    if (find(key) != nullptr) return std::unexpected(wrong(key, "left out: a page cannot set it"));
    return {};
  }

 private:
  template <typename T>
  Result<void> read_as(const char* key, T& out, bool (Json::*is)() const noexcept, const char* wanted) const {
    if (const Json* v = find(key)) {
      if (!(v->*is)()) return std::unexpected(wrong(key, wanted));
      // The requires test tells an optional, which has value(), from a plain field, and converts
      // to the contained type for it.
      if constexpr (requires { out.value(); }) out = v->get<typename T::value_type>();  // an optional
      else out = v->get<T>();
    }
    return {};
  }

  const Invoke& call_;
  const Json& options_;
};

bool has_scheme(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  return std::all_of(url.begin(), url.begin() + colon, [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  }) && std::isalpha(static_cast<unsigned char>(url.front()));
}

// The page's address up to its path's last "/" (or its origin, for a url that begins with "/").
std::string base_of(std::string_view page, bool from_root) {
  page = page.substr(0, std::min(page.find('?'), page.find('#')));
  const auto authority = page.find("://");
  const auto path = authority == std::string_view::npos ? std::string_view::npos : page.find('/', authority + 3);
  if (path == std::string_view::npos) return std::string(page) + "/";
  if (from_root) return std::string(page.substr(0, path));
  return std::string(page.substr(0, page.rfind('/') + 1));
}

Result<WebviewUrl> page_of(const Invoke& call, const std::string& url) {
  std::string absolute = url;
  if (!has_scheme(url)) {
    if (call.page_url().empty()) return std::unexpected(invalid_args(call, "options", "`url` must be absolute"));
    // A leading "/" joins the url at the origin and anything else at the page's folder, so the
    // result keeps the page's scheme and host.
    absolute = base_of(call.page_url(), url.starts_with('/')) + url;
  }
  auto parsed = Url::parse(absolute);
  if (!parsed) return std::unexpected(invalid_args(call, "options", "`url` is not a valid address: " + url));
  const std::string& scheme = parsed->scheme();
  // A page may open its own origin (its app scheme included) or the web; never local files or scripts.
  const bool own = !call.page_url().empty() && [&] {
    auto page = Url::parse(std::string(call.page_url()));
    return page && page->same_origin(*parsed);
  }();
  if (!own && scheme != "http" && scheme != "https")
    return std::unexpected(invalid_args(call, "options", "`url` must be an http or https address, or relative"));
  return WebviewUrl{WebviewUrl::Kind::External, "", std::move(*parsed)};
}

}  // namespace

Result<WindowDescriptor> window_options(const Invoke& call) {
  const Json* options = call.find_arg("options");
  // Reuses the error that text_arg reports for this argument, so the wording for an absent
  // `options` matches other commands'.
  if (options == nullptr) return std::unexpected(call.text_arg("options").error());
  if (!options->is_object()) return std::unexpected(invalid_args(call, "options", "expected an object"));
  const OptionReader read(call, *options);
  WindowDescriptor d;
  const Json* label = read.find("label");
  // The label is required and must be text; it is read before the macro runs over the other keys.
  if (label == nullptr || !label->is_string()) return std::unexpected(read.wrong("label", "a text"));
  d.label = label->get<std::string>();
// Expands once for each entry of FW_WINDOW_KEYS, calling the read overload that matches the
// member's type and stopping at the first error.
#define FW_READ_OPTION(kind, member, json_key, initial) \
  if (auto ok = read.read(json_key, d.member); !ok) return std::unexpected(ok.error());
  FW_WINDOW_KEYS(FW_READ_OPTION)
#undef FW_READ_OPTION
  // Sizes are at least one pixel and at most what a window can take.
  for (auto [key, size] : {std::pair{"width", &d.width}, std::pair{"height", &d.height}}) {
    // Runs after reading, so a default size is bounded the same way: 0.5 fails and 40000 becomes
    // max_window_extent.
    if (*size < 1) return std::unexpected(read.wrong(key, "a number of at least 1"));
    *size = std::min(*size, double(max_window_extent));
  }
  for (auto [key, size] : {std::pair{"minWidth", &d.min_width}, std::pair{"minHeight", &d.min_height},
                           std::pair{"maxWidth", &d.max_width}, std::pair{"maxHeight", &d.max_height}}) {
    // Optional limits are checked only when given; an absent one stays empty.
    if (*size && **size < 1) return std::unexpected(read.wrong(key, "a number of at least 1"));
    if (*size) **size = std::min(**size, double(max_window_extent));
  }
  d.label = label->get<std::string>();
  std::optional<std::string> url;
  // x and y must come as a pair: with only x given, the error names "y".
  if (d.x.has_value() != d.y.has_value()) return std::unexpected(read.wrong(d.x ? "y" : "x", "given with the other"));
  if (d.x) {
    // The window opens where it can be reached.
    auto [x, y] = reachable_position(*d.x, *d.y, PixelRect{0, 0, int(d.width), int(d.height)},
                                     call.app().backend().monitors());
    d.x = x;
    d.y = y;
  }
  if (auto ok = read.read("url", url); !ok) return std::unexpected(ok.error());
  // An empty url counts as none, so d.url keeps its default.
  if (url && url->empty()) url.reset();
  if (url) {
    auto page = page_of(call, *url);
    if (!page) return std::unexpected(page.error());
    d.url = std::move(*page);
  }
  return d;
}

Result<Json> create_window(const Invoke& call) {
  // Nothing is built unless every option passed. Build errors, such as an existing label, are
  // passed back unchanged, and success answers null.
  auto options = window_options(call);
  if (!options) return std::unexpected(options.error());
  auto made = WindowBuilder(call.app(), *options).build();
  if (!made) return std::unexpected(made.error());
  return Json(nullptr);
}

}  // namespace fw::modules
