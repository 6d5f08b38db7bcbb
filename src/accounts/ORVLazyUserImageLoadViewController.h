#pragma once

#include <memory>
#include <string>

#include "shell/ui/ORVTableLazyLoadService.h"
#include "shell/ui/ORVUITableViewController.h"

class ORVUIActivityIndicatorView;
namespace ui {
class View;
}

// The base of the table screens that list Hub users: users' pictures are
// fetched only for rows on screen and only while the table is at rest. A
// row asks imageDownloadService() for its user's picture (which starts a
// download when the table neither moves under the finger nor glides); when
// the finger lifts without a fling, or the glide ends, the screen's
// loadImagesForOnscreenRows() starts the downloads of the visible rows. The
// hooks do nothing here. Main thread.
class ORVLazyUserImageLoadViewController : public ORVUITableViewController,
                                           public ORVLazyImageDownloadDelegate {
 public:
  explicit ORVLazyUserImageLoadViewController(ui::TableViewStyle style = ui::TableViewStyle::Plain,
                                              std::string nibName = {});
  ~ORVLazyUserImageLoadViewController() override;

  // Makes the picture service for this screen's table; a row selected before
  // the screen left is deselected when it shows again.
  void viewDidLoad() override;
  // Also cancels every running picture download.
  void didReceiveMemoryWarning() override;
  void scrollViewDidEndDraggingWillDecelerate(ui::ScrollView& scrollView, bool decelerate) override;
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

  // Starts the picture downloads of the visible rows that need one.
  virtual void loadImagesForOnscreenRows() {}
  void userImageLoaded(const std::shared_ptr<ORVLazyLoadUser>& user) override { (void)user; }
  void imageDidLoad(const ui::IndexPath& indexPath) override { (void)indexPath; }
  void userImageDidLoad(const ui::IndexPath& indexPath) override { (void)indexPath; }

  const std::shared_ptr<ORVTableLazyLoadService>& imageDownloadService() const {
    return imageDownloadService_;
  }
  void setImageDownloadService(std::shared_ptr<ORVTableLazyLoadService> service) {
    imageDownloadService_ = std::move(service);
  }
  // A progress overlay subclasses show while they load (none until set).
  const std::shared_ptr<ORVUIActivityIndicatorView>& activityIndicatorView() const {
    return activityIndicatorView_;
  }
  void setActivityIndicatorView(std::shared_ptr<ORVUIActivityIndicatorView> view) {
    activityIndicatorView_ = std::move(view);
  }

 protected:
  // Shows the progress overlay over `host` (touches kept from what lies
  // below, no text, the spinner centred) and locks the screens of the
  // navigation stack but the back buttons of screens of this screen's class.
  void showCenteredActivityIndicatorOver(ui::View& host);

 private:
  std::shared_ptr<ORVTableLazyLoadService> imageDownloadService_;
  std::shared_ptr<ORVUIActivityIndicatorView> activityIndicatorView_;
};
