/*
 * Opens a place's screen by way of the map screen, the route a user's tap takes, and runs a
 * caller's action on it. withPlaceScreen resolves the map and the place, gives the database pool a
 * running search thread, shows the map screen, selects the place and looks up the screen that
 * opened. The search thread stays in the pool while the action runs and is taken out and stopped
 * afterwards. showPlaceScreen is one such action: it types the note, prints the section model,
 * waits for the map tiles and writes the picture.
 */
#include "orvane-screen/PlaceScreen.h"

#include <cstdio>
#include <memory>
#include <string>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "common/MapScreenRoot.h"
#include "mapview/screen/ORVMapViewController.h"
#include "placedetail/ORVMapEntryViewController.h"
#include "places/ORVGenericMapObject.h"
#include "places/ORVMapObjectFactory.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVQuarrixCreationObjectFactory.h"
#include "places/ORVSearchThread.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVTableViewCellWithLeftSidedButton.h"

namespace orvtools {

namespace {

// How long the map cell's tiles may take.
constexpr double kTilesTimeoutSeconds = 60;

// Looks in the popover first, since on a tablet the place screen sits in a navigation controller
// of its own there. Without a popover the map screen's own navigation controller is asked. The
// result is null when the top screen is of another class, which is how the caller learns that
// nothing opened.
std::shared_ptr<ORVMapEntryViewController> shownPlaceScreen(ORVMapViewController& mapScreen) {
  std::shared_ptr<ui::NavigationController> nav;
  if (auto popover = mapScreen.popoverController()) {
    nav = std::dynamic_pointer_cast<ui::NavigationController>(popover->contentViewController());
  } else if (auto* own = mapScreen.navigationController()) {
    return std::dynamic_pointer_cast<ORVMapEntryViewController>(own->topViewController());
  }
  if (!nav) return nullptr;
  return std::dynamic_pointer_cast<ORVMapEntryViewController>(nav->topViewController());
}

// Reads row 0 of the lists section. A missing table, a cell of another class or a missing label
// gives an empty string, so the section line is still printed.
std::string listsRowText(ORVMapEntryViewController& screen) {
  const auto table = screen.tableView();
  if (!table) return {};
  const auto cell = std::dynamic_pointer_cast<ORVTableViewCellWithLeftSidedButton>(
      table->cellForRowAtIndexPath({static_cast<int>(screen.addFavoritesSection()), 0}));
  const auto label = cell ? cell->textLabel() : nullptr;
  return label ? label->text() : std::string();
}

// The outer loop runs over the section numbers, so the output follows the screen's order and not
// that of the name table. A number without a name in the table prints nothing here; the detail
// sections are printed by the second loop.
void printSections(ORVMapEntryViewController& screen) {
  const struct {
    const char* name;
    std::int64_t index;
  } sections[] = {
      {"header", 0},
      {"wikipedia abstract", screen.wikiAbstractSection()},
      {"tours-partner ticket", screen.getYourGuideBookTicketSection()},
      {"hotel score", screen.bookingHotelScoreSection()},
      {"hotel price", screen.bookingHotelPriceSection()},
      {"save, photo, rate", screen.pinRateAndPhotoUploadSection()},
      {"note", screen.addNoteSection()},
      {"ratings", screen.showRecommendationsSection()},
      {"featured ratings", screen.featurableRecommendationsSection()},
      {"lists", screen.addFavoritesSection()},
      {"metro action", screen.metroActionSection()},
      {"metro lines", screen.metroLinesSection()},
      {"map", screen.mapCellSectionIndex()},
  };
  std::printf("sections:\n");
  for (std::int64_t i = 0; i < screen.numberOfSections(); ++i) {
    for (const auto& s : sections) {
      // A section the place lacks has a negative index, as the note's check in showPlaceScreen
      // relies on. With -1 it matches no i, because i starts at 0.
      if (s.index != i) continue;
      std::printf("  %lld %s", static_cast<long long>(i), s.name);
      // The lists row names the list the save button adds to, or the number
      // of lists the place is on.
      if (i == screen.addFavoritesSection()) std::printf(": %s", listsRowText(screen).c_str());
      std::printf("\n");
    }
  }
  for (std::size_t i = 0; i < screen.numberOfDetailSections(); ++i) {
    std::string caption = screen.detailTextLabelStringForDetailSection(i).value_or("");
    // Line breaks in a caption become spaces, so that a section takes one line of output:
    // "Opening\nhours" prints as "Opening hours".
    for (char& c : caption) c = c == '\n' ? ' ' : c;
    // Detail sections are counted from 0 but printed with their number in the table: with a base
    // of 4, detail 2 is printed as 6.
    std::printf("  %lld %s: %s\n", static_cast<long long>(screen.baseMapDetailsSection() + i),
                caption.c_str(), screen.textLabelStringForDetailSection(i).value_or("").c_str());
  }
}

}  // namespace

int withPlaceScreen(std::int64_t mapId, std::int64_t placeId, const PlaceScreenAction& action) {
  std::shared_ptr<ORVMap> map;
  auto pool = ORVMapDatabasePool::sharedInstance();
  // A pool without a map set counts as an empty one and ends in the "no installed map" message.
  for (const auto& installed : pool->maps().value_or(ORVMapSet{})) {
    if (installed->mapId() == mapId) map = installed;
  }
  if (!map) {
    std::fprintf(stderr, "orvane-screen: no installed map %lld\n", static_cast<long long>(mapId));
    return 1;
  }
  pool->setActiveMap(map);
  std::shared_ptr<ORVGenericMapObject> place;
  // The kind of map decides what placeId means: the unique id on a Quarrix map, the Orvane id on
  // others. Callers must pass the id that fits the map, as runRatingDetail does.
  if (map->supportsQuarrix()) {
    place = ORVQuarrixCreationObjectFactory::mapObjectWithUniqueIdMap(placeId, *map);
  } else {
    place = ORVMapObjectFactory::sharedInstance()->mapObjectWithOrvaneIdInMap(placeId, map);
  }
  if (!place) {
    std::fprintf(stderr, "orvane-screen: map %lld has no place %lld\n",
                 static_cast<long long>(mapId), static_cast<long long>(placeId));
    return 1;
  }
  // The map screen takes this thread, so it is started first. The failures above return directly;
  // from here on a return has to go through finish.
  auto thread = std::make_shared<ORVSearchThread>();
  thread->start();
  pool->setSearchThread(thread);
  // The pool lets go of the thread before it is stopped, so it does not hold a stopped one. The
  // code is passed through unchanged, which lets finish wrap a return value.
  const auto finish = [&](int code) {
    pool->setSearchThread(nullptr);
    thread->stop();
    return code;
  };
  auto root = showMapScreen(thread);
  if (!root) {
    std::fprintf(stderr, "orvane-screen: %s\n", root.error().c_str());
    return finish(1);
  }
  // The map screen shows the place's map around the place.
  pool->setActiveMap(map);
  root->screen->setCenterCoordinateAnimated(place->coordinate(), false);
  ui::testing::pump();
  // As a tap on the place's marker opens it: pushed on a phone, in the map
  // screen's popover on a tablet.
  root->screen->didSelectORVMapEntryOnMap(place, {150, 200, 30, 40});
  ui::testing::pump();
  auto screen = shownPlaceScreen(*root->screen);
  if (!screen) {
    std::fprintf(stderr, "orvane-screen: the place screen did not open\n");
    return finish(1);
  }
  // The action is evaluated before finish is entered, so it still has the search thread. The
  // screen and the window are held by locals here; an action must not keep the references it gets.
  return finish(action(*screen, *root->window, place));
}

int showPlaceScreen(std::int64_t mapId, std::int64_t placeId,
                    const std::optional<std::string>& note, const std::string& out) {
  return withPlaceScreen(
      mapId, placeId,
      [&](ORVMapEntryViewController& screen, ui::Window& window,
          const std::shared_ptr<ORVGenericMapObject>& place) {
        // A note is typed only if the screen has a note section and a table; otherwise the run
        // goes on without it.
        if (note) {
          auto table = screen.tableView();
          if (screen.addNoteSection() >= 0 && table) {
            // Selecting the row opens the editor. The pump after it lets the text view appear
            // before it is dereferenced for typing.
            ui::testing::selectRow(*table, {static_cast<int>(screen.addNoteSection()), 0});
            ui::testing::pump();
            ui::testing::typeText(*screen.noteTextView(), *note);
            ui::testing::pump();
          }
        }
        std::printf("place %s (%s)\n", place->nameLocalized().value_or("").c_str(),
                    place->mapObjectTypeNameLocalized().value_or("").c_str());
        printSections(screen);
        // Tiles that miss the time limit do not stop the picture: it is still written, but the
        // exit code becomes 1.
        const bool drawn = ui::testing::waitForTiles(window, kTilesTimeoutSeconds);
        if (!window.writeSnapshot(out)) {
          std::fprintf(stderr, "orvane-screen: cannot write %s\n", out.c_str());
          return 1;
        }
        std::printf("written %s\n", out.c_str());
        return drawn ? 0 : 1;
      });
}

}  // namespace orvtools
