#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/NotificationCenter.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/TableView.h"
#include "shell/ui/ORVUIViewController.h"

class ORVMapViewPresentationDelegate;

// The settings overview: a grouped table of nine sections that leads to the
// community screen, the store's rating page, the web help, the settings
// detail, the store page of the maker's guides, the hotel partner's page
// ("Support Us!"), the legal texts, and an information footer with the
// version and, while the Hub is enabled, the Hub user's id, whose row sends
// the Hub database to support. Sends the page view "/settings" whenever it
// will appear, and reloads the table on every appearance but the first (so
// the Hub rows follow a change made in the detail). Upright only on a
// phone, every orientation on a tablet. Tracked as "Settings Overview".
// Main thread.
//
// On a tablet the map screen that shows the overview (in a popover or a
// sheet, in its own navigation controller) is its presentation delegate: the
// overview's Done button (only while it is the root of its stack) asks it to
// close the popover, and the help row has it close the overview and present
// the help browser full screen.
class ORVSettingsViewController : public ORVUIViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate,
                                  public ui::ActionSheetDelegate {
 public:
  static constexpr const char* kNibName = "ORVSettingsViewController_iPhone";
  static constexpr const char* kScreenName = "Settings Overview";

  enum Section {
    kCommunitySection = 0,
    kRatingSection = 1,
    kHelpSection = 2,
    kSettingsSection = 3,
    kGuidesBannerSection = 4,
    kSupportSection = 5,
    kCopyrightSection = 6,
    kTermsSection = 7,
    kInformationSection = 8,
    kSectionCount = 9,
  };
  // The action sheets' tags.
  static constexpr int kSupportSheetTag = 0;
  static constexpr int kUploadSheetTag = 2;
  static constexpr double kHeaderHeight = 15;
  static constexpr double kBannerRowHeight = 125;
  // The banner labels' text colour.
  static constexpr int kBannerRed = 40, kBannerGreen = 97, kBannerBlue = 201;
  // The help row's alert without network.
  static constexpr const char* kNoNetworkHelpTitle =
      "No internet connection. Please connect with the internet to access help resources.";
  // The help row's alert when the installation names no help site.
  static constexpr const char* kNoHelpSiteTitle = "Help is not available";
  static constexpr const char* kNoHelpSiteMessage =
      "This installation of the app has no online help site.";
  // Browse hotels' alert when the partner's page cannot be opened.
  static constexpr const char* kNoHotelPartnerTitle = "Hotel booking is not available";
  static constexpr const char* kNoHotelPartnerMessage =
      "This installation of the app has no hotel booking partner.";
  // The store page of the maker's applications (the banner's page), on the
  // store's address.
  static constexpr const char* kMakerAppsStorePath = "developer/orvane";

  ORVSettingsViewController();
  ~ORVSettingsViewController() override;

  // The table (connected by the layout).
  const std::shared_ptr<ui::TableView>& myTableView() const { return myTableView_; }
  void setMyTableView(std::shared_ptr<ui::TableView> table) { myTableView_ = std::move(table); }
  std::shared_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate() const {
    return mapViewPresentationDelegate_.lock();
  }
  void setMapViewPresentationDelegate(std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
    mapViewPresentationDelegate_ = std::move(delegate);
  }
  // True from the view's load until its first appearance.
  bool firstLaunch() const { return firstLaunch_; }

  void viewDidLoad() override;
  void viewDidUnload() override;
  void viewWillAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;
  std::optional<std::string> orv_nameForScreenTracking() const override;

  // The Done button: on a tablet the delegate closes its popover (or
  // sheet); on a phone the screen is dismissed. Animated.
  void popBackViewController();

  // Table.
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
  void tableViewWillDisplayCellForRowAtIndexPath(ui::TableView& tableView, ui::TableViewCell& cell,
                                                 const ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                        const ui::IndexPath& indexPath) override;

  // Action sheets.
  void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int buttonIndex) override;
  void actionSheetDidDismissWithButtonIndex(ui::ActionSheet& sheet, int buttonIndex) override;

  // The information rows' texts: "<CFBundleName>  Version: <version>" and
  // "Hub User: <Hub id>" (64-bit; 0 without an active user or Hub id).
  static std::string versionLine();
  static std::string hubUserLine();
  // The banner's page in the outside browser; nothing without a store.
  static std::optional<std::string> makerAppsStoreURL();
  // The alert's text after the upload to support succeeded.
  static std::string uploadSuccessText();

  // Registers the layout (a grouped table as the view, connected as
  // myTableView); the screen does it when made.
  static void registerLayoutsOnce();

 private:
  void pushScreen(const std::shared_ptr<ui::ViewController>& screen, bool hidesBottomBar);
  void openHelp();
  void openHelpPage(const std::string& helpFile, const std::string& title,
                    const std::string& pageView);
  void openMakerApps();
  void showSupportSheet();
  void showUploadSheet();
  void uploadHubDatabase();
  void updateDoneButton();
  std::shared_ptr<ui::TableViewCell> bannerCell(ui::TableView& tableView);
  void deselectSelectedRow(bool animated);

  std::shared_ptr<ui::TableView> myTableView_;
  std::weak_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate_;
  bool firstLaunch_ = false;
  std::vector<base::ObserverToken> menuObservers_;
};
