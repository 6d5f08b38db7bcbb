#pragma once

#include <memory>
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
  static std::shared_ptr<ORVPhotoAlbumTableViewController> fromNib();
  explicit ORVPhotoAlbumTableViewController(std::string nibName = {});
  ~ORVPhotoAlbumTableViewController() override;

  void setAlbumArray(std::vector<std::shared_ptr<ORVPhotoAlbum>> albums) {
    albumArray_ = std::move(albums);
  }
  const std::vector<std::shared_ptr<ORVPhotoAlbum>>& albumArray() const { return albumArray_; }
  void setPhotoCollectionViewDelegate(std::weak_ptr<ORVPhotoCollectionViewControllerDelegate> d) {
    photoCollectionViewDelegate_ = std::move(d);
  }

 private:
  std::vector<std::shared_ptr<ORVPhotoAlbum>> albumArray_;
  std::weak_ptr<ORVPhotoCollectionViewControllerDelegate> photoCollectionViewDelegate_;
};
