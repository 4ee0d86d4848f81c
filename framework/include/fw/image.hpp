#pragma once
// Pictures that pages make and hold by resource id: from RGBA pixels, from the bytes of a PNG or ICO
// file, or from such a file inside the file scope. The pixels are RGBA, 8 bits a sample, rows top
// to bottom; menus and tray icons show them.
#include <cstdint>
#include <span>
#include <vector>

#include "fw/error.hpp"
#include "fw/icon.hpp"
#include "fw/resources.hpp"

namespace fw {

class Image final : public Resource {
 public:
  // Fails unless `rgba` holds exactly width * height * 4 bytes of a picture within the bounds.
  static Result<Image> from_rgba(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

  [[nodiscard]] std::uint32_t width() const { return width_; }
  [[nodiscard]] std::uint32_t height() const { return height_; }
  [[nodiscard]] const std::vector<std::uint8_t>& rgba() const { return rgba_; }
  // The picture as a backend takes it; the view lives as long as this image.
  [[nodiscard]] IconImage icon() const { return IconImage{rgba_, width_, height_}; }

 private:
  Image(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height)
      : rgba_(std::move(rgba)), width_(width), height_(height) {}
  std::vector<std::uint8_t> rgba_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

}  // namespace fw
