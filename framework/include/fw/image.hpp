#pragma once
// Pictures that pages make and hold by resource id: from RGBA pixels, from the bytes of a PNG or ICO
// file, or from such a file inside the file scope. The pixels are RGBA, 8 bits a sample, rows top
// to bottom; menus and tray icons show them.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fw/error.hpp"
#include "fw/icon.hpp"
#include "fw/resources.hpp"

namespace fw {

class Image final : public Resource {
 public:
  // The bounds of a picture: no side longer than max_side, no more than max_bytes of RGBA.
  static constexpr std::uint32_t max_side = 16384;
  static constexpr std::size_t max_bytes = std::size_t{64} << 20;
  // Whether a picture of this size is within the bounds; a decoder asks before it allocates pixels.
  static Result<void> check_size(std::uint64_t width, std::uint64_t height);

  // Fails unless `rgba` holds exactly width * height * 4 bytes of a picture within the bounds.
  static Result<Image> from_rgba(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

  [[nodiscard]] std::uint32_t width() const { return width_; }
  [[nodiscard]] std::uint32_t height() const { return height_; }
  [[nodiscard]] const std::vector<std::uint8_t>& rgba() const { return rgba_; }
  // The picture as a backend takes it; the view lives as long as this image.
  [[nodiscard]] IconImage icon() const { return IconImage{rgba_, width_, height_}; }
  [[nodiscard]] std::size_t byte_size() const override { return rgba_.size(); }

 private:
  Image(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height)
      : rgba_(std::move(rgba)), width_(width), height_(height) {}
  std::vector<std::uint8_t> rgba_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

}  // namespace fw
