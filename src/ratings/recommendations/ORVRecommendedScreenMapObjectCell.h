#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

namespace ui {
class ImageView;
}

// A place row whose picture carries a second image (a category icon) laid
// exactly over the standard image view and kept in front. Main thread.
class ORVRecommendedScreenMapObjectCell : public ui::TableViewCell {
 public:
  ORVRecommendedScreenMapObjectCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
  ~ORVRecommendedScreenMapObjectCell() override;

  const std::shared_ptr<ui::ImageView>& overlapCategoryImageView() const {
    return overlapCategoryImageView_;
  }
  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::ImageView> overlapCategoryImageView_;
};
