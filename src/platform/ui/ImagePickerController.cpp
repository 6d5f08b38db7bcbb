/*
 * Runs the picking of one photo as a navigation stack whose root screen depends on the source type
 * and on access to the library. The library screens read albums and thumbnails on a background
 * queue and post the results to the main loop, where their fields are changed. Two handlers, pick
 * and cancel, are passed down from screen to screen and lead back to the picker, which tells its
 * delegate. The camera source has no screens to choose from: it asks the camera once the picker
 * has appeared and reports through the same two methods. The source type must therefore be set
 * before the view loads.
 */
#include "platform/ui/ImagePickerController.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/device/Camera.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewController.h"

namespace ui {

namespace {

constexpr const char* kLog = "imagepicker";
constexpr const char* kPhotoCellIdentifier = "ImagePickerPhotoCell";
constexpr double kGridSpacing = 4;
constexpr double kGridItemSide = 75;

using PickHandler = std::function<void(const Image&)>;
using CancelHandler = std::function<void()>;

// The action holds its own copy of the handler, so the button does not depend on the caller's
// reference staying valid.
void addCancelButton(ViewController& screen, const CancelHandler& cancel) {
  screen.navigationItem()->setRightBarButtonItem(BarButtonItem::withSystemItem(
      BarButtonSystemItem::Cancel, makeAction("cancel:", [cancel](Object*) { cancel(); })));
}

// What the picker shows when the library cannot be read.
class MessageScreen : public ViewController {
 public:
  MessageScreen(std::string message, CancelHandler cancel)
      : message_(std::move(message)), cancel_(std::move(cancel)) {
    setTitle("Photos");
  }

  void viewDidLoad() override {
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::white(1));
    auto label = std::make_shared<Label>(view()->bounds().insetBy(20, 20));
    label->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    label->setText(message_);
    label->setFont(Font::system(17));
    label->setTextColor(Color::rgb(0.4, 0.4, 0.4));
    label->setTextAlignment(TextAlignment::Center);
    label->setNumberOfLines(0);
    view()->addSubview(label);
    addCancelButton(*this, cancel_);
  }

 private:
  std::string message_;
  CancelHandler cancel_;
};

// One square photo of an album's grid.
class PhotoCell : public CollectionViewCell {
 public:
  explicit PhotoCell(const Rect& frame) : CollectionViewCell(frame) {
    imageView_ = std::make_shared<ImageView>(contentView()->bounds());
    imageView_->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    imageView_->setContentMode(ContentMode::ScaleAspectFill);
    imageView_->setClipsToBounds(true);
    imageView_->setBackgroundColor(Color::white(0.9));
    contentView()->addSubview(imageView_);
  }
  ImageView& imageView() { return *imageView_; }
  // A recycled cell drops its former photo here, so it cannot show the wrong picture while the
  // thumbnail for its new position is still being read.
  void prepareForReuse() override {
    CollectionViewCell::prepareForReuse();
    imageView_->setImage({});
  }

 private:
  std::shared_ptr<ImageView> imageView_;
};

// An album's photos as a grid of square thumbnails, read off the main
// thread; a tap picks the photo in full.
class AlbumGridScreen : public CollectionViewController {
 public:
  AlbumGridScreen(std::shared_ptr<device::PhotoAlbumGroup> album, PickHandler pick,
                  CancelHandler cancel)
      : album_(std::move(album)), pick_(std::move(pick)), cancel_(std::move(cancel)) {
    // One null slot per asset is made up front, so thumbnails can be stored by index as they
    // arrive and cells can be built before any has.
    thumbnails_.resize(album_->assets().size());
    setTitle(album_->name());
  }

  void viewDidLoad() override {
    CollectionViewController::viewDidLoad();
    view()->setBackgroundColor(Color::white(1));
    auto& layout = collectionViewLayout();
    layout.setMinimumLineSpacing(kGridSpacing);
    layout.setMinimumInteritemSpacing(kGridSpacing);
    layout.setSectionInset({kGridSpacing, kGridSpacing, kGridSpacing, kGridSpacing});
    layout.setItemSize({kGridItemSide, kGridItemSide});
    collectionView()->registerCellFactoryForReuseIdentifier(
        [](const std::string&) { return std::make_shared<PhotoCell>(Rect(0, 0, 75, 75)); },
        kPhotoCellIdentifier);
    addCancelButton(*this, cancel_);
    loadThumbnails();
  }

  // The column count comes from the width less one spacing, divided by 79, the side plus a
  // spacing. At width 375 that is 371 / 79, so 4 columns; five gaps take 20 and the side is
  // floor(355 / 4) = 88. Rounding down keeps the row, 4 * 88 + 20 = 372, within the width. At
  // least one column is kept, so the division by columns is never by zero.
  void viewWillLayoutSubviews() override {
    CollectionViewController::viewWillLayoutSubviews();
    // As many columns of about 75 points as fit, filling the width.
    const double width = view()->bounds().width;
    const int columns =
        std::max(1, static_cast<int>((width - kGridSpacing) / (kGridItemSide + kGridSpacing)));
    const double side = std::floor((width - kGridSpacing * (columns + 1)) / columns);
    // A view without width yet gives a negative side (0 - 8 = -8), which is skipped. An unchanged
    // side is skipped as well, so a layout pass does not set the same size again.
    if (side > 0 && side != collectionViewLayout().itemSize().width) {
      collectionViewLayout().setItemSize({side, side});
    }
  }

  int collectionViewNumberOfItemsInSection(CollectionView&, int) override {
    return static_cast<int>(album_->assets().size());
  }
  std::shared_ptr<CollectionViewCell> collectionViewCellForItemAtIndexPath(
      CollectionView& collectionView, const IndexPath& indexPath) override {
    auto cell = std::static_pointer_cast<PhotoCell>(
        collectionView.dequeueReusableCellWithReuseIdentifierForIndexPath(kPhotoCellIdentifier,
                                                                          indexPath));
    const auto item = static_cast<std::size_t>(indexPath.item());
    // The slot may still be null here; loadThumbnails reloads the item when its thumbnail arrives,
    // which brings it back through this method.
    if (item < thumbnails_.size()) cell->imageView().setImage(thumbnails_[item]);
    cell->setAccessibilityIdentifier("picker.photo." + std::to_string(item));
    return cell;
  }
  void collectionViewDidSelectItemAtIndexPath(CollectionView& collectionView,
                                              const IndexPath& indexPath) override {
    collectionView.deselectItemAtIndexPathAnimated(indexPath, false);
    const auto item = static_cast<std::size_t>(indexPath.item());
    if (item >= album_->assets().size()) return;
    // The full image is read now, on the calling thread, since the grid holds just thumbnails. If
    // it comes back null, nothing is reported and the grid stays up for another choice.
    const Image image = album_->assets()[item]->fullResolutionImage();
    if (!image) {
      base::logWarning(kLog) << "the photo chosen no longer reads";
      return;
    }
    pick_(image);
  }

  // How many thumbnails have arrived (tests wait for them).
  int thumbnailsLoaded() const { return loaded_; }

 private:
  // Reads the thumbnails in album order on a background queue and posts them one by one, so the
  // grid fills gradually. The task shares ownership of the album but holds the screen weakly:
  // closing the grid does not wait for the reading, and results that arrive afterwards are
  // dropped.
  void loadThumbnails() {
    std::weak_ptr<AlbumGridScreen> weak = self<AlbumGridScreen>();
    base::dispatchGlobal(base::QueuePriority::Default, [weak, album = album_] {
      for (std::size_t i = 0; i < album->assets().size(); ++i) {
        Image thumbnail = album->assets()[i]->squareThumbnail();
        base::RunLoop::main().post([weak, i, thumbnail = std::move(thumbnail)] {
          auto screen = weak.lock();
          if (!screen) return;
          // This runs on the main loop, as the cell building does, so the vector needs no lock.
          // The index is not checked: it relies on the album having as many assets as when the
          // screen was constructed.
          screen->thumbnails_[i] = thumbnail;
          ++screen->loaded_;
          if (screen->isViewLoaded()) {
            screen->collectionView()->reloadItemsAtIndexPaths(
                {IndexPath::forItem(static_cast<int>(i), 0)});
          }
        });
      }
    });
  }

  std::shared_ptr<device::PhotoAlbumGroup> album_;
  PickHandler pick_;
  CancelHandler cancel_;
  // Indexed like the album's assets; an entry is null until its thumbnail arrives.
  std::vector<Image> thumbnails_;
  // Counts arrivals, including thumbnails that came back null, so it reaches the number of assets
  // even when some photos cannot be read.
  int loaded_ = 0;
};

// The library's albums, the camera roll first, each with its newest photo
// and its count; read off the main thread.
class AlbumListScreen : public TableViewController {
 public:
  AlbumListScreen(std::shared_ptr<device::PhotoLibrary> library, PickHandler pick,
                  CancelHandler cancel)
      : library_(std::move(library)), pick_(std::move(pick)), cancel_(std::move(cancel)) {
    setTitle("Albums");
  }

  void viewDidLoad() override {
    TableViewController::viewDidLoad();
    tableView()->setRowHeight(60);
    addCancelButton(*this, cancel_);
    load();
  }

  int tableViewNumberOfRowsInSection(TableView&, int) override {
    return static_cast<int>(albums_.size());
  }
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(
      TableView& tableView, const IndexPath& indexPath) override {
    auto cell = tableView.dequeueReusableCellWithIdentifier("ImagePickerAlbumCell");
    if (!cell) {
      cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "ImagePickerAlbumCell");
    }
    // The row needs no check as long as the table asks within the count given above, which comes
    // from the same vector. That vector is replaced as a whole in load, followed by reloadData.
    const auto& album = albums_[static_cast<std::size_t>(indexPath.row)];
    cell->textLabel()->setText(album.group->name());
    cell->detailTextLabel()->setText(std::to_string(album.group->numberOfAssets()));
    cell->imageView()->setImage(album.poster);
    cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
    cell->setAccessibilityIdentifier("picker.album." + std::to_string(indexPath.row));
    return cell;
  }
  void tableViewDidSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override {
    tableView.deselectRowAtIndexPathAnimated(indexPath, true);
    const auto& album = albums_[static_cast<std::size_t>(indexPath.row)];
    if (auto nav = navigationController()) {
      // The grid gets copies of both handlers, so it reports straight to the picker and not
      // through this list.
      nav->pushViewControllerAnimated(
          std::make_shared<AlbumGridScreen>(album.group, pick_, cancel_), true);
    }
  }

  bool loaded() const { return loaded_; }

 private:
  // The poster is read along with the group in load, so building a cell does no photo reading.
  struct Album {
    std::shared_ptr<device::PhotoAlbumGroup> group;
    Image poster;
  };

  // Builds the complete list on a background queue, then hands it to the main loop in one step, so
  // the table never sees a half-filled list. Saved photos are appended before the other albums,
  // which fixes the row order.
  void load() {
    std::weak_ptr<AlbumListScreen> weak = self<AlbumListScreen>();
    base::dispatchGlobal(base::QueuePriority::Default, [weak, library = library_] {
      auto saved = library->groupsWithType(device::PhotoAlbumType::SavedPhotos);
      auto others = library->groupsWithType(device::PhotoAlbumType::Album);
      std::vector<Album> albums;
      // Both reads must succeed: if either fails the list stays empty, even when the other one
      // delivered albums. The results are dereferenced only after this check.
      const bool ok = saved.ok() && others.ok();
      if (ok) {
        for (const auto* list : {&*saved, &*others}) {
          for (const auto& group : *list) {
            Image poster;
            // The last asset serves as the poster; an empty album keeps a null one, since back()
            // on an empty vector is undefined.
            if (!group->assets().empty()) poster = group->assets().back()->squareThumbnail();
            albums.push_back({group, std::move(poster)});
          }
        }
      }
      // The lambda is mutable so that the captured vector can be moved into the screen; in a const
      // lambda the move would quietly become a copy.
      base::RunLoop::main().post([weak, ok, albums = std::move(albums)]() mutable {
        auto screen = weak.lock();
        if (!screen) return;
        screen->albums_ = std::move(albums);
        screen->loaded_ = true;
        if (!ok) base::logWarning(kLog) << "the photo library cannot be read";
        if (screen->isViewLoaded()) screen->tableView()->reloadData();
      });
    });
  }

  std::shared_ptr<device::PhotoLibrary> library_;
  PickHandler pick_;
  CancelHandler cancel_;
  std::vector<Album> albums_;
  // Means that the read has finished, not that it succeeded: it also turns true when the library
  // could not be read.
  bool loaded_ = false;
};

// The camera roll alone (the saved-photos source): the grid of its photos
// once the library has been read.
class SavedPhotosScreen : public ViewController {
 public:
  SavedPhotosScreen(std::shared_ptr<device::PhotoLibrary> library, PickHandler pick,
                    CancelHandler cancel)
      : library_(std::move(library)), pick_(std::move(pick)), cancel_(std::move(cancel)) {
    setTitle(device::PhotoLibrary::kSavedPhotosAlbumName);
  }

  void viewDidLoad() override {
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::white(1));
    addCancelButton(*this, cancel_);
    std::weak_ptr<SavedPhotosScreen> weak = self<SavedPhotosScreen>();
    library_->enumerateGroupsWithType(device::PhotoAlbumType::SavedPhotos, [weak](auto groups) {
      auto screen = weak.lock();
      if (!screen) return;
      // A failed read and an empty result are treated alike: an album without assets stands in, so
      // the user gets an empty grid with its title and Cancel button.
      auto album = groups.ok() && !groups->empty()
                       ? groups->front()
                       : std::make_shared<device::PhotoAlbumGroup>(
                             device::PhotoLibrary::kSavedPhotosAlbumName,
                             device::PhotoAlbumType::SavedPhotos, std::string(),
                             std::vector<std::shared_ptr<device::PhotoAsset>>{});
      // The grid takes this screen's place in the stack.
      if (auto nav = screen->navigationController()) {
        auto grid = std::make_shared<AlbumGridScreen>(album, screen->pick_, screen->cancel_);
        // Replacing the stack can drop its reference to this screen while the callback still runs;
        // the locked pointer above keeps the screen alive until the end.
        nav->setViewControllers({grid});
      }
    });
  }

 private:
  std::shared_ptr<device::PhotoLibrary> library_;
  PickHandler pick_;
  CancelHandler cancel_;
};

}  // namespace

ImagePickerController::ImagePickerController() = default;
ImagePickerController::~ImagePickerController() = default;

// Permission is not considered for the library sources: they count as available even when access
// is refused, and viewDidLoad then shows a message instead of photos.
bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType source) {
  if (source == ImagePickerSourceType::Camera) {
    auto camera = device::Camera::installed();
    return camera && camera->available();
  }
  return true;
}

void ImagePickerController::viewDidLoad() {
  NavigationController::viewDidLoad();
  if (sourceType_ == ImagePickerSourceType::Camera) {
    // The camera's own screen stands in while the photo is taken.
    auto screen = std::make_shared<ViewController>();
    screen->view()->setBackgroundColor(Color::black());
    setNavigationBarHidden(true);
    setViewControllers({screen});
    return;
  }
  // The picker owns its screens and the screens own these handlers, so a strong capture would form
  // a cycle and the picker would never be freed.
  std::weak_ptr<ImagePickerController> weak = self<ImagePickerController>();
  PickHandler pick = [weak](const Image& image) {
    if (auto picker = weak.lock()) picker->reportPicked(image, nlohmann::json::object());
  };
  CancelHandler cancel = [weak] {
    if (auto picker = weak.lock()) picker->reportCancel();
  };
  auto library = device::PhotoLibrary::installed();
  // A library that is not installed and one without authorization end in the same message screen,
  // whose one way out is Cancel.
  if (!library || library->authorizationStatus() != device::PhotoLibraryAuthorization::Authorized) {
    setViewControllers({std::make_shared<MessageScreen>(
        "This program has no access to your photos.", std::move(cancel))});
    return;
  }
  if (sourceType_ == ImagePickerSourceType::SavedPhotosAlbum) {
    setViewControllers(
        {std::make_shared<SavedPhotosScreen>(library, std::move(pick), std::move(cancel))});
  } else {
    setViewControllers(
        {std::make_shared<AlbumListScreen>(library, std::move(pick), std::move(cancel))});
  }
}

void ImagePickerController::viewDidAppear(bool animated) {
  NavigationController::viewDidAppear(animated);
  // Appearing can happen more than once, for instance after a covering screen goes away. The flag
  // is set before the camera is asked, so a repeated appearance does not start a second capture.
  if (sourceType_ != ImagePickerSourceType::Camera || cameraAsked_) return;
  cameraAsked_ = true;
  auto camera = device::Camera::installed();
  if (!camera) {
    // Without a camera the request ends as a cancel, so the delegate still hears an outcome and is
    // not left waiting behind the black screen.
    reportCancel();
    return;
  }
  std::weak_ptr<ImagePickerController> weak = self<ImagePickerController>();
  // An empty optional means that no photo was taken and is reported as a cancel. The weak capture
  // lets the picker go away while the camera is still busy.
  camera->capturePhoto(cameraDevice_ == ImagePickerCameraDevice::Front,
                       [weak](std::optional<device::CapturedPhoto> photo) {
                         auto picker = weak.lock();
                         if (!picker) return;
                         if (photo) {
                           picker->reportPicked(photo->image, photo->metadata);
                         } else {
                           picker->reportCancel();
                         }
                       });
}

void ImagePickerController::reportPicked(const Image& image, const nlohmann::json& metadata) {
  // The delegate may release the last outside reference to the picker during the call; this one
  // keeps *this valid until the method returns. An expired delegate means the photo is dropped
  // silently. Closing the picker is left to the delegate.
  auto keep = self<ImagePickerController>();
  if (auto delegate = pickerDelegate_.lock()) {
    delegate->imagePickerControllerDidFinishPickingMediaWithInfo(*this, image, metadata);
  }
}

void ImagePickerController::reportCancel() {
  auto keep = self<ImagePickerController>();
  if (auto delegate = pickerDelegate_.lock()) delegate->imagePickerControllerDidCancel(*this);
}

}  // namespace ui
