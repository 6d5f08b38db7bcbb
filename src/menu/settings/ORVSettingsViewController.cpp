/*
 * Runs the settings overview from one table, in which the section constants decide the row counts,
 * the cells and what a tap does. Text rows come from kSettingsTextRows, while the banner and the
 * information rows have branches of their own. A tap pushes a screen, opens an outside page, or
 * shows an action sheet whose answer returns through the delegate methods and is told apart by the
 * sheet's tag. The selection is cleared at once, when the sheet has gone, or when the screen
 * appears again. The table comes from settingsLayout and may be absent, so code using the member
 * checks it first.
 */
#include "menu/settings/ORVSettingsViewController.h"

#include <cinttypes>
#include <cstdio>
#include <string>
#include <utility>

#include "booking/ORVHotelBookingLinkBuilder.h"
#include "booking/ORVLaunchOtherAppUtil.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubSupport.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "menu/analytics/ORVAnalytics.h"
#include "menu/navigation/ORVDrawerNavigationItem.h"
#include "menu/settings/ORVChangeSettingsViewController.h"
#include "menu/settings/ORVHelpViewController.h"
#include "menu/settings/ORVLegalViewController.h"
#include "menu/settings/ORVWebHelpUtil.h"
#include "platform/base/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVGuideConfigurationFactory.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVHelpWebBrowserViewController.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "shell/ui/ORVTableViewCellWithCenteredImage.h"
#include "shell/ui/ORVUserInterfaceUtil.h"
#include "social/sharing/ORVSocialViewController.h"

namespace {

constexpr const char* kSettingsLog = "ORVSettingsViewController";
// Reuse identifiers. A dequeued cell keeps the subviews and the selection style it was made with,
// so the banner and the information rows need identifiers of their own.
constexpr const char* kCommunityCell = "c10";
constexpr const char* kBannerCell = "c11";
constexpr const char* kTextCell = "c12";
constexpr const char* kInformationCell = "c13";
// Tags of the banner cell's views.
constexpr int kBannerImageTag = 1;
constexpr int kBannerTitleTag = 2;
constexpr int kBannerSubtitleTag = 3;

std::string settingsText(const std::string& key) {
  return ORVLocalization::localizedString(key);
}

// Does nothing while there is no shared analytics instance, so callers need no check.
void trackSettingsPageView(const std::string& page) {
  if (const auto analytics = ORVAnalytics::sharedInstance()) analytics->trackPageView(page);
}

// `format` with each "%@" replaced by the next value.
std::string settingsFormat(const std::string& format, const std::vector<std::string>& values) {
  // Copies the text up to each marker, then the value, and goes on behind the marker's two
  // characters. Inserted values are not scanned again, so a "%@" inside a value stays as it is.
  // "%@  Version: %@" with "App" and "2.1" finds markers at 0 and 13 and gives "App  Version:
  // 2.1".
  std::string text;
  std::size_t from = 0;
  std::size_t next = 0;
  for (std::size_t at = format.find("%@"); at != std::string::npos; at = format.find("%@", from)) {
    text += format.substr(from, at - from);
    // A marker with no value left is dropped; surplus values are ignored.
    if (next < values.size()) text += values[next++];
    from = at + 2;
  }
  // After a marker at the very end, from equals the length, for which substr gives an empty
  // string.
  return text + format.substr(from);
}

// The rows that show a text, an image and a disclosure indicator.
struct SettingsTextRow {
  int section;
  int row;
  const char* text;
  const char* image;  // "" for none
};
// Each text is both the key for the translation and, untranslated, a part of the row's
// accessibility identifier, so changing it affects both. The entries have to match
// tableViewNumberOfRowsInSection: a row counted there but absent here gets a blank cell.
constexpr SettingsTextRow kSettingsTextRows[] = {
    {ORVSettingsViewController::kCommunitySection, 0, "Orvane Community", "SocialFacebookIcon.png"},
    {ORVSettingsViewController::kRatingSection, 0, "Rate this App", "HelpRatingsIcon"},
    {ORVSettingsViewController::kHelpSection, 0, "Help", "SettingsHelpIcon.png"},
    {ORVSettingsViewController::kSettingsSection, 0, "Settings", "SettingsSettingsIcon.png"},
    {ORVSettingsViewController::kSupportSection, 0, "Support Us!", "PiggyBank"},
    {ORVSettingsViewController::kCopyrightSection, 0, "Copyright", "SettingsCopyrightIcon.png"},
    {ORVSettingsViewController::kTermsSection, 0, "Terms and Conditions", ""},
    {ORVSettingsViewController::kTermsSection, 1, "Privacy Policy", ""},
};

const SettingsTextRow* settingsTextRow(const ui::IndexPath& indexPath) {
  for (const auto& row : kSettingsTextRows) {
    if (row.section == indexPath.section && row.row == indexPath.row) return &row;
  }
  return nullptr;
}

// For an owner of another class the table is still made, only not connected. The screen holds the
// table, so the table gets weak references back; strong ones would form a cycle that keeps both
// alive.
std::vector<std::shared_ptr<ui::Object>> settingsLayout(ui::Object* owner) {
  auto table = std::make_shared<ui::TableView>(ui::Screen::mainScreen().bounds(),
                                               ui::TableViewStyle::Grouped);
  table->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  if (auto* screen = dynamic_cast<ORVSettingsViewController*>(owner)) {
    screen->setMyTableView(table);
    table->setDataSource(screen->weakSelf<ui::TableViewDataSource>());
    table->setDelegate(screen->weakSelf<ui::TableViewDelegate>());
  }
  return {table};
}

}  // namespace

void ORVSettingsViewController::registerLayoutsOnce() {
  // Every new screen calls this, so a layout already registered under the name is left as it is.
  if (!ui::Nib::exists(kNibName)) ui::Nib::registerNib(kNibName, &settingsLayout);
}

// The base class is constructed before the body runs, so it receives the name first and the layout
// is registered afterwards; the layout has to exist by the time the view is loaded.
ORVSettingsViewController::ORVSettingsViewController() : ORVUIViewController(kNibName) {
  registerLayoutsOnce();
}

ORVSettingsViewController::~ORVSettingsViewController() = default;

// --- Life cycle -------------------------------------------------------------------------------

void ORVSettingsViewController::viewDidLoad() {
  ORVUIViewController::viewDidLoad();
  view()->setAccessibilityIdentifier("settings");
  // Set again at each load, so the first appearance after it skips the reload of a table that is
  // still new.
  firstLaunch_ = true;
  if (ui::isPad()) {
    setTitle(settingsText("Settings"));
  } else {
    // The back button of the screens pushed from here; the bar shows the logo.
    setTitle(settingsText("Back"));
    navigationItem()->setTitleView(
        std::make_shared<ui::ImageView>(ui::imageNamed("orvane_logo_white")));
  }
  // The tokens are kept in the screen; a later load replaces those of the load before.
  menuObservers_ = ORVDrawerNavigationItem::configureMenuNavigationItem(self<ui::ViewController>());
}

void ORVSettingsViewController::viewDidUnload() {
  ORVUIViewController::viewDidUnload();
  // Lets go of the table along with the view. Until the next load connects a new one, the null
  // checks in the other methods take effect.
  myTableView_.reset();
}

void ORVSettingsViewController::viewWillAppear(bool animated) {
  ORVUIViewController::viewWillAppear(animated);
  // Decided at each appearance and not at load, because it depends on the navigation stack the
  // screen is in at that time.
  updateDoneButton();
  trackSettingsPageView("/settings");
  deselectSelectedRow(animated);
  if (firstLaunch_) {
    firstLaunch_ = false;
  } else if (myTableView_) {
    myTableView_->reloadData();
  }
}

void ORVSettingsViewController::updateDoneButton() {
  auto* navigation = navigationController();
  // The order matters: a missing navigation controller ends the test early, and the size is known
  // to be 1 before front() is called, which needs a list that is not empty.
  const bool root = navigation && navigation->viewControllers().size() == 1 &&
                    navigation->viewControllers().front().get() == this;
  if (ui::isPad() && root) {
    navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withSystemItem(
        ui::BarButtonSystemItem::Done,
        ui::makeAction(self<ORVSettingsViewController>(),
                       &ORVSettingsViewController::popBackViewController,
                       "popBackViewController")));
    navigationItem()->rightBarButtonItem()->setAccessibilityIdentifier("settings.done");
  }
}

void ORVSettingsViewController::popBackViewController() {
  if (!ui::isPad()) {
    dismissViewControllerAnimatedCompletion(true, nullptr);
    return;
  }
  // The lock gives null when no delegate was set or when it no longer exists, and otherwise keeps
  // it alive during the call.
  if (const auto delegate = mapViewPresentationDelegate()) {
    delegate->dismissActivePopover();
  } else {
    base::logInfo(kSettingsLog) << "Done without a map screen to close the settings";
  }
}

unsigned ORVSettingsViewController::supportedInterfaceOrientations() const {
  return ui::isPad() ? ui::kInterfaceOrientationMaskAll : ui::kInterfaceOrientationMaskPortrait;
}

bool ORVSettingsViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) const {
  // The same rule as the mask above, for a caller that asks about one orientation; the two have to
  // be changed together.
  return ui::isPad() || orientation == ui::InterfaceOrientation::Portrait;
}

std::optional<std::string> ORVSettingsViewController::orv_nameForScreenTracking() const {
  return std::string(kScreenName);
}

// --- Texts --------------------------------------------------------------------------------------

std::string ORVSettingsViewController::versionLine() {
  // A key missing from the bundle's dictionary becomes an empty string, so the rest of the line is
  // still shown.
  return settingsFormat(
      settingsText("%@  Version: %@"),
      {ORVApplicationBundle::stringForInfoDictionaryKey("CFBundleName").value_or(""),
       ORVApplicationBundle::stringForInfoDictionaryKey("CFBundleShortVersionString")
           .value_or("")});
}

std::string ORVSettingsViewController::hubUserLine() {
  std::int64_t hubId = 0;
  // Asked at each call, so reloading the table also picks up a change of user.
  if (const auto user = ORVHubObjectController::sharedInstance()->activeUser()) {
    hubId = user->hubID().value_or(0);
  }
  return settingsText("Hub User") + ": " + std::to_string(hubId);
}

std::string ORVSettingsViewController::uploadSuccessText() {
  // Without a support address a translated name takes its place, so the sentence has no gap.
  const std::string address = ORVHelpWebBrowserViewController::supportEmailAddress();
  return settingsFormat(settingsText("upload_to_support_success_text"),
                        {address.empty() ? settingsText("Orvane support") : address});
}

// --- Table --------------------------------------------------------------------------------------

int ORVSettingsViewController::numberOfSectionsInTableView(ui::TableView&) {
  return kSectionCount;
}

// Sections that do not apply are emptied and not removed, so the section constants remain valid
// indexes in all the table methods. The header height is derived from this count too.
int ORVSettingsViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
  if (section == kTermsSection) return 2;
  // Both rows open a store page: without a store they are not shown.
  if ((section == kRatingSection || section == kGuidesBannerSection) &&
      !ORVGuideConfigurationFactory::storeAddress()) {
    return 0;
  }
  // "Support Us!" opens the hotel partner's search: without a partner it is
  // not shown.
  if (section == kSupportSection && !ORVHotelBookingLinkBuilder::hasPartner()) return 0;
  // The Hub user's row comes second, so the version stays at row 0 whether the Hub is enabled or
  // not.
  if (section == kInformationSection) {
    return ORVHubSyncPolicyController::sharedInstance()->hubEnabled() ? 2 : 1;
  }
  // The remaining sections have one row each; an index outside 0 to 8 has none.
  return section >= 0 && section < kSectionCount ? 1 : 0;
}

std::shared_ptr<ui::TableViewCell> ORVSettingsViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  if (indexPath.section == kGuidesBannerSection) return bannerCell(tableView);
  if (indexPath.section == kInformationSection) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kInformationCell);
    if (!cell) {
      cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kInformationCell);
      // No highlight on either row, although the Hub user's row does answer a tap.
      cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    }
    // Done for new and reused cells alike, since a cell may come back from the other information
    // row with that row's text.
    const auto label = cell->textLabel();
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTextColor(ui::Color::white(1.0 / 3));
    cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
    label->setText(indexPath.row == 0 ? versionLine() : hubUserLine());
    return cell;
  }
  const char* identifier = indexPath.section == kCommunitySection ? kCommunityCell : kTextCell;
  auto cell = tableView.dequeueReusableCellWithIdentifier(identifier);
  if (!cell) {
    cell = std::make_shared<ORVTableViewCellWithCenteredImage>(ui::TableViewCellStyle::Default,
                                                               identifier);
  }
  // Null when the table of texts has no such row. Text, image and identifier are then set to empty
  // ones and not skipped, because a reused cell would otherwise keep those of an earlier row.
  const SettingsTextRow* row = settingsTextRow(indexPath);
  cell->textLabel()->setText(row ? settingsText(row->text) : std::string());
  // The first character of "" is the terminating zero, so the two terms rows get an empty image
  // without a lookup by name.
  cell->imageView()->setImage(row && *row->image ? ui::imageNamed(row->image) : ui::Image());
  cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
  // Named by the row's untranslated text: "settings.row.Settings".
  cell->setAccessibilityIdentifier(row ? std::string("settings.row.") + row->text : std::string());
  return cell;
}

std::shared_ptr<ui::TableViewCell> ORVSettingsViewController::bannerCell(ui::TableView& tableView) {
  auto cell = tableView.dequeueReusableCellWithIdentifier(kBannerCell);
  // The image view and the two labels are added once, when the cell is made, and found again by
  // their tags. Adding them outside this block would stack another set on each reuse.
  if (!cell) {
    cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kBannerCell);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    auto image = std::make_shared<ui::ImageView>();
    image->setTag(kBannerImageTag);
    image->setContentMode(ui::ContentMode::Center);
    cell->contentView()->addSubview(image);
    // Captures the cell by reference, which is sound because it is called only within this block.
    // The label texts are translated here once and are not set again on reuse.
    const auto addLabel = [&](int tag, const char* text, double size) {
      auto label = std::make_shared<ui::Label>();
      label->setTag(tag);
      label->setBackgroundColor(ui::Color::clear());
      label->setTextColor(ui::Color::rgb255(kBannerRed, kBannerGreen, kBannerBlue));
      label->setShadowColor(ui::Color::white(1));
      label->setFont(ui::Font::boldSystem(size));
      label->setText(settingsText(text));
      cell->contentView()->addSubview(label);
    };
    addLabel(kBannerTitleTag, "Our New City Guides", 19);
    // The whole text, with its escaped character, is the key for the translation.
    addLabel(kBannerSubtitleTag, "Tap here to view \xE2\x96\xB8", 13);
  }
  const ui::Image banner = ui::imageNamed("orvaneguides_ad");
  const double width = view()->frame().width;
  // The left edge of the picture when centred in the view. The labels are placed from it, so they
  // keep their place on the picture at any width: with a view of 320 and a picture of 300, left is
  // 10, the title starts at 22 and the subtitle at 54. A picture wider than the view gives a
  // negative value.
  const double left = (width - banner.size().width) / 2;
  // Setting the picture needs the cast to an image view; for the labels below the base type is
  // enough, as only their frames change.
  if (auto image = std::dynamic_pointer_cast<ui::ImageView>(cell->viewWithTag(kBannerImageTag))) {
    image->setImage(banner);
    image->setFrame({0, 0, width, kBannerRowHeight});
  }
  if (auto title = cell->viewWithTag(kBannerTitleTag)) title->setFrame({left + 12, 12, 200, 30});
  if (auto subtitle = cell->viewWithTag(kBannerSubtitleTag)) {
    subtitle->setFrame({left + 44, 40, 150, 20});
  }
  return cell;
}

std::optional<double> ORVSettingsViewController::tableViewHeightForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  return indexPath.section == kGuidesBannerSection ? kBannerRowHeight : tableView.rowHeight();
}

std::optional<double> ORVSettingsViewController::tableViewHeightForHeaderInSection(
    ui::TableView& tableView, int section) {
  // A section without rows takes no room (not 0: the standard header).
  if (tableViewNumberOfRowsInSection(tableView, section) == 0) return 0.000001;
  return kHeaderHeight;
}

std::optional<double> ORVSettingsViewController::tableViewHeightForFooterInSection(ui::TableView&,
                                                                                   int) {
  // Not 0: a grouped table would then use its standard footer.
  return 0.000001;
}

void ORVSettingsViewController::tableViewWillDisplayCellForRowAtIndexPath(ui::TableView&,
                                                                          ui::TableViewCell& cell,
                                                                          const ui::IndexPath&) {
  // Set at display time, which covers the text, banner and information cells in one place.
  cell.setBackgroundColor(ui::Color::white(1));
}

// --- Actions ------------------------------------------------------------------------------------

void ORVSettingsViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                                                 const ui::IndexPath& indexPath) {
  // Rows that push a screen or show a sheet are left selected here and cleared by
  // deselectSelectedRow later. The rating and help rows are deselected at once, because the
  // overview may stay in view and so get no new appearance.
  switch (indexPath.section) {
    case kCommunitySection:
      pushScreen(std::make_shared<ORVSocialViewController>(), true);
      break;
    case kRatingSection:
      ORVLaunchOtherAppUtil::launchAppStoreToRateApp("Rate-settings");
      tableView.deselectRowAtIndexPathAnimated(indexPath, true);
      break;
    case kHelpSection:
      openHelp();
      tableView.deselectRowAtIndexPathAnimated(indexPath, true);
      break;
    case kSettingsSection:
      pushScreen(ORVChangeSettingsViewController::create(), true);
      break;
    case kGuidesBannerSection:
      // Counted on the tap, before it is known whether there is a store page to open.
      trackSettingsPageView("/settings/orvaneguides_ad");
      openMakerApps();
      break;
    case kSupportSection:
      showSupportSheet();
      break;
    case kCopyrightSection:
      pushScreen(std::make_shared<ORVLegalViewController>(), true);
      trackSettingsPageView("/settings/copyright");
      break;
    case kTermsSection:
      // The row numbers follow the terms entries in kSettingsTextRows; changing their order there
      // means changing it here.
      if (indexPath.row == 0) {
        openHelpPage("TermsAndConditions", "Terms and Conditions", "/settings/terms");
      } else {
        openHelpPage("PrivacyPolicy", "Privacy Policy", "/settings/privacy");
      }
      break;
    case kInformationSection:
      // The version row, row 0, does nothing on a tap.
      if (indexPath.row == 1) showUploadSheet();
      break;
    default:
      break;
  }
}

void ORVSettingsViewController::pushScreen(const std::shared_ptr<ui::ViewController>& screen,
                                           bool hidesBottomBar) {
  auto* navigation = navigationController();
  // Callers get no result: without a navigation stack the screen is not shown, and the log line is
  // the only sign.
  if (!navigation) {
    base::logError(kSettingsLog) << "the settings are not in a navigation stack";
    return;
  }
  // Set before the push, as the property is read when the screen is pushed.
  screen->setHidesBottomBarWhenPushed(hidesBottomBar);
  navigation->pushViewControllerAnimated(screen, true);
}

void ORVSettingsViewController::openHelpPage(const std::string& helpFile, const std::string& title,
                                             const std::string& pageView) {
  auto help = std::make_shared<ORVHelpViewController>();
  help->setHelpHTMLFile(helpFile);
  // The title arrives as an untranslated key and is looked up here, while the file name is passed
  // on as it is.
  help->setTitle(settingsText(title));
  pushScreen(help, false);
  trackSettingsPageView(pageView);
}

void ORVSettingsViewController::openHelp() {
  // May be empty when no help site is set. The rfind from position 0 below can match only at the
  // very start, which makes it a test for the prefix "file:".
  const auto address = ORVWebHelpUtil::webBasedHelpURL();
  // Pages of the package need no network.
  const bool packaged = address && address->rfind("file:", 0) == 0;
  // The network is checked before the missing address, so with neither of them the alert speaks of
  // the network.
  if (!packaged && !ORVHubSyncPolicyController::sharedInstance()->is3GOrWifiAvailable()) {
    ORVUserInterfaceUtil::
        showAlertViewWithTitleMessageDelegateTagCancelButtonTitleOtherButtonTitles(
            settingsText(kNoNetworkHelpTitle), "", {}, 0, settingsText("Ok"), {});
    return;
  }
  if (!address) {
    base::logInfo(kSettingsLog) << "no web help: " << ORVWebHelpUtil::kHelpHostKey << " is not set";
    // Say why the row opens nothing rather than leave the tap unanswered.
    ORVUserInterfaceUtil::
        showAlertViewWithTitleMessageDelegateTagCancelButtonTitleOtherButtonTitles(
            settingsText(kNoHelpSiteTitle), settingsText(kNoHelpSiteMessage), {}, 0,
            settingsText("Ok"), {});
    return;
  }
  auto browser =
      ORVWebBrowserViewController::webBrowserForURITitle<ORVHelpWebBrowserViewController>(
          *address, settingsText("Help"));
  if (!ui::isPad()) {
    // On a phone the browser joins the stack and the bottom bar stays, as with the terms pages.
    pushScreen(browser, false);
    return;
  }
  // Held in a local until the end: the overview is dismissed below, and the weak member alone
  // would not keep the delegate alive for the calls that follow.
  const auto delegate = mapViewPresentationDelegate();
  // To present the browser the delegate must also be a view controller. One that is not gives
  // null, as a missing one does, and both end in the log line.
  const auto presenter = std::dynamic_pointer_cast<ui::ViewController>(delegate);
  if (!presenter) {
    base::logInfo(kSettingsLog) << "Help without a map screen to present the browser";
    return;
  }
  browser->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
  // The overview goes first and without animation, so that the presenter is free when it is asked
  // to show the browser; a view controller presents one screen at a time.
  delegate->dismissViewControllerUsingCurrentPresentationContextWithAnimation(*this, false);
  ui::Application::sharedApplication().setStatusBarHiddenWithAnimation(true, false);
  presenter->presentViewControllerAnimatedCompletion(browser, true, nullptr);
}

std::optional<std::string> ORVSettingsViewController::makerAppsStoreURL() {
  const auto store = ORVGuideConfigurationFactory::storeAddress();
  if (!store) return std::nullopt;
  // Joined without a separator, so a slash between the two parts has to come from the store's
  // address.
  return *store + kMakerAppsStorePath;
}

void ORVSettingsViewController::openMakerApps() {
  if (const auto address = makerAppsStoreURL()) {
    ui::Application::sharedApplication().openURL(*address);
  }
  // Done with or without a store. Going to the outside browser and back does not make the overview
  // appear anew, so viewWillAppear would not clear the row.
  deselectSelectedRow(true);
}

void ORVSettingsViewController::showSupportSheet() {
  // The sheet is shown in the table, so without a table there is none.
  if (!myTableView_) return;
  // There is no destructive button, so a click other than cancel means "Browse hotels";
  // actionSheetClickedButtonAtIndex relies on this and does not look at the index again.
  ORVUserInterfaceUtil::
      showActionSheetInViewTitleDelegateTagCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
          *myTableView_, settingsText("support_and_book_hotel_explain_text"),
          weakSelf<ui::ActionSheetDelegate>(), kSupportSheetTag, settingsText("Maybe later"),
          std::nullopt, {settingsText("Browse hotels")});
}

void ORVSettingsViewController::showUploadSheet() {
  // "Send" is passed as the destructive button, and the handler compares the click with that
  // button's index. Moved among the other buttons, it would no longer start the upload.
  ORVUserInterfaceUtil::
      showActionSheetInViewTitleDelegateTagCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
          *view(), settingsText("Send data to Orvane support"), weakSelf<ui::ActionSheetDelegate>(),
          kUploadSheetTag, settingsText("Cancel"), settingsText("Send"), {});
}

void ORVSettingsViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet,
                                                                int buttonIndex) {
  // Cancel needs nothing more here, as the row is deselected when the sheet has been dismissed.
  if (buttonIndex == sheet.cancelButtonIndex()) return;
  if (sheet.tag() == kSupportSheetTag) {
    // Set before the launch, so that the source is in place when the partner's page is opened.
    ORVHotelBookingLinkBuilder::sharedInstance()->setBookingUrlOpeningSource(
        ORVHotelBookingLinkBuilder::kSupportUs);
    if (!ORVLaunchOtherAppUtil::launchHotelPartnerInSafari()) {
      // No partner is set (or its page does not open): say so.
      ORVUserInterfaceUtil::
          showAlertViewWithTitleMessageDelegateTagCancelButtonTitleOtherButtonTitles(
              settingsText(kNoHotelPartnerTitle), settingsText(kNoHotelPartnerMessage), {}, 0,
              settingsText("Ok"), {});
    }
  } else if (sheet.tag() == kUploadSheetTag && buttonIndex == sheet.destructiveButtonIndex()) {
    uploadHubDatabase();
  }
}

void ORVSettingsViewController::actionSheetDidDismissWithButtonIndex(ui::ActionSheet&, int) {
  // Reached after either sheet and whichever button closed it, so the tapped row does not stay
  // selected.
  deselectSelectedRow(true);
}

void ORVSettingsViewController::uploadHubDatabase() {
  // The copy and the upload run on a worker; the answer comes on the main loop.
  ORVHubSupport::storeHubDatabaseOnS3([](const base::Status& status, const std::string&) {
    // The callback captures nothing and uploadSuccessText is static, so the answer may arrive
    // after this screen has gone. On failure the status's own error text is shown, without a
    // translation.
    ORVUserInterfaceUtil::
        showAlertViewWithTitleMessageDelegateTagCancelButtonTitleOtherButtonTitles(
            "", status.ok() ? uploadSuccessText() : status.error(), {}, 0, settingsText("Ok"), {});
  });
}

void ORVSettingsViewController::deselectSelectedRow(bool animated) {
  // Without a table or a selected row this does nothing, so it can be called from several places,
  // even twice for one tap.
  if (!myTableView_) return;
  if (const auto selected = myTableView_->indexPathForSelectedRow()) {
    myTableView_->deselectRowAtIndexPathAnimated(*selected, animated);
  }
}
