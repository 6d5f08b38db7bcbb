/*
 * Sends one HTTP request from a global queue and brings the answer back to the main run loop,
 * where it is given to the completion. The queued closures hold the connection, so it lives until
 * then even if the caller drops its pointer. Cancellation is checked twice, before the send and
 * again at delivery.
 */
#include "platform/ui/URLConnection.h"

#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/net/HttpClient.h"

namespace ui {

std::shared_ptr<URLConnection> URLConnection::start(net::HttpRequest request, Completion completion,
                                                    std::shared_ptr<net::HttpClient> client) {
  std::shared_ptr<URLConnection> connection(new URLConnection(std::move(completion)));
  if (!client) client = net::sharedHttpClient();
  base::dispatchGlobal(
      base::QueuePriority::Default, [connection, client, request = std::move(request)] {
        if (connection->isCancelled()) return;
        net::HttpResponse response = client->send(request);
        base::RunLoop::main().post(
            [connection, response = std::move(response)] { connection->deliver(response); });
      });
  return connection;
}

URLConnection::~URLConnection() = default;

void URLConnection::cancel() {
  cancelled_.store(true);
  // Frees whatever the completion captured now rather than when the transfer ends.
  completion_ = nullptr;
}

void URLConnection::deliver(const net::HttpResponse& response) {
  if (isCancelled() || finished_) return;
  finished_ = true;
  // Moved out first: the completion may drop the last other reference.
  Completion completion = std::move(completion_);
  completion_ = nullptr;
  if (completion) completion(response);
}

}  // namespace ui
