#pragma once

#include <memory>

#include "platform/ui/SystemURLOpener.h"

class ORVAnalytics;
class ORVHubController;
class ORVHubSyncNeighbours;
class ORVOutsideEventHandlers;

// What a run of the program's screens without a desktop (orvane-screen)
// puts in the program's slots instead of what needs a desktop or a person
// in front of it. An empty member keeps the program's own.
struct ORVProgramStandIns {
  // Takes the URLs the screens open, instead of the desktop's browser and
  // mail program.
  ui::SystemURLOpener urlOpener;
};

// Where the program installs the services its screens and threads ask for.
// Start-up calls these at its steps. Main thread.
//
// Who installs each service slot, and in which phase. Each slot is written
// once, whole: "here" is the phase itself, otherwise the module function
// named, which only that phase calls. Nothing else in the program installs
// a service (tests install fakes; slots that make a default of their own
// when read are not listed).
//
// installBeforeStart (ORVProgramStartupSteps::installServices)
//   ORVMap search index factory                   ORVQuarrixIndexFactory::install
//   ORVScreenAppearanceTracking event sink        here
//   ORVDownloadController analytics               here
//   ORVWebBrowserViewController analytics         here
//   ui::setSystemURLOpener                        here (or the stand-in's)
//   ORVHelpWebBrowserViewController mail sheets   here
//   ORVGuideServices (with the sync link)         here
//   ORVMapEntryServices                           here
//   ORVWikiViewController screens                 here
//   ORVRatedPlacesScreenFactory                   here
//   ORVPlaceServices booking links                here
//   ORVGetYourGuideUtil                           here
//   ORVSearchHotelTableViewController partner     here
//   ORVGuideScreenFactory                         here
//   ORVMapViewController screens                  here
//   ORVHelpScreenFactory                          here
//   ORVOwnProfileSettingsRow                      here
//   discovery storyboards                         ORVDiscoveryStoryboards::registerStoryboards
//   ORVTableLazyLoadService download factory      here
//   ORVStoreServices                              here
//   ORVLeftSideDrawerServices                     here
//   ORVInputTextUtil alert presenter, headings    ORVUserInterfaceUtil::installShellHooks
//   the analytics facade held for later           here
// installHubStore (ORVProgramStartupSteps::createHubStore; the tools that
// open the Hub store call it too)
//   ORVHubPersistController index records,        ORVHubServices::install
//     photo index
//   ORVPlaceServices Hub database, record store,  ORVHubServices::install
//     sync policy
//   ORVMap Hub database access                    ORVHubServices::install
//   ORVPlaceServices Hub facade (place cache,     here
//     lists, ratings)
//   ORVUserDataServices place ids and lists       ORVUserDataServices::install
//   ORVPlaceServices saved-place records,         ORVUserDataServices::install
//     place caches, list service
// installWithHubStore (ORVProgramStartupSteps::createHubStore, after
// installHubStore)
//   ORVLegacyMapObjectImporter overlay            ORVLegacyImportOverlay::install
//   ORVHubAccountServices, ORVHubAlertPresenter,  orvapp::installHubAccountServices
//     ORVFacebookManager
//   the map screen's pin cache                    ORVSavedPlacesPinCache::install
//   ORVAnalytics Hub user                         here
//   ORVPlacePhotoServices                         here
//   ORVHubDiscoveryServices                       here
//   ORVPlaceServices rating service,              ORVRecommendationSingleton::install
//     ORVUserDataServices rating cache,
//     ORVMapDatabasePool ratings cache
//   ORVHubChangeSet rating sync                   here
//   ORVHubObjectController rating agreement       here
//   ORVHubObjectController abuse reporting        ORVHubAbuseReportingService::install
//   ORVHubNotificationController promotion alert  ORVHubNotificationPushController::install
//   ORVNotificationAnalytics                      here
//   ORVNotificationScreens                        here
// installHubSync (ORVProgramStartupSteps::startHubSync; uninstallHubSync
// takes it back)
//   ORVHubController shared instance,             here
//     the sync policy's sync thread
//   ORVWebBrowserViewController Hub sync,         here: the one sync link
//     ORVDownloadController Hub sync,
//     ORVPlaceServices sync requests
class ORVProgramServices {
 public:
  // What the screens and threads need before the Hub store opens:
  // analytics sinks, the system URL opener, the
  // shell's hooks, the guide's services and screens, the hotel booking
  // manager and the partners' links, the map screen's
  // toolbar screens and the discovery storyboards, the row pictures, the
  // place index factory, the mail composers and the side menu's reports. `analytics` is also the
  // facade that later gets the Hub user and its name.
  static void installBeforeStart(const std::shared_ptr<ORVAnalytics>& analytics,
                                 const ORVProgramStandIns& standIns = {});
  // The Hub store, which opens the Hub database, where the lower modules
  // ask for it, the place model's data facade whole (the place cache's
  // places and users, the lists of a place and its ratings) and the saved
  // places' records, caches and lists. Main thread, after the shell is
  // configured.
  static void installHubStore();
  // Services over the Hub store, once it is open: the data
  // facade's account services, the analytics' Hub user, the place photos,
  // the discovery tours, the rating index (before the caches load it, the first sync and the
  // active map), the sync's rating part, agreements and abuse reports, the
  // promotion alert of fetched notifications and the screens of opened
  // pushes.
  static void installWithHubStore();
  // The sync thread's neighbours, handed to it when it is made.
  static std::shared_ptr<ORVHubSyncNeighbours> syncNeighbours();
  // The process's sync thread (ORVHubController::sharedInstance and the
  // sync policy's), and everything that asks it for syncs: the guide's
  // pull-down header, the browser, the download controller, the places'
  // pushes and the account services' sync interval. Before the thread
  // starts.
  static void installHubSync(const std::shared_ptr<ORVHubController>& controller);
  // Takes back what asks the thread for syncs, before the thread stops:
  // from then on their requests do nothing. The process's sync thread is
  // taken back once it has stopped (ORVHubController::setSharedInstance).
  static void uninstallHubSync();
  // The features behind the outside events (login reply, invitation, opened
  // push, token upload, progress bar).
  static std::shared_ptr<ORVOutsideEventHandlers> outsideEventHandlers();

  // The sync thread installHubSync installed (null before and after). Any
  // thread.
  static std::shared_ptr<ORVHubController> hubController();
};
