/*
 * Checks the photo library against real files in temporary folders. A typical test builds albums
 * from the fixture's generated pictures or from hand-made bytes, opens a library on the folder and
 * compares the groups and assets it reports with what lies on disk. Tests of refusals also capture
 * the log or list the folder afterwards, so that a quiet failure or a leftover file shows. Log
 * captures are set up before the library is constructed, since opening and scanning may already
 * log. The later tests cover threads, the run loop and the environment that decides the default
 * folder.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/ImageIO.h"
#include "support/PhotoLibraryFixture.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using device::PhotoAlbumGroup;
using device::PhotoAlbumType;
using device::PhotoLibrary;
using device::PhotoLibraryAuthorization;
using phototest::LibraryPhoto;

// Creates the parent folders first, because an output stream makes a file but no folder. An
// existing file is truncated, which the thumbnail test uses to spoil a photo that was already
// listed.
void writeBytes(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A small JPEG whose frame header states another size, as a huge photo's
// header would (the pixels are never decoded when the size is refused).
std::string jpegClaimingSize(int width, int height) {
  std::string bytes = *gfx::encodeJpeg(phototest::testPicture(16, 16));
  // Finds the baseline frame header, the segment of a JPEG that states the picture's size.
  const auto at = bytes.find("\xff\xc0");
  EXPECT_NE(at, std::string::npos);
  // The marker's two bytes are followed by two of length and one of precision, so the height
  // starts at offset 5 and the width at 7, high byte first. A width of 8000 is 0x1f40 and is
  // stored as 1f 40; a height of 5000 is 0x1388 and is stored as 13 88. Each side has 16 bits, so
  // neither may exceed 65535.
  bytes[at + 5] = static_cast<char>(height >> 8);
  bytes[at + 6] = static_cast<char>(height & 0xff);
  bytes[at + 7] = static_cast<char>(width >> 8);
  bytes[at + 8] = static_cast<char>(width & 0xff);
  return bytes;
}

// Keeps the order of the groups, so a comparison with a list checks the order as well as the
// content.
std::vector<std::string> names(const std::vector<std::shared_ptr<PhotoAlbumGroup>>& groups) {
  std::vector<std::string> out;
  for (const auto& group : groups) out.push_back(group->name());
  return out;
}

// Takes the name from the asset's path, which is the resolved one: a photo reached through a link
// appears under the name of its target.
std::vector<std::string> fileNames(const PhotoAlbumGroup& group) {
  std::vector<std::string> out;
  for (const auto& asset : group.assets())
    out.push_back(fs::path(asset->path()).filename().string());
  return out;
}

// Searches the saved photos first, then the other albums, and gives null when no group has the
// name, so callers assert the result before using it. The shared pointer keeps the group alive
// after the list it came from is gone.
std::shared_ptr<PhotoAlbumGroup> album(const PhotoLibrary& library, const std::string& name) {
  for (auto type : {PhotoAlbumType::SavedPhotos, PhotoAlbumType::Album}) {
    auto groups = library.groupsWithType(type);
    // One kind that cannot be listed does not end the search; the other is still tried.
    if (!groups) continue;
    for (const auto& group : *groups) {
      if (group->name() == name) return group;
    }
  }
  return nullptr;
}

// The folder's own photos are an album named after it, before the
// subfolders: a folder of pictures chosen as the library shows them.
TEST(PhotoLibrary, ListsTheCameraRollApartTheFoldersOwnPhotosThenTheOtherAlbumsByName) {
  orvtest::TempDir dir;
  // The entries are in neither name nor album order. The fixture's order decides the age of the
  // photos: b.jpg is written before a.jpg in the camera roll and is expected first, which sorting
  // by name would get wrong.
  phototest::writePhotoLibrary(dir.path(), {
                                               {"Zoo", "lion.jpg", 800, 600},
                                               {"Camera Roll", "b.jpg", 640, 480},
                                               {"Beach", "waves.png", 480, 640},
                                               {"Camera Roll", "a.jpg", 1024, 768},
                                               {"Beach", "sand.jpg", 320, 240},
                                           });
  // An empty folder is still an album, with no assets, while a folder whose name starts with a dot
  // is not listed.
  fs::create_directories(dir.file("Empty"));
  fs::create_directories(dir.file(".thumbnails"));
  writeBytes(dir.file("loose.jpg"), *gfx::encodeJpeg(phototest::testPicture(640, 480)));
  PhotoLibrary library(dir.path());

  EXPECT_EQ(library.authorizationStatus(), PhotoLibraryAuthorization::Authorized);
  auto saved = library.groupsWithType(PhotoAlbumType::SavedPhotos);
  ASSERT_TRUE(saved.ok()) << saved.error();
  ASSERT_EQ(names(*saved), std::vector<std::string>{"Camera Roll"});
  EXPECT_EQ((*saved)[0]->type(), PhotoAlbumType::SavedPhotos);
  auto albums = library.groupsWithType(PhotoAlbumType::Album);
  ASSERT_TRUE(albums.ok()) << albums.error();
  // The temporary folder's name is known only at run time. Its album comes first whatever that
  // name is; only the subfolders after it are sorted by name.
  const std::string own = fs::path(dir.path()).filename().string();
  EXPECT_EQ(names(*albums), (std::vector<std::string>{own, "Beach", "Empty", "Zoo"}));
  // The group reports the resolved folder, so the expected path is made canonical too, in case the
  // temporary folder is itself reached through a link.
  EXPECT_EQ((*albums)[0]->folder(), fs::canonical(dir.path()).string());

  struct Case {
    std::string album;
    std::vector<std::string> files;  // oldest first
    std::vector<std::pair<int, int>> sizes;
  } cases[] = {
      {"Camera Roll", {"b.jpg", "a.jpg"}, {{640, 480}, {1024, 768}}},
      {"Beach", {"waves.png", "sand.jpg"}, {{480, 640}, {320, 240}}},
      {"Zoo", {"lion.jpg"}, {{800, 600}}},
      {"Empty", {}, {}},
      {own, {"loose.jpg"}, {{640, 480}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.album);
    auto group = album(library, c.album);
    ASSERT_TRUE(group);
    // The type of the camera roll's group was checked above; the remaining groups must be plain
    // albums.
    if (c.album != "Camera Roll") {
      EXPECT_EQ(group->type(), PhotoAlbumType::Album);
    }
    EXPECT_EQ(group->numberOfAssets(), static_cast<std::int64_t>(c.files.size()));
    EXPECT_EQ(fileNames(*group), c.files);
    // Sizes stand in the same order as the file names, so index i means the same photo in both
    // lists. The empty album runs no round.
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      EXPECT_EQ(group->assets()[i]->width(), c.sizes[i].first);
      EXPECT_EQ(group->assets()[i]->height(), c.sizes[i].second);
    }
  }
}

TEST(PhotoLibrary, OrdersPhotosOfTheSameTimeByName) {
  orvtest::TempDir dir;
  phototest::writePhotoLibrary(dir.path(),
                               {{"Trip", "c.jpg"}, {"Trip", "a.jpg"}, {"Trip", "b.png"}});
  // Giving the three files one time leaves only the name to order them. They were written as c, a,
  // b, so the expected a, b, c cannot come from the order of writing.
  const auto time = fs::last_write_time(dir.file("Trip/c.jpg"));
  for (const char* file : {"Trip/a.jpg", "Trip/b.png"}) fs::last_write_time(dir.file(file), time);
  PhotoLibrary library(dir.path());
  auto group = album(library, "Trip");
  ASSERT_TRUE(group);
  EXPECT_EQ(fileNames(*group), (std::vector<std::string>{"a.jpg", "b.png", "c.jpg"}));
}

TEST(PhotoLibrary, OffersOnlyReadablePicturesWithinTheLimitThatStayInTheFolder) {
  // A second folder next to the library holds a real photo, so a link to it is refused for where
  // it leads and not because the picture is bad.
  orvtest::TempDir outside;
  phototest::writePhotoLibrary(outside.path(), {{"Elsewhere", "far.jpg"}});
  orvtest::TempDir dir;
  phototest::writePhotoLibrary(dir.path(), {{"Trip", "good.jpg"}, {"Other", "there.jpg"}});
  const std::string trip = dir.file("Trip");
  const std::string jpeg = *gfx::encodeJpeg(phototest::testPicture(64, 48));

  // Each case makes one entry at the path it is given and states whether the library may offer it.
  // The pixel limit is tested on both sides: 8000 x 5000 is exactly 40,000,000 and is offered,
  // 8001 x 5000 is 40,005,000 and is not. The type is told from the content, so a PNG named .jpg
  // and a JPEG without an extension both count.
  struct Case {
    std::string file;
    std::function<void(const std::string& path)> make;
    bool offered;
  } cases[] = {
      {"png-named-jpg.jpg",
       [](const std::string& p) { writeBytes(p, *gfx::encodePng(phototest::testPicture(30, 20))); },
       true},
      {"noextension", [&](const std::string& p) { writeBytes(p, jpeg); }, true},
      {"notes.txt", [](const std::string& p) { writeBytes(p, "not a picture"); }, false},
      {"garbage.jpg",
       [](const std::string& p) { writeBytes(p, std::string("\xff\xd8\xff\xe0garbage", 11)); },
       false},
      {"cut.png",
       [](const std::string& p) {
         // Twenty bytes hold the signature (8), the first chunk's length and type (8) and the
         // width (4), so the file ends just before the height.
         writeBytes(p, gfx::encodePng(phototest::testPicture(30, 20))->substr(0, 20));
       },
       false},
      {"empty.jpg", [](const std::string& p) { writeBytes(p, ""); }, false},
      {"exactly-40mp.jpg",
       [](const std::string& p) { writeBytes(p, jpegClaimingSize(8000, 5000)); }, true},
      {"above-40mp.jpg", [](const std::string& p) { writeBytes(p, jpegClaimingSize(8001, 5000)); },
       false},
      // Sides whose product overflows 64 bits.
      {"huge-sides.png",
       [](const std::string& p) {
         std::string png = *gfx::encodePng(phototest::testPicture(4, 4));
         // In a PNG the width and the height are two 32-bit numbers starting at byte 16. Filling
         // these eight bytes with 0xff claims 4294967295 for each side.
         png.replace(16, 8, std::string(8, '\xff'));
         writeBytes(p, png);
       },
       false},
      {"link-outside.jpg",
       [&](const std::string& p) { fs::create_symlink(outside.file("Elsewhere/far.jpg"), p); },
       false},
      {"link-inside.jpg",
       [&](const std::string& p) { fs::create_symlink(dir.file("Other/there.jpg"), p); }, true},
      {"dangling.jpg",
       [&](const std::string& p) { fs::create_symlink(dir.file("nothing.jpg"), p); }, false},
      {"subfolder", [](const std::string& p) { fs::create_directories(p); }, false},
  };
  // All entries exist before the library lists the album, so a single listing meets every case.
  for (const auto& c : cases) c.make(trip + "/" + c.file);

  PhotoLibrary library(dir.path());
  auto group = album(library, "Trip");
  ASSERT_TRUE(group);
  const auto offered = fileNames(*group);
  for (const auto& c : cases) {
    const std::string expectedName =
        c.file == "link-inside.jpg" ? "there.jpg" : c.file;  // links are resolved
    // The name is searched for rather than the whole list compared, because the album also holds
    // the fixture's good.jpg and the order is not the subject here.
    const bool found = std::find(offered.begin(), offered.end(), expectedName) != offered.end();
    EXPECT_EQ(found, c.offered) << c.file;
  }
  // The size an asset reports is the one its header claims: the picture inside has only 16 x 16
  // pixels, yet 8000 x 5000 is expected.
  auto big = std::find_if(group->assets().begin(), group->assets().end(),
                          [](const auto& a) { return a->path().ends_with("exactly-40mp.jpg"); });
  ASSERT_NE(big, group->assets().end());
  EXPECT_EQ((*big)->width(), 8000);
  EXPECT_EQ((*big)->height(), 5000);
}

// A JPEG whose frame header comes after `padding` bytes of application
// blocks, as a file made to be read whole would have it.
std::string jpegWithHeaderAfter(std::size_t padding) {
  const std::string jpeg = *gfx::encodeJpeg(phototest::testPicture(16, 16));
  // Each block is a two-byte marker, a length of 0xffff that counts its own two bytes, and 0xfffd
  // bytes of filling: 65537 bytes in all. Whole blocks are added until the padding is reached, so
  // the result may exceed it by almost one block.
  std::string blocks;
  while (blocks.size() < padding) blocks += "\xff\xe9\xff\xff" + std::string(0xfffd, 'x');
  // The blocks go behind the two-byte start marker, where application blocks may stand; the rest
  // of the picture follows unchanged.
  return jpeg.substr(0, 2) + blocks + jpeg.substr(2);
}

// A sparse file of `size` bytes that starts with `head`.
void writeSparse(const std::string& path, const std::string& head, std::uint64_t size) {
  // Growing the file adds a hole that reads as zeros and takes no disk space where the file system
  // supports sparse files, so a file of 8 GiB costs next to nothing.
  writeBytes(path, head);
  fs::resize_file(path, size);
}

TEST(PhotoLibrary, FilesWithoutAHeaderInTheFirstMegabyteOrTooLargeAreSkippedUnread) {
  orvtest::TempDir dir;
  phototest::writePhotoLibrary(dir.path(), {{"Trip", "good.jpg"}});
  const std::string trip = dir.file("Trip");
  const std::string jpeg = *gfx::encodeJpeg(phototest::testPicture(64, 48));
  // 900 KiB of padding becomes 15 blocks, or 983055 bytes, which leaves the header inside the
  // first 1048576 bytes. 1100 KiB becomes 18 blocks, or 1179666 bytes, which puts it behind them.
  writeBytes(trip + "/header-within.jpg", jpegWithHeaderAfter(900 * 1024));
  writeBytes(trip + "/header-beyond.jpg", jpegWithHeaderAfter(1100 * 1024));
  // Reading either whole took minutes and ran out of memory.
  writeSparse(trip + "/no-header-8gib.jpg", std::string("\xff\xd8\xff\xe9\xff\xff", 6),
              std::uint64_t{8} << 30);
  // The header of this file reads at once, so only its size can exclude it: 8 GiB against the
  // 268435456 bytes (256 MiB) that the log line names.
  writeSparse(trip + "/valid-head-8gib.jpg", jpeg, std::uint64_t{8} << 30);

  std::vector<std::string> logged;
  // The lines are kept in a vector declared before the capture, so it outlives the callback that
  // fills it.
  base::LogCapture capture(
      [&](base::LogLevel, const std::string&, const std::string& line) { logged.push_back(line); });
  PhotoLibrary library(dir.path());
  auto group = album(library, "Trip");
  ASSERT_TRUE(group);
  auto offered = fileNames(*group);
  // Sorted because the test wrote some of the files itself, at times it does not control; only
  // which files are offered matters.
  std::sort(offered.begin(), offered.end());
  EXPECT_EQ(offered, (std::vector<std::string>{"good.jpg", "header-within.jpg"}));
  const auto mentions = [&](const std::string& text) {
    return std::any_of(logged.begin(), logged.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  };
  // The messages tell the two reasons apart. The 8 GiB file without a header is reported for its
  // header and not for its size, so the size check must not come first.
  EXPECT_TRUE(mentions("header does not read: header-beyond.jpg"));
  EXPECT_TRUE(mentions("header does not read: no-header-8gib.jpg"));
  EXPECT_TRUE(mentions("above 268435456 bytes: valid-head-8gib.jpg"));
}

TEST(PhotoLibrary, SkipsAlbumLinksThatLeadOutsideTheFolder) {
  orvtest::TempDir outside;
  phototest::writePhotoLibrary(outside.path(), {{"Secret", "s.jpg"}});
  orvtest::TempDir dir;
  phototest::writePhotoLibrary(dir.path(), {{"Trip", "t.jpg"}});
  // Three links: one to an outside album, one that poses as the camera roll, and one to an album
  // inside the folder, which is allowed.
  fs::create_directory_symlink(outside.file("Secret"), dir.file("Linked Out"));
  fs::create_directory_symlink(outside.file("Secret"), dir.file("Camera Roll"));
  fs::create_directory_symlink(dir.file("Trip"), dir.file("Trip Again"));
  PhotoLibrary library(dir.path());
  auto albums = library.groupsWithType(PhotoAlbumType::Album);
  ASSERT_TRUE(albums.ok());
  // An album link inside the folder is listed under its own name beside its target, unlike a photo
  // link, which takes the name of the target.
  EXPECT_EQ(names(*albums), (std::vector<std::string>{"Trip", "Trip Again"}));
  auto saved = library.groupsWithType(PhotoAlbumType::SavedPhotos);
  ASSERT_TRUE(saved.ok());
  // A camera roll that leads outside is left out, which makes an empty list and not an error.
  EXPECT_TRUE(saved->empty());
  // A photo cannot be written through the link either.
  EXPECT_FALSE(library.writeImageToSavedPhotosAlbum(phototest::testPicture(64, 48), {}).ok());
  // The outside album still holds its one photo, so the refused write put nothing there before it
  // failed.
  EXPECT_EQ(base::files::listDirectory(outside.file("Secret")), std::vector<std::string>{"s.jpg"});
}

TEST(PhotoLibrary, AFolderThatCannotBeReadIsDeniedAndLoggedOnce) {
  orvtest::TempDir dir;
  writeBytes(dir.file("a-file"), "x");
  fs::create_directories(dir.file("locked"));
  // Without permissions the folder exists but cannot be listed, a different failure from a missing
  // folder or a file in its place.
  fs::permissions(dir.file("locked"), fs::perms::none);
  struct Case {
    std::string name;
    std::string folder;
  } cases[] = {
      {"missing", dir.file("missing")},
      {"a file", dir.file("a-file")},
      {"no folder", ""},
      {"no permission", dir.file("locked")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.name == "no permission" && ::geteuid() == 0) continue;  // root reads it anyway
    // Counts only the lines of the library's own component, so messages from other parts do not
    // disturb the result.
    int lines = 0;
    base::LogCapture capture([&](base::LogLevel, const std::string& component, const std::string&) {
      if (component == "photolibrary") ++lines;
    });
    PhotoLibrary library(c.folder);
    EXPECT_EQ(library.authorizationStatus(), PhotoLibraryAuthorization::Denied);
    EXPECT_FALSE(library.groupsWithType(PhotoAlbumType::SavedPhotos).ok());
    EXPECT_FALSE(library.groupsWithType(PhotoAlbumType::Album).ok());
    EXPECT_FALSE(library.writeImageToSavedPhotosAlbum(phototest::testPicture(64, 48), {}).ok());
    EXPECT_EQ(library.assetForURL("assets-library://" + c.folder + "/Camera Roll/a.jpg"), nullptr);
    // Constructing the library and the five calls after it run into the same unreadable folder,
    // yet one line is expected: the failure is logged once per library, not once per call.
    EXPECT_EQ(lines, 1);
  }
  // Gives the owner access again, without which a recursive removal could not open the folder.
  fs::permissions(dir.file("locked"), fs::perms::owner_all);
}

TEST(PhotoLibrary, ThumbnailsFullImageAndMetadata) {
  orvtest::TempDir dir;
  phototest::writePhotoLibrary(dir.path(),
                               {
                                   {"Trip", "land.jpg", 640, 480},
                                   {"Trip", "tall.png", 480, 640},
                                   {"Trip", "turned.jpg", 640, 480, {{"Orientation", 6}}},
                               });
  PhotoLibrary library(dir.path());
  auto group = album(library, "Trip");
  ASSERT_TRUE(group);
  ASSERT_EQ(group->numberOfAssets(), 3);
  // The thumbnail's longer side is 150: for 640 x 480 the other is 480 * 150 / 640 = 112.5, hence
  // 113 with a tolerance of one. The turned photo is stored as 640 x 480 but shown upright, so its
  // expected sizes are those of a tall one.
  struct Case {
    std::string file;
    int aspectWidth, aspectHeight;
    gfx::ImageOrientation orientation;
    gfx::Size fullSize;
  } cases[] = {
      {"land.jpg", 150, 113, gfx::ImageOrientation::Up, {640, 480}},
      {"tall.png", 113, 150, gfx::ImageOrientation::Up, {480, 640}},
      {"turned.jpg", 113, 150, gfx::orientationFromExif(6), {480, 640}},
  };
  // The photos are listed oldest first, which is the fixture's order, so case i belongs to asset
  // i. The check of the path below stops the test if that no longer holds.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.file);
    const auto& asset = group->assets()[i];
    ASSERT_TRUE(asset->path().ends_with(c.file));
    const gfx::Image square = asset->squareThumbnail();
    ASSERT_TRUE(square);
    EXPECT_EQ(square.width(), 150);
    EXPECT_EQ(square.height(), 150);
    // The square is cut from the middle of the upright photo: the dark
    // frame shows along its shorter side only.
    const bool tall = c.fullSize.height > c.fullSize.width;
    // Adds the three channels, so the limit of 3 * 40 below means an average of 40 per channel.
    auto brightness = [&](int x, int y) {
      const auto p = square.pixel(x, y);
      return int(p.r) + p.g + p.b;
    };
    // Cutting the middle 480 x 480 out of 640 x 480 drops 80 columns on each side and with them
    // the left and right frame. The middle of the top edge, (75, 0), is then dark and that of the
    // left edge, (0, 75), bright. For a tall photo the two points change places.
    EXPECT_LT(brightness(tall ? 0 : 75, tall ? 75 : 0), 3 * 40);
    EXPECT_GT(brightness(tall ? 75 : 0, tall ? 0 : 75), 3 * 40);
    const gfx::Image aspect = asset->aspectRatioThumbnail();
    ASSERT_TRUE(aspect);
    EXPECT_NEAR(aspect.size().width, c.aspectWidth, 1);
    EXPECT_NEAR(aspect.size().height, c.aspectHeight, 1);
    const gfx::Image full = asset->fullResolutionImage();
    ASSERT_TRUE(full);
    // The full image keeps its stored orientation as a property, while its size is already the one
    // shown: 480 x 640 for the turned photo.
    EXPECT_EQ(full.orientation(), c.orientation);
    EXPECT_EQ(full.size().width, c.fullSize.width);
    EXPECT_EQ(full.size().height, c.fullSize.height);
    const auto metadata = asset->metadata();
    EXPECT_EQ(metadata.value("PixelWidth", 0), asset->width());
    EXPECT_EQ(metadata.value("PixelHeight", 0), asset->height());
  }
  // The orientation appears only where the file has one; the PNG was written without it, and no
  // default is filled in.
  EXPECT_EQ(group->assets()[2]->metadata().value("Orientation", 0), 6);
  EXPECT_FALSE(group->assets()[1]->metadata().contains("Orientation"));

  // A file that no longer decodes gives empty images, not a crash.
  writeBytes(group->assets()[0]->path(), "gone");
  // The loop above already asked this asset for all three images. Empty ones now show that each
  // request reads the file again and returns nothing from the earlier call.
  EXPECT_FALSE(group->assets()[0]->squareThumbnail());
  EXPECT_FALSE(group->assets()[0]->aspectRatioThumbnail());
  EXPECT_FALSE(group->assets()[0]->fullResolutionImage());
}

// The coordinates are positive numbers and the letters carry the direction, so 33.86 with S lies
// south of the equator. Losing a reference letter would move the place, which is why the test
// checks the letters too.
nlohmann::json gpsMetadata() {
  return {{"{GPS}",
           {{"Latitude", 33.86},
            {"LatitudeRef", "S"},
            {"Longitude", 151.21},
            {"LongitudeRef", "E"},
            {"Altitude", 58.0},
            {"AltitudeRef", 0},
            {"ImgDirection", 0.0},
            {"ImgDirectionRef", "T"},
            {"DateStamp", "2024:03:01"},
            {"TimeStamp", "23:30:00"}}}};
}

TEST(PhotoLibrary, AWrittenPhotoLandsInTheCameraRollAndReadsBackWithItsMetadata) {
  orvtest::TempDir dir;
  // Only the library's folder exists. The camera roll inside it is missing, so the first write has
  // to create it.
  fs::create_directories(dir.path());
  PhotoLibrary library(dir.path());
  const gfx::Image picture = phototest::testPicture(320, 240, 0.4);

  auto first = library.writeImageToSavedPhotosAlbum(picture, gpsMetadata());
  ASSERT_TRUE(first.ok()) << first.error();
  // The same pixels marked as turned, without any metadata: the orientation must come from the
  // image itself.
  auto second = library.writeImageToSavedPhotosAlbum(
      picture.withScaleAndOrientation(1, gfx::ImageOrientation::Right), {});
  ASSERT_TRUE(second.ok()) << second.error();
  // Two photos written in quick succession must not share an address, or the second would replace
  // the first.
  EXPECT_NE(*first, *second);

  auto saved = library.groupsWithType(PhotoAlbumType::SavedPhotos);
  ASSERT_TRUE(saved.ok());
  ASSERT_EQ(saved->size(), 1u);
  EXPECT_EQ((*saved)[0]->numberOfAssets(), 2);
  EXPECT_EQ((*saved)[0]->assets()[0]->url(), *first);

  auto asset = library.assetForURL(*first);
  ASSERT_TRUE(asset);
  EXPECT_EQ(asset->width(), 320);
  EXPECT_EQ(asset->height(), 240);
  // A missing group becomes an empty object, whose defaults of 0.0 and empty text then fail the
  // checks below with a readable message.
  const auto gps = asset->metadata().value("{GPS}", nlohmann::json::object());
  // Exif stores these numbers as fractions, so they are compared with a tolerance; the letters,
  // date and time must match exactly.
  EXPECT_NEAR(gps.value("Latitude", 0.0), 33.86, 1e-4);
  EXPECT_EQ(gps.value("LatitudeRef", ""), "S");
  EXPECT_NEAR(gps.value("Longitude", 0.0), 151.21, 1e-4);
  EXPECT_EQ(gps.value("LongitudeRef", ""), "E");
  EXPECT_NEAR(gps.value("Altitude", 0.0), 58, 1e-4);
  EXPECT_EQ(gps.value("DateStamp", ""), "2024:03:01");
  EXPECT_EQ(gps.value("TimeStamp", ""), "23:30:00");
  // The turned photo keeps the way it is shown.
  auto turned = library.assetForURL(*second);
  ASSERT_TRUE(turned);
  EXPECT_EQ(turned->fullResolutionImage().orientation(), gfx::ImageOrientation::Right);
}

TEST(PhotoLibrary, AFailedWriteIsAFailureAndLeavesNoFile) {
  orvtest::TempDir dir;
  fs::create_directories(dir.path());
  PhotoLibrary library(dir.path());
  int errors = 0;
  base::LogCapture capture(
      [&](base::LogLevel level, const std::string& component, const std::string&) {
        if (component == "photolibrary" && level == base::LogLevel::Error) ++errors;
      });
  // Makes just the next file write fail, which stands in for a full or broken disk.
  base::files::failNextWritesForTesting(1);
  auto written =
      library.writeImageToSavedPhotosAlbum(phototest::testPicture(64, 48), gpsMetadata());
  EXPECT_FALSE(written.ok());
  EXPECT_EQ(errors, 1);
  // Nothing may remain in the album, not even a partly written or temporary file that a later
  // listing would meet.
  EXPECT_TRUE(base::files::listDirectory(dir.file("Camera Roll")).empty());
}

TEST(PhotoLibrary, LooksUpOnlyAddressesOfPhotosInItsAlbums) {
  orvtest::TempDir outside;
  phototest::writePhotoLibrary(outside.path(), {{"Elsewhere", "far.jpg"}});
  orvtest::TempDir dir;
  phototest::writePhotoLibrary(dir.path(), {{"Camera Roll", "c.jpg"}, {"Trip", "t.jpg"}});
  writeBytes(dir.file("loose.jpg"), *gfx::encodeJpeg(phototest::testPicture(64, 48)));
  writeBytes(dir.file(".hidden/h.jpg"), *gfx::encodeJpeg(phototest::testPicture(64, 48)));
  fs::create_symlink(outside.file("Elsewhere/far.jpg"), dir.file("Trip/out.jpg"));
  PhotoLibrary library(dir.path());
  const std::string base = "assets-library://" + dir.path();
  // An address counts by where its path leads, not by how it is spelled: a detour through .. is
  // accepted while it ends in an album, and refused when it climbs past the library. Hidden
  // folders, links that lead outside, other schemes and relative paths find nothing.
  struct Case {
    std::string url;
    bool found;
  } cases[] = {
      {base + "/Camera Roll/c.jpg", true},
      {base + "/Trip/t.jpg", true},
      {base + "/Trip/../Camera Roll/c.jpg", true},
      {base + "/Trip/missing.jpg", false},
      {base + "/loose.jpg", true},
      {base + "/.hidden/h.jpg", false},
      {base + "/Trip/out.jpg", false},
      {base + "/Trip/../../" + fs::path(outside.path()).filename().string() + "/Elsewhere/far.jpg",
       false},
      {"assets-library://" + outside.file("Elsewhere/far.jpg"), false},
      {"file://" + dir.file("Trip/t.jpg"), false},
      {"assets-library://Trip/t.jpg", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(library.assetForURL(c.url) != nullptr, c.found) << c.url;
  }
}

TEST(PhotoLibrary, EnumeratesOffTheMainThreadAndReportsOnIt) {
  orvtest::TempDir dir;
  phototest::writePhotoLibrary(dir.path(),
                               {{"Camera Roll", "c.jpg"}, {"Trip", "t.jpg"}, {"Zoo", "z.png"}});
  auto library = std::make_shared<PhotoLibrary>(dir.path());
  // The weak pointer watches the library's lifetime without prolonging it.
  std::weak_ptr<PhotoLibrary> weak = library;
  std::optional<std::vector<std::string>> albums;
  bool onMain = false;
  library->enumerateGroupsWithType(PhotoAlbumType::Album, [&](auto result) {
    onMain = base::RunLoop::isMainThread();
    albums = result.ok() ? names(*result) : std::vector<std::string>{"failed"};
  });
  library.reset();       // the enumeration keeps the library until it reports
  EXPECT_FALSE(albums);  // never inline
  // The report is delivered by the main run loop, so nothing arrives until the test runs it. The
  // callback writes to locals of this test, which therefore has to wait for it.
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return albums.has_value(); }));
  EXPECT_TRUE(onMain);
  EXPECT_EQ(*albums, (std::vector<std::string>{"Trip", "Zoo"}));
  // The last reference may be dropped shortly after the report, so the loop runs on until the
  // library is gone or the time limit passes. The check below tells which it was.
  base::RunLoop::main().runUntil([&] { return weak.expired(); }, 2);
  EXPECT_TRUE(weak.expired());

  // A denied library reports its failure the same way.
  PhotoLibrary denied(dir.file("missing"));
  // Empty until the callback runs, so a report of failure differs from no report at all.
  std::optional<bool> ok;
  denied.enumerateGroupsWithType(PhotoAlbumType::SavedPhotos,
                                 [&](auto result) { ok = result.ok(); });
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return ok.has_value(); }));
  EXPECT_FALSE(*ok);
}

TEST(PhotoLibrary, ReadsWhileAnotherThreadWrites) {
  orvtest::TempDir dir;
  phototest::writePhotoLibrary(dir.path(), {{"Camera Roll", "c.jpg"}});
  PhotoLibrary library(dir.path());
  std::atomic<bool> done{false};
  // Only the writer touches this list until it is joined, so it needs no lock; only the flag is
  // shared while both threads run.
  std::vector<std::string> urls;
  std::thread writer([&] {
    for (int i = 0; i < 5; ++i) {
      auto url = library.writeImageToSavedPhotosAlbum(phototest::testPicture(64, 48, 0.1 * i), {});
      if (url) urls.push_back(*url);
    }
    done = true;
  });
  int reads = 0;
  // Reads at least once even if the writer finishes before the first round, so the checks inside
  // cannot be skipped.
  while (!done || reads == 0) {
    auto saved = library.groupsWithType(PhotoAlbumType::SavedPhotos);
    ASSERT_TRUE(saved.ok());
    ASSERT_EQ(saved->size(), 1u);
    // Every asset listed mid-write is a whole photo.
    for (const auto& asset : (*saved)[0]->assets()) EXPECT_EQ(asset->width() > 0, true);
    ++reads;
  }
  writer.join();
  EXPECT_EQ(urls.size(), 5u);
  auto saved = library.groupsWithType(PhotoAlbumType::SavedPhotos);
  ASSERT_TRUE(saved.ok());
  // The fixture's photo and the five written ones.
  EXPECT_EQ((*saved)[0]->numberOfAssets(), 6);
}

// Sets an environment variable for a scope (unset when `value` is null).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copies the old value, because the pointer from getenv may stop being valid once the variable
    // is changed.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Restores the old value, or unsets the variable if there was none; a variable that was set but
  // empty comes back empty.
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

TEST(PhotoLibrary, DefaultFolderFollowsTheUsersPicturesDirectory) {
  orvtest::TempDir dir;
  const std::string config = dir.file("config");
  // A null environment value means the variable is unset, and no line means there is no user-dirs
  // file. In the first case both sources are given and the environment wins.
  struct Case {
    std::string name;
    const char* picturesEnv;
    std::optional<std::string> userDirsLine;
    std::string expected;
  } cases[] = {
      {"environment", "/data/pics", "XDG_PICTURES_DIR=\"$HOME/Bilder\"", "/data/pics"},
      {"user-dirs with $HOME", nullptr, "XDG_PICTURES_DIR=\"$HOME/Bilder\"", "/home/tester/Bilder"},
      {"user-dirs absolute", nullptr, "XDG_PICTURES_DIR=\"/srv/photos\"", "/srv/photos"},
      {"user-dirs without pictures", nullptr, "XDG_MUSIC_DIR=\"$HOME/Music\"",
       "/home/tester/Pictures"},
      {"no user-dirs", nullptr, std::nullopt, "/home/tester/Pictures"},
  };
  // The folders named here need not exist, since only the resulting path is compared.
  ScopedEnv home("HOME", "/home/tester");
  ScopedEnv configHome("XDG_CONFIG_HOME", config.c_str());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the file of the case before, or the last case would still find one.
    fs::remove_all(config);
    if (c.userDirsLine)
      writeBytes(config + "/user-dirs.dirs", "# written by a test\n" + *c.userDirsLine + "\n");
    // Lives for one round, so each case starts without the value of the one before.
    ScopedEnv pictures("XDG_PICTURES_DIR", c.picturesEnv);
    EXPECT_EQ(PhotoLibrary::defaultFolder(), c.expected);
  }
}

}  // namespace
