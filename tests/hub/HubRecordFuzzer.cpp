// Feeds arbitrary replies to the Hub's per-screen record readers: a profile,
// a user list, a notification list (stored), a photo list (stored), a rating
// list (applied to the store) and hotel rows (read from the parsed list and
// streamed from a reply, which must agree). The first byte picks the
// reader, the rest is the reply's payload as the Hub would send it. Nothing
// may crash, and every text a record keeps stays within its field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "accounts/ORVHubUserProfileController.h"
#include "booking/ORVHotelBookingSearchManager.h"
#include "hub/ORVHubImageController.h"
#include "hub/ORVHubNotificationController.h"
#include "hub/ORVHubObject.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubRecommendationController.h"
#include "hub/ORVHubResponse.h"
#include "hub/ORVHubUser.h"
#include "platform/base/Files.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/SerialQueue.h"
#include "ratings/ORVHubRecommendationSync.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"
#include "support/FuzzScratch.h"

namespace {

// A storage directory of its own for the records the readers store.
bool configureStore() {
  static orvtest::FuzzScratch scratch("hub-record-fuzz");
  const std::string root = scratch.path();
  const std::string resources = root + "/resources";
  if (!base::files::createDirectories(resources) ||
      !base::files::writeFileAtomically(
          resources + "/Info.json",
          R"({"CFBundleIdentifier": "com.orvane.citymaps", "CFBundleDisplayName": "Orvane",)"
          R"( "CFBundleName": "Orvane", "CFBundleShortVersionString": "1.0"})")) {
    return false;
  }
  ORVLaunchOptions options;
  options.storage = root + "/storage";
  options.resources = resources;
  options.userDefaultsPath = root + "/defaults.json";
  options.networkInterface = "";
  options.bundleIdentifier = "com.orvane.citymaps";
  return ORVShellSetup::configure(options).ok();
}

void checkUserTexts(const ORVHubUser& user) {
  const auto within = [](const std::optional<std::string>& text, std::size_t units) {
    if (text && text->size() > units * 3) std::abort();
  };
  within(user.name(), ORVHubObject::kMaxNameLength);
  within(user.about(), ORVHubObject::kMaxAboutLength);
  within(user.location(), ORVHubObject::kMaxNameLength);
  within(user.imageURLString(), ORVHubObject::kMaxURLLength);
}

void sameHotelRow(const ORVHotelBookingSearchResult& a, const ORVHotelBookingSearchResult& b) {
  if (a.orvaneID() != b.orvaneID() || a.uniqueID() != b.uniqueID() ||
      a.priceFromAmount() != b.priceFromAmount() || a.priceToAmount() != b.priceToAmount() ||
      a.ranking() != b.ranking() || a.availableRooms() != b.availableRooms() ||
      a.internetIncluded() != b.internetIncluded() || a.freeWifi() != b.freeWifi() ||
      a.picUrlLarge() != b.picUrlLarge() || a.currency() != b.currency()) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  static const bool configured = configureStore();
  if (!configured) std::abort();
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto payload = base::parseJson(
      text, {ORVHubResponse::kMaxReplyBytes, base::kJsonMaxDepth, ORVHubResponse::kMaxReplyValues},
      "a fuzzed reply");
  if (!payload) return 0;
  switch (data[0] % 6) {
    case 0: {
      const auto user = ORVHubUser::create();
      ORVHubUserProfileController::setUserValuesValuesWhoAmI(*user, *payload, 7);
      checkUserTexts(*user);
      break;
    }
    case 1:
      for (const auto& user : ORVHubRecommendationController::getUsersFromResult(*payload, true)) {
        checkUserTexts(*user);
      }
      break;
    case 2:
      ORVHubNotificationController::storeNotificationsReply(*payload);
      break;
    case 3:
      ORVHubImageController::createPOIImageFromResult(*payload, nullptr);
      break;
    case 4:
      ORVHubRecommendationSync().applyRatings(*payload, 7, false);
      break;
    default: {
      // The rows read from the parsed list, and streamed from a reply holding
      // it, are the same (the reply nests one level deeper than the list).
      if (base::jsonNestingDepth(text, base::kJsonMaxDepth) >= base::kJsonMaxDepth) break;
      // A byte order mark is read only at the start of a text.
      std::string_view list = text;
      if (list.substr(0, 3) == "\xEF\xBB\xBF") list.remove_prefix(3);
      const ORVHotelReplyRows streamed =
          ORVHotelBookingSearchResult::fromReply(R"({"return":)" + std::string(list) + "}");
      if (streamed.readable != payload->is_array()) std::abort();
      std::size_t at = 0;
      if (payload->is_array()) {
        for (const auto& row : *payload) {
          if (!row.is_array()) continue;
          if (at >= streamed.rows.size()) std::abort();
          sameHotelRow(*ORVHotelBookingSearchResult::fromReplyRow(row), *streamed.rows[at++]);
        }
      }
      if (at != streamed.rows.size()) std::abort();
      break;
    }
  }
  base::drainGlobalQueues();
  // The store stays small whatever the run's length.
  ORVHubPersistController::sharedInstance()->executeUpdateWithArgs("delete from Notification", {});
  ORVHubPersistController::sharedInstance()->executeUpdateWithArgs("delete from poi_image", {});
  ORVHubPersistController::sharedInstance()->executeUpdateWithArgs("delete from Recommendation",
                                                                   {});
  return 0;
}
