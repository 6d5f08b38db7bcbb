/*
 * Turns the JSON text of a catalogue into a CatalogueDescription, or into a failed status that
 * names the offending entry. Five passes over the top-level lists share one Reader, which carries
 * the error from one pass to the next, and one set of ids for each list that must not repeat an
 * id. Field readers hand back a fallback value on bad input so that a record can be read to its
 * end; the check after the last pass then throws the whole catalogue away. A caller therefore gets
 * either a complete description or nothing.
 */
#include "citygen/CatalogueDescription.h"

#include <set>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "citygen/JsonReading.h"
#include "platform/base/Json.h"

namespace citygen {

namespace {

// Case matters and no region suffix is accepted: "de" matches, "DE" and "de-AT" do not.
bool isContentLanguage(const std::string& code) {
  for (const char* language : kContentLanguages) {
    if (code == language) return true;
  }
  return false;
}

// Every error names where it was found; the first one is kept.
class Reader {
 public:
  // An empty text stands for "no error", so every message stored must be non-empty. The json
  // helpers write into the same string, which is why their errors show up here too.
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

  // Later calls are ignored, so a follow-up error cannot hide the first one. The parts join as
  // "maps[0].name.pt: not one of the content languages en, de, fr, it, es".
  void fail(const std::string& where, const std::string& what) {
    if (error_.empty()) error_ = where + ": " + what;
  }

  // An object of the five content languages with values of type T.
  template <typename T>
  std::map<std::string, T> perLanguage(const nlohmann::json& object, const char* key,
                                       const std::string& where) {
    std::map<std::string, T> result;
    const auto* value = json::member(object, key);
    // A missing key and an explicit null both give an empty map. Inside the object a null is an
    // error instead, because it is neither a string nor a number; a language without a value has
    // to be left out.
    if (!value || value->is_null()) return result;
    if (!value->is_object()) {
      fail(where, std::string("\"") + key + "\" must be an object keyed by language");
      return result;
    }
    for (const auto& [language, text] : value->items()) {
      const std::string inner = where + "." + key + "." + language;
      if (!isContentLanguage(language)) {
        fail(inner, "not one of the content languages en, de, fr, it, es");
        // The remaining languages are still read after an error, but only the first message
        // survives and the partial map is dropped with the catalogue.
        continue;
      }
      if constexpr (std::is_same_v<T, std::string>) {
        if (!text.is_string()) {
          fail(inner, "must be a string");
          continue;
        }
      } else if constexpr (std::is_same_v<T, std::int64_t>) {
        // A number written with a fraction, such as 3120.0, is a floating-point value to the JSON
        // library and is rejected here, while the branch for double below accepts both 12 and
        // 12.5.
        if (!text.is_number_integer()) {
          fail(inner, "must be an integer");
          continue;
        }
      } else {
        if (!text.is_number()) {
          fail(inner, "must be a number");
          continue;
        }
      }
      result[language] = text.template get<T>();
    }
    return result;
  }

  std::optional<std::string> optionalText(const nlohmann::json& object, const char* key,
                                          const std::string& where) {
    const auto* value = json::member(object, key);
    // Null is sorted out before json::text is called, so a field written as null counts as not
    // given rather than as a value of the wrong type. The integer and number versions below do the
    // same.
    if (!value || value->is_null()) return std::nullopt;
    return json::text(object, key, where, error_);
  }

  std::optional<std::int64_t> optionalInteger(const nlohmann::json& object, const char* key,
                                              const std::string& where) {
    const auto* value = json::member(object, key);
    if (!value || value->is_null()) return std::nullopt;
    return json::integer(object, key, where, error_);
  }

  std::optional<double> optionalNumber(const nlohmann::json& object, const char* key,
                                       const std::string& where) {
    const auto* value = json::member(object, key);
    if (!value || value->is_null()) return std::nullopt;
    return json::number(object, key, where, error_);
  }

  bool flag(const nlohmann::json& object, const char* key, const std::string& where) {
    const auto* value = json::member(object, key);
    if (!value || value->is_null()) return false;
    // Only the JSON words true and false pass; 0, 1 and "true" are errors. Missing or null means
    // false.
    if (!value->is_boolean()) {
      fail(where, std::string("\"") + key + "\" must be true or false");
      return false;
    }
    return value->get<bool>();
  }

  std::string requiredText(const nlohmann::json& object, const char* key,
                           const std::string& where) {
    // The empty text is only a fallback that lets the caller finish the record. Code that relies
    // on the value, such as the duplicate checks, has to ask failed() first.
    return json::text(object, key, where, error_).value_or("");
  }

  std::int64_t requiredInteger(const nlohmann::json& object, const char* key,
                               const std::string& where) {
    return json::integer(object, key, where, error_).value_or(0);
  }

  // The array under `key` (an absent key is an empty list), each element an object.
  template <typename F>
  void eachObject(const nlohmann::json& document, const char* key, F&& read) {
    const auto* list = json::member(document, key);
    // Unlike the optional fields, a list given as null is an error, since null is not an array;
    // leave the key out for an empty list.
    if (!list) return;
    if (!list->is_array()) {
      fail("catalogue", std::string("\"") + key + "\" must be an array");
      return;
    }
    std::size_t index = 0;
    for (const auto& element : *list) {
      // The index counts from 0, so the third map is reported as "maps[2]". This text is the
      // prefix of each error found inside the element.
      const std::string where = std::string(key) + "[" + std::to_string(index++) + "]";
      if (!element.is_object()) {
        fail(where, "must be an object");
        return;
      }
      read(element, where);
      // Reading ends with the first bad element. A later list is still entered, but an error
      // already stored stops it after its first element.
      if (failed()) return;
    }
  }

 private:
  std::string error_;
};

}  // namespace

std::optional<CatalogueDescription> parseCatalogueDescription(const std::string& jsonText,
                                                              Status& status) {
  const auto document = base::parseJson(jsonText);
  // A valid document whose top level is an array or a plain value is refused as well, because the
  // lists are looked up by key.
  if (!document || !document->is_object()) {
    status = Status::failure("the catalogue description is not a JSON object");
    return std::nullopt;
  }
  Reader r;
  CatalogueDescription catalogue;
  std::set<std::int64_t> categoryIds;
  std::set<std::string> countryIds;
  std::set<std::string> stateIds;
  std::set<std::int64_t> mapIds;

  r.eachObject(*document, "categories", [&](const nlohmann::json& o, const std::string& where) {
    CatalogueCategory c;
    c.id = r.requiredInteger(o, "id", where);
    c.name = r.perLanguage<std::string>(o, "name", where);
    c.singular = r.perLanguage<std::string>(o, "singular", where);
    // The insert is skipped once an error is stored, so a fallback id of 0 does not enter the set.
    // Otherwise insert() reports false in its second part when the id is already there: two
    // entries with id 1 give "categories[1]: a second category 1".
    if (!r.failed() && !categoryIds.insert(c.id).second)
      r.fail(where, "a second category " + std::to_string(c.id));
    catalogue.categories.push_back(std::move(c));
  });
  r.eachObject(*document, "countries", [&](const nlohmann::json& o, const std::string& where) {
    CatalogueCountry c;
    c.id = r.requiredText(o, "id", where);
    c.isoCode = r.optionalText(o, "iso", where);
    c.name = r.perLanguage<std::string>(o, "name", where);
    c.language = r.optionalText(o, "language", where);
    c.nonLatin = r.flag(o, "nonLatin", where);
    c.osmContainsLatin = r.flag(o, "osmContainsLatin", where);
    if (!r.failed() && !countryIds.insert(c.id).second) r.fail(where, "a second country " + c.id);
    catalogue.countries.push_back(std::move(c));
  });
  r.eachObject(*document, "states", [&](const nlohmann::json& o, const std::string& where) {
    CatalogueState s;
    s.id = r.requiredText(o, "id", where);
    s.name = r.perLanguage<std::string>(o, "name", where);
    if (!r.failed() && !stateIds.insert(s.id).second) r.fail(where, "a second state " + s.id);
    catalogue.states.push_back(std::move(s));
  });
  // Address formats have no id, so several entries for one country are allowed and keep their
  // order.
  r.eachObject(*document, "addressFormats", [&](const nlohmann::json& o, const std::string& where) {
    CatalogueAddressFormat f;
    f.country = r.requiredText(o, "country", where);
    f.format = r.requiredText(o, "format", where);
    f.position = r.requiredInteger(o, "position", where);
    catalogue.addressFormats.push_back(std::move(f));
  });
  // Country, state and category are stored as read, without looking them up in the lists above.
  r.eachObject(*document, "maps", [&](const nlohmann::json& o, const std::string& where) {
    CatalogueMap m;
    m.id = r.requiredInteger(o, "id", where);
    m.name = r.perLanguage<std::string>(o, "name", where);
    m.country = r.optionalText(o, "country", where);
    m.state = r.optionalText(o, "state", where);
    m.category = r.optionalInteger(o, "category", where);
    m.fileName = r.optionalText(o, "file", where);
    m.version = r.optionalInteger(o, "version", where);
    // A missing size becomes 0, whereas a missing version or date stays empty and can be told
    // apart from a real 0.
    m.fileSize = r.optionalNumber(o, "size", where).value_or(0);
    m.wikiFileSize = r.perLanguage<double>(o, "wikiSize", where);
    m.wikiArticles = r.perLanguage<std::int64_t>(o, "wikiArticles", where);
    m.dataDate = r.optionalNumber(o, "dataDate", where);
    m.updatedTo = r.optionalInteger(o, "updatedTo", where);
    if (!r.failed() && !mapIds.insert(m.id).second)
      r.fail(where, "a second map " + std::to_string(m.id));
    catalogue.maps.push_back(std::move(m));
  });
  // Checked once for all five lists, since the passes themselves return nothing. An incomplete
  // catalogue must not leave this function.
  if (r.failed()) {
    status = Status::failure(r.error());
    return std::nullopt;
  }
  // Overwrites whatever the caller's status held before, so an earlier failure is not mistaken for
  // one of this call.
  status = Status();
  return catalogue;
}

std::optional<CatalogueDescription> loadCatalogueDescription(const std::string& path,
                                                             Status& status) {
  // The parser is handed over as a function, so a description from a file goes through the same
  // checks as one given as text.
  return json::loadFile(path, status, parseCatalogueDescription);
}

}  // namespace citygen
