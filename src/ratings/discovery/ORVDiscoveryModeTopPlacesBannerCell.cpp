/*
 * Stacks the banner's two labels as one block, centred in height, and recomputes only their y at
 * each layout, keeping x, width and height as the builder set them.
 */
#include "ratings/discovery/ORVDiscoveryModeTopPlacesBannerCell.h"

#include "platform/ui/Label.h"

ORVDiscoveryModeTopPlacesBannerCell::ORVDiscoveryModeTopPlacesBannerCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, "DiscoveryBannerCell") {}

ORVDiscoveryModeTopPlacesBannerCell::~ORVDiscoveryModeTopPlacesBannerCell() = default;

void ORVDiscoveryModeTopPlacesBannerCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  if (!titleLabel_) return;
  const bool subtitle = subtitleLabel_ && !subtitleLabel_->text().empty();
  if (subtitleLabel_) subtitleLabel_->setHidden(!subtitle);
  ui::Rect title = titleLabel_->frame();
  const double height = contentView()->bounds().height;
  // With a height of 56, a title of 26 and a subtitle of 18, the title starts at 5 and the
  // subtitle at 33; alone, the title starts at 15.
  title.y = subtitle ? (height - title.height - (subtitleLabel_->frame().height + 2)) / 2
                     : (height - title.height) / 2;
  titleLabel_->setFrame(title);
  if (subtitle) {
    ui::Rect below = subtitleLabel_->frame();
    below.y = title.maxY() + 2;
    subtitleLabel_->setFrame(below);
  }
}
