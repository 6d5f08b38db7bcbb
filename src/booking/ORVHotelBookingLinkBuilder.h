#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "places/ORVHotelBookingLinks.h"
#include "platform/base/Mutex.h"

// The stay of the current hotel search as its parameters hold it:
// "yyyy-MM-dd" texts, each missing until a search was made.
struct ORVHotelStayDates {
  std::optional<std::string> startDate;
  std::optional<std::string> endDate;
};

// The links to the hotel-booking partner's web site: a hotel's page, the
// partner's hotel search around a point, the query with the affiliate id
// and the tracking label, and the stay dates of the current search. The
// partner's addresses and affiliate id are settings of the information file
// (below); while one a link needs is unset, no link is made.
//
// The opening source says from where the next link is opened: a screen sets
// it just before, and the next query built consumes it (back to 0). Any
// thread: the source sits behind a lock, and the stay dates come from the
// source installed with setSearchParametersSource (the hotel search).
class ORVHotelBookingLinkBuilder final : public ORVHotelBookingLinks {
 public:
  static constexpr const char* kDesktopAddressKey = "BOOKING_PARTNER_DESKTOP_URL";
  static constexpr const char* kMobileAddressKey = "BOOKING_PARTNER_MOBILE_URL";
  static constexpr const char* kAffiliateIdKey = "BOOKING_PARTNER_AFFILIATE_ID";
  static constexpr const char* kPartnerNameKey = "BOOKING_PARTNER_NAME";

  // The opening sources.
  static constexpr std::int32_t kNoOpeningSource = 0;
  static constexpr std::int32_t kBookHotels = 1;
  static constexpr std::int32_t kSupportUs = 2;
  static constexpr std::int32_t kUrlCellAvailabilityNotChecked = 3;
  static constexpr std::int32_t kShowPricesAvailabilityNotChecked = 4;
  static constexpr std::int32_t kUrlCellAvailabilityChecked = 5;
  static constexpr std::int32_t kShowPricesAvailabilityChecked = 6;

  using SearchParametersSource = std::function<ORVHotelStayDates()>;

  // The one the program uses; its stay dates are those of the shared hotel
  // search (ORVHotelBookingSearchManager).
  static std::shared_ptr<ORVHotelBookingLinkBuilder> sharedInstance();

  // The stay dates of the current search; none installed: no search.
  void setSearchParametersSource(SearchParametersSource source);
  // "startDate" and "endDate" of the shared hotel search's parameters, when
  // they are texts.
  static ORVHotelStayDates searchManagerStayDates();

  // The partner's desktop address on a tablet, its mobile address otherwise
  // (also when the device cannot tell); nothing while that one is unset.
  static std::optional<std::string> bookingServerUrlForDevice();
  // The partner's name for the screens; nothing while unset.
  static std::optional<std::string> partnerDisplayName();
  // Whether the partner's links can be made on this device: its address for
  // the device and the affiliate id are set. Rows and buttons that only open
  // the partner's pages are not shown otherwise.
  static bool hasPartner();

  // "aid=<id>&label=<hub id>-<device>-<name>-<version>[-<source>]<suffix>";
  // consumes the opening source. Nothing while the affiliate id is unset
  // (the source is then kept).
  std::optional<std::string> urlPartWithLabelAndAIDWithOptionalHotelIDString(
      const std::optional<std::string>& suffix);

  // "<address>/hotel/<path>?<query>", the query's label ending in
  // "-uniq<id>" or "-orv<id>" when an id is given. Nothing without a path or
  // while a setting is unset.
  std::optional<std::string> buildBookingUrlWithDataFromDBWithHotelIDIsUniqueID(
      const std::optional<std::string>& path, std::optional<std::int64_t> hotelId,
      bool isUniqueId) override;

  // The partner's search within `radius` km of the point, with the stay
  // dates; its index page when any of the three is -1.
  std::optional<std::string> buildBookingUrlForNearbyHotelWithRadiusLatitudeLongitude(
      std::int64_t radius, double latitude, double longitude);

  // The link with the current search's stay dates appended, unless there
  // are none or the check-in lies before today (device calendar and time
  // zone). `useHotelSearchData` is not consulted.
  std::string updateBookingURL(const std::string& link, bool useHotelSearchData);
  // The same for given dates.
  static std::string linkWithStayDates(const std::string& link, const ORVHotelStayDates& dates);

  static std::string escapeString(const std::string& text);
  static std::string openingTypeEnumToString(std::int32_t source);

  std::int32_t bookingUrlOpeningSource();
  void setBookingUrlOpeningSource(std::int32_t source);

 private:
  ORVHotelStayDates searchParameters();

  base::Mutex mutex_;
  std::int32_t openingSource_ ORV_GUARDED_BY(mutex_) = kNoOpeningSource;
  SearchParametersSource searchParameters_ ORV_GUARDED_BY(mutex_);
};
