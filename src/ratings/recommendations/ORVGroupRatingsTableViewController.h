#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "guide/screens/ORVMapsPOITableViewController.h"
#include "hub/ORVHubUserRequestDelegate.h"

class ORVHubUser;
class ORVMapScreen;
class ORVMapViewPresentationDelegate;
class ORVUIActivityIndicatorView;
namespace ui {
class View;
}

// "Places List": the cities in which one Hub user has rated places, with
// the number of ratings in each, the city of the active map first and the
// others by falling count; a city opens the Ratings screen of that user's
// ratings there. Made from the layout "ORVGroupRatingsTableViewController"
// without a node or map; the creator sets the user, the refresh header, the
// presentation delegate and the title before the view loads.
//
// The cities come from the data facade: from the local store for the
// device's own user and the users it follows, from the Hub for everybody
// else. Each request shows the progress overlay and locks the navigation
// stack (Back stays usable) and, on the tablet, the map screen until its
// reply. A Hub that reports the device's own account blocked or deleted
// sends no reply; the log-out that follows lifts the overlay and the locks.
// A failed request with no cities puts an error view over the table; a
// failed ratings request still opens the Ratings screen with what the store
// holds for the city. A screen that is popped detaches itself from the
// facade. Main thread.
class ORVGroupRatingsTableViewController : public ORVMapsPOITableViewController,
                                           public ORVHubUserRequestDelegate {
 public:
  static constexpr const char* kGroupNibName = "ORVGroupRatingsTableViewController";
  static constexpr const char* kScreenName = "Places List";
  static constexpr double kRowHeight = 52;

  // One row: a city ("<city>, <country>") and the user's ratings there.
  struct RatedCity {
    std::string locationDescriptionGlobal;
    std::int64_t c = 0;
    bool operator==(const RatedCity&) const = default;
  };

  ORVGroupRatingsTableViewController();
  ~ORVGroupRatingsTableViewController() override;

  // The screen as a profile opens it: `user`'s cities, titled "Places"
  // (localised), the refresh header on, presented by `delegate`.
  static std::shared_ptr<ORVGroupRatingsTableViewController> ratedPlacesOfUser(
      std::shared_ptr<ORVHubUser> user, std::weak_ptr<ORVMapViewPresentationDelegate> delegate);

  // --- Set by the creator ----------------------------------------------------------------
  void setCurrentUser(std::shared_ptr<ORVHubUser> user) { currentUser_ = std::move(user); }
  const std::shared_ptr<ORVHubUser>& currentUser() const { return currentUser_; }
  // The presentation delegate when it is the main map screen, else null.
  std::shared_ptr<ORVMapScreen> mapViewControllerDelegate() const;

  // --- State -----------------------------------------------------------------------------
  const std::vector<RatedCity>& placesWithRatings() const { return placesWithRatings_; }
  // The city of the row tapped last.
  const std::optional<std::string>& currentPlace() const { return currentPlace_; }
  const std::shared_ptr<ORVUIActivityIndicatorView>& activityIndicatorView() const {
    return activityIndicatorView_;
  }
  // The error view over the table after a failed request, else null.
  const std::shared_ptr<ui::View>& errorView() const { return errorView_; }

  // --- Loading ---------------------------------------------------------------------------
  // The overlay, then the user's cities.
  void getPlacesWithRatings();
  // The overlay, then the user's ratings in `place`.
  void getRatingsForPlace(const std::string& place);
  // The rows of the facade's "places" list: largest count first, then the
  // active map's city moved to the front.
  static std::vector<RatedCity> sortCitiesByRatingCount(std::vector<RatedCity> rows);
  // "<name>, <country>" of the active map; nothing without one.
  static std::optional<std::string> activeMapDescription();
  // The rows of a reply's "places" list, in its order (entries that are no
  // objects are left out).
  static std::vector<RatedCity> citiesOfReply(const nlohmann::json& reply);
  // "1 Rating", "3 Ratings" ... (localised), with " - you are on this map!"
  // for the active map's city.
  static std::string detailText(const RatedCity& city, bool onActiveMap);

  // --- Replies ---------------------------------------------------------------------------
  void locationsWithRatingsRetrieved(const nlohmann::json& places, bool success,
                                     std::int32_t errorCode) override;
  void ratingsRetrieved(bool success, std::int32_t errorCode) override;

  // --- Display and actions ---------------------------------------------------------------
  void showActivityIndicator();
  void displayErrorMessageWithCode(std::int32_t code);
  // Dismisses the navigation controller that holds the screen.
  void doneButtonPressed();

  // --- Screen ----------------------------------------------------------------------------
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  std::optional<std::string> orv_nameForScreenTracking() const override;
  bool shouldDisplaySortAndFilterBar() override { return false; }

  // --- Table -----------------------------------------------------------------------------
  int numberOfSectionsInTableView(ui::TableView& tableView) override;
  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void tableViewWillDisplayCellForRowAtIndexPath(ui::TableView& tableView, ui::TableViewCell& cell,
                                                 const ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                        const ui::IndexPath& indexPath) override;

 private:
  // "/me/<page>" for the device's own user, else "/otheruser/<page>".
  std::string pageViewPath(const std::string& page) const;
  // Lets go of the overlay and unlocks the navigation stack and the map.
  void unlockScreens();
  void setMapScreenTakesTouches(bool enabled);
  // The user's ratings are read from the local store, not asked of the Hub.
  bool ratingsAreLocal() const;
  void pushRatingsScreen();

  std::shared_ptr<ORVHubUser> currentUser_;
  std::vector<RatedCity> placesWithRatings_;
  std::optional<std::string> currentPlace_;
  std::shared_ptr<ORVUIActivityIndicatorView> activityIndicatorView_;
  std::shared_ptr<ui::View> errorView_;
  bool locked_ = false;
};
