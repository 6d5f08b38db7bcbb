/*
 * Runs a table screen whose header, hidden above the list, asks for a Hub sync when pulled. A drag
 * marks the screen as pulled, scrolling turns the arrow and text, and a release past the threshold
 * opens the header through the table's top inset and requests the sync. isLoading_ then steers the
 * scroll handling until "syncFinished", a declined offline sheet or the start time-out closes the
 * header. refreshHeaderActivated_ must be on before the view loads, as viewDidLoad prepares the
 * texts and observers just for that case.
 */
#include "guide/ORVPullDownRefreshTableViewController.h"

#include <cstdio>
#include <numbers>

#include "guide/ORVGuideServices.h"
#include "guide/ORVHubSyncController.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVUINavigationController.h"

namespace {

constexpr const char* kPullDownLog = "guide";
constexpr double kIconSize = 31;

ui::Image cloudFrame(int index) {
  char name[32];
  std::snprintf(name, sizeof name, "loader_cloud_%02d", index);
  return ui::imageNamed(name);
}

}  // namespace

ORVPullDownRefreshTableViewController::ORVPullDownRefreshTableViewController(
    std::string nibName, ui::TableViewStyle style)
    : ORVTableViewControllerWithBottomCell(std::move(nibName)), style_(style) {}

ORVPullDownRefreshTableViewController::~ORVPullDownRefreshTableViewController() {
  // The key contains this object's address, which a later screen may be given; a time-out left
  // pending would sit under that screen's key.
  base::RunLoop::main().cancelPerforms(performKey("syncStartTimeout"));
}

std::string ORVPullDownRefreshTableViewController::performKey(const std::string& what) const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return "ORVPullDownRefresh." + what + "." + address;
}

void ORVPullDownRefreshTableViewController::observe(
    const std::string& name, std::function<void(ORVPullDownRefreshTableViewController&)> handler) {
  // A strong pointer in the stored handler would keep the screen alive as long as it is
  // registered. The lock holds the screen for the length of the handler.
  std::weak_ptr<ORVPullDownRefreshTableViewController> weak =
      self<ORVPullDownRefreshTableViewController>();
  observers_.push_back(base::NotificationCenter::defaultCenter().addObserver(
      name, nullptr, [weak, handler](const base::Notification&) {
        if (auto screen = weak.lock()) handler(*screen);
      }));
}

void ORVPullDownRefreshTableViewController::loadView() {
  ORVTableViewControllerWithBottomCell::loadView();
  if (tableView() || !nibName().empty()) return;
  // Without a layout the table fills a plain root view, so that a bottom
  // banner can lie below the table, inside the screen, rather than in the
  // table's scrolling content.
  const auto root = view();
  auto table = std::make_shared<ui::TableView>(root->bounds(), style_);
  table->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  root->addSubview(table);
  setTableView(table);
  // The navigation bars' insets reach only a table that is the root view, so
  // the root view lies between the bars instead of under them.
  setEdgesForExtendedLayout(ui::kRectEdgeNone);
}

void ORVPullDownRefreshTableViewController::viewDidLoad() {
  ORVTableViewControllerWithBottomCell::viewDidLoad();
  if (const auto& table = tableView()) {
    table->setDataSource(self<ui::TableViewDataSource>());
    table->setDelegate(self<ui::TableViewDelegate>());
  }
  if (!refreshHeaderActivated_) return;
  pullText_ = ORVLocalization::localizedString("Pull down to sync with Orvane Hub ...");
  releaseText_ = ORVLocalization::localizedString("Release to sync with Orvane Hub ...");
  loadingText_ = ORVLocalization::localizedString("Syncing with Orvane Hub ...");
  // viewDidUnload keeps the observers, so a view that loads again must not add them a second time;
  // each notification would then be handled twice.
  if (observers_.empty()) {
    observe("syncStart", [](ORVPullDownRefreshTableViewController& s) {
      // The reference s is meant for this call, so the posted task takes a weak pointer of its own
      // and does nothing once the screen is gone.
      std::weak_ptr<ORVPullDownRefreshTableViewController> weak =
          s.self<ORVPullDownRefreshTableViewController>();
      base::RunLoop::main().post([weak] {
        if (auto screen = weak.lock()) screen->syncStarted();
      });
    });
    observe("syncFinished", [](ORVPullDownRefreshTableViewController& s) { s.syncFinished(); });
  }
  ios7Offset_ = 0;
  const auto idiom = ui::Screen::mainScreen().idiom();
  auto* navigation = navigationController();
  // The program's navigation controller makes its bars opaque when its own
  // view loads, which is after its root screen's: such a bar counts as
  // opaque already, else the root's table would keep room for a bar it
  // does not lie under and show the refresh header without a pull.
  if (idiom != ui::UserInterfaceIdiom::Pad && navigation &&
      navigation->navigationBar()->isTranslucent() &&
      !dynamic_cast<ORVUINavigationController*>(navigation)) {
    // This class adds ios7Offset_ to the top inset itself; the automatic adjustment on top of it
    // would leave room for the bar twice.
    setAutomaticallyAdjustsScrollViewInsets(false);
    ios7Offset_ = kTranslucentBarOffset;
    // The table's top inset makes room for the bar: the view lies under it.
    if (nibName().empty()) setEdgesForExtendedLayout(ui::kRectEdgeAll);
  }
}

void ORVPullDownRefreshTableViewController::viewWillAppear(bool animated) {
  ORVTableViewControllerWithBottomCell::viewWillAppear(animated);
  if (!refreshHeaderActivated_) return;
  // viewDidLoad does not build the header; it is made at the first appearance and again after
  // viewDidUnload.
  if (!refreshHeaderView_) addRefreshHeaderView();
  const auto& table = tableView();
  if (!table) return;
  const auto controller = ORVGuideServices::current().syncController;
  // A whole sync that is already running opens the header without a pull, and its "syncFinished"
  // closes it; a push alone does not open it.
  if (controller && controller->majorSyncIsRunning()) {
    table->setContentInset({ios7Offset_ + kHeaderHeight, 0, bottomContentInset(), 0});
    showLoadingState();
    isLoading_ = true;
    activeAnimation_ = true;
  } else {
    // Without a whole sync, an appearance closes the inset and puts the list back at its top,
    // which is -ios7Offset_ rather than 0 when the list lies under a bar.
    table->setContentInset({ios7Offset_, 0, bottomContentInset(), 0});
    table->setContentOffset({0, -ios7Offset_});
  }
}

void ORVPullDownRefreshTableViewController::viewDidUnload() {
  ORVTableViewControllerWithBottomCell::viewDidUnload();
  // Lets viewWillAppear build a new header for the next table. The methods that update these views
  // test for null because of this gap.
  refreshHeaderView_.reset();
  refreshBackgroundImageView_.reset();
  refreshImageView_.reset();
  syncActiveImageView_.reset();
  refreshDescriptionLabel_.reset();
}

bool ORVPullDownRefreshTableViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) const {
  return orientation == ui::InterfaceOrientation::Portrait;
}

void ORVPullDownRefreshTableViewController::addRefreshHeaderView() {
  const auto& table = tableView();
  if (!table) return;
  const double x = style_ == ui::TableViewStyle::Grouped ? 22 : 13;
  // Cut to whole points: a header height of 60 would give (60 - 31) / 2 = 14.5, so 14.
  const double y = static_cast<int>((kHeaderHeight - kIconSize) / 2);
  const double width = view()->bounds().width;
  // The negative y puts the header just above the list's content, out of sight until a pull or a
  // larger top inset uncovers it.
  refreshHeaderView_ =
      std::make_shared<ui::View>(ui::Rect(0, -kHeaderHeight, width, kHeaderHeight));
  refreshHeaderView_->setBackgroundColor(ui::Color::clear());
  refreshHeaderView_->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);

  refreshDescriptionLabel_ = std::make_shared<ui::Label>();
  refreshDescriptionLabel_->setFrame(ui::Rect(x, y, width - x, kIconSize));
  refreshDescriptionLabel_->setBackgroundColor(ui::Color::clear());
  refreshDescriptionLabel_->setFont(ui::Font::boldSystem(13));
  refreshDescriptionLabel_->setTextAlignment(ui::TextAlignment::Center);
  refreshDescriptionLabel_->setTextColor(ui::Color::white(1.0 / 3.0));
  refreshDescriptionLabel_->setText(pullText_);

  const ui::Rect iconFrame(x, y, kIconSize, kIconSize);
  refreshBackgroundImageView_ = std::make_shared<ui::ImageView>(iconFrame);
  refreshImageView_ = std::make_shared<ui::ImageView>(ui::imageNamed("loader_arrow"));
  refreshImageView_->setFrame(iconFrame);
  syncActiveImageView_ = std::make_shared<ui::ImageView>(iconFrame);
  // The cloud fills up over ten frames and empties again.
  std::vector<ui::Image> frames;
  for (int i = 1; i <= 10; ++i) frames.push_back(cloudFrame(i));
  for (int i = 10; i >= 1; --i) frames.push_back(cloudFrame(i));
  syncActiveImageView_->setAnimationImages(std::move(frames));
  syncActiveImageView_->setAnimationDuration(2.0);
  syncActiveImageView_->setHidden(true);

  // Later subviews lie on top, so the label, whose frame starts at the same x as the icons, goes
  // in first. Arrow and cloud share one frame and take turns being hidden.
  refreshHeaderView_->addSubview(refreshDescriptionLabel_);
  refreshHeaderView_->addSubview(refreshBackgroundImageView_);
  refreshHeaderView_->addSubview(refreshImageView_);
  refreshHeaderView_->addSubview(syncActiveImageView_);
  table->addSubview(refreshHeaderView_);
}

void ORVPullDownRefreshTableViewController::showLoadingState() {
  if (refreshDescriptionLabel_) refreshDescriptionLabel_->setText(loadingText_);
  if (refreshImageView_) refreshImageView_->setHidden(true);
  if (syncActiveImageView_) {
    syncActiveImageView_->setHidden(false);
    syncActiveImageView_->startAnimating();
  }
}

// Sets an absolute angle, not a further turn: pi is upside down, 2 pi is the rest position.
void ORVPullDownRefreshTableViewController::setArrowRotation(double radians) {
  if (refreshImageView_) refreshImageView_->setTransform(gfx::AffineTransform::rotation(radians));
}

void ORVPullDownRefreshTableViewController::startPullDownRefreshLoading() {
  activeAnimation_ = true;
  // Set before the inset changes, since that can call scrollViewDidScroll, which must then take
  // its loading branch.
  isLoading_ = true;
  if (const auto& table = tableView()) {
    ui::EdgeInsets inset = table->contentInset();
    // Read before the inset grows and put back after it, so that the list stays where the finger
    // left it.
    const ui::Point offset = table->contentOffset();
    ui::View::animateWithDurationAnimations(kAnimationDuration, [&] {
      inset.top += kHeaderHeight;
      table->setContentInset(inset);
      table->setContentOffset(offset);
      showLoadingState();
    });
  }
  refresh();
}

void ORVPullDownRefreshTableViewController::refresh() {
  const auto controller = ORVGuideServices::current().syncController;
  // A running sync is joined rather than doubled: the header stays open until that sync's
  // "syncFinished".
  if (controller && controller->syncIsRunning()) return;
  startManualHubSync();
}

void ORVPullDownRefreshTableViewController::startManualHubSync() {
  if (ORVGuideServices::current().syncAllowed()) {
    manualSyncButtonAction();
    return;
  }
  auto sheet = std::make_shared<ui::ActionSheet>(
      ORVLocalization::localizedString("This feature needs Internet access."),
      self<ui::ActionSheetDelegate>(), ORVLocalization::localizedString("Cancel"),
      ORVLocalization::localizedString("Go online"));
  sheet->setActionSheetStyle(ui::ActionSheetStyle::BlackTranslucent);
  // The tag lets actionSheetClickedButtonAtIndex tell this sheet from others. The header stays in
  // its loading state while the sheet is open.
  sheet->setTag(kOfflineSheetTag);
  sheet->showInView(*view());
}

void ORVPullDownRefreshTableViewController::manualSyncButtonAction() {
  const auto controller = ORVGuideServices::current().syncController;
  // Asked again because the offline sheet also leads here, and a sync may have begun while it was
  // open.
  if (controller && controller->syncIsRunning()) return;
  // A sync that never starts (no controller, or one that refuses) would
  // leave the header loading for good: it closes after the time-out.
  std::weak_ptr<ORVPullDownRefreshTableViewController> weak =
      self<ORVPullDownRefreshTableViewController>();
  base::RunLoop::main().cancelPerforms(performKey("syncStartTimeout"));
  base::RunLoop::main().performAfter(performKey("syncStartTimeout"), kSyncStartTimeout, [weak] {
    auto screen = weak.lock();
    if (!screen || !screen->isLoading_) return;
    base::logInfo(kPullDownLog) << "no sync started within " << kSyncStartTimeout
                                << " s: the sync header closes";
    screen->stopPullDownRefreshLoading();
  });
  // The time-out is armed already, so the header still closes without a controller.
  if (!controller) {
    base::logInfo(kPullDownLog) << "no Hub sync controller: no sync runs";
    return;
  }
  controller->manualAsyncWithHubImmediate();
}

void ORVPullDownRefreshTableViewController::stopPullDownRefreshLoading() {
  // Cleared first, so that scroll calls caused by the new inset do not take the loading branch and
  // set the inset again. This also runs at the end of syncs the screen did not ask for.
  isLoading_ = false;
  base::RunLoop::main().cancelPerforms(performKey("syncStartTimeout"));
  const auto& table = tableView();
  ui::View::animateWithDurationAnimationsCompletion(
      kAnimationDuration,
      [&] {
        if (table) {
          table->setContentInset({ios7Offset_, 0, bottomContentInset(), 0});
          // The list goes back to its top with the header, unless the user
          // holds it.
          const auto offset = table->contentOffset();
          // Scrolls just when the list stands above its top: with no bar offset, -40 goes to 0
          // while 300 stays.
          if (!table->isDragging() && offset.y < -ios7Offset_) {
            table->setContentOffset({offset.x, -ios7Offset_});
          }
        }
        setArrowRotation(2 * std::numbers::pi);
      },
      [weak = weakSelf<ORVPullDownRefreshTableViewController>()](bool) {
        if (auto screen = weak.lock()) screen->stopLoadingComplete();
      });
}

// Runs after the closing animation, so the loading text and cloud stay visible while the header
// slides away.
void ORVPullDownRefreshTableViewController::stopLoadingComplete() {
  if (refreshDescriptionLabel_) refreshDescriptionLabel_->setText(pullText_);
  if (refreshImageView_) refreshImageView_->setHidden(false);
  if (syncActiveImageView_) {
    syncActiveImageView_->setHidden(true);
    syncActiveImageView_->stopAnimating();
  }
  activeAnimation_ = false;
}

void ORVPullDownRefreshTableViewController::syncFinished() {
  std::weak_ptr<ORVPullDownRefreshTableViewController> weak =
      self<ORVPullDownRefreshTableViewController>();
  // The views belong to the main thread, and the notification need not arrive there.
  base::RunLoop::main().post([weak] {
    if (auto screen = weak.lock()) screen->stopPullDownRefreshLoading();
  });
}

void ORVPullDownRefreshTableViewController::syncStarted() {
  // From here the end of the sync closes the header, however long the sync takes.
  base::RunLoop::main().cancelPerforms(performKey("syncStartTimeout"));
}

void ORVPullDownRefreshTableViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet,
                                                                            int buttonIndex) {
  if (sheet.tag() != kOfflineSheetTag) return;
  if (buttonIndex == sheet.destructiveButtonIndex()) {
    manualSyncButtonAction();
  } else {
    // Any other button starts no sync, so no "syncFinished" of its own would come to close the
    // header.
    stopPullDownRefreshLoading();
  }
}

void ORVPullDownRefreshTableViewController::scrollViewWillBeginDragging(ui::ScrollView&) {
  if (!refreshHeaderActivated_) return;
  if (!isLoading_) isPulled_ = true;
}

void ORVPullDownRefreshTableViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
  if (!refreshHeaderActivated_) return;
  const double y = scrollView.contentOffset().y;
  // While loading, the top inset follows the scroll: with no bar offset, -20 gives an inset of 20,
  // a list scrolled past its top gets 0, and a pull beyond the header's height changes nothing.
  if (isLoading_) {
    if (y > -ios7Offset_) {
      scrollView.setContentInset({ios7Offset_, 0, bottomContentInset(), 0});
    } else if (y >= -kHeaderHeight - ios7Offset_) {
      scrollView.setContentInset({-y, 0, bottomContentInset(), 0});
    }
    return;
  }
  if (!isPulled_ || y >= -ios7Offset_) return;
  ui::View::animateWithDurationAnimations(0.25, [&] {
    if (scrollView.contentOffset().y < -kPullThreshold - ios7Offset_) {
      if (refreshDescriptionLabel_) refreshDescriptionLabel_->setText(releaseText_);
      setArrowRotation(std::numbers::pi);
    } else {
      if (refreshDescriptionLabel_) refreshDescriptionLabel_->setText(pullText_);
      setArrowRotation(2 * std::numbers::pi);
    }
  });
}

void ORVPullDownRefreshTableViewController::scrollViewDidEndDraggingWillDecelerate(
    ui::ScrollView& scrollView, bool) {
  if (!refreshHeaderActivated_ || isLoading_) return;
  // Cleared on release, so that the bounce back no longer changes the arrow and text.
  isPulled_ = false;
  if (scrollView.contentOffset().y <= -kPullThreshold - ios7Offset_) startPullDownRefreshLoading();
}
