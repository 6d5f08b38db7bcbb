#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "guide/ORVGuideServices.h"
#include "places/ORVHotelAvailabilityRow.h"
#include "platform/base/Mutex.h"

namespace net {
struct HttpError;
}
class ORVGuideStructureHotelBooking;
class ORVMap;
class ORVMapObject;
struct ORVHotelReplyRows;

// One row of the Hub's availability reply: the hotel's ids in the city's map
// database (orvaneID) and globally (uniqueID), the prices of the stay as whole
// amounts, the partner's ranking and free rooms as sent, the internet flags,
// a large photo's address and the prices' currency.
class ORVHotelBookingSearchResult final : public ORVHotelAvailabilityRow {
 public:
  // A reply row, by position: 0 orvaneID and 9 uniqueID (decimal texts, or
  // null for none), 1 and 2 the prices (numbers or numeric texts, their whole
  // part: "89.90" is 89), 3 ranking and 4 free rooms (numbers), 5 internet
  // included and 6 free Wi-Fi (numbers or texts read as truth values), 7 the
  // photo's address, 8 the currency. Position k is read only when the row
  // holds more than k values; the rest stay empty.
  static std::shared_ptr<ORVHotelBookingSearchResult> fromReplyRow(const nlohmann::json& row);
  // The rows of a whole availability reply (see ORVHotelReplyRows).
  static ORVHotelReplyRows fromReply(std::string_view reply);

  const std::optional<std::int64_t>& orvaneID() const { return orvaneID_; }
  void setOrvaneID(std::optional<std::int64_t> id) { orvaneID_ = id; }
  const std::optional<std::int64_t>& uniqueID() const { return uniqueID_; }
  void setUniqueID(std::optional<std::int64_t> id) { uniqueID_ = id; }
  const std::optional<std::int64_t>& priceFromAmount() const { return priceFrom_; }
  void setPriceFrom(std::optional<std::int64_t> price) { priceFrom_ = price; }
  const std::optional<std::int64_t>& priceToAmount() const { return priceTo_; }
  void setPriceTo(std::optional<std::int64_t> price) { priceTo_ = price; }
  const std::optional<double>& ranking() const { return ranking_; }
  const std::optional<double>& availableRooms() const { return availableRooms_; }
  bool internetIncluded() const { return internetIncluded_; }
  bool freeWifi() const { return freeWifi_; }
  void setPicUrlLarge(std::optional<std::string> url) { picUrlLarge_ = std::move(url); }
  void setCurrency(std::optional<std::string> currency) { currency_ = std::move(currency); }

  // What a hotel place takes of the row (extendWithBookingData).
  std::optional<double> priceFrom() const override;
  std::optional<double> priceTo() const override;
  std::optional<std::string> picUrlLarge() const override { return picUrlLarge_; }
  std::optional<std::string> currency() const override { return currency_; }

 private:
  std::optional<std::int64_t> orvaneID_;
  std::optional<std::int64_t> uniqueID_;
  std::optional<std::int64_t> priceFrom_;
  std::optional<std::int64_t> priceTo_;
  std::optional<double> ranking_;
  std::optional<double> availableRooms_;
  bool internetIncluded_ = false;
  bool freeWifi_ = false;
  std::optional<std::string> picUrlLarge_;
  std::optional<std::string> currency_;
};

// What an availability reply holds. A reply beyond the Hub's limits on
// bytes, nesting and values (ORVHubResponse; logged), or one that is not
// JSON, holds nothing. Otherwise `readable` says whether the reply is an
// object whose "return" is a list, `refusedByHub` whether its "success" is
// false or 0, and `rows` are the list's rows in order (elements that are not
// arrays are no rows); a key given twice counts with its last value.
//
// The reply is read as a stream straight into the rows, never held parsed
// whole: a hotel list near the limits is some 25 MB of text, and a parsed
// document of it ten times that.
struct ORVHotelReplyRows {
  bool readable = false;
  bool refusedByHub = false;
  std::vector<std::shared_ptr<ORVHotelBookingSearchResult>> rows;
};

class ORVHotelBookingSearchManager;

// Receives the hotel booking manager's results, always on the main thread.
// Every operation has an empty default: a receiver overrides those it wants.
class ORVHotelBookingSearchManagerDelegate {
 public:
  virtual ~ORVHotelBookingSearchManagerDelegate() = default;
  // The node of the search's result (possibly without places).
  virtual void hotelBookingManagerDidFinishLoadingHotels(
      ORVHotelBookingSearchManager& manager,
      const std::shared_ptr<ORVGuideStructureHotelBooking>& result);
  // The availability request failed in transport (nothing was parsed).
  virtual void hotelBookingManagerDidFailLoadingHotelsWithError(
      ORVHotelBookingSearchManager& manager, const net::HttpError& error);
  // The photo addresses of a hotel (at least one).
  virtual void hotelBookingManagerDidFinishLoadingImageURLsForHotel(
      ORVHotelBookingSearchManager& manager, const std::vector<std::string>& urls,
      std::int64_t hotelId);
  virtual void hotelBookingManagerDidFailLoadingImageURLsForHotel(
      ORVHotelBookingSearchManager& manager, std::int64_t hotelId);
};

// What the filter list asks of a result: which groups it has.
struct ORVHotelGroupFlags {
  bool hasTopRatedHotels = false;
  bool hasThreeOrLessStarHotels = false;
  bool hasFourStarHotels = false;
  bool hasFiveStarHotels = false;
  bool hasSixStarHotels = false;
  bool hasSevenStarHotels = false;
  bool hasExpensiveHotels = false;
  bool hasMiddlePriceHotels = false;
  bool hasBudgetHotels = false;
};

// The hotel booking manager: asks the Hub which hotels of the current city
// have rooms for a stay, turns the answer into a hotels node over the map's
// add-on places, merges the live prices and photos into those places, splits
// them into groups (top rated, price tiers, star classes) and sorts them. It
// also fetches the photo addresses of one hotel.
//
// Threads: sendSearchParametersToHub() runs on a background thread of the
// caller's and blocks it for up to kRequestTimeout; everything else may be
// called from any thread (the screens use the main thread). Results and
// failures reach the delegate on the main thread. cancelSearch() makes the
// running search end without parsing and without a callback, whether it is
// still waiting for the Hub or not.
//
// The hotels node loads its places through the guide's hotel booking
// manager (ORVGuideServices::hotelBookingManager), whose node names the map:
// the program installs sharedInstance() there, a test its own manager.
class ORVHotelBookingSearchManager final
    : public ORVHotelBookingManager,
      public std::enable_shared_from_this<ORVHotelBookingSearchManager> {
 public:
  using Places = std::vector<std::shared_ptr<ORVMapObject>>;

  static constexpr double kRequestTimeout = 25.0;
  // Paths below the Hub's address.
  static constexpr const char* kAvailabilityPath = "user/booking/checkavailability";
  static constexpr const char* kPhotosPath = "user/booking/hoteldescriptionPhotos";
  // Sent after every availability request, with kOnlineProperty.
  static constexpr const char* kResultsEvent = "tap: hotel booking form results returned";
  static constexpr const char* kOnlineProperty = "Orvane user online";

  // The manager the program shares (made once, from any thread).
  static std::shared_ptr<ORVHotelBookingSearchManager> sharedInstance();
  // A manager of its own (tests, tools).
  ORVHotelBookingSearchManager();
  ~ORVHotelBookingSearchManager() override;
  ORVHotelBookingSearchManager(const ORVHotelBookingSearchManager&) = delete;
  ORVHotelBookingSearchManager& operator=(const ORVHotelBookingSearchManager&) = delete;

  // --- The search ------------------------------------------------------------------

  // The search dictionary of a stay: "startDate" and "endDate" as
  // "yyyy-MM-dd" texts of the two days (seconds since 1970, read in the
  // device's time zone), "max_persons", "mapId" and, when the device's locale
  // names a region, "countryCode". Made on the main thread before the
  // dictionary is stored or handed to the search thread.
  static nlohmann::json searchDictionary(double checkIn, double checkOut, std::int32_t guests,
                                         std::int64_t mapId);
  // Replaces "startDate" and "endDate" given as seconds since 1970 by their
  // "yyyy-MM-dd" texts (the Gregorian calendar, ASCII digits, whatever the
  // locale); texts stay as they are.
  static void formatSearchDates(nlohmann::json& parameters);
  // "yyyy-MM-dd" of a time in the device's time zone.
  static std::string dayText(double secondsSince1970);
  // The same time of day `days` calendar days later in the device's time
  // zone (a day across a daylight-saving change has 23 or 25 hours): the
  // check-out of a stay of that many nights, for its label and its request.
  static double addingCalendarDays(double secondsSince1970, int days);

  std::shared_ptr<ORVMap> map() const;
  void setMap(std::shared_ptr<ORVMap> map);
  // The dictionary of the current search (dates as "yyyy-MM-dd" texts:
  // dates given as seconds are formatted when stored), or nothing.
  std::optional<nlohmann::json> searchParameters() const;
  void setSearchParameters(std::optional<nlohmann::json> parameters);
  std::shared_ptr<ORVHotelBookingSearchManagerDelegate> delegate() const;
  void setDelegate(std::weak_ptr<ORVHotelBookingSearchManagerDelegate> delegate);
  // Where the next booking link is opened from; 0 when none. The source is
  // the shared link builder's, which the next link consumes.
  std::int32_t bookingUrlOpeningSource() const;
  void setBookingUrlOpeningSource(std::int32_t source);

  // The node of the last result, or null (ORVHotelBookingManager).
  std::shared_ptr<ORVGuideStructure> guideStructure() override;
  std::shared_ptr<ORVGuideStructureHotelBooking> hotelGuideStructure() const;
  // The rows of the last reply, in reply order.
  std::vector<std::shared_ptr<ORVHotelBookingSearchResult>> hotels() const;

  // Back to no search: no node, rows or search parameters, and the group
  // lists made afresh on next use (the group flags keep their values).
  void resetSearchParameters();
  // Runs one availability search and waits for it (never on the main
  // thread): formats the dates, posts the dictionary to the Hub, parses the
  // reply, and queues the result or the failure (of the transport, or a
  // reply that does not read as a list of rows) to the delegate on the main
  // thread. A search cancelled meanwhile neither parses nor calls
  // back. Sends kResultsEvent in every case.
  void sendSearchParametersToHub(nlohmann::json parameters);
  // The second half of a search: the reply's rows, the node of their hotels
  // with the rows merged into its places, the group flags, and the result
  // queued to the delegate. An unreadable reply or one without "return"
  // counts as no rows.
  void parseSearchResultsFromHub(const std::string& reply);
  // Abandons the running search, if any: it reports to nobody, and the
  // delegate is cleared.
  void cancelSearch();
  // Whether a search runs (its request, or the parse of its reply).
  bool isSearching() const;

  // Asks the Hub for the photo addresses of a hotel (its unique id on maps
  // searched through the index, else its catalogue id) on a background
  // queue and returns at once; the answer reaches the delegate on the main
  // thread. Not stopped by cancelSearch().
  void requestPhotosForHotel(std::int64_t hotelId);

  // --- Groups, filters and sorts -----------------------------------------------------

  // The group flags of the last result (set by each result).
  ORVHotelGroupFlags groupFlags() const;
  // Sets the flags from the node's places and the rows.
  void prepareResultsForUI();

  // The result's hotels of a group, made on first use after a result and
  // kept until the next reset.
  Places topRatedHotels();
  Places threeOrLessStarHotels();
  Places fourStarHotels();
  Places fiveStarHotels();
  Places sixStarHotels();
  Places sevenStarHotels();
  // The three price tiers: with the result's priced hotels sorted by price,
  // n of them, budget the first 4n/10 (cheapest first), middle up to 9n/10
  // and expensive the rest (both dearest first). Hotels without a live price
  // are in no tier.
  Places expensiveHotels();
  Places middlePriceHotels();
  Places budgetHotels();

  // New sorted arrays (stable; the input is not changed). Places that are
  // not hotels go after the hotels, equal among themselves.
  static Places sortHotelsByName(const Places& places);
  static Places sortHotelsByDistance(const Places& places);
  static Places sortHotelsByPopularity(const Places& places);
  // Cheapest first; hotels without a live price after the priced ones.
  static Places sortHotelsByPrice(const Places& places);

  // The result's hotels: the node's places, in the node's order.
  Places resultHotels();

 private:
  struct State;
  // Ends the search of that generation unless it was cancelled or replaced.
  void finishRequest(std::uint64_t generation);
  // Parses a reply for the search of `generation`; stops without results or
  // a callback once the generation has changed. A reply that does not read
  // or holds no "return" list counts as no rows, unless `refuseUnreadable`:
  // then nothing is done and the result is false.
  bool parseReply(const std::string& reply, std::uint64_t generation, bool refuseUnreadable);
  // Merges the first row of each id into the node's hotels.
  void prepareGuideStructure(const std::shared_ptr<ORVGuideStructureHotelBooking>& node,
                             const std::vector<std::shared_ptr<ORVHotelBookingSearchResult>>& rows,
                             bool byUniqueId);
  // The group of `stars` (3: three stars or less), made on first use.
  Places starGroup(int stars);
  void filterHotelsForPriceTiers();

  mutable base::Mutex mutex_;
  std::unique_ptr<State> state_ ORV_GUARDED_BY(mutex_);
};
