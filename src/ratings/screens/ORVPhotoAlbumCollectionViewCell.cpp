#include "ratings/screens/ORVPhotoAlbumCollectionViewCell.h"

#include <utility>

#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "ratings/screens/ORVPhotoCollectionViewCell.h"

ORVPhotoAlbumCollectionViewCell::ORVPhotoAlbumCollectionViewCell(const ui::Rect& frame)
    : ui::CollectionViewCell(frame) {}
ORVPhotoAlbumCollectionViewCell::~ORVPhotoAlbumCollectionViewCell() = default;

void ORVPhotoAlbumCollectionViewCell::awakeFromNib() {
  setSelectedBackgroundView(std::make_shared<ui::View>(frame()));
  if (borderImageView_) {
    constexpr double cap = ORVPhotoCollectionViewCell::kSelectionCap;
    borderImageView_->setContentMode(ui::ContentMode::ScaleToFill);
    borderImageView_->setImage(ui::imageNamed(ORVPhotoCollectionViewCell::kSelectionImageName));
    borderImageView_->setImageCapInsets({cap, cap, cap, cap});
  }
}

void ORVPhotoAlbumCollectionViewCell::addCellSelection() {
  if (borderImageView_) borderImageView_->setHidden(false);
}

void ORVPhotoAlbumCollectionViewCell::removeCellSelection() {
  if (borderImageView_) borderImageView_->setHidden(true);
}

void ORVPhotoAlbumCollectionViewCell::prepareForReuse() {
  ui::CollectionViewCell::prepareForReuse();
  setSelected(false);
  removeCellSelection();
}
