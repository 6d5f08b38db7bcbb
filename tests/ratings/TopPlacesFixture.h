#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "guide/ListScreenTestSupport.h"
#include "guide/ORVGuideStructure.h"
#include "guide/screens/ORVGuideScreenFactory.h"
#include "menu/analytics/ORVHubEventStore.h"
#include "platform/analytics/RecordingEventAnalyticsClient.h"
#include "platform/base/Mutex.h"
#include "platform/ui/ViewController.h"
#include "ratings/discovery/ORVDiscoveryModeTopPlacesTableViewController.h"
#include "ratings/discovery/ORVGetYourGuideUtil.h"
#include "shell/ui/ORVMapScreen.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "support/MapScreenFake.h"

class ORVDiscoveryModeTopPlacesMapObjectCell;
class ORVMapObjectFactoryReturnObject;

// The Top Places screen's tests: a screen over the place-index map (Porto,
// map 9002) whose top places by score come from the recording engine, in a
// window on a phone or a tablet, with a virtual clock, a test location
// provider, a recording map screen, guide screen factory and tours link,
// and the analytics events recorded.
namespace topplacestest {

// The map screen as the Top Places screen uses it: it records what it is
// asked and presents what it is given.
class RecordingMapScreen : public ui::ViewController,
                           public orvtest::MapScreenFake,
                           public ORVMapScreen {
 public:
  std::vector<std::string> calls;
  void dismissViewControllerUsingCurrentPresentationContextWithAnimation(ui::ViewController&,
                                                                         bool) override {
    calls.push_back("dismiss");
  }
  void viewControllerRequestPresentationOfMapViewAnimatedAndCompletion(
      ui::ViewController&, bool, std::function<void()> completion) override {
    calls.push_back("present map");
    if (completion) completion();
  }
  std::shared_ptr<ui::Toolbar> toolbar() const override { return nullptr; }
  bool ignorePopoverDismissal() const override { return false; }
  void setIgnorePopoverDismissal(bool) override {}
};

// Records the hotel search asked for (and makes one when `hotels` is set)
// and the usage records stored.
class RecordingGuideFactory : public ORVGuideScreenFactory {
 public:
  bool hotels = true;
  std::vector<std::string> opened;
  std::vector<std::string> records;
  std::shared_ptr<ui::ViewController> hotelSearchScreen(
      const std::shared_ptr<ORVGuideStructure>& node, const std::shared_ptr<ORVMap>& map) override;
  void persistUsageRecord(const std::shared_ptr<ORVDataCollectionMapObject>& record) override;
};

// The Hub events the analytics facade stores.
class RecordingHubEvents : public ORVHubEventStore {
 public:
  void persistEventAsync(const std::string& name, const nlohmann::json& properties) override;
  std::vector<std::string> names() const;

 private:
  mutable base::Mutex mutex_;
  std::vector<std::string> names_ ORV_GUARDED_BY(mutex_);
};

// The tours partner's link for every map, naming the referrer.
class FixedToursLink : public ORVGetYourGuideUtil {
 public:
  std::vector<std::string> asked;
  std::optional<std::string> gygURLForMapWithReferringViewIdent(
      const ORVMap& map, const std::string& referrer) override;
  bool hasPartner() override { return true; }
};

// A top places source whose result the test sets; a further page appends
// `pageSize` places and moves lastPage on.
class PagedTopPlaces : public ORVGuideStructure {
 public:
  PagedTopPlaces(int loaded, std::int64_t lastPage, std::int64_t pages);
  std::shared_ptr<ORVMapObjectFactoryReturnObject> result;
  std::vector<std::int64_t> pagesLoaded;
  int pageSize = 100;
  Result mapObjectFactoryObj() override { return result; }
  void loadMapObjectsAtPage(std::int64_t page) override;
  void releaseCaches() override {}
};

// A top places source of `loaded` places on one page whose first read, off
// the main thread, waits until the test opens it (at most 30 s); it notes
// whether that read ran on the main thread (which does not wait).
class GatedTopPlaces : public PagedTopPlaces {
 public:
  explicit GatedTopPlaces(int loaded) : PagedTopPlaces(loaded, 1, 1) {}
  Result mapObjectFactoryObj() override;
  void open();
  bool firstReadOnMainThread() const;

 private:
  mutable base::Mutex mutex_;
  std::condition_variable opened_;
  bool open_ ORV_GUARDED_BY(mutex_) = false;
  bool read_ ORV_GUARDED_BY(mutex_) = false;
  bool firstReadOnMainThread_ ORV_GUARDED_BY(mutex_) = false;
};

// The screen with its top places from `source` when one is set.
// The guide tree is the map's: a hotels node with its kinds and a sights
// node (the test maps have no database to build one from).
class TopPlacesUnderTest : public ORVDiscoveryModeTopPlacesTableViewController {
 public:
  std::shared_ptr<ORVGuideStructure> source;

 protected:
  std::shared_ptr<ORVGuideStructure> makeTopPlaces(const std::shared_ptr<ORVMap>& map) override;
  std::shared_ptr<ORVGuideStructure> makeRootGuideStructure(
      const std::shared_ptr<ORVMap>& map) override;
};

// A 900 x 600 picture of a river town at dusk (sky, sun, houses, river),
// to tell a stretched header from a plain one.
ui::Image riverTownPhoto();

// What the presenter hands the screen.
struct TopPlacesInputs {
  bool tablet = false;
  bool online = true;
  bool isOffline = false;
  bool showDiscoveryMode = false;
  std::vector<std::shared_ptr<ORVGenericMapObject>> tour;
  std::optional<ui::Image> topImage;
  std::shared_ptr<ORVGuideStructure> source;
};

class TopPlacesTest : public guidetest::ListScreenTest {
 protected:
  using Screen = ORVDiscoveryModeTopPlacesTableViewController;

  void SetUp() override;
  void TearDown() override;

  // Switches the idiom (before a screen is made).
  static void useIdiom(bool tablet);
  static void setOnline(bool online);
  // Shows a new screen given `inputs` as the root of a navigation controller
  // in a window and waits for its header photo.
  std::shared_ptr<TopPlacesUnderTest> showTopPlaces(const TopPlacesInputs& inputs);
  // Waits for the header photo of the next appearance.
  void waitForHeader(Screen& screen);
  // Waits until the first page of top places is taken.
  void waitForTopPlaces(Screen& screen);
  // A gated source (see GatedTopPlaces), opened at the latest by TearDown.
  std::shared_ptr<GatedTopPlaces> gatedTopPlaces(int loaded);
  // The analytics events of that name, in order.
  std::vector<analytics::RecordingEventAnalyticsClient::Event> trackedEvents(
      const std::string& name) const;
  // The place cell shown at that row of the place section.
  std::shared_ptr<ORVDiscoveryModeTopPlacesMapObjectCell> placeCell(Screen& screen, int row);
  // Writes the key window into build/test-output/ratings/<name>.
  void snapshotTopPlaces(const std::string& name);

  std::shared_ptr<RecordingMapScreen> mapScreen_ = std::make_shared<RecordingMapScreen>();
  std::shared_ptr<RecordingGuideFactory> factory_ = std::make_shared<RecordingGuideFactory>();
  std::shared_ptr<FixedToursLink> tours_ = std::make_shared<FixedToursLink>();
  std::shared_ptr<analytics::RecordingEventAnalyticsClient> analytics_;
  std::shared_ptr<RecordingHubEvents> hubEvents_ = std::make_shared<RecordingHubEvents>();
  std::vector<std::shared_ptr<GatedTopPlaces>> gates_;
};

}  // namespace topplacestest
