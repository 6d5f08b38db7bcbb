#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/net/Http.h"
#include "platform/ui/Types.h"
#include "shell/ui/ORVTableLazyLoadService.h"

namespace net {
class HttpClient;
}
namespace ui {
class URLConnection;
}

// The fetch of one row picture into memory, shared by the downloads of a
// user's picture and of a promotion's picture. Only a 2xx answer whose
// bytes decode as a picture of at most the given pixels reaches
// pictureDidArrive(); an error page, damaged bytes or a transport failure
// are logged and dropped, and no one is told, so a later display of the row
// fetches again.
//
// Started and answered on the main thread (the request itself runs in the
// background).
class ORVPictureDownload : public ORVLazyImageDownload,
                           public std::enable_shared_from_this<ORVPictureDownload> {
 public:
  static constexpr double kTimeoutSeconds = 60;

  ~ORVPictureDownload() override;

  ui::IndexPath indexPathInTableView() const override { return indexPathInTableView_; }
  // Stops the fetch and drops what arrived; no one is told.
  void cancelDownload() override;

  // The fetch's steps: bytes arrive, the fetch fails, or it ends.
  void connectionDidReceiveData(std::string_view data);
  void connectionDidFailWithError(const net::HttpError& error);
  void connectionDidFinishLoading();

  // Whether a fetch is running.
  bool isLoading() const { return imageConnection_ != nullptr; }

 protected:
  // `what` names the picture in the log lines of `logComponent` ("user
  // picture"); `client` null: the process's HTTP client.
  ORVPictureDownload(ui::IndexPath indexPath, std::shared_ptr<net::HttpClient> client,
                     const char* logComponent, const char* what, std::int64_t maxPixels);

  // Starts fetching `address` into an empty buffer (a running fetch is
  // dropped first).
  void startFetch(const std::string& address);
  // Stops the fetch without telling anyone; what arrived is dropped.
  void dropConnection();
  // The bytes of a fetched picture that decodes.
  virtual void pictureDidArrive(std::string bytes) = 0;

  ui::IndexPath indexPathInTableView_;

 private:
  const char* logComponent_;
  const char* what_;
  std::int64_t maxPixels_;
  std::string activeDownload_;
  std::shared_ptr<ui::URLConnection> imageConnection_;
  std::shared_ptr<net::HttpClient> client_;
};
