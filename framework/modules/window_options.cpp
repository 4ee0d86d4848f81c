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

using BoolField = std::pair<const char*, bool WindowDescriptor::*>;
constexpr std::array bool_fields{
    BoolField{"center", &WindowDescriptor::center},
    BoolField{"resizable", &WindowDescriptor::resizable},
    BoolField{"maximizable", &WindowDescriptor::maximizable},
    BoolField{"minimizable", &WindowDescriptor::minimizable},
    BoolField{"closable", &WindowDescriptor::closable},
    BoolField{"fullscreen", &WindowDescriptor::fullscreen},
    BoolField{"focus", &WindowDescriptor::focus},
    BoolField{"focusable", &WindowDescriptor::focusable},
    BoolField{"transparent", &WindowDescriptor::transparent},
    BoolField{"maximized", &WindowDescriptor::maximized},
    BoolField{"visible", &WindowDescriptor::visible},
    BoolField{"decorations", &WindowDescriptor::decorations},
    BoolField{"alwaysOnBottom", &WindowDescriptor::alwaysOnBottom},
    BoolField{"alwaysOnTop", &WindowDescriptor::alwaysOnTop},
    BoolField{"visibleOnAllWorkspaces", &WindowDescriptor::visibleOnAllWorkspaces},
    BoolField{"contentProtected", &WindowDescriptor::contentProtected},
    BoolField{"skipTaskbar", &WindowDescriptor::skipTaskbar},
    BoolField{"dragDropEnabled", &WindowDescriptor::dragDropEnabled},
    BoolField{"hiddenTitle", &WindowDescriptor::hiddenTitle},
    BoolField{"acceptFirstMouse", &WindowDescriptor::acceptFirstMouse},
};
using SizeField = std::pair<const char*, std::optional<double> WindowDescriptor::*>;
constexpr std::array optional_size_fields{
    SizeField{"minWidth", &WindowDescriptor::minWidth},
    SizeField{"minHeight", &WindowDescriptor::minHeight},
    SizeField{"maxWidth", &WindowDescriptor::maxWidth},
    SizeField{"maxHeight", &WindowDescriptor::maxHeight},
};
using TextField = std::pair<const char*, std::optional<std::string> WindowDescriptor::*>;
constexpr std::array optional_text_fields{
    TextField{"userAgent", &WindowDescriptor::userAgent},
    TextField{"windowClassname", &WindowDescriptor::windowClassname},
    TextField{"theme", &WindowDescriptor::theme},
    TextField{"tabbingIdentifier", &WindowDescriptor::tabbingIdentifier},
    TextField{"additionalBrowserArgs", &WindowDescriptor::additionalBrowserArgs},
};

class OptionReader {
 public:
  OptionReader(const Invoke& call, const Json& options) : call_(call), options_(options) {}

  // The member, when it is there and not null.
  const Json* find(const char* key) const {
    auto it = options_.find(key);
    return it == options_.end() || it->is_null() ? nullptr : &*it;
  }
  Error wrong(const char* key, const char* wanted) const {
    return invalid_args(call_, "options", std::string("`") + key + "` must be " + wanted);
  }
  Result<void> read(const char* key, bool& out) const {
    if (const Json* v = find(key)) {
      if (!v->is_boolean()) return std::unexpected(wrong(key, "a boolean"));
      out = v->get<bool>();
    }
    return {};
  }
  Result<void> read(const char* key, std::optional<std::string>& out) const {
    if (const Json* v = find(key)) {
      if (!v->is_string()) return std::unexpected(wrong(key, "a text"));
      out = v->get<std::string>();
    }
    return {};
  }
  // A size: finite and at least one pixel, bounded to what a window can take.
  Result<void> read_size(const char* key, std::optional<double>& out) const {
    if (const Json* v = find(key)) {
      if (!v->is_number() || !std::isfinite(v->get<double>()) || v->get<double>() < 1)
        return std::unexpected(wrong(key, "a number of at least 1"));
      out = std::min(v->get<double>(), double(max_window_extent));
    }
    return {};
  }
  Result<void> read_coordinate(const char* key, std::optional<double>& out) const {
    if (const Json* v = find(key)) {
      if (!v->is_number() || !std::isfinite(v->get<double>()) || std::abs(v->get<double>()) > 1e9)
        return std::unexpected(wrong(key, "a finite number"));
      out = v->get<double>();
    }
    return {};
  }

 private:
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
  if (options == nullptr) return std::unexpected(call.text_arg("options").error());
  if (!options->is_object()) return std::unexpected(invalid_args(call, "options", "expected an object"));
  const OptionReader read(call, *options);
  WindowDescriptor d;
  const Json* label = read.find("label");
  if (label == nullptr || !label->is_string()) return std::unexpected(read.wrong("label", "a text"));
  d.label = label->get<std::string>();
  std::optional<std::string> title, url;
  if (auto ok = read.read("title", title); !ok) return std::unexpected(ok.error());
  if (title) d.title = *title;
  for (const auto& [key, member] : bool_fields)
    if (auto ok = read.read(key, d.*member); !ok) return std::unexpected(ok.error());
  for (const auto& [key, member] : optional_text_fields)
    if (auto ok = read.read(key, d.*member); !ok) return std::unexpected(ok.error());
  for (const auto& [key, member] : optional_size_fields)
    if (auto ok = read.read_size(key, d.*member); !ok) return std::unexpected(ok.error());
  std::optional<double> width, height;
  if (auto ok = read.read_size("width", width); !ok) return std::unexpected(ok.error());
  if (auto ok = read.read_size("height", height); !ok) return std::unexpected(ok.error());
  d.width = width.value_or(d.width);
  d.height = height.value_or(d.height);
  if (auto ok = read.read_coordinate("x", d.x); !ok) return std::unexpected(ok.error());
  if (auto ok = read.read_coordinate("y", d.y); !ok) return std::unexpected(ok.error());
  if (d.x.has_value() != d.y.has_value()) return std::unexpected(read.wrong(d.x ? "y" : "x", "given with the other"));
  if (d.x) {
    // The window opens where it can be reached.
    auto [x, y] = reachable_position(*d.x, *d.y, PixelRect{0, 0, int(d.width), int(d.height)},
                                     call.app().backend().monitors());
    d.x = x;
    d.y = y;
  }
  if (auto ok = read.read("url", url); !ok) return std::unexpected(ok.error());
  if (url) {
    auto page = page_of(call, *url);
    if (!page) return std::unexpected(page.error());
    d.url = std::move(*page);
  }
  return d;
}

Result<Json> create_window(const Invoke& call) {
  auto options = window_options(call);
  if (!options) return std::unexpected(options.error());
  auto made = WindowBuilder(call.app(), *options).build();
  if (!made) return std::unexpected(made.error());
  return Json(nullptr);
}

}  // namespace fw::modules
