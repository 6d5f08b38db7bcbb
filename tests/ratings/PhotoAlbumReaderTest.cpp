// The album reader over a photo library folder: which albums it offers and in
// what order, the counts it shows, the picture it takes for each album on a
// phone and on a tablet, a library that cannot be read, and the photos of one
// album that a place photo may be.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/ui/Screen.h"
#include "ratings/ORVALAssetsController.h"
#include "support/PhotoLibraryFixture.h"
#include "support/TempDir.h"

namespace {

using Albums = std::vector<std::shared_ptr<ORVPhotoAlbum>>;
using Photos = std::vector<std::shared_ptr<device::PhotoAsset>>;

class RecordingReaderDelegate : public ORVALAssetsControllerDelegate {
 public:
  void albumImportFinishedWithAlbums(const Albums& found) override {
    ++albumLists;
    albums = found;
    listAddress = &found;
  }
  void albumPhotoImportFinishedWithPhotos(const Photos& found) override {
    ++photoLists;
    photos = found;
  }
  void albumImportFailedWithAuthorizationStatus(int status) override {
    ++failures;
    failedStatus = status;
  }

  int albumLists = 0;
  int photoLists = 0;
  int failures = 0;
  int failedStatus = -1;
  Albums albums;
  Photos photos;
  const Albums* listAddress = nullptr;
};

// Photos oldest first within the library; "Beach" sorts before "Camera Roll"
// and "Alpha" holds only a portrait photo of 480 × 640.
const std::vector<phototest::LibraryPhoto> kLibrary = {
    {"Camera Roll", "roll-1.jpg", 640, 480}, {"Camera Roll", "roll-2.jpg", 320, 240},
    {"Alpha", "portrait.jpg", 480, 640},     {"Beach", "beach-1.jpg", 1024, 768},
    {"Beach", "beach-2.png", 639, 480},      {"Beach", "beach-3.jpg", 800, 600},
    {"Zoo", "zoo-1.jpg", 1000, 2000},        {"Zoo", "zoo-2.jpg", 2000, 1000},
    {"Zoo", "zoo-3.jpg", 100, 100},
};

class PhotoAlbumReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    phototest::writePhotoLibrary(folder(), kLibrary);
    std::filesystem::create_directories(folder() + "/Empty");
    library_ = std::make_shared<device::PhotoLibrary>(folder());
    reader_ = std::make_shared<ORVALAssetsController>(library_);
    reader_->setAssetsDelegate(delegate_);
  }
  void TearDown() override {
    base::drainGlobalQueues();
    base::RunLoop::main().pump();
    ui::Screen::mainScreen().reset();
  }

  std::string folder() const { return temp_.file("Pictures"); }
  bool waitFor(const std::function<bool()>& condition) {
    return base::RunLoop::main().runUntil(condition, 20);
  }
  // Lets every answer still under way arrive.
  static void settle() {
    base::drainGlobalQueues();
    base::RunLoop::main().pump();
  }
  std::shared_ptr<device::PhotoAlbumGroup> group(const std::string& name) {
    for (const auto type : {device::PhotoAlbumType::SavedPhotos, device::PhotoAlbumType::Album}) {
      auto groups = library_->groupsWithType(type);
      if (!groups.ok()) continue;
      for (const auto& g : *groups) {
        if (g->name() == name) return g;
      }
    }
    return nullptr;
  }

  orvtest::TempDir temp_;
  std::shared_ptr<device::PhotoLibrary> library_;
  std::shared_ptr<ORVALAssetsController> reader_;
  std::shared_ptr<RecordingReaderDelegate> delegate_ = std::make_shared<RecordingReaderDelegate>();
};

TEST(PhotoAlbumReaderSizes, OnlyPhotosOfAtLeast640By480AreLargeEnough) {
  struct Case {
    std::int64_t width, height;
    bool large;
  };
  const Case cases[] = {
      {640, 480, true},  {480, 640, false},  {639, 480, false},
      {640, 479, false}, {4000, 3000, true}, {0, 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ORVALAssetsController::isPhotoLargeEnough(c.width, c.height), c.large)
        << c.width << " x " << c.height;
  }
}

// The camera roll first, then the albums by name; the portrait-only and the
// empty album left out; counts include the small photos; each album's
// picture comes from its newest photo large enough, square on a phone and of
// the photo's shape on a tablet.
TEST_F(PhotoAlbumReaderTest, OffersAlbumsWithALargeEnoughPhotoCameraRollFirst) {
  struct Expected {
    const char* name;
    std::int64_t count;
    double phoneWidth, phoneHeight;
    double tabletWidth, tabletHeight;
  };
  const Expected expected[] = {
      {"Camera Roll", 2, 150, 150, 150, 112.5},
      {"Beach", 3, 150, 150, 150, 112.5},
      {"Zoo", 3, 150, 150, 150, 75},  // zoo-2, not the older portrait zoo-1
  };
  for (const bool tablet : {false, true}) {
    SCOPED_TRACE(tablet ? "tablet" : "phone");
    ui::Screen::mainScreen().setIdiom(tablet ? ui::UserInterfaceIdiom::Pad
                                             : ui::UserInterfaceIdiom::Phone);
    *delegate_ = RecordingReaderDelegate();
    reader_->importAlbums();
    EXPECT_TRUE(reader_->photoAlbumArray().empty()) << "emptied when the import starts";
    ASSERT_TRUE(waitFor([&] { return delegate_->albumLists > 0; }));
    settle();
    EXPECT_EQ(delegate_->albumLists, 1);
    EXPECT_EQ(delegate_->failures, 0);
    EXPECT_EQ(delegate_->listAddress, &reader_->photoAlbumArray()) << "the reader's own list";
    ASSERT_EQ(delegate_->albums.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
      const auto& e = expected[i];
      const auto& album = delegate_->albums[i];
      SCOPED_TRACE(e.name);
      EXPECT_EQ(album->name(), e.name);
      EXPECT_EQ(album->numberOfPhotos(), e.count);
      EXPECT_EQ(album->assetsGroup()->name(), e.name);
      ASSERT_FALSE(album->thumbnailImage().isNull());
      EXPECT_NEAR(album->thumbnailImage().size().width, tablet ? e.tabletWidth : e.phoneWidth, 1);
      EXPECT_NEAR(album->thumbnailImage().size().height, tablet ? e.tabletHeight : e.phoneHeight,
                  1);
    }
  }
}

// A library that cannot be read (a folder that is not there, or no library
// installed at all) reports its authorisation status once and never an album
// list.
TEST_F(PhotoAlbumReaderTest, ADeniedLibraryReportsItsStatusOnceAndNoList) {
  auto missing = std::make_shared<device::PhotoLibrary>(temp_.file("no-such-folder"));
  ASSERT_EQ(missing->authorizationStatus(), device::PhotoLibraryAuthorization::Denied);
  device::PhotoLibrary::install(nullptr);
  for (const auto& library : {missing, std::shared_ptr<device::PhotoLibrary>()}) {
    SCOPED_TRACE(library ? "missing folder" : "no library");
    *delegate_ = RecordingReaderDelegate();
    ORVALAssetsController reader(library);
    reader.setAssetsDelegate(delegate_);
    reader.importAlbums();
    ASSERT_TRUE(waitFor([&] { return delegate_->failures > 0; }));
    settle();
    EXPECT_EQ(delegate_->failures, 1);
    EXPECT_EQ(delegate_->failedStatus, static_cast<int>(device::PhotoLibraryAuthorization::Denied));
    EXPECT_NE(delegate_->failedStatus, ORVALAssetsControllerDelegate::kAuthorized);
    EXPECT_EQ(delegate_->albumLists, 0);
    EXPECT_TRUE(reader.photoAlbumArray().empty());
  }
}

// The photos of one album: newest first, only those large enough.
TEST_F(PhotoAlbumReaderTest, AnAlbumOffersItsLargeEnoughPhotosNewestFirst) {
  struct Case {
    const char* album;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"Zoo", {"zoo-2.jpg", "zoo-1.jpg"}},
      {"Beach", {"beach-3.jpg", "beach-1.jpg"}},
      {"Camera Roll", {"roll-1.jpg"}},
      {"Alpha", {}},
      {"Empty", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.album);
    auto album = group(c.album);
    ASSERT_TRUE(album);
    const int before = delegate_->photoLists;
    reader_->importPhotosForAlbum(album);
    ASSERT_TRUE(waitFor([&] { return delegate_->photoLists > before; }));
    std::vector<std::string> files;
    for (const auto& photo : delegate_->photos) {
      files.push_back(std::filesystem::path(photo->path()).filename().string());
    }
    EXPECT_EQ(files, c.files);
    EXPECT_EQ(reader_->photosForAlbumArray().size(), c.files.size());
  }
}

// Only the latest import is answered; a reader gone before its answer
// hears nothing more.
TEST_F(PhotoAlbumReaderTest, OnlyTheLatestImportOfALiveReaderIsAnswered) {
  reader_->importPhotosForAlbum(group("Zoo"));
  reader_->importPhotosForAlbum(group("Beach"));
  ASSERT_TRUE(waitFor([&] { return delegate_->photoLists > 0; }));
  settle();
  EXPECT_EQ(delegate_->photoLists, 1);
  ASSERT_EQ(delegate_->photos.size(), 2u);
  EXPECT_EQ(std::filesystem::path(delegate_->photos[0]->path()).filename(), "beach-3.jpg");

  auto gone = std::make_shared<ORVALAssetsController>(library_);
  gone->setAssetsDelegate(delegate_);
  gone->importAlbums();
  gone.reset();
  settle();
  EXPECT_EQ(delegate_->albumLists, 0);
}

}  // namespace
