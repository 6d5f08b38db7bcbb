/*
 * Shows one album's photos in a grid and tells its delegate when a photo is chosen or given up.
 * viewDidLoad() registers the cells and starts the import, whose answer arrives in
 * albumPhotoImportFinishedWithPhotos(). That method first shows blank cells, then has the
 * thumbnails made on a background queue and reloads when they are back on the main thread. photos_
 * and thumbnails_ match by index. Cell kind and item size both come from cellIdentifierForPhoto(),
 * so they agree.
 */
#include "ratings/screens/ORVPhotoCollectionViewController.h"

#include <string>
#include <utility>

#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "ratings/screens/ORVPhotoCollectionViewCell.h"

std::shared_ptr<ORVPhotoCollectionViewController> ORVPhotoCollectionViewController::fromNib() {
  return std::make_shared<ORVPhotoCollectionViewController>(ui::isPad() ? kTabletNibName
                                                                        : kPhoneNibName);
}

ORVPhotoCollectionViewController::ORVPhotoCollectionViewController(std::string nibName)
    : ui::CollectionViewController(nullptr, std::move(nibName)) {}
ORVPhotoCollectionViewController::~ORVPhotoCollectionViewController() = default;

void ORVPhotoCollectionViewController::viewDidLoad() {
  ui::CollectionViewController::viewDidLoad();
  if (selectedAlbum_) setTitle(selectedAlbum_->name());
  view()->setBackgroundColor(ui::Color::white(1));
  auto grid = collectionView();
  grid->registerNibForCellReuseIdentifier(kSquareCellNibName, kSquareCellIdentifier);
  grid->registerNibForCellReuseIdentifier(kVerticalCellNibName, kVerticalCellIdentifier);
  grid->registerNibForCellReuseIdentifier(kHorizontalCellNibName, kHorizontalCellIdentifier);
  // A controller set before the view loads is kept; otherwise the shared one is used.
  if (!assetsController_) assetsController_ = ORVALAssetsController::sharedInstance();
  // Set before the import starts, so that its answer finds this screen.
  assetsController_->setAssetsDelegate(weakSelf<ORVALAssetsControllerDelegate>());
  assetsController_->importPhotosForAlbum(selectedAlbum_ ? selectedAlbum_->assetsGroup() : nullptr);
  // Without an album the last stored name stays as it was.
  if (selectedAlbum_) {
    base::UserDefaults::standard().setString(kLastPhotoAlbumOpenedKey, selectedAlbum_->name());
  }
}

void ORVPhotoCollectionViewController::albumPhotoImportFinishedWithPhotos(
    const std::vector<std::shared_ptr<device::PhotoAsset>>& photos) {
  photos_ = photos;
  // One blank image for each photo keeps the indexes matched until the real thumbnails replace
  // them.
  thumbnails_.assign(photos_.size(), ui::Image());
  thumbnailsLoaded_ = false;
  if (auto grid = collectionView()) grid->reloadData();
  // Decoding every photo for its thumbnail takes a while; the grid shows
  // them together once they are made.
  const std::uint64_t load = ++thumbnailLoads_;
  auto weakSelf = this->weakSelf<ORVPhotoCollectionViewController>();
  // The task takes its own copy of the photo list, as the parameter is a reference that may be
  // gone when it runs, and a weak reference to the screen, so a closed screen is not kept alive by
  // the decoding.
  base::dispatchGlobal(base::QueuePriority::Default, [photos, load, weakSelf] {
    std::vector<ui::Image> thumbnails;
    thumbnails.reserve(photos.size());
    for (const auto& photo : photos) {
      // A null photo still gets a blank entry; skipping it would shift every later thumbnail by
      // one.
      thumbnails.push_back(photo ? photo->aspectRatioThumbnail() : ui::Image());
    }
    // The members and the grid are touched only back on the main thread; the images are moved
    // there, not copied.
    base::RunLoop::main().post([weakSelf, load, thumbnails = std::move(thumbnails)]() mutable {
      auto self = weakSelf.lock();
      if (!self || load != self->thumbnailLoads_) return;
      self->thumbnails_ = std::move(thumbnails);
      self->thumbnailsLoaded_ = true;
      // Reloads sizes as well as pictures, since a thumbnail's proportions now decide the cell
      // kind in place of the photo's stored ones.
      if (auto grid = self->collectionView()) grid->reloadData();
    });
  });
}

// Phones use squares throughout. On a tablet the thumbnail's size decides, or the photo's own size
// while the thumbnail is blank: 150 × 100 is horizontal, 100 × 150 vertical. A square photo, or
// one with no known size (0 × 0), counts as vertical, as the width must be strictly greater.
std::string ORVPhotoCollectionViewController::cellIdentifierForPhoto(std::size_t index) const {
  if (!ui::isPad()) return kSquareCellIdentifier;
  double width = 0, height = 0;
  if (index < thumbnails_.size() && !thumbnails_[index].isNull()) {
    width = thumbnails_[index].size().width;
    height = thumbnails_[index].size().height;
  } else if (index < photos_.size() && photos_[index]) {
    width = static_cast<double>(photos_[index]->width());
    height = static_cast<double>(photos_[index]->height());
  }
  return width > height ? kHorizontalCellIdentifier : kVerticalCellIdentifier;
}

int ORVPhotoCollectionViewController::numberOfSectionsInCollectionView(ui::CollectionView&) {
  return 1;
}

int ORVPhotoCollectionViewController::collectionViewNumberOfItemsInSection(ui::CollectionView&,
                                                                           int) {
  return static_cast<int>(photos_.size());
}

std::shared_ptr<ui::CollectionViewCell>
ORVPhotoCollectionViewController::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
  // A negative item becomes 0 instead of wrapping round to a huge unsigned index.
  const auto index = static_cast<std::size_t>(std::max(0, indexPath.item()));
  auto cell = collectionView.dequeueReusableCellWithReuseIdentifierForIndexPath(
      cellIdentifierForPhoto(index), indexPath);
  auto photoCell = std::dynamic_pointer_cast<ORVPhotoCollectionViewCell>(cell);
  if (!photoCell) return cell;
  photoCell->setAccessibilityIdentifier("photoAlbum.photo." + std::to_string(index));
  // A reused cell may still carry the frame of its former photo, so the selection is cleared first
  // and then restored from the grid's own list.
  photoCell->setSelected(false);
  photoCell->removeCellSelection();
  for (const auto& selected : collectionView.indexPathsForSelectedItems()) {
    if (selected == indexPath) {
      photoCell->setSelected(true);
      photoCell->addCellSelection();
    }
  }
  if (photoCell->photoImageView()) {
    // Blank until the thumbnails are made, which also wipes the picture of a reused cell.
    photoCell->photoImageView()->setImage(index < thumbnails_.size() ? thumbnails_[index]
                                                                     : ui::Image());
  }
  return cell;
}

std::optional<ui::Size>
ORVPhotoCollectionViewController::collectionViewLayoutSizeForItemAtIndexPath(
    ui::CollectionView&, const ui::IndexPath& indexPath) {
  // Asks the same method as the cell does, so the item's space fits the layout dequeued for it.
  const std::string kind =
      cellIdentifierForPhoto(static_cast<std::size_t>(std::max(0, indexPath.item())));
  if (kind == kHorizontalCellIdentifier) return ui::Size{kTabletCellLongSide, kTabletCellShortSide};
  if (kind == kVerticalCellIdentifier) return ui::Size{kTabletCellShortSide, kTabletCellLongSide};
  return ui::Size{kSquareCellSide, kSquareCellSide};
}

void ORVPhotoCollectionViewController::collectionViewDidSelectItemAtIndexPath(
    ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
  const int index = indexPath.item();
  if (index < 0 || index >= static_cast<int>(photos_.size())) return;
  auto cell = std::dynamic_pointer_cast<ORVPhotoCollectionViewCell>(
      collectionView.cellForItemAtIndexPath(indexPath));
  const auto delegate = photoCollectionViewDelegate_.lock();
  // The visible frame is the record of the choice. With no cell or no frame view the tap counts as
  // a first one.
  const bool chosen = cell && cell->borderImageView() && !cell->borderImageView()->isHidden();
  if (!chosen) {
    if (cell) cell->addCellSelection();
    // The full image and metadata are fetched only at this point, and only if someone still
    // listens.
    if (delegate) {
      const auto& photo = photos_[static_cast<std::size_t>(index)];
      delegate->collectionViewPhotoSelectedWithMetaData(photo->fullResolutionImage(),
                                                        photo->metadata());
    }
    return;
  }
  // The cell cannot be null here, as chosen is true only with a cell.
  cell->removeCellSelection();
  // The grid forgets the choice too, so that the photo shows no frame when
  // its cell is made again.
  collectionView.deselectItemAtIndexPathAnimated(indexPath, false);
  if (delegate) delegate->collectionViewPhotoDeselected();
}

// Takes the frame off a photo the grid has deselected. The delegate is not told here; it hears of
// a photo given up only through the second tap above. A photo without a cell needs nothing, since
// its next cell takes the frame from the grid's selection.
void ORVPhotoCollectionViewController::collectionViewDidDeselectItemAtIndexPath(
    ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
  if (auto cell = std::dynamic_pointer_cast<ORVPhotoCollectionViewCell>(
          collectionView.cellForItemAtIndexPath(indexPath))) {
    cell->removeCellSelection();
  }
}
