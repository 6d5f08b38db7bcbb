#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/NotificationCenter.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Types.h"
#include "shell/ui/ORVTableViewControllerWithBottomCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

// A list screen with a header above its first row that the user pulls down
// to start a manual sync with the Orvane Hub. While the sync runs the header
// stays open with an animated cloud and "Syncing with Orvane Hub ...";
// "syncFinished" closes it. The header is off unless the creator switches it
// on before the view loads. The screen is its table's data source and
// delegate; subclasses answer the rows. A subclass that overrides one of the
// three drag handlers calls this class's first.
//
// Thresholds are content offsets against the top inset the screen manages
// itself (ios7Offset: 64 on a phone with a translucent navigation bar, else
// 0): a drag that ends 65 points or more beyond it starts the sync.
//
// A requested sync that posts no "syncStart" within kSyncStartTimeout seconds
// closes the header again, so that a refused sync cannot leave it open with no
// way to pull again. Main thread, but for the notification handlers, which
// only hand their work to the main run loop.
class ORVPullDownRefreshTableViewController : public ORVTableViewControllerWithBottomCell,
                                              public ui::TableViewDataSource,
                                              public ui::TableViewDelegate,
                                              public ui::ActionSheetDelegate {
 public:
  static constexpr double kHeaderHeight = 50;
  static constexpr double kPullThreshold = 65;
  static constexpr double kTranslucentBarOffset = 64;
  static constexpr double kAnimationDuration = 0.3;
  static constexpr double kSyncStartTimeout = 10;
  static constexpr int kOfflineSheetTag = 101;

  explicit ORVPullDownRefreshTableViewController(
      std::string nibName = {}, ui::TableViewStyle style = ui::TableViewStyle::Plain);
  ~ORVPullDownRefreshTableViewController() override;

  bool refreshHeaderActivated() const { return refreshHeaderActivated_; }
  void setRefreshHeaderActivated(bool activated) { refreshHeaderActivated_ = activated; }

  // Without a layout: a plain root view with the table filling it.
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidUnload() override;
  bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;

  // Builds the header above the table's content.
  void addRefreshHeaderView();
  // Opens the header in the loading state and calls refresh().
  void startPullDownRefreshLoading();
  // Asks for a manual sync unless one runs (its end closes the header).
  virtual void refresh();
  // The sync policy allows it: manualSyncButtonAction; else the offline sheet.
  void startManualHubSync();
  // Asks the sync controller for a manual sync unless one runs.
  void manualSyncButtonAction();
  // Closes the header (0.3 s), then stopLoadingComplete().
  void stopPullDownRefreshLoading();
  void stopLoadingComplete();
  // "syncFinished": closes the header on the main run loop.
  void syncFinished();
  // "syncStart": the requested sync began (the time-out is off).
  void syncStarted();
  // The bottom inset used whenever the header sets the insets.
  virtual double bottomContentInset() const { return 0; }

  // The offline sheet (tag 101): "Go online" asks for the sync anyway, any
  // other button closes the header. Subclasses with sheets of their own use
  // other tags and pass every sheet here.
  void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int buttonIndex) override;

  void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
  void scrollViewDidScroll(ui::ScrollView& scrollView) override;
  void scrollViewDidEndDraggingWillDecelerate(ui::ScrollView& scrollView, bool decelerate) override;

  // State, for the screen's own use and for tests.
  bool isPulled() const { return isPulled_; }
  bool isLoading() const { return isLoading_; }
  bool activeAnimation() const { return activeAnimation_; }
  double ios7Offset() const { return ios7Offset_; }
  const std::shared_ptr<ui::View>& refreshHeaderView() const { return refreshHeaderView_; }
  const std::shared_ptr<ui::Label>& refreshDescriptionLabel() const {
    return refreshDescriptionLabel_;
  }
  const std::shared_ptr<ui::ImageView>& refreshImageView() const { return refreshImageView_; }
  const std::shared_ptr<ui::ImageView>& syncActiveImageView() const { return syncActiveImageView_; }
  const std::string& pullText() const { return pullText_; }
  const std::string& releaseText() const { return releaseText_; }
  const std::string& loadingText() const { return loadingText_; }

 protected:
  // Registers a notification handler held for the screen's life; the handler
  // gets the screen while it lives.
  void observe(const std::string& name,
               std::function<void(ORVPullDownRefreshTableViewController&)> handler);
  // The key of this screen's delayed performs on the main run loop.
  std::string performKey(const std::string& what) const;

 private:
  void showLoadingState();
  void setArrowRotation(double radians);

  bool refreshHeaderActivated_ = false;
  ui::TableViewStyle style_;
  std::shared_ptr<ui::View> refreshHeaderView_;
  std::shared_ptr<ui::ImageView> refreshBackgroundImageView_;
  std::shared_ptr<ui::ImageView> refreshImageView_;
  std::shared_ptr<ui::ImageView> syncActiveImageView_;
  std::shared_ptr<ui::Label> refreshDescriptionLabel_;
  std::string pullText_;
  std::string releaseText_;
  std::string loadingText_;
  bool isPulled_ = false;
  bool isLoading_ = false;
  bool activeAnimation_ = false;
  double ios7Offset_ = 0;
  std::vector<base::ObserverToken> observers_;
};
