// The discovery pager and its container over the town's tour, on phone and
// tablet: the pairing of places with their tour entries, the fade while
// swiping, the position and page buttons, the page texts (abstract
// cleaning, categories, the quoted rating text), pinning, paging and its
// analytics, the photos arriving in tour order, taps on a page, Done; and
// snapshots of the first, an abstract and the last page.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "DiscoveryScreenFixture.h"
#include "placedetail/ORVMapEntryViewController.h"
#include "places/ORVMapObject.h"
#include "platform/base/Files.h"
#include "platform/base/SerialQueue.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "ratings/discovery/ORVDiscoveryModeCell.h"
#include "ratings/discovery/ORVDiscoveryModeCollectionViewController.h"
#include "ratings/discovery/ORVDiscoveryModeContainerViewController.h"
#include "ratings/discovery/ORVDiscoveryModePages.h"
#include "shell/ui/ORVActivityIndicator.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"

namespace {

using discoverytest::DiscoveryScreenTest;
using discoverytest::kCafe;
using discoverytest::kMuseu;
using discoverytest::kPonte;
using discoverytest::kSe;
using discoverytest::kTorre;
using PagerContainer = ORVDiscoveryModeContainerViewController;
using PagerController = ORVDiscoveryModeCollectionViewController;

// The map screen as the pager uses it: each call one line.
class PagerMapScreen : public ORVMapViewPresentationDelegate {
 public:
  void dismissViewControllerUsingCurrentPresentationContextWithAnimation(ui::ViewController&,
                                                                         bool) override {
    calls.push_back("dismiss");
  }
  void viewControllerRequestPresentationOfMapViewAnimatedAndCompletion(
      ui::ViewController&, bool animated, std::function<void()> completion) override {
    calls.push_back(std::string("present animated=") + (animated ? "1" : "0"));
    if (completion) completion();
  }
  void showMapObjectWithLabel(const std::shared_ptr<ORVGenericMapObject>& place,
                              bool label) override {
    calls.push_back("show " + place->name().value_or("?") + " label=" + (label ? "1" : "0"));
  }
  std::optional<ui::Rect> showMapObjects(
      const std::vector<std::shared_ptr<ORVGenericMapObject>>&) override {
    calls.push_back("showMapObjects");
    return std::nullopt;
  }
  void setMarkerViewingMode() override { calls.push_back("markers"); }
  void setCenterCoordinateAnimated(const device::Coordinate& c, bool animated) override {
    char text[80];
    std::snprintf(text, sizeof text, "centre %.4f,%.4f animated=%d", c.latitude, c.longitude,
                  animated ? 1 : 0);
    calls.push_back(text);
  }
  void setMapRectangleAnimated(const ui::Rect&, bool) override { calls.push_back("rectangle"); }
  void resetMapTileCache() override { calls.push_back("resetTiles"); }
  void reOpenTopPlacesPopover() override { calls.push_back("reOpenTopPlaces"); }

  std::vector<std::string> calls;
};

class DiscoveryPagerTest : public DiscoveryScreenTest {
 protected:
  void TearDown() override {
    container_.reset();
    navigation_.reset();
    DiscoveryScreenTest::TearDown();
  }

  // The container with `places` in a navigation controller in a window,
  // with its photos loaded.
  std::shared_ptr<PagerContainer> open(
      bool tablet, std::vector<std::shared_ptr<ORVGenericMapObject>> places = {},
      PagerController::PhotoLoader loader = nullptr) {
    useIdiom(tablet);
    container_ = std::make_shared<PagerContainer>();
    container_->setDiscoveryModeObjects(places.empty() ? tourPlaces() : std::move(places));
    container_->setMapViewPresentationDelegate(mapScreen_);
    container_->view();
    if (loader) pager()->setPhotoLoaderForTesting(std::move(loader));
    navigation_ = std::make_shared<ui::NavigationController>(container_);
    show(navigation_);
    settle();
    EXPECT_TRUE(ui::testing::pumpUntil([this] { return pager()->photosLoaded(); }));
    settle();
    return container_;
  }
  std::shared_ptr<PagerController> pager() const { return container_->collectionController(); }
  // Lets the photo queue finish and its results reach the pages.
  static void settle() {
    ui::testing::pump();
    base::drainGlobalQueues();
    ui::testing::pump();
  }
  void scrollTo(double x) {
    pager()->collectionView()->setContentOffset({x, 0});
    ui::testing::pump();
  }
  double pageWidth() const { return pager()->collectionView()->frame().width; }
  std::shared_ptr<ORVDiscoveryModeCell> cell(int item) const {
    return std::dynamic_pointer_cast<ORVDiscoveryModeCell>(
        pager()->collectionView()->cellForItemAtIndexPath(ui::IndexPath::forItem(item, 0)));
  }
  const PagerContainer::Outlets& overlay() const { return container_->outlets(); }

  std::shared_ptr<PagerMapScreen> mapScreen_ = std::make_shared<PagerMapScreen>();
  std::shared_ptr<PagerContainer> container_;
  std::shared_ptr<ui::NavigationController> navigation_;
};

// The places handed on are paired with their tour entries by unique id; a
// place the tour does not list gets an entry with only its unique id.
TEST_F(DiscoveryPagerTest, PagesPairEachPlaceWithItsTourEntry) {
  auto places = tourPlaces();
  places.push_back(place(kPonte));
  const auto pages = ORVDiscoveryModePages::pagesForPlaces(places, discoverytest::kTownMapId);
  ASSERT_EQ(pages.size(), 5u);
  EXPECT_EQ(pages[0].entry.uniqueId, kTorre);
  EXPECT_EQ(pages[0].entry.username, "Rita");
  EXPECT_EQ(pages[0].entry.orderIndex, 1);
  EXPECT_FALSE(pages[1].entry.recommendationMessage);
  EXPECT_EQ(pages[2].entry.recommendationMessage, "The best custard tarts in town.");
  EXPECT_EQ(pages[4].place, place(kPonte));
  EXPECT_EQ(pages[4].entry.uniqueId, kPonte);
  EXPECT_FALSE(pages[4].entry.orderIndex);
  dropTour();
  const auto without = ORVDiscoveryModePages::pagesForPlaces(places, discoverytest::kTownMapId);
  ASSERT_EQ(without.size(), 5u);
  EXPECT_FALSE(without[0].entry.recommendationMessage);
}

// The overlay stays opaque until 7/16 of a page, is clear at half a page
// and opaque again from 9/16; a short pull of the first page to the right
// keeps it opaque. The formula, and the overlay while the pager scrolls.
TEST_F(DiscoveryPagerTest, TheOverlayFadesOnlyAroundTheMidpointBetweenPages) {
  struct Case {
    double pages;  // the offset in page widths
    double alpha;
  };
  const Case cases[] = {{0, 1},           {7.0 / 16, 1}, {15.0 / 32, 0.5}, {0.5, 0},
                        {17.0 / 32, 0.5}, {9.0 / 16, 1}, {1, 1},           {1 + 7.0 / 16, 1},
                        {1.5, 0},         {-0.1, 1},     {-7.0 / 16, 1},   {-0.2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pages);
    EXPECT_NEAR(PagerController::fadeAlphaForOffset(c.pages * 320, 320), c.alpha, 1e-9);
  }
  open(false);
  for (const auto& c : {cases[1], cases[3], cases[5], cases[9]}) {
    SCOPED_TRACE(c.pages);
    scrollTo(c.pages * pageWidth());
    EXPECT_NEAR(overlay().detailView->alpha(), c.alpha, 1e-9);
  }
  // A finger pulling the first page to the right and letting go.
  scrollTo(0);
  auto& scroll = *pager()->collectionView();
  ASSERT_TRUE(scroll.beginDragging());
  scroll.dragBy({0.4 * pageWidth(), 0});
  EXPECT_LT(scroll.contentOffset().x, 0);
  EXPECT_EQ(overlay().detailView->alpha(), 1);
  scroll.endDragging(false);
  EXPECT_EQ(scroll.contentOffset().x, 0);
  EXPECT_EQ(overlay().detailView->alpha(), 1);
  EXPECT_EQ(overlay().titleLabel->text(), "Torre do Relógio");
}

// "i/n" and the page buttons: none on a tour of one place, where they do
// nothing; no previous button on the first page, no next one on the last.
TEST_F(DiscoveryPagerTest, PositionAndPageButtonsFollowThePage) {
  open(false, {place(kSe)});
  EXPECT_EQ(overlay().positionLabel->text(), "1/1");
  EXPECT_EQ(cell(0)->positionLabel()->text(), "1/1");
  EXPECT_TRUE(overlay().pagePreviousButton->isHidden());
  EXPECT_TRUE(overlay().pageNextButton->isHidden());
  pager()->gotoNextPage();
  pager()->gotoPreviousPage();
  EXPECT_EQ(pager()->currentPage(), 0);
  EXPECT_EQ(pager()->collectionView()->contentOffset().x, 0);

  open(false);
  struct Step {
    std::function<void(PagerContainer&)> action;
    const char* position;
    bool previousHidden;
    bool nextHidden;
  };
  const Step steps[] = {
      {[](PagerContainer&) {}, "1/4", true, false},
      {[](PagerContainer& c) { c.gotoNextPage(nullptr); }, "2/4", false, false},
      {[](PagerContainer& c) { c.gotoNextPage(nullptr); }, "3/4", false, false},
      {[](PagerContainer& c) { c.gotoNextPage(nullptr); }, "4/4", false, true},
      {[](PagerContainer& c) { c.gotoNextPage(nullptr); }, "4/4", false, true},
      {[](PagerContainer& c) { c.gotoPreviousPage(nullptr); }, "3/4", false, false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.position);
    step.action(*container_);
    ui::testing::pump();
    EXPECT_EQ(overlay().positionLabel->text(), step.position);
    EXPECT_EQ(overlay().pagePreviousButton->isHidden(), step.previousHidden);
    EXPECT_EQ(overlay().pageNextButton->isHidden(), step.nextHidden);
  }
  // The buttons work as the user taps them.
  ASSERT_TRUE(ui::testing::tap(*overlay().pageNextButton));
  EXPECT_EQ(overlay().positionLabel->text(), "4/4");
  EXPECT_EQ(pager()->currentPage(), 3);
  EXPECT_EQ(pager()->collectionView()->contentOffset().x, 3 * pageWidth());
}

// A span goes only when its closing bracket follows its opening one, one
// span of each kind, the blanks around it staying.
TEST_F(DiscoveryPagerTest, AbstractCleaningRemovesOneSpanOfEachKind) {
  struct Case {
    const char* abstract;
    const char* cleaned;
  };
  const Case cases[] = {
      {"The Sé (Cathedral) is old [1] and high.", "The Sé  is old  and high."},
      {"Built 1100) and rebuilt (later", "Built 1100) and rebuilt (later"},
      {"A church (of 1100 on the hill", "A church (of 1100 on the hill"},
      {"Two (a) asides (b) here", "Two  asides (b) here"},
      {"Note] first [then", "Note] first [then"},
      {"Only [1] a footnote", "Only  a footnote"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.abstract);
    EXPECT_EQ(PagerController::cleanWikiAbstractTitle(c.abstract, "Sé"), c.cleaned);
  }
}

// Category and sub-category of a page: the root category's name; the
// parent's name, or the type's own when the type has no parent or the parent
// is the root; dropped when equal to the category or "Wikipedia". The rating
// text is shown on one line between typographic quotes.
TEST_F(DiscoveryPagerTest, PageTextsFollowTheCategoryAndQuoteRules) {
  auto sights = std::make_shared<ORVMapObject>(std::string("Old Town"), std::nullopt, 41.14, -8.61);
  sights->setMapObjectTypeId(discoverytest::kSights);
  struct Case {
    std::shared_ptr<ORVGenericMapObject> place;
    const char* category;
    const char* subCategory;
    std::optional<std::string> quote;
  };
  const Case cases[] = {
      {place(kTorre), "Sights", "Towers",
       "\u201C"
       "Climb it at sunset, the whole river below"
       "\u201D"},
      {place(kSe), "Sights", "Churches", std::nullopt},
      {place(kCafe), "Food & Drink", "Cafés", "\u201CThe best custard tarts in town.\u201D"},
      {place(kMuseu), "Sights", "",
       "\u201CFree on Sundays; the boat models alone are worth it.\u201D"},
      {sights, "Sights", "", std::nullopt},
  };
  const auto pages = ORVDiscoveryModePages::pagesForPlaces(
      {cases[0].place, cases[1].place, cases[2].place, cases[3].place, cases[4].place},
      discoverytest::kTownMapId);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(pages[i].place->name().value_or("?"));
    const auto texts = PagerController::textsOfPage(pages[i]);
    EXPECT_EQ(texts.category, cases[i].category);
    EXPECT_EQ(texts.subCategory, cases[i].subCategory);
    EXPECT_EQ(texts.quotedRecommendation, cases[i].quote);
  }
}

// Which blocks a page shows, in the overlay and in the page cell: with a
// rating text the quote instead of the category block, and the second
// category block only without an abstract.
TEST_F(DiscoveryPagerTest, APageShowsTheQuoteOrTheCategoriesAndTheAbstract) {
  open(false);
  struct Case {
    const char* name;
    bool quote;
    bool categories;
    bool secondCategories;
    const char* abstract;
  };
  const Case cases[] = {
      {"Torre do Relógio", true, false, true, ""},
      {"Sé Catedral", false, true, false,
       "The Sé Catedral  is the oldest church of the town  and overlooks the river from its "
       "granite hill."},
      {"Café Aurora", true, false, false,
       "A café of 1921 with mirrors, marble tables and pastries."},
      {"Museu do Rio", true, false, true, ""},
  };
  for (int i = 0; i < 4; ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    scrollTo(i * pageWidth());
    const auto& o = overlay();
    EXPECT_EQ(o.titleLabel->text(), c.name);
    EXPECT_EQ(o.recommendationLabel->isHidden(), !c.quote);
    EXPECT_EQ(o.categoryView->isHidden(), !c.categories);
    EXPECT_EQ(o.secondaryCategoryView->isHidden(), !c.secondCategories);
    EXPECT_EQ(o.abstractLabel->text(), c.abstract);
    const auto page = cell(i);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->titleLabel()->text(), c.name);
    EXPECT_EQ(page->recommendationLabel()->isHidden(), !c.quote);
    EXPECT_EQ(page->recommendationLabel()->text(), o.recommendationLabel->text());
    EXPECT_EQ(page->categoryView()->isHidden(), !c.categories);
    EXPECT_EQ(page->secondaryCategoryView()->isHidden(), !c.secondCategories);
    EXPECT_EQ(page->abstractLabel()->text(), c.abstract);
    EXPECT_EQ(page->categoryLabel()->text(), o.categoryLabel->text());
    EXPECT_EQ(page->subCategoryLabel()->text(), o.subCategoryLabel->text());
  }
}

// Pinning sends "tap: pin button"; unpinning sends nothing. The overlay's
// button and caption and the page's button follow "pinnedChange".
TEST_F(DiscoveryPagerTest, PinningSendsItsEventAndTheButtonsFollowThePin) {
  open(false);
  scrollTo(pageWidth());  // the Sé, not pinned
  const auto& o = overlay();
  EXPECT_EQ(o.pinLabel->text(), "Save");
  clearEvents();
  ASSERT_TRUE(ui::testing::tap(*o.pinButton));
  EXPECT_TRUE(place(kSe)->pinned().value_or(false));
  const auto pins = eventsNamed("tap: pin button");
  ASSERT_EQ(pins.size(), 1u);
  const auto& p = pins[0].properties;
  EXPECT_EQ(p["Orvane mapID"], discoverytest::kTownMapId);
  EXPECT_EQ(p["Orvane object pinned"], true);
  EXPECT_EQ(p["Orvane screen type"], "Discovery mode screen");
  EXPECT_EQ(p["Orvane uniqueID"], static_cast<std::int64_t>(kSe));
  EXPECT_EQ(p["Orvane mapobj root category id"], discoverytest::kSights);
  EXPECT_EQ(p["Orvane mapobj category id"], discoverytest::kCathedral);
  EXPECT_EQ(o.pinLabel->text(), "Saved");
  EXPECT_TRUE(
      o.pinButton->imageForState(ui::kControlStateNormal).samePixels(ui::imageNamed("Pinned")));
  EXPECT_TRUE(cell(1)
                  ->pinButton()
                  ->backgroundImageForState(ui::kControlStateNormal)
                  .samePixels(ui::imageNamed("Pinned")));

  // Unpinning from the page's own button.
  pager()->pinButtonPressed(nullptr);
  EXPECT_FALSE(place(kSe)->pinned().value_or(false));
  EXPECT_EQ(eventsNamed("tap: pin button").size(), 1u);
  EXPECT_EQ(o.pinLabel->text(), "Save");
  EXPECT_TRUE(cell(1)
                  ->pinButton()
                  ->backgroundImageForState(ui::kControlStateNormal)
                  .samePixels(ui::imageNamed("Pin")));

  // A pin changed elsewhere reaches the buttons too.
  place(kSe)->setPinned(true);
  EXPECT_EQ(o.pinLabel->text(), "Saved");
  EXPECT_EQ(eventsNamed("tap: pin button").size(), 1u);
}

// A page reached by scrolling is announced once, with its page event; a
// second pager starts without a last announced page of its own.
TEST_F(DiscoveryPagerTest, PagingAnnouncesEachNewPageOnceWithItsEvent) {
  open(false);
  clearEvents();
  scrollTo(pageWidth() * 0.9);
  scrollTo(pageWidth());
  scrollTo(pageWidth() * 1.2);
  const auto pages = eventsNamed("on_screen: discovery mode page");
  ASSERT_EQ(pages.size(), 1u);
  const auto& p = pages[0].properties;
  EXPECT_EQ(p["Orvane uniqueID"], static_cast<std::int64_t>(kSe));
  EXPECT_EQ(p["Orvane page number"], 1);
  EXPECT_EQ(p["Orvane mapobj root category id"], discoverytest::kSights);
  EXPECT_EQ(p["Orvane mapobj category id"], discoverytest::kCathedral);
  EXPECT_EQ(p["Orvane mapID"], discoverytest::kTownMapId);
  EXPECT_EQ(overlay().titleLabel->text(), "Sé Catedral");
  EXPECT_EQ(pager()->currentPage(), 1);
  EXPECT_EQ(pager()->indexPathOfCurrentCell().row, 1);

  // A swipe to the left turns to the next page.
  ASSERT_TRUE(ui::testing::dragScrollView(*pager()->collectionView(), {-100, 0}));
  ui::testing::pump();
  EXPECT_EQ(pager()->collectionView()->contentOffset().x, 2 * pageWidth());
  EXPECT_EQ(overlay().titleLabel->text(), "Café Aurora");
  EXPECT_EQ(eventsNamed("on_screen: discovery mode page").size(), 2u);

  // Another pager announces the page the first one announced last.
  open(false);
  clearEvents();
  scrollTo(pageWidth());
  EXPECT_EQ(eventsNamed("on_screen: discovery mode page").size(), 1u);
  EXPECT_EQ(overlay().titleLabel->text(), "Sé Catedral");
}

// The photos load one after another in tour order; a page whose file is
// missing shows the indicator until its photo comes; the Café (no photo
// row) shows neither photo nor indicator, also in a reused cell.
TEST_F(DiscoveryPagerTest, PhotosArriveInTourOrderIntoThePagesOnScreen) {
  ASSERT_TRUE(base::files::removeAll(largePhotoPath(kTorre)));
  std::mutex orderMutex;
  std::vector<std::uint64_t> order;
  const ui::Image picture = ui::imageWithColor(ui::Color::rgb255(20, 120, 60), {64, 96});
  // The first page's photo waits until the test lets it go.
  std::mutex gate;
  auto loader = [&](const ORVHubDiscoveryMapObject& entry) {
    if (entry.uniqueId == kTorre) std::lock_guard<std::mutex> wait(gate);
    std::lock_guard<std::mutex> lock(orderMutex);
    order.push_back(entry.uniqueId);
    return picture;
  };
  auto openHeld = [&] {
    useIdiom(false);
    container_ = std::make_shared<PagerContainer>();
    container_->setDiscoveryModeObjects(tourPlaces());
    container_->view();
    pager()->setPhotoLoaderForTesting(loader);
    navigation_ = std::make_shared<ui::NavigationController>(container_);
    show(navigation_);
    ui::testing::pump();
  };
  auto waitForPhotos = [&] {
    EXPECT_TRUE(ui::testing::pumpUntil([&] { return pager()->photosLoaded(); }));
    settle();
  };

  gate.lock();
  openHeld();
  ASSERT_TRUE(cell(0));
  EXPECT_TRUE(cell(0)->image()->image().isNull());
  ASSERT_TRUE(cell(0)->activityIndicatorImageView());
  EXPECT_EQ(cell(0)->activityIndicatorImageView()->superview(), cell(0)->contentView().get());
  gate.unlock();
  waitForPhotos();
  EXPECT_EQ(order, (std::vector<std::uint64_t>{kTorre, kSe, kCafe, kMuseu}));
  EXPECT_FALSE(cell(0)->activityIndicatorImageView());
  EXPECT_EQ(cell(0)->image()->image().width(), picture.width());

  // The Café: no photo row, so no photo and no indicator.
  scrollTo(2 * pageWidth());
  ASSERT_TRUE(cell(2));
  EXPECT_EQ(overlay().titleLabel->text(), "Café Aurora");
  EXPECT_TRUE(cell(2)->image()->image().isNull());
  EXPECT_FALSE(cell(2)->activityIndicatorImageView());
  EXPECT_TRUE(ui::testing::findViews<ORVActivityIndicator>(*cell(2)).empty());

  // The user moves on before the first photo comes. The page cell that
  // waited for it and is reused for the Café drops its indicator; the overlay
  // keeps describing the page shown.
  gate.lock();
  openHeld();
  ASSERT_TRUE(cell(0)->activityIndicatorImageView());
  scrollTo(2 * pageWidth());
  EXPECT_FALSE(cell(2)->activityIndicatorImageView());
  EXPECT_TRUE(ui::testing::findViews<ORVActivityIndicator>(*cell(2)).empty());
  scrollTo(pageWidth());
  EXPECT_EQ(overlay().titleLabel->text(), "Sé Catedral");
  gate.unlock();
  waitForPhotos();
  EXPECT_EQ(overlay().titleLabel->text(), "Sé Catedral");
  EXPECT_EQ(overlay().positionLabel->text(), "2/4");
}

// With the photos' files cached, a page shows its photo while it is filled,
// through the real photo records.
TEST_F(DiscoveryPagerTest, CachedPhotosShowAtOnceAndThePlaceWithoutPhotoShowsNone) {
  open(false);
  ASSERT_TRUE(cell(0));
  EXPECT_EQ(cell(0)->image()->image().width(), 640);
  EXPECT_FALSE(cell(0)->activityIndicatorImageView());
  scrollTo(2 * pageWidth());
  EXPECT_TRUE(cell(2)->image()->image().isNull());
  EXPECT_FALSE(cell(2)->activityIndicatorImageView());
}

// A tap on a page: on a tablet the map screen comes, centred on the place
// with its label in marker mode; on a phone the place screen is pushed.
// Both report the tap.
TEST_F(DiscoveryPagerTest, ATapOnAPageOpensThePlaceOnTheMapOrItsScreen) {
  open(true);
  clearEvents();
  ASSERT_TRUE(ui::testing::selectItem(*pager()->collectionView(), ui::IndexPath::forItem(0, 0)));
  EXPECT_EQ(mapScreen_->calls,
            (std::vector<std::string>{"present animated=1", "centre 41.1452,-8.6105 animated=0",
                                      "show Torre do Relógio label=1", "markers"}));
  const auto taps = eventsNamed("tap: mapobj in mapobj list");
  ASSERT_EQ(taps.size(), 1u);
  const auto& p = taps[0].properties;
  EXPECT_EQ(p["Orvane uniqueID"], static_cast<std::int64_t>(kTorre));
  EXPECT_EQ(p["Orvane page number"], 0);
  EXPECT_EQ(p["Orvane did tap detail disclosure in cell"], false);
  EXPECT_EQ(p["Orvane mapobj root category id"], discoverytest::kSights);
  EXPECT_EQ(p["Orvane mapobj category id"], discoverytest::kTowers);
  EXPECT_EQ(p["Orvane screen type"], "Discovery mode screen");
  EXPECT_EQ(p["Orvane mapID"], discoverytest::kTownMapId);

  mapScreen_->calls.clear();
  open(false);
  scrollTo(pageWidth());
  ASSERT_TRUE(ui::testing::selectItem(*pager()->collectionView(), ui::IndexPath::forItem(1, 0)));
  ui::testing::pump();
  auto screen =
      std::dynamic_pointer_cast<ORVMapEntryViewController>(navigation_->topViewController());
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->mapEntry(), place(kSe));
  EXPECT_FALSE(screen->mainMapView());
  EXPECT_EQ(screen->mapViewPresentationDelegate(), mapScreen_);
  EXPECT_TRUE(screen->hidesBottomBarWhenPushed());
  EXPECT_TRUE(mapScreen_->calls.empty());
}

// Shown, the screen hides the navigation bar and the status bar; Done
// dismisses the presentation and on a tablet has the map screen reopen Top
// Places once; Back pops the screen.
TEST_F(DiscoveryPagerTest, DoneDismissesAndReopensTopPlacesOnATablet) {
  for (const bool tablet : {false, true}) {
    SCOPED_TRACE(tablet ? "tablet" : "phone");
    useIdiom(tablet);
    mapScreen_->calls.clear();
    auto root = std::make_shared<ui::ViewController>();
    show(root);
    container_ = std::make_shared<PagerContainer>();
    container_->setDiscoveryModeObjects(tourPlaces());
    container_->setMapViewPresentationDelegate(mapScreen_);
    navigation_ = std::make_shared<ui::NavigationController>(container_);
    root->presentViewControllerAnimatedCompletion(navigation_, false);
    settle();
    EXPECT_TRUE(navigation_->isNavigationBarHidden());
    EXPECT_TRUE(ui::Application::sharedApplication().isStatusBarHidden());
    EXPECT_EQ(container_->orv_nameForScreenTracking(), "Discovery screen");
    ASSERT_TRUE(ui::testing::tap(*overlay().doneButton));
    ASSERT_TRUE(ui::testing::pumpUntil([&] { return !root->presentedViewController(); }));
    settle();
    EXPECT_EQ(mapScreen_->calls,
              tablet ? std::vector<std::string>{"reOpenTopPlaces"} : std::vector<std::string>{});
    EXPECT_FALSE(ui::Application::sharedApplication().isStatusBarHidden());
  }

  useIdiom(false);
  auto root = std::make_shared<ui::ViewController>();
  navigation_ = std::make_shared<ui::NavigationController>(root);
  show(navigation_);
  container_ = std::make_shared<PagerContainer>();
  container_->setDiscoveryModeObjects(tourPlaces());
  navigation_->pushViewControllerAnimated(container_, false);
  settle();
  EXPECT_EQ(overlay().backButton->currentTitle(), "Back");
  ASSERT_TRUE(ui::testing::tap(*overlay().backButton));
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return navigation_->topViewController() == root; }));
}

// The corner buttons, Done at the top right, Back (phone) and Show on Map at
// the top left: a phone's tabs lie flush with the pager's sides; a tablet's
// lie inside the pager, 20 points from its sides and top, as on its other
// screens.
TEST_F(DiscoveryPagerTest, TheCornerButtonsKeepTheTabletsMarginInsideThePager) {
  for (const bool tablet : {false, true}) {
    SCOPED_TRACE(tablet ? "tablet" : "phone");
    open(tablet);
    const double side = tablet ? 20 : 0;
    const double top = tablet ? 20 : 12;
    const auto inWindow = [](ui::View& view) {
      return view.convertRectToView(view.bounds(), nullptr);
    };
    const ui::Rect frame = inWindow(*pager()->collectionView());
    const ui::Rect window = container_->view()->window()->bounds();
    EXPECT_EQ(frame.x, 0);
    EXPECT_EQ(frame.width, window.width);
    auto& root = *container_->view()->window();
    auto button = [&](const char* id) {
      return ui::testing::findView<ui::Button>(
          root, [&](ui::Button& b) { return b.accessibilityIdentifier() == id; });
    };
    const auto doneButton = button("discoveryMode.done");
    const auto showOnMapButton = button("discoveryMode.showOnMap");
    ASSERT_TRUE(doneButton && showOnMapButton);
    const ui::Rect done = inWindow(*doneButton);
    const ui::Rect showOnMap = inWindow(*showOnMapButton);
    EXPECT_FALSE(doneButton->isHidden());
    EXPECT_FALSE(showOnMapButton->isHidden());
    EXPECT_EQ(frame.x + frame.width - (done.x + done.width), side);
    EXPECT_EQ(done.y - frame.y, top);
    EXPECT_EQ(showOnMap.x - frame.x, side);
    if (tablet) {
      EXPECT_EQ(showOnMap.y - frame.y, top);
    }
    if (!tablet) {
      const auto backButton = button("discoveryMode.back");
      ASSERT_TRUE(backButton);
      EXPECT_FALSE(backButton->isHidden());
      const ui::Rect back = inWindow(*backButton);
      EXPECT_EQ(back.x - frame.x, side);
      EXPECT_EQ(back.y - frame.y, top);
      EXPECT_LT(back.y + back.height, showOnMap.y) << "Show on Map lies under Back";
    }
    // The two do not meet.
    EXPECT_LT(showOnMap.x + showOnMap.width, done.x);
    container_.reset();
    navigation_.reset();
  }
}

// Relative luminance of a pixel (sRGB), as contrast ratios use it.
double luminance(const gfx::Rgba8& p) {
  const auto linear = [](int c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(p.r) + 0.7152 * linear(p.g) + 0.0722 * linear(p.b);
}

// The titles of the corner buttons read on their tabs over the photo: the
// brightest ink of a title against its tab beside it has at least a
// contrast of 4.5:1; the disabled Show on Map is dimmer than Done, yet
// reads as well.
TEST_F(DiscoveryPagerTest, TheCornerButtonTitlesReadOnTheirTabsEvenDisabled) {
  for (const bool tablet : {false, true}) {
    const std::string idiom = tablet ? "tablet" : "phone";
    SCOPED_TRACE(idiom);
    open(tablet);
    snapshot("discovery_pager_corner_buttons_" + idiom + ".png");
    auto* window = ui::testing::keyWindow();
    ASSERT_TRUE(window);
    const ui::Image shot = window->snapshot();
    const double scale = shot.width() / window->bounds().width;
    // The brightest ink of the title and the tab's mean luminance in a strip
    // left of the title.
    auto measure = [&](const char* id) -> std::pair<double, double> {
      auto button = ui::testing::findView<ui::Button>(
          *window, [&](ui::Button& b) { return b.accessibilityIdentifier() == id; });
      if (!button) return {0, 1};
      const ui::Rect title =
          button->titleLabel()->convertRectToView(button->titleLabel()->bounds(), nullptr);
      double ink = 0, tab = 0;
      int n = 0;
      for (int y = int(title.y * scale); y < int(title.maxY() * scale); ++y) {
        for (int x = int(title.x * scale); x < int(title.maxX() * scale); ++x)
          ink = std::max(ink, luminance(shot.pixel(x, y)));
        for (int x = int((title.x - 6) * scale); x < int((title.x - 2) * scale); ++x, ++n)
          tab += luminance(shot.pixel(x, y));
      }
      return {ink, n ? tab / n : 1};
    };
    const auto [doneInk, doneTab] = measure("discoveryMode.done");
    const auto [mapInk, mapTab] = measure("discoveryMode.showOnMap");
    EXPECT_FALSE(overlay().showOnMapButton->isEnabled());
    EXPECT_GE((doneInk + 0.05) / (doneTab + 0.05), 4.5) << "Done";
    EXPECT_GE((mapInk + 0.05) / (mapTab + 0.05), 4.5) << "Show on Map, disabled";
    EXPECT_LT(mapInk, doneInk) << "the disabled title is not dimmed";
    container_.reset();
    navigation_.reset();
  }
}

// A rotation keeps the page that was visible when it began: the pager goes
// back to it, describes it again and fades in.
TEST_F(DiscoveryPagerTest, ARotationKeepsThePage) {
  open(true);
  scrollTo(2 * pageWidth());
  pager()->willRotateToInterfaceOrientationDuration(ui::InterfaceOrientation::LandscapeLeft, 0.3);
  pager()->willAnimateRotationToInterfaceOrientationDuration(
      ui::InterfaceOrientation::LandscapeLeft, 0.3);
  EXPECT_EQ(pager()->collectionView()->alpha(), 0);
  // The new layout has moved the content elsewhere.
  scrollTo(0);
  EXPECT_EQ(overlay().titleLabel->text(), "Torre do Relógio");
  pager()->didRotateFromInterfaceOrientation(ui::InterfaceOrientation::Portrait);
  ui::testing::pump();
  EXPECT_EQ(pager()->collectionView()->contentOffset().x, 2 * pageWidth());
  EXPECT_EQ(pager()->indexPathOfCurrentCell().row, 2);
  EXPECT_EQ(overlay().titleLabel->text(), "Café Aurora");
  EXPECT_EQ(overlay().positionLabel->text(), "3/4");
  EXPECT_EQ(pager()->collectionView()->alpha(), 1);
}

// Snapshots, phone and tablet: the first page (a quoted rating), the Sé (an
// abstract and its categories) and the last page.
// A place name of two lines shows both after paging: the overlay is laid out
// again for each page; a longer one ends in an ellipsis on its second line.
TEST_F(DiscoveryPagerTest, ALongPlaceNameKeepsItsTwoLinesAfterPaging) {
  for (const bool tablet : {false, true}) {
    const std::string idiom = tablet ? "tablet" : "phone";
    SCOPED_TRACE(idiom);
    auto twoLines = place(kCafe);
    twoLines->setName(std::string("Igreja de São Francisco") +
                      (tablet ? " e Museu da Ordem Terceira" : ""));
    auto longer = place(kMuseu);
    longer->setName(
        "Igreja e Museu da Venerável Ordem Terceira de São Francisco e Casa do Despacho com as "
        "Catacumbas");
    open(tablet, {place(kSe), twoLines, longer});
    const auto& title = *overlay().titleLabel;
    const double oneLine = title.font().size * 1.3;
    ASSERT_LT(title.frame().height, oneLine * 1.5) << "the first name takes one line";

    container_->gotoNextPage(nullptr);
    settle();
    ASSERT_EQ(title.text(), twoLines->name());
    const double needed =
        title.textRectForBoundsLimitedToNumberOfLines({0, 0, title.frame().width, 10000}, 0).height;
    EXPECT_GT(needed, oneLine * 1.5) << "the name needs two lines";
    EXPECT_LT(needed, oneLine * 2.5);
    EXPECT_GE(title.frame().height + 0.5, needed) << "both lines are shown";
    snapshot("discovery_pager_two_line_title_" + idiom + ".png");

    container_->gotoNextPage(nullptr);
    settle();
    EXPECT_GE(title.frame().height + 0.5,
              title.textRectForBoundsLimitedToNumberOfLines({0, 0, title.frame().width, 10000}, 2)
                  .height);
    EXPECT_EQ(title.lineBreakMode(), ui::LineBreakMode::TruncateTail);
    snapshot("discovery_pager_long_title_" + idiom + ".png");
  }
}

TEST_F(DiscoveryPagerTest, SnapshotsOfThePager) {
  for (const bool tablet : {false, true}) {
    const std::string idiom = tablet ? "tablet" : "phone";
    SCOPED_TRACE(idiom);
    open(tablet);
    snapshot("discovery_pager_first_" + idiom + ".png");
    container_->gotoNextPage(nullptr);
    settle();
    EXPECT_EQ(overlay().titleLabel->text(), "Sé Catedral");
    snapshot("discovery_pager_abstract_" + idiom + ".png");
    container_->gotoNextPage(nullptr);
    container_->gotoNextPage(nullptr);
    settle();
    EXPECT_EQ(overlay().positionLabel->text(), "4/4");
    snapshot("discovery_pager_last_" + idiom + ".png");
  }
}

}  // namespace
