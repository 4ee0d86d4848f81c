#include "fw/call_key.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace fw {
namespace {

// The hex digit of a nibble without a branch or a table lookup on the secret.
char hex_digit(unsigned nibble) {
  // 'a' - '0' - 10 == 39 is added only when nibble > 9.
  const unsigned above_nine = (9u - nibble) >> 8 & 1u;
  return static_cast<char>('0' + nibble + above_nine * 39u);
}

}  // namespace

CallKey CallKey::generate() {
  CallKey key;
  std::size_t filled = 0;
  while (filled < bytes) {
    const ssize_t got = getrandom(key.value_.data() + filled, bytes - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::fputs("fatal: the system's random source is unavailable\n", stderr);
      std::abort();
    }
    filled += static_cast<std::size_t>(got);
  }
  return key;
}

std::string CallKey::hex() const {
  std::string out(bytes * 2, '0');
  for (std::size_t i = 0; i < bytes; ++i) {
    out[2 * i] = hex_digit(value_[i] >> 4);
    out[2 * i + 1] = hex_digit(value_[i] & 0x0Fu);
  }
  return out;
}

bool CallKey::matches(std::string_view candidate_hex) const {
  // Always walks the full key length, whatever the candidate's length; only the length itself
  // (which is public) decides which bytes are read.
  unsigned difference = candidate_hex.size() == bytes * 2 ? 0u : 1u;
  for (std::size_t i = 0; i < bytes * 2; ++i) {
    const unsigned nibble = i % 2 == 0 ? value_[i / 2] >> 4 : value_[i / 2] & 0x0Fu;
    const unsigned char sent = i < candidate_hex.size() ? static_cast<unsigned char>(candidate_hex[i]) : 0;
    difference |= static_cast<unsigned char>(hex_digit(nibble)) ^ sent;
  }
  return difference == 0;
}

}  // namespace fw
