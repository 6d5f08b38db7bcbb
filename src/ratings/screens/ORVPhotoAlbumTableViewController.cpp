/*
 * Fills the phone's album list from a stored list of albums and opens the tapped one. The table
 * view asks for the row count, then for a cell and height for a row, and reports taps; the row
 * number is the position in the list throughout. A tap creates the photo grid, gives it the album
 * and the photo delegate, and pushes it. This screen does not call the delegate itself.
 */
#include "ratings/screens/ORVPhotoAlbumTableViewController.h"

#include <string>
#include <utility>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "ratings/screens/ORVPhotoAlbumTableViewCell.h"
#include "ratings/screens/ORVPhotoCollectionViewController.h"

std::shared_ptr<ORVPhotoAlbumTableViewController> ORVPhotoAlbumTableViewController::fromNib() {
  return std::make_shared<ORVPhotoAlbumTableViewController>(kNibName);
}

ORVPhotoAlbumTableViewController::ORVPhotoAlbumTableViewController(std::string nibName)
    : ui::TableViewController(ui::TableViewStyle::Plain, std::move(nibName)) {}
ORVPhotoAlbumTableViewController::~ORVPhotoAlbumTableViewController() = default;

void ORVPhotoAlbumTableViewController::viewDidLoad() {
  ui::TableViewController::viewDidLoad();
  setTitle("Albums");
}

int ORVPhotoAlbumTableViewController::numberOfSectionsInTableView(ui::TableView&) {
  return 1;
}

int ORVPhotoAlbumTableViewController::tableViewNumberOfRowsInSection(ui::TableView&, int) {
  return static_cast<int>(albumArray_.size());
}

std::shared_ptr<ui::TableViewCell> ORVPhotoAlbumTableViewController::tableViewCellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  // A new cell for every row: the list is short and shown once.
  auto cell = std::make_shared<ORVPhotoAlbumTableViewCell>(ui::TableViewCellStyle::Subtitle,
                                                           kCellReuseIdentifier);
  // A row outside the list gets an empty cell rather than null, without text, picture or arrow.
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(albumArray_.size())) return cell;
  const auto& album = albumArray_[static_cast<std::size_t>(indexPath.row)];
  cell->textLabel()->setText(album->name());
  // Just the number here, while the tablet's grid adds the word for items.
  cell->detailTextLabel()->setText(std::to_string(album->numberOfPhotos()));
  cell->imageView()->setImage(album->thumbnailImage());
  cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
  // Counted from 0 and the same pattern as in the tablet's grid, so the first album is
  // "photoAlbums.album.0" on both.
  cell->setAccessibilityIdentifier("photoAlbums.album." + std::to_string(indexPath.row));
  return cell;
}

std::optional<double> ORVPhotoAlbumTableViewController::tableViewHeightForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath&) {
  // The same constant as the row height set by the layout, so the two cannot drift apart.
  return kRowHeight;
}

void ORVPhotoAlbumTableViewController::tableViewDidSelectRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  // The cast to int keeps the comparison signed; with an unsigned size a negative row would turn
  // into a huge number.
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(albumArray_.size())) return;
  // Picks the phone or tablet layout by the device, where the tablet's album grid names the tablet
  // layout itself.
  auto grid = ORVPhotoCollectionViewController::fromNib();
  // Album and delegate go in before the push, since loading the view already starts the import for
  // the album.
  grid->setSelectedAlbum(albumArray_[static_cast<std::size_t>(indexPath.row)]);
  grid->setPhotoCollectionViewDelegate(photoCollectionViewDelegate_);
  // Outside a navigation controller the tap has no visible effect and the grid is released.
  if (auto* navigation = navigationController()) navigation->pushViewControllerAnimated(grid, true);
}
