#pragma once

#include <memory>
#include <optional>
#include <string>

#include "menu/tutorial/ORVTutorialCollectionViewController.h"
#include "platform/ui/ViewController.h"

namespace ui {
class Button;
class ImageView;
class Label;
class PageControl;
class ScrollView;
class View;
}  // namespace ui

// The tutorial's root: the logo, the pages (embedded through the segue
// "embedCollectionView" when the view loads) over a wide background that
// moves with them (parallax), the page control and the next and skip
// buttons. The manager sets the content name (the content list's resource
// name) before it is shown; the content is read when the view is about to
// appear. Hides the status bar while shown. Main thread.
class ORVTutorialViewController : public ui::ViewController,
                                  public ORVTutorialCollectionViewControllerDelegate {
 public:
  static constexpr const char* kEmbedSegueIdentifier = "embedCollectionView";
  static constexpr double kContentFadeDelay = 0.5;
  static constexpr double kContentFadeDuration = 0.7;

  ORVTutorialViewController();
  ~ORVTutorialViewController() override;

  // Outlets (the storyboard's layout connects them).
  struct Outlets {
    std::shared_ptr<ui::ImageView> orvaneLogo;
    std::shared_ptr<ui::View> slideView;
    // The slide view's horizontal offset from the centre.
    double slideViewCenterConstraint = 0;
    std::shared_ptr<ui::Label> swipeLabel;
    std::shared_ptr<ui::View> contentContainer;
    std::shared_ptr<ui::ScrollView> backgroundScrollView;
    std::shared_ptr<ui::Button> nextButton;
    std::shared_ptr<ui::Button> skipButton;
    std::shared_ptr<ui::PageControl> pageControl;
  };
  void setOutlets(Outlets outlets) { outlets_ = std::move(outlets); }
  const Outlets& outlets() const { return outlets_; }

  const std::optional<std::string>& contentName() const { return contentName_; }
  void setContentName(std::string name) { contentName_ = std::move(name); }
  const std::shared_ptr<ORVTutorialCollectionViewController>& collectionViewController() const {
    return collectionViewController_;
  }
  bool hasDoneInitialViewLayout() const { return hasDoneInitialViewLayout_; }
  bool viewIsRotating() const { return viewIsRotating_; }

  // Reads the content list `contentName` (a JSON resource of the package)
  // and gives its templates and pages to the pages; with a stored pre-ask
  // test group the last page becomes the pre-ask page. Nothing when the
  // resource is missing or damaged (no pages).
  void setupWithContentName(const std::string& contentName);

  // The background's offset for a page offset (see the parallax in the .cpp).
  double backgroundOffsetForPageOffset(double pageOffsetX) const;
  // The background's offset before any page moved: a tenth of its spare width.
  double backgroundStartOffset() const;

  // Actions.
  void gotoNextPage(ui::Object* sender);
  void skipTutorial(ui::Object* sender);
  void pageControlDidChangeValue(ui::Object* sender);

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void prepareForSegueSender(ui::StoryboardSegue& segue, ui::Object* sender) override;
  void willRotateToInterfaceOrientationDuration(ui::InterfaceOrientation orientation,
                                                double duration) override;
  void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;

  void tutorialCollectionViewShouldSetNumberOfPages(ORVTutorialCollectionViewController& collection,
                                                    int pages) override;
  void tutorialCollectionViewShouldShowPageNumber(ORVTutorialCollectionViewController& collection,
                                                  int page) override;
  void tutorialCollectionViewWantsToFadeToAlpha(ORVTutorialCollectionViewController& collection,
                                                double alpha) override;
  void scrollViewDidScroll(ui::ScrollView& scrollView) override;

 private:
  void setBackgroundToStartOffset();

  Outlets outlets_;
  std::optional<std::string> contentName_;
  std::shared_ptr<ORVTutorialCollectionViewController> collectionViewController_;
  bool hasDoneInitialViewLayout_ = false;
  bool viewIsRotating_ = false;
};
