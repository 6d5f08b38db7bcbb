/*
 * Opens the photo uploader from a place's screen and works it as a user would: it lists the
 * albums, picks a photo if asked, stores it if asked, and writes the picture. The albums, photos
 * and the stored picture arrive through worker queues, so each step polls with those queues
 * drained until its result shows or time runs out. The steps build on each other: a photo must be
 * chosen before Use is pressed, and the place's photos are counted before the press to notice the
 * new one.
 */
#include "orvane-screen/UploaderScreen.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "hub/ORVHubPOIImage.h"
#include "hub/ORVImageSingleton.h"
#include "orvane-screen/PlaceScreen.h"
#include "placedetail/ORVMapEntryViewController.h"
#include "places/ORVGenericMapObject.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/SerialQueue.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/ImageIO.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "ratings/ORVPhotoAlbum.h"
#include "ratings/screens/ORVPhotoAlbumCollectionViewController.h"
#include "ratings/screens/ORVPhotoAlbumTableViewController.h"
#include "ratings/screens/ORVPhotoCollectionViewController.h"
#include "ratings/screens/ORVPhotoUploadViewController.h"

namespace orvscreen {

namespace {

// How long the albums and an album's photos may take to read.
constexpr double kReadTimeoutSeconds = 30;
// How long the map under the screens may take to draw; the tool ends only
// once no tile is being drawn.
constexpr double kUploaderTilesTimeoutSeconds = 60;

// Runs the main loop for `seconds` (the preview fades in after 0.1 s).
void uploaderPumpFor(double seconds) {
  const double end = base::clock().now() + seconds;
  // The limit is a second longer than the wait, so normally the clock ends the loop and not the
  // limit.
  ui::testing::pumpUntil([end] { return base::clock().now() >= end; }, seconds + 1);
  // Worker tasks are finished first and the main queue pumped after, as those tasks may post their
  // results to it.
  base::drainGlobalQueues();
  ui::testing::pump();
}

// The uploader presented over the place screen, if any: by the screen's
// top container (the window's root on a phone, the popover's navigation on a
// tablet).
std::shared_ptr<ORVPhotoUploadViewController> shownUploader(ui::ViewController& screen) {
  // Climbs to the outermost parent before looking for presented screens, because the place screen
  // may sit inside containers.
  ui::ViewController* top = &screen;
  while (top->parentViewController()) top = top->parentViewController();
  for (auto vc = top->presentedViewController(); vc; vc = vc->presentedViewController()) {
    const auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(vc);
    // Presented screens that are not navigation controllers, or are empty ones, are passed over.
    // The uploader is recognised as the first screen of its stack, whatever lies above it.
    if (!navigation || navigation->viewControllers().empty()) continue;
    if (auto uploader = std::dynamic_pointer_cast<ORVPhotoUploadViewController>(
            navigation->viewControllers()[0])) {
      return uploader;
    }
  }
  return nullptr;
}

std::shared_ptr<ORVPhotoCollectionViewController> openGrid(ORVPhotoUploadViewController& uploader) {
  const auto navigation = uploader.photoAlbumNavigationController();
  // Null when the album list, and not an album's grid, is on top; callers use this to tell the two
  // apart.
  return navigation ? std::dynamic_pointer_cast<ORVPhotoCollectionViewController>(
                          navigation->topViewController())
                    : nullptr;
}

// Opens the album's grid as the user does: Back to the album list, a tap on
// the album.
std::shared_ptr<ORVPhotoCollectionViewController> openAlbum(ORVPhotoUploadViewController& uploader,
                                                            const std::string& album) {
  // A grid that already shows the wanted album is used as it is, without going back and tapping.
  if (auto grid = openGrid(uploader);
      grid && grid->selectedAlbum() && grid->selectedAlbum()->name() == album) {
    return grid;
  }
  const auto& albums = uploader.albumArray();
  int index = -1;
  for (std::size_t i = 0; i < albums.size(); ++i) {
    // The search does not stop at a match, so of several albums with the same name the last one
    // counts.
    if (albums[i] && albums[i]->name() == album) index = static_cast<int>(i);
  }
  if (index < 0) return nullptr;
  const auto navigation = uploader.photoAlbumNavigationController();
  // The list can be tapped only when it is on top, so a grid that is open is popped first.
  navigation->popToRootViewControllerAnimated(false);
  ui::testing::pump();
  const auto root = navigation->topViewController();
  // The album list is either a table or a collection. Both have the albums in section 0 in the
  // order of albumArray(), so the same index serves for both.
  if (const auto list = std::dynamic_pointer_cast<ORVPhotoAlbumTableViewController>(root)) {
    ui::testing::selectRow(*list->tableView(), {0, index});
  } else if (const auto grid =
                 std::dynamic_pointer_cast<ORVPhotoAlbumCollectionViewController>(root)) {
    grid->collectionView()->userSelectItemAtIndexPath({0, index});
  }
  uploaderPumpFor(0.5);
  // Null again if the tap did not bring up a grid.
  return openGrid(uploader);
}

}  // namespace

int runUploaderScreen(const base::CommandLine& args, const std::string& out) {
  std::optional<std::pair<std::string, std::string>> pick;
  if (const auto text = args.value("pick")) {
    // Split at the last slash, so an album name may contain slashes: "Trips/North/a.jpg" is album
    // "Trips/North" and file "a.jpg". "a.jpg", "/a.jpg" and "Trips/" are refused, as one part
    // would be missing.
    const auto slash = text->rfind('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == text->size()) {
      std::fprintf(stderr, "orvane-screen: --pick takes ALBUM/FILE, not %s\n", text->c_str());
      return 2;
    }
    pick = std::make_pair(text->substr(0, slash), text->substr(slash + 1));
  }
  const bool use = args.has("use");
  // Found out before the place screen is opened, like the other argument errors.
  if (use && !pick) {
    std::fprintf(stderr, "orvane-screen: --use needs a photo: --pick ALBUM/FILE\n");
    return 2;
  }
  // Both numbers are read without a test, so the caller must have checked that --map and --id are
  // given.
  return orvtools::withPlaceScreen(
      *args.wholeNumber("map"), *args.wholeNumber("id"),
      [&](ORVMapEntryViewController& screen, ui::Window& window,
          const std::shared_ptr<ORVGenericMapObject>& place) {
        std::printf("place %s\n", place->nameLocalized().value_or("").c_str());
        screen.imageUploadButtonPressed(nullptr);
        std::shared_ptr<ORVPhotoUploadViewController> uploader;
        ui::testing::pumpUntil(
            [&] {
              base::drainGlobalQueues();
              // The found uploader is kept in the outer variable, which still reads null after a
              // timeout.
              uploader = shownUploader(screen);
              return uploader != nullptr;
            },
            kReadTimeoutSeconds);
        if (!uploader) {
          std::fprintf(stderr, "orvane-screen: the uploader did not open\n");
          return 1;
        }
        uploaderPumpFor(0.3);
        std::printf("albums:");
        if (uploader->albumArray().empty()) std::printf(" none");
        std::printf("\n");
        for (const auto& album : uploader->albumArray()) {
          std::printf("  %s: %lld\n", album->name().c_str(),
                      static_cast<long long>(album->numberOfPhotos()));
        }
        if (const auto grid = openGrid(*uploader)) {
          std::printf("opened: %s\n", grid->selectedAlbum()->name().c_str());
        } else {
          std::printf("opened: the album list\n");
        }
        if (pick) {
          const auto grid = openAlbum(*uploader, pick->first);
          // Reached both when no album has the name and when its grid did not open.
          if (!grid) {
            std::fprintf(stderr, "orvane-screen: no album %s\n", pick->first.c_str());
            return 1;
          }
          // The grid may open before its photos are read. An album without photos uses up the
          // whole wait and then ends in the "offers no photo" error.
          ui::testing::pumpUntil(
              [&] {
                base::drainGlobalQueues();
                return !grid->photos().empty();
              },
              kReadTimeoutSeconds);
          int item = -1;
          const auto& photos = grid->photos();
          for (std::size_t i = 0; i < photos.size(); ++i) {
            // Only the last part of the path is compared, so the folder in which the photo lies
            // does not matter.
            if (std::filesystem::path(photos[i]->path()).filename() == pick->second) {
              item = static_cast<int>(i);
            }
          }
          if (item < 0) {
            std::fprintf(stderr, "orvane-screen: album %s offers no photo %s\n",
                         pick->first.c_str(), pick->second.c_str());
            return 1;
          }
          grid->collectionView()->userSelectItemAtIndexPath({0, item});
          // Long enough for the preview, which fades in after the tap; its being visible is the
          // proof that the photo was chosen.
          uploaderPumpFor(0.6);
          const auto preview = uploader->photoScrollView();
          if (!preview || preview->isHidden()) {
            std::fprintf(stderr, "orvane-screen: the photo was not chosen\n");
            return 1;
          }
          const auto size = uploader->selectedPhoto().size();
          const auto insets = preview->contentInset();
          std::printf("chosen: %s/%s %.0f x %.0f\n", pick->first.c_str(), pick->second.c_str(),
                      size.width, size.height);
          std::printf(
              "preview: height %.0f, zoom %.4f (at most %.4f), insets %.1f %.1f %.1f %.1f\n",
              preview->frame().height, preview->zoomScale(), preview->maximumZoomScale(),
              insets.top, insets.left, insets.bottom, insets.right);
        }
        if (use) {
          // Taken before the button is pressed. Storing is recognised by the count growing: with
          // two photos before, the wait ends at three.
          const auto before =
              ORVImageSingleton::sharedInstance()->imagesForMapObject(*place).size();
          const auto button = uploader->navigationItem()->rightBarButtonItem();
          if (!button) {
            std::fprintf(stderr, "orvane-screen: no Use button\n");
            return 1;
          }
          // Sends the button's own action with the button as sender, as a tap would.
          button->action().send(button.get());
          bool stored = false;
          ui::testing::pumpUntil(
              [&] {
                base::drainGlobalQueues();
                stored =
                    ORVImageSingleton::sharedInstance()->imagesForMapObject(*place).size() > before;
                return stored;
              },
              kReadTimeoutSeconds);
          // Gives the uploader time to close, since its state is printed below.
          uploaderPumpFor(0.5);
          if (!stored) {
            std::fprintf(stderr, "orvane-screen: the photo was not stored\n");
            return 1;
          }
          // Read again to include the new photo. The count has grown, so the list has at least one
          // entry and front() is valid.
          const auto photos = ORVImageSingleton::sharedInstance()->imagesForMapObject(*place);
          // The own photos come first, the newest first.
          const auto& photo = photos.front();
          const std::string name = photo->fileName().value_or("");
          const auto bytes =
              base::files::readFile(ORVHubPOIImage::getLargeImagePath() + "/" + name);
          // The stored file is read back and decoded to print its real size. If it cannot be read
          // or decoded, only the name is printed.
          const gfx::Image large = bytes ? gfx::decodeImage(*bytes) : gfx::Image();
          std::printf("stored: %s", name.c_str());
          if (!large.isNull()) std::printf(" %d x %d", large.width(), large.height());
          std::printf(" (%zu photos of the place)\n", photos.size());
          std::printf("uploader: %s\n", shownUploader(screen) ? "open" : "closed");
        }
        // The picture is written even when the tiles are not finished in time, but the exit code
        // is then 1.
        const bool drawn = ui::testing::waitForTiles(window, kUploaderTilesTimeoutSeconds);
        if (!window.writeSnapshot(out)) {
          std::fprintf(stderr, "orvane-screen: cannot write %s\n", out.c_str());
          return 1;
        }
        std::printf("written %s\n", out.c_str());
        return drawn ? 0 : 1;
      });
}

}  // namespace orvscreen
