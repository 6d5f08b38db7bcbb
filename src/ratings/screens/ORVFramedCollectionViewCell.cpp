/*
 * Shows or hides a stretchable frame image to mark a grid cell as chosen. awakeFromNib prepares
 * the frame once the border view is set; without that view the frame methods do nothing.
 */
#include "ratings/screens/ORVFramedCollectionViewCell.h"

#include <utility>

#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"

ORVFramedCollectionViewCell::ORVFramedCollectionViewCell(const ui::Rect& frame)
    : ui::CollectionViewCell(frame) {}
ORVFramedCollectionViewCell::~ORVFramedCollectionViewCell() = default;

void ORVFramedCollectionViewCell::awakeFromNib() {
  setSelectedBackgroundView(std::make_shared<ui::View>(frame()));
  if (borderImageView_) {
    borderImageView_->setContentMode(ui::ContentMode::ScaleToFill);
    borderImageView_->setImage(ui::imageNamed(kSelectionImageName));
    // Fixed 3-point edges let the middle stretch to the cell's size without distorting the border.
    borderImageView_->setImageCapInsets(
        {kSelectionCap, kSelectionCap, kSelectionCap, kSelectionCap});
  }
}

void ORVFramedCollectionViewCell::addCellSelection() {
  if (borderImageView_) borderImageView_->setHidden(false);
}

void ORVFramedCollectionViewCell::removeCellSelection() {
  if (borderImageView_) borderImageView_->setHidden(true);
}

// A recycled cell would otherwise carry the previous item's selection and frame over to the next
// one.
void ORVFramedCollectionViewCell::prepareForReuse() {
  ui::CollectionViewCell::prepareForReuse();
  setSelected(false);
  removeCellSelection();
}
