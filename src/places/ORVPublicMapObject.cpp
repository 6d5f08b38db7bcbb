/*
 * Builds public places from a map's data and loads their details on demand. Database rows and
 * index records are both turned into Values and pass through initWithValues(), which settles
 * names, score and the first Wikipedia availability. loadDownloadedDetailData() later adds phone,
 * address, article title and the like, from the place index or the map database depending on the
 * map. Availability is kept per language and read from the database when still unknown. Database
 * reads hold the database's mutex, so whatever takes a lock of its own has to run before them.
 */
#include "places/ORVPublicMapObject.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <typeinfo>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVMapObjectIndexable.h"
#include "places/ORVWikiArticle.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "searchindex/objects/QXIndex.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace {

constexpr const char* kPublicMapObjectLog = "places";

// Guards the per-language arrays. Languages are numbered in the order English, German, French,
// Italian, Spanish, from 0, and that order is shared by the name table, the availability array and
// the column list of the availability query.
bool validLanguage(int language) {
  return language >= 0 && language < ORVGenericMapObject::kLanguageCount;
}

// Treats an empty text like a missing one, so callers need a single test.
std::optional<std::string> nonEmpty(std::optional<std::string> text) {
  if (text && text->empty()) return std::nullopt;
  return text;
}

std::string idText(const std::optional<std::int64_t>& id) {
  return id ? std::to_string(*id) : std::string("(null)");
}

}  // namespace

ORVPublicMapObject::ORVPublicMapObject() = default;
ORVPublicMapObject::~ORVPublicMapObject() = default;

// --- Construction ----------------------------------------------------------------

std::shared_ptr<ORVPublicMapObject> ORVPublicMapObject::withValues(const Values& values,
                                                                   const ORVMap& map) {
  auto place = std::make_shared<ORVPublicMapObject>();
  if (!place->initWithValues(values, map)) return nullptr;
  return place;
}

std::shared_ptr<ORVPublicMapObject> ORVPublicMapObject::fromResultSet(const base::ResultSet& row,
                                                                      const ORVMap& map,
                                                                      bool loadLocalized) {
  auto place = std::make_shared<ORVPublicMapObject>();
  if (!place->initFromResultSet(row, map, loadLocalized)) return nullptr;
  return place;
}

// Shared by both sources of places. It refuses no input, but the callers still check the result.
bool ORVPublicMapObject::initWithValues(const Values& values, const ORVMap& map) {
  const int language = ORVDeviceInformationSingleton::getSupportedLanguage();
  // Pointers, so that picking one name copies none of the others. The order must stay that of the
  // language numbers.
  const std::array<const std::optional<std::string>*, kLanguageCount> names = {
      &values.nameEn, &values.nameDe, &values.nameFr, &values.nameIt, &values.nameEs};
  // A language outside the table falls back to the English name.
  const std::optional<std::string>& ownName =
      validLanguage(language) ? *names[static_cast<std::size_t>(language)] : values.nameEn;
  const bool titleNamed = values.typeId == kTitleNamedTypeId;

  setNameForLanguage(language, ownName);
  // A city or town without a name in the content language keeps its local
  // name, as every other place does.
  setName(titleNamed && ownName ? ownName : values.objectName);
  // The English name only for localized rows: otherwise it stays empty, also
  // when English is the content language.
  setNameEN(values.loadLocalized ? values.nameEn : std::nullopt);
  setLatLon(ORVCLLatLon{values.latitude, values.longitude});

  setMapObjectTypeId(values.typeId);
  if (values.mmObjectId) setOrvaneId(values.mmObjectId);
  if (values.uniqueId) setUniqueId(values.uniqueId);
  // Places of the title-named type rank just below others with the same page value: a value of 3
  // gives 3.0 for them and 3.1 for the rest.
  setScore(static_cast<double>(values.wikipediaPage) + (titleNamed ? 0.0 : 0.1));

  // Used as a flag only: any value from 1 up means that an abstract exists.
  const bool hasAbstract = values.wikiAbstract >= 1;
  // The added 0.1 does not move the limit: a page value of 1 gives at most 1.1, an abstract only,
  // while 2 gives at least 2.0, abstract and page.
  wikiAvailability_[0] = language == 0 && hasAbstract
                             ? (score() >= 2 ? kWikiAbstractAndPage : kWikiAbstract)
                             : kWikiNone;
  setLocalizedDescriptions(map);
  // English has index 0 and was handled above. For whole page values, "greater than 1" splits
  // exactly as the score limit of 2 does.
  if (language >= 1 && language < kLanguageCount) {
    wikiAvailability_[static_cast<std::size_t>(language)] =
        !hasAbstract ? kWikiNone
                     : (values.wikipediaPage > 1 ? kWikiAbstractAndPage : kWikiAbstract);
  }
  return true;
}

// Copies the columns into Values, so that a database row follows the same rules as an index
// record. The location description comes last, with the map's localized name as its fallback.
bool ORVPublicMapObject::initFromResultSet(const base::ResultSet& row, const ORVMap& map,
                                           bool loadLocalized) {
  Values values;
  values.typeId = row.int64Value("obj_type");
  values.objectName = row.getText("OBJECT_NAME");
  values.nameEn = row.getText("OBJECT_NAME_EN");
  values.nameDe = row.getText("OBJECT_NAME_DE");
  values.nameFr = row.getText("OBJECT_NAME_FR");
  values.nameIt = row.getText("OBJECT_NAME_IT");
  values.nameEs = row.getText("OBJECT_NAME_ES");
  values.latitude = row.doubleValue("LATITUDE");
  values.longitude = row.doubleValue("LONGITUDE");
  values.mmObjectId = row.getInt64("MM_OBJECT_ID");
  values.wikipediaPage = row.int64Value("WIKIPEDIA_PAGE");
  values.wikiAbstract = row.int64Value("WIKIPEDIA_ABSTRACT");
  values.loadLocalized = loadLocalized;
  if (!initWithValues(values, map)) return false;
  setLocationDescriptionFromResultSetFallbackValue(row, map.name_localized());
  return true;
}

// --- Wikipedia -------------------------------------------------------------------

std::int32_t ORVPublicMapObject::wikiAvailabilityForLanguage(int language) {
  if (!validLanguage(language)) return kWikiUnknown;
  const auto index = static_cast<std::size_t>(language);
  // One query fills the entries of all languages, so asking for a second language usually costs no
  // further read. The result may still be unknown, when the place has no database id, no map
  // database or no row.
  if (wikiAvailability_[index] == kWikiUnknown) lazyLoadWikiAvailability();
  return wikiAvailability_[index];
}

// Const counterpart of wikiAvailabilityForLanguage(): it reports what is stored and never touches
// the database.
std::int32_t ORVPublicMapObject::wikiAvailabilityAsKnown(int language) const {
  return validLanguage(language) ? wikiAvailability_[static_cast<std::size_t>(language)]
                                 : kWikiUnknown;
}

void ORVPublicMapObject::setWikiAvailabilityForLanguage(int language, std::int32_t code) {
  if (validLanguage(language)) wikiAvailability_[static_cast<std::size_t>(language)] = code;
}

std::int32_t ORVPublicMapObject::wikiAvailabilityForCurrentUserLang() {
  // Only a known answer is kept. An unknown one is looked up again at the next call.
  if (wikiAvailabilityForCurrentUserLang_ != kWikiUnknown) {
    return wikiAvailabilityForCurrentUserLang_;
  }
  wikiAvailabilityForCurrentUserLang_ =
      wikiAvailabilityForLanguage(ORVDeviceInformationSingleton::getSupportedLanguage());
  return wikiAvailabilityForCurrentUserLang_;
}

// Leaves the entries as they are unless a row is found. Takes the database mutex, so it must not
// be reached from code that already holds it.
void ORVPublicMapObject::lazyLoadWikiAvailability() {
  if (!orvaneId()) return;
  const auto map = mapContainingPlace();
  const auto db = map ? map->mapDB() : nullptr;
  if (!db) return;
  // Declared before the row, so the result set is destroyed while the lock is still held.
  base::LockGuard lock(db->mutex());
  auto row = db->query(
      "select abstract_en, abstract_de, abstract_fr, abstract_it, abstract_es from wikipedia "
      "where orvane_id = ?",
      {*orvaneId()});
  if (!row.next()) return;
  for (int language = 0; language < kLanguageCount; ++language) {
    // The column number doubles as the language number: column 1 is abstract_de and language 1 is
    // German. The table tells only whether an abstract exists; whether there is a page too follows
    // from the score.
    wikiAvailability_[static_cast<std::size_t>(language)] =
        row.isNull(language) ? kWikiNone : (score() >= 2 ? kWikiAbstractAndPage : kWikiAbstract);
  }
}

bool ORVPublicMapObject::hasWikipediaAbstract() {
  // This test and the one in hasWikipediaPage() rely on the codes rising from none through
  // abstract to abstract and page.
  return wikiAvailabilityForCurrentUserLang() > kWikiNone;
}

bool ORVPublicMapObject::hasWikipediaPage() {
  return wikiAvailabilityForCurrentUserLang() > kWikiAbstract;
}

// Returns null without a map, a page in the content language or a title. The title is normally
// there only after the details were loaded, since that is where this code sets it.
std::shared_ptr<ORVWikiArticle> ORVPublicMapObject::getWikiArticleForMap(const ORVMap* map) {
  if (!map || !hasWikipediaPage()) return nullptr;
  const auto title = wikipediaTitle();
  if (!title) return nullptr;
  std::string fileName = *title + ".html";
  // Article files are named with underscores: "Eiffel Tower" becomes "Eiffel_Tower.html".
  for (char& c : fileName) {
    if (c == ' ') c = '_';
  }
  const std::string articleSet =
      base::files::join(ORVMap::wikiDirectoryPath(), map->getWikipediaDirectory());
  // The title comes with downloaded data, so the file it names must stay
  // inside the article set. A path joins as a path does: a title with a
  // leading "/" names a file of its own, elsewhere.
  const std::string file =
      base::files::normalize((std::filesystem::path(articleSet) / fileName).string());
  if (!base::files::isInside(file, articleSet) || file == base::files::normalize(articleSet)) {
    base::logError(kPublicMapObjectLog) << "the article title of place " << idText(orvaneId())
                                        << " leaves the article directory; no article";
    return nullptr;
  }
  auto article = std::make_shared<ORVWikiArticle>(title);
  article->setUri(file);
  // Null when no shared_ptr owns the place; the article is still returned.
  article->setMapEntry(std::static_pointer_cast<ORVPublicMapObject>(weak_from_this().lock()));
  return article;
}

// --- Details -----------------------------------------------------------------------

std::shared_ptr<ORVMap> ORVPublicMapObject::mapContainingPlace() const {
  return ORVMapDatabasePool::sharedInstance()->mapForCoordinate(coordinate());
}

// Makes one attempt per place. The flag is set whatever the outcome, so later calls return at once
// even if no map contained the place or its record could not be read.
void ORVPublicMapObject::loadDownloadedDetailData() {
  if (downloadeddetaildata()) return;
  if (const auto map = mapContainingPlace()) {
    if (map->supportsQuarrix()) {
      loadDetailsFromPlaceIndex(*map);
    } else {
      loadDetailsFromMapDatabase(*map);
    }
  }
  setDownloadeddetaildata(true);
}

void ORVPublicMapObject::loadDetailsFromPlaceIndex(ORVMap& map) {
  // The unique id is preferred, since places built from an index record get that one. Without any
  // id the index is not opened.
  const auto id = uniqueId() ? uniqueId() : orvaneId();
  const auto index = id ? map.indexMap() : nullptr;
  if (!index) return;
  try {
    // Index keys are unsigned decimal text, so the signed id is converted back first: -1 would be
    // looked up as "18446744073709551615". An entry of another type makes the cast null and is
    // ignored.
    const auto record = std::dynamic_pointer_cast<ORVMapObjectIndexable>(
        index->getEntryByUID(std::to_string(static_cast<std::uint64_t>(*id))));
    if (record) loadDetailFromIndexableMap(*record, map);
  } catch (const std::exception& error) {
    // A damaged record costs the place its details only; the error does not reach the caller.
    base::logError("places") << "place " << *id << " of map " << map.mapId()
                             << ": its index record cannot be read: " << error.what();
  }
}

std::shared_ptr<ORVPublicMapObject> ORVPublicMapObject::withIndexable(
    const ORVMapObjectIndexable& record, ORVMap& map) {
  auto place = std::make_shared<ORVPublicMapObject>();
  if (!place->initWithIndexable(record, map)) return nullptr;
  return place;
}

// Fills Values from the record and then adds the details at once, as the record already holds
// them.
bool ORVPublicMapObject::initWithIndexable(const ORVMapObjectIndexable& record, ORVMap& map) {
  const int language = ORVDeviceInformationSingleton::getSupportedLanguage();
  Values values;
  values.typeId = static_cast<std::int64_t>(record.objTypeID());
  values.objectName = record.name();
  values.nameEn = record.nameForLang(0);
  values.nameDe = record.nameForLang(1);
  values.nameFr = record.nameForLang(2);
  values.nameIt = record.nameForLang(3);
  values.nameEs = record.nameForLang(4);
  values.latitude = record.latitude();
  values.longitude = record.longitude();
  // The record's id goes into the unique id, and the database id in Values stays empty.
  values.uniqueId = static_cast<std::int64_t>(record.mapobjectID());
  values.wikipediaPage = static_cast<std::int64_t>(record.wikiScore());
  // The id merely serves as a non-zero value here, because initWithValues() only tests for 1 or
  // more. Only the content language is asked about.
  values.wikiAbstract =
      record.hasWikiAbstractForLang(language) ? static_cast<std::int64_t>(record.mapobjectID()) : 0;
  values.loadLocalized = true;
  if (!initWithValues(values, map)) return false;
  if (const auto& list = record.addressJson()) {
    setAddressJSON(std::string(list->begin(), list->end()));
  }
  loadDetailFromIndexableMap(record, map);
  return true;
}

// Also used by loadDetailsFromPlaceIndex() for a place that already exists, so it overwrites the
// detail fields and leaves id, position and score alone.
void ORVPublicMapObject::loadDetailFromIndexableMap(const ORVMapObjectIndexable& record,
                                                    ORVMap& map) {
  const int language = ORVDeviceInformationSingleton::getSupportedLanguage();
  setPhone(record.phone());
  setWebsite(record.website());
  setOpening_hours(record.openingHours());
  setAddress_1(addressFromHouseNumberStreetAddressPosition(record.housenumber(), record.street(),
                                                           map.addressPosition()));
  setCuisine(record.cuisine());
  setDenomination(record.denomination());
  setOperatorName(record.OSMoperator());
  setWikipediaAbstract(record.wikiAbstractForLang(language));
  // The record's name in the content language stands in as the article title, from which
  // getWikiArticleForMap() derives the file name.
  setWikipediaTitle(record.nameForLang(language));
}

void ORVPublicMapObject::loadDetailsFromMapDatabase(ORVMap& map) {
  // Everything that takes another lock (the catalogue's for the address
  // format, the class-wide one for the connection) comes first.
  const std::int64_t addressPosition = map.addressPosition();
  // Asked before locking, because it may run lazyLoadWikiAvailability(), which locks the same
  // database mutex.
  const bool withArticle = hasWikipediaAbstract();
  const auto db = map.mapDB();
  // Also guards the dereferences of the database id below and in readDetailRow().
  if (!db || !orvaneId()) return;
  {
    base::LockGuard lock(db->mutex());
    readDetailRow(*db, addressPosition);
    if (withArticle) {
      // Column names cannot be bound as parameters, so the code is put into the text; for "de" the
      // query reads title_de and abstract_de. A missing title falls back to the object's name in
      // that language.
      const std::string language = ORVDeviceInformationSingleton::getSupportedLanguageString();
      // The language code comes from the fixed table of content languages.
      auto row = db->query("select coalesce(w.title_" + language + ", o.object_name_" + language +
                               ") as wikititle, w.abstract_" + language +
                               " as abstract from wikipedia w inner join mm_object o on "
                               "w.orvane_id = o.mm_object_id where w.orvane_id = ?",
                           {*orvaneId()});
      if (row.next()) {
        setWikipediaAbstract(row.getText("abstract"));
        setWikipediaTitle(row.getText("wikititle"));
      }
    }
  }
  // Runs after the lock is released, and also when no row was found.
  detailsRead();
}

// The caller must hold the database mutex and have checked that the database id is present.
// Without a matching row the fields keep their values.
void ORVPublicMapObject::readDetailRow(base::Database& db, std::int64_t addressPosition) {
  auto row = db.query("select * from mm_object where mm_object_id = ?", {*orvaneId()});
  if (row.next()) setCommonDetails(row, addressPosition);
}

void ORVPublicMapObject::setCommonDetails(const base::ResultSet& row,
                                          std::int64_t addressPosition) {
  setPhone(row.getText("PHONE"));
  setWebsite(row.getText("WEBSITE"));
  setOpening_hours(row.getText("OPENING_HOURS"));
  setAddress_1(addressFromHouseNumberStreetAddressPosition(
      row.getText("ADDRHOUSENO"), row.getText("ADDRSTREET"), addressPosition));
  // This row supplies one address line, so a second line left from before is cleared.
  setAddress_2(std::nullopt);
  setCuisine(row.getText("cuisine"));
  setDenomination(row.getText("denomination"));
  setOperatorName(row.getText("operator"));
}

// Number "12" and street "High Street" give "12 High Street" for a non-zero position and "High
// Street 12" for 0. Without a number the street stands alone; without a street the result is
// empty, even if there is a number.
std::optional<std::string> ORVPublicMapObject::addressFromHouseNumberStreetAddressPosition(
    const std::optional<std::string>& houseNumber, const std::optional<std::string>& street,
    std::int64_t addressPosition) {
  const auto number = nonEmpty(houseNumber);
  const auto name = nonEmpty(street);
  if (!number || !name) return name;
  return addressPosition != 0 ? *number + " " + *name : *name + " " + *number;
}

// --- Other ---------------------------------------------------------------------------

std::string ORVPublicMapObject::description() const {
  const auto typeName = mapObjectTypeNameLocalized();
  const auto& position = location();
  // snprintf() cuts off longer text at the buffer's size, so extreme scores shorten the output and
  // cannot overrun it. A place without a position prints zeros.
  char figures[160];
  std::snprintf(figures, sizeof figures, "<%+.8f,%+.8f> sortScore:%f cs:%f",
                position ? position->coordinate.latitude : 0.0,
                position ? position->coordinate.longitude : 0.0, sortScore(), customScore());
  return "Map Object: " + idText(orvaneId()) + " " + idText(uniqueId()) + " " +
         name().value_or("(null)") + " " + typeName.value_or("(null)") + " " + figures;
}

// Tries the cheap tests first: same object, same unique id, same database id. Only then does it
// ask whether one place is an add-on that overlaps the other.
bool ORVPublicMapObject::isEqual(const ORVGenericMapObject& other) const {
  if (this == &other) return true;
  // An exact type match allows the cheaper static cast; derived types still go through
  // dynamic_cast.
  const auto* b = typeid(other) == typeid(ORVPublicMapObject)
                      ? static_cast<const ORVPublicMapObject*>(&other)
                      : dynamic_cast<const ORVPublicMapObject*>(&other);
  if (!b) return false;
  // The presence test keeps two places that both lack this id from counting as equal.
  if (b->uniqueId() && b->uniqueId() == uniqueId()) return true;
  if (b->orvaneId() && b->orvaneId() == orvaneId()) return true;
  const bool byOrvaneId = orvaneId().has_value();
  // The id an overlap is compared with: the database id if this place has one, else the unique id.
  const std::optional<std::int64_t> key = byOrvaneId ? orvaneId() : uniqueId();
  if (!key) return false;
  // A plain public place is no add-on place: most places of a list are plain,
  // and the type tests spare the casts, which compare type names.
  const auto* addonB = typeid(*b) == typeid(ORVPublicMapObject)
                           ? nullptr
                           : dynamic_cast<const ORVAddonPublicMapObject*>(b);
  // An add-on whose overlapped id is 42 equals the public place whose key is 42.
  if (addonB && addonB->overlappedID() && *addonB->overlappedID() == *key) return true;
  const auto* addonA = typeid(*this) == typeid(ORVPublicMapObject)
                           ? nullptr
                           : dynamic_cast<const ORVAddonPublicMapObject*>(this);
  // The same test the other way round, with the other place's id taken from the same kind as this
  // place's key.
  const std::optional<std::int64_t> otherValue = byOrvaneId ? b->orvaneId() : b->uniqueId();
  return addonA && addonA->overlappedID() && otherValue && *otherValue == *addonA->overlappedID();
}
