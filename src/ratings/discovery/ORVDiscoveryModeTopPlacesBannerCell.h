#pragma once

#include <memory>

#include "platform/ui/TableViewCell.h"

namespace ui {
class Label;
}

// The discovery banner of the Top Places screen: a strip over the bottom of
// the header photo inviting to discover the city in photos (its title) when
// the map has a tour. Built by ORVDiscoveryModeTopPlacesLayouts. Main thread.
class ORVDiscoveryModeTopPlacesBannerCell : public ui::TableViewCell {
 public:
  ORVDiscoveryModeTopPlacesBannerCell();
  ~ORVDiscoveryModeTopPlacesBannerCell() override;

  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ui::Label>& subtitleLabel() const { return subtitleLabel_; }
  void setTitleLabel(std::shared_ptr<ui::Label> label) { titleLabel_ = std::move(label); }
  void setSubtitleLabel(std::shared_ptr<ui::Label> label) { subtitleLabel_ = std::move(label); }

  // The title above the subtitle; alone, the title in the middle.
  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> subtitleLabel_;
};
