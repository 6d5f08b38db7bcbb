// The place screen's actions: pin and colour, lists, rating, the
// confirmation sheets, booking, the article download question, show on map
// and rename; and the inline note editor.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "catalogue/controller/ORVDownloadController.h"
#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "menu/analytics/ORVAnalyticsUtil.h"
#include "placedetail/ORVArticleDownloadQuestion.h"
#include "placedetail/ORVMapEntryServices.h"
#include "placedetail/ORVMapEntryViewController.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVMapObject.h"
#include "places/ORVPersonalList.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextUtf16.h"
#include "platform/ui/Toolbar.h"
#include "shell/ORVAppType.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVBarColors.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "shell/ui/ORVUserInterfaceUtil.h"
#include "userdata/ORVHubList.h"
#include "userdata/ORVHubListService.h"

namespace {

std::string actionText(const std::string& key) {
  return ORVLocalization::localizedString(key);
}

// The text escaped for a URL in UTF-8: unreserved characters stay.
std::string phoneEscaped(const std::string& text) {
  // Works byte by byte, so a character outside ASCII comes out as one escape per UTF-8 byte. The
  // plus sign is kept so that an international prefix survives: "+49 30" gives "+49%2030".
  std::string out;
  // The bytes must be unsigned here: std::isalnum is undefined for negative values other than EOF,
  // and a sign-extended byte would print as more than two hex digits.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '+') {
      out += static_cast<char>(c);
    } else {
      // Room for the percent sign, two hex digits and the terminating zero.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

// Lets a stored colour be compared with one picked on screen; pinColorChanged relies on this.
ui::Color toUiColor(const ORVColor& c) {
  return {c.red, c.green, c.blue, c.alpha};
}

// "RRGGBB": each component times 255, cut to a whole number.
std::string hexOfColor(const ui::Color& c) {
  // The clamp keeps each component within 0 to 255, so each prints as exactly two digits and the
  // text fits the buffer. The cast drops the fraction: 0.5 gives 127.5, then 127, printed as "7F".
  const auto part = [](double v) { return static_cast<int>(std::clamp(v, 0.0, 1.0) * 255); };
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", part(c.red), part(c.green), part(c.blue));
  return text;
}

}  // namespace

// --- Pin and colour ------------------------------------------------------------------------

void ORVMapEntryViewController::pinToMapButtonPressed(ui::Object* sender) {
  // The flag is up while the pin state, the table rows and the map annotation change together. It
  // must come down on every way out, including the early return for a missing place.
  cellUpdateInProgress_ = true;
  const auto services = ORVMapEntryServices::current();
  auto* button = dynamic_cast<ui::Button*>(sender);
  const auto& place = mapEntry();
  if (!place) {
    cellUpdateInProgress_ = false;
    return;
  }
  // Read before the state changes. The rest of the method uses this old value to choose between
  // the two directions, so reading it later would turn the row insertion and deletion around.
  const bool wasPinned = placePinned();
  if (wasPinned) {
    // The sender need not be a button. In that case the icon is skipped, but the place is still
    // pinned or unpinned.
    if (button)
      button->setImageForState(ui::imageNamed("empty_pinned_pin_icon"), ui::kControlStateNormal);
    services.trackWebEvent(webMapObject_, "/detailscreen/unpin_from_map", "", -1);
    place->setPinned(false);
    // Unpinning also takes the place out of its lists, while pinning adds it to none.
    if (auto object = mapObject()) object->removeFromAllLists();
  } else {
    if (button)
      button->setImageForState(ui::imageNamed("filled_pinned_pin_icon"), ui::kControlStateNormal);
    services.trackWebEvent(webMapObject_, "/detailscreen/pin_to_map", "/detailscreenby_plus_select",
                           -1);
    place->setPinned(true);
    services.trackEvent("tap: pin button", place->location(),
                        {{"Orvane mapID", currentMapID_},
                         {"Orvane object pinned", true},
                         {"Orvane screen type", "Map object detail screen"}});
  }
  // The row change comes after the pinned state was set above, so that the table finds the new
  // state when it looks at its rows again. A negative section index means there is no such section
  // to update.
  auto table = tableView();
  if (table && pinRateAndPhotoUploadSection_ >= 0) {
    // The colour row is row 1 of the pin section and exists while the place is pinned: unpinning
    // deletes it, pinning inserts it.
    const ui::IndexPath colourRow{static_cast<int>(pinRateAndPhotoUploadSection_), 1};
    table->beginUpdates();
    if (wasPinned) {
      table->deleteRowsAtIndexPathsWithRowAnimation({colourRow}, ui::TableViewRowAnimation::Fade);
    } else {
      table->insertRowsAtIndexPathsWithRowAnimation({colourRow}, ui::TableViewRowAnimation::Fade);
    }
    table->endUpdates();
  }
  if (auto map = mapView()) map->updateAnnotation(place);
  cellUpdateInProgress_ = false;
  // A second, separate update without animation redraws the whole section once the row has been
  // inserted or deleted. It runs after the flag is cleared, so the cells are rebuilt in the normal
  // state.
  if (table && pinRateAndPhotoUploadSection_ >= 0) {
    table->beginUpdates();
    table->reloadSectionsWithRowAnimation({static_cast<int>(pinRateAndPhotoUploadSection_)},
                                          ui::TableViewRowAnimation::None);
    table->endUpdates();
  }
}

// Stores the picked colour on the place, then redraws its annotation. Without a place nothing is
// stored or logged.
void ORVMapEntryViewController::pinColorChanged(const ui::Color& color) {
  const auto services = ORVMapEntryServices::current();
  auto place = mapObject();
  if (!place) return;
  const auto current = place->color();
  // Compared before setColor overwrites the old value. The event below carries 1 when the same
  // colour was picked again and 0 when it changed; a place with no colour yet counts as changed.
  const bool same = current && toUiColor(*current) == color;
  place->setColor(ORVColor{color.red, color.green, color.blue, color.alpha});
  ORVAnalyticsUtil::logAnalyticsLocationEventPinEventNameUnpinEventNameAddEvent(
      webMapObject_, "/detailscreen/pin_to_map_location", "/detailscreen/unpin_from_map_location",
      placePinned());
  services.trackWebEvent(webMapObject_, "/detailscreen/pincolor/select", hexOfColor(color),
                         same ? 1 : 0);
  // The annotation is updated after the colour is stored, so that the map draws the new one.
  if (auto map = mapView()) map->updateAnnotation(place);
  services.trackEvent("tap: pin button", place->location(),
                      {{"Orvane mapID", currentMapID_},
                       {"Orvane object pinned", true},
                       {"Orvane screen type", "Map object detail screen"}});
}

// --- Lists ----------------------------------------------------------------------------------

void ORVMapEntryViewController::addBookmarkButtonPressed(ui::Object* sender) {
  cellUpdateInProgress_ = true;
  const auto services = ORVMapEntryServices::current();
  auto place = mapObject();
  auto last = ORVHubListService::sharedInstance()->lastList();
  if (place && last && place->isInLists() < 2) {
    // Membership is read before the change, and the new state is derived from it for the event
    // name, the check mark and the analytics call.
    const bool wasIn = place->isInList(*last);
    if (wasIn) {
      place->removeFromList(*last);
    } else {
      place->addToList(*last);
    }
    const bool nowIn = !wasIn;
    services.trackWebEvent(
        webMapObject_, nowIn ? "/detailscreen/added_to_list" : "/detailscreen/removed_from_list",
        last->name(), -1);
    if (auto* button = dynamic_cast<ui::Button*>(sender)) {
      setLeftSidedButtonImageWithCheckmarkAnimated(*button, nowIn, false);
    }
    ORVAnalyticsUtil::logAnalyticsLocationEventPinEventNameUnpinEventNameAddEvent(
        webMapObject_, "add_to_list_location", "remove_from_list_location", nowIn);
    // The number sent is the count of all the user's lists, not of the lists this place is in.
    services.trackWebEvent(webMapObject_, "/detailscreen/changed_several_lists",
                           std::to_string(ORVHubListService::sharedInstance()->allLists().size()),
                           -1);
  } else if (place) {
    openListManagement();
  }
  cellUpdateInProgress_ = false;
}

// Shows a check mark for a place that is in the list and a plus for one that is not. The animated
// form uses the same image for the normal and highlighted states, flipping towards the check mark
// and cross-fading back to the plus.
void ORVMapEntryViewController::setLeftSidedButtonImageWithCheckmarkAnimated(ui::Button& button,
                                                                             bool checkmark,
                                                                             bool animated) {
  const char* image = checkmark ? "check_green" : "add_blue";
  if (!animated) {
    button.setImageForState(ui::imageNamed(image), ui::kControlStateNormal);
    return;
  }
  ORVUserInterfaceUtil::
      animateImgChangeForButtonNormalImgHighlightedImgAnimationDurationAnimationOptionDelegate(
          button, image, image, 1.0,
          checkmark ? ui::kViewAnimationOptionTransitionFlipFromRight
                    : ui::kViewAnimationOptionTransitionCrossDissolve,
          {});
}

// Does nothing without a list service, a navigation controller or a screen from the service, so
// callers need not check for these first.
void ORVMapEntryViewController::openListManagement() {
  const auto lists = ORVMapEntryServices::current().lists;
  auto* nav = navigationController();
  if (!lists || !nav) return;
  if (auto screen = lists->manageListScreen(mapObject(), mapViewPresentationDelegate_)) {
    nav->pushViewControllerAnimated(screen, true);
  }
}

void ORVMapEntryViewController::writeRecommendation() {
  const auto services = ORVMapEntryServices::current();
  // Both events are sent before the checks below, so a tap is counted even if no rating screen can
  // be shown.
  services.trackPageView("/mapobject/detailscreen/rate");
  services.trackWebEvent(webMapObject_, "/detailscreenrate_tapped", std::nullopt, -1);
  auto* nav = navigationController();
  if (!services.ratings || !nav) return;
  if (auto screen = services.ratings->writeRecommendationScreen(mapEntry())) {
    nav->pushViewControllerAnimated(screen, true);
  }
}

// --- Sheets, booking, articles ---------------------------------------------------------------

void ORVMapEntryViewController::
    showActionSheetWithMessageAndDesctructiveButtonTitleWithTagHavingURI(
        const std::optional<std::string>& message, const std::string& destructiveTitle, int tag,
        const std::string& uri) {
  // The sheet reports back to this controller through actionSheetClickedButtonAtIndex. A missing
  // message becomes an empty one.
  auto sheet =
      std::make_shared<ui::ActionSheet>(message.value_or(""), self<ui::ActionSheetDelegate>(),
                                        actionText("Cancel"), destructiveTitle);
  sheet->setActionSheetStyle(ui::ActionSheetStyle::BlackOpaque);
  // The tag is the link between showing and answering: the click handler picks its action by it,
  // so a new kind of sheet needs its own tag and its own case there.
  sheet->setTag(tag);
  // Kept until the answer comes, because the click handler receives the sheet and a button index
  // but not the address.
  currentContentURI_ = uri;
  shownSheet_ = sheet;
  sheet->showInView(*view());
}

void ORVMapEntryViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet,
                                                                int buttonIndex) {
  // The destructive button is the one that confirms. Cancel and any other index end here without
  // changing any state.
  if (buttonIndex != sheet.destructiveButtonIndex()) return;
  const auto booking = ORVMapEntryServices::current().booking;
  const bool searched = booking && booking->hasSearchParameters();
  // An index into the texts of openingTypeEnumToString: 5 when search parameters are set, 3 when
  // not. It must be set before bookingButtonAction, which appends the matching text to the link.
  bookingUrlOpeningSource_ = searched ? 5 : 3;
  switch (sheet.tag()) {
    case kBookingSheetTag:
      bookingButtonAction();
      break;
    case kWebsiteSheetTag: {
      // A place with a booking address goes through the booking path, which adds the source text
      // and the search data. Other places open the address stored when the sheet was shown.
      auto hotel = std::dynamic_pointer_cast<ORVAddonPublicMapObject>(mapEntry());
      if (hotel && hotel->bookingUri()) {
        bookingButtonAction();
      } else {
        ui::Application::sharedApplication().openURL(currentContentURI_);
      }
      break;
    }
    case kPhoneSheetTag: {
      auto place = mapObject();
      if (!place || !place->phone()) break;
      const std::string url = "tel://" + phoneEscaped(*place->phone());
      // A device that cannot handle tel links, such as one without telephony, ignores the tap
      // here.
      if (ui::Application::sharedApplication().canOpenURL(url)) {
        ui::Application::sharedApplication().openURL(url);
      }
      break;
    }
    default:
      break;
  }
}

// Online, the booking page opens at once. Otherwise a sheet asks first, and its confirming button
// reaches bookingButtonAction through the booking tag.
void ORVMapEntryViewController::didPressBookingButton(ui::Object*) {
  if (ORVHubSyncPolicyController::sharedInstance()->syncAllowed()) {
    const auto booking = ORVMapEntryServices::current().booking;
    // The sources for the button itself, as opposed to 5 and 3 for the sheets: 6 with search
    // parameters, 4 without.
    bookingUrlOpeningSource_ = booking && booking->hasSearchParameters() ? 6 : 4;
    bookingButtonAction();
    return;
  }
  auto sheet = std::make_shared<ui::ActionSheet>("This feature needs Internet access.",
                                                 self<ui::ActionSheetDelegate>(),
                                                 std::string("Cancel"), std::string("Go online"));
  sheet->setTag(kBookingSheetTag);
  shownSheet_ = sheet;
  sheet->showInView(*view());
}

// Reduces the distance to a coarse class for analytics, so the event does not carry the exact
// figure: 0 for no distance, 1 below 200 km, 2 above. For example, 150000 metres give 150 km and
// class 1; 350000 metres give class 2.
int ORVMapEntryViewController::distanceClass(double metres) {
  const float km = static_cast<float>(metres / 1000);
  if (km == 0) return 0;
  if (km < 200) return 1;
  if (km > 200) return 2;
  return 0;
}

// The position in the table is the value of bookingUrlOpeningSource_, so the order must not change
// and new texts go at the end, with the bound below raised to match.
std::string ORVMapEntryViewController::openingTypeEnumToString(int source) {
  static const char* const kTexts[] = {"no_url_opening_source",
                                       "book_hotels",
                                       "support_us",
                                       "url_cell_availability_not_checked",
                                       "show_prices_availability_not_checked",
                                       "url_cell_availability_checked",
                                       "show_prices_availability_checked",
                                       "book_a_hotel_promo_button"};
  // Values outside 0 to 7 fall back to the first text instead of reading past the table.
  return source >= 0 && source < 8 ? kTexts[source] : kTexts[0];
}

// The common end of the booking button and the confirmation sheets. Callers set
// bookingUrlOpeningSource_ first; this method uses it up while building the link. Places that are
// not add-on objects are ignored, and a hotel without a booking address is tracked but opens
// nothing.
void ORVMapEntryViewController::bookingButtonAction() {
  const auto services = ORVMapEntryServices::current();
  auto hotel = std::dynamic_pointer_cast<ORVAddonPublicMapObject>(mapEntry());
  if (!hotel) return;
  services.trackWebEvent("mapobject", "tap_bookinghotel_bookbutton", "hotel_mapentry",
                         distanceClass(hotel->distanceFromCurrentLocation()));
  // Set when search parameters exist and not cleared here, so the flag may also have been set
  // earlier by other code.
  if (services.booking && services.booking->hasSearchParameters()) useHotelSearchData_ = true;
  const auto uri = hotel->bookingUri();
  if (!uri) return;
  // With source 4 the address gains the ending "-show_prices_availability_not_checked".
  std::string link = *uri + "-" + openingTypeEnumToString(bookingUrlOpeningSource_);
  // Reset once the text is in the link, so a later opening that sets no source is reported as
  // "no_url_opening_source" and not under this one.
  bookingUrlOpeningSource_ = 0;
  // The search data is applied last, to the link that already has its source text.
  if (useHotelSearchData_ && services.booking) {
    link = services.booking->updateBookingURL(link, useHotelSearchData_);
  }
  // The partner's site opens in the outside browser (http and https only).
  ui::Application::sharedApplication().openURL(link);
}

// Only asks the question; no download starts here. The answer arrives in
// alertViewWillDismissWithButtonIndex, which recognises the alert by its tag. Without a download
// map for the current map ID no alert appears.
void ORVMapEntryViewController::toggleWikiDownloadWithSuccessMessage(
    const std::optional<std::string>& message) {
  const auto map = ORVMapCatalogue::getDownloadMapWithMapID(currentMapID_);
  if (!map) return;
  const std::string question = ORVArticleDownloadQuestion(*map, message);
  auto alert =
      std::make_shared<ui::AlertView>(question, "", self<ui::AlertViewDelegate>(), actionText("No"),
                                      std::vector<std::string>{actionText("Yes")});
  alert->setTag(kArticleDownloadAlertTag);
  shownAlert_ = alert;
  alert->show();
}

void ORVMapEntryViewController::alertViewWillDismissWithButtonIndex(ui::AlertView& alert,
                                                                    int buttonIndex) {
  // Index 1 is the "Yes" button. Other alerts, a "No" and a missing place all stop here.
  if (alert.tag() != kArticleDownloadAlertTag || buttonIndex != 1 || !mapEntry()) return;
  // The map is looked up by the place's coordinate, whereas the question was built from
  // currentMapID_.
  auto map = ORVMapDatabasePool::sharedInstance()->mapForCoordinate(mapEntry()->coordinate());
  if (!map) return;
  // Held in a member so that the controller outlives this call while the download runs.
  wikidlController_ = ORVDownloadController::create(view());
  wikidlController_->startWikipediaDownloadForMap(map);
}

// Asks the presentation delegate to bring up the map and does the rest in the completion, since
// the centring and the label need the map on screen.
void ORVMapEntryViewController::showMapObjectOnMap(
    const std::shared_ptr<ORVGenericMapObject>& place) {
  auto presentation = mapViewPresentationDelegate();
  if (!presentation || !place) return;
  // The completion holds the delegate weakly, so a pending presentation does not keep it alive; if
  // it has gone, nothing happens. The places are held strongly and stay valid until the completion
  // has run.
  std::weak_ptr<ORVMapViewPresentationDelegate> weakPresentation = presentation;
  auto shown = mapEntry();
  presentation->viewControllerRequestPresentationOfMapViewAnimatedAndCompletion(
      *this, true, [weakPresentation, place, shown] {
        auto map = weakPresentation.lock();
        if (!map) return;
        // On a pad the map jumps to the place first and the label follows. On a phone the label is
        // set first and the map then glides to the place.
        if (ui::isPad()) {
          map->setCenterCoordinateAnimated(place->coordinate(), false);
          map->setMarkerViewingMode();
          map->showMapObjectWithLabel(shown, true);
        } else {
          map->setMarkerViewingMode();
          map->showMapObjectWithLabel(place, true);
          map->setCenterCoordinateAnimated(place->coordinate(), true);
        }
      });
}

void ORVMapEntryViewController::editElementSave(const std::string& text) {
  if (mapEntry()) mapEntry()->setName(text);
  // The whole table is reloaded, so every row that shows the name picks up the new one.
  if (auto table = tableView()) table->reloadData();
}

// --- Note editor ------------------------------------------------------------------------------

void ORVMapEntryViewController::initNoteTextView() {
  // Sets up the editor once its view exists: placeholder, character counter and the bar with
  // Cancel and Save above the keyboard. The other note methods check the label and button pointers
  // made here before using them.
  auto& editor = noteTextView();
  editor->setAutocorrectionType(ui::TextAutocorrectionType::No);
  editor->setDelegate(self<ui::TextViewDelegate>());
  editor->setScrollEnabled(true);
  editor->setCanCancelContentTouches(true);
  // The placeholder is a label laid over the editor, not text in it, so it can neither be saved
  // nor counted. updateNotePlaceHolder hides it as soon as there is text.
  placeholderLabel_ =
      std::make_shared<ui::Label>(ui::Rect(kNoteTextMargin, 0, view()->bounds().width, 34));
  placeholderLabel_->setText(actionText("Add your private note"));
  placeholderLabel_->setTextColor(ui::Color::white(2.0 / 3));
  placeholderLabel_->setBackgroundColor(ui::Color::clear());
  placeholderLabel_->setFont(ui::Font::system(15));
  editor->addSubview(placeholderLabel_);
  remainingNoteCharsLabel_ = std::make_shared<ui::Label>(ui::Rect(0, 0, 36, 18));
  remainingNoteCharsLabel_->setFont(ui::Font::system(12));
  remainingNoteCharsLabel_->setTextColor(ui::Color::white(2.0 / 3));
  remainingNoteCharsLabel_->setBackgroundColor(ui::Color::clear());
  remainingNoteCharsLabel_->setTextAlignment(ui::TextAlignment::Right);
  // Length is counted in UTF-16 units, so an emoji outside the basic plane uses up two. The limit
  // is cast to a signed type so that a note that is too long shows a negative number instead of
  // wrapping round.
  remainingNoteCharsLabel_->setText(
      std::to_string(static_cast<std::int64_t>(kMaxNoteLength) - ui::utf16Length(editor->text())));
  // The counter stays hidden until editing begins and is hidden again when it ends.
  remainingNoteCharsLabel_->setHidden(true);
  updateNotePlaceHolder();

  // The controller owns the editor and the Save item, whose actions would keep the controller
  // alive in turn if they held it strongly. The weak pointer breaks that cycle, and a tap after
  // the controller has gone does nothing.
  std::weak_ptr<ORVMapEntryViewController> weak = self<ORVMapEntryViewController>();
  auto cancel = ui::BarButtonItem::withSystemItem(
      ui::BarButtonSystemItem::Cancel,
      ui::makeAction("cancelToolbarButtonPressed", [weak](ui::Object*) {
        if (auto s = weak.lock()) s->cancelToolbarButtonPressed();
      }));
  cancel->setAccessibilityIdentifier("note.cancel");
  noteToolbarDoneBarButtonItem_ = ui::BarButtonItem::withSystemItem(
      ui::BarButtonSystemItem::Save,
      ui::makeAction("doneToolbarButtonPressed", [weak](ui::Object*) {
        if (auto s = weak.lock()) s->doneToolbarButtonPressed();
      }));
  noteToolbarDoneBarButtonItem_->setAccessibilityIdentifier("note.save");
  // A guide's red, dark enough to read on the light bar.
  if (ORVAppType::isGuideApp() && !ui::isPad()) {
    cancel->setTintColor(ORVBarColors::redInkOnLightBar());
    noteToolbarDoneBarButtonItem_->setTintColor(ORVBarColors::redInkOnLightBar());
  }
  noteToolbar_ = std::make_shared<ui::Toolbar>(ui::Rect(0, 0, 320, 50));
  noteToolbar_->setItems(
      {cancel, ui::BarButtonItem::flexibleSpace(), noteToolbarDoneBarButtonItem_});
  noteToolbar_->sizeToFit();
  if (ui::isPad()) {
    noteToolbar_->setBarTintColor(std::nullopt);
    noteToolbar_->setBarStyle(ui::BarStyle::Default);
  }
  // Cancel and Save in the blue that reads on the light bar (the kit's does
  // not), on either idiom.
  noteToolbar_->setTintColor(ORVBarColors::inkOnLightBar());
  editor->setInputAccessoryView(noteToolbar_);
}

// Makes the table lay out the note row again after its height or visibility changed. Callers set
// noteCellHeight_ and showNoteTextField_ first. A negative section index means there is no note
// row.
void ORVMapEntryViewController::reloadNoteRow() {
  auto table = tableView();
  if (!table || addNoteSection_ < 0) return;
  const ui::IndexPath row{static_cast<int>(addNoteSection_), 0};
  table->beginUpdates();
  if (auto cell = table->cellForRowAtIndexPath(row)) {
    if (auto label = cell->textLabel()) label->setBackgroundColor(ui::Color::clear());
  }
  table->endUpdates();
  table->beginUpdates();
  table->reloadRowsAtIndexPathsWithRowAnimation({row}, ui::TableViewRowAnimation::None);
  table->endUpdates();
}

void ORVMapEntryViewController::openNoteEditor() {
  auto& editor = noteTextView();
  const auto services = ORVMapEntryServices::current();
  editor->setUserInteractionEnabled(true);
  firstKeyBoardType_ = false;
  // Decides between adding and editing, which selects the event names until editing ends. It must
  // run before noteCellHeight_ is overwritten below, since the old height is part of the test.
  if (!editor->text().empty() && noteCellHeight_ > kExistingNoteThreshold) {
    webAddNote_ = false;
    services.trackWebEvent(webMapObject_, "/detailscreen/edit_a_note_tapped", "", -1);
  } else {
    webAddNote_ = true;
    services.trackWebEvent(webMapObject_, "/detailscreen/add_a_note_tapped", "", -1);
  }
  noteCellHeight_ = ui::isPad() || ui::Screen::mainScreen().bounds().height == 568
                        ? kTallNoteEditorHeight
                        : kShortNoteEditorHeight;
  // The editor is 5 points shorter than its row.
  editor->setFrame({0, 0, view()->bounds().width, noteCellHeight_ - 5});
  // Flag, height and frame are all in place before the row is reloaded, and the keyboard is asked
  // for after that, when the editor sits in its final position.
  showNoteTextField_ = true;
  editor->setHidden(false);
  reloadNoteRow();
  editor->becomeFirstResponder();
  enableDoneButtonAndSetTextColor(true);
}

void ORVMapEntryViewController::textViewDidBeginEditing(ui::TextView& view) {
  noteTextWasEdited_ = false;
  const std::int64_t length = ui::utf16Length(view.text());
  if (remainingNoteCharsLabel_) {
    remainingNoteCharsLabel_->setHidden(false);
    remainingNoteCharsLabel_->setText(
        std::to_string(static_cast<std::int64_t>(kMaxNoteLength) - length));
  }
  std::weak_ptr<ORVMapEntryViewController> weak = self<ORVMapEntryViewController>();
  // The scroll is put off to a later turn of the main loop, by half a second on a pad, so that the
  // row reload and the keyboard can settle first. The screen may close in the meantime, hence the
  // weak pointer and the check for the editor.
  base::RunLoop::main().performAfter("ORVMapEntryViewController.scrollToNote",
                                     ui::isPad() ? 0.5 : 0, [weak] {
                                       auto s = weak.lock();
                                       if (s && s->noteTextView_) {
                                         s->scrollToAfterDelay(*s->noteTextView_);
                                       }
                                     });
  // The note is the user's private text: the event carries only its length.
  ORVMapEntryServices::current().trackWebEvent(
      webMapObject_,
      webAddNote_ ? "/detailscreen/note_create_started" : "/detailscreen/note_edit_started",
      std::nullopt, length);
}

bool ORVMapEntryViewController::textViewShouldChangeTextInRangeReplacementText(ui::TextView&,
                                                                               const ui::Range&,
                                                                               const std::string&) {
  // Typing past the limit is allowed. textViewDidChange then disables Save and turns the counter
  // red, so a long pasted text can be shortened instead of being refused.
  return true;
}

void ORVMapEntryViewController::textViewDidChange(ui::TextView& view) {
  noteTextWasEdited_ = true;
  const std::int64_t length = ui::utf16Length(view.text());
  if (remainingNoteCharsLabel_) {
    remainingNoteCharsLabel_->setText(
        std::to_string(static_cast<std::int64_t>(kMaxNoteLength) - length));
  }
  // A note of exactly kMaxNoteLength units can still be saved; one unit more shows -1 and disables
  // Save.
  enableDoneButtonAndSetTextColor(length <= static_cast<std::int64_t>(kMaxNoteLength));
  updateNotePlaceHolder();
}

// Keeps the Save button and the counter colour in step: grey when the note can be saved, red when
// it is too long.
void ORVMapEntryViewController::enableDoneButtonAndSetTextColor(bool enabled) {
  if (noteToolbarDoneBarButtonItem_) noteToolbarDoneBarButtonItem_->setEnabled(enabled);
  if (remainingNoteCharsLabel_) {
    remainingNoteCharsLabel_->setTextColor(enabled ? ui::Color::white(2.0 / 3)
                                                   : ui::Color{1, 0, 0, 1});
  }
}

void ORVMapEntryViewController::updateNotePlaceHolder() {
  if (placeholderLabel_ && noteTextView_)
    placeholderLabel_->setHidden(!noteTextView_->text().empty());
}

// Puts the stored note back and closes the editor. With a stored note the row shrinks to fit it;
// without one the editor is hidden.
void ORVMapEntryViewController::cancelToolbarButtonPressed() {
  noteTextWasEdited_ = false;
  // Must be set before the editor gives up the keyboard in either branch below, because
  // textViewDidEndEditing reads it to tell a cancel from a completed edit.
  textViewDidCancel_ = true;
  auto place = mapObject();
  const std::string stored = place ? place->note().value_or("") : std::string();
  noteTextView()->setText(stored);
  updateNotePlaceHolder();
  if (!stored.empty()) {
    updateNoteCellToFitText(stored);
  } else {
    hideNoteTextViewAction();
  }
}

void ORVMapEntryViewController::hideKeyboard() {
  // Does nothing unless the note is being edited, so it can be called at any time without
  // triggering a save.
  if (!noteTextView_ || !noteTextView_->isFirstResponder()) return;
  if (auto table = tableView()) table->endEditing(true);
  // Runs the same handler as the Save button, so dismissing the keyboard this way does not count
  // as a cancel.
  doneToolbarButtonPressed();
}

// Turns the editor back into a display of the given text, with the row just high enough for it.
// The caller has already put the text into the editor; here it is only measured.
void ORVMapEntryViewController::updateNoteCellToFitText(const std::string& text) {
  auto& editor = noteTextView();
  editor->resignFirstResponder();
  gfx::TextStyle style;
  // The same size as the placeholder's font. If the editor's font is changed, this must follow, or
  // the measured height will not fit the text.
  style.font = gfx::UIFont::system(15);
  style.lineBreak = gfx::LineBreakMode::WordWrap;
  // The text wraps 16 points narrower than the view, and 15 points are added to its height. With a
  // view 320 wide it is measured at 304, and a text 36 high gives a row of 51. The lower bound of
  // 1 keeps the width positive for a view without a size.
  noteCellHeight_ =
      gfx::measureText(text, style, {std::max(1.0, view()->bounds().width - 16), 0}).height + 15;
  editor->setFrame({0, 0, view()->bounds().width, noteCellHeight_});
  reloadNoteRow();
  // The finished note does not take touches itself; openNoteEditor switches them on again.
  editor->setUserInteractionEnabled(false);
}

void ORVMapEntryViewController::hideNoteTextViewAction() {
  auto& editor = noteTextView();
  editor->setText("");
  editor->resignFirstResponder();
  // Cleared before reloadNoteRow, so the row is rebuilt without the text field.
  showNoteTextField_ = false;
  editor->setHidden(true);
  reloadNoteRow();
}

void ORVMapEntryViewController::textViewDidEndEditing(ui::TextView& view) {
  if (remainingNoteCharsLabel_) remainingNoteCharsLabel_->setHidden(true);
  const auto services = ORVMapEntryServices::current();
  auto place = mapObject();
  const std::string stored = place ? place->note().value_or("") : std::string();
  const std::int64_t length = ui::utf16Length(view.text());
  // The note never goes into an event: its length stands in for it.
  if (textViewDidCancel_) {
    std::string action;
    if (webAddNote_) {
      action = "/detailscreen/note_create_cancelled";
    } else if (view.text() != stored) {
      action = "/detailscreen/note_edit_cancelled";
    }
    services.trackWebEvent(webMapObject_, action, std::nullopt, length);
    return;
  }
  services.trackWebEvent(
      webMapObject_,
      webAddNote_ ? "/detailscreen/note_create_complete" : "/detailscreen/note_edit_complete",
      std::nullopt, length);
  services.trackWebEvent(webMapObject_,
                         webAddNote_ ? "/detailscreen/note_create_complete_type"
                                     : "/detailscreen/note_edit_complete_type",
                         std::to_string(mapEntry() ? mapEntry()->mapObjectRootTypeId() : 0), -1);
}

void ORVMapEntryViewController::scrollToAfterDelay(ui::TextView& editor) {
  auto table = tableView();
  if (!table) return;
  // The editor's corner is converted to the table's coordinates to find the row it is in. If no
  // row lies there, nothing scrolls.
  const ui::Point origin = editor.convertPointToView({0, 0}, table.get());
  const auto path = table->indexPathForRowAtPoint(origin);
  if (!path) return;
  const ui::Rect row = table->rectForRowAtIndexPath(*path);
  // A phone brings the row to the top, leaving the most room above the keyboard. A pad scrolls
  // only if the row's lower edge lies beyond the table's height: a row at 700 that is 200 high
  // ends at 900, which is too low for a table 768 high.
  if (!ui::isPad()) {
    table->scrollToRowAtIndexPathAtScrollPositionAnimated(*path, ui::TableViewScrollPosition::Top,
                                                          true);
  } else if (row.y + row.height > table->frame().height) {
    table->scrollToRowAtIndexPathAtScrollPositionAnimated(
        *path, ui::TableViewScrollPosition::Bottom, true);
  }
}

// On phones, adds space below the table's content so that its last rows can be scrolled clear of
// the keyboard. Pads are left alone.
void ORVMapEntryViewController::keyboardWillShowUp(const base::Notification& notification) {
  if (ui::isPad()) return;
  auto table = tableView();
  if (!table) return;
  // Stays 0 when the notification carries no frame or the frame has no height, which leaves the
  // table without extra space.
  double height = 0;
  if (notification.userInfo &&
      notification.userInfo->contains(ui::Keyboard::kFrameBeginUserInfoKey)) {
    height = (*notification.userInfo)[ui::Keyboard::kFrameBeginUserInfoKey].value("height", 0.0);
  }
  // The insets are read, changed at the bottom and written back, so the other three edges keep
  // their values. The scroll indicators get the same treatment so that they end above the keyboard
  // too.
  ui::EdgeInsets insets = table->contentInset();
  insets.bottom = height;
  table->setContentInset(insets);
  ui::EdgeInsets indicators = table->scrollIndicatorInsets();
  indicators.bottom = height;
  table->setScrollIndicatorInsets(indicators);
}

// The counterpart of keyboardWillShowUp. It sets the bottom insets to 0 rather than to an earlier
// value, so a bottom inset set elsewhere would be lost after the keyboard has been shown.
void ORVMapEntryViewController::keyboardWillBeHidden(const base::Notification&) {
  if (ui::isPad()) return;
  auto table = tableView();
  if (!table) return;
  ui::EdgeInsets insets = table->contentInset();
  insets.bottom = 0;
  table->setContentInset(insets);
  ui::EdgeInsets indicators = table->scrollIndicatorInsets();
  indicators.bottom = 0;
  table->setScrollIndicatorInsets(indicators);
}
