#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "booking/ORVHotelBookingSearchManager.h"
#include "guide/screens/ORVMapsPOITableViewController.h"
#include "platform/ui/TextField.h"

class ORVHotelDatePicker;
class ORVMapScreen;
class ORVSearchHotelView;
class ORVUIActivityIndicatorView;
struct ORVHotelFilter;
namespace ui {
class Label;
class Toolbar;
}  // namespace ui

// The hotels of a city with the availability form above them: check-in
// date, nights (1 to 30) and guests per room (1 to 20); "Check Availability"
// asks the hotel booking manager which hotels have rooms and replaces the
// list by them, with live prices and photos, sorted by popularity or price
// and filtered by the result's hotel chips; "Clear" returns to the city's
// hotel list. The manager keeps a result after the screen closes, and the
// hotels list of the same map shows it again. With the Hub disabled the
// screen is the plain hotel list without the form. Main thread; the search
// itself runs on a thread of its own and reports through the main queue.
class ORVSearchHotelTableViewController : public ORVMapsPOITableViewController,
                                          public ORVHotelBookingSearchManagerDelegate,
                                          public ui::TextFieldDelegate {
 public:
  static constexpr std::int64_t kMaxNights = 30;
  static constexpr std::int64_t kMaxGuests = 20;
  static constexpr double kHeaderWidth = 320;
  static constexpr double kNoResultsCentreY = 335;
  static constexpr double kClearFadeSeconds = 0.1;
  static constexpr int kDatePickerDays = 365;

  ORVSearchHotelTableViewController(std::shared_ptr<ORVGuideStructure> node,
                                    std::shared_ptr<ORVMap> map);
  ~ORVSearchHotelTableViewController() override;

  // The partner's name in the progress text and the failure alert.
  static void setPartnerDisplayName(std::string name);
  static std::string partnerDisplayName();

  std::int64_t numberOfNights() const { return numberOfNights_; }
  std::int64_t numberOfGuests() const { return numberOfGuests_; }
  double arrivalDate() const { return arrivalDate_; }
  const std::optional<nlohmann::json>& searchParameters() const { return searchParameters_; }
  std::int64_t priceSortOptionIndex() const { return priceSortOptionIndex_; }
  std::int64_t popularSortOptionIndex() const { return popularSortOptionIndex_; }
  bool reloadOnNextViewWillAppear() const { return reloadOnNextViewWillAppear_; }
  bool changedForm() const { return changedForm_; }
  const std::shared_ptr<ORVSearchHotelView>& searchHotelView() const { return searchHotelView_; }
  const std::shared_ptr<ui::Label>& noResultsLabel() const { return noResultsLabel_; }
  const std::shared_ptr<ORVHotelDatePicker>& datePicker() const { return datePicker_; }
  const std::shared_ptr<ui::Toolbar>& datePickerAccessoryView() const {
    return datePickerAccessoryView_;
  }
  const std::shared_ptr<ORVUIActivityIndicatorView>& activityIndicatorView() const {
    return activityIndicatorView_;
  }
  const std::vector<std::shared_ptr<ORVHotelFilter>>& hotelFilters() const { return hotelFilters_; }
  const std::shared_ptr<ORVGuideStructure>& categoryGuideStructure() const {
    return categoryGuideStructure_;
  }
  // The progress overlay is on screen.
  bool isSearching() const { return overlayShown_; }
  // The map screen when it is the screen's map presentation delegate, else
  // null.
  std::shared_ptr<ORVMapScreen> mapViewControllerDelegate() const;
  // The check-out date: the check-in date plus the nights in calendar days.
  double departureDate() const;

  std::optional<std::string> orv_nameForScreenTracking() const override {
    return "Search Booking Hotels";
  }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void reloadDataFromDB() override;
  void reloadDueToLocationUpdate() override {}
  void viewNeedsReload() override {}
  void tableViewWillDisplayCellForRowAtIndexPath(ui::TableView& tableView, ui::TableViewCell& cell,
                                                 const ui::IndexPath& indexPath) override;

  // --- The form --------------------------------------------------------------------
  void checkAvailability();
  void clearResults();
  void incrementNightCount();
  void decrementNightCount();
  void incrementGuestCount();
  void decrementGuestCount();
  // The date picker's toolbar: Done takes the picker's date as check-in.
  void datePickerDone();
  void datePickerCancel();
  bool isDatePickerShown() const;
  bool textFieldShouldBeginEditing(ui::TextField& field) override;
  void doneButtonTapped();

  // --- The manager's answers (main queue) ---------------------------------------
  void hotelBookingManagerDidFinishLoadingHotels(
      ORVHotelBookingSearchManager& manager,
      const std::shared_ptr<ORVGuideStructureHotelBooking>& result) override;
  // An alert naming the partner; the list keeps what it showed.
  void hotelBookingManagerDidFailLoadingHotelsWithError(ORVHotelBookingSearchManager& manager,
                                                        const net::HttpError& error) override;

  // --- Sort and filter bar -------------------------------------------------------
  std::optional<std::vector<std::string>> horizontalScrollBarGetSortBarFields() override;
  std::optional<std::string> horizontalScrollBarGetTitleForHeaderInSection(
      std::int64_t section) override;
  std::optional<std::vector<std::shared_ptr<ORVMapObjectType>>> horizontalScrollBarGetTypes()
      override;
  bool answersHorizontalScrollBarGetHotelFilters() const override { return true; }
  std::optional<std::vector<std::shared_ptr<ORVHotelFilter>>> horizontalScrollBarGetHotelFilters()
      override;
  void horizontalScrollBarSortOrderSegmentedControllChanged(ui::SegmentedControl& control) override;
  void horizontalScrollBarHotelFilterTappedSelected(std::int64_t index, bool selected) override;
  void horizontalScrollBarFriendTappedSelected(std::int64_t index, bool selected) override;
  std::vector<ORVTableRow> sortedArrayAsSetInSortbar(const std::vector<ORVTableRow>& rows);
  bool shouldDisplaySortAndFilterBar() override;
  void insertFilterBarToTableHeader() override;

 private:
  // The manager holds a result of a search of this screen's map.
  bool hasResults() const;
  bool managerResultIsForThisMap() const;
  bool isIndexMap() const;
  void initUIComponents();
  void updateDateLabels();
  void showDatePicker();
  void hideDatePicker();
  void setClearButtonShown(bool shown, bool animated);
  void computeSortFields();
  void selectPopularSegment();
  std::vector<ORVTableRow> resultRowsByName() const;
  std::vector<ORVTableRow> sortRows(const std::vector<ORVTableRow>& rows, std::int64_t segment);
  void refreshHotelFilters();
  void showProgressOverlay();
  void removeProgressOverlay();
  void setNavigationStackEnabled(bool enabled);
  void showNoResultsLabel();
  void removeNoResultsLabel();
  void trackFormEvent(const std::string& event, nlohmann::json properties);

  std::int64_t numberOfNights_ = 1;
  std::int64_t numberOfGuests_ = 2;
  std::optional<nlohmann::json> searchParameters_;
  std::int64_t priceSortOptionIndex_ = -1;
  std::int64_t popularSortOptionIndex_ = -1;
  bool reloadOnNextViewWillAppear_ = false;
  bool changedForm_ = false;
  std::shared_ptr<ORVSearchHotelView> searchHotelView_;
  std::shared_ptr<ui::Label> noResultsLabel_;
  std::shared_ptr<ORVHotelDatePicker> datePicker_;
  std::shared_ptr<ui::Toolbar> datePickerAccessoryView_;
  std::shared_ptr<ui::View> datePickerContainer_;
  double arrivalDate_ = 0;
  std::shared_ptr<ORVUIActivityIndicatorView> activityIndicatorView_;
  bool overlayShown_ = false;
  std::vector<std::shared_ptr<ORVHotelFilter>> hotelFilters_;
  std::shared_ptr<ORVGuideStructure> categoryGuideStructure_;
  std::shared_ptr<ui::View> emptyHeader_;
};
