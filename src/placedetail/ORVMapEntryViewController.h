#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mapview/view/ORVTableViewWithMapCell.h"
#include "placedetail/ORVMapEntryEditViewController.h"
#include "placedetail/ORVPlacePhotoServices.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TextView.h"
#include "userdata/ui/ORVPinColorChooser.h"

class MapEntryTableViewCell;
class ORVDownloadController;
class ORVGenericMapObject;
class ORVMapObject;
class ORVMapTiledScrollView;
class ORVMapViewPresentationDelegate;
class ORVPopoverAndWikiViewDelegate;
class ORVWikiArticle;
class ORVWikiViewController;
namespace ui {
class BarButtonItem;
class Button;
class ImageView;
class Label;
class ScrollView;
class Toolbar;
class View;
}  // namespace ui

// The place screen: everything known about one place on one grouped table,
// and every action on it. Section 0 is the header; the optional sections
// follow in a fixed order, each numbered at run time (its index, or -1 when
// absent), then one section per detail field of a public place. While the
// screen is covered it only marks itself for a rebuild on its next
// appearance. Main thread; the change notifications may arrive on any
// thread and are handed to the main queue.
class ORVMapEntryViewController : public ORVTableViewWithMapCell,
                                  public ORVMapEntryViewControllerDelegate,
                                  public ORVPinColorChooserDelegate,
                                  public ui::AlertViewDelegate,
                                  public ui::ActionSheetDelegate,
                                  public ui::TextViewDelegate,
                                  public ORVAsyncImageViewDelegate,
                                  public ORVHotelBookingManagerDelegate,
                                  public ORVALAssetsControllerDelegate,
                                  public ORVPhotoUploadViewControllerDelegate,
                                  public ORVPhotoScrollViewControllerDelegate,
                                  public ORVLazyImageDownloadDelegate {
 public:
  // Tags of the confirmation sheets and the article question.
  static constexpr int kBookingSheetTag = 1;
  static constexpr int kWebsiteSheetTag = 2;
  static constexpr int kPhoneSheetTag = 3;
  static constexpr int kArticleDownloadAlertTag = 7;
  // The note editor's heights and the row height above which a stored note
  // counts as an existing one.
  static constexpr double kTallNoteEditorHeight = 220;
  static constexpr double kShortNoteEditorHeight = 130;
  static constexpr double kExistingNoteThreshold = 120;
  static constexpr const char* kNibName = "ORVMapObjectDetailView";
  // The longest note kept, in UTF-16 units.
  static constexpr std::size_t kMaxNoteLength = 400;
  // How far the note's placeholder and counter keep from the row's sides.
  static constexpr double kNoteTextMargin = 5;
  static constexpr double kPinRowHeight = 73;
  static constexpr double kPinColorRowHeight = 50;
  static constexpr double kMapRowHeight = 200;
  static constexpr double kRatingWithTextHeight = 62;
  static constexpr double kRatingHeight = 55;
  static constexpr double kClosedNoteHeight = 44;
  static constexpr double kMaxAbstractHeight = 240;
  static constexpr int kAbstractLines = 15;
  // The platform's small system font size and label font size.
  static constexpr double kSmallSystemFontSize = 12;
  static constexpr double kLabelFontSize = 17;
  // The number of detail fields (denomination ... operator).
  static constexpr std::size_t kDetailSlots = 7;

  ORVMapEntryViewController(std::string nibName, std::shared_ptr<ORVGenericMapObject> mapObject,
                            std::weak_ptr<ORVMapTiledScrollView> mainMapView);
  ~ORVMapEntryViewController() override;

  std::optional<std::string> orv_nameForScreenTracking() const override { return "POI Detail"; }

  // mapEntry() when it is a place with user content, else null.
  std::shared_ptr<ORVMapObject> mapObject() const;
  std::shared_ptr<ORVMapTiledScrollView> mainMapView() const { return mainMapView_.lock(); }
  const std::shared_ptr<ORVWikiArticle>& wikiArticle() const { return wikiArticle_; }
  const std::string& webMapObject() const { return webMapObject_; }
  std::int64_t currentMapID() const { return currentMapID_; }
  bool bookingHotel() const { return bookingHotel_; }
  bool hasMetro() const { return hasMetro_; }

  std::shared_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate() const {
    return mapViewPresentationDelegate_.lock();
  }
  void setMapViewPresentationDelegate(std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
    mapViewPresentationDelegate_ = std::move(delegate);
  }
  std::shared_ptr<ORVPopoverAndWikiViewDelegate> popoverAndWikiViewDelegate() const {
    return popoverAndWikiViewDelegate_.lock();
  }
  void setPopoverAndWikiViewDelegate(std::weak_ptr<ORVPopoverAndWikiViewDelegate> delegate) {
    popoverAndWikiViewDelegate_ = std::move(delegate);
  }
  bool showMapButton() const { return showMapButton_; }
  void setShowMapButton(bool show) { showMapButton_ = show; }

  // --- Section model ---------------------------------------------------------------

  // Numbers the sections anew from the place and the settings in force.
  void setupSections();
  // Each takes the next free index n: stores n and answers n + 1 when its
  // section is present, else stores -1 and answers n.
  std::int64_t setWikiAbstractSectionIdx(std::int64_t n);
  std::int64_t setGetYourGuideBookTicketSectionIdx(std::int64_t n);
  std::int64_t setBookingHotelScoreSectionIdx(std::int64_t n);
  std::int64_t setBookingHotelPriceSectionIdx(std::int64_t n);
  std::int64_t setRecommodationSectionIdx(std::int64_t n);
  std::int64_t setFeaturableRecommodationSectionIdx(std::int64_t n);
  std::int64_t setFavoritesSectionIdx(std::int64_t n);
  std::int64_t setMetroActionSectionIdx(std::int64_t n);
  std::int64_t setMetroSectionIdx(std::int64_t n);
  std::int64_t setMapCellSectionIdx(std::int64_t n);
  // Note and lists for every place but an address, then the abstract.
  std::int64_t setSectionForAddressMapObject(std::int64_t n);

  std::int64_t wikiAbstractSection() const { return wikiAbstractSection_; }
  std::int64_t getYourGuideBookTicketSection() const { return getYourGuideBookTicketSection_; }
  std::int64_t bookingHotelScoreSection() const { return bookingHotelScoreSection_; }
  std::int64_t bookingHotelPriceSection() const { return bookingHotelPriceSection_; }
  std::int64_t pinRateAndPhotoUploadSection() const { return pinRateAndPhotoUploadSection_; }
  std::int64_t addNoteSection() const { return addNoteSection_; }
  std::int64_t showRecommendationsSection() const { return showRecommendationsSection_; }
  std::int64_t featurableRecommendationsSection() const {
    return featurableRecommendationsSection_;
  }
  std::int64_t addFavoritesSection() const { return addFavoritesSection_; }
  std::int64_t metroActionSection() const { return metroActionSection_; }
  std::int64_t metroLinesSection() const { return metroLinesSection_; }
  std::int64_t mapCellSectionIndex() const { return mapCellSection_; }
  std::int64_t baseMapDetailsSection() const { return baseMapDetailsSection_; }
  std::int64_t numberOfSections() const { return numberOfSections_; }
  int mapCellSection() const override { return static_cast<int>(mapCellSection_); }

  // The navigation stack holds more than one screen and the one below the
  // top is the map screen.
  bool openedFromMapViewController();

  // --- Detail sections ---------------------------------------------------------------

  // The number of detail fields the place has (0 for all but public places).
  std::size_t numberOfDetailSections();
  // The localised caption and the value of detail index `i`; nothing when
  // `i` names no present field.
  std::optional<std::string> detailTextLabelStringForDetailSection(std::size_t i);
  std::optional<std::string> textLabelStringForDetailSection(std::size_t i);
  // No selection highlight for the fields that do nothing when tapped.
  void cellSelectionStyleForDetailSection(std::size_t i, ui::TableViewCell& cell);
  std::shared_ptr<ui::TableViewCell> cellForDetailSection(std::size_t i, ui::TableView& table);

  // The header row's height: the measuring header cell filled with the place.
  double calcMapEntryTableViewCellHeight();
  const std::shared_ptr<MapEntryTableViewCell>& cachedMapEntryCell();

  // --- State read by the tests and the map screen -----------------------------------------

  bool reloadOnNextViewWillAppear() const { return reloadOnNextViewWillAppear_; }
  bool reloadRecommendationsOnNextAppear() const { return reloadRecommendationsOnNextAppear_; }
  bool cellUpdateInProgress() const { return cellUpdateInProgress_; }
  bool showNoteTextField() const { return showNoteTextField_; }
  double noteCellHeight() const { return noteCellHeight_; }
  bool noteTextWasEdited() const { return noteTextWasEdited_; }

  // The editor of the place's note, holding the stored note at first.
  const std::shared_ptr<ui::TextView>& noteTextView();
  // Saves the note being edited: line breaks at both ends go, the text is
  // cut to 400 UTF-16 units (never inside a character), put back into the
  // editor and stored as the place's note; editing ends.
  void doneToolbarButtonPressed();

  // --- Actions ---------------------------------------------------------------------

  // The pin button: pins or unpins the place; the colour row below the pin
  // row comes and goes with it.
  void pinToMapButtonPressed(ui::Object* sender);
  // The chooser's pick: the place's pin colour.
  void pinColorChanged(const ui::Color& color) override;
  // The lists button: on or off the last list while the place is on fewer
  // than two lists, else the list management.
  void addBookmarkButtonPressed(ui::Object* sender);
  // "check_green" with the checkmark, "add_blue" without.
  static void setLeftSidedButtonImageWithCheckmarkAnimated(ui::Button& button, bool checkmark,
                                                           bool animated);
  void openListManagement();
  void writeRecommendation();
  void showActionSheetWithMessageAndDesctructiveButtonTitleWithTagHavingURI(
      const std::optional<std::string>& message, const std::string& destructiveTitle, int tag,
      const std::string& uri);
  void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int buttonIndex) override;
  // The hotel price row: the booking link, or while offline the question
  // whether to go online.
  void didPressBookingButton(ui::Object* sender);
  void bookingButtonAction();
  // Asks whether to download the articles of the place's map (nothing
  // without a catalogue entry for it).
  void toggleWikiDownloadWithSuccessMessage(const std::optional<std::string>& message);
  void alertViewWillDismissWithButtonIndex(ui::AlertView& alert, int buttonIndex) override;
  void showMapObjectOnMap(const std::shared_ptr<ORVGenericMapObject>& place);
  void editElementSave(const std::string& text) override;

  // The booking event's distance class: 0 at 0 km or exactly 200 km, 1 below
  // 200 km, 2 above (kilometres in single precision).
  static int distanceClass(double metres);
  // The text of a booking link's opening source (0 to 7).
  static std::string openingTypeEnumToString(int source);
  const std::string& currentContentURI() const { return currentContentURI_; }
  bool useHotelSearchData() const { return useHotelSearchData_; }
  const std::shared_ptr<ORVPinColorChooser>& pinColorChooser() const { return pinColorChooser_; }
  const std::shared_ptr<ui::TableViewCell>& pinColorSelectionCell() const {
    return pinColorSelectionCell_;
  }
  const std::shared_ptr<ORVDownloadController>& wikidlController() const {
    return wikidlController_;
  }

  // --- Row selection -----------------------------------------------------------------

  // Performs the tapped row's action; the row is deselected after it, except
  // the abstract row and the name of an own place under an open editor.
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                        const ui::IndexPath& indexPath) override;
  // The action of detail index `i`: a call sheet (on a phone), a web-site
  // sheet, or nothing.
  void actionForDetailSection(std::size_t i);
  // The last article viewer opened.
  const std::shared_ptr<ORVWikiViewController>& wikidetailViewController() const {
    return wikidetailViewController_;
  }

  // --- Note editor -------------------------------------------------------------------

  // The note row's tap: opens the editor in the row, 220 points high on a
  // tablet or a 568-point screen, else 130, and gives it the keyboard.
  void openNoteEditor();
  void textViewDidBeginEditing(ui::TextView& view) override;
  bool textViewShouldChangeTextInRangeReplacementText(ui::TextView& view, const ui::Range& range,
                                                      const std::string& text) override;
  void textViewDidChange(ui::TextView& view) override;
  void textViewDidEndEditing(ui::TextView& view) override;
  // Puts the stored note back.
  void cancelToolbarButtonPressed();
  // A tap on the table saves while the editor has the keyboard.
  void hideKeyboard();
  void enableDoneButtonAndSetTextColor(bool enabled);
  void updateNotePlaceHolder();
  // Ends editing and fits the note row to `text`.
  void updateNoteCellToFitText(const std::string& text);
  // Closes the editor for an empty note.
  void hideNoteTextViewAction();
  void scrollToAfterDelay(ui::TextView& view);
  void keyboardWillShowUp(const base::Notification& notification);
  void keyboardWillBeHidden(const base::Notification& notification);
  const std::shared_ptr<ui::Label>& placeholderLabel() const { return placeholderLabel_; }
  const std::shared_ptr<ui::Label>& remainingNoteCharsLabel() const {
    return remainingNoteCharsLabel_;
  }
  const std::shared_ptr<ui::BarButtonItem>& noteToolbarDoneBarButtonItem() const {
    return noteToolbarDoneBarButtonItem_;
  }
  const std::shared_ptr<ui::Toolbar>& noteToolbar() const { return noteToolbar_; }
  bool webAddNote() const { return webAddNote_; }

  // --- Photo galleries (the table's header) -------------------------------------------

  // A slot per photo: its page view or downloaded image once there.
  template <class T>
  using PhotoSlots = std::vector<std::optional<T>>;

  // The hotel gallery's height for the table's width (250 at 320 points).
  double heightForHotelPhotoHeaderView();
  // The user gallery's height for the table's width (240 at 320 points).
  double heightForPhotoContentsScrollView();
  // "ThumbnailDetailScreen" as it is at 320 x 250, else filling the size
  // (cropped, keeping its proportions) at the screen's scale.
  static ui::Image patternImageForPhotoPlacheholderFittingSize(const ui::Size& size);
  // The hotel gallery: a dark header with the pager and the hidden counter.
  void createHotelPhotoView();
  void hotelBookingManagerDidFinishLoadingImageURLsForHotel(
      const std::vector<std::string>& urls,
      const std::shared_ptr<ORVGenericMapObject>& hotel) override;
  void hotelBookingManagerDidFailLoadingImageURLsForHotel(
      const std::shared_ptr<ORVGenericMapObject>& hotel) override;
  // Builds the page of that hotel photo once, and puts it in its place.
  void loadScrollViewWithPage(std::size_t page);
  void updatePhotoIndexLabel();
  void imageDownloadDidFinishWithImageImageIndex(const ui::Image& image, int imageIndex) override;
  // The full-screen view of the hotel photo in view, once downloaded.
  void showFullSizedHotelImage();
  // The user gallery (with at least one photo): pager, counter and the
  // author overlay, replacing the upload placeholder.
  void createImageUploadHeader();
  void initMapObjectPhotoScrollView();
  void loadMapObjectUserImageScrollViewWithPage(std::size_t page);
  void updateMapObjectPhotoIndexLabel();
  void showFullSizedMapObjectImage();
  // A pager stopped: the page in view of the place's gallery, its
  // neighbours built, the counter (and overlay) updated.
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

  std::int64_t currentPage() const { return currentPage_; }
  const std::shared_ptr<ui::ScrollView>& hotelPhotosContentScrollView() const {
    return hotelPhotosContentScrollView_;
  }
  const std::vector<std::string>& hotelUrls() const { return hotelUrls_; }
  const PhotoSlots<std::shared_ptr<ORVAsyncImageView>>& imageViews() const { return imageViews_; }
  const PhotoSlots<ui::Image>& hotelImages() const { return hotelImages_; }
  const std::shared_ptr<ui::Label>& photoIndexLabel() const { return photoIndexLabel_; }
  const std::shared_ptr<ui::ScrollView>& mapObjectPhotosContentScrollView() const {
    return mapObjectPhotosContentScrollView_;
  }
  const std::optional<ORVPlacePhotoList>& mapObjectUserImages() const {
    return mapObjectUserImages_;
  }
  const PhotoSlots<std::shared_ptr<ORVAsyncImageView>>& mapObjectPhotosImageViews() const {
    return mapObjectPhotosImageViews_;
  }
  const std::shared_ptr<ui::Label>& mapObjectPhotoIndexLabel() const {
    return mapObjectPhotoIndexLabel_;
  }
  const std::shared_ptr<ui::View>& topRightPhotoOverlayContainer() const {
    return topRightPhotoOverlayContainer_;
  }
  const std::shared_ptr<ui::View>& bottomPhotoOverlayContainer() const {
    return bottomPhotoOverlayContainer_;
  }
  const std::shared_ptr<ui::ImageView>& userAvatarImageView() const { return userAvatarImageView_; }
  const std::shared_ptr<ui::Label>& usernameLabel() const { return usernameLabel_; }
  const std::shared_ptr<ui::Button>& likePhotoButton() const { return likePhotoButton_; }

  // --- Place photos, likes and upload ---------------------------------------------------

  // The upload placeholder as the table's header, its text hidden.
  void addImageUploadPlaceholder();
  // Reads the place's photo list on a background thread (from the Hub when
  // online, else the photo index). The list is handed to the main queue,
  // which stores it and shows the gallery or the placeholder text.
  void loadAllPOIImagesInfo();
  // "mapObjectImagesLoadingFinished" and "mapObjectImageSaveFinished": the
  // photo index's photos of the place, and the gallery rebuilt.
  void userImagesLoadingFromHubFinished(const base::Notification& notification);
  void updateMapObjectUserImages(const base::Notification& notification);
  // "mapObjectNoImagesAvailable": the placeholder shows its text.
  void showPlaceholderImageText(const base::Notification& notification);
  void showPlaceholderImageText();
  void refreshPhotoSlideShow() override;
  // Rebuilds the gallery on the main queue (with at least one photo).
  void reloadUserImageTableViewHeader();
  // The author and like overlay of the photo in view.
  void updateImageInfoUIForCurrentImage();
  void updatePhotoLikeStatus() override;
  void likePhotoButtonPressed();
  void userImageLoaded(const std::shared_ptr<ORVLazyLoadUser>& user) override;
  // The placeholder's tap and the photo button: the album import.
  void imageUploadButtonPressed(ui::Object* sender);
  void showPhotoUploadSourceDialog();
  void albumImportFinishedWithAlbums(
      const std::vector<std::shared_ptr<ORVPhotoAlbum>>& albums) override;
  void albumImportFailedWithAuthorizationStatus(int status) override;
  // Says which folder the photos are read from and why it offers none (the
  // folder is missing, else empty), with the choice of another one.
  void showPhotoFolderProblem(bool missing);
  void photoForUploadSelectedWithExifDictionary(const ui::Image& image,
                                                const nlohmann::json& metadata) override;
  const std::shared_ptr<ui::Label>& placeholderImageLabel() const { return placeholderImageLabel_; }
  const std::shared_ptr<ORVLazyImageDownload>& imgDownload() const { return imgDownload_; }

  // --- Change handlers ---------------------------------------------------------------

  // "mapObjAttrChange": objectDidChange() with the changed place's local id.
  void objectAttributeDidChangeNotification(const base::Notification& notification);
  // The cached place of that id replaces an equal shown place; the table
  // reloads now when visible, else on the next appearance.
  void objectDidChange(std::optional<std::int64_t> localMapObjectId);
  // "recChange": the ratings are read again and the sections renumbered.
  void recommendationsNeedReload();
  // "pinnedChange": the pin section and the map marker follow.
  void objectPinnedStatusChanged(const base::Notification& notification);
  // "listMapObjChange": the lists row follows.
  void listObjectDidChange();
  // "profileChange": the ratings are read again.
  void userProfileDidChange();

  // --- Life cycle ---------------------------------------------------------------------

  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidUnload() override;

  // --- Table -----------------------------------------------------------------------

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

 private:
  // The detail slot of detail index `i`, or nothing.
  std::optional<std::size_t> detailSlot(std::size_t i);
  bool detailSlotPresent(std::size_t slot);
  // The device places phone calls (a phone that can open "tel:" links); the
  // phone row is a control only then.
  static bool canPlaceCalls();
  // The screen's view is loaded and in a window.
  bool isShown();
  // Reads the note again into the editor and sizes its row (a rebuild).
  void rebuildNoteRow();
  void storePendingNote();
  void initNoteTextView();
  // The abstract row: the article viewer on the article's file, the article
  // download question when its folder is missing, else nothing.
  void openArticle();
  void openToursPartnerPage();
  void reloadNoteRow();

  std::shared_ptr<ui::TableViewCell> headerCell(ui::TableView& table);
  std::shared_ptr<ui::TableViewCell> abstractCell(ui::TableView& table);
  std::shared_ptr<ui::TableViewCell> listsCell();
  std::shared_ptr<ui::TableViewCell> noteCell();
  std::shared_ptr<ui::TableViewCell> hotelScoreCell();
  std::shared_ptr<ui::TableViewCell> hotelPriceCell(ui::TableView& table);
  std::shared_ptr<ui::TableViewCell> ticketCell();
  std::shared_ptr<ui::TableViewCell> pinRowCell();
  std::shared_ptr<ui::TableViewCell> pinColorCell();
  std::shared_ptr<ui::TableViewCell> metroCell(ui::TableView& table, const ui::IndexPath& path);
  double abstractHeight(ui::TableView& table);
  bool placePinned();
  // The place is exactly one the user made (not a subclass of it).
  bool isOwnPlace() const;
  // The article set's folder for the abstract row, or nothing without a
  // catalogue entry for the map.
  std::optional<std::string> articleFolder();

  std::weak_ptr<ORVMapTiledScrollView> mainMapView_;
  std::weak_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate_;
  std::weak_ptr<ORVPopoverAndWikiViewDelegate> popoverAndWikiViewDelegate_;
  bool showMapButton_ = true;

  std::int64_t currentMapID_ = 0;
  bool bookingHotel_ = false;
  bool hasMetro_ = false;
  std::shared_ptr<ORVWikiArticle> wikiArticle_;
  std::string webMapObject_ = "mapobject";

  std::int64_t wikiAbstractSection_ = -1;
  std::int64_t getYourGuideBookTicketSection_ = -1;
  std::int64_t bookingHotelScoreSection_ = -1;
  std::int64_t bookingHotelPriceSection_ = -1;
  std::int64_t pinRateAndPhotoUploadSection_ = -1;
  std::int64_t addNoteSection_ = -1;
  std::int64_t showRecommendationsSection_ = -1;
  std::int64_t featurableRecommendationsSection_ = -1;
  std::int64_t addFavoritesSection_ = -1;
  std::int64_t metroActionSection_ = -1;
  std::int64_t metroLinesSection_ = -1;
  std::int64_t mapCellSection_ = -1;
  std::int64_t baseMapDetailsSection_ = 1;
  std::int64_t numberOfSections_ = 1;

  bool reloadOnNextViewWillAppear_ = false;
  bool reloadRecommendationsOnNextAppear_ = false;
  bool cellUpdateInProgress_ = false;
  bool showNoteTextField_ = false;
  double noteCellHeight_ = kClosedNoteHeight;
  bool noteTextWasEdited_ = false;
  bool hasPerformedInitialViewLayout_ = false;
  bool leaving_ = false;

  std::shared_ptr<MapEntryTableViewCell> cachedMapEntryCell_;
  std::shared_ptr<ui::TableViewCell> pinColorSelectionCell_;
  std::shared_ptr<ui::TextView> noteTextView_;
  std::shared_ptr<ui::Label> placeholderLabel_;
  std::shared_ptr<ui::Label> remainingNoteCharsLabel_;
  std::shared_ptr<ui::BarButtonItem> noteToolbarDoneBarButtonItem_;
  std::shared_ptr<ui::Toolbar> noteToolbar_;
  bool textViewDidCancel_ = false;
  bool webAddNote_ = false;
  bool firstKeyBoardType_ = false;
  std::shared_ptr<ORVPinColorChooser> pinColorChooser_;
  std::string currentContentURI_;
  bool useHotelSearchData_ = false;
  int bookingUrlOpeningSource_ = 0;
  std::shared_ptr<ORVDownloadController> wikidlController_;
  std::shared_ptr<ORVWikiViewController> wikidetailViewController_;
  std::shared_ptr<ui::ActionSheet> shownSheet_;
  std::shared_ptr<ui::AlertView> shownAlert_;
  base::ObserverToken keyboardShowObserver_;
  base::ObserverToken keyboardHideObserver_;

  // Photo galleries.
  std::shared_ptr<ui::ScrollView> hotelPhotosContentScrollView_;
  std::vector<std::string> hotelUrls_;
  PhotoSlots<std::shared_ptr<ORVAsyncImageView>> imageViews_;
  PhotoSlots<ui::Image> hotelImages_;
  std::shared_ptr<ui::Label> photoIndexLabel_;
  std::shared_ptr<ui::ScrollView> mapObjectPhotosContentScrollView_;
  std::optional<ORVPlacePhotoList> mapObjectUserImages_;
  PhotoSlots<std::shared_ptr<ORVAsyncImageView>> mapObjectPhotosImageViews_;
  std::shared_ptr<ui::Label> mapObjectPhotoIndexLabel_;
  std::shared_ptr<ui::View> topRightPhotoOverlayContainer_;
  std::shared_ptr<ui::View> bottomPhotoOverlayContainer_;
  std::shared_ptr<ui::ImageView> userAvatarImageView_;
  std::shared_ptr<ui::Label> usernameLabel_;
  std::shared_ptr<ui::Button> likePhotoButton_;
  std::int64_t currentPage_ = 0;
  std::shared_ptr<ui::Label> placeholderImageLabel_;
  std::shared_ptr<ORVLazyImageDownload> imgDownload_;
  base::ObserverToken photoSavedObserver_;
  base::ObserverToken photosLoadedObserver_;
  base::ObserverToken noPhotosObserver_;
  // The gallery's photos handed to the main queue, then stored and shown.
  void showUserPhotos(std::optional<ORVPlacePhotoList> photos, bool showTextWhenNone);
  void observePhotoNotifications();
  // The notification concerns this screen's place (or names none).
  bool isForThisPlace(const base::Notification& notification) const;
  void requestHotelPhotos();
  void releasePhotoViews();

  base::ObserverToken attributesObserver_;
  base::ObserverToken ratingsObserver_;
  base::ObserverToken listsObserver_;
  base::ObserverToken profileObserver_;
  base::ObserverToken pinnedObserver_;
};
