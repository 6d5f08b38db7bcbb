// The answers of the program's control channel for window tests: views found
// by accessibility identifier (the frontmost one on screen), tapped, typed
// into and scrolled through the window as a user would; the texts on screen;
// idle only once layout is done and no delayed work is due soon; malformed
// requests refused with a reason.
#include <algorithm>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/desktop/TestControl.h"
#include "platform/ui/Action.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/DrawnTexts.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Types.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"

namespace {

using desktop::TestControl;
using nlohmann::json;

// A screen with a button, a text field, a list and a hidden button that
// shares the visible one's identifier.
class ControlledScreen : public ui::ViewController {
 public:
  void viewDidLoad() override {
    auto root = view();
    hidden = std::make_shared<ui::Button>(ui::Rect(0, 0, 100, 40));
    hidden->setAccessibilityIdentifier("go");
    hidden->setHidden(true);
    root->addSubview(hidden);
    button = std::make_shared<ui::Button>(ui::Rect(10, 60, 100, 40));
    button->setTitleForState("Go", ui::kControlStateNormal);
    button->setAccessibilityIdentifier("go");
    button->addTargetActionForControlEvents(ui::makeAction("go:", [this](ui::Object*) { ++taps; }),
                                            ui::kControlEventTouchUpInside);
    root->addSubview(button);
    field = std::make_shared<ui::TextField>(ui::Rect(10, 120, 200, 30));
    field->setAccessibilityIdentifier("name");
    root->addSubview(field);
    list = std::make_shared<ui::ScrollView>(ui::Rect(0, 200, 320, 200));
    list->setContentSize({320, 2000});
    list->setAccessibilityIdentifier("list");
    auto row = std::make_shared<ui::Label>(ui::Rect(0, 0, 320, 40));
    row->setText("First row");
    row->setAccessibilityIdentifier("row");
    list->addSubview(row);
    root->addSubview(list);
  }
  std::shared_ptr<ui::Button> hidden, button;
  std::shared_ptr<ui::TextField> field;
  std::shared_ptr<ui::ScrollView> list;
  int taps = 0;
};

class TestControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::testing::resetForTesting();
    screen_ = std::make_shared<ControlledScreen>();
    window_ = ui::testing::showInWindow(screen_);
  }
  void TearDown() override {
    window_->setHidden(true);
    ui::testing::resetForTesting();
  }
  static json ask(const json& request) { return TestControl::answer(request, nullptr); }

  std::shared_ptr<ControlledScreen> screen_;
  std::shared_ptr<ui::Window> window_;
};

TEST_F(TestControlTest, TheFrameIsTheVisibleViewsInWindowPoints) {
  const json answer = ask({{"request", "frame"}, {"id", "go"}});
  ASSERT_TRUE(answer["ok"].get<bool>()) << answer.dump();
  EXPECT_EQ(answer["points"], json::array({10, 60, 100, 40}));
  // A view inside a scrolled list moves with its content.
  ASSERT_TRUE(ask({{"request", "scroll"}, {"id", "list"}, {"by", {0, 30}}})["ok"].get<bool>());
  EXPECT_EQ(ask({{"request", "frame"}, {"id", "row"}})["points"], json::array({0, 170, 320, 40}));
}

TEST_F(TestControlTest, TapTypeAndScrollGoThroughTheWindow) {
  EXPECT_TRUE(ask({{"request", "tap"}, {"id", "go"}})["ok"].get<bool>());
  EXPECT_EQ(screen_->taps, 1);

  EXPECT_TRUE(ask({{"request", "type"}, {"id", "name"}, {"text", "Ribeira"}})["ok"].get<bool>());
  EXPECT_EQ(screen_->field->text(), "Ribeira");
  EXPECT_TRUE(screen_->field->isFirstResponder());

  EXPECT_EQ(ask({{"request", "texts"}, {"id", "list"}})["texts"], json::array({"First row"}));
  // A request naming a view inside the list scrolls the list.
  const json scrolled = ask({{"request", "scroll"}, {"id", "row"}, {"by", {0, 600}}});
  ASSERT_TRUE(scrolled["ok"].get<bool>()) << scrolled.dump();
  EXPECT_EQ(scrolled["offset"], json::array({0, 600}));
  EXPECT_EQ(screen_->list->contentOffset().y, 600);

  const json texts = ask({{"request", "texts"}});
  ASSERT_TRUE(texts["ok"].get<bool>());
  const auto shown = texts["texts"].get<std::vector<std::string>>();
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Ribeira"), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Go"), shown.end());
  EXPECT_EQ(std::find(shown.begin(), shown.end(), "First row"), shown.end())
      << "the row scrolled out of sight";
}

// A button that the list's lower edge cuts (its middle lies below the
// list) is scrolled into full sight, then tapped, as a user would.
TEST_F(TestControlTest, ATapScrollsAViewThatItsListCutsIntoSight) {
  int taps = 0;
  auto cut = std::make_shared<ui::Button>(ui::Rect(10, 170, 100, 60));
  cut->setAccessibilityIdentifier("cut");
  cut->addTargetActionForControlEvents(ui::makeAction("cut:", [&taps](ui::Object*) { ++taps; }),
                                       ui::kControlEventTouchUpInside);
  screen_->list->addSubview(cut);
  window_->layoutIfNeeded();
  const json answer = ask({{"request", "tap"}, {"id", "cut"}});
  EXPECT_TRUE(answer["ok"].get<bool>()) << answer.dump();
  EXPECT_EQ(taps, 1);
  EXPECT_GE(screen_->list->contentOffset().y, 30) << "the button is still cut";
}

TEST_F(TestControlTest, IdleOnlyOnceTheWindowIsLaidOut) {
  window_->layoutIfNeeded();
  EXPECT_TRUE(ask({{"request", "idle"}})["idle"].get<bool>());
  window_->setNeedsLayout();
  const json busy = ask({{"request", "idle"}});
  EXPECT_FALSE(busy["idle"].get<bool>());
  EXPECT_EQ(busy["busy"], json::array({"layout"}));
}

// Delayed work on the main loop (the map's single-tap delay before a
// callout shows, an animation's end) keeps the program busy while it is due
// within a second; work due later does not, nor work taken back.
TEST_F(TestControlTest, WorkDueSoonKeepsTheProgramBusy) {
  window_->layoutIfNeeded();
  base::RunLoop& loop = base::RunLoop::main();
  loop.performAfter("test.later", 30, [] {});
  EXPECT_TRUE(ask({{"request", "idle"}})["idle"].get<bool>()) << "work due in 30 s";
  int ran = 0;
  loop.performAfter("test.soon", 0.3, [&ran] { ++ran; });
  const json busy = ask({{"request", "idle"}});
  EXPECT_FALSE(busy["idle"].get<bool>());
  EXPECT_EQ(busy["busy"], json::array({"a timer due soon"}));
  EXPECT_TRUE(ui::testing::pumpUntil([&ran] { return ran == 1; }, 5));
  EXPECT_TRUE(ask({{"request", "idle"}})["idle"].get<bool>()) << "the work has run";
  loop.performAfter("test.soon", 0.5, [&ran] { ++ran; });
  loop.cancelPerforms("test.soon");
  EXPECT_TRUE(ask({{"request", "idle"}})["idle"].get<bool>()) << "the work was taken back";
  loop.cancelPerforms("test.later");
  EXPECT_EQ(ran, 1);
}

// A background task (an image fetched and decoded for a row) keeps the
// program busy until it has handed its result to the main loop and ended.
TEST_F(TestControlTest, BackgroundWorkKeepsTheProgramBusy) {
  window_->layoutIfNeeded();
  base::drainGlobalQueues();
  ASSERT_TRUE(ask({{"request", "idle"}})["idle"].get<bool>());
  std::promise<void> release;
  bool delivered = false;
  base::dispatchGlobal(base::QueuePriority::Default,
                       [released = release.get_future().share(), &delivered] {
                         released.wait();
                         base::RunLoop::main().post([&delivered] { delivered = true; });
                       });
  const json busy = ask({{"request", "idle"}});
  EXPECT_FALSE(busy["idle"].get<bool>());
  EXPECT_EQ(busy["busy"], json::array({"background work"}));
  release.set_value();
  base::drainGlobalQueues();
  EXPECT_TRUE(ui::testing::pumpUntil([&delivered] { return delivered; }, 5));
  EXPECT_TRUE(ask({{"request", "idle"}})["idle"].get<bool>()) << "the work has ended";
}

// A view that takes touches on its upper part only, over a view that takes
// the others (a map callout's body over the map; its pointer below lets
// them through): a tap by identifier lands on the part it takes.
TEST_F(TestControlTest, AViewThatTakesTouchesOnPartOfItsFrameIsTappedThere) {
  class Bubble : public ui::View {
   public:
    using ui::View::View;
    bool pointInsideWithEvent(const ui::Point& point) const override {
      return point.y < bounds().height / 3 && ui::View::pointInsideWithEvent(point);
    }
  };
  int bubbleTaps = 0, mapTaps = 0;
  auto map = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 200));
  map->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
      ui::makeAction("map:", [&mapTaps](ui::Object*) { ++mapTaps; })));
  auto bubble = std::make_shared<Bubble>(ui::Rect(60, 40, 200, 99));
  bubble->setAccessibilityIdentifier("map.callout");
  bubble->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
      ui::makeAction("bubble:", [&bubbleTaps](ui::Object*) { ++bubbleTaps; })));
  screen_->view()->addSubview(map);
  screen_->view()->addSubview(bubble);
  window_->layoutIfNeeded();
  const json answer = ask({{"request", "tap"}, {"id", "map.callout"}});
  EXPECT_TRUE(answer["ok"].get<bool>()) << answer.dump();
  EXPECT_EQ(bubbleTaps, 1);
  EXPECT_EQ(mapTaps, 0);
  // A view that takes no touch anywhere is still refused, with the reason.
  bubble->setUserInteractionEnabled(false);
  const json refused = ask({{"request", "tap"}, {"id", "map.callout"}});
  EXPECT_FALSE(refused["ok"].get<bool>());
  EXPECT_NE(refused.value("error", "").find("cannot be tapped"), std::string::npos)
      << refused.dump();
  EXPECT_EQ(bubbleTaps, 1);
}

// Texts a view draws itself (a list row drawn in one pass) are among the
// texts on screen and those of the view's identifier, in place among the
// labels' texts; not while the view is hidden or scrolled out of sight.
TEST_F(TestControlTest, TextsAViewDrawsItselfAreOnScreen) {
  class DrawnRow : public ui::View, public ui::DrawnTexts {
   public:
    using ui::View::View;
    std::vector<std::string> drawnTexts() const override {
      return {"Palácio da Bolsa", "", "Great hall, book ahead"};
    }
  };
  auto row = std::make_shared<DrawnRow>(ui::Rect(0, 40, 320, 100));
  row->setAccessibilityIdentifier("places.row.0.0");
  screen_->list->addSubview(row);
  window_->layoutIfNeeded();
  EXPECT_EQ(ask({{"request", "texts"}, {"id", "list"}})["texts"],
            json::array({"First row", "Palácio da Bolsa", "Great hall, book ahead"}));
  EXPECT_EQ(ask({{"request", "texts"}, {"id", "places.row.0.0"}})["texts"],
            json::array({"Palácio da Bolsa", "Great hall, book ahead"}));
  const auto shown = ask({{"request", "texts"}})["texts"].get<std::vector<std::string>>();
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Great hall, book ahead"), shown.end());
  ASSERT_TRUE(ask({{"request", "scroll"}, {"id", "list"}, {"by", {0, 600}}})["ok"].get<bool>());
  const auto scrolled = ask({{"request", "texts"}})["texts"].get<std::vector<std::string>>();
  EXPECT_EQ(std::find(scrolled.begin(), scrolled.end(), "Palácio da Bolsa"), scrolled.end())
      << "the row scrolled out of sight";
}

TEST_F(TestControlTest, RequestsThatCannotBeAnsweredSayWhy) {
  struct Case {
    json request;
    std::string error;
  };
  const std::vector<Case> cases = {
      {json::array({1}), "a request is an object with a \"request\""},
      {{{"request", "jump"}}, "unknown request jump"},
      {{{"request", "tap"}}, "no \"id\""},
      {{{"request", "tap"}, {"id", "nowhere"}}, "no view on screen with identifier nowhere"},
      {{{"request", "type"}, {"id", "name"}}, "no \"text\""},
      {{{"request", "type"}, {"id", "go"}, {"text", "x"}}, "no text input takes the focus"},
      {{{"request", "scroll"}, {"id", "go"}, {"by", {0, 10}}}, "the view is in no scroll view"},
      {{{"request", "scroll"}, {"id", "list"}, {"by", "down"}}, "\"by\" must be [dx, dy]"},
  };
  for (const Case& c : cases) {
    const json answer = ask(c.request);
    EXPECT_FALSE(answer["ok"].get<bool>()) << c.request.dump();
    EXPECT_EQ(answer.value("error", ""), c.error) << c.request.dump();
  }
  // The hidden button with the same identifier is never the one found.
  screen_->button->setHidden(true);
  EXPECT_FALSE(ask({{"request", "tap"}, {"id", "go"}})["ok"].get<bool>());
}

// Bar button items are found by their identifier: the view the bar draws
// for a title or system item, a custom view, a toolbar's item, and the back
// button the navigation bar makes itself.
TEST_F(TestControlTest, BarButtonItemsAreFoundByTheirIdentifier) {
  window_->setHidden(true);
  ui::testing::resetForTesting();
  auto root = std::make_shared<ui::ViewController>();
  root->setTitle("Lists");
  auto navigation = std::make_shared<ui::NavigationController>(root);
  window_ = ui::testing::showInWindow(navigation);

  auto pushed = std::make_shared<ui::ViewController>();
  pushed->setTitle("Edit");
  int saves = 0, shares = 0, customTaps = 0;
  auto save = ui::BarButtonItem::withSystemItem(
      ui::BarButtonSystemItem::Save, ui::makeAction("save:", [&saves](ui::Object*) { ++saves; }));
  save->setAccessibilityIdentifier("edit.save");
  auto custom = std::make_shared<ui::Button>(ui::Rect(0, 0, 30, 30));
  custom->addTargetActionForControlEvents(
      ui::makeAction("menu:", [&customTaps](ui::Object*) { ++customTaps; }),
      ui::kControlEventTouchUpInside);
  auto menu = ui::BarButtonItem::withCustomView(custom);
  menu->setAccessibilityIdentifier("edit.menu");
  pushed->navigationItem()->setRightBarButtonItems({save, menu});
  auto share =
      ui::BarButtonItem::withTitle("Share", ui::BarButtonItemStyle::Plain,
                                   ui::makeAction("share:", [&shares](ui::Object*) { ++shares; }));
  share->setAccessibilityIdentifier("edit.share");
  pushed->setToolbarItems({ui::BarButtonItem::flexibleSpace(), share});
  navigation->setToolbarHidden(false);
  navigation->pushViewControllerAnimated(pushed, false);
  window_->layoutIfNeeded();

  for (const char* id : {"edit.save", "edit.menu", "edit.share", "nav.back"}) {
    const json frame = ask({{"request", "frame"}, {"id", id}});
    ASSERT_TRUE(frame["ok"].get<bool>()) << id << ": " << frame.dump();
    EXPECT_GT(frame["points"][2].get<double>(), 0) << id;
  }
  // The identifier set after the bar made its view reaches that view too.
  share->setAccessibilityIdentifier("edit.send");
  EXPECT_TRUE(ask({{"request", "tap"}, {"id", "edit.send"}})["ok"].get<bool>());
  EXPECT_TRUE(ask({{"request", "tap"}, {"id", "edit.save"}})["ok"].get<bool>());
  EXPECT_TRUE(ask({{"request", "tap"}, {"id", "edit.menu"}})["ok"].get<bool>());
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(customTaps, 1);
  EXPECT_EQ(shares, 1);
  // Back: the root screen again, without a back button.
  EXPECT_TRUE(ask({{"request", "tap"}, {"id", "nav.back"}})["ok"].get<bool>());
  window_->layoutIfNeeded();
  EXPECT_EQ(navigation->topViewController(), root);
  EXPECT_FALSE(ask({{"request", "frame"}, {"id", "nav.back"}})["ok"].get<bool>());
}

}  // namespace
