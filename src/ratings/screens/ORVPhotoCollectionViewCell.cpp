/*
 * Hands the frame to the framed base cell; the layout supplies the photo view.
 */
#include "ratings/screens/ORVPhotoCollectionViewCell.h"

#include "platform/ui/ImageView.h"

ORVPhotoCollectionViewCell::ORVPhotoCollectionViewCell(const ui::Rect& frame)
    : ORVFramedCollectionViewCell(frame) {}
ORVPhotoCollectionViewCell::~ORVPhotoCollectionViewCell() = default;
