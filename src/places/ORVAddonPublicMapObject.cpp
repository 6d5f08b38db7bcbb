/*
 * Fills a hotel place from three sources: stored values, a row of the add-on database, or a record
 * of the place index. For database rows the partner's values arrive late: each partner getter
 * first calls loadDownloadedDetailData(), readDetailRow() copies the columns, and detailsRead()
 * turns the kept path into the booking link. Index records bring the same values in
 * loadDetailFromIndexableMap(), link included. Live prices are kept in separate booking fields, so
 * they do not overwrite the stored price range.
 */
#include "places/ORVAddonPublicMapObject.h"

#include <functional>

#include "places/ORVHotelAvailabilityRow.h"
#include "places/ORVHotelBookingLinks.h"
#include "places/ORVMapObjectIndexable.h"
#include "places/ORVPlaceServices.h"
#include "platform/base/Database.h"
#include "shell/ORVLocalization.h"

ORVAddonPublicMapObject::ORVAddonPublicMapObject() = default;

ORVAddonPublicMapObject::ORVAddonPublicMapObject(const HotelValues& values)
    : overlappedID_(values.overlappedID),
      priceCurrency_(values.priceCurrency),
      replacesID_(values.replacesID),
      priceFrom_(values.priceFrom),
      priceTo_(values.priceTo),
      rating_(values.rating),
      bookingUri_(values.bookingUri),
      reviewsScore_(values.reviewsScore),
      reviewsNumber_(values.reviewsNumber) {
  setName(values.name);
  setNameEN(values.nameEn);
  setLatLon(ORVCLLatLon{values.latitude, values.longitude});
  setScore(values.reviewsScore);
}

ORVAddonPublicMapObject::~ORVAddonPublicMapObject() = default;

std::shared_ptr<ORVAddonPublicMapObject> ORVAddonPublicMapObject::fromResultSet(
    const base::ResultSet& row, const ORVMap& map, bool loadLocalized) {
  auto place = std::make_shared<ORVAddonPublicMapObject>();
  if (!place->initFromResultSet(row, map, loadLocalized)) return nullptr;
  return place;
}

// The base reads the row first, and its failure returns before the tie columns are touched;
// fromResultSet() then drops the half-made object and returns null.
bool ORVAddonPublicMapObject::initFromResultSet(const base::ResultSet& row, const ORVMap& map,
                                                bool loadLocalized) {
  if (!ORVPublicMapObject::initFromResultSet(row, map, loadLocalized)) return false;
  overlappedID_ = row.getInt64("OVERLAP_ID");
  // ORIG_ID_BEFORE_MATCH is only tested, its value is not kept. With OVERLAP_ID 70 and a 0 there,
  // replacesID is 70; with any other number it is the hotel's own orvaneId.
  replacesID_ = row.int64Value("ORIG_ID_BEFORE_MATCH") != 0 ? orvaneId() : overlappedID_;
  return true;
}

std::shared_ptr<ORVAddonPublicMapObject> ORVAddonPublicMapObject::withIndexable(
    const ORVMapObjectIndexable& record, ORVMap& map) {
  auto place = std::make_shared<ORVAddonPublicMapObject>();
  if (!place->initWithIndexable(record, map)) return nullptr;
  return place;
}

void ORVAddonPublicMapObject::loadDetailFromIndexableMap(const ORVMapObjectIndexable& record,
                                                         ORVMap& map) {
  ORVPublicMapObject::loadDetailFromIndexableMap(record, map);
  rating_ = record.hotelRating();
  priceCurrency_ = record.hotelCurrency();
  // Clearing the ties also changes hash(), which then falls back to the public place's.
  overlappedID_.reset();
  replacesID_.reset();
  // The cast drops any fraction, so 89.9 would be kept as 89.
  priceFrom_ = static_cast<std::int64_t>(record.hotelPriceMin());
  priceTo_ = static_cast<std::int64_t>(record.hotelPriceMax());
  // The flag tells the booking service which kind of id it gets, so the flag and the id passed
  // must be chosen by the same test.
  const bool byUniqueId = uniqueId().has_value();
  bookingUri_ =
      ORVPlaceServices::bookingLinks()->buildBookingUrlWithDataFromDBWithHotelIDIsUniqueID(
          record.bookingURL(), byUniqueId ? uniqueId() : orvaneId(), byUniqueId);
  reviewsScore_ = record.bookingReviewScore();
  reviewsNumber_ = record.bookingReviewNumber();
}

// --- Partner data ---------------------------------------------------------------------

// clang-format off
std::int64_t ORVAddonPublicMapObject::priceFrom() { loadDownloadedDetailData(); return priceFrom_; }
std::int64_t ORVAddonPublicMapObject::priceTo() { loadDownloadedDetailData(); return priceTo_; }
std::optional<std::string> ORVAddonPublicMapObject::priceCurrency() { loadDownloadedDetailData(); return priceCurrency_; }
std::optional<std::string> ORVAddonPublicMapObject::bookingUri() { loadDownloadedDetailData(); return bookingUri_; }
double ORVAddonPublicMapObject::rating() { loadDownloadedDetailData(); return rating_; }
double ORVAddonPublicMapObject::reviewsScore() { loadDownloadedDetailData(); return reviewsScore_; }
std::int64_t ORVAddonPublicMapObject::reviewsNumber() { loadDownloadedDetailData(); return reviewsNumber_; }
// clang-format on

ORVAddonPublicMapObject::PartnerFields ORVAddonPublicMapObject::partnerFieldsAsLoaded() const {
  // The values are matched by position and must follow the order of PartnerFields. Swapping two of
  // the same type, such as the two prices, would still compile.
  return PartnerFields{priceFrom_,     priceTo_,       rating_,      bookingUri_,
                       priceCurrency_, reviewsNumber_, reviewsScore_};
}

bool ORVAddonPublicMapObject::isBookingHotel() {
  // Only presence counts: a link that is set but empty still makes this true.
  return bookingUri().has_value();
}

std::optional<std::string> ORVAddonPublicMapObject::reviewsLocalizedDescription() {
  const double score = reviewsScore();
  // Written as a negation so that a NaN score also yields no verdict.
  if (!(score > 0)) return std::nullopt;
  struct Band {
    double above;
    const char* key;
  };
  // Bounds must stay in descending order because the first match wins: 8.7 fails 9.5 and 9, then
  // passes 8.5 and gives "Fabulous". In ascending order it would stop at 4.
  static constexpr Band kBands[] = {{9.5, "Exceptional"}, {9, "Superb"},   {8.5, "Fabulous"},
                                    {8, "Very Good"},     {7, "Good"},     {6, "Pleasant"},
                                    {5.5, "Okay"},        {5, "Passable"}, {4, "Disappointing"}};
  for (const Band& band : kBands) {
    if (score > band.above) return ORVLocalization::localizedString(band.key);
  }
  return ORVLocalization::localizedString("Poor");
}

void ORVAddonPublicMapObject::readDetailRow(base::Database& db, std::int64_t addressPosition) {
  // The orvaneId is the query key and must be set before the details are read.
  auto row = db.query("select * from addondb.mm_object where mm_object_id = ?", {*orvaneId()});
  // Without a detail row the fields keep the values they had.
  if (!row.next()) return;
  setCommonDetails(row, addressPosition);
  priceFrom_ = row.int64Value("PRICE_MIN");
  priceTo_ = row.int64Value("PRICE_MAX");
  priceCurrency_ = row.getText("CURRENCY");
  rating_ = row.doubleValue("RATING");
  reviewsScore_ = row.doubleValue("REVIEWS_SCORE");
  reviewsNumber_ = row.int64Value("REVIEWS_NUMBER");
  // Only the path is kept here; detailsRead() builds the link from it later, outside the database
  // work.
  partnerPath_ = row.getText("URL");
}

void ORVAddonPublicMapObject::detailsRead() {
  const bool byUniqueId = uniqueId().has_value();
  bookingUri_ =
      ORVPlaceServices::bookingLinks()->buildBookingUrlWithDataFromDBWithHotelIDIsUniqueID(
          partnerPath_, byUniqueId ? uniqueId() : orvaneId(), byUniqueId);
  // The path serves one build only, so another call needs a fresh readDetailRow() before it.
  partnerPath_.reset();
}

// --- Live availability ----------------------------------------------------------------------

void ORVAddonPublicMapObject::extendWithBookingData(const ORVHotelAvailabilityRow& row) {
  bookingPriceFrom_ = row.priceFrom();
  bookingPriceTo_ = row.priceTo();
  picUrlLarge_ = row.picUrlLarge();
  partnerDataLoaded_ = true;
  const auto currency = row.currency();
  // The fallback uses the getter, not the field, so it may load the details; a row with its own
  // currency avoids that.
  bookingPriceCurrency_ = currency ? currency : priceCurrency();
}

std::size_t ORVAddonPublicMapObject::hash() const {
  // Changing overlappedID while the hotel sits in a hashed container would make it unfindable
  // there.
  if (overlappedID_) return std::hash<std::int64_t>()(*overlappedID_);
  return ORVPublicMapObject::hash();
}
