#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "platform/net/Http.h"

namespace net {
class HttpClient;
}

namespace ui {

// One request sent in the background, answered on the main thread: the
// view kit's asynchronous URL loading. The request runs on a global queue
// through the HTTP client; its answer (a transport failure included) is
// handed to the completion on the main run loop, unless the connection was
// cancelled before. The completion runs at most once. Main thread, except
// that the client works on its own thread.
class URLConnection {
 public:
  using Completion = std::function<void(const net::HttpResponse& response)>;

  // Starts the request at once; `client` null means the process's client.
  static std::shared_ptr<URLConnection> start(net::HttpRequest request, Completion completion,
                                              std::shared_ptr<net::HttpClient> client = nullptr);
  ~URLConnection();

  // The completion is never called after this (the transfer itself runs to
  // its end on its thread and is dropped).
  void cancel();
  bool isCancelled() const { return cancelled_.load(); }
  bool isFinished() const { return finished_; }

  URLConnection(const URLConnection&) = delete;
  URLConnection& operator=(const URLConnection&) = delete;

 private:
  explicit URLConnection(Completion completion) : completion_(std::move(completion)) {}
  void deliver(const net::HttpResponse& response);

  Completion completion_;
  std::atomic<bool> cancelled_{false};
  bool finished_ = false;
};

}  // namespace ui
