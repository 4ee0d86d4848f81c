#include "fw/json.hpp"

#include <string>

namespace fw {
namespace {

using DomBuilder = nlohmann::detail::json_sax_dom_parser<Json>;

// Builds the value like the library's own reader, but stops at the first container that would
// go deeper than the limit, before that container exists.
class LimitedBuilder : public DomBuilder {
 public:
  LimitedBuilder(Json& target, std::size_t max_depth) : DomBuilder(target, false), max_depth_(max_depth) {}

  bool start_object(std::size_t elements) { return enter() && DomBuilder::start_object(elements); }
  bool start_array(std::size_t elements) { return enter() && DomBuilder::start_array(elements); }
  bool end_object() {
    --depth_;
    return DomBuilder::end_object();
  }
  bool end_array() {
    --depth_;
    return DomBuilder::end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& error) {
    error_ = error.what();
    return false;
  }

  [[nodiscard]] bool too_deep() const { return too_deep_; }
  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  bool enter() {
    if (++depth_ <= max_depth_) return true;
    too_deep_ = true;
    return false;
  }
  std::size_t max_depth_;
  std::size_t depth_ = 0;
  bool too_deep_ = false;
  std::string error_;
};

}  // namespace

Result<Json> parse_json_limited(std::string_view text, JsonLimits limits) {
  if (text.size() > limits.max_bytes)
    return fail(ErrorKind::InvalidArgs, "request too large: " + std::to_string(text.size()) + " bytes (limit " +
                                            std::to_string(limits.max_bytes) + ")");
  Json value;
  LimitedBuilder builder(value, limits.max_depth);
  const bool ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true);
  if (builder.too_deep())
    return fail(ErrorKind::InvalidArgs, "request nested too deeply (limit " + std::to_string(limits.max_depth) + ")");
  if (!ok) return fail(ErrorKind::InvalidArgs, builder.error().empty() ? "invalid JSON" : builder.error());
  return value;
}

}  // namespace fw
