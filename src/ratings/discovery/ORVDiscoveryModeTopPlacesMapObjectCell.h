#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

// A place row of the Top Places screen: the category icon at the left, the
// name, the category and the location text, and at the right the distance
// under the compass arrow (or the dot when the place lies within the
// position's accuracy). Built by its layout (ORVDiscoveryModeTopPlacesLayouts);
// on reuse the texts and the icon and arrow images are cleared. Main thread.
class ORVDiscoveryModeTopPlacesMapObjectCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "MapObjectCell";

  explicit ORVDiscoveryModeTopPlacesMapObjectCell(std::string reuseIdentifier = kReuseIdentifier);
  ~ORVDiscoveryModeTopPlacesMapObjectCell() override;

  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ui::Label>& subtitleLabel() const { return subtitleLabel_; }
  const std::shared_ptr<ui::Label>& locationLabel() const { return locationLabel_; }
  const std::shared_ptr<ui::Label>& distanceLabel() const { return distanceLabel_; }
  const std::shared_ptr<ui::ImageView>& headingImage() const { return headingImage_; }
  const std::shared_ptr<ui::ImageView>& iconImage() const { return iconImage_; }
  const std::shared_ptr<ui::ImageView>& wikiPOIOverlayImageView() const {
    return wikiPOIOverlayImageView_;
  }

  // Outlets, set by the layout.
  void setTitleLabel(std::shared_ptr<ui::Label> label) { titleLabel_ = std::move(label); }
  void setSubtitleLabel(std::shared_ptr<ui::Label> label) { subtitleLabel_ = std::move(label); }
  void setLocationLabel(std::shared_ptr<ui::Label> label) { locationLabel_ = std::move(label); }
  void setDistanceLabel(std::shared_ptr<ui::Label> label) { distanceLabel_ = std::move(label); }
  void setHeadingImage(std::shared_ptr<ui::ImageView> view) { headingImage_ = std::move(view); }
  void setIconImage(std::shared_ptr<ui::ImageView> view) { iconImage_ = std::move(view); }
  void setWikiPOIOverlayImageView(std::shared_ptr<ui::ImageView> view) {
    wikiPOIOverlayImageView_ = std::move(view);
  }

  void prepareForReuse() override;

 private:
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> subtitleLabel_;
  std::shared_ptr<ui::Label> locationLabel_;
  std::shared_ptr<ui::Label> distanceLabel_;
  std::shared_ptr<ui::ImageView> headingImage_;
  std::shared_ptr<ui::ImageView> iconImage_;
  std::shared_ptr<ui::ImageView> wikiPOIOverlayImageView_;
};
