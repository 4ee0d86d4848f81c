/*
 * Converts window records to and from the state file's JSON, and between records and live window
 * geometry. parse keeps each well-formed record and names the rest. read_state_file and
 * write_state_file add the size limit and the handling of whatever sits at the path. observe folds
 * current geometry into a record, and apply turns a record back into geometry, each only for the
 * parts the flags select.
 */
#include "state_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include "../common/atomic_file.hpp"
#include "../common/bounded_read.hpp"
#include "fw/json.hpp"
#include "fw/plugins/window_state.hpp"

namespace fw::plugins::window_state {
namespace {

template <class T>
Result<T> integer(const Json& record, const char* key) {
  auto it = record.find(key);
  if (it == record.end() || !it->is_number_integer()) {
    return fail(ErrorKind::Other, std::string("`") + key + "` is missing or not an integer");
  }
  // Each integer is held as unsigned or signed and is range-checked on its own path. Example: a
  // width of -5 is signed and below 0, so it is out of range; 4294967296 exceeds the std::uint32_t
  // maximum.
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
      return fail(ErrorKind::Other, std::string("`") + key + "` is out of range");
    }
    return static_cast<T>(value);
  }
  const auto value = it->get<std::int64_t>();
  if (value < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
      value > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
    return fail(ErrorKind::Other, std::string("`") + key + "` is out of range");
  }
  return static_cast<T>(value);
}

Result<bool> boolean(const Json& record, const char* key) {
  auto it = record.find(key);
  if (it == record.end() || !it->is_boolean()) {
    return fail(ErrorKind::Other, std::string("`") + key + "` is missing or not a boolean");
  }
  return it->get<bool>();
}

Result<WindowRecord> parse_record(const Json& value) {
  if (!value.is_object()) return fail(ErrorKind::Other, "a record is not an object");
  WindowRecord r;
  auto u = [&](const char* key, std::uint32_t& out) -> Result<void> {
    auto v = integer<std::uint32_t>(value, key);
    if (!v) return std::unexpected(v.error());
    out = *v;
    return {};
  };
  auto i = [&](const char* key, std::int32_t& out) -> Result<void> {
    auto v = integer<std::int32_t>(value, key);
    if (!v) return std::unexpected(v.error());
    out = *v;
    return {};
  };
  auto b = [&](const char* key, bool& out) -> Result<void> {
    auto v = boolean(value, key);
    if (!v) return std::unexpected(v.error());
    out = *v;
    return {};
  };
  // Every step runs while the list is built, before the loop starts. The loop then reports the
  // first failure in list order, and any failure discards the whole record.
  for (auto step : {u("width", r.width), u("height", r.height), i("x", r.x), i("y", r.y), i("prev_x", r.prev_x),
                    i("prev_y", r.prev_y), b("maximized", r.maximized), b("visible", r.visible),
                    b("decorated", r.decorated), b("fullscreen", r.fullscreen)}) {
    if (!step) return std::unexpected(step.error());
  }
  return r;
}

}  // namespace

std::string serialize(const StateMap& records) {
  // ordered_json keeps each record's members in the order they are set here. Labels come out in
  // StateMap's sorted order, and the file ends with a newline.
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  for (const auto& [label, r] : records) {
    nlohmann::ordered_json record;
    record["width"] = r.width;
    record["height"] = r.height;
    record["x"] = r.x;
    record["y"] = r.y;
    record["prev_x"] = r.prev_x;
    record["prev_y"] = r.prev_y;
    record["maximized"] = r.maximized;
    record["visible"] = r.visible;
    record["decorated"] = r.decorated;
    record["fullscreen"] = r.fullscreen;
    document[label] = std::move(record);
  }
  return document.dump(2) + "\n";
}

Result<StateRead> parse(std::string_view text) {
  auto document = parse_json_limited(text);
  if (!document) return fail(ErrorKind::Other, "not valid JSON: " + document.error().message);
  if (!document->is_object()) return fail(ErrorKind::Other, "not a JSON object");
  StateRead read;
  // A broken member does not spoil the others: it is named in skipped, and the other windows keep
  // their records.
  for (const auto& [label, value] : document->items()) {
    auto record = parse_record(value);
    if (!record) {
      read.skipped.push_back("record `" + label + "`: " + record.error().message);
      continue;
    }
    read.records.emplace(label, *record);
  }
  return read;
}

Result<StateRead> read_state_file(const std::string& path) {
  auto text = read_bounded_regular_file(path, max_state_file_bytes);
  if (!text) return std::unexpected(text.error());
  // An empty file is a failure rather than a parse; the caller prefixes this short message with
  // the path.
  if (text->empty()) return fail(ErrorKind::Other, "is empty");
  return parse(*text);
}

Result<void> write_state_file(const std::string& path, const StateMap& records) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code error;
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
  if (error) return fail(ErrorKind::Other, "cannot create " + folder.string() + ": " + error.message());

  std::string target = path;
  struct stat entry {};
  // Regular files and folders are left to replace_file. Any other entry is either a symlink to a
  // regular file, whose canonical target becomes the file written, or is unlinked first; ENOENT
  // there means it is already gone.
  if (::lstat(path.c_str(), &entry) == 0 && !S_ISREG(entry.st_mode) && !S_ISDIR(entry.st_mode)) {
    struct stat pointed {};
    if (S_ISLNK(entry.st_mode) && ::stat(path.c_str(), &pointed) == 0 && S_ISREG(pointed.st_mode)) {
      target = std::filesystem::canonical(path, error).string();
      if (error) return fail(ErrorKind::Other, "cannot resolve " + path + ": " + error.message());
    } else if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      return fail(ErrorKind::Other, "cannot replace " + path + ": " + std::strerror(errno));
    }
  }
  return replace_file(target, serialize(records));
}

WindowRecord observe(const std::optional<WindowRecord>& old, const WindowGeometry& g, std::uint32_t flags) {
  // A minimised window with no earlier record falls through and is recorded from its geometry as
  // it is.
  if (g.minimized && old) return *old;
  WindowRecord r = old.value_or(WindowRecord{g.width, g.height, g.x, g.y, g.x, g.y, g.maximized, g.visible,
                                             g.decorated, g.fullscreen});
  if (flags & SIZE) {
    r.width = g.width;
    r.height = g.height;
  }
  if (flags & POSITION) {
    r.x = g.x;
    r.y = g.y;
    // Example: a window last seen normal at (200, 100) and then maximised at (0, 0) records x 0
    // and y 0 but keeps prev_x 200 and prev_y 100.
    if (!g.maximized && !g.fullscreen) {
      r.prev_x = g.x;
      r.prev_y = g.y;
    }
  }
  if (flags & MAXIMIZED) r.maximized = g.maximized;
  if (flags & VISIBLE) r.visible = g.visible;
  if (flags & DECORATIONS) r.decorated = g.decorated;
  if (flags & FULLSCREEN) r.fullscreen = g.fullscreen;
  return r;
}

WindowGeometry apply(const WindowRecord& r, WindowGeometry g, std::uint32_t flags) {
  // A zero width or height, as a broken record may hold, leaves the current size.
  if ((flags & SIZE) && r.width > 0 && r.height > 0) {
    g.width = r.width;
    g.height = r.height;
  }
  if (flags & POSITION) {
    // A maximised or full-screen window is placed where it was before, then made so.
    const bool expanded = r.maximized || r.fullscreen;
    g.x = expanded ? r.prev_x : r.x;
    g.y = expanded ? r.prev_y : r.y;
  }
  if (flags & MAXIMIZED) g.maximized = r.maximized;
  if (flags & VISIBLE) g.visible = r.visible;
  if (flags & DECORATIONS) g.decorated = r.decorated;
  if (flags & FULLSCREEN) g.fullscreen = r.fullscreen;
  return g;
}

}  // namespace fw::plugins::window_state
