#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/ui/Types.h"
#include "shell/ui/ORVPictureDownload.h"
#include "shell/ui/ORVTableLazyLoadService.h"

class ORVHubUser;

namespace net {
class HttpClient;
}

// Told when a user's picture has arrived: the row it was for, then the user.
using ORVHubUserImagedownloadDelegate = ORVLazyImageDownloadDelegate;

// Fetches one picture of one Hub user (normal, large or original size) from
// the address the Hub gave for it, and puts the bytes into the user record:
// as fetched data, so that the record raises no changed-data mark and is not
// written for it (the bytes reach the row with the user's next store), and
// the size's changed-picture mark is cleared. Then the delegate hears
// userImageDidLoad (the row) and userImageLoaded (the user).
//
// Only a 2xx answer whose bytes decode as a picture of at most
// ORVHubUser::kMaxPicturePixels pixels is taken; an error page, damaged
// bytes or a transport failure store nothing, keep the marks and tell no one.
//
// Started and answered on the main thread (the request itself runs in the
// background).
class ORVHubUserImagedownload final : public ORVPictureDownload {
 public:
  // A download of `user`'s picture of `pictureSize` (0 normal, 1 large,
  // 2 original) for the row `indexPath`, not yet started. `client` null:
  // the process's HTTP client.
  ORVHubUserImagedownload(std::shared_ptr<ORVHubUser> user, ui::IndexPath indexPath,
                          std::weak_ptr<ORVHubUserImagedownloadDelegate> delegate, int pictureSize,
                          std::shared_ptr<net::HttpClient> client = nullptr);

  // What the program installs as the lists' user-picture downloads
  // (ORVLazyImageDownloadFactory::makeUserImageDownload): a download for a
  // Hub user, nothing for any other user.
  static std::shared_ptr<ORVLazyImageDownload> makeUserImageDownload(
      std::shared_ptr<ORVLazyLoadUser> user, const ui::IndexPath& indexPath,
      std::weak_ptr<ORVLazyImageDownloadDelegate> delegate, int pictureSize);

  // Starts fetching the size's picture (a running fetch is dropped first);
  // nothing starts for a size without an address.
  void startDownload(int pictureSize);
  // startDownload() with the size given when made.
  void start() override { startDownload(pictureSize_); }

  int pictureSize() const { return pictureSize_; }
  void setPictureSize(int size) { pictureSize_ = size; }
  const std::shared_ptr<ORVHubUser>& user() const { return user_; }
  void setUser(std::shared_ptr<ORVHubUser> user) { user_ = std::move(user); }
  void setIndexPathInTableView(const ui::IndexPath& indexPath) {
    indexPathInTableView_ = indexPath;
  }
  std::weak_ptr<ORVHubUserImagedownloadDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<ORVHubUserImagedownloadDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

 private:
  void pictureDidArrive(std::string bytes) override;

  int pictureSize_ = 0;
  std::shared_ptr<ORVHubUser> user_;
  std::weak_ptr<ORVHubUserImagedownloadDelegate> delegate_;
};
