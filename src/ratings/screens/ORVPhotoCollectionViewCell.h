#pragma once

#include <memory>

#include "platform/ui/CollectionViewCell.h"

namespace ui {
class ImageView;
}

// The cell of the photo grid: one photo's thumbnail, and the frame
// ("photoCellSelectionStretchable") that shows while the photo is chosen.
// Built by its layouts ("ORVPhotoCollectionViewCellSquare", "...Vertical",
// "...Horizontal"), which call awakeFromNib() once the outlets are set.
// Main thread.
class ORVPhotoCollectionViewCell : public ui::CollectionViewCell {
 public:
  // The selection frame's image and its caps, which keep their size.
  static constexpr const char* kSelectionImageName = "photoCellSelectionStretchable";
  static constexpr double kSelectionCap = 3;

  explicit ORVPhotoCollectionViewCell(const ui::Rect& frame = ui::Rect(0, 0, 100, 100));
  ~ORVPhotoCollectionViewCell() override;

  const std::shared_ptr<ui::ImageView>& photoImageView() const { return photoImageView_; }
  void setPhotoImageView(std::shared_ptr<ui::ImageView> view) { photoImageView_ = std::move(view); }
  const std::shared_ptr<ui::ImageView>& borderImageView() const { return borderImageView_; }
  void setBorderImageView(std::shared_ptr<ui::ImageView> view) {
    borderImageView_ = std::move(view);
  }

  // A plain selected background, and the stretchable frame in the border view.
  virtual void awakeFromNib();
  // Shows or hides the frame.
  void addCellSelection();
  void removeCellSelection();
  // Unselected, frame hidden.
  void prepareForReuse() override;

 private:
  std::shared_ptr<ui::ImageView> photoImageView_;
  std::shared_ptr<ui::ImageView> borderImageView_;
};
