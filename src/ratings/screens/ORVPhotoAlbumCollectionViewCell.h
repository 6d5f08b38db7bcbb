#pragma once

#include <memory>

#include "ratings/screens/ORVFramedCollectionViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

// One album of the tablet's album grid: its picture, name and number of
// photos, and a selection frame ("photoCellSelectionStretchable"). Built by
// the layout "ORVPhotoAlbumCollectionViewCell_iPad", which calls
// awakeFromNib() once the outlets are set. Main thread.
class ORVPhotoAlbumCollectionViewCell : public ORVFramedCollectionViewCell {
 public:
  explicit ORVPhotoAlbumCollectionViewCell(const ui::Rect& frame = ui::Rect(0, 0, 160, 200));
  ~ORVPhotoAlbumCollectionViewCell() override;

  const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
  void setNameLabel(std::shared_ptr<ui::Label> label) { nameLabel_ = std::move(label); }
  const std::shared_ptr<ui::Label>& photoCountLabel() const { return photoCountLabel_; }
  void setPhotoCountLabel(std::shared_ptr<ui::Label> label) { photoCountLabel_ = std::move(label); }
  const std::shared_ptr<ui::ImageView>& thumbnailImageView() const { return thumbnailImageView_; }
  void setThumbnailImageView(std::shared_ptr<ui::ImageView> view) {
    thumbnailImageView_ = std::move(view);
  }

 private:
  std::shared_ptr<ui::Label> nameLabel_;
  std::shared_ptr<ui::Label> photoCountLabel_;
  std::shared_ptr<ui::ImageView> thumbnailImageView_;
};
