#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/AlertView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Types.h"
#include "shell/ui/ORVUIViewController.h"

class ORVActivityIndicator;
class ORVAnalytics;
class ORVGenericMapObject;
class ORVHubPOIImage;
class ORVHubUser;
class ORVPhotoScrollViewControllerDelegate;
namespace ui {
class Button;
class ImageView;
class Label;
class Object;
class View;
}  // namespace ui

// One photo over the whole screen on black, zoomable with two fingers and
// closed by a tap. A place photo (a Hub photo record) loads its large copy in
// the background and lays two bars over it: the author's picture and name at
// the top; the place's name, the photo's date and a like button (another
// user's photo) or a delete button (an own photo) at the bottom. The bars
// slide away while the photo is zoomed in (on a tablet the top bar stays). A
// hotel photo is shown alone, without bars, and never zooms beyond the fitted
// size. A photo whose large copy can be neither read nor downloaded shows
// "photo_placeholder" and does not zoom.
//
// The views come from the layout "ORVPhotoScrollViewController" (phone) or
// "ORVPhotoScrollViewController_iPad" (tablet), registered by
// ORVPhotoScreenLayouts. Main thread; the large copy is fetched on a worker.
class ORVPhotoScrollViewController : public ORVUIViewController,
                                     public ui::ScrollViewDelegate,
                                     public ui::AlertViewDelegate {
 public:
  // Alert tags.
  static constexpr int kDeleteAlertTag = 1;
  static constexpr int kReportAlertTag = 2;
  // How far a place photo zooms in.
  static constexpr double kUserPhotoMaximumZoomScale = 1.5;
  // The pause after the last zoom step before the bars move.
  static constexpr double kBarUpdateDelaySeconds = 0.1;
  static constexpr double kBarAnimationSeconds = 0.5;

  // The layout of the device's idiom.
  static std::string layoutForCurrentIdiom();

  // The viewer of a place photo from `layout`: the photo delegate hears of
  // likes and deletions. Present it modally (cross-dissolve).
  static std::shared_ptr<ORVPhotoScrollViewController> userPhotoScreen(
      const std::string& layout, const std::shared_ptr<ORVHubPOIImage>& photo,
      std::weak_ptr<ORVPhotoScrollViewControllerDelegate> delegate);
  // The viewer of a hotel photo, from the layout of the device's idiom.
  static std::shared_ptr<ORVPhotoScrollViewController> hotelPhotoScreen(const ui::Image& image);

  explicit ORVPhotoScrollViewController(std::string nibName = {});
  ~ORVPhotoScrollViewController() override;

  // Configuration before the view loads.
  void setPoiImage(std::shared_ptr<ORVHubPOIImage> photo) { poiImage_ = std::move(photo); }
  const std::shared_ptr<ORVHubPOIImage>& poiImage() const { return poiImage_; }
  void setBookingImage(ui::Image image) { bookingImage_ = std::move(image); }
  void setIsBookingHotelImage(bool on) { isBookingHotelImage_ = on; }
  bool isBookingHotelImage() const { return isBookingHotelImage_; }
  void setIsUserPhoto(bool on) { isUserPhoto_ = on; }
  bool isUserPhoto() const { return isUserPhoto_; }
  void setPhotoDelegate(std::weak_ptr<ORVPhotoScrollViewControllerDelegate> delegate) {
    photoDelegate_ = std::move(delegate);
  }
  // The analytics facade that records likes and deletions (default: the
  // shared one).
  void setAnalytics(std::shared_ptr<ORVAnalytics> analytics) { analytics_ = std::move(analytics); }

  double minZoomScale() const { return minZoomScale_; }
  // Whether the photo shown is the placeholder of a photo that could not be
  // loaded.
  bool showsPlaceholder() const { return showsPlaceholder_; }
  // Whether the large copy has been handled (shown, or found missing).
  bool photoLoaded() const { return photoLoaded_; }

  // Outlets (the layout connects them).
  void setPhotoScrollView(std::shared_ptr<ui::ScrollView> v) { photoScrollView_ = std::move(v); }
  void setPhotoImageView(std::shared_ptr<ui::ImageView> v) { photoImageView_ = std::move(v); }
  void setTopContainerView(std::shared_ptr<ui::View> v) { topContainerView_ = std::move(v); }
  void setBottomContainerView(std::shared_ptr<ui::View> v) { bottomContainerView_ = std::move(v); }
  void setUserNameLabel(std::shared_ptr<ui::Label> v) { userNameLabel_ = std::move(v); }
  void setPoiNameLabel(std::shared_ptr<ui::Label> v) { poiNameLabel_ = std::move(v); }
  void setPhotoDateLabel(std::shared_ptr<ui::Label> v) { photoDateLabel_ = std::move(v); }
  void setTopContainerBackgroundImageView(std::shared_ptr<ui::ImageView> v) {
    topContainerBackgroundImageView_ = std::move(v);
  }
  void setBottomContainerBackgroundImageView(std::shared_ptr<ui::ImageView> v) {
    bottomContainerBackgroundImageView_ = std::move(v);
  }
  void setUserPhotoImageView(std::shared_ptr<ui::ImageView> v) {
    userPhotoImageView_ = std::move(v);
  }
  void setPinIconImageView(std::shared_ptr<ui::ImageView> v) { pinIconImageView_ = std::move(v); }
  void setReportPhotoButton(std::shared_ptr<ui::Button> v) { reportPhotoButton_ = std::move(v); }
  void setDeletePhotoButton(std::shared_ptr<ui::Button> v) { deletePhotoButton_ = std::move(v); }
  void setLikePhotoButton(std::shared_ptr<ui::Button> v) { likePhotoButton_ = std::move(v); }

  const std::shared_ptr<ui::ScrollView>& photoScrollView() const { return photoScrollView_; }
  const std::shared_ptr<ui::ImageView>& photoImageView() const { return photoImageView_; }
  const std::shared_ptr<ui::View>& topContainerView() const { return topContainerView_; }
  const std::shared_ptr<ui::View>& bottomContainerView() const { return bottomContainerView_; }
  const std::shared_ptr<ui::Label>& userNameLabel() const { return userNameLabel_; }
  const std::shared_ptr<ui::Label>& poiNameLabel() const { return poiNameLabel_; }
  const std::shared_ptr<ui::Label>& photoDateLabel() const { return photoDateLabel_; }
  const std::shared_ptr<ui::ImageView>& userPhotoImageView() const { return userPhotoImageView_; }
  const std::shared_ptr<ui::Button>& reportPhotoButton() const { return reportPhotoButton_; }
  const std::shared_ptr<ui::Button>& deletePhotoButton() const { return deletePhotoButton_; }
  const std::shared_ptr<ui::Button>& likePhotoButton() const { return likePhotoButton_; }
  const std::shared_ptr<ORVActivityIndicator>& activityIndicator() const {
    return activityIndicator_;
  }

  // Actions.
  void likePhotoButtonTapped(ui::Object* sender);
  void deletePhotoButtonTapped(ui::Object* sender);
  void reportPhotoButtonTapped(ui::Object* sender);
  // Closes the viewer (queued to the main loop).
  void closePhotoDetailScrollViewController();

  // Escape closes the viewer as a tap on the photo does.
  bool accessibilityPerformEscape() override;

  // ui::ViewController
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  bool shouldAutorotate() const override { return false; }
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;
  void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;
  std::optional<std::string> orv_nameForScreenTracking() const override;

  // ui::ScrollViewDelegate
  std::shared_ptr<ui::View> viewForZoomingInScrollView(ui::ScrollView& scrollView) override;
  void scrollViewDidZoom(ui::ScrollView& scrollView) override;
  void scrollViewDidEndZoomingWithViewAtScale(ui::ScrollView& scrollView, ui::View* view,
                                              double scale) override;

  // ui::AlertViewDelegate
  void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

 private:
  void fillBars();
  void setUpScrollViewWithImage(const ui::Image& image);
  void showPlaceholder();
  void centerImageView();
  void updateBars();
  void startLoadingLargeImage();
  void largeImageLoaded(const ui::Image& image);
  std::shared_ptr<ORVHubUser> author() const;
  std::shared_ptr<ORVGenericMapObject> place() const;
  std::shared_ptr<ORVAnalytics> analytics() const;
  std::string barUpdateKey() const;

  double minZoomScale_ = 0;
  bool isBookingHotelImage_ = false;
  bool isUserPhoto_ = false;
  ui::Image bookingImage_;
  std::shared_ptr<ORVHubPOIImage> poiImage_;
  std::weak_ptr<ORVPhotoScrollViewControllerDelegate> photoDelegate_;
  std::shared_ptr<ui::ScrollView> photoScrollView_;
  std::shared_ptr<ui::ImageView> photoImageView_;
  std::shared_ptr<ui::View> topContainerView_;
  std::shared_ptr<ui::View> bottomContainerView_;
  std::shared_ptr<ui::Label> userNameLabel_;
  std::shared_ptr<ui::Label> poiNameLabel_;
  std::shared_ptr<ui::Label> photoDateLabel_;
  std::shared_ptr<ui::ImageView> topContainerBackgroundImageView_;
  std::shared_ptr<ui::ImageView> bottomContainerBackgroundImageView_;
  std::shared_ptr<ui::ImageView> userPhotoImageView_;
  std::shared_ptr<ui::ImageView> pinIconImageView_;
  std::shared_ptr<ui::Button> reportPhotoButton_;
  std::shared_ptr<ui::Button> deletePhotoButton_;
  std::shared_ptr<ui::Button> likePhotoButton_;
  std::shared_ptr<ORVActivityIndicator> activityIndicator_;

  std::shared_ptr<ORVAnalytics> analytics_;
  // The image the scroll view was set up with (its size after a rotation).
  ui::Image shownImage_;
  bool showsPlaceholder_ = false;
  bool photoLoaded_ = false;
  bool loadStarted_ = false;
};
