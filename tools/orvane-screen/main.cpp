// orvane-screen map [start-up options] [--search TEXT] -o MAP.png
// orvane-screen guide --storage DIR --map ID [--idiom tablet] [--location LAT,LON]
//                     [--node ID | --nearby] [--open NAME]... -o LIST.png
// orvane-screen place [start-up options] --map ID --id N [--note TEXT] -o PLACE.png
// orvane-screen photo --storage DIR --file NAME [--idiom tablet] [--zoom S] -o PHOTO.png
// orvane-screen login|emaillogin|signup [start-up options] -o SCREEN.png
// orvane-screen topplaces --storage DIR --map ID [--offline] [--location LAT,LON]
//                         [--heading D] [--scroll Y] [--idiom tablet] -o TOP.png
// orvane-screen discovery --storage DIR --map ID [--page N] -o PAGER.png
// orvane-screen hotels --storage DIR --map ID [--hub-url URL] [--search] -o HOTELS.png
// orvane-screen profile [start-up options] --hub-url URL --user HUBID -o PROFILE.png
// orvane-screen users followers|following HUBID [--scroll-to-end] [start-up options]
//               --hub-url URL -o LIST.png
// orvane-screen addfriends [--search TEXT] [--source contacts] [start-up options]
//               --hub-url URL -o SCREEN.png
// orvane-screen ratings [start-up options] --map ID [--hub-url URL] -o RATINGS.png
// orvane-screen rating [start-up options] --id R [--hub-url URL] -o DETAIL.png
// orvane-screen write-rating [start-up options] --map ID --id N [--mark M --text T --save]
//               [--hub-url URL] -o RATE.png
// orvane-screen rated-places [start-up options] --user HUBID [--hub-url URL] -o PLACES.png
// orvane-screen ownprofile|edit-profile [--focus N]|avatars|change-password|change-email
//               --storage DIR [--hub-url URL] [--idiom tablet] -o SCREEN.png
// orvane-screen notification-settings --storage DIR [--idiom tablet] -o SCREEN.png
// orvane-screen notifications --storage DIR [--idiom tablet] -o LIST.png
// orvane-screen prompts --storage DIR --starts N --installed-days D -o PROMPT.png
// orvane-screen invite --storage DIR [--now DATE]
// orvane-screen community [--idiom tablet] -o COMMUNITY.png
// orvane-screen settings|legal|help NAME [--idiom tablet] [--hub on|off] -o SCREEN.png
// orvane-screen settings-detail [--idiom tablet] [--hub on|off] -o DETAIL.png
// orvane-screen catalogue --storage DIR [--idiom tablet] [--open NAME]... -o LIST.png
// orvane-screen nearby --storage DIR --location LAT,LON [--hub-url URL] -o NEARBY.png
// orvane-screen map-detail --storage DIR --map ID [--hub-url URL] -o DETAIL.png
// orvane-screen my-maps --storage DIR --idiom tablet [--tap NAME] -o LIST.png
// orvane-screen map-search --storage DIR --text TEXT [--hub-url URL] [--open NAME]... -o SEARCH.png
// orvane-screen tutorial [--idiom tablet] [--pre-ask] -o DIR
// orvane-screen menu --storage DIR [--logged-in] [--tap TEXT]... -o DIR
//
// Shows the map screen over the maps installed in the storage directory, as
// a traveller sees it after start: on a phone (the default idiom) at the
// root of its navigation stack, on a tablet (--idiom tablet) the map screen
// with the map chooser as the window's root. With --location LAT,LON the position is known and the
// location button is pressed once (the map follows the position when it lies in a map). With
// --search TEXT the text is typed into the search bar and, once the results
// are there, a phone shows them all on the map and a tablet the first one.
// Every tile in sight is drawn before the window is written as a PNG at the
// screen scale. It prints the active map, the centre, the zoom and, after a
// search, the places found.
//
// The guide screen is the guide list of the map: the category tree in list
// mode, a node of the map's search category tree (--node), or the nearby list
// of the position (--nearby). Each --open taps the row of that name in the
// list shown (a category, or a place, whose screen then opens); the window is
// written after each step: LIST.png, LIST-2.png, ... A list with further pages
// is shown to its end once, as a traveller scrolling, so that the next page
// loads. It prints each list's first rows with their distances.
//
// The place screen opens on place N of installed map ID (its id in the map
// database, or its global id on a map searched through its index) as a tap
// on its marker opens it; with --note TEXT the note row is tapped and TEXT
// typed into the editor. It prints the place and the screen's sections.
//
// The photo screen is the full-screen viewer of the stored place photo of
// that file name, zoomed to scale S with --zoom.
//
// The top places are the Top Places screen of the map as its browse button
// opens it, over the map's stored tour (or offline without one); discovery
// is the tour's photo pager opened from its header, paged to page N. See
// DiscoveryScreen.h.
//
// The hotels screen is the hotel search of the map with its availability
// form and, with --search, the results of a search; see HotelsScreen.h.
//
// The login screens need no maps: the login overview pushed above the saved
// places, and the e-mail login ("Log In") or the e-mail sign-up ("Sign up
// with Email", then "Yes" on the terms) pushed from it.
//
// The profile screen is another Hub user's profile as the Hub answers it,
// pushed above a list of followers.
//
// The rating screens (ratings, rating, write-rating, rated-places) are
// described in RatingScreens.h.
// The own profile is the storage's active user's, as the user button opens
// it; the editor, the avatars' grid and the credential screens are pushed
// from it. See OwnProfileScreens.h.
// The notification settings show the storage's settings record, pushed above
// a plain settings screen; each row is printed with its switches.
// The map store's screens (catalogue, nearby, map-detail) are described in
// StoreScreens.h; the catalogue search (map-search) in MapSearchScreen.h.
// The first-run tutorial (tutorial) writes each page; see TutorialScreen.h.
// The phone's side menu (menu) is described in MenuScreen.h.
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>

#include "AccountScreens.h"
#include "CommunityScreen.h"
#include "DiscoveryScreen.h"
#include "FriendFinderScreen.h"
#include "GuideScreen.h"
#include "HotelsScreen.h"
#include "InviteScreen.h"
#include "MapSearchScreen.h"
#include "MenuScreen.h"
#include "MyMapsScreen.h"
#include "NotificationListScreen.h"
#include "NotificationSettingsScreen.h"
#include "OwnProfileScreens.h"
#include "PhotoScreen.h"
#include "ProfileScreen.h"
#include "PromptScreens.h"
#include "RatingScreens.h"
#include "SettingsDetailScreen.h"
#include "SettingsScreens.h"
#include "StoreScreens.h"
#include "TutorialScreen.h"
#include "UsersScreen.h"
#include "app/ORVProgramPlacePhotos.h"
#include "app/ORVProgramServices.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "common/InstalledMaps.h"
#include "common/MapScreenRoot.h"
#include "hub/ORVHubUsageRecording.h"
#include "mapview/screen/ORVLocationButton.h"
#include "mapview/screen/ORVMapViewController.h"
#include "mapview/tiles/ORVTileCacheThread.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "menu/analytics/ORVAnalytics.h"
#include "orvane-screen/PlaceScreen.h"
#include "orvane-screen/UploaderScreen.h"
#include "places/ORVGenericMapObject.h"
#include "places/ORVSearchThread.h"
#include "platform/base/CommandLine.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/ProgramMain.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Status.h"
#include "platform/device/DeviceFacts.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"
#include "userdata/ORVUserContentCaches.h"

namespace {

constexpr const char* kUsage =
    "usage: orvane-screen map [options] [--search TEXT] -o MAP.png\n"
    "       orvane-screen guide [options] --map ID [--node ID | --nearby] [--open NAME]...\n"
    "                           -o LIST.png\n"
    "       orvane-screen place [options] --map ID --id N [--note TEXT] -o PLACE.png\n"
    "       orvane-screen photo [options] --file NAME [--zoom S] -o PHOTO.png\n"
    "       orvane-screen uploader [options] --map ID --id N --photos DIR [--pick ALBUM/FILE]\n"
    "                              [--use] -o UPLOADER.png\n"
    "       orvane-screen login|emaillogin|signup [options] -o SCREEN.png\n"
    "       orvane-screen topplaces [options] --map ID [--offline] [--heading D] [--scroll Y]\n"
    "                               -o TOP.png\n"
    "       orvane-screen discovery [options] --map ID [--page N] -o PAGER.png\n"
    "       orvane-screen hotels [options] --map ID [--hub-url URL] [--search] -o HOTELS.png\n"
    "       orvane-screen profile [options] [--hub-url URL] --user HUBID -o PROFILE.png\n"
    "       orvane-screen users followers|following HUBID [--scroll-to-end] [options]\n"
    "                           --hub-url URL -o LIST.png\n"
    "       orvane-screen addfriends [--search TEXT] [--source contacts] [options]\n"
    "                                --hub-url URL -o SCREEN.png\n"
    "       orvane-screen ratings [options] --map ID [--hub-url URL] -o RATINGS.png\n"
    "       orvane-screen rating [options] --id R [--hub-url URL] -o DETAIL.png\n"
    "       orvane-screen write-rating [options] --map ID --id N [--mark M --text T --save]\n"
    "                                  [--hub-url URL] -o RATE.png\n"
    "       orvane-screen rated-places [options] --user HUBID [--hub-url URL] -o PLACES.png\n"
    "       orvane-screen prompts [options] --starts N --installed-days D -o PROMPT.png\n"
    "       orvane-screen ownprofile|edit-profile [--focus N]|avatars|change-password|\n"
    "                     change-email [options] [--hub-url URL] -o SCREEN.png\n"
    "       orvane-screen notification-settings [options] -o SCREEN.png\n"
    "       orvane-screen invite [options] [--now DATE]\n"
    "       orvane-screen community [options] -o COMMUNITY.png\n"
    "       orvane-screen settings-detail [options] [--hub on|off] -o DETAIL.png\n"
    "       orvane-screen catalogue [options] [--open NAME]... -o LIST.png\n"
    "       orvane-screen nearby [options] [--hub-url URL] -o NEARBY.png\n"
    "       orvane-screen map-detail [options] --map ID [--hub-url URL] -o DETAIL.png\n"
    "       orvane-screen my-maps [options] --idiom tablet [--tap NAME] -o LIST.png\n"
    "       orvane-screen map-search [options] --text TEXT [--hub-url URL] [--open NAME]...\n"
    "                                -o SEARCH.png\n"
    "       orvane-screen tutorial [options] [--pre-ask] -o DIR\n"
    "       orvane-screen menu [options] [--logged-in] [--tap TEXT]... -o DIR\n"
    "  map       the map screen over the installed maps (phone, or --idiom tablet)\n"
    "  guide     the guide list of a map: its category tree, a node (--node) or the\n"
    "            nearby list (--nearby, with --location); --open taps rows in turn\n"
    "  --search  the text typed into the search bar; the results are shown on the map\n"
    "  place     the place screen of place N of map ID, opened from its marker\n"
    "  --note    the text typed into the place's note editor\n"
    "  photo     the full-screen viewer of the stored place photo NAME (--zoom: scale)\n"
    "  uploader  the photo uploader of place N, opened by its \"Add Photo\" over the\n"
    "            library of --photos; --pick chooses a photo, --use uses it\n"
    "  login     the login overview; emaillogin and signup: the e-mail login and\n"
    "            sign-up pushed from it\n"
    "  topplaces the Top Places screen of map ID over its stored tour (--offline: as\n"
    "            offline without tour); --heading: the compass in degrees, --scroll:\n"
    "            the list scrolled to Y points\n"
    "  discovery the photo pager of the map's stored tour, on page N (from 1)\n"
    "  hotels    the hotel search of map ID with its form; --search: Check Availability\n"
    "            with the Hub at --hub-url, the results written to HOTELS-2.png\n"
    "  profile   the profile of Hub user HUBID as the Hub answers it (--hub-url: the\n"
    "            Hub's address for this run, https or a loopback host)\n"
    "  users     a Hub user's followers or the users HUBID follows, from the Hub at\n"
    "            --hub-url; --scroll-to-end scrolls until the last page is loaded\n"
    "  addfriends  Add Friends with the Hub at --hub-url; --search types TEXT and\n"
    "            searches; --source contacts taps the contacts row\n"
    "  ratings   the Ratings overview of map ID with its recommended users\n"
    "  rating    the detail of the stored rating R (its local id)\n"
    "  write-rating  the \"Rate\" screen of place N of map ID; --mark: heart, like, ok\n"
    "            or bad (or 0 to 3), --text: the text typed, --save: Save, printing\n"
    "            the stored row\n"
    "  rated-places  the cities where Hub user HUBID rated places\n"
    "  prompts   the prompt the map screen shows after a sync (or none) for a user\n"
    "            at start N who installed D days ago, printing its title and buttons\n"
    "  ownprofile  the own profile of the storage's active user as the user button\n"
    "            opens it; edit-profile the editor pushed from it (--focus 1 the name,\n"
    "            2 the about text, 4 the location); avatars, change-password and\n"
    "            change-email the screens pushed from the editor\n"
    "  notification-settings  the Notification Settings of the storage's record,\n"
    "            printing each row's switches\n"
    "  invite    the invitation dialog over a blank screen at --now (2026-12-15 or\n"
    "            2026-12-15T10:00:00Z; default now), printing the channels, the texts\n"
    "            and, after \"Email\", the mail address handed to the mail program\n"
    "  community the Orvane Community screen pushed above the settings, printing its\n"
    "            rows\n"
    "  settings  the settings overview (a sheet over the map on a tablet), printing\n"
    "            its rows; legal the Copyright screen and help NAME the help page NAME\n"
    "            (TermsAndConditions, PrivacyPolicy) pushed from it; --hub on|off\n"
    "            switches the Hub first\n"
    "  settings-detail  the settings detail pushed above the settings, with the Hub\n"
    "            switched on or off first (--hub on|off), printing its rows\n"
    "  catalogue the downloadable maps; each --open taps the row of that name on the\n"
    "            screen on top, each level is written: LIST.png, LIST-2.png, ...\n"
    "  nearby    the nearby maps around --location as the Hub at --hub-url answers\n"
    "  map-detail  the detail of catalogue map ID (the installed copy when there is\n"
    "            one) with the users the Hub at --hub-url recommends for it\n"
    "  my-maps   the tablet's \"My Maps\" over the map screen: the installed maps;\n"
    "            --tap taps the map NAME (its update question or the map: LIST-2.png)\n"
    "  map-search  the phone's catalogue search with TEXT typed, the keyboard up: maps\n"
    "            by name and, from the Hub at --hub-url, maps holding such a place;\n"
    "            each --open taps a row (a place: its download question), SEARCH-2.png...\n"
    "  tutorial  the first-run tutorial, each page as DIR/page-1.png, page-2.png, ...;\n"
    "            --pre-ask: its pre-ask page in place of the last\n"
    "  menu      the phone's side menu open over the first centre: DIR/menu.png; each\n"
    "            --tap taps the menu's row showing TEXT, the centre it fills in\n"
    "            DIR/tap-1.png, ...; --logged-in: the storage's user as logged in\n"
    "  -o        the PNG to write, at the screen scale\n"
    "options:\n";

constexpr double kTimeoutSeconds = 120;
// The pause between two keystrokes.
constexpr double kKeystrokeSeconds = 0.3;
// How long the search may take to answer.
constexpr double kSearchTimeoutSeconds = 20;

int fail(const std::string& problem) {
  std::fprintf(stderr, "orvane-screen: %s\n", problem.c_str());
  return 1;
}

int run(int argc, char** argv) {
  // The map screen's --search takes the text typed; the hotels screen's
  // (named first) is a switch.
  std::set<std::string> flags = {"help",          "nearby", "use",     "offline",
                                 "scroll-to-end", "save",   "pre-ask", "logged-in"};
  if (argc > 1 && std::string(argv[1]) == "hotels") flags.insert("search");
  const base::CommandLine args(argc, argv, flags);
  if (args.has("help")) {
    std::printf("%s%s", kUsage, ORVLaunchOptions::usage());
    return 0;
  }
  const auto& rest = args.positional();
  std::optional<std::string> out = args.value("out");
  std::optional<std::string> screenName;
  // The words after the screen's name, for the screens that take some.
  std::vector<std::string> screenWords;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == "-o" && i + 1 < rest.size()) {
      out = rest[++i];
    } else if (!screenName) {
      screenName = rest[i];
    } else if (orvscreen::isUsersScreen(*screenName) || *screenName == "help") {
      screenWords.push_back(rest[i]);
    } else {
      screenName = "";
    }
  }
  std::string problem = args.error();
  const bool guide = screenName == std::string("guide");
  const bool placeScreen = screenName == std::string("place");
  const bool photoScreen = screenName == std::string("photo");
  const bool uploaderScreen = screenName == std::string("uploader");
  const bool topPlacesScreen = screenName == std::string("topplaces");
  const bool discoveryScreen = screenName == std::string("discovery");
  const bool hotelsScreen = screenName == std::string("hotels");
  const bool accountScreen = screenName && orvscreen::isAccountScreen(*screenName);
  const bool profileScreen = screenName && orvscreen::isProfileScreen(*screenName);
  const bool usersScreen = screenName && orvscreen::isUsersScreen(*screenName);
  const bool addFriendsScreen = screenName && orvscreen::isAddFriendsScreen(*screenName);
  const bool ratingScreen = screenName && orvscreen::isRatingScreen(*screenName);
  const bool ownProfileScreen = screenName && orvscreen::isOwnProfileScreen(*screenName);
  const bool notificationSettingsScreen =
      screenName && orvscreen::isNotificationSettingsScreen(*screenName);
  const bool notificationListScreen =
      screenName && orvscreen::isNotificationListScreen(*screenName);
  const bool promptScreen = screenName && orvscreen::isPromptScreen(*screenName);
  const bool inviteScreen = screenName && orvscreen::isInviteScreen(*screenName);
  const bool communityScreen = screenName && orvscreen::isCommunityScreen(*screenName);
  const bool settingsScreen = screenName && orvscreen::isSettingsScreen(*screenName);
  const bool settingsDetailScreen = screenName && orvscreen::isSettingsDetailScreen(*screenName);
  const bool storeScreen = screenName && orvscreen::isStoreScreen(*screenName);
  const bool myMapsScreen = screenName && orvscreen::isMyMapsScreen(*screenName);
  const bool mapSearchScreen = screenName && orvscreen::isMapSearchScreen(*screenName);
  const bool tutorialScreen = screenName && orvscreen::isTutorialScreen(*screenName);
  const bool menuScreen = screenName && orvscreen::isMenuScreen(*screenName);
  if (problem.empty() && screenName != std::string("map") && !guide && !placeScreen &&
      !accountScreen && !photoScreen && !uploaderScreen && !topPlacesScreen && !discoveryScreen &&
      !hotelsScreen && !profileScreen && !usersScreen && !addFriendsScreen && !ratingScreen &&
      !ownProfileScreen && !notificationSettingsScreen && !notificationListScreen &&
      !promptScreen && !inviteScreen && !communityScreen && !settingsScreen &&
      !settingsDetailScreen && !storeScreen && !myMapsScreen && !mapSearchScreen && !menuScreen &&
      !tutorialScreen) {
    problem =
        "say which screen: map, guide, place, photo, uploader, topplaces, discovery, hotels, "
        "login, emaillogin, signup, profile, users, addfriends, ratings, rating, write-rating, "
        "rated-places, ownprofile, edit-profile, avatars, change-password, change-email or "
        "notification-settings, notifications, prompts, invite, community, settings, legal, "
        "help, settings-detail, catalogue, nearby, map-detail, my-maps, map-search, menu or "
        "tutorial";
  }
  if (problem.empty() && (placeScreen || uploaderScreen || screenName == "write-rating") &&
      (!args.wholeNumber("map") || !args.wholeNumber("id"))) {
    problem = "say which place: --map ID --id N";
  }
  if (problem.empty() && uploaderScreen && !args.value("photos")) {
    problem = "say which photo library: --photos DIR";
  }
  // The invitation prints what it offers and writes no picture.
  if (problem.empty() && !out && !inviteScreen) problem = "say where to write the screen: -o FILE";
  if (!problem.empty()) {
    std::fprintf(stderr, "orvane-screen: %s\n%s%s", problem.c_str(), kUsage,
                 ORVLaunchOptions::usage());
    return 2;
  }
  const std::optional<std::string> search = args.value("search");
  const auto options = ORVLaunchOptions::fromCommandLine(args);
  if (!options) {
    std::fprintf(stderr, "orvane-screen: %s\n%s", options.error().c_str(), kUsage);
    return 2;
  }
  base::RunLoop::bindMainToCurrentThread();
  if (const base::Status configured = ORVShellSetup::configure(*options); !configured) {
    return fail(configured.error());
  }
  const bool tablet = device::facts().idiom == device::Idiom::Tablet;
  // The program's services, installed as at its start. Pages and mails the
  // screens open are logged and recorded, never handed to the desktop, and
  // usage records are not stored.
  ORVHubUsageRecording::setEnabled(false);
  ORVProgramStandIns standIns;
  standIns.urlOpener = [](const std::string& url) {
    base::logInfo("orvane-screen") << "not opened outside this tool: " << url;
    return true;
  };
  ORVProgramServices::installBeforeStart(ORVAnalytics::sharedInstance(), standIns);
  ORVProgramServices::installHubStore();
  ORVProgramServices::installWithHubStore();
  if (accountScreen) return orvscreen::runAccountScreen(*screenName, args, *out);
  if (profileScreen) return orvscreen::runProfileScreen(args, *out);
  if (usersScreen) return orvscreen::runUsersScreen(screenWords, args, *out);
  if (addFriendsScreen) return orvscreen::runAddFriendsScreen(args, *out);
  if (ownProfileScreen) return orvscreen::runOwnProfileScreen(*screenName, args, *out);
  if (notificationSettingsScreen) return orvscreen::runNotificationSettingsScreen(args, *out);
  if (notificationListScreen) return orvscreen::runNotificationListScreen(args, *out);
  if (promptScreen) return orvscreen::runPromptScreen(args, *out);
  if (inviteScreen) return orvscreen::runInviteScreen(args);
  if (communityScreen) return orvscreen::runCommunityScreen(args, *out);
  if (settingsScreen) return orvscreen::runSettingsScreen(*screenName, screenWords, args, *out);
  if (settingsDetailScreen) return orvscreen::runSettingsDetailScreen(args, *out);
  if (photoScreen) return orvscreen::runPhotoScreen(args, *out);
  if (tutorialScreen) return orvscreen::runTutorialScreen(args, *out);
  if (!orvtools::openInstalledMaps("orvane-screen")) return 1;
  if (guide) return orvscreen::runGuide(args, *options, *out);
  if (storeScreen) return orvscreen::runStoreScreen(*screenName, args, *options, *out);
  if (myMapsScreen) return orvscreen::runMyMapsScreen(args, *out);
  if (mapSearchScreen) return orvscreen::runMapSearchScreen(args, *out);
  if (ratingScreen) return orvscreen::runRatingScreen(*screenName, args, *out);
  // The user's pins, as the Hub sync thread loads them before its first check.
  ORVUserContentCaches::loadAtStart();
  if (menuScreen) {
    if (!base::files::createDirectories(*out)) return fail("cannot make " + *out);
    return orvscreen::runMenuScreen(args, *out);
  }
  auto pool = ORVMapDatabasePool::sharedInstance();
  if (topPlacesScreen) return orvscreen::runTopPlaces(args, *options, *out);
  if (discoveryScreen) return orvscreen::runDiscovery(args, *options, *out);
  if (hotelsScreen) return orvscreen::runHotelsScreen(args, *options, *out);
  if (uploaderScreen) {
    ORVProgramPlacePhotos::installPhotoLibrary(options->photos);
    return orvscreen::runUploaderScreen(args, *out);
  }
  if (placeScreen) {
    return orvtools::showPlaceScreen(*args.wholeNumber("map"), *args.wholeNumber("id"),
                                     args.value("note"), *out);
  }

  // The pool tells the search thread of the active map, as at start-up.
  auto thread = std::make_shared<ORVSearchThread>();
  thread->start();
  pool->setSearchThread(thread);
  thread->setSearchMap(true);
  auto root = orvtools::showMapScreen(thread);
  if (!root) {
    pool->setSearchThread(nullptr);
    thread->stop();
    return fail(root.error());
  }
  thread->setLocation(ORVCLLocation::sharedInstance()->currentLocation());
  const std::shared_ptr<ORVMapViewController> screen = root->screen;
  const std::shared_ptr<ui::Window> window = root->window;
  const std::shared_ptr<ORVMap> active = root->activeMap;
  ui::testing::pump();

  if (options->location) {
    ORVCLLocation::sharedInstance()->startUpdatingLocation();
    ui::testing::pumpUntil(
        [] { return ORVCLLocation::sharedInstance()->currentLocation().has_value(); }, 2.0);
  }
  if (options->location && screen->locationButton()) {
    if (auto button = screen->locationButton()->customView()) ui::testing::tap(*button);
    ui::testing::pumpUntil([&] { return !screen->locationButton()->showingActivityIndicator(); },
                           10);
  }

  if (search) {
    auto bar =
        tablet ? screen->mySearchController()->searchBar() : screen->navigationBarSearchBar();
    // The traveller taps the bar first, as on the phone.
    if (!ui::testing::tap(*bar)) return fail("the search bar cannot be tapped");
    // A traveller's pace: a keystroke, then a short pause.
    auto field = screen->mySearchController()->searchBar();
    for (std::size_t i = 0; i < search->size();) {
      std::size_t n = 1;
      while (i + n < search->size() && ((*search)[i + n] & 0xC0) == 0x80) ++n;
      if (!ui::testing::typeText(*field, search->substr(i, n))) {
        return fail("the search text cannot be typed");
      }
      i += n;
      ui::testing::pumpUntil([] { return false; }, kKeystrokeSeconds);
    }
    const auto places = [&] {
      std::vector<std::shared_ptr<ORVGenericMapObject>> found;
      for (const auto& row : screen->searchTableController()->orvTableDataSet()) {
        if (const auto* p = std::get_if<std::shared_ptr<ORVGenericMapObject>>(&row)) {
          found.push_back(*p);
        }
      }
      return found;
    };
    ui::testing::pumpUntil([&] { return !places().empty(); }, kSearchTimeoutSeconds);
    const auto found = places();
    std::printf("search \"%s\": %zu places\n", search->c_str(), found.size());
    for (std::size_t i = 0; i < found.size() && i < 5; ++i) {
      std::printf("  %s\n", found[i]->title().value_or("").c_str());
    }
    if (!found.empty()) {
      if (tablet) {
        ui::testing::selectRow(*screen->mySearchController()->searchResultsTableView(), {0, 0});
      } else if (auto item = screen->showOnMapItem();
                 item && item->customView() && item->customView()->window()) {
        ui::testing::tapBarItem(*item);
      } else {
        screen->tappedMapButtonInSearch(nullptr);
      }
    }
    ui::testing::pump();
  }

  auto mapView = screen->mapView();
  const bool drawn = ui::testing::waitForTiles(*window, kTimeoutSeconds);
  const device::Coordinate centre = mapView->centerCoordinate();
  std::printf("map %s (%lld)\n", active->name().value_or("").c_str(),
              static_cast<long long>(active->mapId()));
  std::printf("centre %.5f, %.5f, zoom %.2f, location mode %llu\n", centre.latitude,
              centre.longitude, mapView->zoom(),
              static_cast<unsigned long long>(screen->locationMode()));
  if (auto cache = ORVTileCacheThread::sharedInstance()) cache->flushPendingWork();
  const bool written = window->writeSnapshot(*out);
  pool->setSearchThread(nullptr);
  thread->stop();
  if (!written) return fail("cannot write " + *out);
  std::printf("written %s\n", out->c_str());
  return drawn ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvane-screen", [&] { return run(argc, argv); });
}
