#pragma once

#include <memory>
#include <string>

#include "guide/ORVPullDownRefreshTableViewController.h"

class ORVHubUser;
class ORVMapViewPresentationDelegate;

// The common base of the profile screens: a Hub user's header (picture,
// name, about text, web page, location, e-mail) and the statistics cell
// whose buttons open the user's rated places, followed users and followers.
// The creator sets the user and the presentation delegate before the view
// loads. Main thread.
class ORVUserProfileTableViewController : public ORVPullDownRefreshTableViewController {
 public:
  explicit ORVUserProfileTableViewController(std::string nibName);
  ~ORVUserProfileTableViewController() override;

  void setHubUser(std::shared_ptr<ORVHubUser> user) { hubUser_ = std::move(user); }
  const std::shared_ptr<ORVHubUser>& hubUser() const { return hubUser_; }
  void setMapViewPresentationDelegate(std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
    mapViewPresentationDelegate_ = std::move(delegate);
  }
  std::shared_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate() const {
    return mapViewPresentationDelegate_.lock();
  }
  int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return 0; }
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&,
                                                                    const ui::IndexPath&) override {
    return nullptr;
  }

 private:
  std::shared_ptr<ORVHubUser> hubUser_;
  std::weak_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate_;
};
