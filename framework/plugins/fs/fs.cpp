#include "fw/plugins/fs.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "../common/atomic_file.hpp"
#include "../common/bounded_read.hpp"
#include "../common/work_queue.hpp"
#include "fw/app.hpp"
#include "scope.hpp"
#include "scoped_reader.hpp"

namespace fw::plugins::fs {
namespace {

// Enough for a read of a large file beside the small calls of other windows.
constexpr std::size_t worker_threads = 4;

// The largest file that read_file answers in one piece, and the size of each part of a larger one.
constexpr std::size_t read_part_bytes = 1u << 20;

// What tells one state of a file from the next: a part read later must come from the same one.
std::string version_of(const struct stat& info) {
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" + std::to_string(info.st_size) + ":" +
         std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
}

// Up to `length` bytes from `offset`; fewer only at the end of the file.
Result<std::string> read_at(int fd, std::size_t offset, std::size_t length) {
  std::string data(length, '\0');
  std::size_t used = 0;
  while (used < length) {
    const ssize_t n = ::pread(fd, data.data() + used, length - used, static_cast<off_t>(offset + used));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(ErrorKind::Other, std::strerror(errno));
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  data.resize(used);
  return data;
}

// Bytes as the JSON text of one base64 string: one allocation, no JSON value in between.
std::string base64_json_text(const std::string& bytes) {
  std::string text(1 + (bytes.size() / 3 + 1) * 4 + 4 + 1, '\0');
  text[0] = '"';
  gint state = 0;
  gint save = 0;
  auto* out = reinterpret_cast<gchar*>(text.data() + 1);
  gsize used = g_base64_encode_step(reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), FALSE, out, &state, &save);
  used += g_base64_encode_close(FALSE, out + used, &state, &save);
  text.resize(1 + used);
  text += '"';
  return text;
}

bool option_flag(const Json& args, const char* key) {
  if (!args.is_object()) return false;
  auto options = args.find("options");
  if (options == args.end() || !options->is_object()) return false;
  auto it = options->find(key);
  return it != options->end() && it->is_boolean() && it->get<bool>();
}

// What a command answers: the JSON text of its reply.
using Reply = Result<std::string>;

class FsPlugin final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "fs"; }

  Result<void> initialize(AppHandle& app, const Json& settings) override {
    (void)settings;
    reader_ = std::make_shared<ScopedReader>(app.global_scope("fs"), app.paths());
    app.provide_scoped_files(reader_);
    return {};
  }

  // The commands that pages are granted; every other file command is not served. The file work
  // runs on a worker thread; the answer is posted back to the UI thread.
  bool handle(Invoke& call) override {
    const std::string_view command = call.plugin_command();
    Reply (FsPlugin::*run)(const Invoke&, const std::string&, ResolvedPath&) const = nullptr;
    if (command == "exists") run = &FsPlugin::exists;
    else if (command == "mkdir") run = &FsPlugin::mkdir;
    else if (command == "read_file") run = &FsPlugin::read_file;
    else if (command == "read_text_file") run = &FsPlugin::read_text_file;
    else if (command == "write_text_file") run = &FsPlugin::write_text_file;
    else return false;

    auto path = call.text_arg("path");
    if (!path) {
      call.reject(path.error().display());
      return true;
    }
    const FileScope& checked = reader_->scope();  // resolved here, on the UI thread
    Backend& backend = call.app().backend();
    auto moved = std::make_shared<Invoke>(std::move(call));
    work_.push([this, run, &checked, &backend, path = std::move(*path), moved]() mutable {
      Reply reply = [&]() -> Reply {
        auto resolved = checked.admit(path);
        if (!resolved) return std::unexpected(resolved.error());
        return (this->*run)(*moved, path, *resolved);
      }();
      backend.post([moved = std::move(moved), reply = std::move(reply)]() mutable {
        if (reply) moved->resolve_json_text(std::move(*reply));
        else moved->reject(reply.error().display());
      });
    });
    return true;
  }

 private:
  Reply exists(const Invoke&, const std::string&, ResolvedPath& at) const {
    return std::string(at.exists() ? "true" : "false");
  }

  Reply mkdir(const Invoke& call, const std::string& shown, ResolvedPath& at) const {
    const bool recursive = option_flag(std::get<Json>(call.body()), "recursive");
    if (at.exists()) {
      if (recursive && S_ISDIR(at.info.st_mode)) return std::string("null");
      return std::unexpected(io_error("cannot create folder", shown, EEXIST));
    }
    if (!recursive && at.missing.size() > 1) return std::unexpected(io_error("cannot create folder", shown, ENOENT));
    // Every folder made on the way must lie inside the scope as well.
    std::size_t tail = 0;
    for (const std::string& name : at.missing) tail += name.size() + 1;
    std::string folder = at.canonical.substr(0, at.canonical.size() - tail);
    std::vector<std::string> chain;  // the canonical path of each folder to make
    for (const std::string& name : at.missing) chain.push_back(folder += (folder.ends_with('/') ? "" : "/") + name);
    for (const std::string& made : chain) {
      if (!reader_->scope().allows(made)) {
        return fail(ErrorKind::Other, "path not allowed: `" + made + "` is outside the file scope");
      }
    }
    Fd parent = std::move(at.folder);
    for (std::size_t i = 0; i < at.missing.size(); ++i) {
      const std::string& name = at.missing[i];
      if (::mkdirat(parent.get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
        return std::unexpected(io_error("cannot create folder", chain[i], errno));
      }
      if (i + 1 == at.missing.size()) break;
      Fd next(::openat(parent.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!next) return std::unexpected(io_error("cannot create folder", chain[i], errno));
      parent = std::move(next);
    }
    return std::string("null");
  }

  // A file of up to read_part_bytes is answered as one base64 text. A larger one comes in parts, so
  // that no one answer holds the UI thread or its memory for long: {"data": base64, "offset",
  // "size", "version"}, the first for offset 0; the page asks for the next with the arguments
  // `offset` and `version`, and a file that changed in between is refused.
  Reply read_file(const Invoke& call, const std::string& shown, ResolvedPath& at) const {
    auto fd = open_to_read(at, shown);
    if (!fd) return std::unexpected(fd.error());
    auto refuse = [&](std::string_view why) {
      return fail(ErrorKind::Other, "cannot read `" + shown + "`: " + std::string(why));
    };
    struct stat info {};
    if (::fstat(fd->get(), &info) != 0) return refuse(std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return refuse(S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file");
    const auto size = static_cast<std::size_t>(info.st_size);

    std::size_t offset = 0;
    if (const Json* from = call.find_arg("offset"); from != nullptr && !from->is_null()) {
      const Json* version = call.find_arg("version");
      if (!from->is_number_unsigned() || version == nullptr || !version->is_string()) {
        return fail(ErrorKind::Other, "invalid args `offset` for command `read_file`: a part is asked for "
                                            "by an unsigned `offset` and the `version` text of the first part");
      }
      if (version->get<std::string>() != version_of(info)) return refuse("it changed while it was read");
      offset = from->get<std::size_t>();
      if (offset > size) return refuse("the part asked for lies beyond its end");
    } else if (size <= read_part_bytes) {
      auto data = read_regular(fd->get(), no_size_limit);
      if (!data) return refuse(data.error().message);
      return base64_json_text(*data);
    }
    auto part = read_at(fd->get(), offset, std::min(read_part_bytes, size - offset));
    if (!part) return refuse(part.error().message);
    return R"({"data":)" + base64_json_text(*part) + R"(,"offset":)" + std::to_string(offset) + R"(,"size":)" +
           std::to_string(size) + R"(,"version":")" + version_of(info) + R"("})";
  }

  Reply read_text_file(const Invoke&, const std::string& shown, ResolvedPath& at) const {
    auto data = read_whole(at, shown, no_size_limit);
    if (!data) return std::unexpected(data.error());
    if (!g_utf8_validate_len(data->data(), data->size(), nullptr)) {
      return fail(ErrorKind::Other, "cannot read `" + shown + "` as text: it is not valid UTF-8");
    }
    return Json(std::move(*data)).dump();
  }

  Reply write_text_file(const Invoke& call, const std::string& shown, ResolvedPath& at) const {
    auto contents = call.text_arg("contents");
    if (!contents) return std::unexpected(contents.error());
    if (at.missing.size() > 1) return std::unexpected(io_error("cannot write", shown, ENOENT));
    std::string data;
    if (at.exists() && option_flag(std::get<Json>(call.body()), "append")) {
      auto old = read_whole(at, shown, no_size_limit);
      if (!old) return std::unexpected(old.error());
      data = std::move(*old);
    }
    data += *contents;
    if (auto written = replace_file_at(at.folder.get(), at.name(), data, shown); !written) {
      return std::unexpected(written.error());
    }
    return std::string("null");
  }

  std::shared_ptr<ScopedReader> reader_;
  WorkQueue work_{worker_threads};  // last: joined before the rest goes
};

}  // namespace

std::unique_ptr<Plugin> init() { return std::make_unique<FsPlugin>(); }

}  // namespace fw::plugins::fs
