#pragma once
// The per-run call key: every page call carries it, and a call with another key is dropped. It comes
// from the system's random source, is compared in constant time, and is never logged or shown.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace fw {

class CallKey {
 public:
  static constexpr std::size_t bytes = 32;  // 256 bits

  // Reads the system's random source (getrandom); aborts the process if it is unavailable.
  static CallKey generate();

  // The key as lower-case hexadecimal, for the page-side bridge only.
  [[nodiscard]] std::string hex() const;
  // Constant-time comparison with a key as the bridge sent it.
  [[nodiscard]] bool matches(std::string_view candidate_hex) const;

 private:
  std::array<std::uint8_t, bytes> value_{};
};

}  // namespace fw
