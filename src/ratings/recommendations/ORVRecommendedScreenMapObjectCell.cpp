#include "ratings/recommendations/ORVRecommendedScreenMapObjectCell.h"

#include <utility>

#include "platform/ui/ImageView.h"

ORVRecommendedScreenMapObjectCell::ORVRecommendedScreenMapObjectCell(ui::TableViewCellStyle style,
                                                                     std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)),
      overlapCategoryImageView_(std::make_shared<ui::ImageView>()) {
  contentView()->addSubview(overlapCategoryImageView_);
}

ORVRecommendedScreenMapObjectCell::~ORVRecommendedScreenMapObjectCell() = default;

void ORVRecommendedScreenMapObjectCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // The standard layout placed the picture; the overlay covers it exactly
  // and stays in front of it.
  overlapCategoryImageView_->setFrame(imageView()->frame());
  contentView()->bringSubviewToFront(overlapCategoryImageView_.get());
}
