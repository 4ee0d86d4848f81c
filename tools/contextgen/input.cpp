/*
 * Loads the generator's JSON inputs and holds the checks its readers share. Every failure goes
 * through refuse, which prefixes the file path and uses ErrorKind::Other. load_folder takes only
 * the .json files of a folder, sorts them so the result does not depend on listing order, and
 * stops at the first file that fails to load.
 */
#include "input.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace contextgen {

std::unexpected<fw::Error> refuse(const std::string& file, std::string_view what) {
  return fw::fail(fw::ErrorKind::Other, file + ": " + std::string(what));
}

std::string tick(std::string_view value) { return "`" + std::string(value) + "`"; }

Result<Input> load_json(const std::filesystem::path& path) {
  // The path text is set first so every refusal, including an unreadable file, names it.
  Input in{path.string(), {}};
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return refuse(in.file, "cannot be read");
  std::stringstream text;
  text << stream.rdbuf();
  try {
    in.doc = Json::parse(text.str());
  } catch (const Json::parse_error& e) {
    return refuse(in.file, std::string("not valid JSON: ") + e.what());
  }
  // Only an object is accepted at the top level; a file holding a list or a plain value is
  // refused.
  if (!in.doc.is_object()) return refuse(in.file, "is not a JSON object");
  return in;
}

Result<std::vector<Input>> load_folder(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> paths;
  std::error_code ec;
  // Not recursive; the error-code form reports a folder that cannot be listed as a refusal,
  // checked after the loop.
  for (const auto& item : std::filesystem::directory_iterator(folder, ec))
    if (item.path().extension() == ".json") paths.push_back(item.path());
  if (ec) return refuse(folder.string(), "cannot be listed: " + ec.message());
  // Sorting makes the order of capabilities and catalogues, and so the generated tables,
  // repeatable.
  std::sort(paths.begin(), paths.end());
  std::vector<Input> inputs;
  for (const auto& p : paths) {
    auto in = load_json(p);
    if (!in) return std::unexpected(in.error());
    inputs.push_back(std::move(*in));
  }
  return inputs;
}

// A missing key is refused here, whereas get_texts treats a missing key as an empty list.
Result<std::string> get_text(const Input& in, const Json& obj, std::string_view key, std::string_view where) {
  auto it = obj.find(key);
  if (it == obj.end()) return refuse(in.file, std::string(where) + " has no " + tick(key));
  if (!it->is_string()) return refuse(in.file, std::string(where) + ": " + tick(key) + " is not a text");
  return it->get<std::string>();
}

Result<std::vector<std::string>> get_texts(const Input& in, const Json& obj, std::string_view key,
                                           std::string_view where) {
  std::vector<std::string> out;
  auto it = obj.find(key);
  if (it == obj.end()) return out;
  if (!it->is_array()) return refuse(in.file, std::string(where) + ": " + tick(key) + " is not a list");
  for (const auto& v : *it) {
    if (!v.is_string())
      return refuse(in.file, std::string(where) + ": " + tick(key) + " holds " + tick(v.dump()) +
                                 ", which is not a text");
    out.push_back(v.get<std::string>());
  }
  return out;
}

Result<void> only_keys(const Input& in, const Json& obj, std::initializer_list<std::string_view> known,
                       std::string_view where) {
  // Only names are checked; the first unknown one in iteration order is reported.
  for (const auto& [key, value] : obj.items())
    if (std::find(known.begin(), known.end(), key) == known.end())
      return refuse(in.file, std::string(where) + " has an unknown key " + tick(key));
  return {};
}

}  // namespace contextgen
