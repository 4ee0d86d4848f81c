#pragma once
// Reading a whole regular file without trusting what stands at its name: a FIFO, a device or a
// folder is refused before a byte is read (the open never blocks), and no more than a given number
// of bytes is ever taken in.
#include <cstddef>
#include <limits>
#include <string>

#include "fw/error.hpp"

namespace fw::plugins {

inline constexpr std::size_t no_size_limit = std::numeric_limits<std::size_t>::max();

// The contents of the open file `fd` (which stays open). Fails when it is not a regular file or
// holds more than `limit` bytes; the error's message says why, without naming the file.
Result<std::string> read_regular(int fd, std::size_t limit);

// Opens `path` (following symlinks) without blocking and reads it with read_regular.
Result<std::string> read_bounded_regular_file(const std::string& path, std::size_t limit);

}  // namespace fw::plugins
