/*
 * Passes the frame to the framed base cell; the picture and labels arrive later through setters.
 */
#include "ratings/screens/ORVPhotoAlbumCollectionViewCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

ORVPhotoAlbumCollectionViewCell::ORVPhotoAlbumCollectionViewCell(const ui::Rect& frame)
    : ORVFramedCollectionViewCell(frame) {}
ORVPhotoAlbumCollectionViewCell::~ORVPhotoAlbumCollectionViewCell() = default;
