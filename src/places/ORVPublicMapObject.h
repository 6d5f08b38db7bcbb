#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "places/ORVMapObject.h"

namespace base {
class Database;
class ResultSet;
}  // namespace base
class ORVMapObjectIndexable;

// A place of a city's map database, shared by all users: a point of
// interest, a road, a district, an article place. The SQL engine builds it
// from a row of the map database, the index engine from a record of the
// map's place index (which carries the uniqueId instead of the orvaneId).
//
// Display name: the local name, and of the other languages only that of the
// current content language (and English when the row is loaded localized);
// a place of kTitleNamedTypeId (a city or town) is named by its title in the
// content language, and by its local name when it has no such title.
//
// Wikipedia availability per content language: 0 not known yet, 1 no
// article, 2 abstract only, 3 abstract and article page. Construction fixes
// the codes it can tell from the row; a code still 0 is read on first use
// from the map database's table wikipedia (lazyLoadWikiAvailability).
//
// Details (phone, address, article title and abstract, ...) are loaded once,
// on the first read of one of them, from the map that contains the place:
// from its database for SQL maps, from its place index for index maps.
//
// Threads: a place is used by one thread at a time (see ORVGenericMapObject);
// the loads run on the thread that first reads, holding the lock of the map
// database's connection for their statements and nothing else: the map, its
// address format and the availability are read before the lock is taken.
class ORVPublicMapObject : public ORVMapObject {
 public:
  // The type whose display name is its article title in the content language.
  static constexpr std::int64_t kTitleNamedTypeId = 20100;

  enum WikiAvailability : std::int32_t {
    kWikiUnknown = 0,
    kWikiNone = 1,
    kWikiAbstract = 2,
    kWikiAbstractAndPage = 3,
  };

  // The values of the designated initialiser. Names by language; the
  // Wikipedia page value is the article score (2 or more: a full article),
  // the abstract value the id of the place's Wikipedia entry (below 1: none).
  struct Values {
    std::int64_t typeId = 0;
    std::optional<std::string> objectName;
    std::optional<std::string> nameEn, nameDe, nameFr, nameIt, nameEs;
    double latitude = 0;
    double longitude = 0;
    std::optional<std::int64_t> mmObjectId;
    std::optional<std::int64_t> uniqueId;
    std::int64_t wikipediaPage = 0;
    std::int64_t wikiAbstract = 0;
    // Keep the English name (maps whose names are not in Latin script).
    bool loadLocalized = false;
  };

  ORVPublicMapObject();
  ~ORVPublicMapObject() override;

  // A place from the values. `map` gives the city-and-country texts.
  static std::shared_ptr<ORVPublicMapObject> withValues(const Values& values, const ORVMap& map);
  // A place from a map-database row: MM_OBJECT_ID, obj_type, OBJECT_NAME and
  // OBJECT_NAME_EN/DE/FR/IT/ES, LATITUDE, LONGITUDE, WIKIPEDIA_PAGE,
  // WIKIPEDIA_ABSTRACT and the boundary columns (found ignoring case; absent
  // or NULL reads as nothing or 0), with the district text from the row (the
  // map's localized name when the row's is empty).
  static std::shared_ptr<ORVPublicMapObject> fromResultSet(const base::ResultSet& row,
                                                           const ORVMap& map, bool loadLocalized);
  // A place from a record of the map's place index: its type, local name, the
  // five names of the record, position, uniqueId (no orvaneId), the article
  // score as page value and an abstract value when the record has an
  // abstract in the content language, localized; then its house-number list
  // and details from the record.
  static std::shared_ptr<ORVPublicMapObject> withIndexable(const ORVMapObjectIndexable& record,
                                                           ORVMap& map);
  // The details from a record of the place index: phone, web site, opening
  // hours, the address (address rule), cuisine, denomination, operator, and
  // the abstract of the content language and, as the article title, the
  // record's name in it (the package names a place with an article by its
  // titles).
  virtual void loadDetailFromIndexableMap(const ORVMapObjectIndexable& record, ORVMap& map);

  // --- Wikipedia ----------------------------------------------------------

  // The code of a content language (0..4; 0 for another index). A code of 0
  // is first looked up (lazyLoadWikiAvailability) and returned as it then is.
  std::int32_t wikiAvailabilityForLanguage(int language);
  std::int32_t wikiAvailabilityEn() { return wikiAvailabilityForLanguage(0); }
  std::int32_t wikiAvailabilityDe() { return wikiAvailabilityForLanguage(1); }
  std::int32_t wikiAvailabilityFr() { return wikiAvailabilityForLanguage(2); }
  std::int32_t wikiAvailabilityIt() { return wikiAvailabilityForLanguage(3); }
  std::int32_t wikiAvailabilityEs() { return wikiAvailabilityForLanguage(4); }
  void setWikiAvailabilityForLanguage(int language, std::int32_t code);
  void setWikiAvailabilityEn(std::int32_t code) { setWikiAvailabilityForLanguage(0, code); }
  void setWikiAvailabilityDe(std::int32_t code) { setWikiAvailabilityForLanguage(1, code); }
  void setWikiAvailabilityFr(std::int32_t code) { setWikiAvailabilityForLanguage(2, code); }
  void setWikiAvailabilityIt(std::int32_t code) { setWikiAvailabilityForLanguage(3, code); }
  void setWikiAvailabilityEs(std::int32_t code) { setWikiAvailabilityForLanguage(4, code); }
  // The code of a content language as it stands, without looking it up (0
  // when not known yet or for another index).
  std::int32_t wikiAvailabilityAsKnown(int language) const;
  // The code of the current content language, kept once it is not 0.
  std::int32_t wikiAvailabilityForCurrentUserLang();
  // Reads the five codes from the map database's table wikipedia: 1 where the
  // abstract is NULL, else 3 when score() is 2 or more, else 2. Without an
  // orvaneId (index places), a map, a database or a row, nothing changes and
  // the next read asks again.
  void lazyLoadWikiAvailability();
  // The current content language's code is above 1, respectively above 2.
  bool hasWikipediaAbstract() override;
  bool hasWikipediaPage() override;

  // The place's offline article: null unless hasWikipediaPage(), a map is
  // given and the place has an article title. Its file is the title with
  // ".html" and every blank replaced by "_", in the map's article set
  // ("wikipedia_<map id>_<language>") of the article directory. A title that
  // would put the file outside the article set (".." or a leading "/") gives
  // no record (logged); a "/" inside a title names a file below it.
  std::shared_ptr<ORVWikiArticle> getWikiArticleForMap(const ORVMap* map) override;

  // --- Details ---------------------------------------------------------------

  // Loads the details once (see the class comment); sets
  // downloadeddetaildata also when nothing was found.
  void loadDownloadedDetailData() override;
  // The first address line: house number and street joined by a blank, the
  // house number first unless the address position is 0; the street alone
  // when either is missing (nothing without a street).
  static std::optional<std::string> addressFromHouseNumberStreetAddressPosition(
      const std::optional<std::string>& houseNumber, const std::optional<std::string>& street,
      std::int64_t addressPosition);

  // --- Other -------------------------------------------------------------------

  // Export date of the underlying map data, for places the Hub stores.
  const std::optional<double>& osmExportDate() const { return osmExportDate_; }
  void setOsmExportDate(std::optional<double> date) { osmExportDate_ = date; }
  // "Map Object: <orvaneId> <uniqueId> <name> <type name> <position>
  // sortScore:<n> cs:<n>", for logs.
  std::string description() const;

  // Public places compare more loosely than the root: equal when `other` is
  // a public place and its uniqueId or its orvaneId equals this one's; else,
  // with this place's key (orvaneId, else uniqueId), when `other` is an
  // add-on place overlapping that key, or this place is an add-on place
  // overlapping `other`'s value of the same key. A place of the map database
  // (orvaneId only) never equals one of the index (uniqueId only).
  bool isEqual(const ORVGenericMapObject& other) const override;

 protected:
  // The designated initialiser; false when the place does not exist.
  bool initWithValues(const Values& values, const ORVMap& map);
  bool initFromResultSet(const base::ResultSet& row, const ORVMap& map, bool loadLocalized);
  bool initWithIndexable(const ORVMapObjectIndexable& record, ORVMap& map);

  // The installed map that contains the place (the active map first).
  std::shared_ptr<ORVMap> mapContainingPlace() const;
  // Reads the detail row of the place from the map database; the caller
  // holds the connection's lock. Returns the row's reader for subclasses.
  virtual void readDetailRow(base::Database& db, std::int64_t addressPosition);
  // Runs after the map-database details were read, without the lock.
  virtual void detailsRead() {}
  // Sets the detail fields present in every detail row.
  void setCommonDetails(const base::ResultSet& row, std::int64_t addressPosition);
  // The details of an index map: the place index's record of the place's
  // uniqueId (else orvaneId), when there is one (a damaged record is logged
  // and gives none).
  void loadDetailsFromPlaceIndex(ORVMap& map);

 private:
  void loadDetailsFromMapDatabase(ORVMap& map);

  std::optional<double> osmExportDate_;
  std::array<std::int32_t, kLanguageCount> wikiAvailability_{};
  std::int32_t wikiAvailabilityForCurrentUserLang_ = kWikiUnknown;
};
