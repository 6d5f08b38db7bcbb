// Feeds arbitrary URLs and push payloads to the readers of what other
// programs hand the program. The first byte picks: even, the rest is a URL
// the program is opened with (its host, its query and the position of its
// "location" parameter); odd, the rest is a push notification's payload (its
// badge and the message an opened one shows). Nothing may crash, and what is
// read stays within what was given.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/ORVOutsideEventParsing.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/device/Location.h"

namespace {

void readUrl(std::string_view url) {
  const auto parts = ORVOutsideEventParsing::splitUrl(url);
  if (url.find(parts.host) == std::string_view::npos ||
      url.find(parts.query) == std::string_view::npos) {
    std::abort();
  }
  const auto location = ORVOutsideEventParsing::firstParameter(parts.query, "location");
  if (!location) return;
  if (location->size() > parts.query.size()) std::abort();
  if (const auto position = device::parseCoordinate(*location)) {
    if (!(std::fabs(position->latitude) <= 90) || !(std::fabs(position->longitude) <= 180)) {
      std::abort();
    }
  }
}

void readPush(std::string_view text) {
  const auto payload = base::parseJson(text, {1u << 20, base::kJsonMaxDepth}, "a fuzzed payload");
  if (!payload) return;
  ORVOutsideEventParsing::badgeOf(*payload);
  const auto reading = ORVOutsideEventParsing::pushMessageOf(*payload);
  if (reading.message ? reading.message->id <= 0 : reading.refusal == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    readUrl(text);
  } else {
    readPush(text);
  }
  return 0;
}
