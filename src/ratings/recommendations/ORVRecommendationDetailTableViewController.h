#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ActionSheet.h"
#include "shell/ui/ORVTableLazyLoadService.h"
#include "shell/ui/ORVUITableViewController.h"

class ORVGenericMapObject;
class ORVHubRatingRecord;
class ORVHubUser;
class ORVMapObject;
class ORVMapViewPresentationDelegate;

namespace ui {
class ImageView;
class Label;
class TableViewCell;
}  // namespace ui

// "Rating Detail": one rating with its author, text, date and mark, the
// rating it agrees with, and the actions the user may take on it (agree or
// revoke, rate the place, report, delete an own one). Opened from the place
// screen and the Ratings overview. Its view comes from the layout
// "ORVRecommendationDetailTableViewController". Main thread.
//
// What the screen shows is fixed when its view loads (who wrote the rating,
// whether it is direct, the rating it agrees with); only agreeing and
// revoking change the agreement flags afterwards, and the table is reloaded
// after each. Loading the view reads the Hub database (the author, the
// rating agreed with, the recipients), so it must not happen on the Hub queue.
class ORVRecommendationDetailTableViewController : public ORVUITableViewController,
                                                   public ui::ActionSheetDelegate,
                                                   public ORVLazyImageDownloadDelegate {
 public:
  static constexpr const char* kNibName = "ORVRecommendationDetailTableViewController";
  static constexpr const char* kScreenName = "Rating Detail";

  // Tags of the action sheets: the online prompts of agree and revoke, the
  // report's confirmation and the report's online prompt.
  static constexpr int kAgreePromptTag = 0;
  static constexpr int kRevokePromptTag = 1;
  static constexpr int kReportConfirmTag = 2;
  static constexpr int kReportPromptTag = 9;

  // Row heights and section header heights (points).
  static constexpr double kPlaceRowHeight = 54;
  static constexpr double kAuthorRowHeight = 58;
  static constexpr double kAgreesWithRowHeight = 25;
  static constexpr double kActionRowHeight = 44;
  static constexpr double kEmptyTextRowHeight = 58;

  // The agree row's looks: the agreement layout's label backgrounds and the
  // plain layout's text colours; the delete and new-rating texts.
  static ui::Color agreedBackgroundColor() { return ui::Color::rgb255(122, 201, 9); }
  static ui::Color agreeBackgroundColor() { return ui::Color::rgb255(40, 121, 205); }
  static ui::Color agreedTextColor() { return ui::Color::rgb255(115, 197, 23); }
  static ui::Color agreeTextColor() { return ui::Color::rgb255(0, 122, 255); }
  static ui::Color deleteTextColor() { return ui::Color::rgb255(255, 59, 48); }
  static ui::Color newRatingTextColor() { return ui::Color::rgb255(0, 122, 255); }

  ORVRecommendationDetailTableViewController();
  ~ORVRecommendationDetailTableViewController() override;

  void setRecommendation(std::shared_ptr<ORVHubRatingRecord> rating) {
    recommendation_ = std::move(rating);
  }
  const std::shared_ptr<ORVHubRatingRecord>& recommendation() const { return recommendation_; }
  void setMapEntry(std::shared_ptr<ORVGenericMapObject> place) { mapEntry_ = std::move(place); }
  const std::shared_ptr<ORVGenericMapObject>& mapEntry() const { return mapEntry_; }
  void setMapViewPresentationDelegate(std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
    mapViewPresentationDelegate_ = std::move(delegate);
  }

  // The rating the shown one agrees with, read when the view loads (null for
  // a rating that is no agreement, or whose agreed rating is not stored).
  const std::shared_ptr<ORVHubRatingRecord>& agreedToRecommendation() const {
    return agreedToRecommendation_;
  }
  // The rating an agree or revoke applies to while its online prompt is open.
  const std::shared_ptr<ORVHubRatingRecord>& currentRecommendationForAction() const {
    return currentRecommendationForAction_;
  }
  const std::shared_ptr<ORVTableLazyLoadService>& loadService() const { return loadService_; }

  // The flags set when the view loads.
  bool recommendationFromMe() const { return recommendationFromMe_; }
  bool recommendationFromFollowedUser() const { return recommendationFromFollowedUser_; }
  bool recommendationFromOtherUser() const { return recommendationFromOtherUser_; }
  bool agreedRecommendation() const { return agreedRecommendation_; }
  bool directRecommendation() const { return directRecommendation_; }
  bool iAgreedRecommendation() const { return iAgreedRecommendation_; }

  // Outlets of the layout.
  struct Outlets {
    std::shared_ptr<ui::TableViewCell> userDescriptionTableViewCell;
    std::shared_ptr<ui::TableViewCell> secondaryUserDescriptionTableViewCell;
    std::shared_ptr<ui::TableViewCell> recommendationDescriptionTableViewCell;
    std::shared_ptr<ui::TableViewCell> agreeRecommendationTableViewCell;
    // Kept by the layout; the rows they stand for are made in code.
    std::shared_ptr<ui::TableViewCell> addRecommendationTableViewCell;
    std::shared_ptr<ui::TableViewCell> reportAbuseTableViewCell;
    std::shared_ptr<ui::TableViewCell> deleteRecommendationTableViewCell;
    std::shared_ptr<ui::Label> userNameLabel;
    std::shared_ptr<ui::ImageView> userAvatarImageView;
    std::shared_ptr<ui::ImageView> directRecommendationAvatarOverlayImageView;
    std::shared_ptr<ui::ImageView> recommendationRatingImageView;
    std::shared_ptr<ui::Label> secondaryUserNameLabel;
    std::shared_ptr<ui::ImageView> secondaryUserAvatarImageView;
    std::shared_ptr<ui::Label> recommendationTextLabel;
    std::shared_ptr<ui::Label> recommendationDateLabel;
    std::shared_ptr<ui::Label> agreeRecommendationCellLabel;
    std::shared_ptr<ui::Label> addRecommendationCellLabel;
    std::shared_ptr<ui::Label> reportAbuseCellLabel;
    std::shared_ptr<ui::Label> deleteRecommendationCellLabel;
  };
  void setOutlets(Outlets outlets) { outlets_ = std::move(outlets); }
  const Outlets& outlets() const { return outlets_; }
  // The separator laid over the table between the author and the text (null
  // until the view loads).
  const std::shared_ptr<ui::ImageView>& customCellBorderImageView() const {
    return customCellBorderImageView_;
  }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // Releases the outlets; the rating and the place stay, so that the view
  // can be loaded again when the screen shows once more.
  void viewDidUnload() override;
  unsigned supportedInterfaceOrientations() const override;
  std::optional<std::string> orv_nameForScreenTracking() const override;

  // Fills the rows from the rating (run when the view loads).
  void initView();
  // Sizes the text to its lines and puts the date under it.
  void updatePositionAndSizeOfUIComponents();

  // --- Actions ----------------------------------------------------------------------------

  // Opens the profile of the rating's author (nothing without an author).
  void openUserDetail(const std::shared_ptr<ORVHubRatingRecord>& rating);
  // Opens the write-a-rating screen for the place.
  void addNewRecommendation();
  // Deletes the shown rating through its place and leaves the screen at once.
  void deleteRecommendation();
  // Agree with or revoke `rating`: at once when a sync may run, else after
  // the online prompt's "Go online".
  void agreeToRecommendation(const std::shared_ptr<ORVHubRatingRecord>& rating);
  void agreeToRecommendationAction();
  void revokeAgreeToRecommendation(const std::shared_ptr<ORVHubRatingRecord>& rating);
  void revokeAgreeToRecommendationAction();
  // Asks to confirm the report (after the online prompt when no sync may run).
  void reportAbuse();
  // Stores the report of reportedRating() and thanks the user; nothing
  // without one.
  void reportRatingAbuse();
  void showActionSheetViewWithTitleCancelButtonTitleDesctructiveButtonTitleAndTag(
      const std::string& title, const std::string& cancelTitle, const std::string& destructiveTitle,
      int tag);

  // --- Table ------------------------------------------------------------------------------

  int numberOfSectionsInTableView(ui::TableView& tableView) override;
  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForHeaderInSection(ui::TableView& tableView,
                                                          int section) override;
  std::optional<double> tableViewHeightForFooterInSection(ui::TableView& tableView,
                                                          int section) override;
  std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView& tableView,
                                                            int section) override;
  std::shared_ptr<ui::View> tableViewViewForFooterInSection(ui::TableView& tableView,
                                                            int section) override;
  void tableViewWillDisplayCellForRowAtIndexPath(ui::TableView& tableView, ui::TableViewCell& cell,
                                                 const ui::IndexPath& indexPath) override;
  std::optional<ui::IndexPath> tableViewWillSelectRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                        const ui::IndexPath& indexPath) override;

  void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int buttonIndex) override;
  void actionSheetDidDismissWithButtonIndex(ui::ActionSheet& sheet, int buttonIndex) override;

  void userImageLoaded(const std::shared_ptr<ORVLazyLoadUser>& user) override;
  void userImageDidLoad(const ui::IndexPath&) override {}
  void imageDidLoad(const ui::IndexPath&) override {}

 private:
  // Section 1 shows the agreement layout (author, "agrees with", the agreed
  // rating's author, text, agree row) rather than the plain one (author,
  // text, action row).
  bool agreementLayout() const;
  bool agreedAuthorIsMe() const;
  // The rating "Report Abuse" reports: the shown one, or for the own
  // agreement the rating agreed with; null when there is none or it is not
  // stored in the Hub database (nothing could be reported).
  std::shared_ptr<ORVHubRatingRecord> reportedRating() const;
  // The plain layout's action row agrees or revokes (else it deletes).
  bool actionRowAgrees() const;
  double textRowHeight() const;
  std::shared_ptr<ui::TableViewCell> placeCell(ui::TableView& tableView);
  std::shared_ptr<ui::TableViewCell> centredCell(const std::string& text, const ui::Color& colour,
                                                 double fontSize) const;
  void styleAgreeRow();
  void selectRatingRow(int row);
  // The place as the places model has it (the opener's entry, else the
  // rating's own).
  std::shared_ptr<ORVMapObject> placeForActions() const;
  void deselectSelectedRow(bool animated);
  void showOnlinePrompt(int tag);

  std::shared_ptr<ORVHubRatingRecord> recommendation_;
  std::shared_ptr<ORVHubRatingRecord> agreedToRecommendation_;
  std::shared_ptr<ORVHubRatingRecord> currentRecommendationForAction_;
  std::shared_ptr<ORVGenericMapObject> mapEntry_;
  std::weak_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate_;
  std::shared_ptr<ORVTableLazyLoadService> loadService_;
  Outlets outlets_;
  std::shared_ptr<ui::ImageView> customCellBorderImageView_;
  // The users whose pictures the two author rows show.
  std::shared_ptr<ORVHubUser> authorRowUser_;
  std::shared_ptr<ORVHubUser> secondaryRowUser_;

  bool recommendationFromMe_ = false;
  bool recommendationFromFollowedUser_ = false;
  bool recommendationFromOtherUser_ = false;
  bool agreedRecommendation_ = false;
  bool directRecommendation_ = false;
  bool iAgreedRecommendation_ = false;
};
