// The map detail screen on the store's test catalogue: its sections and
// download button per map state, the articles switch with its two sheets,
// deleting the map (pushed and as the only screen of its stack), the active
// map kept when another map is deleted, the installed record of a catalogue
// row, the recommended users section and its follow button, and the
// download controller's answers.
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "accounts/screens/ORVAuthenticatedUserTableViewCell.h"
#include "accounts/screens/ORVOtherUserProfileTableViewController.h"
#include "catalogue/controller/ORVDownloadController.h"
#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapManager.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "hub/ORVHubUser.h"
#include "mapview/screen/ORVMapViewController.h"
#include "mapview/screen/ORVMapViewControllerWithMapChooser.h"
#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Paths.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/ImageIO.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/DrawerController.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVTableLazyLoadService.h"
#include "shell/ui/ORVUINavigationController.h"
#include "store/ORVMapDetailTableViewController.h"
#include "store/ORVRootMapsTableViewController.h"
#include "store/ORVStoreServices.h"
#include "store/ORVStoreText.h"
#include "store/StoreTestSupport.h"
#include "support/RecordingPictureDownloads.h"

namespace storetest {
namespace {

// A list that opened the detail; counts the refreshes the detail asks for.
class DetailRecordingList : public ORVRootMapsTableViewController, public ORVMapListRefreshing {
 public:
  // open() builds a new list each time, so the count starts at zero for every opened detail and
  // tests can compare it with plain 0 or 1.
  void compareWithLocalMapsAndRefresh() override { ++refreshes; }
  int refreshes = 0;
};

// The side menu as a screen in the drawer's left side.
class DetailSideMenuScreen : public ui::ViewController, public RecordingSideMenu {};

// A view that is itself a label is read directly; otherwise the first label found inside it is
// used. The two markers keep a missing view and a view without a label apart from a label whose
// text is empty, which is what the articles header gives for a map without articles.
std::string detailText(const std::shared_ptr<ui::View>& view) {
  if (!view) return "<none>";
  if (auto label = std::dynamic_pointer_cast<ui::Label>(view)) return label->text();
  auto label = ui::testing::findView<ui::Label>(*view);
  return label ? label->text() : "<no label>";
}

// Fixture that puts recorders in place of the detail's services and opens the screen in the
// surroundings it reports to. The members below describe the latest open() only, except calls and
// loads_, which grow over the whole test.
class MapDetailTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // 2^40 bytes, so that the disk of the machine running the test plays no part in whether a
    // download may start.
    ORVDownloadController::setFreeDiskSpaceForTesting(std::uint64_t{1} << 40);
    ORVMapDetailServices services;
    // The load can arrive from a background queue, hence the lock; tests read the result through
    // loads(), never from loads_ directly.
    services.loadRecommendedUsers = [this](std::int64_t mapId) {
      std::lock_guard lock(loadsMutex_);
      loads_.push_back(mapId);
    };
    // Reads the member at the time of the call, so a test can set the users after the screen is
    // open and then post "recUser". The optional is copied but the user objects are shared, which
    // lets a test see a follow made on the screen in its own storedUsers.
    services.recommendUsersForMap = [this](std::int64_t) { return storedUsers; };
    services.manualAsyncWithHub = [this] { calls.push_back("manualAsyncWithHub"); };
    // Events and the manual sync go into the same vector, with a prefix for events, so comparing
    // the whole vector also proves that nothing else was reported.
    services.trackEvent = [this](const std::string& name) { calls.push_back("event:" + name); };
    ORVMapDetailServices::install(std::move(services));
  }
  // The installed services capture this fixture, so they have to be taken out before it is
  // destroyed. The picture factory is cleared for every test, although only one sets it, and the
  // disk override goes too, so nothing global leaks into the next test.
  void TearDown() override {
    ORVTableLazyLoadService::setDownloadFactory(nullptr);
    ORVMapDetailServices::reset();
    ORVDownloadController::setFreeDiskSpaceForTesting(std::nullopt);
    sideMenu.reset();
    StoreTest::TearDown();
  }

  // Draining comes before the lock: a load still queued needs the mutex to finish, so waiting for
  // it while holding the mutex would hang. The copy returned can be compared without any lock.
  std::vector<std::int64_t> loads() {
    base::drainGlobalQueues();
    std::lock_guard lock(loadsMutex_);
    return loads_;
  }

  // Google Test's ASSERT macros compile only in functions returning void, so a missing row is
  // reported here with its id and null is still handed back to the caller.
  static std::shared_ptr<ORVMap> catalogueEntry(std::int64_t mapId) {
    auto map = ORVMapCatalogue::getDownloadMapWithMapID(mapId);
    EXPECT_TRUE(map) << mapId;
    return map;
  }
  // The installed record as the installed-maps list holds it (outdated marked).
  static std::shared_ptr<ORVMap> installedRecord(std::int64_t mapId) {
    // A new manager is loaded from the database on every call, so the record shows what is stored
    // now. Tests use this to check that a change was written, and must keep the pointer themselves
    // when they later compare identity.
    ORVMapManager manager;
    manager.reloadDLMapsDataFromDB();
    for (const auto& map : manager.mapsArray()) {
      if (map->mapId() == mapId) return map;
    }
    // Fails the test without stopping it; the caller gets null and openInstalled() would then pass
    // no downloaded map.
    ADD_FAILURE() << "not installed: " << mapId;
    return nullptr;
  }

  // The detail opened from a list (pushed above it), or as the only screen
  // of its stack; on a phone inside the drawer beside the side menu.
  std::shared_ptr<ORVMapDetailTableViewController> open(const ORVMapDetailRequest& base,
                                                        bool pushed = true) {
    // Both recorders are replaced on each call. A loop that opens the screen several times
    // therefore sees only the calls of its current pass.
    sideMenu = std::make_shared<DetailSideMenuScreen>();
    list = std::make_shared<DetailRecordingList>();
    ORVMapDetailRequest request = base;
    // Without a delegate the detail has no list to refresh or return to; the list is still
    // created, but stays outside the stack.
    if (pushed) request.delegate = list;
    request.mapViewPresentationDelegate = sideMenu;
    auto detail = ORVMapDetailTableViewController::create(request);
    detail->setHidesBottomBarWhenPushed(true);
    // The root is the list when the detail is pushed and the detail itself otherwise, so the stack
    // holds two screens in the first case and one in the second. The deletion and answer tests
    // count on these depths.
    navigation = std::make_shared<ORVUINavigationController>(
        pushed ? std::static_pointer_cast<ui::ViewController>(list) : detail);
    auto left = std::make_shared<ORVUINavigationController>(sideMenu);
    drawer = std::make_shared<ui::DrawerController>(navigation, left);
    window = ui::testing::showInWindow(drawer);
    ui::testing::pump();
    if (pushed) {
      // The push happens once the drawer is on screen, and without animation, so after the pump
      // the stack is in its final state.
      navigation->pushViewControllerAnimated(detail, false);
      ui::testing::pump();
    }
    return detail;
  }
  std::shared_ptr<ORVMapDetailTableViewController> openOffered(std::int64_t mapId,
                                                               bool pushed = true) {
    // No downloaded map is given, which makes the screen offer the first download instead of a
    // redownload, an update or a delete row.
    return open({.onServerMap = catalogueEntry(mapId)}, pushed);
  }
  // As the installed maps screen opens it.
  std::shared_ptr<ORVMapDetailTableViewController> openInstalled(std::int64_t mapId,
                                                                 bool pushed = true) {
    return open({.onServerMap = catalogueEntry(mapId), .downloadedMap = installedRecord(mapId)},
                pushed);
  }

  // Reads row 0 only. A missing cell gives a marker text, so the comparison fails with a readable
  // message instead of dereferencing null.
  static std::string cellText(ORVMapDetailTableViewController& detail, int section) {
    auto cell = detail.tableView()->cellForRowAtIndexPath({section, 0});
    return cell ? cell->textLabel()->text() : "<no cell>";
  }
  // Asks the detail for the header directly and not through the table, so the header need not be
  // scrolled into view.
  static std::string headerText(ORVMapDetailTableViewController& detail, int section) {
    return detailText(detail.tableViewViewForHeaderInSection(*detail.tableView(), section));
  }
  // Expected sizes are built with the store's formatter and so follow the current locale. The
  // written form itself is pinned by the literal strings in SizesAreWrittenInTheCurrentLocale.
  static std::string size(double megabytes) { return ORVStoreText::downloadSize(megabytes); }

  std::shared_ptr<DetailSideMenuScreen> sideMenu;
  std::shared_ptr<DetailRecordingList> list;
  std::shared_ptr<ui::NavigationController> navigation;
  std::shared_ptr<ui::DrawerController> drawer;
  // Unset means there is no stored answer, and the users section then stays away. It is unset at
  // the start of each test.
  std::optional<std::vector<std::shared_ptr<ORVHubUser>>> storedUsers;
  // Service calls in the order they were made; not guarded by the mutex, unlike loads_.
  std::vector<std::string> calls;

 private:
  std::mutex loadsMutex_;
  std::vector<std::int64_t> loads_;
};

// --- Sections and the download button per map state --------------------------------------------

TEST_F(MapDetailTest, SectionsAndButtonFollowTheMapsState) {
  installLocalMaps();
  const auto vienna = catalogueEntry(kViennaMapId);
  const auto salzburg = catalogueEntry(kSalzburgMapId);
  const auto grossglockner = catalogueEntry(kGrossglocknerId);
  // The cases depend on these two facts: Vienna has articles to offer and Grossglockner has none.
  // If the test catalogue changes, this stops the test before the rows fail for a less obvious
  // reason.
  ASSERT_GT(vienna->wikipediaSize(), 0);
  ASSERT_EQ(grossglockner->wikipediaSize(), 0);
  // A deleteSection of -1 means the section is absent. The value switchEnabled also tells whether
  // articles exist, and decides below which text the count header must have.
  struct Case {
    const char* name;
    std::int64_t mapId;
    bool installed;
    bool switchDefault;
    int sections;
    int deleteSection;
    std::string button;
    bool switchOn;
    bool switchEnabled;
    std::string articlesHeader;
  };
  // In the offered rows the switch follows the stored default, and an on switch adds the articles
  // to the size: Vienna's 38.5 MB with 14.2 MB of articles becomes about 52.7 MB. In the installed
  // rows the default is on but the switch is off, because there it shows whether the installed
  // copy has articles.
  const Case cases[] = {
      {"offered", kGrossglocknerId, false, true, 2, -1,
       "Download (" + size(grossglockner->size()) + " MB)", false, false, ""},
      {"offered, articles wanted", kViennaMapId, false, true, 2, -1,
       "Download (" + size(vienna->size() + vienna->wikipediaSize()) + " MB)", true, true,
       "This Guide contains " + std::to_string(vienna->wikipediaCount()) + " Articles"},
      {"offered, articles not wanted", kViennaMapId, false, false, 2, -1,
       "Download (" + size(vienna->size()) + " MB)", false, true,
       "This Guide contains " + std::to_string(vienna->wikipediaCount()) + " Articles"},
      {"installed, current", kViennaMapId, true, true, 3, 2,
       "Redownload (" + size(vienna->size()) + " MB)", false, true,
       "This Guide contains " + std::to_string(vienna->wikipediaCount()) + " Articles"},
      {"installed, outdated", kSalzburgMapId, true, true, 3, 2,
       "Update (" + size(salzburg->size()) + " MB)", false, true,
       "This Guide contains " + std::to_string(salzburg->wikipediaCount()) + " Articles"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set in every pass and before opening, because the screen takes the switch's first state from
    // it and the previous pass left its own value behind.
    base::UserDefaults::standard().setBool(ORVMapDetailTableViewController::kWikiSwitchDefaultKey,
                                           c.switchDefault);
    auto detail = c.installed ? openInstalled(c.mapId) : openOffered(c.mapId);
    EXPECT_EQ(detail->title(), "Info");
    EXPECT_EQ(detail->orv_nameForScreenTracking(), "Map Detail");
    EXPECT_EQ(detail->numberOfSectionsInTableView(*detail->tableView()), c.sections);
    EXPECT_EQ(detail->deleteMapSection(), c.deleteSection);
    // No users are stored and no "recUser" is posted here, so the delete section keeps index 2
    // right after the download and articles sections.
    EXPECT_EQ(detail->recommendedUsersSection(), -1);
    EXPECT_EQ(cellText(*detail, 0), c.button);
    EXPECT_EQ(detail->outlets().downloadWikipedia->isOn(), c.switchOn);
    EXPECT_EQ(detail->outlets().downloadWikipedia->isEnabled(), c.switchEnabled);
    EXPECT_EQ(headerText(*detail, 1), c.articlesHeader);
    // The "No Articles" text and the contents header exclude each other: when one has text, the
    // other is empty.
    EXPECT_EQ(detail->outlets().wikiPlusCountHeader->text(),
              c.switchEnabled ? "" : "No Articles available for this Guide");
    // Only an installed map has something to say above the button, so the header takes no height
    // for an offered one.
    EXPECT_EQ(detail->tableViewHeightForHeaderInSection(*detail->tableView(), 0),
              c.installed ? 30.0 : 0.0);
    if (c.installed) {
      EXPECT_EQ(cellText(*detail, 2), "Delete Guide");
      EXPECT_EQ(headerText(*detail, 0), "Map is downloaded") << "installed without a date";
    }
    // The title comes from the installed record when there is one and from the catalogue row
    // otherwise. A record without a name would give "?" here and fail the comparison instead of
    // reading an empty optional.
    EXPECT_EQ(detail->outlets().mapTitleLabel->text(),
              (c.installed ? installedRecord(c.mapId) : catalogueEntry(c.mapId))
                  ->name_localized()
                  .value_or("?"));
    // The name is picked from the state: an installed Salzburg gives "detail-outdated", another
    // installed map "detail-installed", and Grossglockner, whose switch is disabled,
    // "detail-offered-no-articles".
    snapshot(std::string("detail-") + (c.installed
                                           ? (c.mapId == kSalzburgMapId ? "outdated" : "installed")
                                       : c.switchEnabled ? "offered"
                                                         : "offered-no-articles"));
  }
}

TEST_F(MapDetailTest, TheSwitchBeforeAFirstDownloadChangesTheSizeAndIsRemembered) {
  // Starts from off, so the first toggle is the one that adds the articles.
  base::UserDefaults::standard().setBool(ORVMapDetailTableViewController::kWikiSwitchDefaultKey,
                                         false);
  const auto vienna = catalogueEntry(kViennaMapId);
  auto detail = openOffered(kViennaMapId);
  auto& toggle = *detail->outlets().downloadWikipedia;
  ASSERT_TRUE(ui::testing::toggleSwitch(toggle));
  EXPECT_EQ(cellText(*detail, 0),
            "Download (" + size(vienna->size() + vienna->wikipediaSize()) + " MB)");
  // The key is spelled out here and not taken from the constant: users' stored choices live under
  // this exact name, so renaming it would lose them and fails this line.
  EXPECT_TRUE(base::UserDefaults::standard().boolForKey("wikiplusswitchdefault"));
  EXPECT_TRUE(ui::testing::visibleActionSheets().empty()) << "no question before a download";
  ASSERT_TRUE(ui::testing::toggleSwitch(toggle));
  EXPECT_EQ(cellText(*detail, 0), "Download (" + size(vienna->size()) + " MB)");
  EXPECT_FALSE(base::UserDefaults::standard().boolForKey("wikiplusswitchdefault"));
  // The third toggle leaves the choice on (on, off, on). Ending on off would match the starting
  // value and the next check could not tell a remembered choice from an untouched one.
  ASSERT_TRUE(ui::testing::toggleSwitch(toggle));

  // The next map starts with the choice.
  auto next = openOffered(kSalzburgMapId);
  EXPECT_TRUE(next->outlets().downloadWikipedia->isOn());
}

// Sizes follow the current locale, with at most one fraction digit.
TEST_F(MapDetailTest, SizesAreWrittenInTheCurrentLocale) {
  // With the default off the button shows the map alone, so map and articles sizes can be checked
  // separately.
  base::UserDefaults::standard().setBool(ORVMapDetailTableViewController::kWikiSwitchDefaultKey,
                                         false);
  struct Case {
    const char* locale;
    const char* button;
    const char* articles;
  };
  for (const Case c : {Case{"en", "Download (38.5 MB)", "Articles (14.2 MB)"},
                       Case{"de", "Download (38,5 MB)", "Articles (14,2 MB)"}}) {
    SCOPED_TRACE(c.locale);
    // The locale has to be in place before the screen is opened, since the texts are checked as
    // the fresh screen shows them.
    pinLocale(c.locale);
    auto detail = openOffered(kViennaMapId);
    EXPECT_EQ(cellText(*detail, 0), c.button);
    EXPECT_EQ(detail->outlets().wikiGuideCellTextLabel->text(), c.articles);
    // A whole number is written without a fraction, so 12 gives "12" and not "12.0", in both
    // locales.
    EXPECT_EQ(ORVMapDetailTableViewController::downloadSizeFormatter(12), "12");
    // Takes this pass's screen down before the next locale is pinned and a new window is shown.
    window.reset();
  }
}

// --- The articles of an installed map -----------------------------------------------------------

TEST_F(MapDetailTest, ArticleSheetsAskAndTheirCancelsTurnTheSwitchBack) {
  installLocalMaps();
  const auto vienna = catalogueEntry(kViennaMapId);
  auto detail = openInstalled(kViennaMapId);
  auto& toggle = *detail->outlets().downloadWikipedia;
  // The installed copy has no articles yet. That makes turning the switch on a question about
  // downloading them; with articles present the other sheet would come up.
  ASSERT_FALSE(toggle.isOn());
  const std::string mapOnly = "Redownload (" + size(vienna->size()) + " MB)";
  const std::string withArticles =
      "Redownload (" + size(vienna->size() + vienna->wikipediaSize()) + " MB)";

  // On: the download question (tag 7); Cancel turns the switch back off.
  ASSERT_TRUE(ui::testing::toggleSwitch(toggle));
  auto sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->tag(), 7);
  EXPECT_EQ(sheet->title(), "Do you want to download the Articles for Vienna (" +
                                size(vienna->wikipediaSize()) + " MB)?");
  EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->destructiveButtonIndex()), "Download");
  EXPECT_EQ(sheet->actionSheetStyle(), ui::ActionSheetStyle::BlackOpaque);
  // The button's size changes as soon as the switch moves, before the sheet is answered. Cancel
  // therefore has to restore the text as well as the switch.
  EXPECT_EQ(cellText(*detail, 0), withArticles);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Cancel"));
  EXPECT_FALSE(toggle.isOn());
  EXPECT_EQ(cellText(*detail, 0), mapOnly);
  // A cancelled question must not start a sync.
  EXPECT_TRUE(calls.empty());

  // On again, "Download": a manual sync, then the article download starts.
  ASSERT_TRUE(ui::testing::toggleSwitch(toggle));
  // Each toggle brings up a new sheet, so the earlier pointer must not be pressed again.
  sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Download"));
  // Comparing the whole vector also shows that this path does not report the download button's tap
  // event.
  EXPECT_EQ(calls, std::vector<std::string>{"manualAsyncWithHub"});
  EXPECT_TRUE(toggle.isOn());
  // The progress alert is the sign that the download controller has begun. Its title names the
  // articles, unlike the title used for a map download.
  auto progress = detail->dlController()->progressAlert();
  ASSERT_TRUE(progress);
  EXPECT_EQ(progress->title(), "Downloading Articles for Vienna");
}

TEST_F(MapDetailTest, DeletingTheArticlesClearsTheFlagAndTheFilesAndItsCancelKeepsThem) {
  installLocalMaps();
  auto installed = installedRecord(kViennaMapId);
  // The flag has to be stored and not only set: openInstalled() reads a new record from the
  // database and would otherwise show the switch off.
  installed->setIsWikipediaDownloaded(true);
  ASSERT_TRUE(ORVMapsList::saveWikipediaToLocaleMaps(*installed));
  // A file in the articles directory; its absence later shows that the deletion reached the disk
  // and not just the record.
  const std::string articles = base::files::join(ORVMap::wikiDirectoryPath(), "wikipedia_1_en");
  touch(articles);
  auto detail = openInstalled(kViennaMapId);
  auto& toggle = *detail->outlets().downloadWikipedia;
  ASSERT_TRUE(toggle.isOn()) << "the installed copy's articles";

  // Turning the switch off while articles are installed asks about deletion, with tag 8 where the
  // download question has 7.
  ASSERT_TRUE(ui::testing::toggleSwitch(toggle));
  auto sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->tag(), 8);
  EXPECT_EQ(sheet->title(), "Do you want to delete the Articles for Vienna?");
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Cancel"));
  EXPECT_TRUE(toggle.isOn());

  ASSERT_TRUE(ui::testing::toggleSwitch(toggle));
  sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Delete"));
  // Lets queued background work finish, so the checks on the files and the database see the result
  // of the deletion.
  base::drainGlobalQueues();
  EXPECT_FALSE(toggle.isOn());
  // The deletion is checked in three places: the record the screen holds, the file, and below a
  // record read again from the database. Clearing only the first would bring the switch back on at
  // the next opening.
  EXPECT_FALSE(detail->downloadedMap()->isWikipediaDownloaded());
  EXPECT_FALSE(base::files::exists(articles));
  EXPECT_FALSE(installedRecord(kViennaMapId)->isWikipediaDownloaded()) << "the row was stored";
}

// --- The installed record of a catalogue row ----------------------------------------------------

TEST_F(MapDetailTest, AnInstalledCatalogueRowShowsTheInstalledRecord) {
  installLocalMaps();
  auto installed = installedRecord(kViennaMapId);
  installed->setIsWikipediaDownloaded(true);
  ASSERT_TRUE(ORVMapsList::saveWikipediaToLocaleMaps(*installed));
  // Seconds since 1970, falling shortly after noon UTC, so the header shows the same day in time
  // zones from UTC-12 to UTC+11.
  executeOnMapsList("update MAPS set DOWNLOAD_DATE = 1699964000 where MAP_ID = 1");

  // The catalogue marks its rows against the installed maps.
  auto entry = catalogueEntry(kViennaMapId);
  // Set by hand here to mimic a row of the catalogue list that is already marked as installed.
  entry->setAlreadyDownloaded(true);
  // The same catalogue object is passed in both roles. The screen has to replace the downloaded
  // one with the installed record, because the articles flag and the download date checked below
  // were stored there.
  auto detail = open({.onServerMap = entry, .downloadedMap = entry});
  ASSERT_TRUE(detail->downloadedMap());
  EXPECT_NE(detail->downloadedMap(), entry);
  EXPECT_EQ(detail->onServerMap(), entry);
  EXPECT_TRUE(detail->outlets().downloadWikipedia->isOn()) << "the installed copy's articles";
  // A search backwards limited to position 0 is a "starts with" test. The time that follows the
  // day is left unchecked because it depends on the time zone.
  EXPECT_EQ(headerText(*detail, 0).rfind("Guide downloaded on ", 0), 0u) << headerText(*detail, 0);
  EXPECT_NE(headerText(*detail, 0).find("11/14/23, "), std::string::npos) << headerText(*detail, 0);
  EXPECT_EQ(cellText(*detail, 0).rfind("Redownload", 0), 0u);
  snapshot("detail-installed-from-catalogue");

  // An outdated catalogue row stays outdated on the installed record.
  auto salzburg = catalogueEntry(kSalzburgMapId);
  // Both marks are set on the catalogue row. "Update" in place of "Redownload" shows that the
  // outdated mark is still in force after the downloaded map was swapped for another object.
  salzburg->setAlreadyDownloaded(true);
  salzburg->setOutdated(true);
  auto outdated = open({.onServerMap = salzburg, .downloadedMap = salzburg});
  EXPECT_NE(outdated->downloadedMap(), salzburg);
  EXPECT_EQ(cellText(*outdated, 0).rfind("Update", 0), 0u);
}

TEST_F(MapDetailTest, AnInstalledArticleSetTheCatalogueDoesNotOfferIsShown) {
  // Porto's catalogue row offers no articles; its installed copy has a set.
  ASSERT_EQ(catalogueEntry(kPortoMapId)->wikipediaSize(), 0);
  // An installed Porto with no articles in the catalogue; what the screen shows about them can
  // then only come from the device.
  auto porto = installMap("porto", kPortoMapId, 44, "Porto");
  const std::string set =
      base::files::join(ORVMap::wikiDirectoryPath(), porto->getWikipediaDirectory());
  ASSERT_TRUE(base::files::createDirectories(set));
  // The two pages hold 700 and 500 KiB, together 1200 KiB or 1200 / 1024 = 1.17 MB, which is shown
  // as 1.2 with one fraction digit. The text file beside them is left out: the header must count 2
  // articles, not 3.
  ASSERT_TRUE(base::files::writeFileAtomically(base::files::join(set, "Ribeira.html"),
                                               std::string(700 * 1024, 'r')));
  ASSERT_TRUE(base::files::writeFileAtomically(base::files::join(set, "Clerigos_Tower.html"),
                                               std::string(500 * 1024, 'c')));
  ASSERT_TRUE(base::files::writeFileAtomically(base::files::join(set, "notes.txt"), "not one"));

  auto detail = openInstalled(kPortoMapId);
  EXPECT_EQ(headerText(*detail, detail->wikipediaSection()), "This Guide contains 2 Articles");
  EXPECT_EQ(detail->outlets().wikiPlusCountHeader->text(), "");
  ASSERT_TRUE(detail->tableView()->cellForRowAtIndexPath({detail->wikipediaSection(), 0}));
  EXPECT_EQ(detail->outlets().wikiGuideCellTextLabel->text(),
            "Articles (" + size(1200.0 / 1024.0) + " MB)");
  // The switch must stay usable although the catalogue size is 0, or the user could not delete the
  // installed articles.
  EXPECT_TRUE(detail->outlets().downloadWikipedia->isEnabled());
  snapshot("detail-installed-articles-not-offered");

  // Without the set on the device, nothing is offered.
  ASSERT_TRUE(base::files::removeAll(set));
  // A second screen is opened because the first one was built while the set still existed.
  auto bare = openInstalled(kPortoMapId);
  EXPECT_EQ(bare->outlets().wikiPlusCountHeader->text(), "No Articles available for this Guide");
  EXPECT_FALSE(bare->outlets().downloadWikipedia->isEnabled());
}

// --- Deleting the map ---------------------------------------------------------------------------

TEST_F(MapDetailTest, DeletingTheMapPushedAndAsTheOnlyScreen) {
  struct Case {
    const char* name;
    bool pushed;
  };
  for (const Case c : {Case{"pushed", true}, Case{"only screen", false}}) {
    SCOPED_TRACE(c.name);
    installLocalMaps();
    // The second pass uses other keys (11 and 12 instead of 1 and 2), so its tiles cannot clash
    // with a Salzburg tile left by the first pass. Both maps share one cache file, which is what
    // makes the check for deleting only Vienna's tiles meaningful.
    storeTile("highCache54.sqlite", c.pushed ? 1 : 11, kViennaMapId);
    storeTile("highCache54.sqlite", c.pushed ? 2 : 12, kSalzburgMapId);
    // Drops events of the setup and the earlier pass, so that exactly one delete event is expected
    // below.
    analytics->events.clear();
    auto detail = openInstalled(kViennaMapId, c.pushed);
    // Taken before the deletion, since the detail no longer has a downloaded map afterwards and
    // the event must carry this text.
    const std::string log = detail->downloadedMap()->logDescription();
    ASSERT_TRUE(ui::testing::selectRow(*detail->tableView(), {2, 0}));
    auto sheet = ui::testing::topActionSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->tag(), 9);
    EXPECT_EQ(sheet->title(), "Do you want to delete the Guide Vienna?");
    if (c.pushed) snapshot("detail-delete-question");
    // Cancel does nothing.
    ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Cancel"));
    // The record is still held and the side menu heard nothing, so the question alone changes
    // nothing.
    EXPECT_TRUE(detail->downloadedMap());
    EXPECT_TRUE(sideMenu->calls.empty());

    ASSERT_TRUE(ui::testing::selectRow(*detail->tableView(), {2, 0}));
    sheet = ui::testing::topActionSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Delete Guide"));
    // Gives work deferred to the main loop, such as the pop, the chance to run before the state is
    // checked.
    ui::testing::pump();
    EXPECT_FALSE(detail->downloadedMap());
    EXPECT_EQ(integerFromMapsList("select count(*) from MAPS where MAP_ID = 1"), 0);
    EXPECT_EQ(tileRows("highCache54.sqlite", "MAP_ID = 1"), 0);
    // At least one and not exactly one, because a tile from the first pass may still be there in
    // the second.
    EXPECT_GE(tileRows("highCache54.sqlite", "MAP_ID = 2"), 1);
    EXPECT_EQ(analytics->matching("web:map_files|delete_map"),
              std::vector<std::string>{"web:map_files|delete_map|" + log + "|-1"});
    // The order matters too: the menu is told to reload before it is asked to launch another map,
    // so that it does not go on with a list that still has the deleted one.
    EXPECT_EQ(sideMenu->calls, (std::vector<std::string>{"markTableViewForReloadOnNextAppearance",
                                                         "launchOtherMapAfterMapDeletion"}));
    EXPECT_EQ(drawer->openSide(), ui::DrawerSide::Left);
    // The stack holds one screen in both cases, but for different reasons: pushed, the detail was
    // popped and the list is left; alone, the detail itself remains. The check of the top screen
    // below tells them apart.
    if (c.pushed) {
      EXPECT_TRUE(detail->navigationItem()->leftBarButtonItems().empty());
      EXPECT_EQ(list->refreshes, 1);
      EXPECT_EQ(navigation->viewControllers().size(), 1u) << "popped";
    } else {
      EXPECT_FALSE(detail->navigationItem()->leftBarButtonItems().empty())
          << "the menu button of the side menu's screens";
      EXPECT_EQ(navigation->viewControllers().size(), 1u);
      EXPECT_EQ(navigation->topViewController(), detail) << "stays, offering the map";
      // From three sections to two: the delete section goes away and the button returns to the
      // wording of a first download.
      EXPECT_EQ(detail->numberOfSectionsInTableView(*detail->tableView()), 2);
      EXPECT_EQ(cellText(*detail, 0).rfind("Download (", 0), 0u) << cellText(*detail, 0);
    }
    window.reset();
  }
}

TEST_F(MapDetailTest, DeletingAnotherMapKeepsTheActiveOne) {
  installLocalMaps();
  auto pool = ORVMapDatabasePool::sharedInstance();
  // The pointer is kept because the check below compares identity: the pool must still hold this
  // very object, not another record of the same map.
  const auto vienna = installedRecord(kViennaMapId);
  pool->setActiveMap(vienna);
  struct Case {
    std::int64_t deleted;
    bool activeStays;
  };
  // The order is part of the test. Salzburg is deleted while Vienna is active, and then the active
  // Vienna itself. The side menu only records the request to launch another map, so the pool is
  // left with no active map in the second case.
  for (const Case c : {Case{kSalzburgMapId, true}, Case{kViennaMapId, false}}) {
    SCOPED_TRACE(c.deleted);
    auto detail = openInstalled(c.deleted);
    ASSERT_TRUE(ui::testing::selectRow(*detail->tableView(), {2, 0}));
    auto sheet = ui::testing::topActionSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Delete Guide"));
    ui::testing::pump();
    EXPECT_EQ(pool->activeMap(), c.activeStays ? vienna : nullptr);
    window.reset();
  }
}

// On a tablet the map screen is the presentation delegate: deleting a map
// shows the first installed map left (by name) at zoom 13 on its centre, and
// a downloaded map the user opens is shown there the same way.
TEST_F(MapDetailTest, OnATabletTheMapScreenShowsTheNextMap) {
  // Switched before any screen is created, so that the screens are built for the tablet.
  useTablet(true);
  installLocalMaps();
  auto mapScreen = ORVMapViewController::create<ORVMapViewControllerWithMapChooser>();
  auto pool = ORVMapDatabasePool::sharedInstance();
  pool->setActiveMap(installedRecord(kViennaMapId));

  // Built without openInstalled(), which would hand the screen the recording side menu. Here a
  // real map screen is the presentation delegate and there is no list, so the detail stays after
  // the deletion.
  auto detail =
      ORVMapDetailTableViewController::create({.mapViewPresentationDelegate = mapScreen,
                                               .onServerMap = catalogueEntry(kViennaMapId),
                                               .downloadedMap = installedRecord(kViennaMapId)});
  EXPECT_EQ(detail->mapViewControllerDelegate(), mapScreen);
  window = ui::testing::showInWindow(std::make_shared<ORVUINavigationController>(detail));
  ui::testing::pump();
  ASSERT_TRUE(ui::testing::selectRow(*detail->tableView(), {2, 0}));
  auto sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Delete Guide"));
  ui::testing::pump();
  // Stops the test if no map was chosen, since the next line dereferences it.
  ASSERT_TRUE(pool->activeMap());
  EXPECT_EQ(pool->activeMap()->mapId(), kMunichMapId) << "the first map left by name";
  EXPECT_EQ(detail->numberOfSectionsInTableView(*detail->tableView()), 2)
      << "the screen that stays offers the map";
  // The centre is read from the stored record, so the expected coordinate follows the test data.
  // The tolerance of 1e-9 degrees only allows for rounding.
  const auto munich = installedRecord(kMunichMapId);
  EXPECT_NEAR(mapScreen->mapLaunchCoordinate().latitude, munich->center().latitude, 1e-9);
  EXPECT_NEAR(mapScreen->mapLaunchCoordinate().longitude, munich->center().longitude, 1e-9);

  // The download answered with "No": that map goes to the map screen.
  detail->dismissDownloadViewAndShowMap(installedRecord(kSalzburgMapId));
  EXPECT_EQ(pool->activeMap()->mapId(), kSalzburgMapId);
  window.reset();
}

// --- Recommended users --------------------------------------------------------------------------

std::shared_ptr<ORVHubUser> detailUser(std::int64_t hubId, const std::string& name,
                                       bool followed = false) {
  // The followed flag decides whether the section lists the user: of 701, 702 and 703 below, only
  // 702 is followed and left out.
  auto user = ORVHubUser::initFromHub();
  user->setHubID(hubId);
  user->setName(name);
  user->setAbout("About " + name);
  user->setAuthenticated(1);
  user->setIAmFollowingThisUser(followed);
  user->setPersisted(true);
  return user;
}

TEST_F(MapDetailTest, TheUsersSectionIsInsertedBeforeTheDeleteSection) {
  installLocalMaps();
  auto detail = openInstalled(kViennaMapId);
  // Opening the screen only starts the fetch. The users are read when "recUser" is posted, so the
  // section count is still that of a plain installed map.
  EXPECT_EQ(loads(), std::vector<std::int64_t>{kViennaMapId}) << "asked once, in the background";
  EXPECT_EQ(detail->numberOfSectionsInTableView(*detail->tableView()), 3);
  EXPECT_EQ(detail->deleteMapSection(), 2);

  // The fetch found nobody: nothing changes.
  base::NotificationCenter::defaultCenter().post("recUser");
  ui::testing::pump();
  EXPECT_EQ(detail->recommendedUsersSection(), -1);

  // The users are put in place before the notification, because the screen reads them in response
  // to it.
  storedUsers = std::vector<std::shared_ptr<ORVHubUser>>{
      detailUser(701, "Bea"), detailUser(702, "Followed", true), detailUser(703, "Cem")};
  // Posted from another thread, as a background fetch would do, while the table may change only on
  // the main one. The join makes sure the post is over; the change itself may come later, hence
  // the pumping.
  std::thread([] { base::NotificationCenter::defaultCenter().post("recUser"); }).join();
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return detail->recommendedUsersSection() == 2; }));
  // The users take index 2 and push the delete section from 2 to 3. Code that remembers the old
  // index would hit the users' rows, so the delete row is looked up again below.
  EXPECT_EQ(detail->deleteMapSection(), 3);
  // Asked of the table and not of the detail: the insertion has to reach the table, or its count
  // would disagree with its data source.
  EXPECT_EQ(detail->tableView()->numberOfSections(), 4);
  EXPECT_EQ(detail->tableView()->numberOfRowsInSection(2), 2) << "the followed user is left out";
  EXPECT_EQ(detailText(detail->tableViewViewForHeaderInSection(*detail->tableView(), 2)),
            "RECOMMENDED USERS");
  EXPECT_EQ(detail->tableViewHeightForRowAtIndexPath(*detail->tableView(), {2, 0}), 52.0);
  EXPECT_EQ(cellText(*detail, 3), "Delete Guide");
  auto bea = detail->tableView()->cellForRowAtIndexPath({2, 0});
  ASSERT_TRUE(bea);
  EXPECT_EQ(bea->textLabel()->text(), "Bea");
  snapshot("detail-users");

  // Without the Hub the section has no rows.
  hubEnabled = false;
  // The section itself remains after the Hub is switched off; only its row count drops to zero
  // once the table asks again.
  detail->tableView()->reloadData();
  EXPECT_EQ(detail->tableView()->numberOfRowsInSection(2), 0);
}

TEST_F(MapDetailTest, TheFollowButtonTogglesWithoutRemovingTheRow) {
  installLocalMaps();
  storedUsers = std::vector<std::shared_ptr<ORVHubUser>>{detailUser(711, "Dora")};
  auto detail = openInstalled(kViennaMapId);
  base::NotificationCenter::defaultCenter().post("recUser");
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return detail->recommendedUsersSection() == 2; }));
  // Compares pixels because the button's image and the one loaded here need not be the same
  // object.
  const auto shows = [](const ui::Button& button, const char* image) {
    return button.imageForState(ui::kControlStateNormal).samePixels(ui::imageNamed(image));
  };
  struct Case {
    const char* before;
    const char* after;
    bool following;
  };
  // Follow, unfollow and follow again; each pass starts from the image the previous one left.
  // Followed users are left out when the section is first filled, but a user followed here must
  // stay in it, or the second tap would have no button.
  for (const Case c :
       {Case{"add_blue", "check_green", true}, Case{"check_green", "add_blue", false},
        Case{"add_blue", "check_green", true}}) {
    SCOPED_TRACE(c.after);
    // The cell is fetched again in every pass, as the tap may have rebuilt the row.
    auto cell = std::dynamic_pointer_cast<ORVAuthenticatedUserTableViewCell>(
        detail->tableView()->cellForRowAtIndexPath({2, 0}));
    ASSERT_TRUE(cell && cell->followUserButton());
    auto button = cell->followUserButton();
    EXPECT_TRUE(shows(*button, c.before));
    ASSERT_TRUE(ui::testing::tap(*button));
    ui::testing::pump();
    EXPECT_TRUE(shows(*button, c.after));
    // The stored user is the same object the row shows, so the tap is visible here without reading
    // anything back.
    EXPECT_EQ(storedUsers->front()->following(), c.following);
    EXPECT_EQ(detail->recommendedUsers().size(), 1u) << "the row stays";
    EXPECT_EQ(navigation->topViewController(), detail) << "the tap opened nothing";
  }
  // The row itself opens the user's profile.
  ASSERT_TRUE(ui::testing::selectRow(*detail->tableView(), {2, 0}));
  ui::testing::pump();
  auto profile = std::dynamic_pointer_cast<ORVOtherUserProfileTableViewController>(
      navigation->topViewController());
  ASSERT_TRUE(profile);
  // The profile must get the same user object, so that a follow made there and the state shown
  // here agree.
  EXPECT_EQ(profile->hubUser(), storedUsers->front());
}

// --- The download controller's answers ----------------------------------------------------------

TEST_F(MapDetailTest, TheDownloadControllersAnswers) {
  // The controller's callbacks are called directly, so each answer is tested without running a
  // download.
  installLocalMaps();
  struct Case {
    const char* name;
    void (ORVMapDetailTableViewController::*answer)();
    std::vector<std::string> sideMenuCalls;
    // Closing means both effects together: one refresh of the list, and a stack that goes from two
    // screens to one.
    bool closes;
  };
  // Success and failure both close the screen, but only success tells the side menu to reload. A
  // refreshed maps list leaves everything as it was.
  const Case cases[] = {
      {"finished",
       &ORVMapDetailTableViewController::finishedMapsDownloadDialogue,
       {"markTableViewForReloadOnNextAppearance"},
       true},
      {"failed", &ORVMapDetailTableViewController::downloadFailed, {}, true},
      {"list refreshed",
       &ORVMapDetailTableViewController::finishedMapsListDownloadDialogue,
       {},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto detail = openInstalled(kViennaMapId);
    ((*detail).*c.answer)();
    ui::testing::pump();
    EXPECT_EQ(sideMenu->calls, c.sideMenuCalls);
    EXPECT_EQ(list->refreshes, c.closes ? 1 : 0);
    EXPECT_EQ(navigation->viewControllers().size(), c.closes ? 1u : 2u);
    window.reset();
  }

  // A cancelled article download: the engine cleared the flag; the switch follows.
  auto detail = openInstalled(kViennaMapId);
  // The installed Vienna has no articles, so this turns the switch on and brings up the download
  // question.
  ASSERT_TRUE(ui::testing::toggleSwitch(*detail->outlets().downloadWikipedia));
  auto sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Download"));
  ASSERT_TRUE(detail->dlController()->progressAlert());
  ASSERT_TRUE(
      ui::testing::pressAlertButton(*detail->dlController()->progressAlert(), "Cancel download"));
  ui::testing::pump();
  EXPECT_FALSE(detail->outlets().downloadWikipedia->isOn());
  EXPECT_EQ(navigation->topViewController(), detail) << "the screen stays";
}

TEST_F(MapDetailTest, AUserPictureReachesItsRowWhenLoaded) {
  // Installed before the screen is opened, so that requests for pictures are recorded and none
  // goes to the network.
  auto factory = std::make_shared<orvtest::RecordingPictureDownloads>();
  ORVTableLazyLoadService::setDownloadFactory(factory);
  installLocalMaps();
  auto withPicture = detailUser(721, "Eda");
  // Marks the user as having a picture of their own; user 720 lacks the mark and must cause no
  // request.
  withPicture->setStandardPicture(ORVHubUser::kCustomPicture);
  storedUsers = std::vector<std::shared_ptr<ORVHubUser>>{detailUser(720, "Ida"), withPicture};
  auto detail = openInstalled(kViennaMapId);
  base::NotificationCenter::defaultCenter().post("recUser");
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return detail->recommendedUsersSection() == 2; }));
  ui::testing::pump();
  // Section 2 and row 1 is the second user. The exact comparison also shows that the row was asked
  // for once, although the table was pumped more than once.
  EXPECT_EQ(factory->rows, (std::vector<ui::IndexPath>{{2, 1}})) << "only the custom picture";
  auto cell = detail->tableView()->cellForRowAtIndexPath({2, 1});
  ASSERT_TRUE(cell);
  // Until the picture arrives the row shows the default image.
  EXPECT_TRUE(cell->imageView()->image().samePixels(ORVLazyLoadUser::defaultUserImage()));

  // Any small image different from the default would do; it is encoded as PNG because the user
  // takes the picture as encoded data.
  auto context = gfx::BitmapContext::create(8, 8, gfx::BitmapFormat::PremultipliedRGBA);
  context->setFillColor(gfx::Color::rgb255(230, 60, 40));
  context->fillRect({0, 0, 8, 8});
  withPicture->setPicture(*gfx::encodePng(context->makeImage(1)));
  // Plays the part of the finished download. The user already has the picture, and the call has to
  // bring it into the row.
  detail->userImageDidLoad({2, 1});
  // Checks the cell fetched before the call, so the visible row must have been updated in place.
  EXPECT_TRUE(cell->imageView()->image().samePixels(withPicture->userImage()));
  EXPECT_TRUE(detail->imageDownloadService()->imageDownloadsInProgress().empty());
}

TEST_F(MapDetailTest, OfferedMapsAskForUsersOnlyWithTheHub) {
  hubEnabled = false;
  // An offered map is opened twice, first without the Hub and then with it. The loads add up over
  // both, so the single entry at the end belongs to the second opening.
  openOffered(kViennaMapId);
  EXPECT_TRUE(loads().empty());
  hubEnabled = true;
  openOffered(kViennaMapId);
  EXPECT_EQ(loads(), std::vector<std::int64_t>{kViennaMapId});
}

// --- Downloading --------------------------------------------------------------------------------

TEST_F(MapDetailTest, TheDownloadRowStartsTheDownloadWithTheArticlesWish) {
  // The switch starts on from the default, which makes this a download with articles.
  base::UserDefaults::standard().setBool(ORVMapDetailTableViewController::kWikiSwitchDefaultKey,
                                         true);
  auto detail = openOffered(kViennaMapId);
  ASSERT_TRUE(ui::testing::selectRow(*detail->tableView(), {0, 0}));
  EXPECT_EQ(calls, std::vector<std::string>{"event:tap: map detail screen download button"});
  // On a map not yet installed this flag carries the wish to the download: the catalogue record
  // must have it when the row starts the download.
  EXPECT_TRUE(detail->onServerMap()->isWikipediaDownloaded());
  auto progress = detail->dlController()->progressAlert();
  ASSERT_TRUE(progress);
  EXPECT_EQ(progress->title(), "Downloading Vienna map");
}

TEST_F(MapDetailTest, AfterADownloadNoShowsTheMapThroughTheSideMenu) {
  // Makes Porto available, so that the download can run to its end and its question comes up.
  servePorto();
  auto detail = openOffered(kPortoMapId);
  ASSERT_TRUE(ui::testing::selectRow(*detail->tableView(), {0, 0}));
  std::shared_ptr<ui::AlertView> question;
  // The download runs while the loop is pumped, so the alerts are polled. The tag picks out the
  // question from others such as the progress alert, and the higher limit of 60 leaves room for
  // the download and the installation.
  ASSERT_TRUE(ui::testing::pumpUntil(
      [&] {
        for (const auto& alert : ui::testing::visibleAlerts()) {
          if (alert->tag() == ORVDownloadController::kContinueQuestionTag) question = alert;
        }
        return question != nullptr;
      },
      60));
  ASSERT_TRUE(ui::testing::pressAlertButton(*question, "No"));
  ui::testing::pump();
  // The finished download marks the menu for reloading first, and "No" then asks it to launch the
  // new map. On a phone this goes to the side menu; on a tablet the map screen takes its place.
  EXPECT_EQ(sideMenu->calls, (std::vector<std::string>{"markTableViewForReloadOnNextAppearance",
                                                       "launchMap:9001:NO"}));
}

}  // namespace
}  // namespace storetest
