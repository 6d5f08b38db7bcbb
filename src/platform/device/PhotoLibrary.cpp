/*
 * Serves a folder tree as a photo library: it lists albums, decodes pictures, saves new photos and
 * finds a photo again from its address. Listing and lookup both resolve links, check that the
 * result lies below the resolved library folder, and let probeAsset judge the file by its first
 * bytes; pixels are decoded only when an asset is asked for an image. The folder is resolved anew
 * in each of these calls and its contents are not cached. An asset holds just a path and a size,
 * so its file may change or vanish before it is read, and the readers then return something empty.
 */
#include "platform/device/PhotoLibrary.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "platform/base/Dates.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/gfx/ImageIO.h"
#include "platform/gfx/ImageOperations.h"

namespace device {

namespace {

constexpr const char* kLog = "photolibrary";
// PhotoAsset::url and writeImageToSavedPhotosAlbum put this before a path and assetForURL takes it
// off again, so the three must agree.
constexpr const char* kUrlScheme = "assets-library://";
// Enough for the markers before a JPEG's frame header (EXIF blocks are at
// most 64 KiB each); a file whose header lies further in is skipped, so that
// a large file without one costs no more than this window.
constexpr std::uint64_t kHeaderBytes = 1024 * 1024;
// Well above what a picture within the pixel limit takes as JPEG or PNG.
constexpr std::uint64_t kMaxPictureFileBytes = 256 * 1024 * 1024;

namespace fs = std::filesystem;

// The path with its links resolved, or empty when it does not resolve.
std::string canonical(const std::string& path) {
  // With an error_code, a missing file or a dangling link gives an empty string here instead of an
  // exception.
  std::error_code error;
  const fs::path resolved = fs::canonical(path, error);
  return error ? std::string() : resolved.string();
}

// Whether the resolved path lies strictly below the resolved folder.
bool isBelow(const std::string& resolved, const std::string& folder) {
  // This is a plain text comparison, so both paths must already be resolved. For the folder
  // "/pics", "/pics/a" passes, while "/pics2/a" shares the prefix but fails the separator test,
  // and "/pics" itself is too short.
  return resolved.size() > folder.size() + 1 && resolved.compare(0, folder.size(), folder) == 0 &&
         resolved[folder.size()] == '/';
}

bool canReadDirectory(const std::string& path) {
  std::error_code error;
  if (!fs::is_directory(path, error)) return false;
  // Opening the folder is the real test: is_directory can succeed on a folder whose entries this
  // process may not list.
  fs::directory_iterator it(path, error);
  return !error;
}

// The bytes of a file, read whole; nothing for a file larger than any
// picture a library offers could need.
std::optional<std::string> readWhole(const std::string& path) {
  // Asks for one byte more than the limit, so that a file of exactly the limit is told apart from
  // a longer one that was cut off.
  auto bytes = base::files::readFileHead(path, kMaxPictureFileBytes + 1);
  if (bytes && bytes->size() > kMaxPictureFileBytes) {
    base::logWarning(kLog) << "not reading a picture file above " << kMaxPictureFileBytes
                           << " bytes: " << fs::path(path).filename().string();
    return std::nullopt;
  }
  return bytes;
}

// The offered asset for a file already known to lie in an album below the
// library: a JPEG or PNG (by signature) whose header reads and whose size is
// within the limit; nothing otherwise.
std::shared_ptr<PhotoAsset> probeAsset(const std::string& resolvedPath) {
  std::error_code error;
  // Folders and pipes stop here, before the read below; opening a pipe could block.
  if (!fs::is_regular_file(resolvedPath, error)) return nullptr;
  const std::string name = fs::path(resolvedPath).filename().string();
  // Hidden files and the temporary files of a write still under way.
  if (name.empty() || name[0] == '.' || name.find(".tmp-") != std::string::npos) return nullptr;
  auto head = base::files::readFileHead(resolvedPath, kHeaderBytes);
  if (!head) return nullptr;
  const gfx::ImageFormat format = gfx::sniffImageFormat(*head);
  if (format == gfx::ImageFormat::Unknown) return nullptr;
  const auto size = gfx::readImagePixelSize(*head);
  if (!size) {
    base::logWarning(kLog) << "skipping a picture whose header does not read: " << name;
    return nullptr;
  }
  // Compared side by side: the product of two stated sides can overflow.
  if (size->width > 0 && size->height > gfx::kMaxOutsidePicturePixels / size->width) {
    base::logWarning(kLog) << "skipping a picture of " << size->width << "x" << size->height
                           << " pixels, above the limit: " << name;
    return nullptr;
  }
  // On failure file_size returns the largest possible value and sets the error, so without the
  // second test an unmeasurable file would be reported as too large.
  if (fs::file_size(resolvedPath, error) > kMaxPictureFileBytes && !error) {
    base::logWarning(kLog) << "skipping a picture file above " << kMaxPictureFileBytes
                           << " bytes: " << name;
    return nullptr;
  }
  return std::make_shared<PhotoAsset>(resolvedPath, size->width, size->height);
}

// The offered assets of an album folder (resolved, below the library),
// oldest first by modification time, then by name.
std::vector<std::shared_ptr<PhotoAsset>> readAlbum(const std::string& album,
                                                   const std::string& library) {
  // The time is read once per file, before sorting, so the comparisons stay consistent even if a
  // file is touched meanwhile.
  struct Entry {
    double time;
    std::string name;
    std::shared_ptr<PhotoAsset> asset;
  };
  std::vector<Entry> entries;
  for (const std::string& name : base::files::listDirectory(album)) {
    const std::string resolved = canonical(base::files::join(album, name));
    if (resolved.empty()) continue;
    // The bound is the library, not the album: a link to a picture elsewhere in the library is
    // accepted, and that picture can then appear in two albums.
    if (!isBelow(resolved, library)) {
      base::logWarning(kLog) << "skipping a link that leads outside the library: " << name;
      continue;
    }
    auto asset = probeAsset(resolved);
    if (!asset) continue;
    // A file without a readable time counts as 0 and so sorts before those modified after 1970.
    // For a link, the time is the target's and the name is the link's own.
    entries.push_back(
        {base::files::modificationTime(resolved).value_or(0), name, std::move(asset)});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    // std::sort does not keep the order of equal elements, so the name settles ties: "b" and "a"
    // with the same time come out as "a", "b".
    if (a.time != b.time) return a.time < b.time;
    return a.name < b.name;
  });
  std::vector<std::shared_ptr<PhotoAsset>> assets;
  assets.reserve(entries.size());
  for (auto& entry : entries) assets.push_back(std::move(entry.asset));
  return assets;
}

gfx::Image decodeFile(const std::string& path) {
  // The pixel limit is applied again when decoding, because the file may have been replaced since
  // probeAsset saw its header.
  auto bytes = readWhole(path);
  if (!bytes) return {};
  return gfx::decodeImageWithinPixelLimit(*bytes, gfx::kMaxOutsidePicturePixels);
}

// A name for a new photo in `folder`, reserved by creating it empty (so that
// two writers never pick the same one); empty when none could be made.
std::string reserveNewPhotoPath(const std::string& folder) {
  const std::string stamp = base::dates::formatUtc(base::dates::now(), "%Y%m%d_%H%M%S");
  // The first try carries no number, the second ends in "_2" and the last in "_1000", which leaves
  // room for many photos within one second.
  for (int n = 1; n <= 1000; ++n) {
    std::string name = "IMG_" + stamp + (n == 1 ? std::string() : "_" + std::to_string(n)) + ".jpg";
    const std::string path = base::files::join(folder, name);
    // O_EXCL makes the call fail when the name exists, so testing for the name and taking it are a
    // single step, also between processes.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          base::files::kOwnerOnlyFileMode);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    // Only a taken name is worth another try; an error such as a missing permission would just
    // repeat for the remaining names.
    if (errno != EEXIST) {
      base::logError(kLog) << "cannot create a photo in " << folder << ": " << std::strerror(errno);
      return {};
    }
  }
  return {};
}

}  // namespace

PhotoAsset::PhotoAsset(std::string path, std::int64_t width, std::int64_t height)
    : path_(std::move(path)), width_(width), height_(height) {}

// The path goes in unescaped, since assetForURL uses everything after the prefix as the path.
std::string PhotoAsset::url() const {
  return kUrlScheme + path_;
}

gfx::Image PhotoAsset::squareThumbnail() const {
  const gfx::Image image = decodeFile(path_);
  if (!image) return {};
  const double side = kThumbnailSide;
  // Aspect fill brings the shorter side to 150: a 4000x3000 picture becomes 200x150, and the crop
  // below then starts at x = 25, y = 0.
  const gfx::Image filled = gfx::resizedImageWithContentModeBoundsInterpolationQuality(
      image, gfx::kImageContentModeAspectFill, {side, side}, gfx::InterpolationQuality::High);
  if (!filled) return {};
  // Rounded down to start on a whole pixel, and kept from going negative should the scaled image
  // come out slightly smaller than the square.
  const double x = std::max(0.0, std::floor((filled.width() - side) / 2));
  const double y = std::max(0.0, std::floor((filled.height() - side) / 2));
  return gfx::crop(filled, {x, y, side, side});
}

gfx::Image PhotoAsset::aspectRatioThumbnail() const {
  const gfx::Image image = decodeFile(path_);
  if (!image) return {};
  const double side = kThumbnailSide;
  // Aspect fit keeps the whole picture: 3000x1500 becomes 150x75.
  return gfx::resizedImageWithContentModeBoundsInterpolationQuality(
      image, gfx::kImageContentModeAspectFit, {side, side}, gfx::InterpolationQuality::High);
}

gfx::Image PhotoAsset::fullResolutionImage() const {
  return decodeFile(path_);
}

nlohmann::json PhotoAsset::metadata() const {
  auto bytes = readWhole(path_);
  // Failures give an empty object, not null, so the result is an object whenever the file cannot
  // be read.
  if (!bytes) return nlohmann::json::object();
  if (gfx::sniffImageFormat(*bytes) == gfx::ImageFormat::Jpeg) {
    if (auto properties = gfx::readJpegProperties(*bytes)) return *properties;
    return nlohmann::json::object();
  }
  nlohmann::json properties = nlohmann::json::object();
  // Measured from the bytes just read, not taken from width_ and height_, which date from when the
  // asset was made.
  if (auto size = gfx::readImagePixelSize(*bytes)) {
    properties["PixelWidth"] = size->width;
    properties["PixelHeight"] = size->height;
  }
  return properties;
}

PhotoAlbumGroup::PhotoAlbumGroup(std::string name, PhotoAlbumType type, std::string folder,
                                 std::vector<std::shared_ptr<PhotoAsset>> assets)
    : name_(std::move(name)), type_(type), folder_(std::move(folder)), assets_(std::move(assets)) {}

PhotoLibrary::PhotoLibrary(std::string folder) : folder_(std::move(folder)) {}

std::string PhotoLibrary::resolvedFolder() const {
  const std::string resolved = folder_.empty() ? std::string() : canonical(folder_);
  if (!resolved.empty() && canReadDirectory(resolved)) return resolved;
  // The exchange lets one caller log even when several threads fail together. The flag is not
  // cleared by a later success, so each library object logs this once.
  if (!loggedUnreadable_.exchange(true)) {
    base::logWarning(kLog) << "the photo library folder cannot be read: " << folder_;
  }
  return {};
}

PhotoLibraryAuthorization PhotoLibrary::authorizationStatus() const {
  // Worked out afresh on each call, so the answer changes when the folder appears or goes away. It
  // tests reading only; a write can still fail when this says Authorized.
  return resolvedFolder().empty() ? PhotoLibraryAuthorization::Denied
                                  : PhotoLibraryAuthorization::Authorized;
}

base::Result<std::vector<std::shared_ptr<PhotoAlbumGroup>>> PhotoLibrary::groupsWithType(
    PhotoAlbumType type) const {
  const std::string library = resolvedFolder();
  if (library.empty()) {
    return base::Status::failure("the photo library cannot be read: " + folder_);
  }
  std::vector<std::shared_ptr<PhotoAlbumGroup>> groups;
  // The library folder is read here as if it were an album; its subfolders drop out in probeAsset
  // because they are not regular files.
  if (type == PhotoAlbumType::Album) {
    // A folder of pictures chosen as the library shows them, not nothing.
    auto loose = readAlbum(library, library);
    if (!loose.empty()) {
      const std::string name = fs::path(library).filename().string();
      groups.push_back(std::make_shared<PhotoAlbumGroup>(
          name.empty() ? library : name, PhotoAlbumType::Album, library, std::move(loose)));
    }
  }
  // listDirectory sorts by name.
  for (const std::string& name : base::files::listDirectory(library)) {
    if (name.empty() || name[0] == '.') continue;
    const bool savedPhotos = name == kSavedPhotosAlbumName;
    // Keeps a folder when both sides agree: for SavedPhotos only "Camera Roll" passes, for Album
    // everything except it.
    if (savedPhotos != (type == PhotoAlbumType::SavedPhotos)) continue;
    // The group keeps the entry's own name, while its folder is the resolved target.
    const std::string album = canonical(base::files::join(library, name));
    if (album.empty() || !canReadDirectory(album)) continue;
    if (!isBelow(album, library)) {
      base::logWarning(kLog) << "skipping an album link that leads outside the library: " << name;
      continue;
    }
    // A subfolder without usable pictures still becomes a group with no assets, unlike the
    // library's own photos above.
    groups.push_back(std::make_shared<PhotoAlbumGroup>(
        name, savedPhotos ? PhotoAlbumType::SavedPhotos : PhotoAlbumType::Album, album,
        readAlbum(album, library)));
  }
  return groups;
}

void PhotoLibrary::enumerateGroupsWithType(
    PhotoAlbumType type,
    std::function<void(base::Result<std::vector<std::shared_ptr<PhotoAlbumGroup>>>)> completion)
    const {
  // weak_from_this gives null for a library that no shared_ptr owns, where shared_from_this would
  // throw.
  std::shared_ptr<const PhotoLibrary> self = weak_from_this().lock();
  // Taken before self is moved into the task, and valid in both cases: owned, or kept alive by the
  // caller.
  const PhotoLibrary* library = self ? self.get() : this;
  base::dispatchGlobal(
      base::QueuePriority::Default,
      [self = std::move(self), library, type, completion = std::move(completion)]() mutable {
        // This is a virtual call on a background thread, so an override must be able to run there.
        auto groups = library->groupsWithType(type);
        // Moving self along keeps an owned library alive until the completion has run.
        base::RunLoop::main().post([self = std::move(self), groups = std::move(groups),
                                    completion = std::move(completion)]() mutable {
          if (completion) completion(std::move(groups));
        });
      });
}

base::Result<std::string> PhotoLibrary::writeImageToSavedPhotosAlbum(
    const gfx::Image& image, const nlohmann::json& metadata) {
  const std::string library = resolvedFolder();
  if (library.empty()) {
    return base::Status::failure("the photo library cannot be written: " + folder_);
  }
  nlohmann::json properties = metadata.is_object() ? metadata : nlohmann::json::object();
  // The file keeps the way the photo is shown when the metadata does not say.
  if (!properties.contains("Orientation") && image.orientation() != gfx::ImageOrientation::Up) {
    properties["Orientation"] = gfx::exifOrientationCode(image.orientation());
  }
  // Encoding comes before any change on disk, so an image that cannot be encoded leaves neither a
  // new album nor an empty file.
  auto bytes = gfx::encodeJpeg(image, properties);
  if (!bytes) {
    base::logError(kLog) << "cannot encode a photo for the saved-photos album";
    return base::Status::failure("the photo cannot be encoded");
  }
  const std::string album = base::files::join(library, kSavedPhotosAlbumName);
  // The album must exist before its links can be resolved. The check then refuses a "Camera Roll"
  // that links outside the library; an unresolved path is empty and fails too.
  if (!base::files::createDirectories(album, base::files::kOwnerOnlyDirectoryMode) ||
      !isBelow(canonical(album), library)) {
    base::logError(kLog) << "cannot open the saved-photos album in " << library;
    return base::Status::failure("the saved-photos album cannot be written");
  }
  const std::string resolvedAlbum = canonical(album);
  const std::string path = reserveNewPhotoPath(resolvedAlbum);
  if (path.empty()) return base::Status::failure("no new photo file can be made");
  if (!base::files::writeFileAtomically(path, *bytes, base::files::kOwnerOnlyFileMode)) {
    base::logError(kLog) << "cannot write a photo to the saved-photos album";
    std::error_code error;
    // The reserved name exists as an empty file, which would otherwise stay in the album. An error
    // in removing it is ignored, as the failed write is what gets reported.
    fs::remove(path, error);
    return base::Status::failure("the photo cannot be written");
  }
  return std::string(kUrlScheme) + path;
}

std::shared_ptr<PhotoAsset> PhotoLibrary::assetForURL(const std::string& url) const {
  const std::string scheme = kUrlScheme;
  if (url.compare(0, scheme.size(), scheme) != 0) return nullptr;
  const std::string library = resolvedFolder();
  if (library.empty()) return nullptr;
  const std::string path = url.substr(scheme.size());
  // A relative path would be resolved against the working directory.
  if (path.empty() || path[0] != '/') return nullptr;
  // Resolving comes before the bounds check, so ".." cannot slip past it: "/lib/a/../../x" is
  // judged as "/x".
  const std::string resolved = canonical(path);
  if (resolved.empty() || !isBelow(resolved, library)) return nullptr;
  // Only photos of an album: a file in the library itself or in a folder
  // directly below it.
  const fs::path album = fs::path(resolved).parent_path();
  // With the library "/p", "/p/a.jpg" and "/p/Trip/a.jpg" can be found, but "/p/Trip/Day/a.jpg"
  // cannot.
  if (album.string() == library) return probeAsset(resolved);
  if (album.parent_path().string() != library) return nullptr;
  const std::string albumName = album.filename().string();
  // Hidden folders are not listed as albums by groupsWithType, so their files get no asset here
  // either.
  if (albumName.empty() || albumName[0] == '.') return nullptr;
  return probeAsset(resolved);
}

namespace {
std::mutex& libraryMutex() {
  static std::mutex mutex;
  return mutex;
}
// Callers must hold libraryMutex while they use the returned reference.
std::shared_ptr<PhotoLibrary>& installedLibrary() {
  static std::shared_ptr<PhotoLibrary> library;
  return library;
}

// "$HOME/x" and "/x" of a user-dirs line's quoted value; empty otherwise.
std::string expandUserDir(std::string value, const std::string& home) {
  // The length test keeps a lone quote from counting as both the opening and the closing one.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  if (value.rfind("$HOME", 0) == 0) {
    if (home.empty()) return {};
    // With the home "/home/u", "$HOME/Photos" loses its first five characters and becomes
    // "/home/u/Photos".
    return home + value.substr(5);
  }
  if (!value.empty() && value[0] == '/') return value;
  return {};
}
}  // namespace

std::shared_ptr<PhotoLibrary> PhotoLibrary::installed() {
  std::lock_guard lock(libraryMutex());
  // Returns a copy of the pointer, so a caller's library stays alive when another is installed
  // meanwhile.
  return installedLibrary();
}

void PhotoLibrary::install(std::shared_ptr<PhotoLibrary> library) {
  std::lock_guard lock(libraryMutex());
  installedLibrary() = std::move(library);
}

std::string PhotoLibrary::defaultFolder() {
  // A variable that is set but empty counts as not set, here and for XDG_CONFIG_HOME.
  if (const char* dir = std::getenv("XDG_PICTURES_DIR"); dir && *dir) return dir;
  const char* homeValue = std::getenv("HOME");
  const std::string home = homeValue ? homeValue : "";
  std::string config;
  if (const char* dir = std::getenv("XDG_CONFIG_HOME"); dir && *dir) {
    config = dir;
  } else if (!home.empty()) {
    config = home + "/.config";
  }
  if (!config.empty()) {
    // When the file cannot be opened, the first getline fails and the fallback below applies.
    std::ifstream file(config + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=";
    while (std::getline(file, line)) {
      if (line.rfind(key, 0) != 0) continue;
      const std::string dir = expandUserDir(line.substr(key.size()), home);
      // The first usable line wins; one whose value does not expand is passed over and the search
      // goes on.
      if (!dir.empty()) return dir;
    }
  }
  // Without a home the result is relative to the working directory.
  return home.empty() ? std::string("Pictures") : home + "/Pictures";
}

}  // namespace device
