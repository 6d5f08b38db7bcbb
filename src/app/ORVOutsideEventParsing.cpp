/*
 * Turns untrusted text and JSON into plain values, answering empty, nothing or 0 where the input
 * does not fit instead of throwing. A URL goes through `splitUrl`, whose query text
 * `firstParameter` can then search. Payload numbers go through `integerOf`, on which both the
 * badge and the push message rest, so a change to what it accepts shifts both.
 */
#include "app/ORVOutsideEventParsing.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

ORVOutsideEventParsing::UrlParts ORVOutsideEventParsing::splitUrl(std::string_view url) {
  UrlParts parts;
  // The fragment is cut first, so a '?' behind the '#' starts no query.
  if (const auto hash = url.find('#'); hash != std::string_view::npos) url = url.substr(0, hash);
  if (const auto mark = url.find('?'); mark != std::string_view::npos) {
    parts.query = std::string(url.substr(mark + 1));
    url = url.substr(0, mark);
  }
  // The query is already stored here, so a URL without a host still answers it: "mailto:a?b=1"
  // gives an empty host and "b=1".
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return parts;
  for (const char c : url.substr(0, colon)) {
    const bool schemeChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!schemeChar) return parts;
  }
  std::string_view rest = url.substr(colon + 1);
  if (!rest.starts_with("//")) return parts;
  // For "//open/x" the search from 2 finds the slash at 6, so 4 characters, "open", remain.
  // Without a slash the length is huge and `substr` clamps it to the end.
  std::string_view authority = rest.substr(2, rest.find('/', 2) - 2);
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority = authority.substr(at + 1);
  }
  // A bracketed IPv6 address has colons of its own, so it stays whole, including a port behind it.
  if (!authority.starts_with('[')) {
    if (const auto port = authority.rfind(':'); port != std::string_view::npos) {
      authority = authority.substr(0, port);
    }
  }
  parts.host = std::string(authority);
  return parts;
}

std::optional<std::string> ORVOutsideEventParsing::firstParameter(std::string_view query,
                                                                  std::string_view name) {
  while (true) {
    const auto amp = query.find('&');
    const std::string_view parameter = query.substr(0, amp);
    const auto equals = parameter.find('=');
    // Without '=' the whole parameter is the name and its value is empty: "a&b=2" gives "" for "a"
    // and "2" for "b". Values are returned as written, without percent decoding.
    if (parameter.substr(0, equals) == name) {
      return equals == std::string_view::npos ? std::string()
                                              : std::string(parameter.substr(equals + 1));
    }
    if (amp == std::string_view::npos) return std::nullopt;
    query = query.substr(amp + 1);
  }
}

std::optional<std::int64_t> ORVOutsideEventParsing::integerOf(const nlohmann::json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(n);
  }
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // 2^63 itself does not fit; every double below it that is integral does.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -9.2233720368547758e18 ||
        d >= 9.2233720368547758e18) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(d);
  }
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    std::int64_t n = 0;
    // `from_chars` takes a leading minus but no plus or blank, and reports overflow. The end check
    // refuses trailing text such as "12a".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
      return std::nullopt;
    }
    return n;
  }
  return std::nullopt;
}

std::int64_t ORVOutsideEventParsing::badgeOf(const nlohmann::json& userInfo) {
  if (!userInfo.is_object()) return 0;
  const auto aps = userInfo.find("aps");
  if (aps == userInfo.end() || !aps->is_object()) return 0;
  const auto badge = aps->find("badge");
  // A text badge such as "3" counts as 0 here, although `integerOf` would read it.
  if (badge == aps->end() || !badge->is_number()) return 0;
  return integerOf(*badge).value_or(0);
}

ORVOutsideEventParsing::PushMessageReading ORVOutsideEventParsing::pushMessageOf(
    const nlohmann::json& userInfo) {
  const auto field = [&userInfo](const char* key) -> const nlohmann::json* {
    if (!userInfo.is_object()) return nullptr;
    const auto found = userInfo.find(key);
    return found == userInfo.end() ? nullptr : &*found;
  };
  // The id goes into a request path: only a positive whole number passes.
  const nlohmann::json* id = field("i");
  const auto messageId = id ? integerOf(*id) : std::nullopt;
  if (!messageId || *messageId <= 0) {
    return {std::nullopt, "its message id is not a positive whole number"};
  }
  const nlohmann::json* type = field("t");
  const auto messageType = type ? integerOf(*type) : std::nullopt;
  // Unlike the id, a type of zero or below passes.
  if (!messageType) return {std::nullopt, "its type is missing or not a whole number"};
  return {PushMessage{*messageId, *messageType}, nullptr};
}
