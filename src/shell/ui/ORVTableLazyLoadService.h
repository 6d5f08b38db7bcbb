#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Types.h"

namespace ui {
class TableView;
}

// What the row-picture service needs of a Hub user: the accounts module's
// user record provides it.
class ORVLazyLoadUser {
 public:
  virtual ~ORVLazyLoadUser() = default;
  // The user has a picture of their own on the Hub and the stored one is
  // missing or out of date.
  virtual bool needUserImageDownload() const = 0;
  // The stored picture (null when there is none).
  virtual ui::Image userImage() const = 0;
  // The default avatar, "avatar_255.png".
  static ui::Image defaultUserImage();
};

// What the service needs of a Hub notification: the notifications module's
// record provides it.
class ORVLazyLoadNotification {
 public:
  static constexpr int kPromotionType = 7;  // the only type with a picture of its own

  virtual ~ORVLazyLoadNotification() = default;
  virtual int type() const = 0;
  virtual std::optional<std::string> pictureURL() const = 0;
  // Whether the picture's bytes are stored.
  virtual bool hasPicture() const = 0;
  // The stored picture as an image.
  virtual ui::Image image() const = 0;
};

// The screen that shows the rows: downloads tell it when a row's picture
// has arrived and been stored. Each operation is optional. Main thread.
class ORVLazyImageDownloadDelegate {
 public:
  virtual ~ORVLazyImageDownloadDelegate() = default;
  virtual void userImageDidLoad(const ui::IndexPath& indexPath) { (void)indexPath; }
  virtual void userImageLoaded(const std::shared_ptr<ORVLazyLoadUser>& user) { (void)user; }
  virtual void imageDidLoad(const ui::IndexPath& indexPath) { (void)indexPath; }
};

// One picture download for a row (a user's or a notification's picture).
// A failed download is dropped silently. Main thread.
class ORVLazyImageDownload {
 public:
  virtual ~ORVLazyImageDownload() = default;
  virtual ui::IndexPath indexPathInTableView() const = 0;
  // Starts the request: a user's picture at the size given when made, or
  // the notification's picture.
  virtual void start() = 0;
  virtual void cancelDownload() = 0;
};

// Makes the downloads (not yet started); the accounts and notifications
// modules install it with ORVTableLazyLoadService::setDownloadFactory().
class ORVLazyImageDownloadFactory {
 public:
  // Picture sizes of the Hub.
  static constexpr int kSmallPicture = 0;
  static constexpr int kLargePicture = 1;
  static constexpr int kOriginalPicture = 2;

  virtual ~ORVLazyImageDownloadFactory() = default;
  virtual std::shared_ptr<ORVLazyImageDownload> makeUserImageDownload(
      std::shared_ptr<ORVLazyLoadUser> user, const ui::IndexPath& indexPath,
      std::weak_ptr<ORVLazyImageDownloadDelegate> delegate, int pictureSize) = 0;
  virtual std::shared_ptr<ORVLazyImageDownload> makeNotificationImageDownload(
      std::shared_ptr<ORVLazyLoadNotification> notification, const ui::IndexPath& indexPath,
      std::weak_ptr<ORVLazyImageDownloadDelegate> delegate) = 0;
};

// Gives each row of a list of Hub users or notifications its picture at
// once: the stored one, or a default while the real one downloads. Downloads
// start only while the table is at rest (neither dragged nor decelerating),
// so that scrolling stays smooth; at most one runs per row. The screen, told
// by the download, shows the stored picture and removes the row's entry from
// imageDownloadsInProgress(). Main thread.
class ORVTableLazyLoadService : public std::enable_shared_from_this<ORVTableLazyLoadService> {
 public:
  using Downloads = std::map<ui::IndexPath, std::shared_ptr<ORVLazyImageDownload>>;

  // A service for the table (may be null: downloads always start).
  ORVTableLazyLoadService(std::weak_ptr<ui::TableView> tableView,
                          std::weak_ptr<ORVLazyImageDownloadDelegate> delegate);
  static std::shared_ptr<ORVTableLazyLoadService> initService(
      std::weak_ptr<ui::TableView> tableView, std::weak_ptr<ORVLazyImageDownloadDelegate> delegate);
  // The same, with user pictures starting also while the table moves.
  static std::shared_ptr<ORVTableLazyLoadService> initServiceWithoutScrolling(
      std::weak_ptr<ui::TableView> tableView, std::weak_ptr<ORVLazyImageDownloadDelegate> delegate);
  // Without a table.
  static std::shared_ptr<ORVTableLazyLoadService> initWithDelegate(
      std::weak_ptr<ORVLazyImageDownloadDelegate> delegate);

  // The user's stored picture when current; else the default avatar, and the
  // download starts when allowed (see above).
  ui::Image userImageIndexPath(const std::shared_ptr<ORVLazyLoadUser>& user,
                               const ui::IndexPath& indexPath);
  // A promotion's own picture when stored; else "notification_list", and a
  // promotion's picture download starts while the table is at rest.
  ui::Image notificationImageIndexPath(const std::shared_ptr<ORVLazyLoadNotification>& notification,
                                       const ui::IndexPath& indexPath);
  // Starts the row's user-picture download (small size) unless one is
  // recorded; created and recorded in a task queued to the main run loop.
  void startIconDownloadForIndexPath(const std::shared_ptr<ORVLazyLoadUser>& user,
                                     const ui::IndexPath& indexPath);
  // Starts the row's notification-picture download at once unless one is
  // recorded.
  void startNotificationDownloadForIndexPath(
      const std::shared_ptr<ORVLazyLoadNotification>& notification, const ui::IndexPath& indexPath);

  Downloads& imageDownloadsInProgress() { return imageDownloadsInProgress_; }
  // Cancels every download and forgets it, so that its row starts again
  // when asked.
  void didReceiveMemoryWarning();

  std::weak_ptr<ui::TableView> tableView() const { return tableView_; }
  void setTableView(std::weak_ptr<ui::TableView> tableView) { tableView_ = std::move(tableView); }
  std::weak_ptr<ORVLazyImageDownloadDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<ORVLazyImageDownloadDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  bool doNotCheckScrolling() const { return doNotCheckScrolling_; }

  // Installed once at start-up; without a factory no download starts.
  static void setDownloadFactory(std::shared_ptr<ORVLazyImageDownloadFactory> factory);
  // The factory installed (null: none), for downloads outside a list.
  static std::shared_ptr<ORVLazyImageDownloadFactory> downloadFactory();

 private:
  bool tableIsAtRest() const;

  std::weak_ptr<ui::TableView> tableView_;
  bool hasTable_ = false;
  std::weak_ptr<ORVLazyImageDownloadDelegate> delegate_;
  Downloads imageDownloadsInProgress_;
  bool doNotCheckScrolling_ = false;
};
