#pragma once

// The layout files of the album screens and photo grid, registered with
// ui::Nib: "ORVPhotoAlbumTableViewController",
// "ORVPhotoAlbumCollectionViewController_iPad",
// "ORVPhotoAlbumCollectionViewCell_iPad", "ORVPhotoCollectionViewController",
// "ORVPhotoCollectionViewController_iPad" and the three photo cells
// "ORVPhotoCollectionViewCellSquare", "ORVPhotoCollectionViewCellVertical",
// "ORVPhotoCollectionViewCellHorizontal". The program registers them once
// at start-up (tests before opening a screen). Main thread.
class ORVPhotoAlbumScreenLayouts {
 public:
  ORVPhotoAlbumScreenLayouts() = delete;

  static void registerLayouts();
};
