/*
 * Runs the detail screen of one place as a table whose sections are numbered from the place's
 * state. The constructor swaps in the cached copy of the place and derives map, article and hotel
 * state; setupSections() turns that into indexes, -1 for an absent section. Change notifications
 * move to the main queue and then reload the table, or set a flag that viewWillAppear() acts on
 * while the screen is out of sight. An edited note lives in the text view until Done, leaving the
 * screen or, at the latest, the destructor stores it.
 */
#include "placedetail/ORVMapEntryViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <typeinfo>

#include <nlohmann/json.hpp>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "placedetail/MapEntryTableViewCell.h"
#include "placedetail/ORVMapEntryLayouts.h"
#include "placedetail/ORVMapEntryServices.h"
#include "places/ORVActiveUser.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVAddressMapObject.h"
#include "places/ORVHubPlaceFacade.h"
#include "places/ORVMapObject.h"
#include "places/ORVPlaceAnnotationRecord.h"
#include "places/ORVPlaceAttributesRecord.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVPrivateUserMapObject.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVRatingRecord.h"
#include "places/ORVStation.h"
#include "places/ORVWikiArticle.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextUtf16.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "shell/ORVAppType.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVMapScreen.h"
#include "userdata/ORVHubMapObjAttributes.h"
#include "userdata/ORVMapObjectAnnotation.h"
#include "userdata/ORVMapObjectSingleton.h"

namespace {

// The text without line breaks at its start and end, cut to `limit` UTF-16
// units; a character that would straddle the cut is left out whole.
std::string trimmedNote(const std::string& text, std::size_t limit) {
  // Only line breaks are stripped; spaces and tabs at the ends stay. Testing single bytes works in
  // UTF-8, where no part of a longer character equals a line break.
  const auto isBreak = [](char c) { return c == '\n' || c == '\r'; };
  std::size_t begin = 0, end = text.size();
  while (begin < end && isBreak(text[begin])) ++begin;
  while (end > begin && isBreak(text[end - 1])) --end;
  std::string note = text.substr(begin, end - begin);
  std::size_t units = 0;
  for (std::size_t i = 0; i < note.size();) {
    const auto lead = static_cast<unsigned char>(note[i]);
    // The lead byte gives the length of the UTF-8 sequence. A four-byte character takes two UTF-16
    // units, the shorter ones take one.
    const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::size_t width = bytes == 4 ? 2 : 1;
    // With a limit of 3, "ab" followed by a four-byte character has used 2 units and would need 4,
    // so the note is cut at byte 2 and stays "ab".
    if (units + width > limit) {
      note.resize(i);
      break;
    }
    units += width;
    i += bytes;
  }
  return note;
}

// The height of `text` in the system font of 15 points wrapped at words
// within `width`, unlimited in height.
double noteTextHeight(const std::string& text, double width) {
  gfx::TextStyle style;
  style.font = gfx::UIFont::system(15);
  style.lineBreak = gfx::LineBreakMode::WordWrap;
  // Callers subtract a margin from the view's width, which goes below zero for a view without a
  // size; 1 is the least that is measured.
  return gfx::measureText(text, style, {std::max(1.0, width), 0}).height;
}

bool hasRatings(const std::optional<ORVRatingList>& ratings) {
  return ratings && !ratings->empty();
}

}  // namespace

ORVMapEntryViewController::ORVMapEntryViewController(
    std::string nibName, std::shared_ptr<ORVGenericMapObject> mapObject,
    std::weak_ptr<ORVMapTiledScrollView> mainMapView)
    : ORVTableViewWithMapCell(nibName), mainMapView_(std::move(mainMapView)) {
  // The layouts have to be known before the view is loaded under nibName.
  ORVMapEntryLayouts::registerLayouts();
  // The cached copy carries the user's latest content.
  if (mapObject) {
    std::shared_ptr<ORVMapObject> cached;
    // The unique id is tried only for a place without a local id, not when the lookup by local id
    // finds nothing. If neither lookup finds a copy, the place passed in is used.
    if (const auto& local = mapObject->localMapObjectId()) {
      cached = ORVMapObjectSingleton::sharedInstance()->getMapObject(*local);
    } else if (const auto& unique = mapObject->uniqueId()) {
      cached = ORVMapObjectSingleton::sharedInstance()->getMapObjectByUniqueID(*unique);
    }
    if (cached) mapObject = cached;
  }
  // This and the casts below look at the object after the swap, so the type of the cached copy
  // decides.
  hasMetro_ = std::dynamic_pointer_cast<ORVStation>(mapObject) != nullptr;
  setTitle(ORVLocalization::localizedString("Info"));
  setMapEntry(mapObject);
  if (!mapObject) return;
  std::shared_ptr<ORVMap> map;
  auto pool = ORVMapDatabasePool::sharedInstance();
  const device::Coordinate c = mapObject->coordinate();
  // currentMapID_ is set only when a map is really found; setMapCellSectionIdx() later shows the
  // map row for ids from 1 up.
  if (pool->isCoordinateInMaps(c)) {
    map = pool->mapForCoordinate(c);
    if (map) currentMapID_ = map->mapId();
  }
  if (auto place = std::dynamic_pointer_cast<ORVPublicMapObject>(mapObject)) {
    bookingHotel_ = place->isBookingHotel();
    wikiArticle_ = place->getWikiArticleForMap(map.get());
  } else if (std::dynamic_pointer_cast<ORVPrivateUserMapObject>(mapObject)) {
    webMapObject_ = "mapobject-user";
  }
}

ORVMapEntryViewController::~ORVMapEntryViewController() {
  // Once leaving_ is set, viewWillDisappear() has already dealt with the note. Here only the text
  // is written to the place, with no layout work, since the screen is being destroyed.
  if (!leaving_ && noteTextWasEdited_) storePendingNote();
}

std::shared_ptr<ORVMapObject> ORVMapEntryViewController::mapObject() const {
  return std::dynamic_pointer_cast<ORVMapObject>(mapEntry());
}

bool ORVMapEntryViewController::isOwnPlace() const {
  if (!mapEntry()) return false;
  const ORVGenericMapObject& place = *mapEntry();
  // The exact type is compared: unlike the casts elsewhere, an object of a derived class does not
  // count as the user's own place.
  return typeid(place) == typeid(ORVPrivateUserMapObject);
}

bool ORVMapEntryViewController::isShown() {
  // isViewLoaded() is asked first, so view() is not touched before there is a view.
  return isViewLoaded() && view()->window() != nullptr;
}

bool ORVMapEntryViewController::openedFromMapViewController() {
  auto* nav = navigationController();
  if (!nav) return false;
  const auto stack = nav->viewControllers();
  if (stack.size() < 2) return false;
  // The screen below is the last but one of the stack, which holds as long as this screen is on
  // top.
  return dynamic_cast<ORVMapScreen*>(stack[stack.size() - 2].get()) != nullptr;
}

// --- Section model -------------------------------------------------------------------

std::int64_t ORVMapEntryViewController::setWikiAbstractSectionIdx(std::int64_t n) {
  // This and the setters after it share one contract: `n` is the next free index, the member gets
  // `n` or -1, and the result is the next free index. With n = 1, a place with an abstract gets
  // section 1 and the result is 2; without one the member is -1 and the result stays 1.
  auto place = mapObject();
  const bool present = place && place->wikipediaAbstract().has_value();
  wikiAbstractSection_ = present ? n : -1;
  return present ? n + 1 : n;
}

std::int64_t ORVMapEntryViewController::setGetYourGuideBookTicketSectionIdx(std::int64_t n) {
  const auto partner = ORVMapEntryServices::current().toursPartner;
  // The row needs a partner, a place and a page for its id; the address is only tested here, not
  // kept.
  const bool present = partner && mapEntry() && partner->urlForPOI(mapEntry()->uniqueId());
  getYourGuideBookTicketSection_ = present ? n : -1;
  return present ? n + 1 : n;
}

std::int64_t ORVMapEntryViewController::setBookingHotelScoreSectionIdx(std::int64_t n) {
  auto hotel = std::dynamic_pointer_cast<ORVAddonPublicMapObject>(mapEntry());
  const bool present = hotel && hotel->bookingUri().has_value();
  bookingHotelScoreSection_ = present ? n : -1;
  return present ? n + 1 : n;
}

std::int64_t ORVMapEntryViewController::setBookingHotelPriceSectionIdx(std::int64_t n) {
  auto hotel = std::dynamic_pointer_cast<ORVAddonPublicMapObject>(mapEntry());
  // The condition is the same as for the score, so the two hotel sections appear and vanish
  // together, price right after score.
  const bool present = hotel && hotel->bookingUri().has_value();
  bookingHotelPriceSection_ = present ? n : -1;
  return present ? n + 1 : n;
}

std::int64_t ORVMapEntryViewController::setRecommodationSectionIdx(std::int64_t n) {
  auto place = mapObject();
  // The rating cells come from the ratings module, so without it a place with ratings still gets
  // no section.
  const bool present =
      place && ORVMapEntryServices::current().ratings && hasRatings(place->recommendations());
  showRecommendationsSection_ = present ? n : -1;
  return present ? n + 1 : n;
}

std::int64_t ORVMapEntryViewController::setFeaturableRecommodationSectionIdx(std::int64_t n) {
  auto place = mapObject();
  const bool present = place && ORVMapEntryServices::current().ratings &&
                       hasRatings(place->recommendationsWithFeaturableRecommendations());
  featurableRecommendationsSection_ = present ? n : -1;
  return present ? n + 1 : n;
}

std::int64_t ORVMapEntryViewController::setFavoritesSectionIdx(std::int64_t n) {
  // Without an active user nobody can tell whether the user is new: no lists.
  const auto user = ORVPlaceServices::hubFacade()->activeUser();
  const bool present = user && !user->isNewUser();
  addFavoritesSection_ = present ? n : -1;
  return present ? n + 1 : n;
}

std::int64_t ORVMapEntryViewController::setMetroActionSectionIdx(std::int64_t n) {
  const bool present = ORVAppType::hasMetroCard();
  metroActionSection_ = present ? n : -1;
  return present ? n + 1 : n;
}

std::int64_t ORVMapEntryViewController::setMetroSectionIdx(std::int64_t n) {
  // The action section above appears for any public or private place when the app has a metro
  // card; the lines also need the place to be a station.
  const bool present = hasMetro_ && ORVAppType::hasMetroCard();
  metroLinesSection_ = present ? n : -1;
  return present ? n + 1 : n;
}

std::int64_t ORVMapEntryViewController::setMapCellSectionIdx(std::int64_t n) {
  const bool present = currentMapID_ >= 1;
  mapCellSection_ = present ? n : -1;
  return present ? n + 1 : n;
}

std::int64_t ORVMapEntryViewController::setSectionForAddressMapObject(std::int64_t n) {
  // An address takes up no index: note and lists are marked absent, the caller has already cleared
  // the abstract, and `n` goes back unchanged.
  if (std::dynamic_pointer_cast<ORVAddressMapObject>(mapEntry())) {
    addNoteSection_ = -1;
    addFavoritesSection_ = -1;
    return n;
  }
  // Starting from n = 1, the note is 1 and the lists are 2; an abstract takes 3 and the result is
  // 4, otherwise the result is 3.
  addNoteSection_ = n;
  addFavoritesSection_ = n + 1;
  return setWikiAbstractSectionIdx(n + 2);
}

void ORVMapEntryViewController::setupSections() {
  const auto& place = mapEntry();
  const bool publicOrPrivate = std::dynamic_pointer_cast<ORVPublicMapObject>(place) ||
                               std::dynamic_pointer_cast<ORVPrivateUserMapObject>(place);
  // Numbering starts at 1, so index 0 is not given to any of the sections below.
  std::int64_t n = 1;
  if (publicOrPrivate) {
    n = setWikiAbstractSectionIdx(n);
    n = setGetYourGuideBookTicketSectionIdx(n);
    n = setBookingHotelScoreSectionIdx(n);
    n = setBookingHotelPriceSectionIdx(n);
    // Pin row and note have no condition in this branch, so each takes the next index directly.
    pinRateAndPhotoUploadSection_ = n++;
    addNoteSection_ = n++;
    if (ORVHubSyncPolicyController::sharedInstance()->hubEnabled()) {
      n = setRecommodationSectionIdx(n);
      n = setFeaturableRecommodationSectionIdx(n);
    } else {
      // This method runs again on later reloads, so absent sections are reset; an index left from
      // an earlier run could point at another section.
      showRecommendationsSection_ = -1;
      featurableRecommendationsSection_ = -1;
    }
    n = setFavoritesSectionIdx(n);
    n = setMetroActionSectionIdx(n);
    n = setMetroSectionIdx(n);
    n = setMapCellSectionIdx(n);
  } else {
    // Sections this kind of place cannot have are cleared for the same reason before the remaining
    // ones are numbered.
    showRecommendationsSection_ = -1;
    featurableRecommendationsSection_ = -1;
    pinRateAndPhotoUploadSection_ = -1;
    wikiAbstractSection_ = -1;
    getYourGuideBookTicketSection_ = -1;
    bookingHotelScoreSection_ = -1;
    bookingHotelPriceSection_ = -1;
    metroActionSection_ = -1;
    metroLinesSection_ = -1;
    n = setSectionForAddressMapObject(n);
    n = setMapCellSectionIdx(n);
  }
  // For a public place with an abstract, lists and a map row but no ratings, hotel, ticket or
  // metro, the abstract is 1, pin 2, note 3, lists 4 and map 5. `n` ends at 6, which is both the
  // count of sections 0 to 5 and the index after the last one.
  baseMapDetailsSection_ = n;
  numberOfSections_ = n;
}

// --- Life cycle -------------------------------------------------------------------------

void ORVMapEntryViewController::viewDidLoad() {
  ORVTableViewWithMapCell::viewDidLoad();
  if (auto* nav = navigationController()) {
    if (auto pop = nav->interactivePopGestureRecognizer()) pop->setEnabled(false);
  }
  setupSections();
  // The table fills the screen's view and follows its size (in a popover
  // too, whose view is sized after loading).
  if (auto table = tableView()) {
    table->setFrame({0, 0, view()->bounds().width, view()->bounds().height});
    table->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  }
  initNoteTextView();
  pinColorChooser_ = std::make_shared<ORVPinColorChooser>();
  // The first colour offered is the place's own default, or red when it has none or there is no
  // place; four fixed colours follow.
  const ORVColor own =
      mapEntry() ? mapEntry()->defaultColor().value_or(ORVColor::redColor()) : ORVColor::redColor();
  pinColorChooser_->setPinColorArray(
      {ui::Color{own.red, own.green, own.blue, own.alpha}, ui::Color{0, 1, 0, 1},
       ui::Color{1, 1, 0, 1}, ui::Color{127.0 / 255, 0, 127.0 / 255, 1}, ui::Color{0, 0, 1, 1}});

  // The gesture and the observers below capture this weak pointer, because their owners belong to
  // the screen and an owning capture would keep it from being destroyed.
  std::weak_ptr<ORVMapEntryViewController> weak = self<ORVMapEntryViewController>();
  if (auto table = tableView()) {
    auto tap = std::make_shared<ui::TapGestureRecognizer>(
        ui::makeAction("hideKeyboard", [weak](ui::Object*) {
          if (auto screen = weak.lock()) screen->hideKeyboard();
        }));
    // The tap that hides the keyboard must not swallow the touch, or rows under it could no longer
    // be selected.
    tap->setCancelsTouchesInView(false);
    table->addGestureRecognizer(tap);
  }
  auto& centre = base::NotificationCenter::defaultCenter();
  keyboardShowObserver_ = centre.addObserver(ui::Keyboard::kWillShowNotification, nullptr,
                                             [weak](const base::Notification& n) {
                                               if (auto screen = weak.lock())
                                                 screen->keyboardWillShowUp(n);
                                             });
  keyboardHideObserver_ = centre.addObserver(ui::Keyboard::kWillHideNotification, nullptr,
                                             [weak](const base::Notification& n) {
                                               if (auto screen = weak.lock())
                                                 screen->keyboardWillBeHidden(n);
                                             });
  attributesObserver_ =
      centre.addObserver("mapObjAttrChange", nullptr, [weak](const base::Notification& n) {
        if (auto screen = weak.lock()) screen->objectAttributeDidChangeNotification(n);
      });
  ratingsObserver_ = centre.addObserver("recChange", nullptr, [weak](const base::Notification&) {
    if (auto screen = weak.lock()) screen->recommendationsNeedReload();
  });
  listsObserver_ =
      centre.addObserver("listMapObjChange", nullptr, [weak](const base::Notification&) {
        if (auto screen = weak.lock()) screen->listObjectDidChange();
      });
  profileObserver_ =
      centre.addObserver("profileChange", nullptr, [weak](const base::Notification&) {
        if (auto screen = weak.lock()) screen->userProfileDidChange();
      });
  pinnedObserver_ =
      centre.addObserver("pinnedChange", nullptr, [weak](const base::Notification& n) {
        if (auto screen = weak.lock()) screen->objectPinnedStatusChanged(n);
      });
  observePhotoNotifications();
}

void ORVMapEntryViewController::viewWillLayoutSubviews() {
  ORVTableViewWithMapCell::viewWillLayoutSubviews();
  // Layout passes repeat, but the photo views and insets below are to be set up just once.
  if (hasPerformedInitialViewLayout_) return;
  hasPerformedInitialViewLayout_ = true;
  const auto hotel = std::dynamic_pointer_cast<ORVAddonPublicMapObject>(mapEntry());
  // A hotel gets its photo view only with a connection; without one it goes on to the upload
  // placeholder and the place's own photos.
  if (hotel && bookingHotel_ &&
      ORVHubSyncPolicyController::sharedInstance()->is3GOrWifiAvailable()) {
    createHotelPhotoView();
    return;
  }
  if (std::dynamic_pointer_cast<ORVAddressMapObject>(mapEntry())) return;
  addImageUploadPlaceholder();
  loadAllPOIImagesInfo();
  auto* nav = navigationController();
  // Under a translucent bar the table starts at the top of the screen, so an inset of 64 moves the
  // first row below the bar. Automatic adjustment is switched off, or the bar's height could be
  // added twice.
  if (!ui::isPad() && nav && nav->navigationBar() && nav->navigationBar()->isTranslucent()) {
    if (auto table = tableView()) {
      table->setContentOffset({0, -64});
      setAutomaticallyAdjustsScrollViewInsets(false);
      table->setContentInset({64, 0, 0, 0});
    }
  }
}

void ORVMapEntryViewController::viewWillAppear(bool animated) {
  if (auto* nav = navigationController()) nav->setNavigationBarHiddenAnimated(false, animated);
  ORVTableViewWithMapCell::viewWillAppear(animated);
  leaving_ = false;
  auto& editor = noteTextView();
  if (!editor->text().empty()) {
    // Shown, not editing: the row fits the note and a tap on it opens the
    // editor.
    updateNoteCellToFitText(editor->text());
    showNoteTextField_ = true;
    updateNotePlaceHolder();
  } else {
    showNoteTextField_ = false;
  }
  // The place may have been replaced while the screen was hidden, so the editor is refilled first.
  // The sections are renumbered before reloadData(), which makes the table ask for them.
  if (reloadOnNextViewWillAppear_ || reloadRecommendationsOnNextAppear_) {
    rebuildNoteRow();
    setupSections();
    if (auto table = tableView()) table->reloadData();
    reloadOnNextViewWillAppear_ = false;
    reloadRecommendationsOnNextAppear_ = false;
  }
  if (auto main = mainMapView()) main->resetDisplayedAnnotations();
  if (openedFromMapViewController()) {
    if (auto pop = navigationController()->interactivePopGestureRecognizer()) {
      pop->setEnabled(false);
    }
  }
}

void ORVMapEntryViewController::rebuildNoteRow() {
  auto place = mapObject();
  const std::string note = place ? place->note().value_or("") : std::string();
  auto& editor = noteTextView();
  editor->setHidden(note.empty());
  editor->setText(note);
  if (note.empty()) {
    showNoteTextField_ = false;
    return;
  }
  showNoteTextField_ = true;
  // The text is measured 16 points narrower than the view and gets 15 points of extra height: in a
  // view 320 wide it wraps at 304, and a text 36 high gives a row of 51.
  noteCellHeight_ = noteTextHeight(note, view()->bounds().width - 16) + 15;
  editor->setFrame({0, 0, view()->bounds().width, noteCellHeight_});
  // Without interaction the text view does not take the touch, so a tap reaches the row.
  editor->setUserInteractionEnabled(false);
  updateNotePlaceHolder();
}

void ORVMapEntryViewController::viewDidAppear(bool animated) {
  ORVTableViewWithMapCell::viewDidAppear(animated);
  const auto services = ORVMapEntryServices::current();
  const auto& place = mapEntry();
  if (!place) return;
  nlohmann::json properties = {{"Orvane mapID", currentMapID_}};
  // The id is added only when the place has one; the partner event further down copies these
  // properties and adds its address.
  if (place->uniqueId()) properties["Orvane uniqueID"] = *place->uniqueId();
  services.trackEvent("on_screen: map obj detail screen", place->location(), properties);
  if (services.toursPartner) {
    if (auto url = services.toursPartner->urlForPOI(place->uniqueId())) {
      nlohmann::json partner = properties;
      partner["Orvane url"] = *url;
      services.trackEvent("on_screen: gyg mapobj", place->location(), partner);
    }
  }
  // A booking hotel is reported by its book button alone; the page view and the general detail
  // event are for the other places.
  if (bookingHotel_) {
    services.trackWebEvent("mapobject", "show_bookinghotel_bookbutton", "hotel_mapentry", -1);
  } else {
    services.trackPageView("/mapobject/detailscreen");
    services.trackWebEvent(webMapObject_, "detailscreen", "", -1);
  }
  requestHotelPhotos();
}

void ORVMapEntryViewController::viewWillDisappear(bool animated) {
  ORVTableViewWithMapCell::viewWillDisappear(animated);
  if (auto main = mainMapView()) {
    if (mapEntry()) main->updateAnnotation(mapEntry());
    main->resetDisplayedAnnotations();
  }
  if (auto* nav = navigationController()) {
    const auto stack = nav->viewControllers();
    // A screen still on the stack is merely covered by another one, so it keeps its observers,
    // photo views and unfinished note. A popped screen, or one without a navigation controller,
    // goes on to the clean-up.
    if (std::find(stack.begin(), stack.end(), self<ui::ViewController>()) != stack.end()) return;
  }
  // The screen is being left: a note still being edited is stored now, while
  // the screen is whole.
  leaving_ = true;
  if (noteTextWasEdited_) doneToolbarButtonPressed();
  attributesObserver_ = {};
  ratingsObserver_ = {};
  listsObserver_ = {};
  profileObserver_ = {};
  pinnedObserver_ = {};
  keyboardShowObserver_ = {};
  keyboardHideObserver_ = {};
  photoSavedObserver_ = {};
  photosLoadedObserver_ = {};
  noPhotosObserver_ = {};
  releasePhotoViews();
}

void ORVMapEntryViewController::viewDidUnload() {
  ORVTableViewWithMapCell::viewDidUnload();
  pinColorSelectionCell_.reset();
}

// --- Note --------------------------------------------------------------------------------

const std::shared_ptr<ui::TextView>& ORVMapEntryViewController::noteTextView() {
  // The editor is made on first use and filled from the place then; later changes of the place
  // reach it through rebuildNoteRow(). Its font has to match the one in noteTextHeight(), or the
  // row height would not fit the text.
  if (!noteTextView_) {
    noteTextView_ = std::make_shared<ui::TextView>();
    noteTextView_->setFont(gfx::UIFont::system(15));
    noteTextView_->setBackgroundColor(ui::Color::clear());
    if (auto place = mapObject()) noteTextView_->setText(place->note().value_or(""));
  }
  return noteTextView_;
}

void ORVMapEntryViewController::storePendingNote() {
  noteTextWasEdited_ = false;
  // The member is tested instead of calling noteTextView(), which would create an editor just to
  // read back the stored note.
  if (!noteTextView_) return;
  if (auto place = mapObject()) place->setNote(trimmedNote(noteTextView_->text(), kMaxNoteLength));
}

void ORVMapEntryViewController::doneToolbarButtonPressed() {
  noteTextWasEdited_ = false;
  auto& editor = noteTextView();
  const std::string note = trimmedNote(editor->text(), kMaxNoteLength);
  // The trimmed text goes back into the editor, so what is shown equals what is stored.
  editor->setText(note);
  textViewDidCancel_ = false;
  if (auto place = mapObject()) place->setNote(note);
  // Without a loaded view there is no row to resize, so only the focus is given up.
  if (!isViewLoaded()) {
    editor->resignFirstResponder();
  } else if (!note.empty()) {
    updateNoteCellToFitText(note);
  } else {
    hideNoteTextViewAction();
  }
}

// --- Change handlers ---------------------------------------------------------------------

void ORVMapEntryViewController::objectAttributeDidChangeNotification(
    const base::Notification& notification) {
  // The record may be gone by the time the main queue runs: its id is read
  // here, on the posting thread.
  std::optional<std::int64_t> id;
  // The poster has to send an ORVPlaceAttributesRecord under this name, since static_cast checks
  // nothing. The dynamic_cast then picks the kind of record that has a place id; for others `id`
  // stays empty and objectDidChange() returns at once.
  if (const auto* record = static_cast<const ORVPlaceAttributesRecord*>(notification.sender)) {
    if (const auto* attributes = dynamic_cast<const ORVHubMapObjAttributes*>(record)) {
      id = attributes->mapObjId();
    }
  }
  std::weak_ptr<ORVMapEntryViewController> weak = self<ORVMapEntryViewController>();
  base::RunLoop::main().post([weak, id] {
    if (auto screen = weak.lock()) screen->objectDidChange(id);
  });
}

void ORVMapEntryViewController::objectDidChange(std::optional<std::int64_t> localMapObjectId) {
  // Changes reported during a cell update are ignored here, as are those without an id.
  if (cellUpdateInProgress_ || !localMapObjectId || !mapEntry()) return;
  auto cached = ORVMapObjectSingleton::sharedInstance()->getMapObject(*localMapObjectId);
  // The notification covers all places, so the cached copy is compared with the one shown and
  // other places are passed over.
  if (!cached || !cached->isEqual(*mapEntry())) return;
  // The new copy is taken even while the screen is hidden; only the reload waits for the next
  // appearance.
  setMapEntry(cached);
  if (isShown()) {
    if (auto table = tableView()) table->reloadData();
  } else {
    reloadOnNextViewWillAppear_ = true;
  }
}

void ORVMapEntryViewController::recommendationsNeedReload() {
  std::weak_ptr<ORVMapEntryViewController> weak = self<ORVMapEntryViewController>();
  // The visibility test and the reload both run on the main queue: the view
  // tree is the main thread's.
  base::RunLoop::main().post([weak] {
    auto screen = weak.lock();
    if (!screen) return;
    if (!screen->isShown()) {
      screen->reloadRecommendationsOnNextAppear_ = true;
      return;
    }
    if (screen->cellUpdateInProgress_) return;
    // The reset comes before setupSections(), which reads the rating lists to decide whether the
    // rating sections exist.
    if (auto place = screen->mapObject()) place->resetRecommendations();
    screen->setupSections();
    if (auto table = screen->tableView()) table->reloadData();
  });
}

void ORVMapEntryViewController::objectPinnedStatusChanged(const base::Notification& notification) {
  // The place's local id, read on the posting thread: the record may be gone
  // by the time the main queue runs.
  std::optional<std::int64_t> id;
  if (const auto* record = static_cast<const ORVPlaceAnnotationRecord*>(notification.sender)) {
    if (const auto* annotation = dynamic_cast<const ORVMapObjectAnnotation*>(record)) {
      id = annotation->mapObjId();
    }
  }
  std::weak_ptr<ORVMapEntryViewController> weak = self<ORVMapEntryViewController>();
  base::RunLoop::main().post([weak, id] {
    auto screen = weak.lock();
    if (!screen) return;
    // A pin that a sync wrote reaches the cached copy of the place, not the
    // one shown: the screen takes that copy.
    if (id && screen->mapEntry()) {
      auto cached = ORVMapObjectSingleton::sharedInstance()->getMapObject(*id);
      // The first comparison is by pointer and skips a copy already shown; isEqual() makes sure
      // that it is the same place.
      if (cached && cached != screen->mapEntry() && cached->isEqual(*screen->mapEntry())) {
        screen->setMapEntry(cached);
      }
    }
    if (!screen->isShown()) {
      screen->reloadOnNextViewWillAppear_ = true;
      return;
    }
    // Places without a pin row have -1 here, which is no section the table could reload.
    if (screen->pinRateAndPhotoUploadSection_ < 0) return;
    if (auto table = screen->tableView()) {
      table->beginUpdates();
      table->reloadSectionsWithRowAnimation(
          {static_cast<int>(screen->pinRateAndPhotoUploadSection_)},
          ui::TableViewRowAnimation::None);
      table->endUpdates();
    }
    // This is the screen's mapView(); mainMapView() gets its update in viewWillDisappear().
    if (auto map = screen->mapView(); map && screen->mapEntry()) {
      map->updateAnnotation(screen->mapEntry());
    }
  });
}

void ORVMapEntryViewController::listObjectDidChange() {
  std::weak_ptr<ORVMapEntryViewController> weak = self<ORVMapEntryViewController>();
  base::RunLoop::main().post([weak] {
    auto screen = weak.lock();
    if (!screen || screen->cellUpdateInProgress_) return;
    // A reload of one section needs an existing index. If the lists section is absent, the flag
    // leads to a renumbering at the next appearance, where the section can come in.
    if (screen->isShown() && screen->addFavoritesSection_ >= 0) {
      if (auto table = screen->tableView()) {
        table->beginUpdates();
        table->reloadSectionsWithRowAnimation({static_cast<int>(screen->addFavoritesSection_)},
                                              ui::TableViewRowAnimation::None);
        table->endUpdates();
      }
    } else {
      screen->reloadOnNextViewWillAppear_ = true;
    }
  });
}

void ORVMapEntryViewController::userProfileDidChange() {
  std::weak_ptr<ORVMapEntryViewController> weak = self<ORVMapEntryViewController>();
  base::RunLoop::main().post([weak] {
    auto screen = weak.lock();
    // recommendationsNeedReload() posts to the main queue again, so the reload runs in a later
    // step and checks visibility anew. A place that is no ORVMapObject has no ratings to reload.
    if (screen && screen->mapObject()) screen->recommendationsNeedReload();
  });
}
