#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/AlertView.h"
#include "shell/ui/ORVUITableViewController.h"

namespace ui {
class Label;
class SegmentedControl;
class Switch;
class TableViewCell;
class View;
}  // namespace ui
class ORVUIActivityIndicatorView;

// "Settings" (the settings detail): the Hub switch with its sync policy, the
// entry to the notification settings, locating the user at start, usage
// tracking and the distance units. Each change is written to the user
// defaults at once and applied; nothing is saved on leaving.
//
// The Hub's network-bound work (the manual sync after switching the Hub on,
// the push device's unregistration and the account's deletion after
// switching it off) runs on a worker behind the progress overlay and goes on
// on the main run loop; the screen's own state is the main thread's only.
// The overview pushes it (create()). Main thread.
class ORVChangeSettingsViewController : public ORVUITableViewController,
                                        public ui::AlertViewDelegate {
 public:
  static constexpr const char* kNibName = "ORVChangeSettingsViewController";
  static constexpr const char* kScreenName = "Change Settings";
  static constexpr const char* kPageView = "/settings/changesettings";
  // User defaults written here (the Hub's two are the sync policy's).
  static constexpr const char* kUsageTrackingKey = "usagetrnew";
  static constexpr const char* kLocationAtStartKey = "searchlocationatstartkey";
  static constexpr const char* kShowMilesKey = "showmileskey";
  static constexpr const char* kDistanceUnitsChanged = "distanceUnitsChanged";
  // The alerts of switching the Hub off.
  static constexpr int kDeactivateAlertTag = 1;
  static constexpr int kDeleteCopyAlertTag = 2;
  static constexpr double kHeaderHeight = 140;
  static constexpr double kTableFooterHeight = 140;

  // What the screen asks of the Hub that waits for the network; the screen
  // calls it on its worker. Tests replace it.
  class HubWork {
   public:
    virtual ~HubWork() = default;
    // A whole manual sync (push and pull); returns when it is done. Nothing
    // without a sync engine.
    virtual void manualSyncWithHub();
    // Asks the Hub to stop sending pushes to the stored device token;
    // nothing without one.
    virtual void removeDevice();
    // Deletes the active user's account on the Hub: true when the Hub
    // confirmed.
    virtual bool deleteActiveUser();
  };

  static std::shared_ptr<ORVChangeSettingsViewController> create();
  ORVChangeSettingsViewController();
  ~ORVChangeSettingsViewController() override;

  void setHubWork(std::shared_ptr<HubWork> work) { hubWork_ = std::move(work); }

  void viewDidLoad() override;
  void viewDidUnload() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;
  std::optional<std::string> orv_nameForScreenTracking() const override;

  int numberOfSectionsInTableView(ui::TableView& tableView) override;
  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForFooterInSection(ui::TableView& tableView,
                                                          int section) override;
  std::shared_ptr<ui::View> tableViewViewForFooterInSection(ui::TableView& tableView,
                                                            int section) override;
  void tableViewWillDisplayCellForRowAtIndexPath(ui::TableView& tableView, ui::TableViewCell& cell,
                                                 const ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                        const ui::IndexPath& indexPath) override;

  void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

  // The controls' actions.
  void usageTrackingValueChanged(ui::Object* sender);
  void locationAtStartValueChanged(ui::Object* sender);
  void hubActivatedValueChanged(ui::Object* sender);
  void distanceUnitsChanged(ui::Object* sender);
  void syncPolicyValueChanged(ui::Object* sender);

  // The segment of a stored sync policy: 256 -> 0, 16 -> 1, 1 -> 2, any
  // other -> none (-1).
  static int segmentForSyncMethod(std::int32_t method);

  // Section indexes (-1: absent) and count, as setupSections() left them.
  int notificationSection() const { return notificationSection_; }
  int hubActivatedSection() const { return hubActivatedSection_; }
  int locationAtStartSection() const { return locationAtStartSection_; }
  int userTrackingSection() const { return userTrackingSection_; }
  int numberOfSections() const { return numberOfSections_; }

  // Outlets of the layout.
  struct Outlets {
    std::shared_ptr<ui::TableViewCell> usageTrackingCell;
    std::shared_ptr<ui::TableViewCell> locationAtStartCell;
    std::shared_ptr<ui::TableViewCell> hubActivatedCell;
    std::shared_ptr<ui::Label> usageTrackingCellLabel;
    std::shared_ptr<ui::Label> locationAtStartCellLabel;
    std::shared_ptr<ui::Label> hubActivatedCellLabel;
    std::shared_ptr<ui::Switch> usageTracking;
    std::shared_ptr<ui::Switch> locationAtStart;
    std::shared_ptr<ui::Switch> hubActivated;
    std::shared_ptr<ui::View> hubSyncPolicyView;
  };
  void setOutlets(Outlets outlets) { outlets_ = std::move(outlets); }
  const Outlets& outlets() const { return outlets_; }
  // Built in code with the table header; null while the Hub is disabled.
  const std::shared_ptr<ui::SegmentedControl>& hubSyncPolicySegmentedControl() const {
    return hubSyncPolicySegmentedControl_;
  }
  // The distance units' control of the table footer.
  const std::shared_ptr<ui::SegmentedControl>& distanceUnitsSegmentedControl() const {
    return distanceUnitsSegmentedControl_;
  }
  // Whether Hub work runs on the worker (the overlay is up meanwhile).
  bool hubWorkRunning() const;

 private:
  void setupSections();
  // The sync-policy header while the Hub is enabled, else none.
  void setupTableHeader();
  void setupTableFooter();
  void reloadSections();
  void deactivateHub(bool deleteAccount);
  void deleteActiveUser();
  void removeOwnProfileFromStack();
  // Runs `work` on the worker behind the overlay, then `then` on the main
  // run loop while the screen still exists.
  void runHubWork(std::function<bool(HubWork&)> work,
                  std::function<void(ORVChangeSettingsViewController&, bool)> then);
  void showOverlay();
  void hideOverlay();
  static void trackPageView(const std::string& path);

  Outlets outlets_;
  std::shared_ptr<ui::SegmentedControl> hubSyncPolicySegmentedControl_;
  std::shared_ptr<ui::SegmentedControl> distanceUnitsSegmentedControl_;
  std::shared_ptr<HubWork> hubWork_;
  std::shared_ptr<ORVUIActivityIndicatorView> overlay_;
  struct Worker;
  std::unique_ptr<Worker> worker_;
  int notificationSection_ = -1;
  int hubActivatedSection_ = 0;
  int locationAtStartSection_ = 1;
  int userTrackingSection_ = 2;
  int numberOfSections_ = 3;
};
