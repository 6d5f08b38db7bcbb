// What a tap on a row of the place screen does.
#include <filesystem>

#include <nlohmann/json.hpp>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "hub/ORVHubPersistID.h"
#include "menu/usage/ORVDataCollectionRecommendation.h"
#include "placedetail/ORVMapEntryServices.h"
#include "placedetail/ORVMapEntryViewController.h"
#include "placedetail/ORVPlaceListScreen.h"
#include "placedetail/ORVPopoverAndWikiViewDelegate.h"
#include "placedetail/ORVWikiViewController.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVMapObject.h"
#include "places/ORVPrivateUserMapObject.h"
#include "places/ORVRatingRecord.h"
#include "places/ORVWikiArticle.h"
#include "platform/base/Files.h"
#include "platform/device/DeviceFacts.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVWebBrowserViewController.h"

namespace {

std::string selectionText(const std::string& key) {
  return ORVLocalization::localizedString(key);
}

}  // namespace

void ORVMapEntryViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table,
                                                                 const ui::IndexPath& path) {
  // The branches are tried from top to bottom and the first match wins: section 0 of an own place
  // opens the editor, while section 0 of another place goes on to the later tests.
  const int s = path.section;
  const auto& place = mapEntry();
  const auto services = ORVMapEntryServices::current();
  auto* nav = navigationController();
  if (s == 0 && isOwnPlace()) {
    // A quick second tap finds the editor already on top: the row stays selected.
    if (nav && std::dynamic_pointer_cast<ORVMapEntryEditViewController>(nav->topViewController())) {
      return;
    }
    // A place without a name opens the editor with an empty text. The delegate is set before the
    // push, so the editor has it from the moment it appears.
    auto editor =
        std::make_shared<ORVMapEntryEditViewController>(place->nameLocalized().value_or(""));
    editor->setDelegate(self<ORVMapEntryViewControllerDelegate>());
    if (nav) nav->pushViewControllerAnimated(editor, true);
  } else if ((s == showRecommendationsSection_ || s == featurableRecommendationsSection_) &&
             mapObject()) {
    // The row is an index into the list that its own section shows, so the section picks the list
    // first. Reading row 2 from the other list could open a different rating.
    const auto ratings = s == showRecommendationsSection_
                             ? mapObject()->recommendations()
                             : mapObject()->recommendationsWithFeaturableRecommendations();
    // The sign test comes before the cast, because a negative row would turn into a huge unsigned
    // number. With 3 ratings only rows 0 to 2 pass; other rows are just deselected.
    if (services.ratings && ratings && path.row >= 0 &&
        static_cast<std::size_t>(path.row) < ratings->size()) {
      const auto rating = (*ratings)[static_cast<std::size_t>(path.row)];
      if (auto detail =
              services.ratings->ratingDetailScreen(rating, place, mapViewPresentationDelegate_);
          detail && nav) {
        nav->pushViewControllerAnimated(detail, true);
      }
      // Only a rating that is also an ORVHubPersistID leaves a usage record. This does not depend
      // on the push above: the record is stored even when there was no detail screen to show.
      if (const auto* id = dynamic_cast<const ORVHubPersistID*>(rating.get())) {
        auto record = ORVDataCollectionRecommendation::initWithRecommendation(*id);
        record->setType(services.ratings->authorFollowed(*rating)
                            ? ORVDataCollectionRecommendation::kAuthorFollowed
                            : ORVDataCollectionRecommendation::kAuthorNotFollowed);
        services.storeRecommendationRecord(record);
      }
    }
  } else if (s == addFavoritesSection_) {
    // The page view is counted for a tap on any row of this section, though only row 0 opens the
    // list management.
    services.trackPageView("/mapobject/detailscreen/addtolist");
    if (path.row == 0) openListManagement();
  } else if (s == addNoteSection_) {
    openNoteEditor();
  } else if (s == wikiAbstractSection_) {
    // The abstract row stays selected whatever happens.
    openArticle();
    return;
  } else if (s >= baseMapDetailsSection_ &&
             s < baseMapDetailsSection_ + static_cast<std::int64_t>(numberOfDetailSections())) {
    actionForDetailSection(static_cast<std::size_t>(s - baseMapDetailsSection_));
  } else if (s == mapCellSection_) {
    showMapObjectOnMap(place);
  } else if (s == bookingHotelPriceSection_) {
    didPressBookingButton(nullptr);
  } else if (s == getYourGuideBookTicketSection_ && place) {
    openToursPartnerPage();
  }
  // Reached by each branch that did not return, and also by a tap that matched none of them.
  table.deselectRowAtIndexPathAnimated(path, false);
}

// The state on disk decides what a tap does. If the folder that should hold the article file is
// missing, the wiki download is toggled; if the folder is there but the file is not, nothing
// happens; if both exist, the viewer opens.
void ORVMapEntryViewController::openArticle() {
  if (!wikiArticle_ || !wikiArticle_->uri()) return;
  const std::string& file = *wikiArticle_->uri();
  if (!base::files::isDirectory(std::filesystem::path(file).parent_path().string())) {
    toggleWikiDownloadWithSuccessMessage(std::nullopt);
    return;
  }
  if (!base::files::exists(file)) return;
  auto viewer = std::make_shared<ORVWikiViewController>();
  wikidetailViewController_ = viewer;
  if (mapEntry()) {
    viewer->setMap(
        ORVMapDatabasePool::sharedInstance()->mapForCoordinate(mapEntry()->coordinate()));
  }
  viewer->setMapViewPresentationDelegate(mapViewPresentationDelegate_);
  viewer->setCurrentArticle(wikiArticle_);
  viewer->setHidesBottomBarWhenPushed(true);
  viewer->setCurrentMapEntry(mapEntry());
  auto* nav = navigationController();
  // Only the bottom screen of the navigation stack counts, recognised by its type, however many
  // screens lie above it. The empty test must come first, since front() on an empty list is
  // undefined.
  bool fromList = false;
  if (nav && !nav->viewControllers().empty()) {
    fromList = dynamic_cast<ORVPlaceListScreen*>(nav->viewControllers().front().get()) != nullptr;
  }
  viewer->setOpenedFromWikiPlusScreen(fromList);
  // On a pad the delegate presents the viewer, and without a delegate nothing appears; the
  // navigation stack is not used as a fallback there.
  if (ui::isPad()) {
    if (auto presenter = popoverAndWikiViewDelegate()) presenter->pushWikiViewController(viewer);
  } else if (nav) {
    nav->pushViewControllerAnimated(viewer, true);
  }
}

// The tests run from left to right and stop at the first failure, so the system is asked about
// "tel:" only on a phone.
bool ORVMapEntryViewController::canPlaceCalls() {
  return device::facts().modelName() == "iPhone" && !ui::isPad() &&
         ui::Application::sharedApplication().canOpenURL("tel:");
}

// Takes the position among the detail sections, counted from 0, and lets detailSlot turn it into
// the slot number that names the action. Only slots 2 and 3 act; a tap on any other slot does
// nothing here.
void ORVMapEntryViewController::actionForDetailSection(std::size_t i) {
  const auto slot = detailSlot(i);
  auto place = mapObject();
  if (!slot || !place) return;
  if (*slot == 2) {
    // Calls are offered on a phone only, and the link leaves the program
    // only through the system's URL handling.
    if (!canPlaceCalls() || !place->phone()) return;
    std::string message = selectionText("Do you want to call %@?");
    // Only the first placeholder is replaced: a place named Harbour gives "Do you want to call
    // Harbour?". A translation without the placeholder is shown unchanged.
    if (const auto at = message.find("%@"); at != std::string::npos) {
      message.replace(at, 2, place->nameLocalized().value_or(""));
    }
    showActionSheetWithMessageAndDesctructiveButtonTitleWithTagHavingURI(
        message, selectionText("Call"), kPhoneSheetTag, "tel:" + *place->phone());
  } else if (*slot == 3) {
    std::string link;
    if (auto site = place->website()) {
      link = site->rfind("http", 0) == 0 ? *site : "http://" + *site;
    } else if (auto hotel = std::dynamic_pointer_cast<ORVAddonPublicMapObject>(place)) {
      link = hotel->bookingUri().value_or("");
    }
    showActionSheetWithMessageAndDesctructiveButtonTitleWithTagHavingURI(
        std::nullopt, selectionText("Open in Safari"), kWebsiteSheetTag, link);
  }
}

void ORVMapEntryViewController::openToursPartnerPage() {
  const auto services = ORVMapEntryServices::current();
  const auto& place = mapEntry();
  if (!services.toursPartner || !place) return;
  const auto url = services.toursPartner->urlForPOI(place->uniqueId());
  if (!url) return;
  nlohmann::json properties = {{"Orvane mapID", currentMapID_}, {"Orvane url", *url}};
  // The identifier is optional, so the property is left out of the event rather than sent empty.
  if (place->uniqueId()) properties["Orvane uniqueID"] = *place->uniqueId();
  // The tap is tracked once a page address is known and before the device is looked at, so both
  // ways of opening the page are counted alike.
  services.trackEvent("tap: gyg banner", place->location(), properties);
  if (ui::isPad()) {
    ui::Application::sharedApplication().openURL(*url);
    return;
  }
  auto browser =
      ORVWebBrowserViewController::webBrowserForURITitle(*url, selectionText("Tours & Activities"));
  browser->setIsToolBarHidden(false);
  browser->setShowToolBarAfterExit(false);
  if (auto* nav = navigationController()) nav->pushViewControllerAnimated(browser, true);
}
