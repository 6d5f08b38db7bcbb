#pragma once

#include <cstdint>
#include <memory>

#include "catalogue/controller/ORVDownloadHubSync.h"
#include "guide/ORVHubSyncController.h"
#include "places/ORVHubSyncRequests.h"
#include "platform/base/Mutex.h"
#include "shell/ui/ORVWebBrowserViewController.h"

class ORVHubController;

// What the screens, the download controller and the places model ask of
// the running Hub sync thread: the guide's pull-down header, the browser's
// sync when it closes, the download controller's syncs and the places'
// pushes. Each request goes to the controller connected; once disconnected
// (before the thread stops) requests do nothing and the states answer
// false, so that no screen calls a stopped thread. Any thread.
class ORVProgramHubSync final : public ORVHubSyncController,
                                public ORVWebBrowserHubSync,
                                public ORVDownloadHubSync,
                                public ORVHubSyncRequests {
 public:
  void connect(std::shared_ptr<ORVHubController> controller);
  void disconnect();
  // The controller connected, or null.
  std::shared_ptr<ORVHubController> controller() const;

  bool syncIsRunning() override;
  bool majorSyncIsRunning() override;
  void manualAsyncWithHubImmediate() override;
  bool syncAllowed() override;
  void manualAsyncWithHub() override;
  void forcedAsyncPushToHub() override;

 private:
  mutable base::Mutex controllerMutex_;
  std::shared_ptr<ORVHubController> controller_ ORV_GUARDED_BY(controllerMutex_);
};
