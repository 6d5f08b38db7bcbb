// orvane-maps: opens the local maps list and the downloadable-maps catalogue
// of a storage directory as start-up does, and prints one list:
//
//   orvane-maps [options] installed        the installed maps, by section (the
//                                          active one marked "active")
//   orvane-maps [options] countries        the catalogue's countries
//   orvane-maps [options] states CC        the states of a country's maps
//   orvane-maps [options] types CC         the map types of a country (and --state ID)
//   orvane-maps [options] maps CC          the maps offered in a country (--state ID,
//                                          --type N), marked installed or outdated
//   orvane-maps [options] updates          the installed maps that are outdated
//   orvane-maps [options] register ID      registers catalogue map ID, whose map database
//                                          is in the maps directory (--version N: the
//                                          installed version, else the catalogue's)
//
// --lang CODE stores CODE as the first preferred language, as the system
// setting would; the content language (and so the names) follow it. The
// catalogue is copied from the application package when the storage directory
// has none.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/ORVCommonAppDelegate.h"
#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapManager.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVMapCountry.h"
#include "catalogue/model/ORVMapState.h"
#include "catalogue/model/ORVMapType.h"
#include "places/ORVSearchThread.h"
#include "platform/base/Clock.h"
#include "platform/base/CommandLine.h"
#include "platform/base/Files.h"
#include "platform/base/ProgramMain.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Status.h"
#include "platform/base/UserDefaults.h"
#include "shell/ORVAppConfigurationFactory.h"
#include "shell/ORVDocumentStorage.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"

namespace {

// Runs one command on the installed maps and the catalogue and prints the result as text. The
// command line configures the shell, then the language is stored, then both lists are opened, and
// only then is the command carried out. The commands reach the lists through static calls on
// ORVMapsList and ORVMapCatalogue, so they depend on that opening and pass no handles around. Most
// only read and print; register adds a map to the installed list. Exit code 2 means wrong usage, 1
// a failed step.
constexpr const char* kUsage =
    "usage: orvane-maps [options] installed|countries|updates\n"
    "       orvane-maps [options] states CC | types CC [--state ID]\n"
    "       orvane-maps [options] maps CC [--state ID] [--type N]\n"
    "       orvane-maps [options] register ID [--version N]\n"
    "options:\n"
    "  --lang CODE           the first preferred language (stored, as the system setting)\n";

// Turns both a missing and an empty value into "-", so that no column of a row is left blank.
std::string text(const std::optional<std::string>& value) {
  return value && !value->empty() ? *value : "-";
}

void printSection(const std::string& key) {
  std::printf("[%s]\n", key.c_str());
}

// Builds the part that map rows share, such as "12  Alps  v3  Austria / Tyrol". The part after the
// slash appears only for a map that has a state.
std::string describe(ORVMap& map) {
  std::string line = std::to_string(map.mapId()) + "  " + text(map.name_localized()) + "  v" +
                     std::to_string(map.version()) + "  " + text(map.countryNameLocalized());
  if (map.state()) line += " / " + text(map.stateNameLocalized());
  return line;
}

// The start-up steps of the two map lists: the local maps list, the catalogue
// (copied from the package when missing), the names in the content language,
// and the pool.
bool openMapLists() {
  const std::string storage = ORVDocumentStorage::storagePath();
  const std::string listPath = base::files::join(storage, ORVMapsList::kFileName);
  // The installed list is the one part this function insists on; if it cannot be opened, nothing
  // after it is attempted.
  if (!ORVMapsList::initDB(listPath)) return false;

  const std::string catalogueName = ORVAppConfigurationFactory::mapListDownloadFile();
  const std::string cataloguePath = base::files::join(storage, catalogueName);
  // The copy has to come before the catalogue is opened, so that a fresh storage directory already
  // has a file at that path.
  ORVCommonAppDelegate::copyDatabaseToMapStorageDirectoryIfNeededAndSetSkipBackup(catalogueName);
  // The outcome is not checked here, so commands that need only the installed maps can still run.
  // The countries and states commands report a catalogue that cannot be opened.
  ORVMapCatalogue::initDBDownload(cataloguePath);
  ORVMapsList::updateLocalMapsToLanguage();
  // The pool gets the path of the same installed list that was opened above.
  ORVMapDatabasePool::sharedInstance()->setMapsFileDBPath(listPath);
  return true;
}

int installed() {
  for (const auto& [key, maps] : ORVMapsList::getLocalMapsDictionary()) {
    printSection(key);
    for (const auto& map : maps) {
      // A style sheet missing from the disk is only marked in the row; the map is still listed.
      std::printf("  %s  %s  style %s%s%s\n", describe(*map).c_str(), text(map->fileName()).c_str(),
                  map->orvaneStylesheetDirectory().c_str(),
                  map->existStyleSheetLocally() ? "" : " (missing)",
                  map->active() == 1 ? "  active" : "");
    }
  }
  return 0;
}

int countries() {
  const auto sections = ORVMapCatalogue::getCountriesDictionary();
  // A null result means the catalogue could not be read, which is an error. An empty one simply
  // prints no sections.
  if (!sections) {
    std::fprintf(stderr, "orvane-maps: the catalogue cannot be opened\n");
    return 1;
  }
  for (const auto& [key, list] : *sections) {
    printSection(key);
    for (const auto& country : list) {
      std::printf("  %s  %s (%s)\n", text(country->countryID()).c_str(),
                  text(country->name_localized()).c_str(), text(country->name()).c_str());
    }
  }
  return 0;
}

// Makes a country that carries nothing but its id, enough to serve as a filter. Nothing is looked
// up, so an unknown code is not noticed here.
std::shared_ptr<ORVMapCountry> countryWithId(const std::string& id) {
  auto country = std::make_shared<ORVMapCountry>(id);
  country->setCountryID(id);
  return country;
}

int states(const std::string& countryId) {
  // The temporary country lives until the end of this statement, long enough for the call that
  // borrows it.
  const auto sections = ORVMapCatalogue::getStatesForCountryDictionary(*countryWithId(countryId));
  if (!sections) {
    std::fprintf(stderr, "orvane-maps: the catalogue cannot be opened\n");
    return 1;
  }
  // No states is a normal answer and still returns 0, unlike the null case above.
  if (sections->empty()) std::printf("no states in %s\n", countryId.c_str());
  for (const auto& [key, list] : *sections) {
    printSection(key);
    for (const auto& state : list) {
      std::printf("  %s  %s\n", text(state->stateid()).c_str(),
                  text(state->name_localized()).c_str());
    }
  }
  return 0;
}

// Gives null without --state, and the callers hand that null on to mean that no state was chosen.
// The id is not checked against the catalogue.
std::shared_ptr<ORVMapState> stateOption(const base::CommandLine& args) {
  if (const auto id = args.value("state")) {
    return std::make_shared<ORVMapState>(*id, std::nullopt, std::nullopt);
  }
  return nullptr;
}

int types(const std::string& countryId, const base::CommandLine& args) {
  const auto state = stateOption(args);
  const auto sections = ORVMapCatalogue::getMapsTypesDictionaryForCountryAndState(
      countryWithId(countryId).get(), state.get());
  // This test also guards the lookup below: at() throws when the key is missing, as it would be in
  // an empty dictionary. Having no type list counts as an answer, so the exit code is 0.
  if (!sections || sections->empty()) {
    std::printf("no map-type list (more than 10 maps of two or more types are needed)\n");
    return 0;
  }
  for (const auto& type : sections->at(ORVMapCatalogue::kMapTypesKey)) {
    std::printf("  %lld  %s  %lld maps\n", static_cast<long long>(type->database_id()),
                text(type->name_localized()).c_str(), static_cast<long long>(type->mapcount()));
  }
  return 0;
}

int maps(const std::string& countryId, const base::CommandLine& args) {
  const auto state = stateOption(args);
  // Stays empty without --type, and the query then gets a null pointer, meaning any type. A value
  // that is not a number ends the command before the catalogue is asked.
  std::optional<ORVMapType> type;
  if (const auto id = args.value("type")) {
    const auto number = base::CommandLine::parseWholeNumber(*id);
    if (!number) {
      std::fprintf(stderr, "orvane-maps: --type needs a category number\n");
      return 2;
    }
    type.emplace();
    type->setDatabase_id(*number);
  }
  const auto sections = ORVMapCatalogue::getDownloadMapsDictionaryForCountryStateMapType(
      countryWithId(countryId).get(), state.get(), type ? &*type : nullptr);
  ORVMapManager manager;
  ORVMapListDictionary rows;
  for (const auto& [key, list] : *sections) rows[key].assign(list.begin(), list.end());
  manager.setMapsDict(rows);
  // The rows given to the manager point to the same map objects as the sections, so the marks set
  // by this comparison show up when the sections are printed below. It has to run before that
  // loop.
  manager.compareWithLocalMaps();
  if (sections->empty()) std::printf("no maps offered in %s\n", countryId.c_str());
  for (const auto& [key, list] : *sections) {
    printSection(key);
    for (const auto& map : list) {
      std::printf("  %s  %.1f MB  %s%s\n", describe(*map).c_str(), map->size(),
                  text(map->fileName()).c_str(),
                  map->outdated()            ? "  outdated"
                  : map->alreadyDownloaded() ? "  installed"
                                             : "");
    }
  }
  return 0;
}

int updates() {
  ORVMapManager manager;
  // Fills the manager from the stored lists; the outdated maps and the count below are read from
  // it afterwards.
  manager.reloadDLMapsDataFromDB();
  if (manager.outdatedMaps().empty()) {
    std::printf("all %lld installed maps are up to date\n",
                static_cast<long long>(manager.numberOfDownloadedfMaps()));
  }
  for (const auto& map : manager.outdatedMaps()) {
    // The map recorded as the replacement comes first, and it may have another id, which is why
    // the id is printed. Without one, the catalogue's entry for the same id is used.
    std::shared_ptr<ORVMap> offered = map->updatedToMap();
    if (!offered) offered = ORVMapCatalogue::getDownloadMapWithMapID(map->mapId());
    std::string reason;
    // A missing style sheet is put in front of the version part, so a row can read "its style
    // sheet is missing; offered: map 12 v4".
    if (!map->existStyleSheetLocally()) reason = "its style sheet is missing; ";
    // An entry counts as an offer only with a version above 0; a missing entry and a version of 0
    // read the same.
    if (offered && offered->version() > 0) {
      reason += "offered: map " + std::to_string(offered->mapId()) + " v" +
                std::to_string(offered->version());
    } else {
      reason += "no version offered";
    }
    std::printf("  %s  installed v%lld, %s\n", describe(*map).c_str(),
                static_cast<long long>(map->version()), reason.c_str());
  }
  return 0;
}

// Works in a fixed order: check the numbers, fill the map from the catalogue, find its file on
// disk, then save it and add it to the pool. Each failure returns before anything is saved, so a
// refused map leaves the installed list as it was.
int registerMap(const std::string& id, const base::CommandLine& args) {
  const auto mapId = base::CommandLine::parseWholeNumber(id);
  const auto version = args.value("version");
  const auto installedVersion = args.wholeNumber("version");
  // The raw text and the parsed number are kept apart to tell a missing --version, which is
  // allowed, from one such as "abc", where the text is there but the number is not.
  if (!mapId || (version && !installedVersion)) {
    std::fprintf(stderr, "orvane-maps: a map id and a version are whole numbers\n");
    return 2;
  }
  auto map = std::make_shared<ORVMap>();
  map->setMapId(*mapId);
  ORVMapCatalogue::updateMapFromDownloadDB(*map);
  // The map started with an id only, so a name that is still missing shows that the catalogue had
  // no entry to fill it from.
  if (!map->name()) {
    std::fprintf(stderr, "orvane-maps: map %s is not in the catalogue\n", id.c_str());
    return 1;
  }
  // Comes before the path is asked for, so that the check below looks for the local database and
  // not for the download's file name.
  map->changeDownloadFileNameToLocalDB();
  const auto path = map->getFullDBPath();
  if (!path || !base::files::exists(*path)) {
    std::fprintf(stderr, "orvane-maps: no map database %s\n", text(path).c_str());
    return 1;
  }
  // Set after the catalogue has filled the map, so that the given version replaces the catalogue's
  // and is not overwritten by it.
  if (installedVersion) map->setVersion(*installedVersion);
  map->setDownloadDate(base::clock().now());
  // The pool learns of the map only once it has been saved, so the two do not disagree after a
  // failed write.
  if (!ORVMapsList::saveToLocaleMaps(*map)) return 1;
  ORVMapDatabasePool::sharedInstance()->addMap(map);
  std::printf("registered %s\n", describe(*map).c_str());
  return 0;
}

int run(int argc, char** argv) {
  base::CommandLine args(argc, argv, {"help"});
  const auto& positional = args.positional();
  if (!args.error().empty() || args.has("help") || positional.empty()) {
    if (!args.error().empty()) std::fprintf(stderr, "orvane-maps: %s\n", args.error().c_str());
    std::fprintf(stderr, "%s%s", kUsage, ORVLaunchOptions::usage());
    // Help returns 0 even though it prints the same text as a mistake, which returns 2.
    return args.has("help") ? 0 : 2;
  }
  const auto options = ORVLaunchOptions::fromCommandLine(args);
  if (!options) {
    std::fprintf(stderr, "orvane-maps: %s\n%s", options.error().c_str(), kUsage);
    return 2;
  }
  // Done before the shell is configured, so that the main run loop already belongs to this thread
  // when the set-up runs.
  base::RunLoop::bindMainToCurrentThread();
  if (const base::Status configured = ORVShellSetup::configure(*options); !configured) {
    std::fprintf(stderr, "orvane-maps: %s\n", configured.error().c_str());
    return 1;
  }
  // Sections are keyed by the first letter folded as search texts are.
  ORVGenericMapGroup::setSearchTextNormalizer(&ORVSearchThread::normalizeSearchText);
  // Before anything asks for a language: the shell computes it on first use.
  if (const auto language = args.value("lang")) {
    // The stored array holds just this code, so it replaces the whole list of preferred languages.
    // A code that cannot be stored ends the run before the lists are opened.
    if (!base::UserDefaults::standard().setObject("AppleLanguages",
                                                  nlohmann::json::array({*language}))) {
      std::fprintf(stderr,
                   "orvane-maps: --lang needs a language code in UTF-8; the stored settings stay "
                   "as they were\n");
      return 2;
    }
  }
  // Opened after the language is settled, because this step also brings the installed maps' names
  // into the content language.
  if (!openMapLists()) return 1;

  const std::string& command = positional[0];
  const bool withArgument = positional.size() == 2;
  // The number of words is tested along with the name, so "installed" with an extra word or
  // "states" without a country falls through to the usage text and exit code 2.
  if (positional.size() == 1 && command == "installed") return installed();
  if (positional.size() == 1 && command == "countries") return countries();
  if (positional.size() == 1 && command == "updates") return updates();
  if (withArgument && command == "states") return states(positional[1]);
  if (withArgument && command == "types") return types(positional[1], args);
  if (withArgument && command == "maps") return maps(positional[1], args);
  if (withArgument && command == "register") return registerMap(positional[1], args);
  std::fprintf(stderr, "%s", kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvane-maps", [&] { return run(argc, argv); });
}
