#include "ratings/screens/ORVPhotoAlbumTableViewController.h"

// Placeholder: the list lands with the album screens.

std::shared_ptr<ORVPhotoAlbumTableViewController> ORVPhotoAlbumTableViewController::fromNib() {
  return std::make_shared<ORVPhotoAlbumTableViewController>();
}

ORVPhotoAlbumTableViewController::ORVPhotoAlbumTableViewController(std::string nibName)
    : ui::TableViewController(ui::TableViewStyle::Plain, std::move(nibName)) {}
ORVPhotoAlbumTableViewController::~ORVPhotoAlbumTableViewController() = default;
