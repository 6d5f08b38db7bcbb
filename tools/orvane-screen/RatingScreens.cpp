/*
 * Runs the four rating screens outside the full program, printing what they show and writing the
 * window as a PNG. runRatingScreen does the shared set-up (Hub address, HTTP client, device, user
 * content, active map) and then picks the screen by name. The overview and the rated places build
 * their own window, while the detail and the rating editor start from a place screen opened by
 * withPlaceScreen. Hub answers arrive while the main loop is pumped, so the printing and the
 * snapshot come after a wait. Stored ratings are read straight from the Hub database.
 */
#include "orvane-screen/RatingScreens.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "AccountScreens.h"
#include "app/ORVProgramRatingScreens.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ORVPullDownRefreshTableViewController.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubUser.h"
#include "orvane-screen/PlaceScreen.h"
#include "placedetail/ORVMapEntryServices.h"
#include "placedetail/ORVMapEntryViewController.h"
#include "platform/base/CommandLine.h"
#include "platform/base/Database.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "ratings/ORVHubRatingRecord.h"
#include "ratings/recommendations/ORVGroupRatingsTableViewController.h"
#include "ratings/recommendations/ORVWriteRecommendationViewController.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"
#include "userdata/ORVUserContentCaches.h"

namespace orvscreen {

namespace {

// The limit for the rated places' answer. That wait ends early when the overlay leaves, and
// passing the limit is a failure.
constexpr double kRatingReplySeconds = 30;
// How long the Hub's recommended users and the rows' pictures may take.
constexpr double kRatingSettleSeconds = 3;

// Prints the problem and hands the code back, so it can stand in a return, also inside the place
// screen actions, whose result becomes the exit code. Bad options pass 2.
int ratingFail(const std::string& problem, int code = 1) {
  std::fprintf(stderr, "orvane-screen: %s\n", problem.c_str());
  return code;
}

// The overlay has left: the request it stood for was answered.
bool ratingOverlayGone(const std::shared_ptr<ORVUIActivityIndicatorView>& overlay) {
  // An overlay that was never created or never loaded also counts as gone, so a caller must let
  // the screen appear before it waits on this. isViewLoaded() is asked first, so view() is reached
  // only for a loaded view.
  return !overlay || !overlay->isViewLoaded() || !overlay->view()->superview();
}

// The text of the error view over a list, or nothing.
std::optional<std::string> ratingErrorText(const std::shared_ptr<ui::View>& errorView) {
  // No error view gives no value, but an error view without a label gives an empty string. The
  // caller tests for a value, so that case still counts as an error.
  if (!errorView) return std::nullopt;
  auto label = ui::testing::findView<ui::Label>(*errorView);
  return label ? label->text() : std::string();
}

// Prints the rows of every section of `table` that are in sight.
void printRatingRows(ui::TableView& table) {
  // Rows scrolled out of sight are left out, so the output matches the picture. A row prints as
  // section.row and text, with the detail after a bar if there is one: "1.0 Museum | like".
  for (const auto& indexPath : table.indexPathsForVisibleRows()) {
    auto cell = table.cellForRowAtIndexPath(indexPath);
    if (!cell) continue;
    std::printf("  %d.%d %s", indexPath.section, indexPath.row, cell->textLabel()->text().c_str());
    if (auto detail = cell->detailTextLabel(); detail && !detail->text().empty()) {
      std::printf(" | %s", detail->text().c_str());
    }
    std::printf("\n");
  }
}

// The last step of each screen. The pump lets pending changes reach the window before the
// snapshot, and the result serves as the exit code.
int writeRatingPicture(ui::Window& window, const std::string& out) {
  ui::testing::pump();
  if (!window.writeSnapshot(out)) return ratingFail("cannot write " + out);
  std::printf("written %s\n", out.c_str());
  return 0;
}

// Runs the main loop for `seconds`: the Hub's answers and the pictures come
// in meanwhile.
void ratingSettle(double seconds) {
  // The condition never holds, so the full time is spent even when the answers come early. The
  // extra pump lets the latest changes show.
  ui::testing::pumpUntil([] { return false; }, seconds);
  ui::testing::pump();
}

// Null when the map is not installed or the pool has no map set. The shared pointer keeps the map
// alive after the temporary set is gone.
std::shared_ptr<ORVMap> installedRatingMap(std::int64_t mapId) {
  for (const auto& map : ORVMapDatabasePool::sharedInstance()->maps().value_or(ORVMapSet{})) {
    if (map->mapId() == mapId) return map;
  }
  return nullptr;
}

// "ratings --map ID".
int runRatingsOverview(const base::CommandLine& args, const std::string& out) {
  const auto mapId = args.wholeNumber("map");
  if (!mapId) return ratingFail("say which map: --map ID", 2);
  const auto map = installedRatingMap(*mapId);
  if (!map) return ratingFail("no installed map " + std::to_string(*mapId));
  // Made active before the overview is built, replacing the stored active map that runRatingScreen
  // may have set.
  ORVMapDatabasePool::sharedInstance()->setActiveMap(map);
  auto overview =
      ORVProgramRatingScreens::ratingsScreen(ORVLocalization::localizedString("Ratings"), map, {});
  auto nav = std::make_shared<ui::NavigationController>(overview);
  nav->setToolbarHidden(false);
  auto window = ui::testing::showInWindow(nav);
  // This is a fixed wait and not a test for completion: rows that arrive later are neither printed
  // nor in the picture.
  ratingSettle(kRatingSettleSeconds);
  std::printf("ratings of map %lld (%s)\n", static_cast<long long>(*mapId),
              map->name().value_or("").c_str());
  // The screen comes back under a more general type. If it is not a refreshable table, the rows
  // are left out and the picture is still written.
  if (auto* table = dynamic_cast<ORVPullDownRefreshTableViewController*>(overview.get());
      table && table->tableView()) {
    std::printf("%d sections\n", table->tableView()->numberOfSections());
    printRatingRows(*table->tableView());
  }
  return writeRatingPicture(*window, out);
}

// The stored rating of local id `rowId` with its place's ids, or null.
struct StoredRating {
  // Null when no rating has the asked local id; runRatingDetail checks this before it uses the
  // ids.
  std::shared_ptr<ORVHubRatingRecord> rating;
  // Which of the two is used depends on the map. Either can be empty, for a column without a value
  // or a rating whose place is not stored.
  std::optional<std::int64_t> orvaneId, uniqueId;
};
// Runs two queries in one database block. The block fills found by reference, so the result counts
// on inDatabase having run it before returning.
StoredRating storedRating(std::int64_t rowId) {
  StoredRating found;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    // Read without the join, so that the record is built from Recommendation's own columns and a
    // rating is found even if its place is not.
    auto row = db.query("select * from Recommendation where r_id=?", {rowId});
    if (row.next()) found.rating = ORVHubRatingRecord::initRecommendationWithResultSet(row);
    auto place = db.query(
        "select o.Orvane_ID, o.uniqueID from Recommendation r join MapObject o on "
        "o.Local_MapObj_ID=r.mapobj_id where r.r_id=?",
        {rowId});
    if (place.next()) {
      found.orvaneId = place.getInt64(0);
      found.uniqueId = place.getInt64(1);
    }
  });
  return found;
}

// "rating --id R": the detail as a tap on the rating's row of its place
// screen opens it.
int runRatingDetail(const base::CommandLine& args, const std::string& out) {
  const auto rowId = args.wholeNumber("id");
  if (!rowId) return ratingFail("say which rating: --id R", 2);
  const auto stored = storedRating(*rowId);
  if (!stored.rating) return ratingFail("no stored rating " + std::to_string(*rowId));
  // The place's map: the installed one whose places know it.
  for (const auto& map : ORVMapDatabasePool::sharedInstance()->maps().value_or(ORVMapSet{})) {
    // Quarrix maps know their places by unique id, the others by Orvane id, the same split
    // withPlaceScreen makes. A rating with Orvane id 12 and no unique id therefore skips the
    // Quarrix maps.
    const auto placeId = map->supportsQuarrix() ? stored.uniqueId : stored.orvaneId;
    if (!placeId) continue;
    return orvtools::withPlaceScreen(
        map->mapId(), *placeId,
        [&](ORVMapEntryViewController& screen, ui::Window& window,
            const std::shared_ptr<ORVGenericMapObject>& place) {
          // The detail comes from the service the place screen itself uses. A missing service,
          // detail or navigation controller is reported as one failure.
          const auto ratings = ORVMapEntryServices::current().ratings;
          auto* nav = screen.navigationController();
          auto detail = ratings ? ratings->ratingDetailScreen(stored.rating, place, {}) : nullptr;
          if (!nav || !detail) return ratingFail("the rating's detail did not open");
          // Goes onto the place screen's own navigation controller, so on a tablet the detail
          // opens inside the popover.
          nav->pushViewControllerAnimated(detail, false);
          ratingSettle(1);
          std::printf("rating %lld: %s\n", static_cast<long long>(*rowId),
                      stored.rating->message().value_or("").c_str());
          // The rows are extra output: a detail that is not a table screen still gets its message
          // printed and its picture written.
          if (auto* table = dynamic_cast<ui::TableViewController*>(detail.get());
              table && table->tableView()) {
            printRatingRows(*table->tableView());
          }
          return writeRatingPicture(window, out);
        });
  }
  // Reached when no installed map could use either id, which includes a rating without a stored
  // place and a storage without maps.
  return ratingFail("no installed map holds the place of rating " + std::to_string(*rowId));
}

// The mark of --mark: a name or 0 to 3.
std::optional<int> ratingMark(const std::string& text) {
  // The position in this array is the mark and also the segment that runWriteRating selects, so
  // the order must stay that of the segmented control. Both "ok" and "2" give 2; "Heart" and "02"
  // match nothing.
  const char* names[] = {"heart", "like", "ok", "bad"};
  for (int i = 0; i < 4; ++i) {
    if (text == names[i] || text == std::to_string(i)) return i;
  }
  return std::nullopt;
}

// "write-rating --map ID --id N [--mark M --text T --save]".
int runWriteRating(const base::CommandLine& args, const std::string& out) {
  // Checked before the place screen is opened, so a bad mark ends with code 2 and no window.
  // Without --mark the value stays empty and no segment is touched.
  std::optional<int> mark;
  if (const auto text = args.value("mark")) {
    mark = ratingMark(*text);
    if (!mark) return ratingFail("--mark takes heart, like, ok or bad (or 0 to 3)", 2);
  }
  return orvtools::withPlaceScreen(
      *args.wholeNumber("map"), *args.wholeNumber("id"),
      [&](ORVMapEntryViewController& screen, ui::Window& window,
          const std::shared_ptr<ORVGenericMapObject>&) {
        // Opens the editor through the place screen's own method. After the pump the editor should
        // be on top of the navigation stack; the cast below is the test that it is.
        screen.writeRecommendation();
        ui::testing::pump();
        auto* nav = screen.navigationController();
        auto rate = nav ? std::dynamic_pointer_cast<ORVWriteRecommendationViewController>(
                              nav->topViewController())
                        : nullptr;
        if (!rate) return ratingFail("the \"Rate\" screen did not open");
        if (mark && !ui::testing::selectSegment(*rate->rateSegmentedControl(), *mark)) {
          return ratingFail("the mark cannot be chosen");
        }
        if (const auto text = args.value("text");
            text && !ui::testing::typeText(*rate->rateTextView(), *text)) {
          return ratingFail("the text cannot be typed");
        }
        ui::testing::pump();
        // Read after the pump, so the button reflects the mark and the text just entered. A
        // missing button counts as disabled.
        const bool enabled = rate->saveButton() && rate->saveButton()->isEnabled();
        std::printf("save %s\n", enabled ? "enabled" : "disabled");
        // Without --save the run ends here with a picture of the filled editor, and a disabled
        // button is no error. With --save it is one.
        if (!args.has("save")) return writeRatingPicture(window, out);
        if (!enabled || !ui::testing::tapBarItem(*rate->saveButton())) {
          return ratingFail("Save cannot be tapped");
        }
        // Gives the save half a second of main loop time before the database is read.
        ratingSettle(0.5);
        // The newest own rating, as stored.
        bool printed = false;
        // The own ratings are those whose author has self=1, and the highest local id stands for
        // the newest. A rating without a stored place drops out through the join.
        ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
          auto row = db.query(
              "select r.r_id, o.OBJECT_NAME, r.rating, r.message, r.persistState from "
              "Recommendation r join MapObject o on o.Local_MapObj_ID=r.mapobj_id join User u on "
              "u.user_id=r.author_id where u.self=1 order by r.r_id desc limit 1");
          // Leaves only the database block. The flag printed stays false, and the failure is
          // reported after the block.
          if (!row.next()) return;
          printed = true;
          std::printf("stored rating %lld of %s: mark %lld, text \"%s\", state %lld\n",
                      static_cast<long long>(row.getInt64(0).value_or(0)),
                      row.getText(1).value_or("").c_str(),
                      static_cast<long long>(row.getInt64(2).value_or(0)),
                      row.getText(3).value_or("").c_str(),
                      static_cast<long long>(row.getInt64(4).value_or(0)));
        });
        if (!printed) return ratingFail("no rating was stored");
        return writeRatingPicture(window, out);
      });
}

// "rated-places --user HUBID".
int runRatedPlaces(const base::CommandLine& args, const std::string& out) {
  const auto hubId = args.wholeNumber("user");
  if (!hubId || *hubId <= 0) return ratingFail("say whose rated places: --user HUBID", 2);
  auto facade = ORVHubObjectController::sharedInstance();
  // The active user's object is reused when it is the one asked for, so what it already knows is
  // shown; otherwise a user is made from the Hub id.
  auto user = facade->activeUser();
  if (!user || user->hubID() != hubId) user = ORVHubUser::initWithHubID(*hubId);
  // The user's profile stands below the list, as its ratings count opens it.
  auto profile = std::make_shared<ui::ViewController>();
  profile->setTitle(user->name().value_or("Profile"));
  auto nav = std::make_shared<ui::NavigationController>(profile);
  auto window = ui::testing::showInWindow(nav);
  auto places = ORVGroupRatingsTableViewController::ratedPlacesOfUser(user, {});
  nav->pushViewControllerAnimated(places, false);
  // Lets the list appear and put up its overlay. Without this the wait below could take an overlay
  // not yet shown for one that has left.
  ui::testing::pump();
  if (!ui::testing::pumpUntil([&] { return ratingOverlayGone(places->activityIndicatorView()); },
                              kRatingReplySeconds)) {
    return ratingFail("the rated places were not answered");
  }
  ui::testing::pump();
  std::printf("rated places of %lld (%s): %zu cities\n", static_cast<long long>(*hubId),
              user->mainUser()    ? "the device's own user"
              : user->following() ? "followed"
                                  : "from the Hub",
              places->placesWithRatings().size());
  printRatingRows(*places->tableView());
  // An error does not end the run here: it is printed, the picture showing it is written, and only
  // then is 1 returned. A picture that cannot be written returns its own code first.
  const auto error = ratingErrorText(places->errorView());
  if (error) std::printf("error: %s\n", error->c_str());
  if (const int written = writeRatingPicture(*window, out); written != 0) return written;
  return error ? 1 : 0;
}

}  // namespace

// These names must match the choices at the end of runRatingScreen; a new screen has to be added
// in both places.
bool isRatingScreen(const std::string& screenName) {
  return screenName == "ratings" || screenName == "rating" || screenName == "write-rating" ||
         screenName == "rated-places";
}

// The address is checked before anything is set up, so a bad --hub-url has no other effect. The
// set-up comes before the choice of screen because the screens read the loaded content and the
// active map.
int runRatingScreen(const std::string& screenName, const base::CommandLine& args,
                    const std::string& out) {
  if (!useHubUrl(args)) {
    return ratingFail("--hub-url must be an https address or one of a loopback host", 2);
  }
  // The HTTP library sets up its TLS state on the thread that first makes a
  // client: the main thread, whose state is freed at exit.
  net::sharedHttpClient();
  setUpDeviceScreen();
  // The user's content, as the Hub sync thread loads it before its first
  // check: after the rating index, which it loads too.
  ORVUserContentCaches::loadAtStart();
  // The active map of the storage, as at start.
  if (const auto stored = ORVMapsList::getActiveMap()) {
    // The stored map is looked up among the installed ones by id, so the pool is given its own
    // object. If it is no longer installed, the active map is left as it was.
    if (const auto map = installedRatingMap(stored->mapId())) {
      ORVMapDatabasePool::sharedInstance()->setActiveMap(map);
    }
  }
  if (screenName == "rated-places") return runRatedPlaces(args, out);
  if (screenName == "ratings") return runRatingsOverview(args, out);
  if (screenName == "rating") return runRatingDetail(args, out);
  if (screenName == "write-rating") return runWriteRating(args, out);
  // Reached only when a caller passes a name that isRatingScreen would have refused.
  return ratingFail("unknown rating screen " + screenName, 2);
}

}  // namespace orvscreen
