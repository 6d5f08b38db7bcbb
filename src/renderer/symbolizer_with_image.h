#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "renderer/OrvImage.h"

namespace orvane {

// Base of every symbolizer that draws an icon: the icon (an `OrvImage` of the
// given drawing size) and its file path. Copies share the icon.
class symbolizer_with_image {
 public:
  symbolizer_with_image(const std::string& path, std::uint32_t width, std::uint32_t height);
  symbolizer_with_image(const symbolizer_with_image&) = default;
  symbolizer_with_image& operator=(const symbolizer_with_image&) = default;
  virtual ~symbolizer_with_image();

  // The icon; never null for a constructed symbolizer.
  OrvImage* get_image() const { return image_.get(); }
  const std::string& get_filename() const { return path_; }

 private:
  std::shared_ptr<OrvImage> image_;
  std::string path_;
};

// An icon at a feature's label position (style type 2).
class point_symbolizer : public symbolizer_with_image {
 public:
  point_symbolizer(const std::string& path, std::uint32_t width, std::uint32_t height)
      : symbolizer_with_image(path, width, height) {}

  float get_opacity() const { return opacity_; }
  // Always false for icons made from a style.
  bool get_allow_overlap() const { return allowOverlap_; }
  void set_allow_overlap(bool allow) { allowOverlap_ = allow; }

 private:
  float opacity_ = 1.0f;
  bool allowOverlap_ = false;
};

// An icon drawn only for features that have a name in the user's language
// (style type 8).
class wiki_symbolizer : public point_symbolizer {
 public:
  using point_symbolizer::point_symbolizer;
};

// A line stroked with a tiled image (style type 3).
class line_pattern_symbolizer : public symbolizer_with_image {
 public:
  using symbolizer_with_image::symbolizer_with_image;
};

// An area filled with a tiled image (style type 4).
class polygon_pattern_symbolizer : public symbolizer_with_image {
 public:
  using symbolizer_with_image::symbolizer_with_image;
};

}  // namespace orvane
