#include "ratings/screens/ORVPhotoCollectionViewCell.h"

#include <utility>

#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"

ORVPhotoCollectionViewCell::ORVPhotoCollectionViewCell(const ui::Rect& frame)
    : ui::CollectionViewCell(frame) {}
ORVPhotoCollectionViewCell::~ORVPhotoCollectionViewCell() = default;

void ORVPhotoCollectionViewCell::awakeFromNib() {
  setSelectedBackgroundView(std::make_shared<ui::View>(frame()));
  if (borderImageView_) {
    borderImageView_->setContentMode(ui::ContentMode::ScaleToFill);
    borderImageView_->setImage(ui::imageNamed(kSelectionImageName));
    borderImageView_->setImageCapInsets(
        {kSelectionCap, kSelectionCap, kSelectionCap, kSelectionCap});
  }
}

void ORVPhotoCollectionViewCell::addCellSelection() {
  if (borderImageView_) borderImageView_->setHidden(false);
}

void ORVPhotoCollectionViewCell::removeCellSelection() {
  if (borderImageView_) borderImageView_->setHidden(true);
}

void ORVPhotoCollectionViewCell::prepareForReuse() {
  ui::CollectionViewCell::prepareForReuse();
  setSelected(false);
  removeCellSelection();
}
