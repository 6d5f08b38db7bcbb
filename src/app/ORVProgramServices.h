#pragma once

#include <memory>

class ORVAnalytics;
class ORVHubController;
class ORVHubSyncNeighbours;
class ORVOutsideEventHandlers;

// Where the program installs the services its screens and threads ask for.
// Start-up calls these at its steps. Main thread.
class ORVProgramServices {
 public:
  // Hooks that open nothing: analytics sinks, the system URL opener, the
  // shell's hooks, the guide's services and screens, the hotel booking
  // manager and the partners' links, the map screen's
  // toolbar screens and the discovery storyboards, the row pictures, the
  // place index factory, the mail composers and the side menu's reports. `analytics` is also the
  // facade that later gets the Hub user and its name.
  static void installBeforeStart(const std::shared_ptr<ORVAnalytics>& analytics);
  // Services over the Hub store, once it is open: the user data, the data
  // facade's account services, the analytics' Hub user, the place photos,
  // the discovery tours, the rating index (before the caches load it, the first sync and the
  // active map), the sync's rating part, agreements and abuse reports, the
  // promotion alert of fetched notifications and the screens of opened
  // pushes.
  static void installWithHubStore();
  // The sync thread's neighbours, handed to it when it is made.
  static std::shared_ptr<ORVHubSyncNeighbours> syncNeighbours();
  // Everything that asks the running sync thread for syncs: the guide's
  // pull-down header, the browser, the download controller, the places'
  // pushes and the account services' sync interval.
  static void installHubSync(const std::shared_ptr<ORVHubController>& controller);
  // Takes back what installHubSync installed, before the thread stops: from
  // then on their requests do nothing.
  static void uninstallHubSync();
  // The features behind the outside events (login reply, invitation, opened
  // push, token upload, progress bar).
  static std::shared_ptr<ORVOutsideEventHandlers> outsideEventHandlers();

  // The sync thread installHubSync installed (null before and after). Any
  // thread.
  static std::shared_ptr<ORVHubController> hubController();
};
