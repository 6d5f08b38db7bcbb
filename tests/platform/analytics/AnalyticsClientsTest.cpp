// The stand-in analytics clients against a scripted peer: what a flush and a
// dispatch send, what a failed post keeps, the archive across a restart, the
// bounded queues, opt-out, and no address at all.
#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/analytics/HttpEventAnalyticsClient.h"
#include "platform/analytics/HttpWebAnalyticsClient.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/net/support/TestHttpServer.h"
#include "support/FileModes.h"
#include "support/TempDir.h"

namespace {

using analytics::HttpEventAnalyticsClient;
using analytics::HttpWebAnalyticsClient;
using orvtest::TestHttpServer;

constexpr const char* kEventsPath = "/track";
constexpr const char* kHitsPath = "/collect";

// Gives each test its own virtual clock, temporary directory and HTTP server that answers both
// paths with 200. The clock is declared before its override, so it is built first and destroyed
// last; swapping the two members would hand the override a clock that does not exist yet.
class AnalyticsClientsTest : public ::testing::Test {
 protected:
  AnalyticsClientsTest() : useClock_(clock_) {}

  void SetUp() override {
    ASSERT_TRUE(server_.isRunning());
    answer(kEventsPath, 200);
    answer(kHitsPath, 200);
  }

  // Can be called again during a test to change the status of a path, which is how a failing
  // server is turned into a working one. The status is captured by value because the handler runs
  // after this call has returned.
  void answer(const std::string& path, int status) {
    server_.handle("POST", path, [status](const TestHttpServer::Request&) {
      TestHttpServer::Response response;
      response.status = status;
      response.body = "{}";
      response.contentType = "application/json";
      return response;
    });
  }

  HttpEventAnalyticsClient::Options eventOptions() {
    HttpEventAnalyticsClient::Options options;
    options.projectToken = "token-1";
    // Every client made from these options uses the same directory within a test, so a second
    // client finds the archive that the first one left.
    options.storageDirectory = temp_.file("storage");
    options.endpoint = server_.url(kEventsPath);
    return options;
  }
  HttpWebAnalyticsClient::Options webOptions() {
    HttpWebAnalyticsClient::Options options;
    options.endpoint = server_.url(kHitsPath);
    return options;
  }

  // The parsed bodies posted to `path`.
  std::vector<nlohmann::json> posted(const std::string& path) {
    std::vector<nlohmann::json> bodies;
    for (const auto& request : server_.requestsFor(path)) {
      // EXPECT is used here because the ASSERT macros return without a value and do not compile in
      // a function that returns one.
      EXPECT_EQ(request.method, "POST");
      EXPECT_EQ(request.header("content-type").value_or(""), "application/json");
      bodies.push_back(nlohmann::json::parse(request.body));
    }
    return bodies;
  }

  // The half second shows how times are sent: the expected values are whole seconds, so
  // 1'700'000'000.5 is cut to 1'700'000'000.
  base::VirtualClock clock_{1'700'000'000.5};
  base::ScopedClockOverride useClock_;
  orvtest::TempDir temp_;
  TestHttpServer server_;
};

TEST_F(AnalyticsClientsTest, FlushSendsTheQueueWithSuperPropertiesAndNameTag) {
  HttpEventAnalyticsClient client(eventOptions());
  // Super properties are merged into each event tracked after this call, so callers need not
  // repeat them.
  client.registerSuperProperties({{"Orvane app name", "Wendora"}, {"Orvane # app starts", 3}});
  client.track("app: start", {{"Orvane app cold start", true}});
  // Set after the first event, and the expected body has the tag only on the later two. The tag is
  // therefore attached when an event is tracked, not when the queue is flushed.
  client.setNameTag("17 - Ana");
  clock_.advance(2);
  // Uses the key of a super property on purpose: the event's own value wins, and the super
  // property is unchanged for the next event.
  client.track("tap: share", {{"Orvane app name", "mine wins"}});
  // Null properties are allowed and leave just the super properties and the name tag.
  client.track("tap: none", nullptr);
  client.flush();

  const nlohmann::json expected = {{"token", "token-1"},
                                   {"events",
                                    {{{"event", "app: start"},
                                      {"time", 1'700'000'000},
                                      {"properties",
                                       {{"Orvane app name", "Wendora"},
                                        {"Orvane # app starts", 3},
                                        {"Orvane app cold start", true}}}},
                                     {{"event", "tap: share"},
                                      {"time", 1'700'000'002},
                                      {"properties",
                                       {{"Orvane app name", "mine wins"},
                                        {"Orvane # app starts", 3},
                                        {"name_tag", "17 - Ana"}}}},
                                     {{"event", "tap: none"},
                                      {"time", 1'700'000'002},
                                      {"properties",
                                       {{"Orvane app name", "Wendora"},
                                        {"Orvane # app starts", 3},
                                        {"name_tag", "17 - Ana"}}}}}}};
  // All three events travel in a single post, in the order they were tracked.
  EXPECT_EQ(posted(kEventsPath), std::vector<nlohmann::json>{expected});
  EXPECT_TRUE(client.queuedEvents().empty());

  client.flush();
  EXPECT_EQ(server_.requestsFor(kEventsPath).size(), 1u) << "an empty queue sends nothing";
}

TEST_F(AnalyticsClientsTest, FailedFlushKeepsTheQueue) {
  HttpEventAnalyticsClient client(eventOptions());
  client.track("a", {{"n", 1}});
  // Swallows the log lines of the failing posts until the end of the test.
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  // A redirect counts as a failure just like 404 and 500, so the event stays queued; the 204
  // further down counts as success.
  for (int status : {500, 404, 302}) {
    answer(kEventsPath, status);
    client.flush();
    EXPECT_EQ(client.queuedEvents().size(), 1u) << status;
  }
  server_.remove(kEventsPath);
  client.flush();
  EXPECT_EQ(client.queuedEvents().size(), 1u) << "no server";

  answer(kEventsPath, 204);
  client.track("b", nullptr);
  // Forgets the requests of the failed attempts, so the count below covers only the flush that
  // succeeds.
  server_.clearRequests();
  client.flush();
  const auto bodies = posted(kEventsPath);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0]["events"].size(), 2u) << "the kept event goes with the new one";
  EXPECT_TRUE(client.queuedEvents().empty());
}

TEST_F(AnalyticsClientsTest, ArchiveSurvivesARestart) {
  {
    HttpEventAnalyticsClient client(eventOptions());
    client.track("a", {{"n", 1}});
    client.track("b", {{"n", 2}});
    // Written explicitly; the scope then ends and destroys the client, which plays the part of the
    // app closing.
    client.archive();
  }
  ASSERT_TRUE(base::files::exists(temp_.file("storage/event-analytics-queue.json")));
  {
    HttpEventAnalyticsClient client(eventOptions());
    // The new client reads the archive while it is constructed, and the events come back in their
    // old order with their properties.
    const nlohmann::json queued = client.queuedEvents();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0]["event"], "a");
    EXPECT_EQ(queued[1]["properties"]["n"], 2);
    client.flush();
    ASSERT_EQ(posted(kEventsPath).size(), 1u);
  }
  // The flush rewrote the archive: the next start sends nothing again.
  HttpEventAnalyticsClient client(eventOptions());
  EXPECT_TRUE(client.queuedEvents().empty());
}

TEST_F(AnalyticsClientsTest, DamagedArchiveIsKeptAsideWithOneLoggedLine) {
  // Correctly paired brackets, so the trouble here is the nesting depth of 70000 and not the
  // syntax. A parser that recurses for each level could run out of stack.
  const std::string deep = std::string(70000, '[') + std::string(70000, ']');
  // The other texts cover broken syntax, sound JSON that is an object instead of an array, and an
  // array cut off before its end.
  for (const std::string& text :
       {std::string("{not json"), std::string("{\"event\": 1}"), std::string("[1, 2"), deep}) {
    // Starts each round with an empty directory, since the file set aside in the previous round
    // would otherwise add to the count of kept files.
    base::files::removeAll(temp_.file("storage"));
    ASSERT_TRUE(base::files::createDirectories(temp_.file("storage")));
    const std::string archive = temp_.file("storage/event-analytics-queue.json");
    ASSERT_TRUE(base::files::writeFileAtomically(archive, text));
    int lines = 0;
    // Must be in place before the client is built, because the damaged archive is noticed and
    // logged in the constructor.
    base::LogCapture capture(
        [&](base::LogLevel, const std::string&, const std::string&) { ++lines; });
    HttpEventAnalyticsClient client(eventOptions());
    EXPECT_TRUE(client.queuedEvents().empty()) << text.substr(0, 20);
    EXPECT_EQ(lines, 1) << text.substr(0, 20);
    EXPECT_FALSE(base::files::exists(archive)) << text.substr(0, 20);
    const auto kept = base::files::listDirectory(temp_.file("storage"));
    ASSERT_EQ(kept.size(), 1u) << text.substr(0, 20);
    // The single remaining file has another name but the same bytes, so the unreadable data is
    // moved aside and not lost.
    EXPECT_EQ(base::files::readFile(temp_.file("storage/" + kept.front())), text);
  }
}

TEST_F(AnalyticsClientsTest, TheArchiveOfEventsWithPositionsIsTheOwnersOnly) {
  // With this mask a plain create gives 0755 for directories and 0644 for files. The expected 0700
  // and 0600 therefore appear only if the client sets the modes itself.
  orvtest::ScopedUmask umask(022);
  HttpEventAnalyticsClient client(eventOptions());
  client.track("app: start", {{"Orvane lat", 41.14}, {"Orvane lon", -8.61}});
  client.archive();
  EXPECT_EQ(orvtest::permissionBits(temp_.file("storage")), 0700);
  EXPECT_EQ(orvtest::permissionBits(temp_.file("storage/event-analytics-queue.json")), 0600);
}

TEST_F(AnalyticsClientsTest, QueuesDropTheOldestWhenFull) {
  auto options = eventOptions();
  options.maxQueueLength = 3;
  HttpEventAnalyticsClient events(options);
  auto web = webOptions();
  web.maxQueueLength = 3;
  HttpWebAnalyticsClient hits(web);
  // Needed first, since screen views sent without a tracker are not queued and the limit would
  // never be reached.
  hits.createDefaultTracker("UA-1");
  // Five entries go into room for three, so 1 and 2 fall out at the front and 3 to 5 remain,
  // oldest first.
  for (int i = 1; i <= 5; ++i) {
    events.track("e" + std::to_string(i), nullptr);
    hits.sendScreenView({"s" + std::to_string(i), "1.0", std::nullopt});
  }
  const nlohmann::json queued = events.queuedEvents();
  ASSERT_EQ(queued.size(), 3u);
  EXPECT_EQ(queued[0]["event"], "e3");
  EXPECT_EQ(queued[2]["event"], "e5");
  const nlohmann::json queuedHits = hits.queuedHits();
  ASSERT_EQ(queuedHits.size(), 3u);
  EXPECT_EQ(queuedHits[0]["cd"], "s3");
}

TEST_F(AnalyticsClientsTest, WithoutAnAddressNothingIsSent) {
  // Covers a missing address as well as schemes that the clients do not post to.
  const std::optional<std::string> addresses[] = {std::nullopt, "", "ftp://127.0.0.1/x",
                                                  "file:///tmp/x"};
  for (const auto& address : addresses) {
    auto options = eventOptions();
    options.endpoint = address;
    auto web = webOptions();
    web.endpoint = address;
    base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
    HttpEventAnalyticsClient events(options);
    HttpWebAnalyticsClient hits(web);
    hits.createDefaultTracker("UA-1");
    events.track("a", nullptr);
    hits.sendScreenView({"Map", "1.0", "Wendora"});
    events.flush();
    hits.dispatch();
    // The entry is kept and not thrown away. The rounds share one storage directory, so a count of
    // one also shows that no earlier round's client archived its queue by itself.
    EXPECT_EQ(events.queuedEvents().size(), 1u);
    EXPECT_EQ(hits.queuedHits().size(), 1u);
  }
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(AnalyticsClientsTest, DispatchSendsScreenViewsAsHits) {
  HttpWebAnalyticsClient client(webOptions());
  // This view is dropped for good: creating the tracker afterwards does not bring it back.
  client.sendScreenView({"Before tracker", "1.0", std::nullopt});
  EXPECT_TRUE(client.queuedHits().empty()) << "no tracker, no hit";

  client.createDefaultTracker("UA-42");
  client.setTrackUncaughtExceptions(true);
  EXPECT_TRUE(client.queuedHits().empty()) << "the exception setting queues nothing";
  client.sendScreenView({"Map", "2.1", "Wendora"});
  clock_.advance(1);
  client.sendScreenView({"Settings", "2.1", std::nullopt});

  answer(kHitsPath, 503);
  {
    // The inner scope mutes the log for the failing dispatch only.
    base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
    client.dispatch();
  }
  EXPECT_EQ(client.queuedHits().size(), 2u) << "a failed dispatch keeps the hits";

  answer(kHitsPath, 200);
  server_.clearRequests();
  client.dispatch();
  // Both hits go in one post. The times are those of the sendScreenView calls, one second apart,
  // not of the dispatch, and "an" is left out entirely when no app name was given.
  const nlohmann::json expected = {{"hits",
                                    {{{"tid", "UA-42"},
                                      {"t", "screenview"},
                                      {"cd", "Map"},
                                      {"av", "2.1"},
                                      {"an", "Wendora"},
                                      {"ts", 1'700'000'000}},
                                     {{"tid", "UA-42"},
                                      {"t", "screenview"},
                                      {"cd", "Settings"},
                                      {"av", "2.1"},
                                      {"ts", 1'700'000'001}}}}};
  EXPECT_EQ(posted(kHitsPath), std::vector<nlohmann::json>{expected});
  EXPECT_TRUE(client.queuedHits().empty());
}

TEST_F(AnalyticsClientsTest, OptOutDropsQueuedAndNewHits) {
  HttpWebAnalyticsClient client(webOptions());
  client.createDefaultTracker("UA-42");
  client.sendScreenView({"Map", "1.0", std::nullopt});
  // Opting out empties the queue at once and makes later views vanish, so the dispatch has nothing
  // to post.
  client.setOptOut(true);
  EXPECT_TRUE(client.optOut());
  client.sendScreenView({"Settings", "1.0", std::nullopt});
  client.dispatch();
  EXPECT_TRUE(client.queuedHits().empty());
  EXPECT_TRUE(server_.requests().empty());

  // Opting back in needs no new tracker. Only views sent from now on count; "Map" and "Settings"
  // do not return.
  client.setOptOut(false);
  client.sendScreenView({"Places", "1.0", std::nullopt});
  client.dispatch();
  const auto bodies = posted(kHitsPath);
  ASSERT_EQ(bodies.size(), 1u);
  ASSERT_EQ(bodies[0]["hits"].size(), 1u);
  EXPECT_EQ(bodies[0]["hits"][0]["cd"], "Places");
}

// Eight threads track and archive while the main thread flushes without pause. An event added
// during a post must neither be lost when the sent ones are removed nor be sent again.
TEST_F(AnalyticsClientsTest, EventsTrackedDuringFlushesAreSentOnce) {
  HttpEventAnalyticsClient client(eventOptions());
  constexpr int kThreads = 8;
  constexpr int kEach = 50;
  // Counts the threads still at work, and the main thread keeps flushing until it reaches zero. It
  // is atomic because the workers lower it while the main thread reads it.
  std::atomic<int> running{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        client.track("t" + std::to_string(t), {{"i", i}});
        // Archiving now and then lets the file writes overlap with the flushes, which rewrite the
        // same archive.
        if (i % 10 == 0) client.archive();
      }
      --running;
    });
  }
  while (running > 0) client.flush();
  for (auto& thread : threads) thread.join();
  // Sends what was tracked after the last flush of the loop had taken its events; with the threads
  // joined, nothing more can arrive.
  client.flush();

  std::vector<std::string> seen;
  for (const auto& body : posted(kEventsPath)) {
    for (const auto& event : body["events"]) {
      // Thread name and index together name one event, for example "t3/17", so a repeated text
      // means a repeated send.
      seen.push_back(event["event"].get<std::string>() + "/" +
                     std::to_string(event["properties"]["i"].get<int>()));
    }
  }
  // adjacent_find sees only neighbours, so the list has to be sorted before it can find
  // duplicates.
  std::sort(seen.begin(), seen.end());
  // Expects 8 * 50 = 400 events. The test relies on the default queue length being large enough
  // for what gathers between two flushes, since a full queue drops its oldest entries.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kEach));
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "nothing sent twice";
  EXPECT_TRUE(client.queuedEvents().empty());
}

}  // namespace
