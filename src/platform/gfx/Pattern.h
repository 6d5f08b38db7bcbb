#pragma once

#include "platform/gfx/Image.h"

namespace gfx {

// A coloured pattern that repeats an image: each cell is the image at its
// pixel size (one pixel per unit), and cells follow each other without gaps.
// The cells are anchored to the context's origin in its base space, not to
// the current transform, so two neighbouring areas filled with one pattern
// join without a seam. The image shows upright in either origin mode.
class Pattern {
 public:
  Pattern() = default;
  static Pattern fromImage(Image image) {
    Pattern p;
    p.image_ = std::move(image);
    return p;
  }
  bool isNull() const { return image_.isNull(); }
  const Image& image() const { return image_; }
  Size step() const {
    return {static_cast<double>(image_.width()), static_cast<double>(image_.height())};
  }

 private:
  Image image_;
};

}  // namespace gfx
