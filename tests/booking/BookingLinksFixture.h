#pragma once

#include <memory>
#include <optional>
#include <string>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "hub/HubFacadeFakes.h"
#include "platform/base/Clock.h"

class ORVMap;

namespace bookingtest {

// A shell of the multi-city edition on a phone with the partners' settings
// (booking: http://www.booking.example and http://m.booking.example,
// affiliate 304142; tours: stem www.tours.example, partner PX7Q), the place
// table of the resources, the machine "iPhone5,2", ICU's locale "de_DE" and
// the C library's German numbers when the system has them, the time zone
// "Europe/Lisbon" and a virtual clock.
class BookingLinksTest : public hubtest::FacadeTest {
 protected:
  BookingLinksTest();
  void SetUp() override;
  void TearDown() override;

  // No search, no opening source, and the shared links reading the shared
  // search again.
  static void resetSharedLinks();
  // The information file again, with `extraKeys` after the partners' keys
  // (a key given twice takes the later value).
  void writeSettings(const std::string& extraKeys);
  static void setTablet(bool tablet);
  // Sets the clock to that UTC time ("2027-05-01T12:00:00Z").
  void setNow(const std::string& iso8601);
  // A map of Vienna (centre 48.2085, 16.3731; corners 48.33, 16.18 and
  // 48.12, 16.58) in the maps directory, made the active map until the test
  // ends.
  std::shared_ptr<ORVMap> activateViennaMap();
  // The last URL handed to the outside browser, or nothing.
  static std::optional<std::string> lastOpenedURL();

  base::VirtualClock clock_;

 private:
  std::optional<base::ScopedClockOverride> clockOverride_;
  icu::Locale previousLocale_;
  icu::TimeZone* previousZone_ = nullptr;
  std::string previousNumbers_;
};

}  // namespace bookingtest
