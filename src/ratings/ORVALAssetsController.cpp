/*
 * Lists the albums that hold a usable picture, and the usable photos of one album, for a delegate.
 * Each import takes a number, enumerates on a global queue without touching the controller, and
 * posts its result to the main run loop, where it is stored and announced if the controller still
 * lives and no newer import of that kind has begun. Both imports use one size test, so a listed
 * album has something to offer.
 */
#include "ratings/ORVALAssetsController.h"

#include <utility>

#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/ui/Screen.h"

namespace {

using Albums = std::vector<std::shared_ptr<ORVPhotoAlbum>>;
using Photos = std::vector<std::shared_ptr<device::PhotoAsset>>;

// The album as the lists show it, its picture taken from its newest photo
// large enough; nothing when it has none.
std::shared_ptr<ORVPhotoAlbum> albumWithThumbnail(
    const std::shared_ptr<device::PhotoAlbumGroup>& group, bool squareThumbnail) {
  if (!group || group->numberOfAssets() == 0) return nullptr;
  const auto& assets = group->assets();
  // Walked from the back, as the newest stands last; the first photo that passes supplies the
  // picture. With 1000 × 800, 800 × 600 and 320 × 240 in that order, the 800 × 600 one is taken.
  for (auto it = assets.rbegin(); it != assets.rend(); ++it) {
    const auto& asset = *it;
    if (!asset || !ORVALAssetsController::isPhotoLargeEnough(asset->width(), asset->height())) {
      continue;
    }
    auto album = std::make_shared<ORVPhotoAlbum>(group);
    album->setThumbnailImage(squareThumbnail ? asset->squareThumbnail()
                                             : asset->aspectRatioThumbnail());
    return album;
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<ORVALAssetsController> ORVALAssetsController::sharedInstance() {
  static const auto instance = std::make_shared<ORVALAssetsController>();
  return instance;
}

std::shared_ptr<device::PhotoLibrary> ORVALAssetsController::defaultAssetsLibrary() {
  return device::PhotoLibrary::installed();
}

ORVALAssetsController::ORVALAssetsController(std::shared_ptr<device::PhotoLibrary> library)
    : library_(std::move(library)) {}

void ORVALAssetsController::importAlbums() {
  photoAlbumArray_.clear();
  // Resolved on each import: a controller made without a library, such as the shared instance,
  // uses whichever is installed at that moment.
  const auto library = library_ ? library_ : defaultAssetsLibrary();
  const std::uint64_t import = ++albumImports_;
  const std::weak_ptr<int> alive = alive_;
  auto* self = this;
  if (!library) {
    // No library on this device: nothing can be read.
    base::RunLoop::main().post([self, alive, import] {
      // The weak pointer is tested first because the controller may be gone by now; reading
      // self->albumImports_ before that would touch a destroyed object.
      if (alive.lock() && import == self->albumImports_) {
        self->importAlbumsFailed(static_cast<int>(device::PhotoLibraryAuthorization::Denied));
      }
    });
    return;
  }
  // Read before the work leaves the main thread, so the pictures of one import all have the same
  // shape.
  const bool square = !ui::isPad();
  base::dispatchGlobal(base::QueuePriority::Default, [library, square, self, alive, import] {
    Albums albums;
    // The camera roll first: the first saved-photos group delivered.
    auto cameraRoll = library->groupsWithType(device::PhotoAlbumType::SavedPhotos);
    if (!cameraRoll.ok()) {
      const int status = static_cast<int>(library->authorizationStatus());
      base::RunLoop::main().post([self, alive, import, status] {
        if (alive.lock() && import == self->albumImports_) self->importAlbumsFailed(status);
      });
      return;
    }
    if (!cameraRoll->empty()) {
      if (auto album = albumWithThumbnail(cameraRoll->front(), square)) albums.push_back(album);
    }
    // Then the other albums; an album enumeration that fails reports nothing.
    auto groups = library->groupsWithType(device::PhotoAlbumType::Album);
    if (!groups.ok()) {
      base::logInfo("photos") << "album enumeration failed: " << groups.error();
      return;
    }
    for (const auto& group : *groups) {
      if (auto album = albumWithThumbnail(group, square)) albums.push_back(album);
    }
    // The finished list travels inside the task, so the worker does not write photoAlbumArray_;
    // mutable lets the list be moved out rather than copied.
    base::RunLoop::main().post([self, alive, import, albums = std::move(albums)]() mutable {
      if (!alive.lock() || import != self->albumImports_) return;
      self->photoAlbumArray_ = std::move(albums);
      self->notifyDelegateThatAlbumImportCompleted();
    });
  });
}

void ORVALAssetsController::importPhotosForAlbum(
    const std::shared_ptr<device::PhotoAlbumGroup>& group) {
  // Counted apart from album imports, so reloading the album list does not discard photos being
  // read. Until the answer arrives, photosForAlbumArray_ keeps the previous album's photos.
  const std::uint64_t import = ++photoImports_;
  const std::weak_ptr<int> alive = alive_;
  auto* self = this;
  base::dispatchGlobal(base::QueuePriority::Default, [group, self, alive, import] {
    Photos photos;
    if (group) {
      const auto& assets = group->assets();
      for (auto it = assets.rbegin(); it != assets.rend(); ++it) {
        if (*it && isPhotoLargeEnough((*it)->width(), (*it)->height())) photos.push_back(*it);
      }
    }
    base::RunLoop::main().post([self, alive, import, photos = std::move(photos)]() mutable {
      if (!alive.lock() || import != self->photoImports_) return;
      self->photosForAlbumArray_ = std::move(photos);
      self->notifyDelegateThatAlbumPhotoImportCompleted();
    });
  });
}

bool ORVALAssetsController::isPhotoLargeEnough(std::int64_t width, std::int64_t height) {
  // Both limits are inclusive and the sides are not swapped: 640 × 480 passes, 480 × 640 fails on
  // its width.
  return width >= kMinimumPhotoWidth && height >= kMinimumPhotoHeight;
}

void ORVALAssetsController::importAlbumsFailed(int authorizationStatus) {
  if (auto delegate = assetsDelegate()) {
    delegate->albumImportFailedWithAuthorizationStatus(authorizationStatus);
  }
}

void ORVALAssetsController::notifyDelegateThatAlbumImportCompleted() {
  // The delegate gets a reference to the controller's own list; calling importAlbums from the
  // callback empties it, so copy what is needed afterwards.
  if (auto delegate = assetsDelegate()) delegate->albumImportFinishedWithAlbums(photoAlbumArray_);
}

void ORVALAssetsController::notifyDelegateThatAlbumPhotoImportCompleted() {
  if (auto delegate = assetsDelegate()) {
    delegate->albumPhotoImportFinishedWithPhotos(photosForAlbumArray_);
  }
}
