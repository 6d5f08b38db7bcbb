/*
 * Fills the tablet's album grid from a stored list of albums and opens the tapped one. The grid's
 * layout makes this controller the data source and delegate, so the collection view asks it for
 * counts and cells and reports taps to it. Count, cell and tap all use the item number as the
 * position in the same list. The photo delegate is not called here, only handed on to the photo
 * grid.
 */
#include "ratings/screens/ORVPhotoAlbumCollectionViewController.h"

#include <string>
#include <utility>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "ratings/screens/ORVPhotoAlbumCollectionViewCell.h"
#include "ratings/screens/ORVPhotoCollectionViewController.h"
#include "shell/ORVLocalization.h"

std::shared_ptr<ORVPhotoAlbumCollectionViewController>
ORVPhotoAlbumCollectionViewController::fromNib() {
  return std::make_shared<ORVPhotoAlbumCollectionViewController>(kNibName);
}

ORVPhotoAlbumCollectionViewController::ORVPhotoAlbumCollectionViewController(std::string nibName)
    : ui::CollectionViewController(nullptr, std::move(nibName)) {}
ORVPhotoAlbumCollectionViewController::~ORVPhotoAlbumCollectionViewController() = default;

void ORVPhotoAlbumCollectionViewController::viewDidLoad() {
  ui::CollectionViewController::viewDidLoad();
  setTitle("Albums");
  view()->setBackgroundColor(ui::Color::white(1));
  // Has to come before the first cell is dequeued, which happens under this same identifier.
  collectionView()->registerNibForCellReuseIdentifier(kCellNibName, kCellReuseIdentifier);
}

int ORVPhotoAlbumCollectionViewController::numberOfSectionsInCollectionView(ui::CollectionView&) {
  return 1;
}

int ORVPhotoAlbumCollectionViewController::collectionViewNumberOfItemsInSection(ui::CollectionView&,
                                                                                int) {
  return static_cast<int>(albumArray_.size());
}

std::shared_ptr<ui::CollectionViewCell>
ORVPhotoAlbumCollectionViewController::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
  auto cell = collectionView.dequeueReusableCellWithReuseIdentifierForIndexPath(
      kCellReuseIdentifier, indexPath);
  auto albumCell = std::dynamic_pointer_cast<ORVPhotoAlbumCollectionViewCell>(cell);
  // A cell of another class, or an item outside the list, is returned unfilled, so the grid still
  // gets the cell it dequeued.
  if (!albumCell || indexPath.item() < 0 ||
      indexPath.item() >= static_cast<int>(albumArray_.size())) {
    return cell;
  }
  const auto& album = albumArray_[static_cast<std::size_t>(indexPath.item())];
  albumCell->setAccessibilityIdentifier("photoAlbums.album." + std::to_string(indexPath.item()));
  // The outlets are set one by one by the layout, so each is checked before use.
  if (albumCell->thumbnailImageView()) {
    albumCell->thumbnailImageView()->setImage(album->thumbnailImage());
  }
  if (albumCell->nameLabel()) albumCell->nameLabel()->setText(album->name());
  if (albumCell->photoCountLabel()) {
    // The number, a space and the localized word: 12 photos give "12 items" where the text for the
    // key is "items".
    albumCell->photoCountLabel()->setText(std::to_string(album->numberOfPhotos()) + " " +
                                          ORVLocalization::localizedString("items"));
  }
  return cell;
}

void ORVPhotoAlbumCollectionViewController::collectionViewDidSelectItemAtIndexPath(
    ui::CollectionView&, const ui::IndexPath& indexPath) {
  // With 3 albums, items 0 to 2 pass and 3 is ignored.
  if (indexPath.item() < 0 || indexPath.item() >= static_cast<int>(albumArray_.size())) return;
  auto grid = std::make_shared<ORVPhotoCollectionViewController>(
      ORVPhotoCollectionViewController::kTabletNibName);
  // The photo grid reads its album once, in viewDidLoad(), for the title and the import, so it is
  // set before the push can load the view.
  grid->setSelectedAlbum(albumArray_[static_cast<std::size_t>(indexPath.item())]);
  grid->setPhotoCollectionViewDelegate(photoCollectionViewDelegate_);
  // Without a navigation controller the new grid is simply released on return.
  if (auto* navigation = navigationController()) navigation->pushViewControllerAnimated(grid, true);
}
