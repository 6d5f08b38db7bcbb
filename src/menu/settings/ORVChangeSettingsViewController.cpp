/*
 * Runs the settings detail: switches for usage tracking, location at start and the Hub, a
 * sync-policy control in the table header and a distance-unit control in the table footer. Local
 * settings are written to the user defaults or the sync policy controller as soon as a control
 * changes. The Hub's state decides the section numbers and whether the header exists, so a change
 * of it must be followed by reloadSections. Hub calls that need the network go through runHubWork,
 * which holds touches with an overlay, runs the work on a worker and then continues on the screen
 * if it still exists. Switching the Hub off first passes through one or two alerts, told apart by
 * their tags.
 */
#include "menu/settings/ORVChangeSettingsViewController.h"

#include <utility>
#include <vector>

#include "accounts/own/ORVOwnUserProfileTableViewController.h"
#include "accounts/screens/ORVAccountScreenSupport.h"
#include "hub/ORVHubDeviceToken.h"
#include "hub/ORVHubNotificationController.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "hub/sync/ORVHubController.h"
#include "menu/analytics/ORVAnalytics.h"
#include "menu/settings/ORVChangeSettingsLayouts.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Action.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"
#include "social/notifications/ORVNotificationSettingsTableViewController.h"

namespace {

constexpr const char* kChangeSettingsLog = "settings";

// Section footers: label and footer heights.
constexpr double kFooterLabelHeight = 60;
// The usage text gets a taller label, 80 in a footer of 90; the other sections use 60 in 60. A
// label height must not outgrow its footer height.
constexpr double kUsageFooterLabelHeight = 80;
constexpr double kFooterHeight = 60;
constexpr double kUsageFooterHeight = 90;

std::string trSettings(const std::string& key) {
  return ORVLocalization::localizedString(key);
}

// The one style of the screen's descriptions (section footers, header, table
// footer).
std::shared_ptr<ui::Label> descriptionLabel(const ui::Rect& frame, const std::string& key) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setText(trSettings(key));
  // The 1.0 matters: 1 / 3 in integers would be 0, which is black instead of dark grey.
  label->setTextColor(ui::Color::white(1.0 / 3));
  label->setBackgroundColor(ui::Color::clear());
  label->setNumberOfLines(3);
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setShadowColor(std::nullopt);
  label->setFont(ui::Font::system(16));
  label->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  return label;
}

}  // namespace

// --- The Hub's network-bound work -------------------------------------------------------------

void ORVChangeSettingsViewController::HubWork::manualSyncWithHub() {
  // Without a controller the sync is skipped silently.
  if (auto controller = ORVHubController::sharedInstance()) controller->manualSyncWithHub();
}

void ORVChangeSettingsViewController::HubWork::removeDevice() {
  // Uses the stored device token. A failed answer is logged and nothing more, so switching the Hub
  // off goes on regardless; a null answer is not even logged.
  const auto answer = ORVHubNotificationController::removeDevice(ORVHubDeviceToken::stored());
  if (answer && !answer->success()) {
    base::logWarning(kChangeSettingsLog)
        << "the push device was not unregistered: " << answer->description();
  }
}

bool ORVChangeSettingsViewController::HubWork::deleteActiveUser() {
  return ORVHubObjectController::sharedInstance()->deleteActiveUser();
}

// The screen holds this type by unique_ptr, so its destructor has to be defined below this point,
// where the type is complete.
struct ORVChangeSettingsViewController::Worker {
  accountscreens::Worker thread;
};

// --- Making and showing ---------------------------------------------------------------------

std::shared_ptr<ORVChangeSettingsViewController> ORVChangeSettingsViewController::create() {
  return std::make_shared<ORVChangeSettingsViewController>();
}

ORVChangeSettingsViewController::ORVChangeSettingsViewController()
    : ORVUITableViewController(ui::TableViewStyle::Grouped, kNibName),
      hubWork_(std::make_shared<HubWork>()),
      worker_(std::make_unique<Worker>()) {
  // Runs after the base constructor, which was given the nib's name, and before the view is loaded
  // from that layout.
  ORVChangeSettingsLayouts::registerLayoutsOnce();
}

// Work still running when the screen goes ends on its own and then lets the
// windows take touches again (runHubWork).
ORVChangeSettingsViewController::~ORVChangeSettingsViewController() = default;

void ORVChangeSettingsViewController::viewDidLoad() {
  ORVUITableViewController::viewDidLoad();
  setTitle(trSettings("Settings"));
  const auto& defaults = base::UserDefaults::standard();
  // Each outlet is tested before use, so a layout that lacks one leaves that control out instead
  // of crashing.
  const Outlets& o = outlets_;
  if (o.usageTrackingCellLabel)
    o.usageTrackingCellLabel->setText(trSettings("usage_tracking_text"));
  if (o.locationAtStartCellLabel) {
    o.locationAtStartCellLabel->setText(trSettings("locat_at_start_text"));
  }
  if (o.hubActivatedCellLabel) o.hubActivatedCellLabel->setText(trSettings("orvane_hub_text"));
  if (o.usageTracking) o.usageTracking->setOn(defaults.boolForKey(kUsageTrackingKey));
  if (o.locationAtStart) o.locationAtStart->setOn(defaults.boolForKey(kLocationAtStartKey));
  // The Hub's state comes from the sync policy controller and not from a defaults key of this
  // screen, as setupSections and setupTableHeader read it from there too.
  if (o.hubActivated) {
    o.hubActivated->setOn(ORVHubSyncPolicyController::sharedInstance()->hubEnabled());
  }
  setupSections();
}

void ORVChangeSettingsViewController::viewDidUnload() {
  ORVUITableViewController::viewDidUnload();
  // Drops the screen's references to the views. The handlers below therefore have to cope with
  // null outlets. The overlay is kept for work that may still be running.
  outlets_ = {};
  hubSyncPolicySegmentedControl_.reset();
  distanceUnitsSegmentedControl_.reset();
}

void ORVChangeSettingsViewController::viewWillAppear(bool animated) {
  ORVUITableViewController::viewWillAppear(animated);
  // Header and footer are made anew at each appearance, so they show the present sync method,
  // distance unit and table width even if these changed while another screen was in front.
  setupTableHeader();
  setupTableFooter();
}

void ORVChangeSettingsViewController::viewDidAppear(bool animated) {
  ORVUITableViewController::viewDidAppear(animated);
  trackPageView(kPageView);
}

// The same rule as in shouldAutorotateToInterfaceOrientation: every orientation on a pad, portrait
// elsewhere. Change the two together.
unsigned ORVChangeSettingsViewController::supportedInterfaceOrientations() const {
  return ui::isPad() ? ui::kInterfaceOrientationMaskAll : ui::kInterfaceOrientationMaskPortrait;
}

bool ORVChangeSettingsViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) const {
  return ui::isPad() || orientation == ui::InterfaceOrientation::Portrait;
}

std::optional<std::string> ORVChangeSettingsViewController::orv_nameForScreenTracking() const {
  return std::string(kScreenName);
}

// The inverse of the kPolicies table in syncPolicyValueChanged: manual is 0, Wi-Fi 1, always 2.
// Both must match the order of the titles in setupTableHeader. An unknown stored method selects no
// segment.
int ORVChangeSettingsViewController::segmentForSyncMethod(std::int32_t method) {
  switch (method) {
    case ORVHubSyncPolicyController::kSyncMethodManualOnly:
      return 0;
    case ORVHubSyncPolicyController::kSyncMethodWifiOnly:
      return 1;
    case ORVHubSyncPolicyController::kSyncMethodAlways:
      return 2;
    default:
      return ui::SegmentedControl::kNoSegment;
  }
}

// Numbers the sections for the present Hub state. With the Hub on, the notifications row comes
// first and location at start is section 2; with it off, that row is gone and location at start
// moves up to 1. The table methods compare against these fields, so they must be set before the
// table reloads.
void ORVChangeSettingsViewController::setupSections() {
  if (ORVHubSyncPolicyController::sharedInstance()->hubEnabled()) {
    notificationSection_ = 0;
    hubActivatedSection_ = 1;
    locationAtStartSection_ = 2;
    userTrackingSection_ = 3;
    numberOfSections_ = 4;
  } else {
    // No real section has the number -1, so the comparisons with notificationSection_ simply fail
    // while the Hub is off.
    notificationSection_ = -1;
    hubActivatedSection_ = 0;
    locationAtStartSection_ = 1;
    userTrackingSection_ = 2;
    numberOfSections_ = 3;
  }
}

void ORVChangeSettingsViewController::setupTableHeader() {
  auto table = tableView();
  if (!table) return;
  // With the Hub off there is no policy to choose: the control is released and the header taken
  // away.
  if (!ORVHubSyncPolicyController::sharedInstance()->hubEnabled()) {
    hubSyncPolicySegmentedControl_.reset();
    table->setTableHeaderView(nullptr);
    return;
  }
  const double width = table->bounds().width;
  // The view from the layout is used again on each call; a fresh one stands in when the outlet is
  // empty.
  auto header = outlets_.hubSyncPolicyView;
  if (!header) header = std::make_shared<ui::View>();
  // A copy of the list, because removing a subview changes the header's own list during the loop.
  // Without the removal, a second call would stack a new control and label on the old ones.
  const auto previous = header->subviews();
  for (const auto& subview : previous) subview->removeFromSuperview();
  header->setFrame({0, 0, width, kHeaderHeight});

  hubSyncPolicySegmentedControl_ = std::make_shared<ui::SegmentedControl>(std::vector<std::string>{
      trSettings("hub_sync_policy_manual_text"), trSettings("hub_sync_policy_wifi_text"),
      trSettings("hub_sync_policy_always_text")});
  hubSyncPolicySegmentedControl_->setFrame({10, 18, width - 20, 34});
  hubSyncPolicySegmentedControl_->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  // The selection is set before the action is attached, so filling in the stored method cannot run
  // syncPolicyValueChanged.
  hubSyncPolicySegmentedControl_->setSelectedSegmentIndex(
      segmentForSyncMethod(ORVHubSyncPolicyController::sharedInstance()->syncMethod()));
  hubSyncPolicySegmentedControl_->addTargetActionForControlEvents(
      ui::makeAction(self<ORVChangeSettingsViewController>(),
                     &ORVChangeSettingsViewController::syncPolicyValueChanged,
                     "syncPolicyValueChanged:"),
      ui::kControlEventValueChanged);
  header->addSubview(hubSyncPolicySegmentedControl_);
  header->addSubview(descriptionLabel({5, 50, width - 10, 85}, "hub_sync_policy_setting_text"));
  table->setTableHeaderView(header);
}

void ORVChangeSettingsViewController::setupTableFooter() {
  auto table = tableView();
  if (!table) return;
  const double width = table->bounds().width;
  auto footer = std::make_shared<ui::View>(ui::Rect(0, 0, width, kTableFooterHeight));
  footer->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  distanceUnitsSegmentedControl_ =
      std::make_shared<ui::SegmentedControl>(std::vector<std::string>{"m/km", "ft/mi"});
  distanceUnitsSegmentedControl_->setFrame({10, 0, width - 20, 34});
  distanceUnitsSegmentedControl_->setAccessibilityIdentifier("settings.distanceUnits");
  distanceUnitsSegmentedControl_->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  // Segment 1 is "ft/mi" and segment 0 "m/km"; distanceUnitsChanged uses the same numbering when
  // it stores the choice.
  distanceUnitsSegmentedControl_->setSelectedSegmentIndex(
      base::UserDefaults::standard().boolForKey(kShowMilesKey) ? 1 : 0);
  distanceUnitsSegmentedControl_->addTargetActionForControlEvents(
      ui::makeAction(self<ORVChangeSettingsViewController>(),
                     &ORVChangeSettingsViewController::distanceUnitsChanged,
                     "distanceUnitsChanged:"),
      ui::kControlEventValueChanged);
  footer->addSubview(distanceUnitsSegmentedControl_);
  footer->addSubview(descriptionLabel({0, 30, width, 60}, "Set distance units."));
  table->setTableFooterView(footer);
}

// Brings header, section numbers and rows in line with the Hub's state. Call it after
// setHubEnabled, since the first two steps read that state, and keep reloadData last, since the
// table then asks for the new numbers.
void ORVChangeSettingsViewController::reloadSections() {
  setupTableHeader();
  setupSections();
  if (auto table = tableView()) table->reloadData();
}

// --- Table ------------------------------------------------------------------------------------

int ORVChangeSettingsViewController::numberOfSectionsInTableView(ui::TableView&) {
  return numberOfSections_;
}

int ORVChangeSettingsViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
  // Each section has exactly one row. With the Hub off, section 3 is out of range and gets 0.
  return section >= 0 && section < numberOfSections_ ? 1 : 0;
}

std::shared_ptr<ui::TableViewCell> ORVChangeSettingsViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  const int section = indexPath.section;
  if (section == notificationSection_) {
    static constexpr const char* kNotificationCellId = "notificationCell";
    // The notifications cell is made here and reused by its identifier; the other rows are the
    // fixed cells from the layout, which keep their switches and the switches' state.
    auto cell = tableView.dequeueReusableCellWithIdentifier(kNotificationCellId);
    if (!cell) {
      cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle,
                                                 kNotificationCellId);
    }
    cell->textLabel()->setText(trSettings("Notifications"));
    cell->textLabel()->setFont(ui::Font(gfx::UIFont::Face::Bold, 17, "Helvetica"));
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    return cell;
  }
  std::shared_ptr<ui::TableViewCell> cell;
  if (section == hubActivatedSection_) {
    cell = outlets_.hubActivatedCell;
  } else if (section == locationAtStartSection_) {
    cell = outlets_.locationAtStartCell;
  } else if (section == userTrackingSection_) {
    cell = outlets_.usageTrackingCell;
  }
  // The table needs a cell in any case, so an unloaded outlet or an unknown section gives an empty
  // one.
  return cell ? cell : std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
}

std::optional<double> ORVChangeSettingsViewController::tableViewHeightForFooterInSection(
    ui::TableView&, int section) {
  // These heights have to agree with the footer views built in tableViewViewForFooterInSection,
  // which picks the same constants by the same sections.
  if (section == userTrackingSection_) return kUsageFooterHeight;
  if (section == notificationSection_ || section == hubActivatedSection_ ||
      section == locationAtStartSection_) {
    return kFooterHeight;
  }
  return 0.0;
}

std::shared_ptr<ui::View> ORVChangeSettingsViewController::tableViewViewForFooterInSection(
    ui::TableView& tableView, int section) {
  const char* key = nullptr;
  double labelHeight = kFooterLabelHeight;
  if (section == notificationSection_) {
    key = "Manage push and email notification settings for this app.";
  } else if (section == hubActivatedSection_) {
    key = "orvane_hub_settting_text";
  } else if (section == locationAtStartSection_) {
    key = "location_at_start_setting_text";
  } else if (section == userTrackingSection_) {
    key = "usage_tracking_setting_text";
    labelHeight = kUsageFooterLabelHeight;
  }
  // A section without a description gets no view, matching the height of 0 given above.
  if (!key) return nullptr;
  const double width = tableView.bounds().width;
  const double footerHeight = section == userTrackingSection_ ? kUsageFooterHeight : kFooterHeight;
  auto footer = std::make_shared<ui::View>(ui::Rect(0, 0, width, footerHeight));
  footer->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  footer->addSubview(descriptionLabel({0, 0, width, labelHeight}, key));
  return footer;
}

void ORVChangeSettingsViewController::tableViewWillDisplayCellForRowAtIndexPath(
    ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath&) {
  cell.setBackgroundColor(ui::Color::white(1));
}

void ORVChangeSettingsViewController::tableViewDidSelectRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPathAnimated(indexPath, true);
  // The Hub's state is asked again because the section numbers can lag behind it: deactivateHub
  // switches the Hub off at once, but reloadSections runs only when the device removal has ended.
  if (indexPath.section != notificationSection_ ||
      !ORVHubSyncPolicyController::sharedInstance()->hubEnabled()) {
    return;
  }
  if (auto* nav = navigationController()) {
    nav->pushViewControllerAnimated(ORVNotificationSettingsTableViewController::create(), true);
  }
}

// --- Actions ----------------------------------------------------------------------------------

void ORVChangeSettingsViewController::usageTrackingValueChanged(ui::Object* sender) {
  auto* control = dynamic_cast<ui::Switch*>(sender);
  if (!control) return;
  base::UserDefaults::standard().setBool(kUsageTrackingKey, control->isOn());
  // Switching off stops the running analytics at once; switching on just stores the choice here.
  if (!control->isOn()) ORVAnalytics::sharedInstance()->stopTracking();
}

void ORVChangeSettingsViewController::locationAtStartValueChanged(ui::Object* sender) {
  auto* control = dynamic_cast<ui::Switch*>(sender);
  // A null sender ends here too, which syncPolicyValueChanged relies on when the switch's outlet
  // is empty.
  if (!control) return;
  base::UserDefaults::standard().setBool(kLocationAtStartKey, control->isOn());
  // The choice takes effect at once as well as at the next start.
  if (control->isOn()) {
    ORVCLLocation::sharedInstance()->startUpdatingLocation();
  } else {
    ORVCLLocation::sharedInstance()->stopUpdatingLocation();
  }
}

void ORVChangeSettingsViewController::distanceUnitsChanged(ui::Object* sender) {
  auto* control = dynamic_cast<ui::SegmentedControl*>(sender);
  if (!control) return;
  // Stored first, so that observers that read it at once see the new unit.
  base::UserDefaults::standard().setBool(kShowMilesKey, control->selectedSegmentIndex() == 1);
  base::NotificationCenter::defaultCenter().post(kDistanceUnitsChanged);
}

void ORVChangeSettingsViewController::syncPolicyValueChanged(ui::Object* sender) {
  auto* control = dynamic_cast<ui::SegmentedControl*>(sender);
  if (!control) return;
  struct Policy {
    std::int32_t method;
    const char* pageView;
    bool locationAtStart;
  };
  // Indexed by segment, so the order of the rows is the order of the titles in the header. The
  // last field is the location-at-start setting that goes with the policy: on for "always", off
  // for the other two.
  static constexpr Policy kPolicies[] = {
      {ORVHubSyncPolicyController::kSyncMethodManualOnly,
       "/settings/changesettings/syncpolicymanual", false},
      {ORVHubSyncPolicyController::kSyncMethodWifiOnly, "/settings/changesettings/syncpolicywifi",
       false},
      {ORVHubSyncPolicyController::kSyncMethodAlways, "/settings/changesettings/syncpolicyalways",
       true},
  };
  const int segment = control->selectedSegmentIndex();
  // Guards the table access: an index outside 0 to 2, such as that of no selection, changes no
  // policy and tracks nothing.
  if (segment >= 0 && segment < static_cast<int>(std::size(kPolicies))) {
    const Policy& policy = kPolicies[segment];
    ORVHubSyncPolicyController::sharedInstance()->setSyncMethod(policy.method);
    trackPageView(policy.pageView);
    if (outlets_.locationAtStart) {
      outlets_.locationAtStart->setOnAnimated(policy.locationAtStart, true);
    }
  }
  // The switch was set from code, so its handler is called directly to store the value and to
  // start or stop the location updates. Choosing Wi-Fi, for example, turns the switch off, stores
  // false and stops the updates. A location choice the user made earlier is overwritten this way.
  locationAtStartValueChanged(outlets_.locationAtStart.get());
}

// Switching on takes effect at once, then syncs in the background. Switching off changes nothing
// yet: it asks first, and alertViewClickedButtonAtIndex carries on from the answer.
void ORVChangeSettingsViewController::hubActivatedValueChanged(ui::Object* sender) {
  auto* control = dynamic_cast<ui::Switch*>(sender);
  if (!control) return;
  if (!control->isOn()) {
    auto alert = std::make_shared<ui::AlertView>(
        trSettings("Deactivate Orvane Hub"),
        trSettings("Deactivating Orvane Hub will remove all hub features from the app: you "
                   "cannot backup and sync your data, you cannot rate anymore, you lose your "
                   "existing ratings, and you cannot see other users' ratings. But you will keep "
                   "a local copy of your data (pins, bookmarks) on your device. Do you want to "
                   "proceed?"),
        weakSelf<ui::AlertViewDelegate>(), trSettings("No"),
        std::vector<std::string>{trSettings("Yes")});
    alert->setTag(kDeactivateAlertTag);
    alert->show();
    // Until the alert is answered the switch shows off while the Hub is still enabled; answering
    // "No" sets it back.
    return;
  }
  // Has to come before reloadSections, which reads this state to add the notifications row and the
  // policy header. The rows thus change before the sync has run.
  ORVHubSyncPolicyController::sharedInstance()->setHubEnabled(true);
  reloadSections();
  // The sync reports no outcome, so the work returns true and the follow-up ignores it: the page
  // view is tracked whether or not the sync brought anything.
  runHubWork(
      [](HubWork& work) {
        work.manualSyncWithHub();
        return true;
      },
      [](ORVChangeSettingsViewController&, bool) {
        trackPageView("/settings/changesettings/hubactivated");
      });
}

// The path for switching the Hub off. Index 0 is "No" and 1 is "Yes". A "Yes" to the first alert
// leads to the second one for a user who has logged in, or straight to deactivateHub.
void ORVChangeSettingsViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert,
                                                                    int buttonIndex) {
  if (alert.tag() == kDeactivateAlertTag) {
    if (buttonIndex == 0) {
      if (outlets_.hubActivated) outlets_.hubActivated->setOn(true);
      return;
    }
    const auto user = ORVHubObjectController::sharedInstance()->activeUser();
    // Without an active user, or with a last login of 0, the question about the server's copy is
    // left out and no deletion is asked for.
    if (user && user->lastLogin() != 0) {
      auto second = std::make_shared<ui::AlertView>(
          trSettings("Orvane Hub is now deactivated! There is still a copy of your user profile "
                     "and user data on the server, so that you could reactivate it later by "
                     "switching Orvane Hub back on, and logging into your account. Do you want "
                     "this copy of your data permanently deleted?"),
          "", weakSelf<ui::AlertViewDelegate>(), trSettings("No"),
          std::vector<std::string>{trSettings("Yes")});
      second->setTag(kDeleteCopyAlertTag);
      second->show();
    } else {
      deactivateHub(false);
    }
  } else if (alert.tag() == kDeleteCopyAlertTag) {
    // Both answers switch the Hub off; "Yes" also deletes the account. With index 0 the argument
    // is false, so the server's copy stays.
    deactivateHub(buttonIndex == 1);
  }
}

// --- Switching the Hub off --------------------------------------------------------------------

void ORVChangeSettingsViewController::deactivateHub(bool deleteAccount) {
  // Switched off before the worker starts, so the state is already off while the device is being
  // removed. The sections follow in the completion step, when the overlay is released.
  ORVHubSyncPolicyController::sharedInstance()->setHubEnabled(false);
  runHubWork(
      [](HubWork& work) {
        // A failed removal is logged inside removeDevice; true is returned either way, so the
        // steps below always follow while the screen exists.
        work.removeDevice();
        return true;
      },
      [deleteAccount](ORVChangeSettingsViewController& screen, bool) {
        screen.reloadSections();
        screen.removeOwnProfileFromStack();
        trackPageView("/settings/changesettings/hubdeactivated");
        // Started from here and not beside the removal, because the worker refuses work while it
        // is busy. This order also has the device removed before its user is deleted. If the
        // screen has gone by now, the deletion is not started.
        if (deleteAccount) screen.deleteActiveUser();
      });
}

// A successful deletion says nothing; a failed one shows the support address. The alert also
// appears when runHubWork could not start the work, since the outcome is then false.
void ORVChangeSettingsViewController::deleteActiveUser() {
  runHubWork([](HubWork& work) { return work.deleteActiveUser(); },
             [](ORVChangeSettingsViewController&, bool deleted) {
               if (deleted) return;
               // The alert has a single button and nothing depends on it, hence the empty
               // delegate.
               auto alert = std::make_shared<ui::AlertView>(
                   accountscreens::withSupportAddress(
                       "Deleting your user data from the server failed. Please contact our "
                       "support:"),
                   "", std::weak_ptr<ui::AlertViewDelegate>(), trSettings("Ok"));
               alert->show();
             });
}

// With the Hub off, the user's own profile must not be what the back button returns to. If it is
// the root, it is removed: a stack of own profile and settings becomes settings alone. A profile
// deeper in the stack is left as it is.
void ORVChangeSettingsViewController::removeOwnProfileFromStack() {
  auto* nav = navigationController();
  if (!nav) return;
  // A copy of the stack; the navigation controller changes only through setViewControllers below.
  auto stack = nav->viewControllers();
  if (stack.empty() ||
      !std::dynamic_pointer_cast<ORVOwnUserProfileTableViewController>(stack.front())) {
    return;
  }
  stack.erase(stack.begin());
  nav->setViewControllers(std::move(stack));
}

// --- The worker -------------------------------------------------------------------------------

bool ORVChangeSettingsViewController::hubWorkRunning() const {
  return worker_->thread.busy();
}

// Runs work on the worker and then the follow-up with its outcome. The work gets the HubWork
// object and not the screen, so it must not touch views; whatever changes the screen belongs in
// the follow-up. One work at a time: if the worker refuses, the follow-up runs at once with false.
void ORVChangeSettingsViewController::runHubWork(
    std::function<bool(HubWork&)> work,
    std::function<void(ORVChangeSettingsViewController&, bool)> then) {
  // Must come before the overlay is copied below, because the first call creates it. Copied
  // earlier, the pointer would be null and could not release the touches once the screen is gone.
  showOverlay();
  // Weak, so that running work does not keep the screen alive. The overlay and the HubWork object
  // are held strongly instead, since both are needed until the work has ended, even without the
  // screen.
  std::weak_ptr<ORVChangeSettingsViewController> weak = self<ORVChangeSettingsViewController>();
  auto overlay = overlay_;
  const auto hub = hubWork_;
  const bool started = worker_->thread.start([weak, overlay, hub, work, then] {
    const bool outcome = work(*hub);
    // The worker gets this second function back as the completion step. It locks the screen once
    // and holds it through the follow-up, so the reference passed on stays valid.
    return std::function<void()>([weak, overlay, then, outcome] {
      if (auto screen = weak.lock()) {
        // Touches are released before the follow-up, which may itself start new work and show the
        // overlay again, as deactivateHub does for a deletion. In the other order this call would
        // undo that new hold.
        screen->hideOverlay();
        then(*screen, outcome);
      } else if (overlay) {
        // The screen went meanwhile: the windows take touches again.
        overlay->enableUserInteraction();
      }
    });
  });
  if (!started) {
    // Touches are held while work runs, so this is not expected; the step
    // still goes on rather than leave the screen half changed.
    base::logWarning(kChangeSettingsLog) << "Hub work asked for while other work runs";
    hideOverlay();
    then(*this, false);
  }
}

void ORVChangeSettingsViewController::showOverlay() {
  auto* nav = navigationController();
  // The navigation controller's view is preferred, so the overlay belongs to the whole stack and
  // not just to this screen's table.
  const std::shared_ptr<ui::View> host = nav ? nav->view() : view();
  if (!host) return;
  // The overlay is made once and shown again for later work. The false in both calls holds touches
  // until enableUserInteraction is called, so each showOverlay needs a matching release on every
  // path.
  if (overlay_) {
    overlay_->showActivityViewUserInteraction(*host, false);
  } else {
    overlay_ = ORVUIActivityIndicatorView::initActivityIndicatorWithFrameAddToViewUserInteraction(
        ui::Rect{}, *host, false);
  }
  if (overlay_ && overlay_->progressText()) {
    overlay_->progressText()->setText(trSettings("Please wait..."));
  }
}

void ORVChangeSettingsViewController::hideOverlay() {
  // There is no overlay when showOverlay found no host view; then no touches were held either.
  if (overlay_) overlay_->enableUserInteraction();
}

void ORVChangeSettingsViewController::trackPageView(const std::string& path) {
  ORVAnalytics::sharedInstance()->trackPageView(path);
}
