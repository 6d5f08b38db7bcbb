#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "places/ORVPublicMapObject.h"

class ORVHotelAvailabilityRow;
class ORVMapObjectIndexable;

// A place of a map's add-on database, in practice a hotel: stars, the price
// range of the partner's data, the review score (0 to 10) and count, the
// booking link, and the map-database place it overlaps (the same real place)
// or replaces in merged results. The live availability search later merges
// current prices into it (extendWithBookingData()).
//
// The partner's values and the booking link are details: their getters load
// them first (from the attached add-on database "addondb" for SQL maps); the
// booking link comes from the hotel booking service (ORVPlaceServices),
// asked after the map connection's lock is released.
//
// Equality is the public place's, which also matches the map-database place
// whose orvaneId is this hotel's overlappedID; hash() comes from
// overlappedID first, so the hotel hashes like the place it overlaps.
class ORVAddonPublicMapObject : public ORVPublicMapObject {
 public:
  // The values of the Hub's initialiser (a hotel made from stored or
  // received user data).
  struct HotelValues {
    std::optional<std::string> name;
    std::optional<std::string> nameEn;
    double latitude = 0;
    double longitude = 0;
    double rating = 0;
    std::optional<std::string> priceCurrency;
    std::optional<std::int64_t> overlappedID;
    std::optional<std::int64_t> replacesID;
    std::int64_t priceFrom = 0;
    std::int64_t priceTo = 0;
    std::optional<std::string> bookingUri;
    double reviewsScore = 0;
    std::int64_t reviewsNumber = 0;
  };

  ORVAddonPublicMapObject();
  // Name, English name and position as the root keeps them; score() and
  // reviewsScore() both take the review score.
  explicit ORVAddonPublicMapObject(const HotelValues& values);
  ~ORVAddonPublicMapObject() override;

  // The public place's row constructor, then overlappedID from OVERLAP_ID
  // (NULL: none) and replacesID: the place's own orvaneId when
  // ORIG_ID_BEFORE_MATCH is not 0, else overlappedID. Null as the public
  // place's.
  static std::shared_ptr<ORVAddonPublicMapObject> fromResultSet(const base::ResultSet& row,
                                                                const ORVMap& map,
                                                                bool loadLocalized);

  // A hotel from a record of the map's place index (the public place's
  // record constructor); the partner's values come from the record.
  static std::shared_ptr<ORVAddonPublicMapObject> withIndexable(const ORVMapObjectIndexable& record,
                                                                ORVMap& map);
  // The public place's details, then stars, currency, prices (whole
  // numbers), review score and count from the record, no ties to the map
  // database, and the booking link the booking service builds from the
  // record's booking data.
  void loadDetailFromIndexableMap(const ORVMapObjectIndexable& record, ORVMap& map) override;

  // --- Partner data (each getter loads the details first) ------------------------

  std::int64_t priceFrom();
  std::int64_t priceTo();
  std::optional<std::string> priceCurrency();
  std::optional<std::string> bookingUri();
  double rating();
  double reviewsScore();
  std::int64_t reviewsNumber();
  void setPriceFrom(std::int64_t price) { priceFrom_ = price; }
  void setPriceTo(std::int64_t price) { priceTo_ = price; }
  void setPriceCurrency(std::optional<std::string> currency) {
    priceCurrency_ = std::move(currency);
  }
  void setBookingUri(std::optional<std::string> uri) { bookingUri_ = std::move(uri); }
  void setRating(double rating) { rating_ = rating; }
  void setReviewsScore(double score) { reviewsScore_ = score; }
  void setReviewsNumber(std::int64_t count) { reviewsNumber_ = count; }

  // The partner's values as they stand, without loading the details (see
  // ORVMapObject::detailFieldsAsLoaded).
  struct PartnerFields {
    std::int64_t priceFrom = 0;
    std::int64_t priceTo = 0;
    double rating = 0;
    std::optional<std::string> bookingUri;
    std::optional<std::string> priceCurrency;
    std::int64_t reviewsNumber = 0;
    double reviewsScore = 0;
  };
  PartnerFields partnerFieldsAsLoaded() const;

  // True when the hotel has a booking link (loads the details).
  bool isBookingHotel() override;
  // The verdict of the review score, after loading the details: nothing for
  // a score not above 0; else the localized text of the first band the
  // score lies above (all bounds exclusive: 9.5 is "Superb", 4 is "Poor"):
  // 9.5 "Exceptional", 9 "Superb", 8.5 "Fabulous", 8 "Very Good", 7 "Good",
  // 6 "Pleasant", 5.5 "Okay", 5 "Passable", 4 "Disappointing", else "Poor".
  std::optional<std::string> reviewsLocalizedDescription();

  // --- Ties to the map database ---------------------------------------------------

  // The orvaneId of the map-database place this hotel overlaps.
  const std::optional<std::int64_t>& overlappedID() const { return overlappedID_; }
  void setOverlappedID(std::optional<std::int64_t> id) { overlappedID_ = id; }
  // The id of the place this hotel replaces in merged results.
  const std::optional<std::int64_t>& replacesID() const { return replacesID_; }
  void setReplacesID(std::optional<std::int64_t> id) { replacesID_ = id; }

  // --- Live availability ---------------------------------------------------------

  // Takes the current prices and photo of an availability row and marks the
  // partner data loaded; the current-price currency is the row's, or
  // priceCurrency() (details loaded) when the row has none.
  void extendWithBookingData(const ORVHotelAvailabilityRow& row);
  const std::optional<double>& bookingPriceFrom() const { return bookingPriceFrom_; }
  void setBookingPriceFrom(std::optional<double> price) { bookingPriceFrom_ = price; }
  const std::optional<double>& bookingPriceTo() const { return bookingPriceTo_; }
  void setBookingPriceTo(std::optional<double> price) { bookingPriceTo_ = price; }
  const std::optional<std::string>& bookingPriceCurrency() const { return bookingPriceCurrency_; }
  void setBookingPriceCurrency(std::optional<std::string> currency) {
    bookingPriceCurrency_ = std::move(currency);
  }
  const std::optional<std::string>& picUrlLarge() const { return picUrlLarge_; }
  void setPicUrlLarge(std::optional<std::string> url) { picUrlLarge_ = std::move(url); }
  bool partnerDataLoaded() const { return partnerDataLoaded_; }
  void setPartnerDataLoaded(bool loaded) { partnerDataLoaded_ = loaded; }
  const std::optional<std::int64_t>& ranking() const { return ranking_; }
  void setRanking(std::optional<std::int64_t> ranking) { ranking_ = ranking; }
  const std::optional<std::int64_t>& availableRooms() const { return availableRooms_; }
  void setAvailableRooms(std::optional<std::int64_t> rooms) { availableRooms_ = rooms; }
  bool internetIncluded() const { return internetIncluded_; }
  void setInternetIncluded(bool included) { internetIncluded_ = included; }
  bool freeWifi() const { return freeWifi_; }
  void setFreeWifi(bool free) { freeWifi_ = free; }
  // Free text the Hub stores with places users made.
  const std::optional<std::string>& meta() const { return meta_; }
  void setMeta(std::optional<std::string> meta) { meta_ = std::move(meta); }

  // overlappedID, else uniqueId, else orvaneId (else the object's address).
  std::size_t hash() const override;

 protected:
  bool initFromResultSet(const base::ResultSet& row, const ORVMap& map, bool loadLocalized);
  void readDetailRow(base::Database& db, std::int64_t addressPosition) override;
  void detailsRead() override;

 private:
  std::optional<std::int64_t> overlappedID_;
  std::optional<std::string> priceCurrency_;
  std::optional<std::int64_t> replacesID_;
  std::int64_t priceFrom_ = 0;
  std::int64_t priceTo_ = 0;
  double rating_ = 0;
  std::optional<std::string> bookingUri_;
  std::optional<std::string> meta_;
  bool internetIncluded_ = false;
  bool freeWifi_ = false;
  bool partnerDataLoaded_ = false;
  double reviewsScore_ = 0;
  std::int64_t reviewsNumber_ = 0;
  std::optional<std::int64_t> ranking_;
  std::optional<std::int64_t> availableRooms_;
  std::optional<std::string> picUrlLarge_;
  std::optional<double> bookingPriceFrom_;
  std::optional<double> bookingPriceTo_;
  std::optional<std::string> bookingPriceCurrency_;
  // The partner page path of the detail row, until the booking link is made.
  std::optional<std::string> partnerPath_;
};
