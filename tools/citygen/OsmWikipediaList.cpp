/*
 * Reads a JSON list of articles per city into entries that are looked up by city name. Parsing
 * goes from city to entry to the texts, sections and infobox rows of each language, and the
 * helpers share one error string: once it is filled, the loops stop and the whole list is
 * rejected. Each message carries the path of the faulty element, built up on the way down, such as
 * cities.Porto.top[0].
 */
#include "citygen/OsmWikipediaList.h"

#include <algorithm>
#include <iterator>

#include <nlohmann/json.hpp>

#include "citygen/JsonReading.h"
#include "platform/base/Json.h"

namespace citygen {

namespace {

// "titles" or "abstracts": an object of texts by content language.
LanguageTexts languageTexts(const nlohmann::json& entry, const char* key, const std::string& where,
                            std::string& error) {
  // Slots of languages not listed stay unset. After an error the texts read so far are still
  // returned, so the caller has to look at the error string and not at the result.
  LanguageTexts texts;
  const nlohmann::json* object = json::member(entry, key);
  if (!object) return texts;
  if (!object->is_object()) {
    error = where + ": \"" + key + "\" must be an object of texts by language";
    return texts;
  }
  for (const auto& [language, text] : object->items()) {
    // The position in kContentLanguages is also the slot in the result; 5 means the language was
    // not found.
    std::size_t index = 0;
    while (index < 5 && language != kContentLanguages[index]) ++index;
    if (index == 5) {
      error = where + "." + key + ": \"" + language + "\" is no content language";
      return texts;
    }
    if (!text.is_string() || text.get<std::string>().empty()) {
      error = where + "." + key + "." + language + " must be a text";
      return texts;
    }
    texts[index] = text.get<std::string>();
  }
  return texts;
}

// "sections" or "infobox": an object of lists by content language; nothing
// for a language the entry does not list.
const nlohmann::json* languageList(const nlohmann::json& entry, const char* key,
                                   const std::string& language, const std::string& where,
                                   std::string& error) {
  // A null result stands for both "not listed" and "malformed", told apart only by the error
  // string. Otherwise the pointer refers into the entry's own JSON, which must outlive it.
  const nlohmann::json* object = json::member(entry, key);
  if (!object) return nullptr;
  if (!object->is_object()) {
    error = where + ": \"" + key + "\" must be an object of lists by language";
    return nullptr;
  }
  // Checks every language of the object, not just the wanted one, since a misspelt language would
  // otherwise be passed over without a message.
  for (const auto& [name, list] : object->items()) {
    if (std::find(std::begin(kContentLanguages), std::end(kContentLanguages), name) ==
        std::end(kContentLanguages)) {
      error = where + "." + key + ": \"" + name + "\" is no content language";
      return nullptr;
    }
    if (!list.is_array()) {
      error = where + "." + key + "." + name + " must be a list";
      return nullptr;
    }
  }
  const auto it = object->find(language);
  return it == object->end() ? nullptr : &*it;
}

// Fills the entry in place, one content language at a time. On an error it stops and leaves the
// entry partly filled; parseEntry then drops it.
void pageTexts(const nlohmann::json& value, const std::string& where, std::string& error,
               OsmWikipediaList::Entry& entry) {
  for (std::size_t i = 0; i < 5 && error.empty(); ++i) {
    const std::string language = kContentLanguages[i];
    if (const auto* list = languageList(value, "sections", language, where, error)) {
      for (const auto& section : *list) {
        const std::string at = where + ".sections." + language;
        const auto title = json::text(section, "title", at, error);
        const auto text = json::text(section, "text", at, error);
        // Relies on json::text having set the error, because the caller looks only at that string
        // and would otherwise keep an entry with its sections cut short.
        if (!title || !text) return;
        ArticleSection s{*title, *text, 1};
        if (json::member(section, "level")) {
          const auto level = json::integer(section, "level", at, error);
          if (!level || *level < 1 || *level > 3) {
            error = at + ": a section's level is 1, 2 or 3";
            return;
          }
          s.level = static_cast<int>(*level);
        }
        entry.sections[i].push_back(std::move(s));
      }
    }
    // languageList may have returned null because of an error; going on to the infobox could
    // replace that message with a later one.
    if (!error.empty()) return;
    if (const auto* list = languageList(value, "infobox", language, where, error)) {
      for (const auto& row : *list) {
        if (!row.is_array() || row.size() != 2 || !row[0].is_string() || !row[1].is_string()) {
          error = where + ".infobox." + language + ": a row is [\"label\", \"value\"]";
          return;
        }
        entry.infobox[i].push_back({row[0].get<std::string>(), row[1].get<std::string>()});
      }
    }
  }
}

// The score comes from the list the entry stands in, not from the entry itself. Of the fields,
// only "place" is required.
std::optional<OsmWikipediaList::Entry> parseEntry(const nlohmann::json& value, std::int32_t score,
                                                  const std::string& where, std::string& error) {
  OsmWikipediaList::Entry entry;
  entry.score = score;
  const auto place = json::text(value, "place", where, error);
  if (!place) return std::nullopt;
  entry.place = *place;
  if (json::member(value, "type")) {
    const auto type = json::integer(value, "type", where, error);
    if (!type) return std::nullopt;
    entry.type = static_cast<std::int32_t>(*type);
  }
  entry.titles = languageTexts(value, "titles", where, error);
  entry.abstracts = languageTexts(value, "abstracts", where, error);
  // Page texts are read only if titles and abstracts were sound, so that the first message is not
  // overwritten.
  if (error.empty()) pageTexts(value, where, error, entry);
  if (!error.empty()) return std::nullopt;
  return entry;
}

}  // namespace

std::optional<OsmWikipediaList> OsmWikipediaList::parse(const std::string& jsonText,
                                                        Status& status) {
  const auto document = base::parseJson(jsonText);
  const nlohmann::json* cities = document ? json::member(*document, "cities") : nullptr;
  if (!cities || !cities->is_object()) {
    status = Status::failure("the Wikipedia list needs an object \"cities\"");
    return std::nullopt;
  }
  OsmWikipediaList list;
  std::string error;
  // Leaving this loop early always leads to the error check after it, so one bad city fails the
  // whole list.
  for (const auto& [city, data] : cities->items()) {
    const std::string where = "cities." + city;
    if (!data.is_object()) {
      error = where + " must be an object";
      break;
    }
    // Creates the city's vector even if no article follows, so a city without articles is stored
    // with an empty list.
    std::vector<Entry>& entries = list.cities_[city];
    if (const nlohmann::json* article = json::member(data, "city")) {
      auto entry = parseEntry(*article, kCityArticleScore, where + ".city", error);
      if (!entry) break;
      entries.push_back(std::move(*entry));
    }
    // The order of these pairs fixes the order of the entries: top places come before the other
    // articles, and both after the city article added above.
    for (const auto& [key, score] :
         {std::pair{"top", kTopPlaceScore}, std::pair{"articles", kArticleScore}}) {
      const nlohmann::json* items = json::member(data, key);
      if (!items) continue;
      if (!items->is_array()) {
        error = where + ": \"" + key + "\" must be a list";
        // Leaves only the loop over the two lists; the check after that loop then ends the loop
        // over the cities.
        break;
      }
      for (std::size_t i = 0; i < items->size() && error.empty(); ++i) {
        auto entry = parseEntry((*items)[i], score,
                                where + "." + key + "[" + std::to_string(i) + "]", error);
        if (entry) entries.push_back(std::move(*entry));
      }
    }
    if (!error.empty()) break;
  }
  if (!error.empty()) {
    status = Status::failure(error);
    return std::nullopt;
  }
  // Clears any failure the caller's status still held from earlier.
  status = Status();
  return list;
}

std::optional<OsmWikipediaList> OsmWikipediaList::load(const std::string& path, Status& status) {
  // Passes parse as the callback for the file's text, so a loaded file meets the same checks as a
  // text given directly.
  return json::loadFile(path, status, OsmWikipediaList::parse);
}

const std::vector<OsmWikipediaList::Entry>& OsmWikipediaList::entries(
    const std::string& city) const {
  // Static, so that the reference returned for an unknown city stays valid after the call.
  static const std::vector<Entry> kNone;
  const auto it = cities_.find(city);
  return it == cities_.end() ? kNone : it->second;
}

}  // namespace citygen
