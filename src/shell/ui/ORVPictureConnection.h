#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace net {
class HttpClient;
struct HttpError;
}  // namespace net
namespace ui {
class URLConnection;
}

// Fetches a row picture from `address` on the main thread's connection
// service: the body of a 2xx answer goes to `received`; a transport failure
// or any other status goes to `failed` (a status as a bad-server error with
// the status). `client` null: the process's HTTP client.
std::shared_ptr<ui::URLConnection> ORVStartPictureConnection(
    const std::string& address, double timeoutSeconds,
    std::function<void(std::string_view body)> received,
    std::function<void(const net::HttpError& error)> failed,
    std::shared_ptr<net::HttpClient> client);
