/*
 * Holds the albums of a tablet's album grid and the delegate meant for the photo grid that a tap
 * opens. The owner sets both after fromNib() and before showing the screen; the collection view
 * then drives the overrides below.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CollectionViewController.h"
#include "ratings/ORVPhotoAlbum.h"

class ORVPhotoCollectionViewControllerDelegate;

// The album grid on a tablet ("Albums"): one item an album with its picture,
// name and "%li items"; a tap opens the album's photo grid. Built from
// "ORVPhotoAlbumCollectionViewController_iPad". Main thread.
class ORVPhotoAlbumCollectionViewController : public ui::CollectionViewController {
 public:
  // ORVPhotoAlbumScreenLayouts.cpp registers this layout and the cell's under the same names
  // written out as literals, so a change here needs the same change there.
  static constexpr const char* kNibName = "ORVPhotoAlbumCollectionViewController_iPad";
  static constexpr const char* kCellNibName = "ORVPhotoAlbumCollectionViewCell_iPad";
  static constexpr const char* kCellReuseIdentifier = "ORVPhotoAlbumCollectionViewCell";

  static std::shared_ptr<ORVPhotoAlbumCollectionViewController> fromNib();
  explicit ORVPhotoAlbumCollectionViewController(std::string nibName = {});
  ~ORVPhotoAlbumCollectionViewController() override;

  // Replaces the list without reloading the grid: set it before the view loads, or reload the
  // collection view afterwards. Cells read their album directly, so the entries must not be null.
  void setAlbumArray(std::vector<std::shared_ptr<ORVPhotoAlbum>> albums) {
    albumArray_ = std::move(albums);
  }
  const std::vector<std::shared_ptr<ORVPhotoAlbum>>& albumArray() const { return albumArray_; }
  // Has effect on photo grids opened later; one already pushed keeps the delegate it was given.
  void setPhotoCollectionViewDelegate(std::weak_ptr<ORVPhotoCollectionViewControllerDelegate> d) {
    photoCollectionViewDelegate_ = std::move(d);
  }

  void viewDidLoad() override;
  int numberOfSectionsInCollectionView(ui::CollectionView& collectionView) override;
  int collectionViewNumberOfItemsInSection(ui::CollectionView& collectionView,
                                           int section) override;
  std::shared_ptr<ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
  // Opens the album's photo grid.
  void collectionViewDidSelectItemAtIndexPath(ui::CollectionView& collectionView,
                                              const ui::IndexPath& indexPath) override;

 private:
  std::vector<std::shared_ptr<ORVPhotoAlbum>> albumArray_;
  // Weak, so that this screen does not keep the receiver of the photo alive.
  std::weak_ptr<ORVPhotoCollectionViewControllerDelegate> photoCollectionViewDelegate_;
};
