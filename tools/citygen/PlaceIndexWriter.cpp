/*
 * Builds three search indexes from data already in memory: places with add-on hotels, boundaries,
 * and category names. Each writer turns its rows into records of the matching index class, wraps
 * every record in an IndexEntry with the texts and tags it is found by, and hands the list to
 * publish(), which replaces the index on disk. For places, ids come from globalPlaceId() and
 * scores from a ScoreRule passed in PlaceIndexInput. Articles and addresses are joined to places
 * by place id through maps of pointers into the caller's tables, so these must stay unchanged
 * during the call.
 */
#include "citygen/PlaceIndexWriter.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "citygen/CategoryTree.h"
#include "citygen/JsonReading.h"
#include "citygen/OsmCategories.h"
#include "citygen/OsmWikipediaList.h"
#include "citygen/PlaceTables.h"
#include "places/ORVBoundaryIndexable.h"
#include "places/ORVMapObjectCategoriesIndexable.h"
#include "places/ORVMapObjectIndexable.h"
#include "places/ORVSearchThread.h"
#include "platform/base/Files.h"
#include "platform/base/Zlib.h"
#include "searchindex/objects/QXIndex.h"

namespace citygen {

namespace {

constexpr std::int64_t kPlacesPerMap = 100000;
constexpr std::int64_t kIdLimit = std::int64_t{1} << 31;

// Reads one table of the rule, keyed by numbers written as JSON strings. A missing member gives an
// empty table and is no error; nullopt means a bad table, with `status` saying why.
std::optional<std::map<std::int32_t, double>> scoreTable(const nlohmann::json& root,
                                                         const char* key, Status& status) {
  std::map<std::int32_t, double> table;
  const nlohmann::json* member = json::member(root, key);
  if (!member) return table;
  if (!member->is_object()) {
    status = Status::failure(std::string("scores: \"") + key + "\" is not an object");
    return std::nullopt;
  }
  for (const auto& [id, value] : member->items()) {
    char* end = nullptr;
    const long number = std::strtol(id.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so "30x" leaves `end` at the x and is
    // refused. An empty key leaves `end` on the terminator and would pass as 0, hence its own
    // test.
    if (id.empty() || *end != '\0' || !value.is_number()) {
      status =
          Status::failure(std::string("scores: \"") + key + "\" has the bad entry \"" + id + "\"");
      return std::nullopt;
    }
    table[static_cast<std::int32_t>(number)] = value.get<double>();
  }
  return table;
}

// Writes `entries` as the whole content of the index at `path`.
Status publish(const std::string& path, QXRecordFactory records,
               std::vector<std::shared_ptr<QXIndexable>> entries) {
  try {
    // The old index is deleted before the new one is opened, so a later failure does not bring it
    // back. An empty `entries` is still published, as an index without records.
    base::files::removeAll(path);
    const auto index = QXIndex::createWithFilename(path, nullptr, std::move(records));
    index->removeAllEntries();
    for (auto& entry : entries) index->setEntry(std::move(entry));
    if (!index->publishChanges()) return Status::failure("cannot write the index " + path);
  } catch (const std::exception& error) {
    return Status::failure("cannot build the index " + path + ": " + error.what());
  }
  return {};
}

std::string decimal(std::int64_t value) {
  return std::to_string(value);
}

// A name with its apostrophes (straight or curly) left out.
std::string withoutApostrophes(const std::string& name) {
  static constexpr std::string_view kCurly = "\u2019";
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\'') continue;
    // The curly apostrophe takes three bytes in UTF-8: i moves over two and the loop's own step
    // takes the third. compare() clips its range at the end of the name, so a short tail just does
    // not match.
    if (name.compare(i, kCurly.size(), kCurly) == 0) {
      i += kCurly.size() - 1;
      continue;
    }
    out += name[i];
  }
  return out;
}

// The record and entry of one place row. Names by language are the article's
// titles where it has them, else the place's names.
std::shared_ptr<QXIndexable> placeEntry(const PlaceRow& row, bool hotel, std::int64_t uid,
                                        const ArticleRow* article,
                                        const std::vector<const AddressRow*>& addresses,
                                        const PlaceIndexInput& input) {
  auto record = std::make_shared<ORVMapObjectIndexable>();
  record->setMapobjectID(static_cast<std::uint64_t>(uid));
  record->setName(row.name);
  std::vector<std::string> texts{row.name};
  const std::optional<std::string>* names[5] = {&row.nameEn, &row.nameDe, &row.nameFr, &row.nameIt,
                                                &row.nameEs};
  std::int8_t exist = 0;
  // Italian has 16 and Spanish 8, out of step with the order of the languages: a place with
  // English and Italian names gets 1 | 16 = 17.
  static constexpr int kBit[5] = {1, 2, 4, 16, 8};  // by content language
  for (int language = 0; language < 5; ++language) {
    // A place with an article is named by its titles, as the map database's
    // place query names it.
    const auto* title = article && article->titles[static_cast<std::size_t>(language)]
                            ? &article->titles[static_cast<std::size_t>(language)]
                            : nullptr;
    const auto& name = title ? *title : *names[language];
    if (!name || name->empty()) continue;
    exist = static_cast<std::int8_t>(exist | kBit[language]);
    // A name equal to the local one has set its bit above but is not stored a second time.
    if (*name != row.name) record->setStoredNameForLang(language, *name);
    if (std::find(texts.begin(), texts.end(), *name) == texts.end()) texts.push_back(*name);
  }
  // A name with an apostrophe ("Na'am") is cut into words there; it is also
  // found typed without it ("Naam").
  for (std::size_t i = 0, named = texts.size(); i < named; ++i) {
    // The bound `named` was taken before the loop, so the forms appended here are not visited
    // themselves. Access by index also survives the vector growing, which iterators would not.
    std::string joined = withoutApostrophes(texts[i]);
    if (joined != texts[i] && std::find(texts.begin(), texts.end(), joined) == texts.end()) {
      texts.push_back(std::move(joined));
    }
  }
  record->setNameExist(exist);
  record->setLatitude(row.latitude);
  record->setLongitude(row.longitude);
  record->setObjTypeID(static_cast<std::uint64_t>(row.type));
  record->setCuisine(row.cuisine);
  record->setDenomination(row.denomination);
  record->setOSMoperator(row.operatorName);
  record->setPhone(row.phone);
  record->setWebsite(row.website);
  record->setOpeningHours(row.openingHours);
  record->setStreet(row.street);
  record->setHousenumber(row.houseNumber);
  record->setBoundaryID(static_cast<std::uint64_t>(row.boundaryId));

  std::vector<std::string> tags{decimal(row.type)};
  // Stays 0 when no categories are given or the type has no lineage; the score is then the
  // default, unless the rule lists a category 0.
  std::int32_t category = 0;
  if (input.categories) {
    if (const auto lineage = input.categories->lineage(row.type)) {
      category = lineage->category;
      tags.push_back(decimal(lineage->subcategory));
      tags.push_back(decimal(lineage->category));
    }
  }
  std::optional<std::int32_t> articleScore;
  if (article) {
    articleScore = article->score;
    record->setWikiScore(static_cast<float>(article->score));
    for (int language = 0; language < 5; ++language) {
      record->setWikiTitleForLang(language, article->titles[static_cast<std::size_t>(language)]);
      record->setWikiAbstractForLang(language,
                                     article->abstracts[static_cast<std::size_t>(language)]);
    }
    // The first test is a threshold, the next two are exact: with the scores described at
    // ArticleRow, 2 gives "s2" alone, 6 gives "s2" and "s6", and 7 gives "s2" and "s7".
    if (article->score >= OsmWikipediaList::kArticleScore) tags.push_back("s2");
    if (article->score == OsmWikipediaList::kTopPlaceScore) tags.push_back("s6");
    if (article->score == OsmWikipediaList::kCityArticleScore) tags.push_back("s7");
    for (const auto& title : article->titles) {
      if (!title) continue;
      const std::string folded = ORVSearchThread::normalizeSearchText(*title);
      if (std::find(tags.begin(), tags.end(), folded) == tags.end()) tags.push_back(folded);
    }
  }
  record->setCustomScore(input.scores ? input.scores->score(category, articleScore) : 0);

  if (hotel) {
    // Every place of the add-on database is a hotel; the booking data is the
    // partner's page when the hotel has one.
    record->setBookingURL(row.url.value_or(""));
    record->setHotelRating(static_cast<float>(row.rating.value_or(0)));
    record->setHotelPriceMin(static_cast<float>(row.priceMin.value_or(0)));
    record->setHotelPriceMax(static_cast<float>(row.priceMax.value_or(0)));
    record->setHotelCurrency(row.currency);
    record->setBookingReviewNumber(static_cast<std::uint32_t>(row.reviewsNumber.value_or(0)));
    record->setBookingReviewScore(static_cast<float>(row.reviewsScore.value_or(0)));
  }
  if (!addresses.empty()) {
    nlohmann::json list = nlohmann::json::array();
    for (const AddressRow* address : addresses) {
      // Each house number becomes an array of three, such as ["12", 41.9, 12.5]; the whole list is
      // stored as gzipped JSON text.
      list.push_back({address->houseNumber, address->latitude, address->longitude});
    }
    if (const auto packed = base::zlib::gzipCompress(list.dump())) {
      record->setAddressJson(std::vector<std::uint8_t>(packed->begin(), packed->end()));
    }
  }
  return std::make_shared<IndexEntry>(record, std::move(texts), std::move(tags));
}

}  // namespace

// --- ScoreRule ---------------------------------------------------------------------------------

std::optional<ScoreRule> ScoreRule::parse(const std::string& jsonText, Status& status) {
  // With exceptions turned off, malformed text yields a discarded value, which is not an object,
  // so bad syntax and a wrong top-level type fail together below.
  const auto root = nlohmann::json::parse(jsonText, nullptr, false);
  if (!root.is_object()) {
    status = Status::failure("scores: not a JSON object");
    return std::nullopt;
  }
  ScoreRule rule;
  if (const nlohmann::json* value = json::member(root, "default")) {
    if (!value->is_number()) {
      status = Status::failure("scores: \"default\" is not a number");
      return std::nullopt;
    }
    rule.defaultScore_ = value->get<double>();
  }
  auto categories = scoreTable(root, "categories", status);
  // The second table is read only if the first is good, so `status` keeps the message of the first
  // error.
  auto articles = categories ? scoreTable(root, "articles", status) : std::nullopt;
  if (!categories || !articles) return std::nullopt;
  rule.categories_ = std::move(*categories);
  rule.articles_ = std::move(*articles);
  return rule;
}

std::optional<ScoreRule> ScoreRule::load(const std::string& path, Status& status) {
  return json::loadFile<ScoreRule>(path, status, &ScoreRule::parse);
}

// With a default of 1, category 30 at 2.5 and article score 6 at 4, a place of category 30 with
// such an article scores 6.5, and a place of an unlisted category without an article scores 1. An
// article score missing from the table adds nothing.
double ScoreRule::score(std::int32_t category, std::optional<std::int32_t> articleScore) const {
  const auto it = categories_.find(category);
  double score = it != categories_.end() ? it->second : defaultScore_;
  if (articleScore) {
    const auto bonus = articles_.find(*articleScore);
    if (bonus != articles_.end()) score += bonus->second;
  }
  return score;
}

// --- IndexEntry --------------------------------------------------------------------------------

IndexEntry::IndexEntry(std::shared_ptr<QXIndexable> record, std::vector<std::string> texts,
                       std::vector<std::string> tags)
    : record_(std::move(record)), texts_(std::move(texts)), tags_(std::move(tags)) {}

// When the other side is an IndexEntry too, it is unwrapped, so that record is compared with
// record; anything else is passed on as it is.
std::optional<int> IndexEntry::compare(const QXIndexable& other) const {
  const auto* entry = dynamic_cast<const IndexEntry*>(&other);
  return record_->compare(entry ? *entry->record_ : other);
}

// --- Writers -----------------------------------------------------------------------------------

std::optional<std::int64_t> globalPlaceId(std::int64_t mapId, std::int64_t placeId) {
  // A place id from 100000 on would run into the next map's block: place 100000 of map 1 would get
  // 200000, the id of place 0 of map 2.
  if (mapId < 0 || placeId < 0 || placeId >= kPlacesPerMap) return std::nullopt;
  // The division rounds down to 21474, so 21473 is the highest map id accepted, and its last place
  // gets 2147399999. Testing before multiplying also keeps a huge map id from overflowing the
  // product.
  if (mapId >= kIdLimit / kPlacesPerMap) return std::nullopt;
  const std::int64_t id = mapId * kPlacesPerMap + placeId;
  if (id >= kIdLimit) return std::nullopt;
  return id;
}

// `input.tables` must be set, as it is used unchecked; `categories` and `scores` may be null.
Status writePlaceIndex(const std::string& path, const PlaceIndexInput& input) {
  const PlaceTables& tables = *input.tables;
  std::map<std::int64_t, const ArticleRow*> articles;
  for (const ArticleRow& article : tables.articles) articles[article.placeId] = &article;
  std::map<std::int64_t, std::vector<const AddressRow*>> addresses;
  for (const AddressRow& address : tables.addresses)
    addresses[address.streetId].push_back(&address);

  // Hotels last: a hotel that replaces a place carries the place's id and
  // takes its record.
  std::map<std::string, std::shared_ptr<QXIndexable>> entries;
  for (const auto* rows : {&tables.places, &tables.addonPlaces}) {
    const bool hotels = rows == &tables.addonPlaces;
    for (const PlaceRow& row : *rows) {
      const auto uid = globalPlaceId(input.mapId, row.id);
      // One id that does not fit gives up the whole index. publish() has not run yet, so the index
      // on disk is left as it was.
      if (!uid) {
        return Status::failure("place " + std::to_string(row.id) + " of map " +
                               std::to_string(input.mapId) + " has no global id below 2^31");
      }
      // Both lookups go by the row's own id, so a hotel that carries a place's id also finds that
      // place's article and house numbers.
      const auto article = articles.find(row.id);
      const auto numbers = addresses.find(row.id);
      auto entry = placeEntry(
          row, hotels, *uid, article != articles.end() ? article->second : nullptr,
          numbers != addresses.end() ? numbers->second : std::vector<const AddressRow*>{}, input);
      // std::move is only a cast here: the entry is emptied when the assignment runs, after
      // getUID() has given the key. An entry with a uid already present overwrites the earlier
      // one, which is how a hotel takes a place's record.
      entries[*entry->getUID()] = std::move(entry);
    }
  }
  std::vector<std::shared_ptr<QXIndexable>> list;
  list.reserve(entries.size());
  // The list comes out sorted by uid as text ("100001" before "20"), whatever the order of the
  // rows.
  for (auto& [uid, entry] : entries) list.push_back(std::move(entry));
  return publish(path, ORVMapObjectIndexable::factory(), std::move(list));
}

Status writeBoundaryIndex(const std::string& path, const PlaceTables& tables) {
  std::vector<std::shared_ptr<QXIndexable>> list;
  for (const BoundaryRow& row : tables.boundaries) {
    auto record = std::make_shared<ORVBoundaryIndexable>();
    record->setBoundaryID(static_cast<std::uint32_t>(row.id));
    for (std::size_t i = 0; i < row.levels.size(); ++i) {
      record->setBoundaryForLevel(static_cast<int>(i) + 3, row.levels[i]);
    }
    record->setBoundary_empty(row.unlevelled);
    // The decimal id is the one text of a boundary, and it has no tags: names of areas do not lead
    // to it.
    list.push_back(std::make_shared<IndexEntry>(record, std::vector<std::string>{decimal(row.id)},
                                                std::vector<std::string>{}));
  }
  return publish(path, ORVBoundaryIndexable::factory(), std::move(list));
}

Status writeCategoryIndex(const std::string& path, const CategoryTree& tree) {
  std::vector<std::shared_ptr<QXIndexable>> list;
  auto add = [&](std::int32_t id, const std::string& name, const CategoryNames& names,
                 std::vector<std::string> tags) {
    auto record = std::make_shared<ORVMapObjectCategoriesIndexable>();
    record->setTagID(decimal(id));
    record->setCategoryName(name);
    record->setCustomScore(ORVMapObjectCategoriesIndexable::kCustomScore);
    std::vector<std::string> texts;
    for (const char* language : kContentLanguages) {
      const auto it = names.find(language);
      // A language without its own name falls back to the node's plain name, and repeats are
      // dropped, so a node without translations has a single text.
      const std::string& text = it != names.end() ? it->second : name;
      if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(text);
    }
    list.push_back(std::make_shared<IndexEntry>(record, std::move(texts), std::move(tags)));
  };
  // Tags run from the node's own id up to its ancestors, so the id of a category is also a tag of
  // the subcategories and types below it.
  for (const Category& category : tree.categories) {
    add(category.id, category.name, category.names, {decimal(category.id)});
    for (const Subcategory& sub : category.subcategories) {
      add(sub.id, sub.name, sub.names, {decimal(sub.id), decimal(category.id)});
      for (const ObjectType& type : sub.types) {
        add(type.id, type.name, type.names,
            {decimal(type.id), decimal(sub.id), decimal(category.id)});
      }
    }
  }
  return publish(path, ORVMapObjectCategoriesIndexable::factory(), std::move(list));
}

}  // namespace citygen
