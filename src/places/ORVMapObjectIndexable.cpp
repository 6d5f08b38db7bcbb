/*
 * Converts a place record to and from its index bytes and answers questions about its texts by
 * language. Writing and reading walk the same fields in the same order, with scores and prices
 * passing through a pair of helpers that store them as whole hundredths. Callers number languages
 * differently from the stored arrays, so the per-language accessors translate the index first and
 * treat one outside the table as absent.
 */
#include "places/ORVMapObjectIndexable.h"

#include <cmath>
#include <cstdio>

#include "searchindex/objects/QXDeserializer.h"
#include "searchindex/objects/QXSerializer.h"

namespace {

// Content-language index (en, de, fr, it, es) -> storage index (en, de, fr,
// es, it); -1 outside the table.
int storageIndex(int language) {
  // Only the last two entries differ: Italian is 3 for callers but 4 in storage, Spanish 4 but 3.
  static constexpr int kStorage[5] = {0, 1, 2, 4, 3};
  return language >= 0 && language < 5 ? kStorage[language] : -1;
}

float hundredths(QXDeserializer& in) {
  return static_cast<float>(in.readUnsignedInteger()) / 100.0f;
}

void writeHundredths(QXSerializer& out, double value) {
  // Rounding comes before the cast because 4.35 * 100 is slightly below 435 in binary, and
  // truncation would store 434.
  const double scaled = std::round(value * 100.0);
  // NaN, infinity and negative values are written as 0; the cast to unsigned has no defined result
  // for NaN, infinity or values of -1 and below.
  out.writeUnsignedInteger(std::isfinite(scaled) && scaled > 0 ? static_cast<uint64_t>(scaled) : 0);
}

std::string text(const std::optional<std::string>& value) {
  return value ? *value : "(null)";
}

}  // namespace

QXRecordFactory ORVMapObjectIndexable::factory() {
  return [] { return std::make_shared<ORVMapObjectIndexable>(); };
}

std::optional<std::string> ORVMapObjectIndexable::getUID() const {
  return std::to_string(mapobjectID_);
}

// The write order is the file format: deserializeClassVersion reads the same sequence, so a field
// added, dropped or moved here alone shifts everything after it.
void ORVMapObjectIndexable::serialize(QXSerializer& out) const {
  out.writeInteger(static_cast<int64_t>(mapobjectID_));
  out.writeString(name_);
  out.writeByte(static_cast<uint8_t>(nameExist_));
  for (const auto& name : names_) out.writeString(name);
  out.writeLatitudeWithLongitude(latitude_, longitude_);
  out.writeUnsignedInteger(objTypeID_);
  for (const auto* field : {&cuisine_, &denomination_, &operator_, &phone_, &website_,
                            &openingHours_, &street_, &postcode_, &housenumber_}) {
    out.writeString(*field);
  }
  out.writeUnsignedInteger(boundaryID_);
  for (const auto& title : wikiTitles_) out.writeString(title);
  for (const auto& abstract : wikiAbstracts_) out.writeString(abstract);
  for (const double value :
       {static_cast<double>(wikiScore_), customScore(), static_cast<double>(hotelPriceMin_),
        static_cast<double>(hotelPriceMax_), static_cast<double>(hotelRating_)}) {
    writeHundredths(out, value);
  }
  out.writeString(bookingURL_);
  out.writeString(hotelCoverImage_);
  out.writeString(hotelCurrency_);
  out.writeUnsignedInteger(bookingReviewNumber_);
  writeHundredths(out, bookingReviewScore_);
  out.writeUnsignedInteger(isMetroStation_ ? 1 : 0);
  if (addressJson_) {
    out.writeBuffer(std::span<const uint8_t>(*addressJson_));
  } else {
    out.writeBuffer(std::nullopt);
  }
}

// The class version is ignored, so every record is read with this one layout. Values go straight
// into the fields, which is why a short record leaves the earlier ones changed.
void ORVMapObjectIndexable::deserializeClassVersion(QXDeserializer& in, uint64_t) {
  mapobjectID_ = static_cast<uint64_t>(in.readInteger());
  name_ = in.readString();
  nameExist_ = in.readByte();
  for (auto& name : names_) name = in.readString();
  const auto [latitude, longitude] = in.readLatitudeLongitude();
  latitude_ = latitude;
  longitude_ = longitude;
  objTypeID_ = in.readUnsignedInteger();
  for (auto* field : {&cuisine_, &denomination_, &operator_, &phone_, &website_, &openingHours_,
                      &street_, &postcode_, &housenumber_}) {
    *field = in.readString();
  }
  boundaryID_ = in.readUnsignedInteger();
  for (auto& title : wikiTitles_) title = in.readString();
  for (auto& abstract : wikiAbstracts_) abstract = in.readString();
  wikiScore_ = hundredths(in);
  setCustomScore(hundredths(in));
  hotelPriceMin_ = hundredths(in);
  hotelPriceMax_ = hundredths(in);
  hotelRating_ = hundredths(in);
  bookingURL_ = in.readString();
  hotelCoverImage_ = in.readString();
  hotelCurrency_ = in.readString();
  // Only the low 32 bits of a larger stored number are kept.
  bookingReviewNumber_ = static_cast<uint32_t>(in.readUnsignedInteger());
  bookingReviewScore_ = hundredths(in);
  isMetroStation_ = in.readUnsignedInteger() != 0;
  addressJson_ = in.readBuffer();
}

// Scores of 6 and 2 give -1, which puts the 6 first. An object of another class counts as score 0,
// and equal scores give 0, so the answer is never nothing.
std::optional<int> ORVMapObjectIndexable::compare(const QXIndexable& other) const {
  const auto* that = dynamic_cast<const ORVMapObjectIndexable*>(&other);
  const float mine = static_cast<float>(customScore());
  const float theirs = that ? static_cast<float>(that->customScore()) : 0.0f;
  if (mine > theirs) return -1;
  if (mine < theirs) return 1;
  return 0;
}

std::optional<std::string> ORVMapObjectIndexable::storedNameForLang(int language) const {
  const int i = storageIndex(language);
  return i < 0 ? std::nullopt : names_[static_cast<std::size_t>(i)];
}

// Storing a name leaves nameExist untouched; its bits are set separately.
void ORVMapObjectIndexable::setStoredNameForLang(int language, std::optional<std::string> name) {
  const int i = storageIndex(language);
  if (i >= 0) names_[static_cast<std::size_t>(i)] = std::move(name);
}

std::optional<std::string> ORVMapObjectIndexable::nameForLang(int language) const {
  const int i = storageIndex(language);
  if (i < 0) return std::nullopt;
  const auto& stored = names_[static_cast<std::size_t>(i)];
  // Bits follow storage order: Italian, language 3, has i = 4 and tests bit 16. A stored name wins
  // over the bit; with neither, the answer is nothing.
  if ((nameExist_ & (1 << i)) != 0 && !stored) return name_;
  return stored;
}

std::optional<std::string> ORVMapObjectIndexable::wikiAbstractForLang(int language) const {
  const int i = storageIndex(language);
  return i < 0 ? std::nullopt : wikiAbstracts_[static_cast<std::size_t>(i)];
}

bool ORVMapObjectIndexable::hasWikiAbstractForLang(int language) const {
  const int i = storageIndex(language);
  return i >= 0 && wikiAbstracts_[static_cast<std::size_t>(i)].has_value();
}

std::optional<std::string> ORVMapObjectIndexable::wikiTitleForLang(int language) const {
  const int i = storageIndex(language);
  return i < 0 ? std::nullopt : wikiTitles_[static_cast<std::size_t>(i)];
}

void ORVMapObjectIndexable::setWikiTitleForLang(int language, std::optional<std::string> title) {
  const int i = storageIndex(language);
  if (i >= 0) wikiTitles_[static_cast<std::size_t>(i)] = std::move(title);
}

void ORVMapObjectIndexable::setWikiAbstractForLang(int language, std::optional<std::string> text) {
  const int i = storageIndex(language);
  if (i >= 0) wikiAbstracts_[static_cast<std::size_t>(i)] = std::move(text);
}

std::string ORVMapObjectIndexable::description() const {
  char position[96];
  // snprintf cuts the text at the buffer's size, so a huge value shortens the output instead of
  // overrunning it.
  std::snprintf(position, sizeof position, " lat:%f lon:%f wikiAbstract:", latitude_, longitude_);
  char score[48];
  std::snprintf(score, sizeof score, "\nScore: %f", customScore());
  // Names and abstracts in the order en, de, es, fr, it.
  const int order[5] = {0, 1, 4, 2, 3};
  std::string out = std::to_string(mapobjectID_) + "," + text(name_);
  // These are the stored names, so a language whose name is left out because it equals the local
  // one prints as (null).
  for (int language : order) out += "," + text(storedNameForLang(language));
  out += position;
  for (std::size_t k = 0; k < 5; ++k) {
    if (k > 0) out += "\n";
    out += text(wikiAbstractForLang(order[k]));
  }
  return out + "\nAddrStreet:" + text(street_) + score;
}
