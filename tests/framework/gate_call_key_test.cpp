/*
 * Checks that a generated CallKey shows as lower-case hex of twice CallKey::bytes characters, that
 * two generations differ, and that matches accepts only the exact text of its own key.
 */
#include <gtest/gtest.h>

#include "fw/call_key.hpp"

namespace fw {
namespace {

TEST(CallKey, IsLowerCaseHexOfItsFullSize) {
  const std::string hex = CallKey::generate().hex();
  EXPECT_EQ(hex.size(), CallKey::bytes * 2);
  EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos) << hex;
}

TEST(CallKey, EveryRunHasItsOwnKey) {
  EXPECT_NE(CallKey::generate().hex(), CallKey::generate().hex());
}

TEST(CallKey, MatchesOnlyItsOwnText) {
  const CallKey key = CallKey::generate();
  const std::string hex = key.hex();
  EXPECT_TRUE(key.matches(hex));

  // The empty string, the text missing its last or first character, the text with an extra
  // character or doubled, and another run's key.
  std::vector<std::string> others = {"", hex.substr(0, hex.size() - 1), hex.substr(1), hex + "0", hex + hex,
                                     CallKey::generate().hex()};
  for (std::size_t at : {std::size_t{0}, hex.size() / 2, hex.size() - 1}) {
    std::string changed = hex;
    // Setting 'b' where the text has 'a', and 'a' otherwise, always changes the character.
    changed[at] = changed[at] == 'a' ? 'b' : 'a';
    others.push_back(changed);
    std::string upper = hex;
    upper[at] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[at])));
    // Upper-casing a digit changes nothing, so that case is added only when the character was a
    // letter.
    if (upper != hex) others.push_back(upper);
  }
  for (const auto& other : others) EXPECT_FALSE(key.matches(other)) << other;
}

}  // namespace
}  // namespace fw
