// Feeds damaged catalogues to the catalogue reader. The input either is a
// whole SQLite file (it starts with the SQLite signature) or edits a small
// valid catalogue (a cut, then byte changes). Whatever the file holds, the
// check and every list and value of the store read from it without a crash,
// a sanitizer report or a leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVMapCountry.h"
#include "catalogue/model/ORVMapState.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Status.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"
#include "support/FuzzScratch.h"

namespace {

// The tables of a catalogue in English and German, small pages so that edits
// reach every kind of page.
constexpr const char* kCatalogueSql = R"(
PRAGMA page_size = 512;
CREATE TABLE maps (map_id INTEGER PRIMARY KEY, name_en TEXT, name_de TEXT, state TEXT,
  country TEXT, category_id INTEGER, r_file_name TEXT, r_version INTEGER, r_file_size REAL,
  wiki_file_size_en REAL, wiki_file_size_de REAL, wiki_article_en INTEGER,
  wiki_article_de INTEGER, map_data_date REAL, updated_to_map_id INTEGER);
CREATE TABLE states (state_id TEXT PRIMARY KEY, name_en TEXT, name_de TEXT);
CREATE TABLE categories (category_id INTEGER PRIMARY KEY, name_en TEXT, name_de TEXT,
  name_en_singular TEXT, name_de_singular TEXT);
CREATE TABLE countries (country_id TEXT PRIMARY KEY, name_en TEXT, name_de TEXT, iso_code TEXT,
  language TEXT, non_latin INTEGER, osm_contains_latin INTEGER);
CREATE TABLE ADDRESSFORMAT (COUNTRY TEXT, ADDRESSFORMAT TEXT, ADDRESSPOSITION INTEGER);
INSERT INTO categories VALUES (1, 'City maps', 'Stadtpläne', NULL, NULL),
  (2, 'Hiking maps', 'Wanderkarten', ' hiking map', ' Wanderkarte');
INSERT INTO countries VALUES ('AT', 'Austria', 'Österreich', 'AT', 'de', 0, 1),
  ('JP', 'Japan', 'Japan', 'JP', 'ja', 1, 0), ('DE', 'Germany', NULL, 'DE', 'de', 0, 1);
INSERT INTO states VALUES ('BY', 'Bavaria', 'Bayern'), ('BE', 'Berlin', NULL);
INSERT INTO maps VALUES
  (1, 'Vienna', 'Wien', NULL, 'AT', 1, 'vienna.v44.zip', 44, 12.5, 3.5, 2.5, 3120, 2000,
   1406851200, NULL),
  (10, 'Munich', 'München', 'BY', 'DE', 1, 'munich.v46.zip', 46, 41.5, 15.3, 9, 3905, 1200,
   1406851200, NULL),
  (11, 'Berlin', NULL, 'BE', 'DE', 1, 'berlin.v40.zip', 40, 30, NULL, NULL, NULL, NULL, NULL, 12),
  (12, 'Berlin', NULL, 'BE', 'DE', 1, 'berlin.v47.zip', 47, 31, NULL, NULL, NULL, NULL, NULL,
   NULL),
  (14, 'Bavarian Alps', NULL, 'BY', 'DE', 2, NULL, NULL, 0, NULL, NULL, NULL, NULL, NULL, NULL),
  (20, 'Tokyo', NULL, NULL, 'JP', 1, 'tokyo.v3.zip', 3, 80, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO ADDRESSFORMAT VALUES ('AT', '(.+)\s+(\d+)', 2), ('DE', '(\d+),?\s+(.+)', 1);
)";

struct Workspace {
  orvtest::FuzzScratch scratch{"catalogue-fuzz"};
  std::string root = scratch.path();
  std::string catalogue;
  std::string valid;

  Workspace() {
    const std::string resources = root + "/resources";
    base::files::createDirectories(resources);
    base::files::writeFileAtomically(resources + "/Info.json",
                                     R"({"CFBundleIdentifier": "com.orvane.citymaps",
                                         "CFBundleDisplayName": "Orvane", "CFBundleName": "Orvane",
                                         "CFBundleShortVersionString": "1.0"})");
    ORVLaunchOptions options;
    options.bundleIdentifier = "com.orvane.citymaps";
    options.storage = root + "/storage";
    options.resources = resources;
    options.userDefaultsPath = root + "/defaults.json";
    if (!ORVShellSetup::configure(options).ok()) std::abort();
    catalogue = root + "/catalogue.sqlite";
    const std::string made = root + "/valid.sqlite";
    {
      base::Database db;
      if (!db.open(made) || !db.execute(kCatalogueSql)) std::abort();
    }
    valid = base::files::readFile(made).value_or("");
    if (valid.empty() || ORVMapCatalogue::catalogueFileFault(made)) std::abort();
  }
};

// The lists and values of the store, read from the catalogue in use. Each
// read opens and closes the connection, most of a run's time: a few
// countries and ids reach every query.
void readEverything() {
  const auto countries = ORVMapCatalogue::getCountriesDictionary();
  int left = 3;
  if (countries) {
    for (const auto& [key, list] : *countries) {
      for (const auto& country : list) {
        if (left-- == 0) break;
        std::shared_ptr<ORVMapState> state;
        if (const auto states = ORVMapCatalogue::getStatesForCountryDictionary(*country)) {
          if (!states->empty() && !states->begin()->second.empty()) {
            state = states->begin()->second.front();
          }
        }
        (void)ORVMapCatalogue::getMapsTypesDictionaryForCountryAndState(country.get(), state.get());
        (void)ORVMapCatalogue::getDownloadMapsDictionaryForCountryStateMapType(
            country.get(), state.get(), nullptr);
        (void)ORVMapCatalogue::readAddressFormat(country->countryID());
      }
      if (left <= 0) break;
    }
  }
  for (const std::int64_t id : {1, 11, 20}) {
    if (const auto map = ORVMapCatalogue::readUpdatedToMap(id)) {
      ORVMapCatalogue::updateMapFromDownloadDB(*map);
    }
    (void)ORVMapCatalogue::readNonLatinMapLanguage(id);
    (void)ORVMapCatalogue::fileNameForDownload(id);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Workspace workspace;
  static base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});

  static const std::string kSignature("SQLite format 3", 16);
  std::string file;
  if (size >= kSignature.size() &&
      std::string(reinterpret_cast<const char*>(data), kSignature.size()) == kSignature) {
    file.assign(reinterpret_cast<const char*>(data), size);
  } else {
    // A cut (two bytes, counted from the end), then (offset, value) changes
    // of three bytes each.
    file = workspace.valid;
    std::size_t at = 0;
    if (size >= 2) {
      const std::size_t cut = (std::size_t{data[0]} << 8 | data[1]) % (file.size() + 1);
      file.resize(file.size() - cut);
      at = 2;
    }
    for (; at + 3 <= size && !file.empty(); at += 3) {
      const std::size_t offset = (std::size_t{data[at]} << 8 | data[at + 1]) % file.size();
      file[offset] = static_cast<char>(data[at + 2]);
    }
  }

  ORVMapCatalogue::resetForTesting();
  // A plain write: the atomic one syncs the disk, which would take most of each run.
  {
    std::ofstream out(workspace.catalogue, std::ios::binary | std::ios::trunc);
    out << file;
    if (!out) std::abort();
  }
  // A refused file is never installed, but one installed earlier is read
  // until it is replaced: the reader must hold against either.
  (void)ORVMapCatalogue::catalogueFileFault(workspace.catalogue);
  ORVMapCatalogue::initDBDownload(workspace.catalogue);
  readEverything();
  ORVMapCatalogue::resetForTesting();
  return 0;
}
