#pragma once

#include <memory>

#include "ratings/screens/ORVFramedCollectionViewCell.h"

namespace ui {
class ImageView;
}

// The cell of the photo grid: one photo's thumbnail, and the frame
// ("photoCellSelectionStretchable") that shows while the photo is chosen.
// Built by its layouts ("ORVPhotoCollectionViewCellSquare", "...Vertical",
// "...Horizontal"), which call awakeFromNib() once the outlets are set.
// Main thread.
class ORVPhotoCollectionViewCell : public ORVFramedCollectionViewCell {
 public:
  explicit ORVPhotoCollectionViewCell(const ui::Rect& frame = ui::Rect(0, 0, 100, 100));
  ~ORVPhotoCollectionViewCell() override;

  const std::shared_ptr<ui::ImageView>& photoImageView() const { return photoImageView_; }
  void setPhotoImageView(std::shared_ptr<ui::ImageView> view) { photoImageView_ = std::move(view); }

 private:
  std::shared_ptr<ui::ImageView> photoImageView_;
};
