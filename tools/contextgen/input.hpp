#pragma once
// Reading the generator's JSON inputs, with errors that name the file and the offending value.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fw/error.hpp"
#include "fw/json.hpp"

namespace contextgen {

using fw::Json;
using fw::Result;

// One input file: its path as shown in messages, and its parsed content.
struct Input {
  std::string file;
  Json doc;
};

Result<Input> load_json(const std::filesystem::path& path);
// The *.json files of a folder, in byte order of their names.
Result<std::vector<Input>> load_folder(const std::filesystem::path& folder);

// "FILE: what", the one form of every refusal.
std::unexpected<fw::Error> refuse(const std::string& file, std::string_view what);

// `value` in backticks, as messages quote values.
std::string tick(std::string_view value);

// Typed access to members of a JSON object; `where` names the object in messages.
Result<std::string> get_text(const Input& in, const Json& obj, std::string_view key, std::string_view where);
Result<std::vector<std::string>> get_texts(const Input& in, const Json& obj, std::string_view key,
                                           std::string_view where);
// Refuses any member of `obj` whose name is not in `known`.
Result<void> only_keys(const Input& in, const Json& obj, std::initializer_list<std::string_view> known,
                       std::string_view where);

}  // namespace contextgen
