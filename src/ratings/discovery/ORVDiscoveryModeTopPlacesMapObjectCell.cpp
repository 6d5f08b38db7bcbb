/*
 * Creates the place row and empties it for its next place, leaving the views themselves in
 * position.
 */
#include "ratings/discovery/ORVDiscoveryModeTopPlacesMapObjectCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

ORVDiscoveryModeTopPlacesMapObjectCell::ORVDiscoveryModeTopPlacesMapObjectCell(
    std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

ORVDiscoveryModeTopPlacesMapObjectCell::~ORVDiscoveryModeTopPlacesMapObjectCell() = default;

void ORVDiscoveryModeTopPlacesMapObjectCell::prepareForReuse() {
  ui::TableViewCell::prepareForReuse();
  for (const auto& label : {titleLabel_, subtitleLabel_, locationLabel_, distanceLabel_}) {
    if (label) label->setText("");
  }
  if (iconImage_) iconImage_->setImage({});
  if (headingImage_) {
    headingImage_->setImage({});
    // The rotation belongs to the view, not to its image, so without this the next row's arrow or
    // dot would start out turned by the previous place's angle.
    headingImage_->setTransform(ui::AffineTransform::identity());
  }
}
