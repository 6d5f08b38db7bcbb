#include "platform/device/PhotoLibrary.h"

#include <mutex>
#include <utility>

// Placeholder: the folder reader lands with the photo library.

namespace device {

PhotoAsset::PhotoAsset(std::string path, std::int64_t width, std::int64_t height)
    : path_(std::move(path)), width_(width), height_(height) {}

std::string PhotoAsset::url() const {
  return "assets-library://" + path_;
}
gfx::Image PhotoAsset::squareThumbnail() const {
  return {};
}
gfx::Image PhotoAsset::aspectRatioThumbnail() const {
  return {};
}
gfx::Image PhotoAsset::fullResolutionImage() const {
  return {};
}
nlohmann::json PhotoAsset::metadata() const {
  return nlohmann::json::object();
}

PhotoAlbumGroup::PhotoAlbumGroup(std::string name, PhotoAlbumType type, std::string folder,
                                 std::vector<std::shared_ptr<PhotoAsset>> assets)
    : name_(std::move(name)), type_(type), folder_(std::move(folder)), assets_(std::move(assets)) {}

PhotoLibrary::PhotoLibrary(std::string folder) : folder_(std::move(folder)) {}

PhotoLibraryAuthorization PhotoLibrary::authorizationStatus() const {
  return PhotoLibraryAuthorization::Denied;
}

base::Result<std::vector<std::shared_ptr<PhotoAlbumGroup>>> PhotoLibrary::groupsWithType(
    PhotoAlbumType) const {
  return std::vector<std::shared_ptr<PhotoAlbumGroup>>{};
}

void PhotoLibrary::enumerateGroupsWithType(
    PhotoAlbumType type,
    std::function<void(base::Result<std::vector<std::shared_ptr<PhotoAlbumGroup>>>)> completion)
    const {
  if (completion) completion(groupsWithType(type));
}

base::Result<std::string> PhotoLibrary::writeImageToSavedPhotosAlbum(const gfx::Image&,
                                                                     const nlohmann::json&) {
  return std::string();
}

std::shared_ptr<PhotoAsset> PhotoLibrary::assetForURL(const std::string&) const {
  return nullptr;
}

namespace {
std::mutex& libraryMutex() {
  static std::mutex mutex;
  return mutex;
}
std::shared_ptr<PhotoLibrary>& installedLibrary() {
  static std::shared_ptr<PhotoLibrary> library;
  return library;
}
}  // namespace

std::shared_ptr<PhotoLibrary> PhotoLibrary::installed() {
  std::lock_guard lock(libraryMutex());
  return installedLibrary();
}

void PhotoLibrary::install(std::shared_ptr<PhotoLibrary> library) {
  std::lock_guard lock(libraryMutex());
  installedLibrary() = std::move(library);
}

std::string PhotoLibrary::defaultFolder() {
  return {};
}

}  // namespace device
