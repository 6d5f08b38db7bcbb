/*
 * Exercises the device layer with providers, a push service and an address book that need no
 * hardware, and checks the parsing and JSON forms of their values. The fixed and no-fix location
 * providers deliver from the main run loop, so their tests start updates, pump the loop and then
 * read what a Recorder delegate collected. The test provider instead delivers during the feeding
 * call. Device facts, the push service and the address book are reached through static or free
 * functions that outlive a test, so a test that replaces one puts a default back.
 */
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/device/AddressBook.h"
#include "platform/device/DeviceFacts.h"
#include "platform/device/FixedLocationProvider.h"
#include "platform/device/Location.h"
#include "platform/device/NoFixLocationProvider.h"
#include "platform/device/PushService.h"
#include "platform/device/RecordingAddressBook.h"
#include "platform/device/TestLocationProvider.h"
#include "platform/device/TestPushService.h"

namespace {

using device::Coordinate;

TEST(Device, ParseCoordinateAcceptsOnlyRangedPairs) {
  // Bounds are inclusive: 90,180 parses and 90.0001,0 does not. Blanks around a number and
  // exponents are accepted (1e1 gives 10), but a leftover character as in 1x or a third field
  // rejects the whole text. The nan row matters because NaN compares false with both limits, so a
  // test for being outside the range would let it through.
  struct Case {
    const char* text;
    std::optional<Coordinate> expected;
  } cases[] = {
      {"48.2,16.37", Coordinate{48.2, 16.37}},
      {" -33.9 , 151.2 ", Coordinate{-33.9, 151.2}},
      {"90,180", Coordinate{90, 180}},
      {"-90,-180", Coordinate{-90, -180}},
      {"1e1,2", Coordinate{10, 2}},
      {"90.0001,0", std::nullopt},
      {"0,-180.5", std::nullopt},
      {"48.2", std::nullopt},
      {"48.2,16.37,3", std::nullopt},
      {"48.2;16.37", std::nullopt},
      {"abc,def", std::nullopt},
      {"nan,0", std::nullopt},
      {"inf,0", std::nullopt},
      {"1x,2", std::nullopt},
      {",", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(device::parseCoordinate(c.text), c.expected) << c.text;
  }
}

TEST(Device, LocationAndHeadingSurviveJson) {
  device::Location l;
  l.coordinate = {41.15, -8.61};
  l.altitude = 12;
  l.horizontalAccuracy = 65;
  l.verticalAccuracy = 10;
  l.timestamp = 1'700'000'000.5;
  l.course = 90;
  l.speed = 1.5;
  EXPECT_EQ(device::Location::fromJson(l.toJson()), l);
  // A latitude without a longitude yields no location rather than one with a default filled in,
  // and a value that is not an object is refused as well.
  EXPECT_FALSE(device::Location::fromJson(nlohmann::json{{"latitude", 1.0}}));
  EXPECT_FALSE(device::Location::fromJson(nlohmann::json::array()));

  device::Heading h{12.5, 14.0, 5, 1'700'000'001};
  EXPECT_EQ(device::Heading::fromJson(h.toJson()), h);
  EXPECT_FALSE(device::Heading::fromJson(nlohmann::json{{"trueHeading", 1.0}}));
}

TEST(Device, IdiomsAndModelNames) {
  EXPECT_EQ(device::parseIdiom("phone"), device::Idiom::Phone);
  EXPECT_EQ(device::parseIdiom("Tablet"), device::Idiom::Tablet);
  EXPECT_FALSE(device::parseIdiom("watch"));

  // A device family named by the machine wins over the idiom: iPad3,4 is an iPad even with the
  // Phone idiom. x86_64 names no family, so there the idiom decides between iPad and iPhone.
  struct Case {
    const char* machine;
    device::Idiom idiom;
    const char* model;
  } cases[] = {
      {"iPod5,1", device::Idiom::Phone, "iPod touch"}, {"iPad3,4", device::Idiom::Phone, "iPad"},
      {"x86_64", device::Idiom::Tablet, "iPad"},       {"x86_64", device::Idiom::Phone, "iPhone"},
      {"iPhone7,2", device::Idiom::Phone, "iPhone"},
  };
  for (const auto& c : cases) {
    device::DeviceFacts f;
    f.machine = c.machine;
    f.idiom = c.idiom;
    EXPECT_EQ(f.modelName(), c.model) << c.machine;
  }
}

TEST(Device, FactsDefaultsAndOverride) {
  device::DeviceFacts detected = device::DeviceFacts::detect();
  EXPECT_FALSE(detected.machine.empty());
  EXPECT_EQ(detected.systemVersion, "8.0");
  EXPECT_EQ(detected.scale, 2.0);
  // A machine may have no usable network interface, so the hardware address is demanded only when
  // detection named one.
  if (!detected.networkInterface.empty()) {
    EXPECT_TRUE(device::hardwareAddress(detected.networkInterface));
  }
  EXPECT_FALSE(device::hardwareAddress("no-such-interface0"));

  device::DeviceFacts custom;
  custom.machine = "iPhone5,2";
  custom.systemVersion = "7.1.2";
  device::setFacts(custom);
  EXPECT_EQ(device::facts().machine, "iPhone5,2");
  EXPECT_EQ(device::facts().systemVersion, "7.1.2");
  // Later tests in the same process read these facts too. The checks above are EXPECTs, which do
  // not return early, so this line is reached even when one fails.
  device::setFacts(detected);
}

// Records what a provider delivers.
class Recorder : public device::LocationProviderDelegate {
 public:
  // Both lists grow together, so olds[i] is the previous fix reported along with locations[i].
  void locationManagerDidUpdateToLocationFromLocation(
      const device::Location& l, const std::optional<device::Location>& old) override {
    locations.push_back(l);
    olds.push_back(old);
  }
  void locationManagerDidFailWithError(const device::LocationError& e) override {
    errors.push_back(e);
  }
  void locationManagerDidUpdateHeading(const device::Heading& h) override { headings.push_back(h); }
  bool locationManagerShouldDisplayHeadingCalibration() override { return true; }

  std::vector<device::Location> locations;
  std::vector<std::optional<device::Location>> olds;
  std::vector<device::LocationError> errors;
  std::vector<device::Heading> headings;
};

TEST(Device, NoFixProviderReportsLocationUnknownLaterAndOnlyWhileStarted) {
  // Declared before the provider and so destroyed after it; the provider holds a plain pointer to
  // it.
  Recorder recorder;
  device::NoFixLocationProvider provider;
  provider.setDelegate(&recorder);
  EXPECT_FALSE(provider.headingAvailable());

  provider.startUpdatingLocation();
  EXPECT_TRUE(recorder.errors.empty());  // never from inside the start call
  base::RunLoop::main().pump();
  ASSERT_EQ(recorder.errors.size(), 1u);
  EXPECT_EQ(recorder.errors[0].domain, device::kLocationErrorDomain);
  EXPECT_EQ(recorder.errors[0].code, device::kLocationErrorLocationUnknown);
  EXPECT_TRUE(recorder.locations.empty());

  // Stopping before the loop runs must drop the report already due, so the count stays at 1.
  provider.startUpdatingLocation();
  provider.stopUpdatingLocation();
  base::RunLoop::main().pump();
  EXPECT_EQ(recorder.errors.size(), 1u);

  {
    // The inner scope destroys the provider while its report is still pending; the pump that
    // follows must not reach the dead object.
    device::NoFixLocationProvider gone;
    gone.setDelegate(&recorder);
    gone.startUpdatingLocation();
  }
  base::RunLoop::main().pump();  // the destroyed provider reports nothing
  EXPECT_EQ(recorder.errors.size(), 1u);
}

TEST(Device, FixedProviderDeliversItsCoordinateAsAFix) {
  base::VirtualClock clock(1'800'000'000);
  // Declared after the clock, so the override ends before the clock it refers to is destroyed.
  base::ScopedClockOverride guard(clock);
  Recorder recorder;
  device::FixedLocationProvider provider({41.1496, -8.611});
  provider.setDelegate(&recorder);
  provider.startUpdatingLocation();
  EXPECT_TRUE(recorder.locations.empty());
  base::RunLoop::main().pump();
  ASSERT_EQ(recorder.locations.size(), 1u);
  EXPECT_EQ(recorder.locations[0].coordinate, (Coordinate{41.1496, -8.611}));
  EXPECT_GT(recorder.locations[0].horizontalAccuracy, 0);
  EXPECT_EQ(recorder.locations[0].timestamp, 1'800'000'000);
  EXPECT_FALSE(recorder.olds[0]);

  // The second fix is taken at 1'800'000'005, which lets the check on olds[1] tell the previous
  // fix from the new one.
  clock.advance(5);
  provider.startUpdatingLocation();
  base::RunLoop::main().pump();
  ASSERT_EQ(recorder.locations.size(), 2u);
  EXPECT_EQ(recorder.olds[1], recorder.locations[0]);

  provider.startUpdatingLocation();
  provider.stopUpdatingLocation();
  base::RunLoop::main().pump();
  EXPECT_EQ(recorder.locations.size(), 2u);
  EXPECT_TRUE(recorder.errors.empty());
}

TEST(Device, TestProviderPassesWhatTheTestFeeds) {
  Recorder recorder;
  device::TestLocationProvider provider;
  provider.setDelegate(&recorder);
  device::Location a;
  a.coordinate = {1, 2};
  device::Location b;
  b.coordinate = {3, 4};
  // No pump is needed from here on, as each deliver call reaches the recorder before it returns.
  provider.deliverLocation(a);
  provider.deliverLocation(b);
  provider.deliverHeading({10, 20, 1, 0});
  provider.deliverError({});
  ASSERT_EQ(recorder.locations.size(), 2u);
  EXPECT_FALSE(recorder.olds[0]);
  EXPECT_EQ(recorder.olds[1], a);
  EXPECT_EQ(recorder.headings.size(), 1u);
  EXPECT_EQ(recorder.errors.size(), 1u);
  EXPECT_TRUE(provider.askShouldDisplayHeadingCalibration());
}

TEST(Device, TheSystemsPushServiceIsUnavailableAndComesBackAfterAStandIn) {
  const auto system = device::PushService::installed();
  EXPECT_FALSE(system->available());
  auto standIn = std::make_shared<device::TestPushService>();
  device::PushService::install(standIn);
  EXPECT_EQ(device::PushService::installed(), standIn);
  EXPECT_TRUE(device::PushService::installed()->available());
  device::PushService::install(nullptr);
  EXPECT_FALSE(device::PushService::installed()->available());
}

TEST(AddressBookTest, LinuxHasNoneAndRefusesEveryAccess) {
  // Clears whatever book an earlier test may have installed.
  device::AddressBook::install(nullptr);
  auto book = device::AddressBook::installed();
  EXPECT_FALSE(book->available());
  EXPECT_EQ(book->authorizationStatus(), device::AddressBookAuthorization::NotAvailable);
  std::atomic<int> answers{0};
  // Starts as true so that the later check proves the callback stored a refusal; the values are
  // atomic because the answer may come on a queue's thread.
  std::atomic<bool> granted{true};
  std::atomic<std::int32_t> code{0};
  book->requestAccess([&](bool g, std::int32_t c) {
    granted = g;
    code = c;
    ++answers;
  });
  // Waits for the answer before it is checked. The callback refers to locals of this test, so it
  // must have run before they go out of scope.
  base::drainGlobalQueues();
  EXPECT_EQ(answers.load(), 1);
  EXPECT_FALSE(granted.load());
  EXPECT_EQ(code.load(), device::AddressBook::kNotAvailableError);
  EXPECT_TRUE(book->allEmailAddresses().empty());
}

TEST(AddressBookTest, TheRecordingBookGivesEveryAddressInOrderOnceAccessIsGranted) {
  device::RecordingAddressBook book(
      {.status = device::AddressBookAuthorization::NotDetermined,
       .people = {{"b@x.example", "a@x.example"}, {}, {"b@x.example"}}});
  EXPECT_TRUE(book.allEmailAddresses().empty()) << "nothing before access";
  // An empty callback is allowed, and the status has moved from NotDetermined to Authorized by the
  // time the call returns.
  book.requestAccess({});
  EXPECT_EQ(book.authorizationStatus(), device::AddressBookAuthorization::Authorized);
  EXPECT_EQ(book.allEmailAddresses(),
            (std::vector<std::string>{"b@x.example", "a@x.example", "b@x.example"}));
  // The first entry is the read made before access: it returned nothing but is still recorded. The
  // status entry comes from the authorizationStatus check above.
  EXPECT_EQ(book.calls(), (std::vector<std::string>{"emails", "access", "status", "emails"}));
}

}  // namespace
