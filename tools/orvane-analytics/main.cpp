// Shows the analytics facade at work on a storage directory: an event with
// its properties and its count (also stored as a Hub event and queued for
// the event-analytics service), a page view, or one flush as the analytics
// thread runs it, with what it did.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/ORVProgramServices.h"
#include "menu/analytics/ORVAnalytics.h"
#include "platform/analytics/HttpEventAnalyticsClient.h"
#include "platform/analytics/HttpWebAnalyticsClient.h"
#include "platform/base/CommandLine.h"
#include "platform/base/ProgramMain.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/Status.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/Location.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"

namespace {

// Goes to stderr, even for --help; the final %s appends the lines of the shared launch options.
void usage() {
  std::fprintf(stderr,
               "usage: orvane-analytics --storage DIR [--consent yes|no] [--location LAT,LON]\n"
               "                        event NAME [--at LAT,LON] | pageview NAME | flush\n"
               "  event NAME      track the event (also as a Hub event) and print its properties\n"
               "                  and its count; --at gives the event's own position\n"
               "  pageview NAME   a screen view (sent only with consent)\n"
               "  flush           one flush as the analytics thread runs it, and what it did\n"
               "  --consent       store the usage-tracking consent first\n"
               "%s",
               ORVLaunchOptions::usage());
}

// The switch has no default, so a compiler can warn when a new result lacks its text.
const char* describe(ORVAnalytics::FlushResult result) {
  switch (result) {
    case ORVAnalytics::FlushResult::NoConsent:
      return "nothing sent or archived: no consent to usage tracking";
    case ORVAnalytics::FlushResult::ArchivedByPolicy:
      return "archived: the Hub's sync policy does not allow sending now";
    case ORVAnalytics::FlushResult::Archived:
      return "archived the events (no active Hub user with the event-analytics feature); "
             "dispatched the web hits";
    case ORVAnalytics::FlushResult::Sent:
      return "sent the events and dispatched the web hits";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

// Checks the command line before it configures anything, then runs one command and prints what is
// queued. Returns 2 for bad arguments, 1 when the configuration fails, and 0 after a command or
// for --help.
int run(int argc, char** argv) {
  base::CommandLine cl(argc, argv, {"help"});
  const auto& args = cl.positional();
  // The number of words decides which commands fit: "event museum" and "flush" pass, while a bare
  // "event" or "flush now" does not. Later code relies on this when it reads args[1].
  const bool known = args.size() == 2 ? (args[0] == "event" || args[0] == "pageview")
                                      : (args.size() == 1 && args[0] == "flush");
  const auto consent = cl.value("consent");
  // The order matters: !known is tested before args[0] is read, so an empty argument list never
  // reaches that index.
  if (!cl.error().empty() || cl.has("help") || !known || !cl.value("storage") ||
      (consent && *consent != "yes" && *consent != "no") || (cl.has("at") && args[0] != "event")) {
    if (!cl.error().empty()) std::fprintf(stderr, "orvane-analytics: %s\n", cl.error().c_str());
    usage();
    return cl.has("help") ? 0 : 2;
  }
  std::optional<device::Coordinate> at;
  if (const auto text = cl.value("at")) {
    // An unreadable position ends the run here, before anything is stored or tracked.
    at = device::parseCoordinate(*text);
    if (!at) {
      std::fprintf(stderr, "orvane-analytics: --at must be LAT,LON in degrees, not \"%s\"\n",
                   text->c_str());
      return 2;
    }
  }
  const auto options = ORVLaunchOptions::fromCommandLine(cl);
  if (!options) {
    std::fprintf(stderr, "orvane-analytics: %s\n", options.error().c_str());
    usage();
    return 2;
  }
  // This thread becomes the main one for the run loop, which is pumped by hand further down.
  base::RunLoop::bindMainToCurrentThread();
  if (const base::Status configured = ORVShellSetup::configure(*options); !configured) {
    std::fprintf(stderr, "orvane-analytics: %s\n", configured.error().c_str());
    return 1;
  }
  ORVProgramServices::installHubStore();
  auto& defaults = base::UserDefaults::standard();
  // Stored before the facade is fetched below; without --consent the value already in the defaults
  // stays as it is.
  if (consent) defaults.setBool(ORVAnalytics::kUsageTrackingKey, *consent == "yes");
  ORVAnalytics::deleteWebAnalyticsStoreOnlyOnce();
  if (options->location) {
    ORVCLLocation::sharedInstance()->startUpdatingLocation();
    base::RunLoop::main().pump();
  }

  // The stand-in clients, kept to report their queues.
  std::shared_ptr<analytics::HttpEventAnalyticsClient> events;
  // Both pointers stay null until the factory runs, and also when a client is of another type; the
  // totals at the end then print 0.
  std::shared_ptr<analytics::HttpWebAnalyticsClient> hits;
  // Installed before sharedInstance() is called, so that clients made from then on pass through
  // it. It captures the two pointers by reference and is therefore valid only while run() lasts.
  ORVAnalytics::setClientFactory([&](const std::string& token) {
    auto clients = ORVAnalytics::standInClients(token);
    // The cast shares ownership with the returned clients, so the queues read at the end are those
    // the facade was given.
    events = std::dynamic_pointer_cast<analytics::HttpEventAnalyticsClient>(clients.eventClient);
    hits = std::dynamic_pointer_cast<analytics::HttpWebAnalyticsClient>(clients.webClient);
    return clients;
  });
  auto facade = ORVAnalytics::sharedInstance();
  // Asks the facade rather than the option, so the line is also right when --consent was not
  // given.
  std::printf("consent: %s\n", facade->isTracking() ? "yes" : "no");

  if (args[0] == "event") {
    // Stays empty without --at, which tells the facade that the event has no position of its own.
    std::optional<device::Location> where;
    if (at) {
      where.emplace();
      where->coordinate = *at;
    }
    // Handed over by pointer and printed after the call, so the output shows what the facade left
    // in it.
    nlohmann::json properties = nlohmann::json::object();
    facade->trackEventAtLocationPropertiesTrackOnHub(args[1], where, &properties, true);
    std::printf("event: %s\n", args[1].c_str());
    std::printf("properties: %s\n", properties.dump().c_str());
    // The count is kept in the defaults under the event's own name, so it is read after the
    // tracking call.
    std::printf("count: %lld\n", static_cast<long long>(defaults.integerForKey(args[1])));
    base::drainGlobalQueues();  // the Hub event is written
    facade->didEnterBackground();
  } else if (args[0] == "pageview") {
    facade->trackPageView(args[1]);
    // Waits for the tracker's queue first, so that the number of web hits printed below is taken
    // after its work.
    facade->waitForTrackerQueue();
    std::printf("page view: %s\n", facade->isTracking() ? "queued" : "not sent: no consent");
  } else {
    // Runs on this thread and returns the outcome; the web hits are still waited for separately.
    const auto result = facade->checkTransmitSynchronously();
    facade->waitForTrackerQueue();
    std::printf("flush: %s\n", describe(result));
  }
  std::printf("queued events: %zu\n", events ? events->queuedEvents().size() : 0);
  std::printf("queued web hits: %zu\n", hits ? hits->queuedHits().size() : 0);
  return 0;
}

}  // namespace

// The arguments are parsed inside the body, so runMain covers that step too.
int main(int argc, char** argv) {
  return base::runMain("orvane-analytics", [&] { return run(argc, argv); });
}
