// The download of a user's picture.
#include "accounts/ORVHubUserImagedownload.h"

#include <optional>
#include <utility>

#include "hub/ORVHubUser.h"
#include "platform/base/Log.h"
#include "platform/gfx/ImageIO.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/URLConnection.h"
#include "shell/ui/ORVPictureConnection.h"

namespace {

constexpr const char* kPictureDownloadLog = "accounts.picture";

std::optional<std::string> addressForSize(const ORVHubUser& user, int size) {
  switch (size) {
    case ORVLazyImageDownloadFactory::kSmallPicture:
      return user.imageURLString();
    case ORVLazyImageDownloadFactory::kLargePicture:
      return user.imageLargeURLString();
    case ORVLazyImageDownloadFactory::kOriginalPicture:
      return user.imageOriginalURLString();
    default:
      return std::nullopt;
  }
}

}  // namespace

ORVHubUserImagedownload::ORVHubUserImagedownload(
    std::shared_ptr<ORVHubUser> user, ui::IndexPath indexPath,
    std::weak_ptr<ORVHubUserImagedownloadDelegate> delegate, int pictureSize,
    std::shared_ptr<net::HttpClient> client)
    : pictureSize_(pictureSize),
      user_(std::move(user)),
      indexPathInTableView_(indexPath),
      delegate_(std::move(delegate)),
      client_(std::move(client)) {}

ORVHubUserImagedownload::~ORVHubUserImagedownload() {
  if (imageConnection_) imageConnection_->cancel();
}

std::shared_ptr<ORVLazyImageDownload> ORVHubUserImagedownload::makeUserImageDownload(
    std::shared_ptr<ORVLazyLoadUser> user, const ui::IndexPath& indexPath,
    std::weak_ptr<ORVLazyImageDownloadDelegate> delegate, int pictureSize) {
  auto hubUser = std::dynamic_pointer_cast<ORVHubUser>(std::move(user));
  if (!hubUser) return nullptr;
  return std::make_shared<ORVHubUserImagedownload>(std::move(hubUser), indexPath,
                                                   std::move(delegate), pictureSize);
}

void ORVHubUserImagedownload::startDownload(int pictureSize) {
  dropConnection();
  pictureSize_ = pictureSize;
  if (!user_) return;
  const std::optional<std::string> address = addressForSize(*user_, pictureSize);
  if (!address || address->empty()) return;
  std::weak_ptr<ORVHubUserImagedownload> weak = weak_from_this();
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

void ORVHubUserImagedownload::cancelDownload() {
  dropConnection();
}

void ORVHubUserImagedownload::dropConnection() {
  if (imageConnection_) imageConnection_->cancel();
  imageConnection_.reset();
  activeDownload_.clear();
}

void ORVHubUserImagedownload::connectionDidReceiveData(std::string_view data) {
  activeDownload_.append(data);
}

void ORVHubUserImagedownload::connectionDidFailWithError(const net::HttpError& error) {
  base::logWarning(kPictureDownloadLog) << "user picture not loaded: " << error.message;
  dropConnection();
}

void ORVHubUserImagedownload::connectionDidFinishLoading() {
  std::string bytes = std::move(activeDownload_);
  dropConnection();
  if (!user_) return;
  // An error page or damaged data must not become the picture: the stale
  // mark would be cleared and the bytes never fetched again.
  if (gfx::decodeImageWithinPixelLimit(bytes, ORVHubUser::kMaxPicturePixels).isNull()) {
    base::logWarning(kPictureDownloadLog)
        << "user picture of " << bytes.size() << " bytes does not decode; not stored";
    return;
  }
  // Fetched data: the record marks nothing changed and is not written for it.
  user_->setPersisted(true);
  // The fetched picture is current even when its bytes equal the held ones
  // (which the setter keeps as they are): the changed mark goes either way,
  // or the row would fetch it again each time it shows.
  switch (pictureSize_) {
    case ORVLazyImageDownloadFactory::kSmallPicture:
      user_->setPicture(std::move(bytes));
      user_->setChangedUserPicture(false);
      break;
    case ORVLazyImageDownloadFactory::kLargePicture:
      user_->setPictureLarge(std::move(bytes));
      user_->setChangedUserLargePicture(false);
      break;
    case ORVLazyImageDownloadFactory::kOriginalPicture:
      user_->setPictureOriginal(std::move(bytes));
      user_->setChangedUserOriginalPicture(false);
      break;
    default:
      break;
  }
  user_->setPersisted(false);
  // The delegate may drop this download (the screen forgets the row's).
  const auto keep = weak_from_this().lock();
  if (const auto delegate = delegate_.lock()) {
    delegate->userImageDidLoad(indexPathInTableView_);
    delegate->userImageLoaded(user_);
  }
}
