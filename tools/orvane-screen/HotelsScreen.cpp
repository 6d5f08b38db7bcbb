/*
 * Opens the hotel search of an installed map, prints and pictures its form, and with --search does
 * the same for the results. runHotelsScreen checks the arguments and the map before it changes
 * shared state, then shows the map's guide list just to take the hotels node from its rows, and
 * pushes the search screen made with that node. The answer and the row photos arrive later, so
 * both are waited for by pumping the main loop until a condition holds or a time limit passes. The
 * helpers print the screen's content and tell when the photos are in.
 */
#include "HotelsScreen.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "booking/ORVHotelBookingSearchManager.h"
#include "booking/screens/ORVSearchHotelTableViewController.h"
#include "booking/screens/ORVSearchHotelView.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "common/MapScreenRoot.h"
#include "guide/ORVAddonMapObjectTableViewCell.h"
#include "guide/ORVGuideStructure.h"
#include "guide/ORVHotelFilter.h"
#include "guide/screens/ORVMapsPOITableViewController.h"
#include "hub/OrvHubCommunicationModel.h"
#include "places/ORVGenericMapObject.h"
#include "platform/base/CommandLine.h"
#include "platform/base/SerialQueue.h"
#include "platform/device/DeviceFacts.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ui/ORVNavigationControllerWithSpecialToolbar.h"
#include "shell/ui/ORVShellLayouts.h"

namespace orvscreen {

namespace {

// How long the search and the row photos may take.
constexpr double kHotelsSearchSeconds = ORVHotelBookingSearchManager::kRequestTimeout + 15;
// Running out of this time is no failure: the results are then pictured with the photos that have
// arrived.
constexpr double kHotelsPhotoSeconds = 20;

// Used for printing only. A null pointer, a place without a localized name or another kind of row
// gives an empty name, and so a blank line in the output.
std::string hotelsRowName(const ORVTableRow& row) {
  if (const auto* place = std::get_if<std::shared_ptr<ORVGenericMapObject>>(&row)) {
    return *place ? (*place)->nameLocalized().value_or("") : "";
  }
  if (const auto* node = std::get_if<std::shared_ptr<ORVGuideStructure>>(&row)) {
    return *node ? (*node)->name() : "";
  }
  return {};
}

// "hotels.png" -> "hotels-2.png".
std::string hotelsSecondPath(const std::string& out) {
  // Splits at the last dot, so that the extension stays at the end; a path without a dot,
  // "hotels", becomes "hotels-2".
  const auto dot = out.rfind('.');
  if (dot == std::string::npos) return out + "-2";
  return out.substr(0, dot) + "-2" + out.substr(dot);
}

// The rows shown whose hotel has a photo to load, and whether every one of
// them shows it.
bool hotelsRowPhotosShown(ui::TableView& table) {
  // Looks at the visible cells only, as the others are not in the picture.
  for (const auto& cell : table.visibleCells()) {
    const auto* row = dynamic_cast<ORVAddonMapObjectTableViewCell*>(cell.get());
    // Cells of another type, hotels without a photo address and cells without an image view are
    // passed over: no photo will come for them, and waiting for one would use up the whole time
    // limit.
    if (!row || row->hotelImageURL.empty() || !row->hotelImageView()) continue;
    if (row->hotelImageView()->image().isNull()) return false;
  }
  // Also the answer when no visible row has a photo to load.
  return true;
}

// Called before the search and again after it, so that the two printouts can be compared: rows,
// sort fields and chips are read afresh from the screen each time.
void hotelsDescribe(ORVSearchHotelTableViewController& screen) {
  const auto& rows = screen.orvTableDataSet();
  std::printf("%s: %zu rows\n", screen.title().c_str(), rows.size());
  for (std::size_t i = 0; i < rows.size() && i < 8; ++i) {
    std::printf("  %s\n", hotelsRowName(rows[i]).c_str());
  }
  const auto fields = screen.horizontalScrollBarGetSortBarFields();
  // An absent list of fields prints "none", just as an empty one does. The separator goes in front
  // of all but the first, so two fields A and B print as "A | B".
  std::string sorts;
  for (const auto& field : fields.value_or(std::vector<std::string>{})) {
    sorts += (sorts.empty() ? "" : " | ") + field;
  }
  std::printf("sort fields: %s\n", sorts.empty() ? "none" : sorts.c_str());
  std::string chips;
  for (const auto& chip : screen.hotelFilters()) {
    chips += (chips.empty() ? "" : " | ") + chip->name;
  }
  std::printf("chips: %s\n", chips.empty() ? "none" : chips.c_str());
}

}  // namespace

// Both arguments are checked and the map is found before the active map and the Hub address are
// set, so a run that ends early over them leaves both as they were.
int runHotelsScreen(const base::CommandLine& args, const ORVLaunchOptions&,
                    const std::string& out) {
  const auto mapId = args.wholeNumber("map");
  if (!mapId) {
    std::fprintf(stderr, "orvane-screen: say which map: --map ID\n");
    return 2;
  }
  // Optional: without it the Hub model keeps the address it already has.
  const auto hubUrl = args.value("hub-url");
  if (hubUrl && !OrvHubCommunicationModel::isAllowedServerAddress(*hubUrl)) {
    std::fprintf(stderr,
                 "orvane-screen: --hub-url must be an https address or one of a loopback host\n");
    return 2;
  }
  std::shared_ptr<ORVMap> map;
  for (const auto& installed : ORVMapDatabasePool::sharedInstance()->maps().value_or(ORVMapSet{})) {
    if (installed->mapId() == *mapId) map = installed;
  }
  if (!map) {
    std::fprintf(stderr, "orvane-screen: no installed map %lld\n", static_cast<long long>(*mapId));
    return 1;
  }
  ORVMapDatabasePool::sharedInstance()->setActiveMap(map);
  if (hubUrl) OrvHubCommunicationModel::setServerAddress(*hubUrl);
  const auto manager = ORVHotelBookingSearchManager::sharedInstance();

  // The device look and the layouts have to be in place before the first screen below is created.
  ui::Application& app = ui::Application::sharedApplication();
  const device::DeviceFacts facts = device::facts();
  app.setUserInterfaceIdiom(facts.idiom == device::Idiom::Tablet ? ui::UserInterfaceIdiom::Pad
                                                                 : ui::UserInterfaceIdiom::Phone);
  app.setScreenScale(facts.scale);
  orvtools::applyAppearance();
  ORVShellLayouts::registerLayouts();

  // A null structure stands for the top list of the map. It is shown and pumped before its rows
  // are read.
  auto list = std::make_shared<ORVMapsPOITableViewController>(nullptr, map);
  auto navigation = std::make_shared<ORVNavigationControllerWithSpecialToolbar>(list);
  auto window = std::make_shared<ui::Window>();
  window->setRootViewController(navigation);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  ui::testing::pump();
  std::shared_ptr<ORVGuideStructure> hotels;
  // The row is recognised by its id and not by its name, so the language of the guide does not
  // matter.
  for (const auto& row : list->orvTableDataSet()) {
    const auto* node = std::get_if<std::shared_ptr<ORVGuideStructure>>(&row);
    if (node && *node && (*node)->database_id() == ORVMapsPOITableViewController::kHotelsId) {
      hotels = *node;
    }
  }
  if (!hotels) {
    std::fprintf(stderr, "orvane-screen: map %lld has no hotels row\n",
                 static_cast<long long>(*mapId));
    return 1;
  }
  // Pushed without animation, so that the picture does not catch the screen half way in.
  auto screen = std::make_shared<ORVSearchHotelTableViewController>(hotels, map);
  navigation->pushViewControllerAnimated(screen, false);
  ui::testing::pump();

  const auto write = [&](const std::string& path) {
    window->layoutIfNeeded();
    ui::testing::pump();
    if (!window->writeSnapshot(path)) {
      std::fprintf(stderr, "orvane-screen: cannot write %s\n", path.c_str());
      return false;
    }
    std::printf("written %s\n", path.c_str());
    return true;
  };
  // These are the values the search below starts from, as nothing here changes the form.
  const auto& form = *screen->searchHotelView();
  std::printf(
      "form: check-in %s, %s nights, %s guests\n", form.arrivalDateTextField()->text().c_str(),
      form.numberOfNightsLabel()->text().c_str(), form.numberOfGuestsLabel()->text().c_str());
  hotelsDescribe(*screen);
  if (!write(out)) return 1;
  if (!args.has("search")) return 0;

  screen->checkAvailability();
  // Waits for an outcome, hotels or an alert, and also for the search to have ended. Neither is
  // enough alone: isSearching() says nothing about whether anything came back, and an outcome may
  // be there while the screen is still busy.
  ui::testing::pumpUntil(
      [&] {
        return (manager->hotelGuideStructure() || ui::testing::topAlert()) &&
               !screen->isSearching();
      },
      kHotelsSearchSeconds);
  ui::testing::pump();
  // An alert on top is how the screen reports a failed search. Its title goes to the normal output
  // and no second picture is written.
  if (const auto alert = ui::testing::topAlert()) {
    std::printf("search failed: %s\n", alert->title().c_str());
    return 1;
  }
  // The row photos load in the background and come through the main queue.
  const auto table = screen->tableView();
  // The condition is evaluated again and again, and drains the background queues each time, so
  // that finished photos can reach the main queue, which the pumping then serves.
  ui::testing::pumpUntil(
      [&] {
        base::drainGlobalQueues();
        return table && hotelsRowPhotosShown(*table);
      },
      kHotelsPhotoSeconds);
  hotelsDescribe(*screen);
  return write(hotelsSecondPath(out)) ? 0 : 1;
}

}  // namespace orvscreen
