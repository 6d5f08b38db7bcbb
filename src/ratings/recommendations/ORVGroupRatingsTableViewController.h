#pragma once

#include <memory>

#include "guide/screens/ORVMapsPOITableViewController.h"

class ORVHubUser;

// "Places List": the cities in which one Hub user has rated places, with
// the number of ratings in each, the city of the active map first; a city
// opens the Ratings screen of that user's ratings there. Made from the
// layout "ORVGroupRatingsTableViewController" without a node or map. Main
// thread.
class ORVGroupRatingsTableViewController : public ORVMapsPOITableViewController {
 public:
  static constexpr const char* kGroupNibName = "ORVGroupRatingsTableViewController";

  ORVGroupRatingsTableViewController();
  ~ORVGroupRatingsTableViewController() override;

  void setCurrentUser(std::shared_ptr<ORVHubUser> user) { currentUser_ = std::move(user); }

 private:
  std::shared_ptr<ORVHubUser> currentUser_;
};
