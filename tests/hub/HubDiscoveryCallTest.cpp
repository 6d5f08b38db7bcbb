// The data facade's discovery call: a held tour is answered at once on the
// calling thread without asking the Hub; otherwise the Hub is asked on a
// background queue in the user's language, and a failed call answers null.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalogue/model/ORVMap.h"
#include "hub/HubFacadeFakes.h"
#include "hub/ORVHubDiscovery.h"
#include "hub/ORVHubObjectController.h"
#include "platform/base/Mutex.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"

namespace {

// Holds the tours set by the test and answers the Hub call with `reply`,
// noting each call "call <map id> <language>" and the thread it ran on.
class RecordingDiscovery : public ORVHubDiscoveryServices {
 public:
  // Returns the first held tour with this map id. Null means that none is held, which is what
  // sends the facade on to the Hub call.
  std::shared_ptr<ORVHubDiscoveryMap> getDiscoveryMapObjectForMap(std::int32_t mapId) override {
    base::LockGuard lock(mutex_);
    for (const auto& tour : held) {
      if (tour->mapId == mapId) return tour;
    }
    return nullptr;
  }
  // Runs on a background queue, so the call is noted and the reply copied under the lock. The
  // thread id lets the test tell where the facade made the call.
  ORVHubDiscoveryResponse getDiscoveryInformation(const ORVMap& map,
                                                  const std::string& userLang) override {
    base::LockGuard lock(mutex_);
    calls.push_back("call " + std::to_string(map.mapId()) + " " + userLang);
    callThread = std::this_thread::get_id();
    return reply;
  }
  // Hands out a copy made under the lock, so the caller can compare it while a background call may
  // still be adding to the list.
  std::vector<std::string> callsMade() {
    base::LockGuard lock(mutex_);
    return calls;
  }

  std::vector<std::shared_ptr<ORVHubDiscoveryMap>> held;
  ORVHubDiscoveryResponse reply;
  std::vector<std::string> calls;
  std::thread::id callThread;

 private:
  base::Mutex mutex_;
};

class HubDiscoveryCallTest : public hubtest::FacadeTest {
 protected:
  void SetUp() override {
    FacadeTest::SetUp();
    ORVHubDiscoveryServices::install(discovery_);
    // The first entry is the user's language; it is the "pt-BR" expected in the noted call, and
    // "en" must not show up there.
    base::UserDefaults::standard().setObject("AppleLanguages",
                                             nlohmann::json::array({"pt-BR", "en"}));
    map_->setMapId(132);
  }
  void TearDown() override {
    // Lets queued calls finish while the fake is still installed and the fixture they refer to
    // still exists.
    base::drainGlobalQueues();
    ORVHubDiscoveryServices::install(nullptr);
    FacadeTest::TearDown();
  }
  static std::shared_ptr<ORVHubDiscoveryMap> tour(std::int64_t mapId, const char* preview) {
    auto tour = std::make_shared<ORVHubDiscoveryMap>();
    tour->mapId = mapId;
    tour->urlPreview = preview;
    return tour;
  }

  std::shared_ptr<RecordingDiscovery> discovery_ = std::make_shared<RecordingDiscovery>();
  std::shared_ptr<ORVMap> map_ = std::make_shared<ORVMap>();
};

TEST_F(HubDiscoveryCallTest, AHeldTourIsAnsweredAtOnceWithoutAskingTheHub) {
  // The tour of another map stands first, so an answer that took just any held tour would give
  // "other" and fail.
  discovery_->held = {tour(7, "other"), tour(132, "porto")};
  std::shared_ptr<ORVHubDiscoveryMap> answered;
  bool called = false;
  ORVHubObjectController::getDiscoveryMapObjectForMap(map_,
                                                      [&](std::shared_ptr<ORVHubDiscoveryMap> map) {
                                                        called = true;
                                                        answered = std::move(map);
                                                      });
  // Checked before the queues are drained: an answer sent through a background queue could come
  // too late for this.
  ASSERT_TRUE(called) << "answered before the call returned";
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->urlPreview, "porto");
  // Gives a Hub call made by mistake the time to be noted before the list is checked for being
  // empty.
  base::drainGlobalQueues();
  EXPECT_TRUE(discovery_->callsMade().empty());
}

TEST_F(HubDiscoveryCallTest, WithoutAHeldTourTheHubIsAskedOnABackgroundQueue) {
  struct Case {
    const char* name;
    bool success;
    bool answersTour;
  };
  // Both rounds carry a tour in the reply and differ in the success flag, so that flag alone
  // decides between tour and null.
  for (const Case& c : {Case{"the Hub's tour", true, true}, Case{"a failed call", false, false}}) {
    SCOPED_TRACE(c.name);
    // Without this the second round would find two calls, its own and that of the first.
    discovery_->calls.clear();
    discovery_->reply = {};
    discovery_->reply.response.setSuccess(c.success);
    // A failed answer may carry what was read; the receiver gets null.
    discovery_->reply.map = tour(132, "fetched");
    // Raised on the background thread and read here after the drain, which also ends the use of
    // the locals captured by reference.
    std::atomic<int> answers = 0;
    std::shared_ptr<ORVHubDiscoveryMap> answered;
    std::thread::id answeredOn;
    ORVHubObjectController::getDiscoveryMapObjectForMap(
        map_, [&](std::shared_ptr<ORVHubDiscoveryMap> map) {
          answered = std::move(map);
          answeredOn = std::this_thread::get_id();
          ++answers;
        });
    base::drainGlobalQueues();
    // Exactly one answer: none would leave the receiver waiting, and two would run its handling
    // twice.
    ASSERT_EQ(answers, 1);
    EXPECT_EQ(discovery_->callsMade(), std::vector<std::string>{"call 132 pt-BR"});
    EXPECT_NE(discovery_->callThread, std::this_thread::get_id());
    EXPECT_EQ(answeredOn, discovery_->callThread) << "answered on the call's queue";
    EXPECT_EQ(answered != nullptr, c.answersTour);
  }
}

}  // namespace
