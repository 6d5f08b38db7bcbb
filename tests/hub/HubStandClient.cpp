/*
 * Turns one HTTP exchange into a StandReply over a client made anew for each call, so no
 * connection carries over between requests.
 */
#include "hub/HubStandClient.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include "platform/base/Json.h"

namespace standclient {

StandReply sendToStand(int port, const std::string& method, const std::string& target,
                       const std::string& body, const std::string& type) {
  httplib::Client client("127.0.0.1", port);
  // A slow answer has 30 seconds to come before it counts as none.
  client.set_read_timeout(30, 0);
  const httplib::Result result =
      method == "GET" ? client.Get(target.c_str()) : client.Post(target.c_str(), body, type);
  StandReply reply;
  if (!result) {
    ADD_FAILURE() << method << " " << target << ": no answer";
    return reply;
  }
  reply.status = result->status;
  reply.raw = result->body;
  reply.contentType = result->get_header_value("Content-Type");
  reply.body = base::parseJson(result->body).value_or(nlohmann::json());
  return reply;
}

}  // namespace standclient
