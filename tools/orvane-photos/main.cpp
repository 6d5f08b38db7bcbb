// orvane-photos --photos DIR albums | photos ALBUM
//
// Reads a photo library folder as the album screens do: "albums" prints each
// album offered (the camera roll first) with the number of its photos, small
// ones included; "photos ALBUM" prints the album's photos that a place photo
// may be, newest first, with their sizes in pixels. A library that cannot be
// read prints its authorisation status and exits with 1.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/CommandLine.h"
#include "platform/base/ProgramMain.h"
#include "platform/base/RunLoop.h"
#include "platform/device/PhotoLibrary.h"
#include "ratings/ORVALAssetsController.h"

namespace {

constexpr const char* kUsage = "usage: orvane-photos --photos DIR albums | photos ALBUM\n";

// Keeps what the reader answers.
class Answers : public ORVALAssetsControllerDelegate {
 public:
  void albumImportFinishedWithAlbums(
      const std::vector<std::shared_ptr<ORVPhotoAlbum>>& found) override {
    albums = found;
    done = true;
  }
  void albumPhotoImportFinishedWithPhotos(
      const std::vector<std::shared_ptr<device::PhotoAsset>>& found) override {
    photos = found;
    done = true;
  }
  void albumImportFailedWithAuthorizationStatus(int status) override {
    failedStatus = status;
    done = true;
  }

  bool done = false;
  int failedStatus = -1;
  std::vector<std::shared_ptr<ORVPhotoAlbum>> albums;
  std::vector<std::shared_ptr<device::PhotoAsset>> photos;
};

bool wait(const Answers& answers) {
  return base::RunLoop::main().runUntil([&] { return answers.done; }, 120);
}

int reportDenied(int status) {
  std::printf("authorization status %d\n", status);
  std::fprintf(stderr, "orvane-photos: the photo library cannot be read\n");
  return 1;
}

int run(int argc, char** argv) {
  const base::CommandLine args(argc, argv);
  const auto& words = args.positional();
  const bool albums = words.size() == 1 && words[0] == "albums";
  const bool photos = words.size() == 2 && words[0] == "photos";
  if (!args.error().empty() || (!albums && !photos)) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  base::RunLoop::bindMainToCurrentThread();
  auto library = std::make_shared<device::PhotoLibrary>(
      args.value("photos", device::PhotoLibrary::defaultFolder()));
  auto reader = std::make_shared<ORVALAssetsController>(library);
  auto answers = std::make_shared<Answers>();
  reader->setAssetsDelegate(answers);

  if (albums) {
    reader->importAlbums();
    if (!wait(*answers)) {
      // The album enumeration failed after the camera roll was read.
      std::fprintf(stderr, "orvane-photos: the albums cannot be read\n");
      return 1;
    }
    if (answers->failedStatus >= 0) return reportDenied(answers->failedStatus);
    for (const auto& album : answers->albums) {
      std::printf("%s\t%lld\n", album->name().c_str(),
                  static_cast<long long>(album->numberOfPhotos()));
    }
    return 0;
  }

  if (library->authorizationStatus() != device::PhotoLibraryAuthorization::Authorized) {
    return reportDenied(static_cast<int>(library->authorizationStatus()));
  }
  std::shared_ptr<device::PhotoAlbumGroup> group;
  for (const auto type : {device::PhotoAlbumType::SavedPhotos, device::PhotoAlbumType::Album}) {
    auto groups = library->groupsWithType(type);
    if (!groups.ok()) continue;
    for (const auto& g : *groups) {
      if (!group && g && g->name() == words[1]) group = g;
    }
  }
  if (!group) {
    std::fprintf(stderr, "orvane-photos: no album named %s\n", words[1].c_str());
    return 1;
  }
  reader->importPhotosForAlbum(group);
  if (!wait(*answers)) {
    std::fprintf(stderr, "orvane-photos: the album cannot be read\n");
    return 1;
  }
  for (const auto& photo : answers->photos) {
    std::printf("%s\t%lldx%lld\n", std::filesystem::path(photo->path()).filename().c_str(),
                static_cast<long long>(photo->width()), static_cast<long long>(photo->height()));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvane-photos", [&] { return run(argc, argv); });
}
