/*
 * Builds the views of the discovery tour in code: the pager's page cell and the container's whole
 * screen. Fixed parts get their frames once from the screen's size and then follow it through
 * autoresizing masks. The overlay is different: its panel computes its frames anew at each layout
 * pass, from the texts and hidden flags the container last wrote into the outlets. containerView
 * therefore hands over the outlets first and then links the panel to its owner, since the panel
 * reads everything through that link.
 */
#include "ratings/discovery/ORVDiscoveryModeLayouts.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ui/Action.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "ratings/discovery/ORVDiscoveryModeCell.h"
#include "ratings/discovery/ORVDiscoveryModeContainerViewController.h"

namespace {

constexpr unsigned kLayoutFlexibleSize =
    ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight;

// Sizes of the overlay: the tablet's texts are larger and kept to a column.
struct LayoutMetrics {
  // The height of the overlay panel, which stays fixed when the screen's size changes.
  double panelHeight;
  double margin;
  // The upper limit of the text column; the phone's 10000 amounts to no limit.
  double maxTextWidth;
  double titleFont;
  double quoteFont;
  double abstractFont;
  double categoryFont;
  // Used for the position and the pin caption, and with 3 points added for the corner buttons'
  // titles.
  double smallFont;
  // The side of the square pin button.
  double pin;
  // The width of Done and Back; Show on Map is 1.6 times as wide.
  double cornerWidth;
  double cornerHeight;
  double pageButton;
};

// The values are matched to the fields by position, so a field added or moved in LayoutMetrics has
// to be added or moved in both lists. All values are doubles, so a mix-up would still compile.
LayoutMetrics layoutMetrics() {
  if (ui::isPad()) return {420, 40, 640, 30, 20, 17, 16, 14, 48, 110, 40, 56};
  return {330, 16, 10000, 22, 16, 13, 13, 11, 40, 78, 34, 44};
}

std::shared_ptr<ui::Label> layoutLabel(const ui::Font& font, const ui::Color& color, int lines) {
  auto label = std::make_shared<ui::Label>();
  label->setFont(font);
  label->setTextColor(color);
  label->setBackgroundColor(std::nullopt);
  label->setOpaque(false);
  label->setNumberOfLines(lines);
  label->setLineBreakMode(lines == 1 ? ui::LineBreakMode::TruncateTail
                                     : ui::LineBreakMode::WordWrap);
  // A soft shadow keeps white text legible on a bright photo.
  label->setShadowColor(ui::Color::black().withAlpha(0.6));
  label->setShadowOffset({0, 1});
  return label;
}

double layoutFittingHeight(const ui::Label& label, double width, int lines) {
  if (label.text().empty()) return 0;
  const double line = label.font().size * 1.3;
  const double fit = label.sizeThatFits({width, 10000}).height;
  return std::min(fit, line * lines);
}

// The overlay at the bottom of the screen: a dark shade and the texts,
// stacked from the bottom up so that the texts sit where the shade is
// darkest, whichever blocks the page shows.
class DiscoveryDetailPanel : public ui::View {
 public:
  DiscoveryDetailPanel(const ui::Rect& frame, LayoutMetrics metrics)
      : ui::View(frame), m_(metrics) {}

  // The container whose outlets the panel lays out.
  std::weak_ptr<ORVDiscoveryModeContainerViewController> owner;
  // May be null; otherwise it is stretched over the whole panel at each layout.
  std::shared_ptr<ui::ImageView> shade;

  // Touches on the shade and the texts go to the page below (a tap opens
  // the place, a swipe turns the page); only the pin button takes its own.
  std::shared_ptr<ui::View> hitTestWithEvent(const ui::Point& point) override {
    auto hit = ui::View::hitTestWithEvent(point);
    // Null makes the search go on to the views beneath the panel, while a hit on a subview such as
    // the pin button is kept.
    return hit.get() == this ? nullptr : hit;
  }

  // y is the bottom edge of the next block. Each visible block is placed above it and then moves y
  // up by its own height plus a gap, so the order of the steps is the order on screen from bottom
  // to top.
  void layoutSubviews() override {
    ui::View::layoutSubviews();
    const ui::Rect b = bounds();
    if (shade) shade->setFrame(b);
    // The owner is linked at the very end of containerView; a pass before that, or after the
    // container is gone, places just the shade.
    const auto container = owner.lock();
    if (!container) return;
    const auto& o = container->outlets();
    // The outlets arrive together in one setOutlets call, so these four stand for the set. An
    // outlet that becomes optional needs its own test before it is used below.
    if (!o.titleLabel || !o.categoryView || !o.secondaryCategoryView || !o.pinButton) return;
    // On a phone 320 wide this gives 288. On a tablet 768 wide the margins would leave 688, which
    // is cut to 640.
    const double width = std::min(b.width - 2 * m_.margin, m_.maxTextWidth);
    const double x = m_.margin;
    double y = b.height - m_.margin;
    const double small = m_.smallFont * 1.4;
    // On a phone's panel of height 330, y starts at 314 and the line is 15.4 high, so the position
    // sits at 298.6 and the next block ends at 292.6.
    o.positionLabel->setFrame({x, y - small, width, small});
    y -= small + 6;
    // The lower block: the abstract, or the second category block.
    if (!o.abstractLabel->text().empty()) {
      const double h = layoutFittingHeight(*o.abstractLabel, width, 5);
      o.abstractLabel->setFrame({x, y - h, width, h});
      y -= h + 10;
    } else {
      // y stays where it is, so the block above moves down into the abstract's place.
      o.abstractLabel->setFrame({x, y, width, 0});
    }
    // A category block is one line high without a sub-category.
    const double categoryLine = m_.categoryFont * 1.35;
    // One height serves both category blocks because the container writes the same texts into
    // both. At the phone's size 13 a line is 17.55, so a block is 17.55 or 35.1 high.
    const double categoryHeight =
        (o.subCategoryLabel && o.subCategoryLabel->text().empty() ? 1 : 2) * categoryLine;
    // A hidden block keeps its old frame and takes no room.
    if (!o.secondaryCategoryView->isHidden()) {
      o.secondaryCategoryView->setFrame({x, y - categoryHeight, width, categoryHeight});
      y -= categoryHeight + 10;
    }
    // The upper block: the quoted rating text, or the category block.
    if (!o.recommendationLabel->isHidden()) {
      const double h = layoutFittingHeight(*o.recommendationLabel, width, 4);
      o.recommendationLabel->setFrame({x, y - h, width, h});
      y -= h + 10;
    }
    if (!o.categoryView->isHidden()) {
      o.categoryView->setFrame({x, y - categoryHeight, width, categoryHeight});
      y -= categoryHeight + 10;
    }
    // Rows are placed by subview order: the category at 0 and the sub-category one line below. An
    // empty sub-category falls below a one-line block, where it shows nothing.
    for (auto* block : {o.categoryView.get(), o.secondaryCategoryView.get()}) {
      const double w = block->bounds().width;
      const auto& subviews = block->subviews();
      for (std::size_t i = 0; i < subviews.size(); ++i) {
        subviews[i]->setFrame({0, i * categoryLine, w, categoryLine});
      }
    }
    // The title beside the pin button and its caption.
    const double titleWidth = width - m_.pin - 16;
    // An empty name still takes one line, so the row keeps its height.
    const double titleHeight =
        std::max(layoutFittingHeight(*o.titleLabel, titleWidth, 2), m_.titleFont * 1.3);
    o.titleLabel->setFrame({x, y - titleHeight, titleWidth, titleHeight});
    const double captionHeight = small;
    // The title ends at y, and the pin button starts at the top of the taller side. On a phone the
    // button and caption need 55.4: a one-line title of 28.6 sits lower than the button's top,
    // while a full two-line title of 57.2 lines up with it.
    const double pinTop = y - std::max(titleHeight, m_.pin + captionHeight);
    const double pinX = x + width - m_.pin;
    o.pinButton->setFrame({pinX, pinTop, m_.pin, m_.pin});
    // The caption reaches 12 points past the button on both sides, so it stays centred below it
    // with room for a longer word.
    o.pinLabel->setFrame({pinX - 12, pinTop + m_.pin, m_.pin + 24, captionHeight});
  }

 private:
  LayoutMetrics m_;
};

using ContainerMethod = void (ORVDiscoveryModeContainerViewController::*)(ui::Object*);

std::shared_ptr<ui::Button> layoutButton(ORVDiscoveryModeContainerViewController& owner,
                                         ContainerMethod method, const char* selector) {
  auto button = std::make_shared<ui::Button>();
  button->addTargetActionForControlEvents(
      ui::makeAction(owner.self<ORVDiscoveryModeContainerViewController>(), method, selector),
      ui::kControlEventTouchUpInside);
  return button;
}

// Returns the block and passes its two labels back through the references. They must be added in
// this order, since layoutSubviews places them by index.
std::shared_ptr<ui::View> layoutCategoryBlock(const LayoutMetrics& m,
                                              std::shared_ptr<ui::Label>& category,
                                              std::shared_ptr<ui::Label>& subCategory) {
  auto block = std::make_shared<ui::View>();
  block->setBackgroundColor(std::nullopt);
  block->setOpaque(false);
  category = layoutLabel(ui::Font::boldSystem(m.categoryFont), ui::Color::white(1), 1);
  subCategory = layoutLabel(ui::Font::system(m.categoryFont), ui::Color::white(0.85), 1);
  block->addSubview(category);
  block->addSubview(subCategory);
  return block;
}

}  // namespace

// Builds a black, screen-sized page with the photo as its visible content. The text outlets are
// filled too, but their common parent is hidden; the container's overlay shows the texts instead.
std::shared_ptr<ORVDiscoveryModeCell> ORVDiscoveryModeLayouts::pageCell() {
  const ui::Rect screen = ui::Screen::mainScreen().bounds();
  auto cell = std::make_shared<ORVDiscoveryModeCell>(ui::Rect(0, 0, screen.width, screen.height));
  cell->setBackgroundColor(ui::Color::black());
  cell->setClipsToBounds(true);
  auto content = cell->contentView();
  auto photo = std::make_shared<ui::ImageView>(content->bounds());
  photo->setAutoresizingMask(kLayoutFlexibleSize);
  // The photo fills the page without distortion, and whatever sticks out at the sides is clipped.
  photo->setContentMode(ui::ContentMode::ScaleAspectFill);
  photo->setClipsToBounds(true);
  content->addSubview(photo);
  cell->setImage(photo);

  auto texts = std::make_shared<ui::View>(content->bounds());
  texts->setHidden(true);
  content->addSubview(texts);
  const auto white = ui::Color::white(1);
  // Adds a label to the hidden parent and returns it, so that it can go straight into the cell's
  // setter.
  auto add = [&](std::shared_ptr<ui::Label> label) {
    texts->addSubview(label);
    return label;
  };
  cell->setTitleLabel(add(layoutLabel(ui::Font::boldSystem(22), white, 2)));
  cell->setAbstractLabel(add(layoutLabel(ui::Font::system(13), white, 5)));
  cell->setRecommendationLabel(add(layoutLabel(ui::Font::italicSystem(16), white, 4)));
  cell->setPositionLabel(add(layoutLabel(ui::Font::system(11), white, 1)));
  auto pin = std::make_shared<ui::Button>();
  texts->addSubview(pin);
  cell->setPinButton(pin);
  std::shared_ptr<ui::Label> category, subCategory, secondary, secondarySub;
  const LayoutMetrics m = layoutMetrics();
  auto block = layoutCategoryBlock(m, category, subCategory);
  texts->addSubview(block);
  cell->setCategoryView(block);
  cell->setCategoryLabel(category);
  cell->setSubCategoryLabel(subCategory);
  auto secondBlock = layoutCategoryBlock(m, secondary, secondarySub);
  texts->addSubview(secondBlock);
  cell->setSecondaryCategoryView(secondBlock);
  cell->setSecondaryCategoryLabel(secondary);
  cell->setSecondarySubCategoryLabel(secondarySub);
  return cell;
}

// Views added later lie on top: the pager's place first, then the overlay, the corner buttons and
// the page buttons. The container gets its outlets as a side effect.
std::shared_ptr<ui::View> ORVDiscoveryModeLayouts::containerView(
    ORVDiscoveryModeContainerViewController& owner) {
  using Container = ORVDiscoveryModeContainerViewController;
  const LayoutMetrics m = layoutMetrics();
  const ui::Rect screen = ui::Screen::mainScreen().bounds();
  const double w = screen.width;
  const double h = screen.height;
  auto root = std::make_shared<ui::View>(ui::Rect(0, 0, w, h));
  root->setBackgroundColor(ui::Color::black());
  root->setAutoresizingMask(kLayoutFlexibleSize);

  Container::Outlets o;
  o.collectionContainer = std::make_shared<ui::View>(ui::Rect(0, 0, w, h));
  o.collectionContainer->setAutoresizingMask(kLayoutFlexibleSize);
  o.collectionContainer->setBackgroundColor(ui::Color::black());
  root->addSubview(o.collectionContainer);

  auto panel =
      std::make_shared<DiscoveryDetailPanel>(ui::Rect(0, h - m.panelHeight, w, m.panelHeight), m);
  // The flexible top margin keeps the panel at the bottom edge when the height changes, and its
  // width follows the screen.
  panel->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleTopMargin);
  panel->setBackgroundColor(std::nullopt);
  panel->setOpaque(false);
  panel->shade = std::make_shared<ui::ImageView>(panel->bounds());
  panel->shade->setImage(ui::imageNamed("Discovery_Shade"));
  panel->shade->setContentMode(ui::ContentMode::ScaleToFill);
  panel->shade->setUserInteractionEnabled(false);
  panel->addSubview(panel->shade);
  o.detailView = panel;

  const auto white = ui::Color::white(1);
  o.titleLabel = layoutLabel(ui::Font::boldSystem(m.titleFont), white, 2);
  // A name longer than two lines ends in an ellipsis.
  o.titleLabel->setLineBreakMode(ui::LineBreakMode::TruncateTail);
  o.recommendationLabel = layoutLabel(ui::Font::italicSystem(m.quoteFont), white, 4);
  o.abstractLabel = layoutLabel(ui::Font::system(m.abstractFont), ui::Color::white(0.92), 5);
  o.positionLabel = layoutLabel(ui::Font::boldSystem(m.smallFont), ui::Color::white(0.8), 1);
  o.titleLabel->setAccessibilityIdentifier("discoveryMode.title");
  o.positionLabel->setAccessibilityIdentifier("discoveryMode.position");
  o.categoryView = layoutCategoryBlock(m, o.categoryLabel, o.subCategoryLabel);
  o.secondaryCategoryView =
      layoutCategoryBlock(m, o.secondaryCategoryLabel, o.secondarySubCategoryLabel);
  o.pinButton = layoutButton(owner, &Container::pinIt, "pinIt:");
  o.pinLabel = layoutLabel(ui::Font::system(m.smallFont), white, 1);
  // With interaction off, a touch on a text lands on the panel itself, which hitTestWithEvent then
  // passes to the page below.
  for (const auto& label :
       {o.titleLabel, o.recommendationLabel, o.abstractLabel, o.positionLabel, o.pinLabel}) {
    label->setUserInteractionEnabled(false);
  }
  o.categoryView->setUserInteractionEnabled(false);
  o.secondaryCategoryView->setUserInteractionEnabled(false);
  o.pinLabel->setTextAlignment(ui::TextAlignment::Center);
  // The list names its element type because labels, buttons and plain views have no common type to
  // deduce.
  for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{
           o.titleLabel, o.recommendationLabel, o.abstractLabel, o.positionLabel, o.categoryView,
           o.secondaryCategoryView, o.pinButton, o.pinLabel}) {
    panel->addSubview(v);
  }
  root->addSubview(panel);

  // The corner buttons at the top: Done at the right, Back and Show on Map
  // at the left. A phone's tabs lie flush with the screen's edges; a
  // tablet's keep the margin of its other screens from them.
  const double top = ui::isPad() ? 20 : 12;
  const double side = ui::isPad() ? 20 : 0;
  o.doneButton = layoutButton(owner, &Container::done, "done:");
  o.doneButton->setFrame({w - side - m.cornerWidth, top, m.cornerWidth, m.cornerHeight});
  // The flexible left margin keeps Done at the right edge when the width changes.
  o.doneButton->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin);
  o.doneButton->setAccessibilityIdentifier("discoveryMode.done");
  o.backButton = layoutButton(owner, &Container::back, "back:");
  o.backButton->setFrame({side, top, m.cornerWidth, m.cornerHeight});
  o.backButton->setBackgroundImageForState(ui::imageNamed("Show_On_Map_Corner"),
                                           ui::kControlStateNormal);
  o.backButton->setBackgroundImageCapInsets({0, 0, 0, 7});
  o.backButton->setAccessibilityIdentifier("discoveryMode.back");
  // A tablet presents the screen on its own: there is nothing to go back to.
  o.backButton->setHidden(ui::isPad());
  o.showOnMapButton = std::make_shared<ui::Button>();
  // Back is hidden on a tablet, so Show on Map takes its row. On a phone it goes below Back, at 12
  // + 34 + 8 = 54.
  const double showTop = ui::isPad() ? top : top + m.cornerHeight + 8;
  o.showOnMapButton->setFrame({side, showTop, std::round(m.cornerWidth * 1.6), m.cornerHeight});
  o.showOnMapButton->setAccessibilityIdentifier("discoveryMode.showOnMap");
  for (const auto& button : {o.doneButton, o.backButton, o.showOnMapButton}) {
    button->setTitleColorForState(white, ui::kControlStateNormal);
    // Dimmed, yet it reads on the dark tab over any photo (at least 4.5:1).
    button->setTitleColorForState(ui::Color::white(0.8), ui::kControlStateDisabled);
    button->titleLabel()->setFont(ui::Font::boldSystem(m.smallFont + 3));
    root->addSubview(button);
  }

  // The page buttons halfway down the sides.
  const double middle = (h - m.pageButton) / 2;
  o.pagePreviousButton = layoutButton(owner, &Container::gotoPreviousPage, "gotoPreviousPage:");
  o.pagePreviousButton->setFrame({8, middle, m.pageButton, m.pageButton});
  o.pagePreviousButton->setImageForState(ui::imageNamed("Discovery_Previous"),
                                         ui::kControlStateNormal);
  // Equal flexible margins above and below keep the button halfway down after a change of height.
  // On a screen 568 high it starts at (568 - 44) / 2 = 262.
  o.pagePreviousButton->setAutoresizingMask(ui::kAutoresizingFlexibleTopMargin |
                                            ui::kAutoresizingFlexibleBottomMargin);
  o.pageNextButton = layoutButton(owner, &Container::gotoNextPage, "gotoNextPage:");
  o.pageNextButton->setFrame({w - 8 - m.pageButton, middle, m.pageButton, m.pageButton});
  o.pageNextButton->setImageForState(ui::imageNamed("Discovery_Next"), ui::kControlStateNormal);
  o.pageNextButton->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin |
                                        ui::kAutoresizingFlexibleTopMargin |
                                        ui::kAutoresizingFlexibleBottomMargin);
  root->addSubview(o.pagePreviousButton);
  root->addSubview(o.pageNextButton);

  owner.setOutlets(std::move(o));
  // The link is weak because the container already owns the panel through its outlets and its
  // view.
  panel->owner = owner.self<Container>();
  return root;
}
