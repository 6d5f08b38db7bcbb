#pragma once

#include <memory>

class ORVAnalytics;
class ORVHubController;
class ORVHubSyncNeighbours;
class ORVOutsideEventHandlers;

// Where the program installs the services its screens and threads ask for.
// Start-up calls these at its steps; a feature built later installs its
// service here. Main thread.
class ORVProgramServices {
 public:
  // Hooks that open nothing: analytics sinks, the system URL opener, the
  // shell's hooks, the guide's services, the place index factory.
  static void installBeforeStart(const std::shared_ptr<ORVAnalytics>& analytics);
  // Services over the Hub store, once it is open.
  static void installWithHubStore();
  // The sync thread's neighbours, handed to it when it is made.
  static std::shared_ptr<ORVHubSyncNeighbours> syncNeighbours();
  // Everything that asks the running sync thread for syncs.
  static void installHubSync(const std::shared_ptr<ORVHubController>& controller);
  // Takes back what installHubSync installed, before the thread stops.
  static void uninstallHubSync();
  // The features behind the outside events (login reply, invitation, opened
  // push, token upload, progress bar).
  static std::shared_ptr<ORVOutsideEventHandlers> outsideEventHandlers();
};
