#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Status.h"
#include "platform/gfx/Image.h"

// The device's photo library, kept in a folder: each subfolder is an album,
// "Camera Roll" the saved-photos album where the camera's photos go; the
// photos kept in the folder itself (a folder of pictures chosen as the
// library) are one more album, named after the folder. An
// album's photos are its JPEG and PNG files (not links that lead outside the
// folder, not files that do not decode or exceed the decoder's pixel limit),
// oldest first by modification time. Reading works on any thread; the
// asynchronous calls enumerate on a global queue and report on the main run
// loop.
namespace device {

// The platform's authorisation statuses of the photo library.
enum class PhotoLibraryAuthorization : int {
  NotDetermined = 0,
  Restricted = 1,
  Denied = 2,
  Authorized = 3
};

// The kinds of album the library enumerates (the platform's group types).
enum class PhotoAlbumType : int { Album = 2, SavedPhotos = 16 };

// One photo of the library. Its images are read from the file when asked.
class PhotoAsset {
 public:
  PhotoAsset(std::string path, std::int64_t width, std::int64_t height);

  // The file (below the library folder, links resolved), and the asset's
  // address ("assets-library://" + that path).
  const std::string& path() const { return path_; }
  std::string url() const;
  // The stored pixel size of the default representation (not turned by its
  // orientation).
  std::int64_t width() const { return width_; }
  std::int64_t height() const { return height_; }

  // A square thumbnail cut from the middle, and one keeping the aspect ratio
  // (its longer side kThumbnailSide); empty when the file no longer decodes.
  static constexpr int kThumbnailSide = 150;
  gfx::Image squareThumbnail() const;
  gfx::Image aspectRatioThumbnail() const;
  // The whole image, with the file's orientation.
  gfx::Image fullResolutionImage() const;
  // The representation's metadata: a JPEG's properties (gfx::readJpegProperties),
  // a PNG's "PixelWidth" and "PixelHeight".
  nlohmann::json metadata() const;

 private:
  std::string path_;
  std::int64_t width_ = 0;
  std::int64_t height_ = 0;
};

// One album (the platform's assets group).
class PhotoAlbumGroup {
 public:
  PhotoAlbumGroup(std::string name, PhotoAlbumType type, std::string folder,
                  std::vector<std::shared_ptr<PhotoAsset>> assets);

  const std::string& name() const { return name_; }
  PhotoAlbumType type() const { return type_; }
  const std::string& folder() const { return folder_; }
  std::int64_t numberOfAssets() const { return static_cast<std::int64_t>(assets_.size()); }
  // Oldest first.
  const std::vector<std::shared_ptr<PhotoAsset>>& assets() const { return assets_; }

 private:
  std::string name_;
  PhotoAlbumType type_;
  std::string folder_;
  std::vector<std::shared_ptr<PhotoAsset>> assets_;
};

class PhotoLibrary : public std::enable_shared_from_this<PhotoLibrary> {
 public:
  static constexpr const char* kSavedPhotosAlbumName = "Camera Roll";

  explicit PhotoLibrary(std::string folder);
  virtual ~PhotoLibrary() = default;

  const std::string& folder() const { return folder_; }
  // Authorized when the folder can be read, else Denied.
  virtual PhotoLibraryAuthorization authorizationStatus() const;

  // The albums of the type, read now: the saved-photos album ("Camera
  // Roll", when the folder has it), or the folder's own photos (when it has
  // any) and then every other subfolder by name. A library that cannot be
  // read is a failure.
  virtual base::Result<std::vector<std::shared_ptr<PhotoAlbumGroup>>> groupsWithType(
      PhotoAlbumType type) const;
  // The same on a global queue; `completion` runs on the main run loop. A
  // library held by a shared_ptr is kept alive until then; any other must
  // outlive the call's completion.
  void enumerateGroupsWithType(
      PhotoAlbumType type,
      std::function<void(base::Result<std::vector<std::shared_ptr<PhotoAlbumGroup>>>)> completion)
      const;

  // Writes the image as a JPEG with the metadata (gfx::encodeJpeg's keys)
  // into the saved-photos album, creating it when needed; the new asset's
  // address, or a failure.
  virtual base::Result<std::string> writeImageToSavedPhotosAlbum(const gfx::Image& image,
                                                                 const nlohmann::json& metadata);
  // The asset at an address of this library; nothing when there is none.
  virtual std::shared_ptr<PhotoAsset> assetForURL(const std::string& url) const;

  // The library the program reads (null when none is installed). Any thread.
  static std::shared_ptr<PhotoLibrary> installed();
  static void install(std::shared_ptr<PhotoLibrary> library);
  // The user's pictures folder: $XDG_PICTURES_DIR, else XDG_PICTURES_DIR of
  // the user-dirs file ($XDG_CONFIG_HOME/user-dirs.dirs), else ~/Pictures.
  static std::string defaultFolder();

 private:
  // The library folder with its links resolved; empty when it cannot be read.
  std::string resolvedFolder() const;

  std::string folder_;
  mutable std::atomic<bool> loggedUnreadable_{false};
};

}  // namespace device
