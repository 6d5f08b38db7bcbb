// What a tapped row opens, per kind; the tablet's download question for a
// place hit; the bottom banner over the Hub's state and the promotion
// windows; and where a downloaded map the user opens is shown.
#include <thread>

#include <gtest/gtest.h>

#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVMapCountry.h"
#include "catalogue/model/ORVMapLoading.h"
#include "catalogue/model/ORVMapState.h"
#include "catalogue/model/ORVMapType.h"
#include "places/ORVHubMapSearchService.h"
#include "platform/base/Dates.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/testing/UITesting.h"
#include "social/sharing/ORVInviteFriendsController.h"
#include "store/ORVMapListRows.h"
#include "store/ORVStoreServices.h"
#include "store/ORVStoreText.h"
#include "store/StoreTestList.h"
#include "store/StoreTestSupport.h"

namespace storetest {
namespace {

// Swaps the three factories that open screens from the list for recorders, so a test can tap a row
// and see which screen the list asked for. The detail factory keeps the request it was given; the
// other two keep the list they made, named "catalogue" or "nearby". A test then compares that
// record with the top of nav_.
class MapListSelectionTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // This is a copy of the current services, so the entries not replaced here keep the values
    // they have after the base class's SetUp. The changes take effect with install().
    auto services = ORVStoreServices::current();
    // The factories hold a bare pointer to the fixture and write into its members, so they may run
    // only while the test object lives.
    services.mapDetailScreen = [this](const ORVMapDetailRequest& request) {
      detailRequests_.push_back(request);
      auto detail = std::make_shared<ui::ViewController>();
      detail->setTitle("detail");
      return detail;
    };
    services.downloadMapsScreen = [this] {
      auto next = std::make_shared<StoreTestList>("catalogue");
      made_.push_back(next);
      return next;
    };
    services.nearbyScreen = [this] {
      auto next = std::make_shared<StoreTestList>("nearby");
      made_.push_back(next);
      return next;
    };
    ORVStoreServices::install(services);
  }

  // A list at a catalogue level, on a navigation stack, with one row.
  std::shared_ptr<StoreTestList> listWith(const ORVMapListEntry& object) {
    // The list starts with a country, a state and a map type in its filter, so a test can tell
    // which of the three a tap keeps, replaces or clears.
    auto list = std::make_shared<StoreTestList>();
    list->setCountry(us_);
    list->setState(california_);
    list->setMaptype(hiking_);
    list->setMapViewPresentationDelegate(sideMenu_);
    // nav_ is replaced on each call, so in a loop it belongs to the newest list.
    nav_ = showInNavigation(list);
    // The rows are set once the list is on the navigation stack, and the pump lets the table
    // settle before the caller taps row {0, 0}.
    list->showRows({{"A", {object}}});
    ui::testing::pump();
    return list;
  }
  static std::shared_ptr<ORVMap> offered(std::int64_t id, bool installed = false) {
    // The record is used without a null check, so the id has to be one the catalogue knows. The
    // installed mark is written in both cases, which keeps the result independent of what the
    // record held before.
    auto map = ORVMapCatalogue::getDownloadMapWithMapID(id);
    map->setAlreadyDownloaded(installed);
    return map;
  }

  // The tests compare these filter objects as shared pointers, so a check passes only if the list
  // hands on the very same object and not an equal copy.
  std::shared_ptr<ORVMapCountry> us_ = std::make_shared<ORVMapCountry>("United States");
  std::shared_ptr<ORVMapState> california_ =
      std::make_shared<ORVMapState>(kCalifornia, "California", "California");
  std::shared_ptr<ORVMapType> hiking_ = std::make_shared<ORVMapType>();
  std::shared_ptr<RecordingSideMenu> sideMenu_ = std::make_shared<RecordingSideMenu>();
  std::vector<ORVMapDetailRequest> detailRequests_;
  std::vector<std::shared_ptr<StoreTestList>> made_;
  std::shared_ptr<ui::NavigationController> nav_;
};

// Maps open their detail, the nearby entry the nearby maps, groups the next
// catalogue level with the group added to the filter, anything else the
// catalogue's top level; the new screen gets the presentation delegate.
TEST_F(MapListSelectionTest, EachKindOpensItsScreen) {
  // The groups in the rows differ from those in the list's filter, so a group taken from the row
  // cannot be mistaken for one the list already had.
  auto country = std::make_shared<ORVMapCountry>("Portugal");
  auto state = std::make_shared<ORVMapState>(kNewYork, "New York", "New York");
  auto type = std::make_shared<ORVMapType>();
  auto hit = std::make_shared<ORVHubMapSearchResult>();
  hit->map = offered(kPortoMapId);
  struct Case {
    const char* what;
    ORVMapListEntry object;
    const char* opened;  // "detail", "catalogue", "nearby"
    std::shared_ptr<ORVMapCountry> country;
    std::shared_ptr<ORVMapState> state;
    std::shared_ptr<ORVMapType> type;
  };
  // The list starts at United States, California and hiking_. The country row gives Portugal, no
  // state and hiking_, since California would not fit the new country; the state row replaces the
  // state alone and the type row the type alone. The nearby entry, the loading row and the place
  // hit start with an empty filter.
  const Case cases[] = {
      {"country", ORVMapListRows::entry(country), "catalogue", country, nullptr, hiking_},
      {"state", ORVMapListRows::entry(state), "catalogue", us_, state, hiking_},
      {"map type", ORVMapListRows::entry(type), "catalogue", us_, california_, type},
      {"nearby entry", ORVMapListRows::nearest(), "nearby", nullptr, nullptr, nullptr},
      {"loading row", ORVMapListRows::entry(std::make_shared<ORVMapLoading>()), "catalogue",
       nullptr, nullptr, nullptr},
      {"place hit on a phone", ORVMapListRows::entry(hit), "catalogue", nullptr, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each round, because the check below wants exactly one new screen per tap.
    made_.clear();
    const auto list = listWith(c.object);
    ASSERT_TRUE(ui::testing::selectRow(*list->tableView(), {0, 0}));
    ui::testing::pump();
    ASSERT_EQ(made_.size(), 1u);
    const auto& next = made_.front();
    EXPECT_EQ(next->name, c.opened);
    EXPECT_EQ(nav_->topViewController(), next);
    EXPECT_EQ(next->country(), c.country);
    EXPECT_EQ(next->state(), c.state);
    EXPECT_EQ(next->maptype(), c.type);
    EXPECT_EQ(next->mapViewPresentationDelegate(), sideMenu_);
  }
  // The place hit carries a map too, yet on a phone it leads to the catalogue and not to that
  // map's detail.
  EXPECT_TRUE(detailRequests_.empty());
}

// A map opens its detail with the catalogue record, and with it as the
// installed record only when it is marked installed.
TEST_F(MapListSelectionTest, AMapOpensItsDetail) {
  for (const bool installed : {false, true}) {
    SCOPED_TRACE(installed ? "installed" : "offered");
    // Cleared so that front() below is this round's request and not the one for the offered map.
    detailRequests_.clear();
    const auto porto = offered(kPortoMapId, installed);
    const auto list = listWith(ORVMapListRows::entry(porto));
    ASSERT_TRUE(ui::testing::selectRow(*list->tableView(), {0, 0}));
    ui::testing::pump();
    ASSERT_EQ(detailRequests_.size(), 1u);
    const auto& request = detailRequests_.front();
    EXPECT_EQ(request.onServerMap, porto);
    EXPECT_EQ(request.downloadedMap, installed ? porto : nullptr);
    // The request holds its delegates weakly, so they are locked for the comparison; the local
    // list and the fixture's side menu keep both alive until then.
    EXPECT_EQ(request.delegate.lock(), list);
    EXPECT_EQ(request.mapViewPresentationDelegate.lock(), sideMenu_);
    const auto top = nav_->topViewController();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->title(), "detail");
    EXPECT_TRUE(top->hidesBottomBarWhenPushed());
    EXPECT_TRUE(made_.empty());
  }
}

// On a tablet a place hit asks whether to download its map; only the
// download button starts the download.
TEST_F(MapListSelectionTest, ATabletAsksToDownloadThePlaceHitsMap) {
  // The idiom is set before the list is built, so the list is a tablet's from the start.
  useTablet(true);
  auto hit = std::make_shared<ORVHubMapSearchResult>();
  hit->displayName = "Bolsa";
  hit->map = offered(kPortoMapId);
  for (const bool download : {false, true}) {
    SCOPED_TRACE(download ? "download" : "cancel");
    // Without this the second round would also see the two events of the first.
    analytics->events.clear();
    const auto list = listWith(ORVMapListRows::entry(hit));
    ASSERT_TRUE(ui::testing::selectRow(*list->tableView(), {0, 0}));
    ui::testing::pump();
    // The same hit on a phone makes a catalogue list at once; here nothing opens while the
    // question is up.
    EXPECT_TRUE(made_.empty());
    const auto sheet = ui::testing::topActionSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->tag(), ORVRootMapsTableViewController::kPlaceHitSheetTag);
    EXPECT_EQ(sheet->title(), "The \"Porto\" map contains the found place \"Bolsa\". \nDownload?");
    ASSERT_EQ(sheet->numberOfButtons(), 2);
    EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->cancelButtonIndex()), "Cancel");
    // The other button's index follows from the cancel button's, so the test does not fix their
    // order: with cancel at 0 it is 1, with cancel at 1 it is 0.
    const int other = sheet->cancelButtonIndex() == 0 ? 1 : 0;
    EXPECT_EQ(sheet->buttonTitleAtIndex(other), "Download (21 MB)");
    // A tablet's sheet shows no cancel button: a tap outside cancels it.
    if (download) {
      ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, other));
    } else {
      ASSERT_TRUE(ui::testing::tapOutsideActionSheet(*sheet));
    }
    ui::testing::pump();
    const std::string action = "/maplist/download/search/download_mapwithplace_action/";
    // The tap on the row logs the first event and the answer the second. Dismissing the sheet by a
    // tap outside is logged as "Cancel", the same label the cancel button has.
    EXPECT_EQ(analytics->matching("web:"),
              (std::vector<std::string>{
                  "web:mapdownload|/search/|select a place|-1",
                  "web:mapdownload|" + action + "|" + (download ? "Download" : "Cancel") + "|-1"}));
    // The download controller's progress alert shows only for a download.
    EXPECT_EQ(ui::testing::visibleAlerts().size(), download ? 1u : 0u);
    for (const auto& alert : ui::testing::visibleAlerts()) {
      // Any alert still up is answered here, so that none is left over when the round ends.
      ui::testing::pressAlertButton(*alert, 0);
    }
    ui::testing::pump();
  }
}

// Shows one decimal at most, and none for a whole number: 21 gives "21" and 8.0 gives "8". The
// value 12.25 lies exactly between two results and goes to the even digit, 12.2 and not 12.3,
// while 1234.56 rounds up to 1.234,6. The grouping and decimal signs come from the pinned locale.
TEST_F(MapListSelectionTest, TheDownloadSizeFollowsTheLocale) {
  struct Case {
    const char* locale;
    double megabytes;
    const char* text;
  } cases[] = {{"en", 21, "21"},      {"en", 12.25, "12.2"}, {"en", 1234.5, "1,234.5"},
               {"de", 12.25, "12,2"}, {"de", 8.0, "8"},      {"de", 1234.56, "1.234,6"}};
  for (const auto& c : cases) {
    pinLocale(c.locale);
    EXPECT_EQ(ORVStoreText::downloadSize(c.megabytes), c.text) << c.locale << " " << c.megabytes;
  }
}

// On a tablet the bottom banner shows the partner promotion (tag 7) over the
// invitation (tag 1, only with the Hub enabled); a phone never shows one.
TEST_F(MapListSelectionTest, TheBannerFollowsIdiomHubAndPromotions) {
  // The partner promotion needs no Hub, as the case with the Hub off and tag 7 shows. The
  // invitation needs both the Hub and the free app promotion. The last two cases turn the same
  // flags on for a phone and still expect no banner.
  struct Case {
    bool tablet, hub, freeApp, partner;
    int tag;  // 0: no banner
  } cases[] = {
      {true, true, false, false, 0}, {true, true, true, false, 1},  {true, false, true, false, 0},
      {true, true, false, true, 7},  {true, true, true, true, 7},   {true, false, true, true, 7},
      {false, true, true, true, 0},  {false, true, true, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "tablet " << c.tablet << " hub " << c.hub << " free app "
                                    << c.freeApp << " partner " << c.partner);
    // The idiom and the flags are set before listWith(), because the banner is already expected
    // once the list has been shown.
    useTablet(c.tablet);
    hubEnabled = c.hub;
    freeAppPromo = c.freeApp;
    thirdPartyPromo = c.partner;
    analytics->events.clear();
    const auto list = listWith(ORVMapListRows::entry(offered(kPortoMapId)));
    ui::testing::pump();
    const auto& banner = list->banner();
    // A missing banner is read as tag 0, which works as long as no real banner carries that tag.
    EXPECT_EQ(banner ? banner->tag() : 0, c.tag);
    if (!banner) {
      // Without a banner the table takes the full height of the view, so no empty strip is left at
      // the bottom.
      EXPECT_EQ(list->tableView()->frame().height, list->view()->bounds().height);
    } else {
      EXPECT_TRUE(banner->isUserInteractionEnabled());
    }
    // The invitation's page event does not depend on which banner wins. With the Hub and both
    // promotions on, the partner banner shows (tag 7) and the event is still expected once.
    const bool invitation = c.tablet && c.hub && c.freeApp;
    EXPECT_EQ(analytics->matching("page:/inviteuserbanner").size(), invitation ? 1u : 0u);
    if (c.tag == 1) {
      const auto label = ui::testing::findView<ui::Label>(*banner);
      ASSERT_TRUE(label);
      EXPECT_EQ(label->numberOfLines(), 2);
      // The label starts 35 points from the left and 4 from the top, and being 60 narrower and 6
      // lower than the banner it leaves 25 points on the right and 2 below. In a banner 320 wide
      // it runs from 35 to 295.
      EXPECT_EQ(label->frame(),
                ui::Rect(35, 4, banner->frame().width - 60, banner->frame().height - 6));
    }
  }
}

// "syncFinished" (from the sync thread) refreshes the tablet's banner.
TEST_F(MapListSelectionTest, AFinishedSyncRefreshesTheBanner) {
  useTablet(true);
  const auto list = listWith(ORVMapListRows::entry(offered(kPortoMapId)));
  ui::testing::pump();
  // No promotion is on yet, so a banner seen later can only come from the refresh.
  EXPECT_FALSE(list->banner());
  freeAppPromo = true;
  // The join makes sure the notification has been posted before the wait starts, and a std::thread
  // must be joined before it is destroyed. The banner may still appear a little later on the
  // test's own thread, hence pumpUntil instead of a direct check.
  std::thread([] { base::NotificationCenter::defaultCenter().post("syncFinished"); }).join();
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return list->banner() != nullptr; }));
  EXPECT_EQ(list->banner()->tag(), ORVRootMapsTableViewController::kInviteBannerTag);
}

// A downloaded map the user opens goes to the side menu on a phone, without
// animation; another presentation delegate shows nothing.
TEST_F(MapListSelectionTest, ADownloadedMapGoesToTheSideMenu) {
  const auto porto = offered(kPortoMapId);
  const auto list = listWith(ORVMapListRows::entry(porto));
  list->dismissDownloadViewAndShowMap(porto);
  // The recorded call carries the map's id and then the animation flag, here NO.
  EXPECT_EQ(sideMenu_->calls, (std::vector<std::string>{"launchMap:9001:NO"}));

  // This delegate is a map screen and not a side menu, and after it comes an empty delegate. Both
  // calls have to pass without reaching the old side menu, whose count stays at 1, and without
  // pushing a screen over the list.
  auto other = std::make_shared<orvtest::MapScreenFake>();
  list->setMapViewPresentationDelegate(other);
  list->dismissDownloadViewAndShowMap(porto);
  list->setMapViewPresentationDelegate({});
  list->dismissDownloadViewAndShowMap(porto);
  EXPECT_EQ(sideMenu_->calls.size(), 1u);
  EXPECT_EQ(nav_->topViewController(), list);
}

// A tap on the invitation banner opens the invitation dialog over the list,
// with one controller kept for the list's life.
TEST_F(MapListSelectionTest, TheInvitationBannerOpensTheDialog) {
  useTablet(true);
  freeAppPromo = true;
  const auto list = listWith(ORVMapListRows::entry(offered(kPortoMapId)));
  ui::testing::pump();
  ASSERT_TRUE(list->banner());
  // Taken before the tap, so the picture shows the banner without the dialog over it.
  snapshot("list_invitation_banner_tablet");
  ASSERT_TRUE(ui::testing::tap(*list->banner()));
  ui::testing::pump();
  const auto controller = list->inviteFriendsController();
  ASSERT_TRUE(controller);
  EXPECT_EQ(controller->viewControllerDelegate(), list);
  // The dialog may come as an action sheet or as an alert, so either one counts; the two loops
  // below then close whichever is up.
  EXPECT_TRUE(ui::testing::topActionSheet() || ui::testing::topAlert()) << "the dialog shows";
  for (const auto& sheet : ui::testing::visibleActionSheets()) {
    ui::testing::tapOutsideActionSheet(*sheet);
  }
  for (const auto& alert : ui::testing::visibleAlerts()) ui::testing::pressAlertButton(*alert, 0);
  ui::testing::pump();
  // Asks for the dialog a second time, now by a direct call. The same controller must come back,
  // so the list does not make a new one per request.
  list->inviteFriendsDialogue();
  EXPECT_EQ(list->inviteFriendsController(), controller);
}

// The settings overview is presented modally in a navigation controller;
// without one built nothing is presented.
TEST_F(MapListSelectionTest, TheSettingsArePresentedModally) {
  const auto list = listWith(ORVMapListRows::entry(offered(kPortoMapId)));
  // No settings factory has been installed by this test yet, so the call must return without
  // presenting anything.
  list->toggleBetweenMainAndConfigView();
  ui::testing::pump();
  EXPECT_FALSE(list->presentedViewController());

  auto services = ORVStoreServices::current();
  auto settings = std::make_shared<ui::ViewController>();
  // The factory returns the captured screen, so the check below can compare the presented root
  // with it by identity.
  services.settingsScreen = [settings](std::weak_ptr<ORVMapViewPresentationDelegate>) {
    return settings;
  };
  ORVStoreServices::install(services);
  list->toggleBetweenMainAndConfigView();
  ui::testing::pump();
  const auto presented =
      std::dynamic_pointer_cast<ui::NavigationController>(nav_->presentedViewController());
  ASSERT_TRUE(presented);
  EXPECT_EQ(presented->viewControllers().front(), settings);
  EXPECT_TRUE(settings->hidesBottomBarWhenPushed());
}

// Entering the background: a phone marks every installed map inactive, a
// tablet leaves them.
TEST_F(MapListSelectionTest, SavingStateClearsTheActiveMapOnAPhoneOnly) {
  installLocalMaps();
  for (const bool tablet : {true, false}) {
    SCOPED_TRACE(tablet ? "tablet" : "phone");
    // Run again in each round, so the phone does not depend on what the tablet round left. The
    // tablet's expected count of 1 also means that no other installed map is active.
    executeOnMapsList("update MAPS set ACTIVE = 1 where MAP_ID = 1");
    useTablet(tablet);
    const auto list = listWith(ORVMapListRows::entry(offered(kPortoMapId)));
    // Called directly; the test does not send the application to the background.
    list->saveState();
    EXPECT_EQ(integerFromMapsList("select count(*) from MAPS where ACTIVE = 1"), tablet ? 1 : 0);
  }
}

// Every kind of row in one phone list (looked at in the snapshot).
TEST_F(MapListSelectionTest, AllKindsOfRowsInOneList) {
  auto hit = std::make_shared<ORVHubMapSearchResult>();
  hit->displayName = "Livraria Lello";
  hit->stateCountry = "Porto, Portugal";
  hit->map = offered(kPortoMapId);
  auto here = std::make_shared<ORVHubNearByMapSearchResult>();
  here->youAreHere = true;
  here->map = offered(kPortoMapId);
  auto outdated = offered(kSalzburgMapId, true);
  outdated->setOutdated(true);
  auto type = std::make_shared<ORVMapType>();
  type->setName_localized("Hiking maps");
  auto portugal = std::make_shared<ORVMapCountry>("Portugal");
  portugal->setName_localized("Portugal");
  portugal->setIsocode("PT");
  // Unlike Portugal, this country gets no ISO code, so the snapshot also covers a country row
  // without one.
  auto kosovo = std::make_shared<ORVMapCountry>("Kosovo");
  kosovo->setName_localized("Kosovo");
  const auto list = listWith(ORVMapListRows::nearest());
  list->showRows(
      {{"A",
        {ORVMapListRows::nearest(), ORVMapListRows::entry(portugal), ORVMapListRows::entry(kosovo),
         ORVMapListRows::entry(california_), ORVMapListRows::entry(type),
         ORVMapListRows::entry(offered(kGrossglocknerId)),
         ORVMapListRows::entry(offered(kMunichMapId, true)), ORVMapListRows::entry(outdated),
         ORVMapListRows::entry(here), ORVMapListRows::entry(std::make_shared<ORVMapLoading>())}},
       {"B", {ORVMapListRows::entry(hit)}}});
  // The flag is set after the rows were shown, so the table is reloaded to build them again with
  // the search active.
  list->setSearchDisplayActive(true);
  list->tableView()->reloadData();
  ui::testing::pump();
  // Section "A" holds the ten entries; the place hit stands alone in "B" and is not counted here.
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 10);
  snapshot("list_rows_phone");
}

// Postponing a map update stores the time in seconds since 2001.
TEST_F(MapListSelectionTest, PostponingAnUpdateStoresTheTime) {
  // The stored time must lie between two clock readings taken before and after the call, so the
  // test needs neither a fixed clock nor a tolerance.
  const double before = base::dates::toReferenceDate(base::dates::now());
  ORVRootMapsTableViewController::setLastMapUpdateAlertToNow();
  const double stored = base::UserDefaults::standard().doubleForKey("lastmapupdt");
  EXPECT_GE(stored, before);
  EXPECT_LE(stored, base::dates::toReferenceDate(base::dates::now()));
}

}  // namespace
}  // namespace storetest
