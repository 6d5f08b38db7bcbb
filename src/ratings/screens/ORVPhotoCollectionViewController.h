#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ui/CollectionViewController.h"
#include "platform/ui/Types.h"
#include "ratings/ORVALAssetsController.h"

namespace device {
class PhotoAsset;
}

// Hears which photo of an album's grid the user chose.
class ORVPhotoCollectionViewControllerDelegate {
 public:
  virtual ~ORVPhotoCollectionViewControllerDelegate() = default;
  // A photo was chosen: its full-resolution image with its orientation, and
  // its metadata as the library gives it.
  virtual void collectionViewPhotoSelectedWithMetaData(const ui::Image& image,
                                                       const nlohmann::json& metadata) = 0;
  // The chosen photo was tapped again.
  virtual void collectionViewPhotoDeselected() = 0;
};

// The photo grid of one album: its photos large enough to be offered, newest
// first, in square cells on a phone and in cells of the photo's shape on a
// tablet. A tap chooses a photo (its frame shows) or, on the chosen one,
// takes the choice back; the delegate hears both. The album's name is kept as
// the last album opened. Built from "ORVPhotoCollectionViewController" (phone)
// or "ORVPhotoCollectionViewController_iPad" (tablet). Main thread.
class ORVPhotoCollectionViewController : public ui::CollectionViewController,
                                         public ORVALAssetsControllerDelegate {
 public:
  // The user default that names the album whose grid was opened last.
  static constexpr const char* kLastPhotoAlbumOpenedKey = "lastphotoalbumopened";
  static constexpr const char* kPhoneNibName = "ORVPhotoCollectionViewController";
  static constexpr const char* kTabletNibName = "ORVPhotoCollectionViewController_iPad";
  // The three cells: layout file and reuse identifier of each.
  static constexpr const char* kSquareCellNibName = "ORVPhotoCollectionViewCellSquare";
  static constexpr const char* kVerticalCellNibName = "ORVPhotoCollectionViewCellVertical";
  static constexpr const char* kHorizontalCellNibName = "ORVPhotoCollectionViewCellHorizontal";
  static constexpr const char* kSquareCellIdentifier = "ORVPhotoCellSquare";
  static constexpr const char* kVerticalCellIdentifier = "ORVPhotoCellVertical";
  static constexpr const char* kHorizontalCellIdentifier = "ORVPhotoCellHorizontal";
  // Cell sizes in points: the phone's square, the tablet's long and short side.
  static constexpr double kSquareCellSide = 75;
  static constexpr double kTabletCellLongSide = 140;
  static constexpr double kTabletCellShortSide = 105;

  // The grid from the layout of the device's idiom.
  static std::shared_ptr<ORVPhotoCollectionViewController> fromNib();
  explicit ORVPhotoCollectionViewController(std::string nibName = {});
  ~ORVPhotoCollectionViewController() override;

  void setSelectedAlbum(std::shared_ptr<ORVPhotoAlbum> album) { selectedAlbum_ = std::move(album); }
  const std::shared_ptr<ORVPhotoAlbum>& selectedAlbum() const { return selectedAlbum_; }
  void setPhotoCollectionViewDelegate(std::weak_ptr<ORVPhotoCollectionViewControllerDelegate> d) {
    photoCollectionViewDelegate_ = std::move(d);
  }
  std::weak_ptr<ORVPhotoCollectionViewControllerDelegate> photoCollectionViewDelegate() const {
    return photoCollectionViewDelegate_;
  }
  // The album reader it asks (default: the shared one).
  void setAssetsController(std::shared_ptr<ORVALAssetsController> controller) {
    assetsController_ = std::move(controller);
  }
  const std::vector<std::shared_ptr<device::PhotoAsset>>& photos() const { return photos_; }
  // The photos' thumbnails (of the photo's shape), made on a global queue
  // once the photos are in; true when they are shown.
  bool thumbnailsLoaded() const { return thumbnailsLoaded_; }
  // The reuse identifier of photo `index`'s cell.
  std::string cellIdentifierForPhoto(std::size_t index) const;

  void viewDidLoad() override;
  int numberOfSectionsInCollectionView(ui::CollectionView& collectionView) override;
  int collectionViewNumberOfItemsInSection(ui::CollectionView& collectionView,
                                           int section) override;
  std::shared_ptr<ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
  std::optional<ui::Size> collectionViewLayoutSizeForItemAtIndexPath(
      ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
  // A tap chooses the photo, or takes back the choice of the chosen one.
  void collectionViewDidSelectItemAtIndexPath(ui::CollectionView& collectionView,
                                              const ui::IndexPath& indexPath) override;
  // The choice moved to another photo.
  void collectionViewDidDeselectItemAtIndexPath(ui::CollectionView& collectionView,
                                                const ui::IndexPath& indexPath) override;

  // ORVALAssetsControllerDelegate: only the photos matter here.
  void albumImportFinishedWithAlbums(const std::vector<std::shared_ptr<ORVPhotoAlbum>>&) override {}
  void albumPhotoImportFinishedWithPhotos(
      const std::vector<std::shared_ptr<device::PhotoAsset>>& photos) override;
  void albumImportFailedWithAuthorizationStatus(int) override {}

 private:
  std::shared_ptr<ORVPhotoAlbum> selectedAlbum_;
  std::weak_ptr<ORVPhotoCollectionViewControllerDelegate> photoCollectionViewDelegate_;
  std::shared_ptr<ORVALAssetsController> assetsController_;
  std::vector<std::shared_ptr<device::PhotoAsset>> photos_;
  std::vector<ui::Image> thumbnails_;
  bool thumbnailsLoaded_ = false;
  std::uint64_t thumbnailLoads_ = 0;
};
