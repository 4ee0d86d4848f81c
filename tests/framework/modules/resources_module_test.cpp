// The `resources` module: a page's resources are closed by id, by that page alone, and go with it.
#include <gtest/gtest.h>

#include "fw/app.hpp"
#include "fw/resources.hpp"
#include "fw/window.hpp"
#include "module_road.hpp"

namespace fw::testing {
namespace {

// Counts the resources alive.
struct Counted final : Resource {
  // The constructor and destructor keep `alive` equal to the number of Counted objects not yet
  // destroyed, so a test reads how many resources the table still holds.
  explicit Counted(int& alive) : alive_(alive) { ++alive_; }
  ~Counted() override { --alive_; }
  int& alive_;
};

// "plugin:maker|make" makes one resource for the calling page.
class Maker final : public Plugin {
 public:
  explicit Maker(int& alive) : alive_(alive) {}
  [[nodiscard]] std::string_view name() const override { return "maker"; }
  bool handle(Invoke& call) override {
    // Registers a new Counted under the calling page (its webview and page) and answers with its
    // id; a refusal, such as the per-page bound, comes back as a rejection carrying the error's
    // display text.
    auto rid = call.app().resources().add(PageRef{call.webview(), call.page()}, std::make_shared<Counted>(alive_));
    if (rid) call.resolve(*rid);
    else call.reject(rid.error().display());
    return true;
  }

 private:
  int& alive_;
};

std::vector<std::unique_ptr<Plugin>> maker(int& alive) {
  std::vector<std::unique_ptr<Plugin>> plugins;
  plugins.push_back(std::make_unique<Maker>(alive));
  return plugins;
}

class Resources : public ::testing::Test {
 protected:
  std::string make(const std::string& window = "main") { return road.call("plugin:maker|make", Json::object(), window); }
  std::string close(const Json& rid, const std::string& window = "main") {
    return road.call("plugin:resources|close", {{"rid", rid}}, window);
  }
  int alive = 0;
  // `alive` is declared first, so it exists before the road's plugin takes a reference to it, and
  // the road, destroyed first, frees its resources while `alive` is still there to be decremented.
  ModuleRoad road{maker(alive)};
};

TEST_F(Resources, CloseFreesOnceAndRefusesWhatThePageDoesNotHold) {
  ASSERT_TRUE(WindowBuilder(road.h.handle(), "map_1", WebviewUrl{}).build());
  // Ids are counted across pages: main's resource gets 1 and map_1's gets 2.
  ASSERT_EQ(make(), "ok: 1");
  ASSERT_EQ(make("map_1"), "ok: 2");
  // Id 2 exists but belongs to map_1, and main gets the same answer as for an id never given out.
  EXPECT_EQ(close(2), "err: resource id 2 is not open") << "another page's";
  EXPECT_EQ(close(1), "ok: null");
  EXPECT_EQ(alive, 1);
  EXPECT_EQ(close(1), "err: resource id 1 is not open") << "closed before";
  EXPECT_EQ(close(77), "err: resource id 77 is not open") << "never given out";
  EXPECT_EQ(close(-1), "err: invalid args `rid` for command `close`: expected a whole number from 0 to "
                       "9007199254740991, found -1");
  EXPECT_TRUE(close("1").starts_with("err: invalid args `rid` for command `close`: invalid type: a string"));
  EXPECT_EQ(road.call("plugin:resources|close", Json::object()),
            "err: invalid args `rid` for command `close`: command close missing required key rid");
}

TEST_F(Resources, APagesResourcesGoWithThePageOrTheWindow) {
  ASSERT_TRUE(WindowBuilder(road.h.handle(), "map_1", WebviewUrl{}).build());
  make();
  make();
  make("map_1");
  ASSERT_EQ(alive, 3);
  // Navigating main ends both of its resources (3 alive become 1), while map_1's stays until its
  // window closes and the backend drains.
  road.h.backend->navigate("main", std::string(app_origin) + "/next");
  EXPECT_EQ(alive, 1);
  EXPECT_EQ(close(1), "err: resource id 1 is not open") << "the next page holds none of the last one's";
  road.h.backend->close_window("map_1");
  road.h.backend->drain();
  EXPECT_EQ(alive, 0);
}

TEST_F(Resources, APageHoldsABoundedNumber) {
  // Fills main to the bound; every make must succeed up to it.
  for (std::size_t i = 0; i < ResourceTable::max_per_page; ++i) ASSERT_TRUE(make().starts_with("ok: ")) << i;
  EXPECT_EQ(make(), "err: a page can hold at most 1024 resources");
  EXPECT_EQ(close(1), "ok: null");
  // Closing id 1 makes room again, and the new id is 1025, not 1: ids keep rising instead of being
  // reused.
  EXPECT_EQ(make(), "ok: 1025") << "ids are never given out twice";
}

}  // namespace
}  // namespace fw::testing
