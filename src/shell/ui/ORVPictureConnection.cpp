/*
 * Turns one HTTP GET into a single call of either callback, by sorting the response into transport
 * error, refused status or body.
 */
#include "shell/ui/ORVPictureConnection.h"

#include <utility>

#include "platform/net/Http.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/URLConnection.h"

std::shared_ptr<ui::URLConnection> ORVStartPictureConnection(
    const std::string& address, double timeoutSeconds,
    std::function<void(std::string_view body)> received,
    std::function<void(const net::HttpError& error)> failed,
    std::shared_ptr<net::HttpClient> client) {
  return ui::URLConnection::start(
      net::HttpRequest::get(address, timeoutSeconds),
      [received = std::move(received),
       failed = std::move(failed)](const net::HttpResponse& response) {
        // The transport error is tested first because it carries its own cause; an answered
        // request with status 404 passes this test and is refused by the next one.
        if (response.error) {
          failed(*response.error);
        } else if (!response.ok()) {
          failed({net::ErrorCode::BadServerResponse,
                  "HTTP status " + std::to_string(response.status), response.status});
        } else {
          received(response.body);
        }
      },
      std::move(client));
}
