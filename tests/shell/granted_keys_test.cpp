// Every command that the program's grant table admits is served: a call of it from the main page,
// even with arguments that do not fit, reaches its handler instead of ending "not found".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fw/app.hpp"
#include "fw/call_texts.hpp"
#include "shell_fixture.hpp"

namespace brenvo {
namespace {

TEST(GrantedKeys, EveryAdmittedCommandIsServed) {
  testing::RunningShell shell;
  std::vector<std::string> keys;
  for (const auto& [key, grants] : shell.handle().context().authority.grants().allowedCommands) keys.push_back(key);
  ASSERT_FALSE(keys.empty());
  // Closing the caller's own window goes last, and its answer goes with the page.
  const auto close = std::ranges::find(keys, "plugin:window|close");
  ASSERT_NE(close, keys.end());
  keys.erase(close);
  for (const std::string& key : keys) {
    const std::string id = shell.send("main", key, fw::Json::object());
    shell.backend().drain();
    while (shell.backend().answer_dialog(false)) shell.backend().drain();  // a dialog that opened: served
    const auto reply = shell.answer_of("main", id);
    ASSERT_TRUE(reply.has_value()) << key << " got no answer";
    EXPECT_NE(reply->payload, fw::Json(fw::texts::command_not_found(key)).dump()) << key;
    EXPECT_NE(reply->payload, fw::Json(fw::texts::not_allowed_by_acl(key)).dump()) << key;
  }
  (void)shell.send("main", "plugin:window|close", fw::Json::object());
  shell.backend().drain();
  EXPECT_FALSE(shell.handle().get_window("main").has_value());
}

}  // namespace
}  // namespace brenvo
