#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hub/HubTestSupport.h"
#include "platform/base/Database.h"
#include "ratings/RatingStoreSeed.h"

class ORVHubRatingRecord;
class ORVHubUser;
class ORVMap;
class ORVPublicMapObject;
namespace analytics {
class RecordingEventAnalyticsClient;
class RecordingWebAnalyticsClient;
}  // namespace analytics
namespace ui {
class NavigationController;
class ViewController;
class Window;
}  // namespace ui

// What the tests of the rating screens share: a Hub store with the device's
// own user logged in, users it follows and one it does not, ratings of the
// places of a small hand-made town (Porto, the active map), the rating index
// rebuilt over them, the agreements and abuse reports of the data facade,
// recorded analytics, phone and tablet windows and snapshots under
// build/test-output/ratings.
namespace ratingscreens {

// The town: map 4711, "Porto", the active map. Its category tree has
// 1 "Sight" > 102 "Monument" > 1022 "Monument" (type of the Bolsa) and
// 1 "Sight" > 104 "Attraction" > 1042 "Viewpoint" (type of the Clérigos).
inline constexpr std::int64_t kTownMapId = 4711;
inline constexpr std::int64_t kBolsaType = 1022;
inline constexpr std::int64_t kClerigosType = 1042;

// The store's users and ratings besides those of ratingtest::RatingStoreSeed
// (own "Me Myself" Hub 100, followed "Fiona Followed" Hub 200, unfollowed
// "Ursula Unfollowed" Hub 300, temporary "Tom Temporary" Hub 400; places A
// Palácio da Bolsa and B Torre dos Clérigos in the place cache):
//   sender      "Duarte Direct" (Hub 600), followed
//   anonymous   a followed user without a name (Hub 700)
//   ownDirectA          own direct rating of A to "joana@example.org" (Hub id)
//   directReceivedB     Duarte's direct rating of B to the device's user (Hub id)
//   anonymousB          the nameless user's rating of B (Hub id)
struct ExtraRatings {
  std::int64_t sender = 0, anonymous = 0;
  std::int64_t senderHub = 600, anonymousHub = 700;
  std::int64_t ownDirectA = 0, directReceivedB = 0, anonymousB = 0;
  std::int64_t ownDirectAHub = 2001, directReceivedBHub = 2002, anonymousBHub = 2003;
};

// One analytics event as the event-analytics client received it.
struct RecordedEvent {
  std::string name;
  nlohmann::json properties;
};

class RatingScreensTest : public hubtest::HubTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Phone or tablet (screen size, idiom); call before building a screen.
  static void useIdiom(bool tablet);
  // The Hub's sync policy sees Wi-Fi (online) or no network.
  static void setOnline(bool online);

  // A new object of place A (Palácio da Bolsa) or B (Torre dos Clérigos) as
  // the map gives it, its ratings still to be read (from the index).
  std::shared_ptr<ORVPublicMapObject> bolsa() const;
  std::shared_ptr<ORVPublicMapObject> clerigos() const;
  // Both, the Bolsa first.
  std::vector<std::shared_ptr<ORVPublicMapObject>> places() const;
  // The stored rating of a row (r_id), read with its author.
  static std::shared_ptr<ORVHubRatingRecord> rating(std::int64_t rowId);
  // The device's own user (the data facade's active user).
  static std::shared_ptr<ORVHubUser> mainUser();
  // Rebuilds the rating index from the store (after writing rows).
  static void reloadIndex();

  // Shows a navigation stack with `root` in a new key window (not animated)
  // and lets the main loop run.
  std::shared_ptr<ui::NavigationController> show(const std::shared_ptr<ui::ViewController>& root);
  // Shows a plain root screen titled "Back" with `screen` pushed above it.
  std::shared_ptr<ui::NavigationController> push(const std::shared_ptr<ui::ViewController>& screen);
  std::shared_ptr<ui::ViewController> top() const;
  // Lets what the screens started arrive: background queues and the main
  // loop, three times over.
  static void settle();
  // Runs the main loop until `condition` (false after 10 s).
  static bool waitFor(const std::function<bool()>& condition);
  // Writes the key window to build/test-output/ratings/<name> after a pump.
  void snapshot(const std::string& name);

  // The events tracked so far, and those of one name.
  std::vector<RecordedEvent> events() const;
  std::vector<RecordedEvent> eventsNamed(const std::string& name) const;
  // The page views sent so far (waiting for those queued to the tracker).
  std::vector<std::string> pageViews() const;
  // Rows of the store: count of `table` rows matching `where` (SQL with
  // "?" for `args`).
  std::int64_t countRows(const std::string& table, const std::string& where,
                         const base::SqlArgs& args = {}) const;

  ratingtest::RatingStoreSeed seed_;
  ExtraRatings extra_;
  std::shared_ptr<ORVMap> town_;
  std::shared_ptr<ui::NavigationController> nav_;
  std::shared_ptr<ui::Window> window_;

 private:
  std::shared_ptr<analytics::RecordingEventAnalyticsClient> eventClient_;
  std::shared_ptr<analytics::RecordingWebAnalyticsClient> web_;
};

}  // namespace ratingscreens
