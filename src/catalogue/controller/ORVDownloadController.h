#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/download/ORVDownloadServiceProgressDelegate.h"
#include "catalogue/download/ORVDownloadWikipediaServiceDelegate.h"
#include "catalogue/install/ORVDownloadMapServiceDelegate.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"

namespace base {
class SerialQueue;
}
namespace net {
class HttpClient;
}
namespace ui {
class Label;
class ProgressView;
class View;
}  // namespace ui
class ORVDownloadAnalytics;
class ORVDownloadControllerDelegate;
class ORVDownloadHubSync;
class ORVDownloadMapService;
class ORVDownloadWikipediaService;
class ORVMap;
class ORVUIActivityIndicatorView;

// The user-facing side of every download: it asks the questions, checks the
// free space, shows the progress alert, drives the map download service and
// then the article download service, runs single and bulk map updates,
// refreshes the downloadable-maps catalogue, and tells the screen that owns
// it how things ended (ORVDownloadControllerDelegate).
//
// Alerts and action sheets, told apart by their tag:
//   23  progress of a map download ("Downloading %@ map"), "Cancel download"
//   24  progress of an article download ("Downloading Articles for %@")
//   21  "You already downloaded this Guide. Do you want to download again and update?"
//   20  "Update all %i outdated Guides (requires Internet)?"
//   26  "Update the list of available maps now (requires Internet)?"
//   29  "Finished downloading %@ Guide successfully!" / "Download another Guide?"
// and message alerts with a single "Ok". Progress alerts carry the
// accessibility label "mapdownloadprogressalert", alert 29
// "continuemapsdownloadalert".
//
// A map that is installed is downloaded again through a record of its own,
// so that the installed record (the one the pool and the screens hold) stays
// as it is until the new installation replaces it.
//
// A screen creates one with create() and keeps it. Must be held by
// std::shared_ptr. Main thread, but downloadMapsListFile(). The map and
// article downloads start, and the catalogue is read, on the controller's
// own thread; destroying the controller waits for what that thread is doing.
class ORVDownloadController : public ORVDownloadMapServiceDelegate,
                              public ORVDownloadWikipediaServiceDelegate,
                              public ORVDownloadServiceProgressDelegate,
                              public ui::AlertViewDelegate,
                              public ui::ActionSheetDelegate,
                              public std::enable_shared_from_this<ORVDownloadController> {
 private:
  struct Token {};

 public:
  static constexpr int kMapProgressAlertTag = 23;
  static constexpr int kArticleProgressAlertTag = 24;
  static constexpr int kUpdateQuestionTag = 21;
  static constexpr int kBulkUpdateQuestionTag = 20;
  static constexpr int kMapsListQuestionTag = 26;
  static constexpr int kContinueQuestionTag = 29;
  static constexpr const char* kProgressAlertAccessibilityLabel = "mapdownloadprogressalert";
  static constexpr const char* kContinueAlertAccessibilityLabel = "continuemapsdownloadalert";
  // Shown (with the map's name) when an installation could not drop the old
  // version's tiles from the tile cache.
  static constexpr const char* kStaleTilesMessage =
      "%@ was installed, but its old map tiles could not be deleted. Orvane draws the map anew "
      "and empties its tile cache at the next start.";
  // The index of bulkMapsDownloadListCurrentIdx() while no bulk update runs.
  static constexpr std::int64_t kNoBulkIndex = std::numeric_limits<std::int64_t>::max();

  // `view` is where the action sheets appear (nothing when none will be
  // needed); `client` nothing: the process's shared HTTP client.
  static std::shared_ptr<ORVDownloadController> create(
      std::shared_ptr<ui::View> view, std::shared_ptr<net::HttpClient> client = nullptr);
  ORVDownloadController(Token, std::shared_ptr<ui::View> view,
                        std::shared_ptr<net::HttpClient> client);
  ~ORVDownloadController() override;
  ORVDownloadController(const ORVDownloadController&) = delete;
  ORVDownloadController& operator=(const ORVDownloadController&) = delete;

  // --- Requests of the owning screen -------------------------------------------

  // Downloads the map, or updates it when it is installed (asking first when
  // `withUserAlerts`). The map's article flag tells whether its articles are
  // wanted too. Needs 3 x (map size + wanted article size) megabytes free.
  void startMapsDownloadDialogueWithUserAlerts(const std::shared_ptr<ORVMap>& map,
                                               bool withUserAlerts);
  // Asks to update all the maps, then updates them one by one; an empty
  // list does nothing.
  void updateMaps(const std::vector<std::shared_ptr<ORVMap>>& maps);
  // Asks whether to refresh the catalogue, and does so.
  void startMapsListDownloadDialogueWithActionSheet();
  // Downloads the articles of an installed map.
  void startWikipediaDownloadForMap(const std::shared_ptr<ORVMap>& map);

  std::shared_ptr<ORVDownloadControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ORVDownloadControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  const std::shared_ptr<ui::View>& view() const { return view_; }
  void setView(std::shared_ptr<ui::View> view) { view_ = std::move(view); }
  // Set by the owner: the next finished map download ends without the
  // "Download another Guide?" question.
  bool abortBeforeContinueMapDownloadDialog() const {
    return abortBeforeContinueMapDownloadDialog_;
  }
  void setAbortBeforeContinueMapDownloadDialog(bool abort) {
    abortBeforeContinueMapDownloadDialog_ = abort;
  }

  // Downloads and installs the catalogue (ORVMapsListFileDownload); blocks;
  // any thread.
  static bool downloadMapsListFile(const std::shared_ptr<net::HttpClient>& client = nullptr);

  // --- The services' reports ---------------------------------------------------

  void mapDownloadFailed(const std::string& message) override;
  void mapDownloadSuccessful() override;
  void wikipediaDownloadFailed(const std::string& message) override;
  void wikipediaDownloadSuccessful() override;
  void setDownloadProgress(float progress) override;
  void setDownloadProgressText(const std::string& text) override;

  // --- Answers to the alerts and action sheets ----------------------------------

  void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;
  void actionSheetDidDismissWithButtonIndex(ui::ActionSheet& sheet, int buttonIndex) override;

  // --- State ----------------------------------------------------------------------

  // The map of the current download or question; nothing when idle.
  const std::shared_ptr<ORVMap>& downloadMap() const { return downloadMap_; }
  const std::shared_ptr<ui::AlertView>& progressAlert() const { return progressAlert_; }
  const std::shared_ptr<ui::ProgressView>& progressView() const { return progressView_; }
  const std::shared_ptr<ui::Label>& progressLabel() const { return progressLabel_; }
  bool doingMapAndWikipediaDownload() const { return doingMapAndWikipediaDownload_; }
  const std::optional<std::vector<std::shared_ptr<ORVMap>>>& bulkMapsDownloadList() const {
    return bulkMapsDownloadList_;
  }
  std::int64_t bulkMapsDownloadListCurrentIdx() const { return bulkMapsDownloadListCurrentIdx_; }
  const std::shared_ptr<ORVUIActivityIndicatorView>& activityIndicatorView() const {
    return activityIndicatorView_;
  }
  // The services, made on first use.
  std::shared_ptr<ORVDownloadMapService> dlMapService();
  std::shared_ptr<ORVDownloadWikipediaService> dlWikiService();

  // --- Free space -------------------------------------------------------------------

  // Whether `freeBytes` are enough for a download of `megabytes`: 3 x
  // megabytes x 1024 x 1024 (the product with 1024 x 1024 in single
  // precision) may not exceed them.
  static bool isEnoughFreeSpace(float megabytes, std::uint64_t freeBytes);
  // Free bytes of the storage directory's file system as the check sees them
  // (nothing: read the file system again).
  static void setFreeDiskSpaceForTesting(std::optional<std::uint64_t> bytes);

  // --- Neighbouring services (installed at start-up; each may be absent) ------------

  static void setHubSync(std::shared_ptr<ORVDownloadHubSync> hubSync);
  static void setAnalytics(std::shared_ptr<ORVDownloadAnalytics> analytics);

 private:
  void startDownloadAnalytics(const std::shared_ptr<ORVMap>& map, bool analytics);
  void startUpdate();
  bool checkIfMapWasDownloadedInBulk(const std::shared_ptr<ORVMap>& map) const;
  void bulkDownloadHandler();
  void showContinueMapDownloadDialogIfRequired();
  // The analytics event, then the articles or the question for another map.
  void continueAfterMapDownload();
  void createProgressionAlertWithMessageTag(const std::string& title, int tag);
  void createDownloadErrorAlertWithMessage(const std::string& message);
  void createQuestionAlertWithMessageAndTagAndAccessibilityText(const std::string& message, int tag,
                                                                const std::string& label);
  void createDownloadUpdateQuestionActionSheetWithMessage(const std::string& message, int tag);
  void createDownloadListQuestionActionSheetWithMessage(const std::string& message);
  void backgroundMapsListDownload();
  void finishedBackgroundMapsListDownload(bool downloaded);

  // The progress alert leaves the screen (its delegate cleared) and is forgotten.
  void dismissProgressAlert();
  void endBulkUpdate();
  void cancelDownload(int tag);
  // Runs on the controller's own thread.
  void runInBackground(std::function<void()> work);

  std::shared_ptr<ui::View> view_;
  std::weak_ptr<ORVDownloadControllerDelegate> delegate_;
  std::shared_ptr<ORVMap> downloadMap_;
  std::shared_ptr<ui::AlertView> progressAlert_;
  std::shared_ptr<ui::ProgressView> progressView_;
  std::shared_ptr<ui::Label> progressLabel_;
  std::shared_ptr<ORVDownloadMapService> dlMapService_;
  std::shared_ptr<ORVDownloadWikipediaService> dlWikiService_;
  bool doingMapAndWikipediaDownload_ = false;
  bool abortBeforeContinueMapDownloadDialog_ = false;
  std::optional<std::vector<std::shared_ptr<ORVMap>>> bulkMapsDownloadList_;
  std::int64_t bulkMapsDownloadListCurrentIdx_ = kNoBulkIndex;
  std::shared_ptr<ORVUIActivityIndicatorView> activityIndicatorView_;

  const std::shared_ptr<net::HttpClient> client_;
  std::unique_ptr<base::SerialQueue> worker_;
};
