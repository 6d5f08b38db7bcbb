#pragma once

#include <optional>
#include <string>

#include "renderer/color.h"
#include "renderer/envelope.h"

namespace orvane {

// The renderer's map frame: bitmap size, spatial reference text (stored,
// never read by drawing), background colour of the current style and the
// extent of the tile being drawn.
class Map {
 public:
  Map(int width, int height, std::string srs);

  int getWidth() const { return width_; }
  int getHeight() const { return height_; }
  const std::string& srs() const { return srs_; }
  void set_srs(std::string srs) { srs_ = std::move(srs); }
  // Always 0: the renderer applies no buffer around a tile.
  int buffer_size() const { return bufferSize_; }

  // The style's background, or null until a style has set one.
  const color* background() const { return background_ ? &*background_ : nullptr; }
  void set_background(const color& background) { background_ = background; }

  // Makes a copy of the tile's box the current extent, so the map never
  // points at an envelope that its caller has since released.
  void zoomToBox(const Envelope<int>& box) { currentExtent_ = box; }
  // The current extent, or null before the first zoomToBox.
  const Envelope<int>* getCurrentExtent() const {
    return currentExtent_ ? &*currentExtent_ : nullptr;
  }
  // The current extent's bounds with its relative tile range and tiles per
  // row (the empty box before the first zoomToBox).
  Envelope<double> getCurrentExtentDouble() const;
  // A copy of the current extent with its relative tile range set again; no
  // buffer is applied.
  Envelope<int> get_buffered_extent() const;

 private:
  int width_;
  int height_;
  std::string srs_;
  int bufferSize_ = 0;
  std::optional<color> background_;
  std::optional<Envelope<int>> currentExtent_;
};

}  // namespace orvane
