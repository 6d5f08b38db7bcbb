// Application-wide looks of bars and controls, with containment.
#include <cstdlib>

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/BarItemView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverHost.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"

namespace uitest {
namespace {

using namespace ui;
namespace t = ui::testing;
using A = Appearance;

// Sets application-wide looks, puts bars and controls into their containers and checks both the
// values they resolve and the pixels they draw. A look belongs to a kind of view and can be
// narrowed to a container; a value set on the view itself wins over both. The fixture adds a pixel
// counter over window snapshots, which shows whether a colour really reached the screen where a
// getter could only report it. Snapshots are taken after t::pump(), so that pending layout is done
// first.
class AppearanceTest : public UiTest {
 protected:
  // Pixels of a view's frame in the window's snapshot (two pixels a point)
  // within `tolerance` of `colour` in every channel.
  static int pixelsNear(const Image& shot, const View& view, const Color& colour,
                        int tolerance = 40) {
    // The frame in window points; doubled below to reach pixels. A view from x 10 to 30 covers the
    // pixels 20 to 59, the end being left out.
    const Rect r = view.convertRectToView(view.bounds(), nullptr);
    // Scales 0 to 1 up to 0 to 255 and rounds to the nearest: a third becomes 85.
    const auto channel = [](double c) { return static_cast<int>(c * 255 + 0.5); };
    int n = 0;
    for (int y = static_cast<int>(r.y * 2); y < static_cast<int>(r.maxY() * 2); ++y) {
      for (int x = static_cast<int>(r.x * 2); x < static_cast<int>(r.maxX() * 2); ++x) {
        const gfx::Rgba8 p = shot.pixel(x, y);
        // All three channels must be close at once. With the default of 40, white accepts values
        // from 215 up; alpha is not looked at.
        if (std::abs(p.r - channel(colour.red)) <= tolerance &&
            std::abs(p.g - channel(colour.green)) <= tolerance &&
            std::abs(p.b - channel(colour.blue)) <= tolerance) {
          ++n;
        }
      }
    }
    return n;
  }
};

// Looks are set for kinds alone and for kinds inside a container, then views are placed in and out
// of those containers to see which value reaches them.
TEST_F(AppearanceTest, KindsAndContainersResolveFromTheNarrowestScope) {
  const Color red = Color::rgb255(247, 70, 61);
  const Color white = Color::white(1);
  const Color blue = Color::rgb255(0, 122, 255);
  const Color field = Color::rgb255(66, 107, 242);
  A::forKind(A::Kind::NavigationBar).barTintColor = red;
  A::forKind(A::Kind::NavigationBar).tintColor = white;
  A::forKind(A::Kind::NavigationBar).titleTextColor = Color::rgb255(133, 12, 20);
  A::forKind(A::Kind::Toolbar).tintColor = blue;
  A::forKind(A::Kind::SegmentedControl).tintColor = blue;
  A::forKind(A::Kind::SearchBar, A::Container::NavigationBar).tintColor = white;
  A::forKind(A::Kind::TextField, A::Container::SearchBar).tintColor = field;
  // This look is an optional within an optional: the outer one tells whether anything was set, the
  // inner one which colour. Assigning an empty inner value therefore means "set, to no colour",
  // which stops the search before it reaches the look of all toolbars.
  A::forKind(A::Kind::Toolbar, A::Container::Popover).barTintColor = std::optional<Color>();
  A::forKind(A::Kind::TableView).separatorInset = EdgeInsets{0, 20, 0, 0};

  auto nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
  auto window = showInWindow(nav);
  auto bar = nav->navigationBar();
  EXPECT_EQ(bar->tintColor(), white);
  EXPECT_EQ(A::resolve(A::Kind::NavigationBar, *bar).barTintColor, std::optional<Color>(red));
  EXPECT_EQ(nav->toolbar()->tintColor(), blue);

  // A search bar in the navigation bar, and the field inside it.
  auto search = std::make_shared<SearchBar>(Rect(0, 0, 320, 44));
  // Lying on the bar is what makes the narrower look apply. The field inside follows its own
  // container, the search bar, and not the navigation bar further out.
  bar->addSubview(search);
  EXPECT_EQ(search->tintColor(), white);
  EXPECT_EQ(search->searchField()->tintColor(), field);
  auto loose = std::make_shared<SearchBar>();
  EXPECT_EQ(loose->tintColor(), defaultTintColor()) << "outside a navigation bar: the default";
  EXPECT_EQ(loose->searchField()->tintColor(), field) << "any search bar's field";

  // A value set on the view wins; the popover's toolbar drops the tint.
  auto segments = std::make_shared<SegmentedControl>(std::vector<std::string>{"A", "B"});
  EXPECT_EQ(segments->tintColor(), blue);
  segments->setTintColor(red);
  EXPECT_EQ(segments->tintColor(), red);
  // Set for all toolbars, so that the popover's empty value has something to override.
  A::forKind(A::Kind::Toolbar).barTintColor = red;
  auto toolbar = std::make_shared<Toolbar>();
  // Flattens the two levels: an unset look and one set to no colour both become empty, and neither
  // equals red.
  EXPECT_EQ(A::resolve(A::Kind::Toolbar, *toolbar).barTintColor.value_or(std::nullopt), red);
  auto host = std::make_shared<PopoverHost>(Rect(0, 0, 768, 1024));
  auto inPopover = std::make_shared<Toolbar>();
  host->setContentView(inPopover);
  // Kept with both levels, because the two checks below tell "set" apart from "has a colour".
  const auto popoverTint = A::resolve(A::Kind::Toolbar, *inPopover).barTintColor;
  ASSERT_TRUE(popoverTint) << "set for toolbars in popovers";
  EXPECT_FALSE(*popoverTint) << "to the kit's own colour, not the red of all toolbars";
  TableView table;
  EXPECT_EQ(table.separatorInset(), (EdgeInsets{0, 20, 0, 0}));
  // Zero is a value like any other: once set on the table it wins over the 20 of the look.
  table.setSeparatorInset({0, 0, 0, 0});
  EXPECT_EQ(table.separatorInset(), EdgeInsets{});
}

// A bar's buttons are made before they lie on the bar: their titles take the
// bar's tint once they are there, and again when the bar's tint changes.
TEST_F(AppearanceTest, BarButtonTitlesTakeTheTintOfTheBarTheyLieOn) {
  const Color red = Color::rgb255(247, 70, 61);
  const Color white = Color::white(1);
  const Color grey = Color::white(1.0 / 3);
  A::forKind(A::Kind::NavigationBar).barTintColor = red;
  A::forKind(A::Kind::NavigationBar).tintColor = white;
  auto first = std::make_shared<ViewController>();
  first->setTitle("Porto");
  auto nav = std::make_shared<NavigationController>(first);
  auto window = showInWindow(nav);
  auto second = std::make_shared<ViewController>();
  second->setTitle("Place");
  auto done = BarButtonItem::withSystemItem(BarButtonSystemItem::Done, Action());
  second->navigationItem()->setRightBarButtonItem(done);
  // Pushed as the second screen, so that the bar has a back button beside Done.
  nav->pushViewControllerAnimated(second, false);
  t::pump();
  auto bar = nav->navigationBar();
  auto doneView = std::dynamic_pointer_cast<Button>(bar->viewForItem(*done));
  auto backView = bar->backButtonView();
  ASSERT_TRUE(doneView && backView);
  // One snapshot serves both buttons. The bar's red is 185 away from white in green, far beyond
  // the tolerance of 40, so the background is not counted as text.
  const Image shot = window->snapshot();
  for (const auto& [name, view] :
       {std::pair<const char*, std::shared_ptr<Button>>{"Done", doneView},
        std::pair<const char*, std::shared_ptr<Button>>{"back", backView}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(view->titleLabel()->textColor(), white);
    EXPECT_EQ(pixelsNear(shot, *view, defaultTintColor()), 0) << "blue ink on the red bar";
    EXPECT_GT(pixelsNear(shot, *view, white), 20) << "no white text";
  }
  // A screen gives the bar another tint (as the article viewer does).
  bar->setTintColor(grey);
  EXPECT_EQ(doneView->titleLabel()->textColor(), grey);
  EXPECT_EQ(backView->titleLabel()->textColor(), grey);
  bar->setTintColor(std::nullopt);
  EXPECT_EQ(doneView->titleLabel()->textColor(), white);
  // A tint of the item's own stays.
  done->setTintColor(red);
  bar->setNeedsLayout();
  t::pump();
  bar->setTintColor(grey);
  EXPECT_EQ(doneView->titleLabel()->textColor(), red);
}

// A disabled bar button with an image (the browser's forward arrow) is drawn
// faded; enabled again, at full strength.
TEST_F(AppearanceTest, ADisabledImageBarButtonIsDrawnFaded) {
  // A plain square of one colour makes the pixels easy to count. Its 40 pixels at scale 2 are 20
  // points, so drawn at that size it covers 1600 pixels of the snapshot.
  auto paint = gfx::BitmapContext::create(40, 40, gfx::BitmapFormat::RGBX);
  paint->setFillColor(Color::rgb255(120, 60, 20));
  paint->fillRect(Rect(0, 0, 40, 40));
  const Image arrow = paint->makeImage(2);
  auto screen = std::make_shared<ViewController>();
  auto nav = std::make_shared<NavigationController>(screen);
  auto forward = BarButtonItem::withImage(arrow, BarButtonItemStyle::Plain, Action());
  forward->setEnabled(false);
  screen->setToolbarItemsAnimated({forward}, false);
  nav->setToolbarHidden(false);
  auto window = showInWindow(nav);
  t::pump();
  auto view = std::dynamic_pointer_cast<Button>(nav->toolbar()->viewForItem(*forward));
  ASSERT_TRUE(view);
  const Image faded = window->snapshot();
  EXPECT_LT(view->imageView()->alpha(), 0.5);
  // The narrow tolerance of 10 separates faded from full: at half strength over white, the red of
  // 120 would already become about 188.
  EXPECT_EQ(pixelsNear(faded, *view, Color::rgb255(120, 60, 20), 10), 0)
      << "the disabled arrow is drawn as an enabled one";
  forward->setEnabled(true);
  // The new state is carried over by a layout of the toolbar. The view found earlier is asked
  // again, so the toolbar has to update that same button.
  nav->toolbar()->setNeedsLayout();
  t::pump();
  EXPECT_EQ(view->imageView()->alpha(), 1.0);
  EXPECT_GT(pixelsNear(window->snapshot(), *view, Color::rgb255(120, 60, 20), 10), 300);
}

}  // namespace
}  // namespace uitest
