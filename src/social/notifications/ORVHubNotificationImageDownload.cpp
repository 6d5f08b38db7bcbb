/*
 * Loads a notification's picture for a row of the list. The factory method rejects records without
 * a picture address, startNotificationDownload hands the address to the base class's fetch, and
 * pictureDidArrive stores the bytes and tells the delegate which row to update.
 */
#include "social/notifications/ORVHubNotificationImageDownload.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "hub/ORVHubNotification.h"
#include "platform/net/HttpClient.h"

namespace {

constexpr const char* kNotificationPictureLog = "social.notifications";
// The Hub's promotion pictures are of screen size.
constexpr std::int64_t kMaxNotificationPicturePixels = 4096LL * 4096LL;

}  // namespace

ORVHubNotificationImageDownload::ORVHubNotificationImageDownload(
    std::shared_ptr<ORVHubNotification> notification, ui::IndexPath indexPath,
    std::weak_ptr<ORVLazyImageDownloadDelegate> delegate, std::shared_ptr<net::HttpClient> client)
    : ORVPictureDownload(indexPath, std::move(client), kNotificationPictureLog, "promotion picture",
                         kMaxNotificationPicturePixels),
      notification_(std::move(notification)),
      delegate_(std::move(delegate)) {}

std::shared_ptr<ORVLazyImageDownload>
ORVHubNotificationImageDownload::makeNotificationImageDownload(
    std::shared_ptr<ORVLazyLoadNotification> notification, const ui::IndexPath& indexPath,
    std::weak_ptr<ORVLazyImageDownloadDelegate> delegate) {
  auto hubNotification = std::dynamic_pointer_cast<ORVHubNotification>(std::move(notification));
  // The cast gives null for another kind of notification, and also for a null argument.
  if (!hubNotification) return nullptr;
  const std::optional<std::string> address = hubNotification->pictureURL();
  if (!address || address->empty()) return nullptr;
  return std::make_shared<ORVHubNotificationImageDownload>(std::move(hubNotification), indexPath,
                                                           std::move(delegate));
}

void ORVHubNotificationImageDownload::startNotificationDownload() {
  // Dropped even when no new load follows, so that after setNotification the old picture does not
  // land in the new record.
  dropConnection();
  if (!notification_) return;
  const std::optional<std::string> address = notification_->pictureURL();
  if (!address || address->empty()) return;
  startFetch(*address);
}

void ORVHubNotificationImageDownload::pictureDidArrive(std::string bytes) {
  if (!notification_) return;
  // In memory only: the row is written with it the next time it is stored.
  notification_->setPicture(std::move(bytes));
  // The picture is stored first, so the delegate finds it when told. The delegate is held weakly:
  // if it is gone, the record still keeps the bytes.
  if (const auto delegate = delegate_.lock()) delegate->imageDidLoad(indexPathInTableView_);
}
