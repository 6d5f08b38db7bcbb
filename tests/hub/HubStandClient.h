#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace standclient {

// The stand-in's answer: its HTTP status, its body as sent and its content
// type, and that body read as JSON (null when it is none).
struct StandReply {
  int status = 0;
  std::string raw;
  std::string contentType;
  nlohmann::json body;
  // The envelope's "return".
  const nlohmann::json& payload() const { return body.at("return"); }
  bool ok() const { return status == 200 && body.value("success", false); }
  std::int64_t code() const { return body.value("errorCode", std::int64_t{0}); }
};

// Sends one GET (the body is then unused) or POST of `body` with the content
// type `type` to the stand-in on 127.0.0.1:`port`; a request that gets no
// answer fails the running test and gives a reply of status 0.
StandReply sendToStand(int port, const std::string& method, const std::string& target,
                       const std::string& body = {}, const std::string& type = "application/json");

}  // namespace standclient
