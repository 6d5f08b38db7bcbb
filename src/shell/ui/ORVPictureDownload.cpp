/*
 * Fetches one picture into a buffer, checks that it decodes and hands the bytes to the subclass.
 * The connection's success callback runs the receive step and then the finish step, its failure
 * callback the fail step. Success, failure and cancelling all go through dropConnection(), which
 * leaves the object ready for another fetch.
 */
#include "shell/ui/ORVPictureDownload.h"

#include <utility>

#include "platform/base/Log.h"
#include "platform/gfx/ImageIO.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/URLConnection.h"
#include "shell/ui/ORVPictureConnection.h"

ORVPictureDownload::ORVPictureDownload(ui::IndexPath indexPath,
                                       std::shared_ptr<net::HttpClient> client,
                                       const char* logComponent, const char* what,
                                       std::int64_t maxPixels)
    : indexPathInTableView_(indexPath),
      logComponent_(logComponent),
      what_(what),
      maxPixels_(maxPixels),
      client_(std::move(client)) {}

ORVPictureDownload::~ORVPictureDownload() {
  if (imageConnection_) imageConnection_->cancel();
}

void ORVPictureDownload::startFetch(const std::string& address) {
  dropConnection();
  // The callbacks hold the download weakly, so a pending fetch does not keep it alive and an
  // answer that comes after its release is ignored. The object must already be owned by a
  // shared_ptr here; in a constructor the weak pointer would be empty and the answer lost.
  std::weak_ptr<ORVPictureDownload> weak = weak_from_this();
  imageConnection_ = ORVStartPictureConnection(
      address, kTimeoutSeconds,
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

void ORVPictureDownload::cancelDownload() {
  dropConnection();
}

void ORVPictureDownload::dropConnection() {
  if (imageConnection_) imageConnection_->cancel();
  imageConnection_.reset();
  activeDownload_.clear();
}

void ORVPictureDownload::connectionDidReceiveData(std::string_view data) {
  activeDownload_.append(data);
}

void ORVPictureDownload::connectionDidFailWithError(const net::HttpError& error) {
  base::logWarning(logComponent_) << what_ << " not loaded: " << error.message;
  dropConnection();
}

void ORVPictureDownload::connectionDidFinishLoading() {
  // The bytes are moved out first because dropConnection() clears the buffer. The connection is
  // gone before pictureDidArrive() runs, so isLoading() is already false there.
  std::string bytes = std::move(activeDownload_);
  dropConnection();
  // An error page or damaged data must not become the picture: the row
  // would take it as loaded and never fetch it again.
  if (gfx::decodeImageWithinPixelLimit(bytes, maxPixels_).isNull()) {
    base::logWarning(logComponent_)
        << what_ << " of " << bytes.size() << " bytes does not decode; not taken";
    return;
  }
  // The receiver may drop this download (the screen forgets the row's).
  const auto keep = weak_from_this().lock();
  pictureDidArrive(std::move(bytes));
}
