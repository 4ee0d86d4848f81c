#pragma once
// The window-state plugin: remembers every window's geometry in a JSON file in the application's
// configuration folder, writes it at exit and applies it when a window with a remembered label is
// created.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fw/plugin.hpp"

namespace fw::plugins::window_state {

enum StateFlags : std::uint32_t {
  SIZE = 1,
  POSITION = 2,
  MAXIMIZED = 4,
  VISIBLE = 8,
  DECORATIONS = 16,
  FULLSCREEN = 32,
  ALL = 63,
};

inline constexpr std::string_view default_filename = ".window-state.json";

class Builder {
 public:
  Builder& with_state_flags(std::uint32_t flags);
  Builder& with_denylist(std::vector<std::string> labels);        // labels never tracked
  Builder& skip_initial_state(std::string label);                 // tracked, never restored
  Builder& with_filename(std::string filename);
  Builder& map_label(std::function<std::string(std::string_view)> map);
  // The folder of the file; by default the application's configuration folder
  // ($XDG_CONFIG_HOME, or ~/.config, joined with the application identifier).
  Builder& with_config_dir(std::string folder);
  std::unique_ptr<Plugin> build();

  std::uint32_t flags = ALL;
  std::vector<std::string> denylist;
  std::vector<std::string> skip_initial;
  std::string filename{default_filename};
  std::function<std::string(std::string_view)> label_map;
  std::string config_dir;
};

}  // namespace fw::plugins::window_state
