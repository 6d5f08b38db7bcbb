#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "places/ORVIndexable.h"

// The record of one place in a map's place index: everything the program
// needs to show the place without the map database. Its bytes are a file
// format (values as QXSerializer.h encodes them, in this order):
//
//    1 mapobjectID      signed integer (the place's global id)
//    2 name             string (local name)
//    3 nameExist        byte: bits 1 en, 2 de, 4 fr, 8 es, 16 it
//    4-8 names          strings en, de, fr, es, it (note: es before it)
//    9 position         packed latitude/longitude
//   10 objTypeID        unsigned
//   11-19 details       strings cuisine, denomination, operator, phone,
//                       website, opening hours, street, postcode, house number
//   20 boundaryID       unsigned
//   21-25 wikiTitle     strings en, de, fr, es, it
//   26-30 wikiAbstract  strings en, de, fr, es, it
//   31-35 /100 values   unsigned hundredths: wikiScore, customScore,
//                       hotelPriceMin, hotelPriceMax, hotelRating
//   36-38 hotel texts   strings bookingURL, hotelCoverImage, hotelCurrency
//   39 bookingReviewNumber  unsigned
//   40 bookingReviewScore   unsigned hundredths
//   41 isMetroStation   unsigned, not 0 = yes
//   42 addressJson      buffer (the compressed house-number list of a road)
//
// A set bit of nameExist whose name is absent means the name equals the local
// name. A record shorter than this raises QXException while it is read; the
// fields read so far stay. A hundredths value becomes a single-precision
// real.
class ORVMapObjectIndexable : public ORVIndexable {
 public:
  // The layout version the package builder stores with these records.
  static constexpr std::uint64_t kClassVersion = 1;
  // The record class of place indexes.
  static QXRecordFactory factory();

  // mapobjectID as decimal text.
  std::optional<std::string> getUID() const override;
  void serialize(QXSerializer& serializer) const override;
  void deserializeClassVersion(QXDeserializer& deserializer, uint64_t classVersion) override;
  // The higher customScore (as single precision) first.
  std::optional<int> compare(const QXIndexable& other) const override;
  std::optional<uint64_t> classVersion() const override { return kClassVersion; }
  std::optional<float> getLatitude() const override { return static_cast<float>(latitude_); }
  std::optional<float> getLongitude() const override { return static_cast<float>(longitude_); }
  std::string description() const override;

  // The name in a content language (0 en, 1 de, 2 fr, 3 it, 4 es): the local
  // name when the language's bit is set and its name is absent, else the
  // stored name; nothing for another index.
  std::optional<std::string> nameForLang(int language) const;
  // The abstract of a content language; nothing for another index.
  std::optional<std::string> wikiAbstractForLang(int language) const;
  // Whether wikiAbstractForLang(language) has a text, without copying it.
  bool hasWikiAbstractForLang(int language) const;
  // The article title of a content language; nothing for another index.
  std::optional<std::string> wikiTitleForLang(int language) const;
  void setWikiTitleForLang(int language, std::optional<std::string> title);
  void setWikiAbstractForLang(int language, std::optional<std::string> text);
  // The stored name of a content language (not substituted).
  std::optional<std::string> storedNameForLang(int language) const;
  void setStoredNameForLang(int language, std::optional<std::string> name);
  // The value's hash: mapobjectID.
  std::uint64_t hash() const { return mapobjectID_; }

  bool isMetroStation() const { return isMetroStation_; }
  void setIsMetroStation(bool value) { isMetroStation_ = value; }
  std::int8_t nameExist() const { return nameExist_; }
  void setNameExist(std::int8_t bits) { nameExist_ = bits; }
  std::uint64_t mapobjectID() const { return mapobjectID_; }
  void setMapobjectID(std::uint64_t id) { mapobjectID_ = id; }
  const std::optional<std::string>& name() const { return name_; }
  void setName(std::optional<std::string> v) { name_ = std::move(v); }
  std::optional<std::string> nameEN() const { return storedNameForLang(0); }
  std::optional<std::string> nameDE() const { return storedNameForLang(1); }
  std::optional<std::string> nameFR() const { return storedNameForLang(2); }
  std::optional<std::string> nameIT() const { return storedNameForLang(3); }
  std::optional<std::string> nameES() const { return storedNameForLang(4); }
  double latitude() const { return latitude_; }
  double longitude() const { return longitude_; }
  void setLatitude(double v) { latitude_ = v; }
  void setLongitude(double v) { longitude_ = v; }
  std::uint64_t objTypeID() const { return objTypeID_; }
  void setObjTypeID(std::uint64_t id) { objTypeID_ = id; }
  const std::optional<std::string>& cuisine() const { return cuisine_; }
  void setCuisine(std::optional<std::string> v) { cuisine_ = std::move(v); }
  const std::optional<std::string>& denomination() const { return denomination_; }
  void setDenomination(std::optional<std::string> v) { denomination_ = std::move(v); }
  const std::optional<std::string>& OSMoperator() const { return operator_; }
  void setOSMoperator(std::optional<std::string> v) { operator_ = std::move(v); }
  const std::optional<std::string>& phone() const { return phone_; }
  void setPhone(std::optional<std::string> v) { phone_ = std::move(v); }
  const std::optional<std::string>& website() const { return website_; }
  void setWebsite(std::optional<std::string> v) { website_ = std::move(v); }
  const std::optional<std::string>& openingHours() const { return openingHours_; }
  void setOpeningHours(std::optional<std::string> v) { openingHours_ = std::move(v); }
  const std::optional<std::string>& street() const { return street_; }
  void setStreet(std::optional<std::string> v) { street_ = std::move(v); }
  const std::optional<std::string>& postcode() const { return postcode_; }
  void setPostcode(std::optional<std::string> v) { postcode_ = std::move(v); }
  const std::optional<std::string>& housenumber() const { return housenumber_; }
  void setHousenumber(std::optional<std::string> v) { housenumber_ = std::move(v); }
  std::uint64_t boundaryID() const { return boundaryID_; }
  void setBoundaryID(std::uint64_t id) { boundaryID_ = id; }
  float wikiScore() const { return wikiScore_; }
  void setWikiScore(float v) { wikiScore_ = v; }
  float hotelPriceMin() const { return hotelPriceMin_; }
  void setHotelPriceMin(float v) { hotelPriceMin_ = v; }
  float hotelPriceMax() const { return hotelPriceMax_; }
  void setHotelPriceMax(float v) { hotelPriceMax_ = v; }
  float hotelRating() const { return hotelRating_; }
  void setHotelRating(float v) { hotelRating_ = v; }
  const std::optional<std::string>& bookingURL() const { return bookingURL_; }
  void setBookingURL(std::optional<std::string> v) { bookingURL_ = std::move(v); }
  const std::optional<std::string>& hotelCoverImage() const { return hotelCoverImage_; }
  void setHotelCoverImage(std::optional<std::string> v) { hotelCoverImage_ = std::move(v); }
  const std::optional<std::string>& hotelCurrency() const { return hotelCurrency_; }
  void setHotelCurrency(std::optional<std::string> v) { hotelCurrency_ = std::move(v); }
  std::uint32_t bookingReviewNumber() const { return bookingReviewNumber_; }
  void setBookingReviewNumber(std::uint32_t v) { bookingReviewNumber_ = v; }
  float bookingReviewScore() const { return bookingReviewScore_; }
  void setBookingReviewScore(float v) { bookingReviewScore_ = v; }
  // The compressed house-number list, as stored (nothing when absent).
  const std::optional<std::vector<std::uint8_t>>& addressJson() const { return addressJson_; }
  void setAddressJson(std::optional<std::vector<std::uint8_t>> v) { addressJson_ = std::move(v); }

 private:
  bool isMetroStation_ = false;
  std::int8_t nameExist_ = 0;
  std::uint64_t mapobjectID_ = 0;
  std::optional<std::string> name_;
  // In storage order: en, de, fr, es, it.
  std::array<std::optional<std::string>, 5> names_;
  double latitude_ = 0;
  double longitude_ = 0;
  std::uint64_t objTypeID_ = 0;
  std::optional<std::string> cuisine_, denomination_, operator_, phone_, website_, openingHours_,
      street_, postcode_, housenumber_;
  std::uint64_t boundaryID_ = 0;
  std::array<std::optional<std::string>, 5> wikiTitles_;     // storage order
  std::array<std::optional<std::string>, 5> wikiAbstracts_;  // storage order
  float wikiScore_ = 0;
  float hotelPriceMin_ = 0;
  float hotelPriceMax_ = 0;
  float hotelRating_ = 0;
  std::optional<std::string> bookingURL_, hotelCoverImage_, hotelCurrency_;
  std::uint32_t bookingReviewNumber_ = 0;
  float bookingReviewScore_ = 0;
  std::optional<std::vector<std::uint8_t>> addressJson_;
};
