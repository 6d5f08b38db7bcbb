#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ratings/ORVPhotoAlbum.h"

namespace device {
class PhotoAsset;
class PhotoLibrary;
}  // namespace device

// The album reader's answers, on the main thread.
class ORVALAssetsControllerDelegate {
 public:
  // The photo library's authorisation status that lets albums be read.
  static constexpr int kAuthorized = 3;

  virtual ~ORVALAssetsControllerDelegate() = default;
  virtual void albumImportFinishedWithAlbums(
      const std::vector<std::shared_ptr<ORVPhotoAlbum>>& albums) = 0;
  virtual void albumPhotoImportFinishedWithPhotos(
      const std::vector<std::shared_ptr<device::PhotoAsset>>& photos) {
    (void)photos;
  }
  virtual void albumImportFailedWithAuthorizationStatus(int status) = 0;
};

// Reads the albums of the device's photo library, and the photos of one
// album, offering only photos of at least 640 × 480 pixels (the smallest a
// place photo may be). The camera roll comes first; albums without a photo
// large enough are left out. Each album's picture is its newest photo large
// enough: square on a phone, of the photo's shape on a tablet (the idiom when
// the import starts). Enumerates and makes the pictures on a global queue;
// answers the one delegate on the main run loop. A library that cannot be
// read reports its authorisation status once and no album list. Main thread.
class ORVALAssetsController {
 public:
  static constexpr std::int64_t kMinimumPhotoWidth = 640;
  static constexpr std::int64_t kMinimumPhotoHeight = 480;

  // One per process, over the installed photo library.
  static std::shared_ptr<ORVALAssetsController> sharedInstance();
  // The library every enumeration goes through (the installed one).
  static std::shared_ptr<device::PhotoLibrary> defaultAssetsLibrary();
  // A reader over `library`, for tests.
  explicit ORVALAssetsController(std::shared_ptr<device::PhotoLibrary> library = nullptr);

  void setAssetsDelegate(std::weak_ptr<ORVALAssetsControllerDelegate> delegate) {
    assetsDelegate_ = std::move(delegate);
  }
  std::shared_ptr<ORVALAssetsControllerDelegate> assetsDelegate() const {
    return assetsDelegate_.lock();
  }

  // Empties the album list and reads the camera roll, then the other albums;
  // returns at once.
  void importAlbums();
  // Reads the photos of the album, newest first; returns at once.
  void importPhotosForAlbum(const std::shared_ptr<device::PhotoAlbumGroup>& group);
  static bool isPhotoLargeEnough(std::int64_t width, std::int64_t height);

  // Report to the delegate: the library's authorisation status, the album
  // list (the controller's own), the photos of the album read last.
  void importAlbumsFailed(int authorizationStatus);
  void notifyDelegateThatAlbumImportCompleted();
  void notifyDelegateThatAlbumPhotoImportCompleted();

  const std::vector<std::shared_ptr<ORVPhotoAlbum>>& photoAlbumArray() const {
    return photoAlbumArray_;
  }
  const std::vector<std::shared_ptr<device::PhotoAsset>>& photosForAlbumArray() const {
    return photosForAlbumArray_;
  }

 private:
  std::shared_ptr<device::PhotoLibrary> library_;
  std::weak_ptr<ORVALAssetsControllerDelegate> assetsDelegate_;
  std::vector<std::shared_ptr<ORVPhotoAlbum>> photoAlbumArray_;
  std::vector<std::shared_ptr<device::PhotoAsset>> photosForAlbumArray_;
  // Lives as long as the controller: work finished on the global queue
  // reaches the controller only while it is alive.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  // Only the answer of the latest import of each kind is kept; an earlier
  // one that finishes late is dropped.
  std::uint64_t albumImports_ = 0;
  std::uint64_t photoImports_ = 0;
};
