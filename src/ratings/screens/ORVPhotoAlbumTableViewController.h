/*
 * Holds the albums of the phone's list and the delegate for the photo grid that a tap opens. The
 * owner creates the screen with fromNib(), sets both and shows it; the table view then calls the
 * overrides, which read the stored list.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/TableViewController.h"
#include "ratings/ORVPhotoAlbum.h"

class ORVPhotoCollectionViewControllerDelegate;

// The album list on a phone ("Albums"): one row an album with its picture,
// name and number of photos; a tap opens the album's photo grid. Built from
// "ORVPhotoAlbumTableViewController". Main thread.
class ORVPhotoAlbumTableViewController : public ui::TableViewController {
 public:
  // The layout is registered through this constant, so both sides follow a change of the name.
  static constexpr const char* kNibName = "ORVPhotoAlbumTableViewController";
  static constexpr const char* kCellReuseIdentifier = "PhotoAlbumCell";
  // The cell's picture is 49 points high and starts at 5, so 5 + 49 + 5 = 59 leaves equal space
  // above and below it.
  static constexpr double kRowHeight = 59;

  static std::shared_ptr<ORVPhotoAlbumTableViewController> fromNib();
  explicit ORVPhotoAlbumTableViewController(std::string nibName = {});
  ~ORVPhotoAlbumTableViewController() override;

  // Does not reload the table: set the list before the view loads, or reload afterwards. Entries
  // must not be null, as the cells read them directly.
  void setAlbumArray(std::vector<std::shared_ptr<ORVPhotoAlbum>> albums) {
    albumArray_ = std::move(albums);
  }
  const std::vector<std::shared_ptr<ORVPhotoAlbum>>& albumArray() const { return albumArray_; }
  // Read at each tap, so a later change reaches only the photo grids opened after it.
  void setPhotoCollectionViewDelegate(std::weak_ptr<ORVPhotoCollectionViewControllerDelegate> d) {
    photoCollectionViewDelegate_ = std::move(d);
  }

  void viewDidLoad() override;
  int numberOfSectionsInTableView(ui::TableView& tableView) override;
  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;
  // Opens the album's photo grid.
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                        const ui::IndexPath& indexPath) override;

 private:
  std::vector<std::shared_ptr<ORVPhotoAlbum>> albumArray_;
  // Weak, so the list does not extend the life of the screen waiting for the photo.
  std::weak_ptr<ORVPhotoCollectionViewControllerDelegate> photoCollectionViewDelegate_;
};
