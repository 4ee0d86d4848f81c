#pragma once
// Absolute URLs, parsed by GLib's GUri (RFC 3986) after the path, query and fragment have been
// percent-encoded as a browser encodes them; the scheme and the host are taken strictly.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fw/error.hpp"

namespace fw {

class Url {
 public:
  static Result<Url> parse(std::string_view text);

  [[nodiscard]] const std::string& str() const { return text_; }
  [[nodiscard]] const std::string& scheme() const { return scheme_; }  // lower case
  [[nodiscard]] const std::string& host() const { return host_; }      // lower case
  // The explicit port, or the scheme's default (80, 443), or -1 when the scheme has none.
  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] bool same_origin(const Url& other) const {
    return scheme_ == other.scheme_ && host_ == other.host_ && port_ == other.port_;
  }
  bool operator==(const Url& other) const { return text_ == other.text_; }

 private:
  std::string text_;
  std::string scheme_;
  std::string host_;
  int port_ = -1;
};

// `bytes` with every byte but the unreserved ones (letters, digits, "-._~") and those in `kept`
// written as "%" and two upper-case hexadecimal digits.
std::string percent_encoded(std::string_view bytes, const char* kept = nullptr);

}  // namespace fw
