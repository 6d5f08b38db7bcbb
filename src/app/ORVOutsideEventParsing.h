#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

// Reading what other programs hand the program: the URLs it is opened with
// and the payloads of push notifications. Pure functions on text from
// outside, any bytes; no state. ORVAppOutsideEvents acts on what they find.
// Class operations only; any thread.
class ORVOutsideEventParsing {
 public:
  ORVOutsideEventParsing() = delete;

  // The host and the query text of a URL ("scheme://host/path?query#fragment");
  // both empty when the URL has none.
  struct UrlParts {
    std::string host;
    std::string query;
  };
  static UrlParts splitUrl(std::string_view url);

  // The value of the first parameter named `name` of a query ("a=1&b=2"), or
  // nothing.
  static std::optional<std::string> firstParameter(std::string_view query, std::string_view name);

  // A whole number of a push payload: a JSON integer, an integral JSON number
  // or a decimal text; nothing for anything else.
  static std::optional<std::int64_t> integerOf(const nlohmann::json& value);

  // The payload's "aps"/"badge"; 0 when it is missing, null or not a number.
  static std::int64_t badgeOf(const nlohmann::json& userInfo);

  // The message an opened push notification asks to show: "i", a positive
  // whole number, and "t", a whole number.
  struct PushMessage {
    std::int64_t id = 0;
    std::int64_t type = 0;
  };
  // The message, or the reason why the payload names none (for the log).
  struct PushMessageReading {
    std::optional<PushMessage> message;
    const char* refusal = nullptr;
  };
  static PushMessageReading pushMessageOf(const nlohmann::json& userInfo);
};
