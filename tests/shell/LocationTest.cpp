/*
 * Checks the location service, which stands between a location provider and the rest of the app.
 * The provider delivers positions, headings and errors to the service as its delegate; the service
 * keeps the latest state and posts notifications, which the fixture records in order. A test
 * provider and a virtual clock take the place of hardware and real time, so each delivery has an
 * exact result. Further tests cover the pure functions for equality, error texts and bearings, and
 * the shared instance that the shell configuration creates.
 */
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ShellTestSupport.h"
#include "platform/base/Clock.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/device/DeviceFacts.h"
#include "platform/device/TestLocationProvider.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVShellSetup.h"

namespace {

using device::Coordinate;
using device::InterfaceOrientation;
using device::Location;

// Held as a float because the service returns headings and bearings as floats.
constexpr float kPi = static_cast<float>(M_PI);

// Sets only the fields the tests vary. With the default accuracy, two fixes differ only by their
// coordinates.
Location fix(double lat, double lon, double accuracy = 65) {
  Location l;
  l.coordinate = {lat, lon};
  l.horizontalAccuracy = accuracy;
  return l;
}

// What the location service posted, in order.
struct Posted {
  std::string name;
  std::optional<Location> location;
  std::optional<device::Heading> heading;
  std::optional<std::string> error;
  // Tells a post without any user info from one whose user info holds no position.
  bool hasUserInfo = false;
};

class LocationServiceTest : public ::testing::Test {
 protected:
  LocationServiceTest()
      : provider_(std::make_shared<device::TestLocationProvider>()),
        service_(std::make_unique<ORVCLLocation>(provider_)) {
    for (const char* name : {"newLocation", "newHeading", "locationError"}) {
      // Observes this service only, so posts from a second service created within a test do not
      // get into the list.
      tokens_.push_back(base::NotificationCenter::defaultCenter().addObserver(
          name, service_.get(), [this](const base::Notification& n) {
            // Decodes with the service's own static readers, so each test also checks that what
            // was posted can be read back.
            posted_.push_back({n.name, ORVCLLocation::locationFromNotification(n),
                               ORVCLLocation::headingFromNotification(n),
                               ORVCLLocation::errorMessageFromNotification(n),
                               n.userInfo != nullptr});
          }));
    }
  }

  // Declared before the service, so the fixed time is in force when the service is built and until
  // it is gone.
  base::VirtualClock clock_{1'750'000'000};
  base::ScopedClockOverride clockGuard_{clock_};
  std::shared_ptr<device::TestLocationProvider> provider_;
  std::unique_ptr<ORVCLLocation> service_;
  std::vector<base::ObserverToken> tokens_;
  std::vector<Posted> posted_;
};

TEST_F(LocationServiceTest, StartAsksForPermissionWhereOfferedAndStartsUpdates) {
  // The service registers itself as the delegate when it is constructed; the provider's deliveries
  // reach it from then on.
  EXPECT_EQ(provider_->delegate(), service_.get());
  service_->startUpdatingLocation();
  EXPECT_EQ(provider_->authorizationRequests(), 1);
  EXPECT_TRUE(provider_->updatingLocation());

  // A provider that offers no permission request must still be started, only without being asked.
  auto quiet = std::make_shared<device::TestLocationProvider>();
  quiet->setOffersWhenInUseAuthorization(false);
  ORVCLLocation other(quiet);
  other.startUpdatingLocation();
  EXPECT_EQ(quiet->authorizationRequests(), 0);
  EXPECT_EQ(quiet->locationStarts(), 1);
}

TEST_F(LocationServiceTest, PositionsWithinTheEqualityRulePostOnce) {
  EXPECT_FALSE(service_->currentLocation());
  service_->startUpdatingLocation();
  // These three fixes fall into the same cell: floor(48.20817 * 100000) and floor(48.208179 *
  // 100000) are both 4820817. Only the first is posted, and it also stays the current position.
  provider_->deliverLocation(fix(48.208170, 16.373810));
  provider_->deliverLocation(fix(48.208175, 16.373815));  // same 1/100000 cell, same accuracy
  provider_->deliverLocation(fix(48.208179, 16.373819));
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(posted_[0].name, "newLocation");
  EXPECT_EQ(posted_[0].location, fix(48.208170, 16.373810));
  EXPECT_EQ(service_->currentLocation(), fix(48.208170, 16.373810));

  provider_->deliverLocation(fix(48.208179, 16.373819, 30));  // accuracy changed
  provider_->deliverLocation(fix(48.208190, 16.373819, 30));  // moved to the next cell
  ASSERT_EQ(posted_.size(), 3u);
  EXPECT_EQ(service_->currentLocation(), fix(48.208190, 16.373819, 30));
}

// Equality goes by cell, not by distance. 48.123451 and 48.123459 are 0.000008 degrees apart and
// equal, both in cell 4812345, while 48.123449 is only 0.000002 away from the first but lies in
// cell 4812344. Around zero, floor puts -0.000001 into cell -1 and 0.000001 into cell 0;
// truncation would put both into 0. Accuracy has no such tolerance.
TEST(LocationEquality, FloorsOfHundredThousandthsAndExactAccuracy) {
  struct Case {
    Location a, b;
    bool equal;
  } cases[] = {
      {fix(48.2, 16.3), fix(48.2, 16.3), true},
      {fix(48.123451, 16.5), fix(48.123459, 16.5), true},
      {fix(48.123449, 16.5), fix(48.123451, 16.5), false},  // across a cell border
      {fix(48.1, 16.123451), fix(48.1, 16.123462), false},
      {fix(-0.000001, 0), fix(0.000001, 0), false},  // floor, not truncation
      {fix(48.2, 16.3, 65), fix(48.2, 16.3, 65.0001), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ORVCLLocation::locationEqualToLocation(c.a, c.b), c.equal)
        << c.a.coordinate.latitude << "," << c.a.coordinate.longitude << " / "
        << c.b.coordinate.latitude << "," << c.b.coordinate.longitude;
  }
}

TEST_F(LocationServiceTest, ErrorsClearThePositionAndAreReportedOnlyAfterAStart) {
  // Accepted although nothing was started: the service takes each position the provider delivers.
  provider_->deliverLocation(fix(1, 2));
  ASSERT_TRUE(service_->currentLocation());
  device::LocationError denied{device::kLocationErrorDomain, device::kLocationErrorDenied, ""};
  provider_->deliverError(denied);
  // The position is dropped even when the error itself is not reported, so no stale position
  // outlives a failure.
  EXPECT_FALSE(service_->currentLocation());
  ASSERT_EQ(posted_.size(), 1u);  // the position only

  service_->startUpdatingLocation();
  provider_->deliverError(denied);
  ASSERT_EQ(posted_.size(), 2u);
  EXPECT_EQ(posted_[1].name, "locationError");
  EXPECT_EQ(posted_[1].error,
            "This app was denied use of your location. You can turn on location services for "
            "this App in the Apple Settings App of your device.\n");

  service_->stopUpdatingLocation();  // the request flag stays set
  provider_->deliverError({});
  EXPECT_EQ(posted_.back().name, "locationError");
}

TEST(LocationErrors, MessagesByDomainAndCode) {
  // Within the location domain code 0 gives the plain sentence, and the other codes here are
  // appended to it. The error's own description, "x" in these rows, is ignored there and shown
  // only for a foreign domain. The denied code has a text of its own, checked above.
  struct Case {
    device::LocationError error;
    const char* message;
  } cases[] = {
      {{device::kLocationErrorDomain, 0, "x"}, "Your device cannot determine your location\n"},
      {{device::kLocationErrorDomain, 2, "x"}, "Your device cannot determine your location 2\n"},
      {{device::kLocationErrorDomain, -7, "x"}, "Your device cannot determine your location -7\n"},
      {{"NSURLErrorDomain", -1009, "The Internet connection appears to be offline."},
       "Error domain: \"NSURLErrorDomain\"  Error code: -1009\n"
       "Description: \"The Internet connection appears to be offline.\"\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ORVCLLocation::errorMessageForError(c.error), c.message) << c.error.code;
  }
}

TEST_F(LocationServiceTest, AFixedPositionStandsInUntilUpdatesStop) {
  service_->startUpdatingLocation();
  provider_->deliverLocation(fix(10, 10));
  service_->setFixedLocation({41.1496, -8.611});
  // The fixed position is a complete location: altitude and horizontal accuracy are set to 100,
  // and the timestamp comes from the virtual clock.
  Location expected;
  expected.coordinate = {41.1496, -8.611};
  expected.altitude = 100;
  expected.horizontalAccuracy = 100;
  expected.verticalAccuracy = 0;
  expected.timestamp = 1'750'000'000;
  EXPECT_EQ(service_->currentFixedLocation(), expected);
  EXPECT_EQ(service_->currentLocation(), expected);
  // Setting the fixed position posts it at once, without waiting for the provider.
  ASSERT_EQ(posted_.size(), 2u);
  EXPECT_EQ(posted_[1].location, expected);

  // Each real delivery now only triggers a post of the fixed position, and the equality rule does
  // not apply. The error is neither posted nor allowed to clear the position, so the count goes
  // from 2 to 4 and not to 5.
  provider_->deliverLocation(fix(20, 20));
  provider_->deliverLocation(fix(20, 20));  // repeated even when unchanged
  provider_->deliverError({});
  ASSERT_EQ(posted_.size(), 4u);
  EXPECT_EQ(posted_[2].location, expected);
  EXPECT_EQ(posted_[3].location, expected);
  EXPECT_EQ(service_->currentLocation(), expected);

  provider_->deliverHeading({30, 40, 5, 0});
  service_->startUpdatingHeading();
  // Stopping also ends heading updates and clears the heading and the fixed position, not only the
  // current one.
  service_->stopUpdatingLocation();
  EXPECT_FALSE(provider_->updatingLocation());
  EXPECT_FALSE(provider_->updatingHeading());
  EXPECT_FALSE(service_->currentLocation());
  EXPECT_FALSE(service_->currentFixedLocation());
  EXPECT_FALSE(service_->currentHeading());
  ASSERT_EQ(posted_.back().name, "newLocation");
  // A "newLocation" without user info tells observers that there is no position any more, so they
  // must not expect one in each such post.
  EXPECT_FALSE(posted_.back().hasUserInfo);

  provider_->deliverLocation(fix(20, 20));  // the real position is back
  EXPECT_EQ(service_->currentLocation(), fix(20, 20));
}

TEST_F(LocationServiceTest, HeadingsArePostedAndTurnedByTheInterfaceOrientation) {
  // -1 stands for no heading yet; real results in this test are zero or more.
  EXPECT_EQ(service_->calcHeading(), -1.0f);
  EXPECT_TRUE(service_->headingAvailable());
  provider_->setHeadingAvailable(false);
  EXPECT_FALSE(service_->headingAvailable());
  // Starts even though the provider reports no heading support; checking headingAvailable is up to
  // the caller.
  service_->startUpdatingHeading();
  EXPECT_EQ(provider_->headingFilter(), 1.5);
  EXPECT_TRUE(provider_->updatingHeading());
  service_->stopUpdatingHeading();
  EXPECT_FALSE(provider_->updatingHeading());

  InterfaceOrientation orientation = InterfaceOrientation::Portrait;
  // Asked again at each calculation, so changing the variable turns the result without installing
  // a new source.
  service_->setInterfaceOrientationSource([&] { return orientation; });
  // The result is the heading plus the turn of the interface, in radians: 90 degrees plus 90 for
  // LandscapeLeft gives 180, which is pi. It is not wrapped, so 180 plus 180 gives 2 pi and not 0.
  // A true heading of 0 is a valid north and must not fall back to the magnetic value.
  struct Case {
    double trueHeading;
    double magnetic;
    InterfaceOrientation orientation;
    float expected;
  } cases[] = {
      {90, 10, InterfaceOrientation::LandscapeLeft, kPi},
      {90, 10, InterfaceOrientation::Portrait, kPi / 2},
      {-1, 45, InterfaceOrientation::Portrait, kPi / 4},  // magnetic when the true one is -1
      {0, 45, InterfaceOrientation::Portrait, 0},
      {180, 0, InterfaceOrientation::PortraitUpsideDown, 2 * kPi},
      {0, 0, InterfaceOrientation::LandscapeRight, 3 * kPi / 2},
  };
  for (const auto& c : cases) {
    orientation = c.orientation;
    // The magnetic heading comes first in this struct, the reverse of the order in the table
    // above.
    provider_->deliverHeading({c.magnetic, c.trueHeading, 5, 0});
    EXPECT_NEAR(service_->calcHeading(), c.expected, 1e-6) << c.trueHeading;
  }
  // The first two cases deliver identical headings and both are posted; the rule that drops
  // repeated positions does not apply to headings.
  ASSERT_EQ(posted_.size(), std::size(cases));
  EXPECT_EQ(posted_[0].name, "newHeading");
  EXPECT_EQ(posted_[0].heading, (device::Heading{10, 90, 5, 0}));
}

TEST_F(LocationServiceTest, CalibrationPanelFollowsTheFlag) {
  // The provider asks its delegate whether to show the panel, and the answer is no until the flag
  // is set.
  EXPECT_FALSE(provider_->askShouldDisplayHeadingCalibration());
  service_->setShouldShowLocationCalibration(true);
  EXPECT_TRUE(provider_->askShouldDisplayHeadingCalibration());
}

TEST_F(LocationServiceTest, PositionAsText) {
  // Without a position there is no text at all, so callers have to check before reading lat and
  // lon.
  EXPECT_FALSE(service_->currentLocationAsString());
  EXPECT_FALSE(service_->currentLocationWith2DigitsAsString());
  provider_->deliverLocation(fix(48.2081, -16.3738));
  auto one = service_->currentLocationAsString();
  ASSERT_TRUE(one);
  // Values are rounded, not cut off: -16.3738 becomes -16.4 with one digit and -16.37 with two.
  EXPECT_EQ(one->lat, "48.2");
  EXPECT_EQ(one->lon, "-16.4");
  auto two = service_->currentLocationWith2DigitsAsString();
  EXPECT_EQ(two->lat, "48.21");
  EXPECT_EQ(two->lon, "-16.37");
  // The caller's printf format is applied to each coordinate separately, so it must hold exactly
  // one floating-point conversion.
  EXPECT_EQ(service_->currentLocationWithCertainFormatAsString("%.3f")->lat, "48.208");
}

TEST(LocationBearing, InitialGreatCircleBearingInRadians) {
  struct Case {
    Coordinate from, to;
    float expected;
  } cases[] = {
      {{0, 0}, {1, 0}, 0},
      {{0, 0}, {0, 1}, kPi / 2},
      {{0, 0}, {-1, 0}, kPi},
      {{0, 0}, {0, -1}, -kPi / 2},
      {{48.2082, 16.3738}, {48.2082, 16.3738}, 0},
      // Vienna to Porto: west-south-west.
      {{48.2082, 16.3738}, {41.1496, -8.6110}, -1.7885f},
  };
  for (const auto& c : cases) {
    float bearing = ORVCLLocation::getHeadingForDirectionFromCoordinateToCoordinate(c.from, c.to);
    // The tolerance leaves room for the expected value written with four decimals and for float
    // rounding.
    EXPECT_NEAR(bearing, c.expected, 2e-4) << c.to.latitude << "," << c.to.longitude;
  }
}

class LocationSharedTest : public shelltest::ShellTest {};

// The machine string decides first: both phone cases have the same idiom, but "iPod5,1" gets the
// iPod text. For the other machine the idiom chooses between the tablet and the general text.
TEST_F(LocationSharedTest, HelpTextFollowsTheKindOfDevice) {
  struct Case {
    const char* machine;
    const char* idiom;
    const char* begins;
    const char* ends;
  } cases[] = {
      {"iPod5,1", "phone", "The iPod Touch locates you using WiFi.\n\nEven if",
       "for obtaining your location.\n"},
      {"x86_64", "tablet", "The iPad uses 2 the iPad 3G uses 3 methods to locate you:\n\n 1. Cell",
       "DO NOT use 'Airplane Mode' since GPS is turned off during airplane mode.\n"},
      {"x86_64", "phone",
       "Tip: If you visit a new city and have problems determining your location be patient",
       "normally cannot determine your location in roaming environments."},
  };
  for (const auto& c : cases) {
    ORVLaunchOptions o = options();
    o.machine = c.machine;
    o.idiom = c.idiom;
    configure(o);
    std::string text = ORVCLLocation::getLocationHelpMessage();
    // Only the start and the end are compared, which is enough to tell the texts apart and to
    // notice one that was cut short.
    EXPECT_TRUE(text.starts_with(c.begins)) << text;
    EXPECT_TRUE(text.ends_with(c.ends)) << text;
  }
}

TEST_F(LocationSharedTest, SharedInstanceUsesTheConfiguredProvider) {
  ORVLaunchOptions o = options();
  o.location = Coordinate{41.1496, -8.611};
  configure(o);
  auto shared = ORVCLLocation::sharedInstance();
  EXPECT_EQ(ORVCLLocation::sharedInstance(), shared);
  shared->startUpdatingLocation();
  // Gives deliveries queued on the main run loop their turn before the position is read.
  base::RunLoop::main().pump();
  ASSERT_TRUE(shared->currentLocation());
  EXPECT_EQ(shared->currentLocation()->coordinate, (Coordinate{41.1496, -8.611}));

  configure(options());  // no position: the no-fix provider reports an error
  std::vector<std::string> errors;
  auto noFix = ORVCLLocation::sharedInstance();
  // A new configuration replaces the shared instance, so a pointer kept from before no longer
  // belongs to the current one. The old instance is still held here, so the new one cannot sit at
  // its address.
  EXPECT_NE(noFix, shared);
  // Registered for the new instance and before the start, so the error from that start cannot be
  // missed.
  auto token = base::NotificationCenter::defaultCenter().addObserver(
      "locationError", noFix.get(), [&](const base::Notification& n) {
        errors.push_back(ORVCLLocation::errorMessageFromNotification(n).value_or(""));
      });
  noFix->startUpdatingLocation();
  base::RunLoop::main().pump();
  EXPECT_EQ(errors, std::vector<std::string>{"Your device cannot determine your location\n"});
  EXPECT_FALSE(noFix->currentLocation());

  auto test = std::make_shared<device::TestLocationProvider>();
  // The next request for the shared instance uses this provider without another configure call.
  ORVShellSetup::setLocationProviderForTesting(test);
  EXPECT_EQ(ORVCLLocation::sharedInstance()->locationManager(), test);
}

}  // namespace
