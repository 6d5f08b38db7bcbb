#pragma once

#include <memory>
#include <optional>
#include <string>

#include "guide/screens/ORVMapsPOITableViewController.h"

class ORVHubUser;

// "Ratings": the places of one city map that have ratings the user can see,
// each a section with its ratings as rows, below an expandable section of
// the map's recommended users to follow with one tap, and a banner asking an
// unregistered user with many ratings to sign up. Made for a recommended
// node named "Ratings" over the map, from the layout
// "ORVRecommendedTableViewController". Main thread.
class ORVRecommendedTableViewController : public ORVMapsPOITableViewController {
 public:
  static constexpr const char* kRecommendedNibName = "ORVRecommendedTableViewController";
  static constexpr const char* kScreenName = "Ratings";

  ORVRecommendedTableViewController(std::shared_ptr<ORVGuideStructure> node,
                                    std::shared_ptr<ORVMap> map);
  ~ORVRecommendedTableViewController() override;

  // Set by the rated places screen when it opens one user's ratings in one
  // city.
  void setCurrentPlace(std::optional<std::string> place) { currentPlace_ = std::move(place); }
  void setCurrentUser(std::shared_ptr<ORVHubUser> user) { currentUser_ = std::move(user); }

 private:
  std::optional<std::string> currentPlace_;
  std::shared_ptr<ORVHubUser> currentUser_;
};
