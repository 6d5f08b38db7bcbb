#include "social/notifications/ORVHubNotificationImageDownload.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "hub/ORVHubNotification.h"
#include "platform/base/Log.h"
#include "platform/gfx/ImageIO.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/URLConnection.h"
#include "shell/ui/ORVPictureConnection.h"

namespace {

constexpr const char* kNotificationPictureLog = "social.notifications";
// The Hub's promotion pictures are of screen size.
constexpr std::int64_t kMaxNotificationPicturePixels = 4096LL * 4096LL;

}  // namespace

ORVHubNotificationImageDownload::ORVHubNotificationImageDownload(
    std::shared_ptr<ORVHubNotification> notification, ui::IndexPath indexPath,
    std::weak_ptr<ORVLazyImageDownloadDelegate> delegate, std::shared_ptr<net::HttpClient> client)
    : notification_(std::move(notification)),
      indexPathInTableView_(indexPath),
      delegate_(std::move(delegate)),
      client_(std::move(client)) {}

ORVHubNotificationImageDownload::~ORVHubNotificationImageDownload() {
  if (imageConnection_) imageConnection_->cancel();
}

std::shared_ptr<ORVLazyImageDownload>
ORVHubNotificationImageDownload::makeNotificationImageDownload(
    std::shared_ptr<ORVLazyLoadNotification> notification, const ui::IndexPath& indexPath,
    std::weak_ptr<ORVLazyImageDownloadDelegate> delegate) {
  auto hubNotification = std::dynamic_pointer_cast<ORVHubNotification>(std::move(notification));
  if (!hubNotification) return nullptr;
  const std::optional<std::string> address = hubNotification->pictureURL();
  if (!address || address->empty()) return nullptr;
  return std::make_shared<ORVHubNotificationImageDownload>(std::move(hubNotification), indexPath,
                                                           std::move(delegate));
}

void ORVHubNotificationImageDownload::startNotificationDownload() {
  dropConnection();
  if (!notification_) return;
  const std::optional<std::string> address = notification_->pictureURL();
  if (!address || address->empty()) return;
  std::weak_ptr<ORVHubNotificationImageDownload> weak = weak_from_this();
  imageConnection_ = ORVStartPictureConnection(
      *address, kTimeoutSeconds,
      [weak](std::string_view body) {
        if (const auto download = weak.lock()) {
          download->connectionDidReceiveData(body);
          download->connectionDidFinishLoading();
        }
      },
      [weak](const net::HttpError& error) {
        if (const auto download = weak.lock()) download->connectionDidFailWithError(error);
      },
      client_);
}

void ORVHubNotificationImageDownload::cancelDownload() {
  dropConnection();
}

void ORVHubNotificationImageDownload::dropConnection() {
  if (imageConnection_) imageConnection_->cancel();
  imageConnection_.reset();
  activeDownload_.clear();
}

void ORVHubNotificationImageDownload::connectionDidReceiveData(std::string_view data) {
  activeDownload_.append(data);
}

void ORVHubNotificationImageDownload::connectionDidFailWithError(const net::HttpError& error) {
  base::logWarning(kNotificationPictureLog) << "promotion picture not loaded: " << error.message;
  dropConnection();
}

void ORVHubNotificationImageDownload::connectionDidFinishLoading() {
  std::string bytes = std::move(activeDownload_);
  dropConnection();
  if (!notification_) return;
  // An error page or damaged data must not become the picture: the row
  // would show nothing and never load it again.
  if (gfx::decodeImageWithinPixelLimit(bytes, kMaxNotificationPicturePixels).isNull()) {
    base::logWarning(kNotificationPictureLog)
        << "promotion picture of " << bytes.size() << " bytes does not decode; not taken";
    return;
  }
  // In memory only: the row is written with it the next time it is stored.
  notification_->setPicture(std::move(bytes));
  // The delegate may drop this download (the screen forgets the row's).
  const auto keep = weak_from_this().lock();
  if (const auto delegate = delegate_.lock()) delegate->imageDidLoad(indexPathInTableView_);
}
