// The context generator refuses broken configuration, naming the file and the value.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "fw/json.hpp"

namespace {

namespace fs = std::filesystem;
using fw::Json;

// Result of one generator run: the wait status from pclose, which stays -1 when the pipe could not
// be opened, and everything the generator wrote to standard output and standard error together.
struct Outcome {
  int status = -1;
  std::string output;
};

// A copy of the generator's inputs in a temporary folder, to be broken one file at a time.
class GeneratorInputs {
 public:
  // Each instance gets its own folder named by process id and a per-process counter, so separate
  // test processes and successive cases never share files; anything left there by an earlier run
  // is removed first. Only the parent of each copied folder is created, e.g. root/framework for
  // framework/permissions, because the recursive copy creates the last folder itself.
  GeneratorInputs() {
    root_ = fs::temp_directory_path() / ("brenvo-contextgen-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    fs::remove_all(root_);
    for (const char* dir : {"config", "framework/permissions", "icons"}) {
      fs::create_directories((root_ / dir).parent_path());
      fs::copy(fs::path(BRENVO_SOURCE_DIR) / dir, root_ / dir, fs::copy_options::recursive);
    }
  }
  ~GeneratorInputs() { fs::remove_all(root_); }

  // Parses a JSON file of the copy, hands it to the change, and writes it back indented by two.
  // The inner scope closes the reader before write truncates the same file.
  void edit(const std::string& file, const std::function<void(Json&)>& change) {
    Json doc;
    {
      std::ifstream in(root_ / file);
      doc = Json::parse(in);
    }
    change(doc);
    write(file, doc.dump(2));
  }
  // Replaces the file's whole text, so it can also write text that is not JSON.
  void write(const std::string& file, const std::string& text) { std::ofstream(root_ / file) << text; }

  // Runs the generator on the copy through the shell. Paths are in single quotes, and the outputs
  // go inside the copy. Standard error is joined to standard output so the error lines are
  // captured, read in chunks of up to 4095 characters until end of file.
  Outcome run(const std::string& base_url = "https://app.brenvo.example") const {
    const std::string command = std::string(BRENVO_CONTEXTGEN) + " --root '" + root_.string() +
                                "' --app config/app.json --capabilities config/capabilities --permissions "
                                "framework/permissions --base-url '" + base_url + "' --out-tables '" +
                                (root_ / "out/tables.cpp").string() + "' --out-icons '" +
                                (root_ / "out/icons.cpp").string() + "' 2>&1";
    Outcome out;
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 4096> buf{};
    while (pipe && std::fgets(buf.data(), buf.size(), pipe)) out.output += buf.data();
    out.status = pipe ? pclose(pipe) : -1;
    return out;
  }

 private:
  fs::path root_;
  static inline int counter_ = 0;
};

// The capability file that several cases break; the expected messages name it by its last part
// only.
const char* const capability = "config/capabilities/shell-windows.json";

// One refusal case: its test name, the change made to the fresh copy, a base URL (empty means
// run's default), and the texts the output must contain.
struct Refusal {
  const char* name;
  std::function<void(GeneratorInputs&)> breakage;
  std::string base_url;
  std::vector<std::string> message;  // every piece must appear
};

class GeneratorRefuses : public testing::TestWithParam<Refusal> {};

// Every case needs a non-zero status, the generator's error prefix and each expected piece; a
// failure shows the full output.
TEST_P(GeneratorRefuses, BrokenInput) {
  GeneratorInputs inputs;
  GetParam().breakage(inputs);
  const Outcome out = GetParam().base_url.empty() ? inputs.run() : inputs.run(GetParam().base_url);
  EXPECT_NE(out.status, 0);
  EXPECT_NE(out.output.find("brenvo-contextgen: error: "), std::string::npos) << out.output;
  for (const auto& piece : GetParam().message) EXPECT_NE(out.output.find(piece), std::string::npos) << out.output;
}

// The last argument turns each case's name into its test name. Most duplicates are made by
// appending an existing identifier. ModuleInsertedTwice copies dialog.json under a second name
// instead. InvalidBaseUrl changes no file, only the base URL, and its error is attributed to
// BASE_URL rather than to a file.
INSTANTIATE_TEST_SUITE_P(
    Inputs, GeneratorRefuses,
    testing::Values(
        Refusal{"UnknownPermissionReference",
                [](GeneratorInputs& g) { g.edit(capability, [](Json& d) { d["permissions"].push_back("fs:allow-everything"); }); },
                "", {"shell-windows.json: ", "unknown permission `fs:allow-everything`"}},
        Refusal{"UnknownModuleReference",
                [](GeneratorInputs& g) { g.edit(capability, [](Json& d) { d["permissions"].push_back("clipboard:default"); }); },
                "", {"shell-windows.json: ", "unknown permission `clipboard:default`"}},
        Refusal{"UnknownGroupMember",
                [](GeneratorInputs& g) {
                  // A group member must name a permission that exists, just as a capability's
                  // reference must.
                  g.edit("framework/permissions/core.json", [](Json& d) { d["default"].push_back("core:clipboard:default"); });
                },
                "", {"core.json: ", "unknown permission `core:clipboard:default`"}},
        Refusal{"EntryInsertedTwice",
                [](GeneratorInputs& g) {
                  g.edit("framework/permissions/fs.json",
                         [](Json& d) { d["entries"].push_back({{"identifier", "allow-open"}, {"commandsAllow", {"open"}}}); });
                },
                "", {"fs.json: ", "permission `allow-open` of `fs` inserted twice"}},
        Refusal{"GroupInsertedTwice",
                [](GeneratorInputs& g) {
                  g.edit("framework/permissions/fs.json", [](Json& d) {
                    d["groups"].push_back({{"identifier", "allow-home-read"}, {"members", {"read-all", "scope-home"}}});
                  });
                },
                "", {"fs.json: ", "group `allow-home-read` of `fs` inserted twice"}},
        Refusal{"ModuleInsertedTwice",
                [](GeneratorInputs& g) {
                  // Reads the untouched source file rather than the copy and writes it unindented
                  // under a new name, so the same module is declared by two files.
                  fs::path dir = fs::path(BRENVO_SOURCE_DIR) / "framework/permissions";
                  std::ifstream in(dir / "dialog.json");
                  g.write("framework/permissions/dialog-again.json", Json::parse(in).dump());
                },
                "", {"dialog.json: ", "module `dialog` inserted twice"}},
        Refusal{"WindowPatternRejected",
                [](GeneratorInputs& g) { g.edit(capability, [](Json& d) { d["windows"].push_back("map_[0-9"); }); },
                "", {"shell-windows.json: ", "invalid window pattern `map_[0-9`"}},
        Refusal{"InvalidWindowUrl",
                [](GeneratorInputs& g) { g.edit("config/app.json", [](Json& d) { d["app"]["windows"][0]["url"] = "https://bad host/app"; }); },
                "", {"app.json: ", "invalid URL `https://bad host/app`"}},
        Refusal{"InvalidBaseUrl", [](GeneratorInputs&) {}, "no scheme here", {"BASE_URL: ", "invalid URL `no scheme here`"}},
        Refusal{"InvalidVersion",
                [](GeneratorInputs& g) { g.edit("config/app.json", [](Json& d) { d["version"] = "1.0"; }); },
                "", {"app.json: ", "invalid version `1.0`"}},
        Refusal{"UnknownSetting",
                [](GeneratorInputs& g) {
                  g.edit("config/app.json", [](Json& d) { d["app"]["security"]["appOrigins"] = {"${NO_SUCH_HOST}"}; });
                },
                "", {"app.json: ", "unknown setting `${NO_SUCH_HOST}`"}},
        Refusal{"UnknownWindowKey",
                [](GeneratorInputs& g) { g.edit("config/app.json", [](Json& d) { d["app"]["windows"][0]["minwidth"] = 1; }); },
                "", {"app.json: ", "unknown key `minwidth`"}},
        Refusal{"NotJson", [](GeneratorInputs& g) { g.write(capability, "{\"identifier\": "); }, "",
                {"shell-windows.json: ", "not valid JSON"}},
        Refusal{"WindowIconWithoutSmallImage",
                [](GeneratorInputs& g) { g.edit("config/app.json", [](Json& d) { d["app"]["windowIcon"] = "icons/icon.icns"; }); },
                "", {"icon.icns: ", "not an ICO file"}}),
    [](const testing::TestParamInfo<Refusal>& case_info) { return std::string(case_info.param.name); });

// The unbroken copy with a loopback base URL must succeed, which shows that each refusal comes
// from its breakage and not from the copy or the way it is run.
TEST(Generator, AcceptsTheProgramsConfiguration) {
  GeneratorInputs inputs;
  const Outcome out = inputs.run("http://127.0.0.1:8123");
  EXPECT_EQ(out.status, 0) << out.output;
}

}  // namespace
