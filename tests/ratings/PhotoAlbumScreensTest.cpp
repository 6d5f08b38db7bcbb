// The album screens over a written photo library: the phone's album list and
// the tablet's album grid (rows, items, texts, pictures, opening an album's
// grid), the photo grid of one album with its cell kinds and the choice of a
// photo taken and taken back, and the photo cell's frame on reuse.
// Snapshots go to the test output folder "ratings".
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/base/Paths.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "ratings/ORVALAssetsController.h"
#include "ratings/screens/ORVPhotoAlbumCollectionViewCell.h"
#include "ratings/screens/ORVPhotoAlbumCollectionViewController.h"
#include "ratings/screens/ORVPhotoAlbumScreenLayouts.h"
#include "ratings/screens/ORVPhotoAlbumTableViewCell.h"
#include "ratings/screens/ORVPhotoAlbumTableViewController.h"
#include "ratings/screens/ORVPhotoCollectionViewCell.h"
#include "ratings/screens/ORVPhotoCollectionViewController.h"
#include "support/BuildPaths.h"
#include "support/PhotoLibraryFixture.h"
#include "support/TempDir.h"

namespace {

using Grid = ORVPhotoCollectionViewController;

class RecordingPhotoChoice : public ORVPhotoCollectionViewControllerDelegate {
 public:
  void collectionViewPhotoSelectedWithMetaData(const ui::Image& image,
                                               const nlohmann::json& data) override {
    ++selections;
    lastImage = image;
    metadata = data;
  }
  void collectionViewPhotoDeselected() override { ++deselections; }

  int selections = 0;
  int deselections = 0;
  ui::Image lastImage;
  nlohmann::json metadata;
};

class AlbumAnswers : public ORVALAssetsControllerDelegate {
 public:
  void albumImportFinishedWithAlbums(
      const std::vector<std::shared_ptr<ORVPhotoAlbum>>& found) override {
    albums = found;
    done = true;
  }
  void albumImportFailedWithAuthorizationStatus(int) override { done = true; }
  bool done = false;
  std::vector<std::shared_ptr<ORVPhotoAlbum>> albums;
};

// "Porto" holds landscape and portrait photos (the tablet's two cell kinds)
// and one too small to be offered; the newest photo carries a GPS block.
const nlohmann::json kGps = {{"{GPS}", {{"Latitude", 41.1413}, {"Longitude", -8.6155}}}};
const std::vector<phototest::LibraryPhoto> kLibrary = {
    {"Camera Roll", "roll-1.jpg", 640, 480}, {"Camera Roll", "roll-2.jpg", 320, 240},
    {"Porto", "ribeira.jpg", 1200, 900},     {"Porto", "torre.jpg", 900, 1200},
    {"Porto", "small.png", 400, 300},        {"Porto", "bolsa.jpg", 1024, 768, kGps},
    {"Porto", "se.jpg", 768, 1024},          {"Portraits", "only.jpg", 480, 640},
};

class PhotoAlbumScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
    savedPaths_ = base::paths();
    base::Paths paths = savedPaths_;
    paths.resources = std::string(ORV_BUILD_DIR) + "/share/orvane";
    base::setPaths(paths);
    ui::clearImageCache();
    ui::testing::resetForTesting();
    ui::Nib::unregisterAllForTesting();
    ORVPhotoAlbumScreenLayouts::registerLayouts();
    phototest::writePhotoLibrary(temp_.file("Pictures"), kLibrary);
    library_ = std::make_shared<device::PhotoLibrary>(temp_.file("Pictures"));
    device::PhotoLibrary::install(library_);
  }
  void TearDown() override {
    window_.reset();
    ui::testing::resetForTesting();
    ui::testing::pump();
    base::drainGlobalQueues();
    ui::testing::pump();
    ui::Nib::unregisterAllForTesting();
    ui::clearImageCache();
    device::PhotoLibrary::install(nullptr);
    ui::Screen::mainScreen().reset();
    base::setPaths(savedPaths_);
  }

  static void useIdiom(bool tablet) {
    ui::testing::resetForTesting();
    ui::Application::sharedApplication().setUserInterfaceIdiom(
        tablet ? ui::UserInterfaceIdiom::Pad : ui::UserInterfaceIdiom::Phone);
  }
  // The albums as the uploader gets them, read for the current idiom.
  std::vector<std::shared_ptr<ORVPhotoAlbum>> albums() {
    auto answers = std::make_shared<AlbumAnswers>();
    ORVALAssetsController reader(library_);
    reader.setAssetsDelegate(answers);
    reader.importAlbums();
    EXPECT_TRUE(ui::testing::pumpUntil([&] { return answers->done; }, 20));
    return answers->albums;
  }
  std::shared_ptr<ui::NavigationController> show(const std::shared_ptr<ui::ViewController>& root) {
    auto navigation = std::make_shared<ui::NavigationController>(root);
    window_ = ui::testing::showInWindow(navigation);
    ui::testing::pump();
    return navigation;
  }
  // Waits for the pushed photo grid and its thumbnails.
  static std::shared_ptr<Grid> openedGrid(ui::NavigationController& navigation) {
    std::shared_ptr<Grid> grid;
    EXPECT_TRUE(ui::testing::pumpUntil(
        [&] {
          grid = std::dynamic_pointer_cast<Grid>(navigation.topViewController());
          return grid && grid->thumbnailsLoaded();
        },
        20));
    ui::testing::pump();
    return grid;
  }
  void snapshot(const std::string& name) {
    ui::testing::pump();
    const std::string path = orvtest::outputDirectory("ratings") + "/" + name;
    ASSERT_TRUE(window_->writeSnapshot(path)) << path;
  }
  static std::shared_ptr<ORVPhotoCollectionViewCell> photoCell(Grid& grid, int item) {
    return std::dynamic_pointer_cast<ORVPhotoCollectionViewCell>(
        grid.collectionView()->cellForItemAtIndexPath(ui::IndexPath::forItem(item, 0)));
  }
  static bool frameShows(const std::shared_ptr<ORVPhotoCollectionViewCell>& cell) {
    return cell && cell->borderImageView() && !cell->borderImageView()->isHidden();
  }

  orvtest::TempDir temp_;
  base::Paths savedPaths_;
  std::shared_ptr<device::PhotoLibrary> library_;
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<RecordingPhotoChoice> choice_ = std::make_shared<RecordingPhotoChoice>();
};

// The phone's list: "Albums", one row an album (the portrait-only album
// missing) with name, count including small photos, picture and disclosure,
// 59 points high; a tap opens the album's phone grid and remembers it.
TEST_F(PhotoAlbumScreensTest, ThePhonesAlbumListOpensAnAlbumsGrid) {
  useIdiom(false);
  auto list = ORVPhotoAlbumTableViewController::fromNib();
  list->setAlbumArray(albums());
  list->setPhotoCollectionViewDelegate(choice_);
  auto navigation = show(list);
  EXPECT_EQ(list->title(), "Albums");
  auto table = list->tableView();
  ASSERT_EQ(table->numberOfRowsInSection(0), 2);
  struct Row {
    const char* name;
    const char* count;
  };
  const Row rows[] = {{"Camera Roll", "2"}, {"Porto", "5"}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(rows[i].name);
    auto cell = std::dynamic_pointer_cast<ORVPhotoAlbumTableViewCell>(
        table->cellForRowAtIndexPath(ui::IndexPath::forRow(i, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "PhotoAlbumCell");
    EXPECT_EQ(cell->textLabel()->text(), rows[i].name);
    EXPECT_EQ(cell->detailTextLabel()->text(), rows[i].count);
    EXPECT_EQ(cell->accessoryType(), ui::TableViewCellAccessoryType::DisclosureIndicator);
    EXPECT_FALSE(cell->imageView()->image().isNull());
    cell->layoutIfNeeded();
    const ui::Rect picture = cell->imageView()->frame();
    EXPECT_EQ(picture.x, 5);
    EXPECT_EQ(picture.y, 5);
    EXPECT_EQ(picture.width, 49);
    EXPECT_EQ(picture.height, 49);
    EXPECT_GE(cell->textLabel()->frame().x, picture.maxX()) << "the name beside the picture";
    EXPECT_EQ(cell->frame().height, 59);
  }
  snapshot("album_list_phone.png");

  ASSERT_TRUE(ui::testing::selectRow(*table, ui::IndexPath::forRow(1, 0)));
  auto grid = openedGrid(*navigation);
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->nibName(), Grid::kPhoneNibName);
  EXPECT_EQ(grid->title(), "Porto");
  EXPECT_EQ(grid->selectedAlbum()->name(), "Porto");
  EXPECT_EQ(grid->photoCollectionViewDelegate().lock(), choice_);
  EXPECT_EQ(base::UserDefaults::standard().stringForKey(Grid::kLastPhotoAlbumOpenedKey),
            std::optional<std::string>("Porto"));
  EXPECT_EQ(ORVALAssetsController::sharedInstance()->assetsDelegate(), grid)
      << "the grid takes the reader's answers over";
}

// The tablet's grid of albums: "Albums" on white, one item an album with its
// picture, name and "N items"; the frame hidden; a tap opens the tablet grid.
TEST_F(PhotoAlbumScreensTest, TheTabletsAlbumGridOpensAnAlbumsGrid) {
  useIdiom(true);
  auto albumGrid = ORVPhotoAlbumCollectionViewController::fromNib();
  albumGrid->setAlbumArray(albums());
  albumGrid->setPhotoCollectionViewDelegate(choice_);
  auto navigation = show(albumGrid);
  EXPECT_EQ(albumGrid->title(), "Albums");
  auto items = albumGrid->collectionView();
  ASSERT_EQ(items->numberOfItemsInSection(0), 2);
  const char* names[] = {"Camera Roll", "Porto"};
  const char* counts[] = {"2 items", "5 items"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(names[i]);
    auto cell = std::dynamic_pointer_cast<ORVPhotoAlbumCollectionViewCell>(
        items->cellForItemAtIndexPath(ui::IndexPath::forItem(i, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "ORVPhotoAlbumCollectionViewCell");
    EXPECT_EQ(cell->nameLabel()->text(), names[i]);
    EXPECT_EQ(cell->photoCountLabel()->text(), counts[i]);
    EXPECT_FALSE(cell->thumbnailImageView()->image().isNull());
    EXPECT_TRUE(cell->borderImageView()->isHidden());
    EXPECT_TRUE(cell->borderImageView()->image().samePixels(
        ui::imageNamed("photoCellSelectionStretchable")));
    EXPECT_EQ(cell->borderImageView()->imageCapInsets(), (ui::EdgeInsets{3, 3, 3, 3}));
  }
  snapshot("album_grid_tablet.png");

  ASSERT_TRUE(ui::testing::selectItem(*items, ui::IndexPath::forItem(1, 0)));
  auto grid = openedGrid(*navigation);
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->nibName(), Grid::kTabletNibName);
  EXPECT_EQ(grid->selectedAlbum()->name(), "Porto");
  EXPECT_EQ(grid->photoCollectionViewDelegate().lock(), choice_);
}

// The photo grid: the offered photos newest first in the idiom's cell kinds;
// a tap chooses a photo (frame, full image and metadata to the delegate), a
// tap on the chosen one takes it back, a tap on another moves the frame.
TEST_F(PhotoAlbumScreensTest, ChoosingAPhotoTogglesItsFrameAndTellsTheDelegate) {
  struct Case {
    const char* name;
    bool tablet;
    std::vector<std::string> kinds;
  };
  const Case cases[] = {
      {"phone",
       false,
       {"ORVPhotoCellSquare", "ORVPhotoCellSquare", "ORVPhotoCellSquare", "ORVPhotoCellSquare"}},
      {"tablet",
       true,
       {"ORVPhotoCellVertical", "ORVPhotoCellHorizontal", "ORVPhotoCellVertical",
        "ORVPhotoCellHorizontal"}},
  };
  // Newest first: se (768 × 1024), bolsa (1024 × 768, with GPS), torre, ribeira.
  const ui::Size fullSizes[] = {{768, 1024}, {1024, 768}, {900, 1200}, {1200, 900}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    useIdiom(c.tablet);
    *choice_ = RecordingPhotoChoice();
    const auto found = albums();
    ASSERT_EQ(found.size(), 2u);
    auto grid = Grid::fromNib();
    grid->setSelectedAlbum(found[1]);
    grid->setPhotoCollectionViewDelegate(choice_);
    auto navigation = show(grid);
    ASSERT_EQ(openedGrid(*navigation), grid);
    auto items = grid->collectionView();
    ASSERT_EQ(items->numberOfItemsInSection(0), 4);
    for (int i = 0; i < 4; ++i) {
      auto cell = photoCell(*grid, i);
      ASSERT_TRUE(cell) << i;
      EXPECT_EQ(cell->reuseIdentifier(), c.kinds[static_cast<std::size_t>(i)]) << i;
      EXPECT_FALSE(cell->photoImageView()->image().isNull()) << i;
      EXPECT_FALSE(frameShows(cell)) << i;
    }

    // Choose bolsa: its full image and its GPS block, unchanged.
    ASSERT_TRUE(ui::testing::selectItem(*items, ui::IndexPath::forItem(1, 0)));
    EXPECT_EQ(choice_->selections, 1);
    EXPECT_TRUE(frameShows(photoCell(*grid, 1)));
    EXPECT_EQ(choice_->lastImage.size(), fullSizes[1]);
    EXPECT_EQ(choice_->metadata, grid->photos()[1]->metadata());
    ASSERT_TRUE(choice_->metadata.contains("{GPS}")) << choice_->metadata.dump();

    // Tapped again: taken back.
    ASSERT_TRUE(ui::testing::selectItem(*items, ui::IndexPath::forItem(1, 0)));
    EXPECT_EQ(choice_->deselections, 1);
    EXPECT_FALSE(frameShows(photoCell(*grid, 1)));
    items->reloadData();
    ui::testing::pump();
    EXPECT_FALSE(frameShows(photoCell(*grid, 1))) << "no frame when the cell is made again";

    // Another photo, then a third: the frame moves.
    ASSERT_TRUE(ui::testing::selectItem(*items, ui::IndexPath::forItem(3, 0)));
    ASSERT_TRUE(ui::testing::selectItem(*items, ui::IndexPath::forItem(0, 0)));
    EXPECT_EQ(choice_->selections, 3);
    EXPECT_EQ(choice_->deselections, 1);
    EXPECT_EQ(choice_->lastImage.size(), fullSizes[0]);
    EXPECT_FALSE(frameShows(photoCell(*grid, 3)));
    EXPECT_TRUE(frameShows(photoCell(*grid, 0)));
    items->reloadData();
    ui::testing::pump();
    EXPECT_TRUE(frameShows(photoCell(*grid, 0))) << "the chosen photo keeps its frame";
    snapshot(std::string("photo_grid_") + c.name + ".png");
    window_.reset();
  }
}

// A cell made from any of the three layouts: plain selected background, the
// stretchable frame with 3-point caps, hidden again (and unselected) on reuse.
TEST_F(PhotoAlbumScreensTest, APhotoCellShowsNoFrameAfterReuse) {
  for (const char* nib :
       {Grid::kSquareCellNibName, Grid::kVerticalCellNibName, Grid::kHorizontalCellNibName}) {
    SCOPED_TRACE(nib);
    auto cell = ui::Nib::loadFirst<ORVPhotoCollectionViewCell>(nib, nullptr);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->photoImageView());
    EXPECT_TRUE(cell->selectedBackgroundView());
    EXPECT_TRUE(cell->borderImageView()->image().samePixels(
        ui::imageNamed("photoCellSelectionStretchable")));
    EXPECT_EQ(cell->borderImageView()->imageCapInsets(), (ui::EdgeInsets{3, 3, 3, 3}));
    cell->setSelected(true);
    cell->addCellSelection();
    EXPECT_FALSE(cell->borderImageView()->isHidden());
    cell->prepareForReuse();
    EXPECT_TRUE(cell->borderImageView()->isHidden());
    EXPECT_FALSE(cell->isSelected());
  }
}

}  // namespace
