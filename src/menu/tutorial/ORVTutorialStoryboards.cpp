/*
 * Builds the tutorial's views in code and registers the two storyboard names with one kind of
 * factory. The factory makes the controller; containerView() later creates the shared views and
 * gives the same set to the controller, which drives them, and to the container view, which places
 * them. pageCell() makes the pages by reuse identifier, and a cell's type decides which outlets it
 * gets. Fonts are fixed at creation from the idiom, while frames are computed again in
 * layoutSubviews() from the current size.
 */
#include "menu/tutorial/ORVTutorialStoryboards.h"

#include <algorithm>

#include "menu/tutorial/ORVTutorialPageCell.h"
#include "menu/tutorial/ORVTutorialViewController.h"
#include "menu/tutorial/ORVVoteTutorialPageCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Storyboard.h"
#include "shell/ORVLocalization.h"

namespace {

// The accent of the buttons and of the templates' highlighted words.
const ui::Color kAccent = ui::Color::rgb255(232, 110, 40);
const ui::Color kText = ui::Color::white(1);
const ui::Color kSoftText = ui::Color::rgb255(214, 222, 236);

// Sizes for the idiom.
struct Metrics {
  double titleSize;
  double textSize;
  double hintSize;
  double logoSize;
  double logoTop;
  double textWidth;
  double buttonHeight;
};
// The values follow the order of the fields. On a phone the title is 27 points and the text 17,
// hints are 15, the logo is 72 wide and starts at 44, texts are at most 272 wide and buttons 46
// high.
Metrics metrics() {
  if (ui::isPad()) return {40, 24, 18, 112, 110, 560, 54};
  return {27, 17, 15, 72, 44, 272, 46};
}
// For a view of `size`: a phone held sideways has little height, so the
// logo shrinks and the texts take more width.
Metrics metrics(const ui::Size& size) {
  Metrics m = metrics();
  // A phone view of 568 by 320 falls under this: its logo ends at 14 + 52 = 66 instead of 44 + 72
  // = 116. The font sizes stay the same, so code that needs just those may call metrics() without
  // a size.
  if (!ui::isPad() && size.height < 400) {
    m.logoSize = 52;
    m.logoTop = 14;
    m.textWidth = 460;
  }
  return m;
}

std::shared_ptr<ui::Label> makeLabel(double size, const ui::Color& color) {
  auto label = std::make_shared<ui::Label>();
  label->setFont(ui::Font::system(size));
  label->setTextColor(color);
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setNumberOfLines(0);
  label->setLineBreakMode(ui::LineBreakMode::WordWrap);
  label->setBackgroundColor(ui::Color::clear());
  return label;
}

std::shared_ptr<ui::Button> makeFilledButton(double size) {
  auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom);
  button->setBackgroundColor(kAccent);
  button->layer().setCornerRadius(6);
  button->setTitleColorForState(kText, ui::kControlStateNormal);
  button->titleLabel()->setFont(ui::Font::boldSystem(size));
  return button;
}

std::shared_ptr<ui::Button> makePlainButton(double size) {
  auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom);
  button->setTitleColorForState(kText, ui::kControlStateNormal);
  button->titleLabel()->setFont(ui::Font::system(size));
  return button;
}

// The height of 10000 stands for no limit, so the text alone decides the result. Rounding up keeps
// a fraction of a point from cutting off the last line.
double fittedHeight(const ui::Label& label, double width) {
  return std::ceil(label.sizeThatFits({width, 10000}).height);
}

// The page's texts and buttons, centred as one block a little above the
// middle; the first page's hint sits near the bottom, above the page dots.
class TutorialPageCell : public ORVTutorialPageCell {
 public:
  using ORVTutorialPageCell::ORVTutorialPageCell;
  // Measures the parts first, since the block can be centred only when its total height is known,
  // then places them downwards with y as the running position. A missing outlet takes no height of
  // its own, so the same code serves pages with and without buttons.
  void layoutSubviews() override {
    ORVTutorialPageCell::layoutSubviews();
    const ui::Rect bounds = contentView()->bounds();
    // The cell is 10 points lower than the container.
    const Metrics m = metrics({bounds.width, bounds.height + 10});
    // Leaves at least 24 points free on both sides. In a cell 320 wide this gives min(272, 272) =
    // 272 and a left edge of 24.
    const double width = std::min(m.textWidth, bounds.width - 48);
    const double left = (bounds.width - width) / 2;
    const double titleHeight = titleLabel() ? fittedHeight(*titleLabel(), width) : 0;
    const double textHeight = explanationLabel() ? fittedHeight(*explanationLabel(), width) : 0;
    // With little height the pre-ask's answers stand side by side.
    const bool compact = bounds.height < 400;
    const double gap = compact ? 14 : 28;
    const bool answersInARow = compact && yesButton() && noButton();
    double buttons = 0;
    if (doneButton()) buttons += gap + m.buttonHeight;
    if (yesButton()) buttons += gap + m.buttonHeight;
    // In a row the second answer shares the height already counted for the first. Stacked on an
    // upright phone, the two take 28 + 46 + 8 + 46 = 128. These sums must match the steps of y
    // below, or the block is no longer centred.
    if (noButton() && !answersInARow) buttons += 8 + m.buttonHeight;
    const double block = titleHeight + 18 + textHeight + buttons;
    // Below the logo, centred in the space left above the page dots.
    const double top = m.logoTop + m.logoSize + 16;
    const double bottom = bounds.height - 70;
    // On an upright phone with a cell 558 high, top is 44 + 72 + 16 = 132 and bottom 488; a block
    // of 200 then starts at 132 + 156 / 2 = 210. When the block is higher than the space the
    // second value falls below top, and max() lets the block run on downwards instead of covering
    // the logo.
    double y = std::max(top, top + (bottom - top - block) / 2);
    if (auto title = titleLabel()) {
      title->setFrame({left, y, width, titleHeight});
      y += titleHeight + 18;
    }
    if (auto text = explanationLabel()) {
      text->setFrame({left, y, width, textHeight});
      y += textHeight;
    }
    // The buttons are narrower than the texts where there is room, but do not exceed the text
    // width.
    const double buttonWidth = std::min(width, ui::isPad() ? 320.0 : 240.0);
    const double buttonLeft = (bounds.width - buttonWidth) / 2;
    if (auto done = doneButton()) {
      y += gap;
      done->setFrame({buttonLeft, y, buttonWidth, m.buttonHeight});
      y += m.buttonHeight;
    }
    if (answersInARow) {
      y += gap;
      // The row is 240 + 8 + 150 = 398 wide. In a cell 568 wide it starts at 85, with the second
      // button at 85 + 248 = 333. The widths are fixed here and do not follow buttonWidth.
      const double rowLeft = (bounds.width - 240 - 8 - 150) / 2;
      yesButton()->setFrame({rowLeft, y, 240, m.buttonHeight});
      noButton()->setFrame({rowLeft + 248, y, 150, m.buttonHeight});
    } else {
      if (auto yes = yesButton()) {
        y += gap;
        yes->setFrame({buttonLeft, y, buttonWidth, m.buttonHeight});
        y += m.buttonHeight;
      }
      if (auto no = noButton()) {
        y += 8;
        no->setFrame({buttonLeft, y, buttonWidth, m.buttonHeight});
      }
    }
    // The hint is placed from the bottom edge and not counted in the block, so longer text grows
    // upwards and its lower edge stays 64 points above the foot of the cell.
    if (auto swipe = swipeLabel()) {
      const double h = fittedHeight(*swipe, width);
      swipe->setFrame({left, bounds.height - 64 - h, width, h});
    }
  }
};

// Apart from the page class above, because the vote page has a class of its own and needs the same
// two labels. The labels get no frames here; the cell's layout sets them.
void addTexts(ORVTutorialPageCell& cell) {
  const Metrics m = metrics();
  auto title = makeLabel(m.titleSize, kText);
  auto text = makeLabel(m.textSize, kSoftText);
  cell.contentView()->addSubview(title);
  cell.contentView()->addSubview(text);
  cell.setTitleLabel(title);
  cell.setExplanationLabel(text);
}

// The container: background, logo, pages, page dots and buttons; placed
// again for every size (rotation, idiom).
class TutorialContainerView : public ui::View {
 public:
  explicit TutorialContainerView(ORVTutorialViewController::Outlets outlets)
      : ui::View(ui::Rect(0, 0, 320, 568)), o_(std::move(outlets)) {
    setBackgroundColor(ui::Color::rgb255(22, 34, 58));
    background_ = std::make_shared<ui::ImageView>(ui::imageNamed("tutorial_background"));
    background_->setContentMode(ui::ContentMode::ScaleToFill);
    o_.backgroundScrollView->addSubview(background_);
    // A shade over the foot of the picture keeps the buttons and dots
    // readable over the lit windows.
    shade_ = std::make_shared<ui::View>();
    shade_->setBackgroundColor(ui::Color::rgb255(10, 12, 28, 0.72));
    shade_->setUserInteractionEnabled(false);
    // The order of adding is the stacking order: the shade lies over the picture but under the
    // pages, and the dots and buttons come last so that the pages do not cover them.
    addSubview(o_.backgroundScrollView);
    addSubview(shade_);
    addSubview(o_.contentContainer);
    addSubview(o_.orvaneLogo);
    addSubview(o_.slideView);
    addSubview(o_.pageControl);
    addSubview(o_.skipButton);
    addSubview(o_.nextButton);
  }

  void layoutSubviews() override {
    ui::View::layoutSubviews();
    const ui::Rect b = bounds();
    const Metrics m = metrics(b.size());
    // The picture is twice as wide as high; it fills the height.
    const ui::Size picture = background_->image().size();
    const double aspect = picture.height > 0 ? picture.width / picture.height : 2;
    // The picture is at least one and a half times as wide as the view, which leaves spare width
    // for the controller's parallax. With a picture of 2 to 1, a view of 320 by 568 gets max(480,
    // 1136) = 1136 and one of 568 by 320 gets max(852, 640) = 852, where the picture is stretched.
    const double pictureWidth = std::max(b.width * 1.5, b.height * aspect);
    const ui::Point offset = o_.backgroundScrollView->contentOffset();
    o_.backgroundScrollView->setFrame(b);
    background_->setFrame({0, 0, pictureWidth, b.height});
    o_.backgroundScrollView->setContentSize({pictureWidth, b.height});
    // The controller sets this offset for the parallax. It was read before the frame and content
    // size changed and is put back here, so a new layout does not move the background by itself.
    o_.backgroundScrollView->setContentOffset(offset);
    o_.contentContainer->setFrame(b);
    o_.orvaneLogo->setFrame({(b.width - m.logoSize) / 2, m.logoTop, m.logoSize, m.logoSize});
    // Centred, then shifted sideways by slideViewCenterConstraint, which is used as a plain number
    // of points.
    o_.slideView->setFrame(
        {(b.width - 200) / 2 + o_.slideViewCenterConstraint, b.height - 130, 200, 30});
    o_.swipeLabel->setFrame(o_.slideView->bounds());
    o_.pageControl->setFrame({0, b.height - 58, b.width, 20});
    // The shade's 66 points take in the page dots, which start 58 above the foot, and the buttons,
    // which start at 46 and end at 10.
    shade_->setFrame({0, b.height - 66, b.width, 66});
    const double buttonTop = b.height - 46;
    const double margin = ui::isPad() ? 28 : 12;
    o_.skipButton->setFrame({margin, buttonTop, 190, 36});
    o_.nextButton->setFrame({b.width - margin - 100, buttonTop, 100, 36});
  }

 private:
  ORVTutorialViewController::Outlets o_;
  std::shared_ptr<ui::ImageView> background_;
  std::shared_ptr<ui::View> shade_;
};

// Makes a new controller for each instantiation. It creates no views; those follow when the
// controller's loadView() calls containerView().
ui::Storyboard::Factory tutorialFactory() {
  return [](ui::Storyboard& storyboard) -> std::shared_ptr<ui::ViewController> {
    auto controller = std::make_shared<ORVTutorialViewController>();
    controller->setStoryboard(storyboard.self<ui::Storyboard>());
    return controller;
  };
}

}  // namespace

void ORVTutorialStoryboards::registerStoryboards() {
  ui::Storyboard::registerStoryboard(kPhoneName, tutorialFactory());
  ui::Storyboard::registerStoryboard(kTabletName, tutorialFactory());
}

std::shared_ptr<ui::View> ORVTutorialStoryboards::containerView(
    ORVTutorialViewController& controller) {
  const Metrics m = metrics();
  ORVTutorialViewController::Outlets o;
  o.backgroundScrollView = std::make_shared<ui::ScrollView>();
  o.backgroundScrollView->setScrollEnabled(false);
  o.backgroundScrollView->setShowsHorizontalScrollIndicator(false);
  o.backgroundScrollView->setShowsVerticalScrollIndicator(false);
  // The background takes no touches and is not scrolled by hand; it moves when the controller sets
  // its content offset.
  o.backgroundScrollView->setUserInteractionEnabled(false);
  o.contentContainer = std::make_shared<ui::View>();
  o.contentContainer->setBackgroundColor(ui::Color::clear());
  o.orvaneLogo = std::make_shared<ui::ImageView>(ui::imageNamed("tutorial_logo"));
  o.orvaneLogo->setContentMode(ui::ContentMode::ScaleAspectFit);
  o.slideView = std::make_shared<ui::View>();
  o.swipeLabel = makeLabel(m.hintSize, kSoftText);
  o.slideView->addSubview(o.swipeLabel);
  o.pageControl = std::make_shared<ui::PageControl>();
  o.pageControl->setHidesForSinglePage(true);
  o.pageControl->setPageIndicatorTintColor(ui::Color::rgb(1, 1, 1, 0.35));
  o.pageControl->setCurrentPageIndicatorTintColor(ui::Color::white(1));
  o.skipButton = makePlainButton(m.hintSize);
  o.skipButton->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
  o.skipButton->setTitleColorForState(kSoftText, ui::kControlStateNormal);
  o.nextButton = makePlainButton(m.hintSize);
  o.nextButton->titleLabel()->setFont(ui::Font::boldSystem(m.hintSize));
  o.nextButton->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Right);
  o.nextButton->setTitleForState(ORVLocalization::localizedString("Next"), ui::kControlStateNormal);
  // The outlets must be connected before the view is returned, because the controller's
  // viewDidLoad() wires its buttons through them. Both copies of the struct point to the same
  // views.
  controller.setOutlets(o);
  return std::make_shared<TutorialContainerView>(o);
}

std::vector<std::string> ORVTutorialStoryboards::pageCellTypes() {
  return {kPageCell, kFirstPageCell, kLastPageCell, kVotePageCell, kPushPreAskCell};
}

std::shared_ptr<ORVTutorialPageCell> ORVTutorialStoryboards::pageCell(const std::string& type) {
  const Metrics m = metrics();
  const std::vector<std::string> known = pageCellTypes();
  // Checked before building, since the else branch below would make a plain page for whatever
  // string it got.
  if (std::find(known.begin(), known.end(), type) == known.end()) return nullptr;
  std::shared_ptr<ORVTutorialPageCell> cell;
  if (type == kVotePageCell) {
    auto vote = std::make_shared<ORVVoteTutorialPageCell>();
    auto one = makeFilledButton(m.textSize);
    auto two = makeFilledButton(m.textSize);
    one->setTitleForState("1", ui::kControlStateNormal);
    two->setTitleForState("2", ui::kControlStateNormal);
    vote->contentView()->addSubview(one);
    vote->contentView()->addSubview(two);
    vote->setVote1Button(one);
    vote->setVote2Button(two);
    cell = vote;
  } else {
    // One class covers the four remaining types. They differ in the outlets added below, and the
    // class's layout skips those that are null.
    cell = std::make_shared<TutorialPageCell>();
  }
  cell->setReuseIdentifier(type);
  cell->setBackgroundColor(ui::Color::clear());
  cell->contentView()->setBackgroundColor(ui::Color::clear());
  addTexts(*cell);
  if (type == kFirstPageCell) {
    auto swipe = makeLabel(m.hintSize, kSoftText);
    swipe->setFont(ui::Font::italicSystem(m.hintSize));
    cell->contentView()->addSubview(swipe);
    cell->setSwipeLabel(swipe);
  }
  if (type == kLastPageCell) {
    auto done = makeFilledButton(m.textSize);
    cell->contentView()->addSubview(done);
    cell->setDoneButton(done);
  }
  if (type == kPushPreAskCell) {
    auto yes = makeFilledButton(m.textSize);
    auto no = makePlainButton(m.textSize);
    cell->contentView()->addSubview(yes);
    cell->contentView()->addSubview(no);
    cell->setYesButton(yes);
    cell->setNoButton(no);
  }
  return cell;
}
