/*
 * Builds the shell's views in code and registers each builder as a nib under its class's layout
 * name. A builder makes a new view tree on each call and returns its root as the only object.
 * Subviews that are needed later are handed to setters of the root or, for the activity overlay,
 * of the owner passed in. Registration has to come before a layout is requested by name.
 */
#include "shell/ui/ORVShellLayouts.h"

#include <memory>
#include <vector>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "shell/ui/ORVLockedView.h"
#include "shell/ui/ORVLockedViewController.h"
#include "shell/ui/ORVTableViewCellWithLeftButtonAndDetailText.h"
#include "shell/ui/ORVTableViewCellWithLeftSidedButton.h"
#include "shell/ui/ORVTableViewCellWithTwoRightSidedButtons.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"
#include "shell/ui/ORVWebBrowserLayouts.h"

namespace {

using Objects = std::vector<std::shared_ptr<ui::Object>>;

constexpr unsigned kFlexibleSize = ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight;

std::shared_ptr<ui::Label> makeLabel(const ui::Rect& frame, const ui::Font& font,
                                     const ui::Color& color) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setFont(font);
  label->setTextColor(color);
  // With no background and not opaque, the label lets the view behind it show through.
  label->setBackgroundColor(std::nullopt);
  label->setOpaque(false);
  return label;
}

Objects lockedView(ui::Object*) {
  auto notice = std::make_shared<ORVLockedView>(ui::Rect(0, 0, 320, 240));
  notice->setBackgroundColor(ui::Color::white(0.94));
  notice->setAutoresizingMask(kFlexibleSize);
  // On the 320-point design width both labels keep 20 points on each side. The first ends at 80 +
  // 44 = 124, which leaves 10 points before the second at 134.
  auto primary = makeLabel({20, 80, 280, 44}, ui::Font::boldSystem(17), ui::Color::white(0.25));
  primary->setTextAlignment(ui::TextAlignment::Center);
  primary->setNumberOfLines(0);
  primary->setLineBreakMode(ui::LineBreakMode::WordWrap);
  auto secondary = makeLabel({20, 134, 280, 40}, ui::Font::system(15), ui::Color::white(0.45));
  secondary->setTextAlignment(ui::TextAlignment::Center);
  secondary->setNumberOfLines(0);
  secondary->setLineBreakMode(ui::LineBreakMode::WordWrap);
  notice->addSubview(primary);
  notice->addSubview(secondary);
  notice->setPrimaryLabel(primary);
  notice->setSecondaryLabel(secondary);
  return {notice};
}

Objects lockedViewController(ui::Object*) {
  // This root takes the screen's size instead of a fixed design size and has no subviews to hand
  // over.
  auto root = std::make_shared<ui::View>(ui::Screen::mainScreen().bounds());
  root->setBackgroundColor(ui::Color::white(0.94));
  root->setAutoresizingMask(kFlexibleSize);
  return {root};
}

Objects activityIndicatorView(ui::Object* owner) {
  auto box = std::make_shared<ui::View>(ui::Rect(0, 0, 140, 110));
  box->setBackgroundColor(ui::Color::black().withAlpha(0.75));
  box->setOpaque(false);
  box->setClipsToBounds(true);
  auto spinner =
      std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::WhiteLarge);
  // The spinner sits on the middle of the 140-point box. The text below it keeps 8 points at the
  // left, right and bottom: 8 + 124 + 8 = 140 and 70 + 32 + 8 = 110.
  spinner->setCenter({70, 42});
  auto text = makeLabel({8, 70, 124, 32}, ui::Font::system(13), ui::Color::white(1));
  text->setTextAlignment(ui::TextAlignment::Center);
  text->setNumberOfLines(2);
  box->addSubview(spinner);
  box->addSubview(text);
  // The box is a plain view without setters for its parts, so they go to the owner. With a null
  // owner or one of another class the cast gives null, and the box is still returned, but nobody
  // is told of the spinner and the text.
  if (auto* overlay = dynamic_cast<ORVUIActivityIndicatorView*>(owner)) {
    overlay->setActivityIndicator(spinner);
    overlay->setProgressText(text);
  }
  return {box};
}

Objects leftSidedButtonCell(ui::Object*) {
  auto cell = std::make_shared<ORVTableViewCellWithLeftSidedButton>(
      ui::TableViewCellStyle::Default, ORVTableViewCellWithLeftSidedButton::kLayoutName);
  cell->setFrame({0, 0, 320, 44});
  auto content = cell->contentView();
  // A corner radius of half the side turns the 22-point square into a circle; the offset of 11
  // centres it in the 44-point row (11 + 22 + 11).
  auto pin = std::make_shared<ui::View>(ui::Rect(11, 11, 22, 22));
  pin->layer().setCornerRadius(11);
  // The button covers the full 44 by 44 area around the pin, so the touch target is larger than
  // the visible mark.
  auto button = std::make_shared<ui::Button>(ui::Rect(0, 0, 44, 44));
  auto head = makeLabel({52, 3, 250, 15}, ui::Font::system(12), ui::Color::white(0.5));
  auto text = makeLabel({52, 17, 250, 24}, ui::Font::system(17), ui::Color::black());
  head->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  text->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  // The order sets the stacking: the button is added after the pin and therefore lies over it.
  // Adding the pin later would put it on top of the button.
  for (const auto& v : std::vector<std::shared_ptr<ui::View>>{pin, button, head, text}) {
    content->addSubview(v);
  }
  cell->setLeftSidedView(pin);
  cell->setLeftSidedButton(button);
  cell->setHeadTextLabel(head);
  cell->setTextLabel(text);
  return {cell};
}

Objects twoRightSidedButtonsCell(ui::Object*) {
  auto cell = std::make_shared<ORVTableViewCellWithTwoRightSidedButtons>(
      ui::TableViewCellStyle::Default, ORVTableViewCellWithTwoRightSidedButtons::kLayoutName);
  cell->setFrame({0, 0, 320, 44});
  auto content = cell->contentView();
  // Across the 320 points the description ends at 205, the inner button spans 216 to 260 and the
  // outer one 266 to 310, which leaves 10 points at the right edge.
  auto description = makeLabel({15, 0, 190, 44}, ui::Font::system(15), ui::Color::black());
  description->setNumberOfLines(2);
  description->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  auto inner = std::make_shared<ui::Button>(ui::Rect(216, 7, 44, 30));
  auto outer = std::make_shared<ui::Button>(ui::Rect(266, 7, 44, 30));
  // A flexible left margin keeps both buttons at the right edge while the description takes the
  // extra width. If the content grows by 55 points, the description becomes 245 wide and the inner
  // button moves to 271.
  inner->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin);
  outer->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin);
  content->addSubview(description);
  content->addSubview(inner);
  content->addSubview(outer);
  cell->setNotificationSettingDescriptionLabel(description);
  cell->setInnerRightSidedButton(inner);
  cell->setOuterRightSidedButton(outer);
  return {cell};
}

Objects leftButtonAndDetailTextCell(ui::Object*) {
  auto cell = std::make_shared<ORVTableViewCellWithLeftButtonAndDetailText>();
  cell->setFrame({0, 0, 320, 44});
  // The labels start right of the button.
  cell->setIndentationLevel(1);
  // One level of 32 points moves the labels 32 points to the right. The button ends at 4 + 36 =
  // 40, so a wider button needs a larger value here.
  cell->setIndentationWidth(32);
  cell->textLabel();
  cell->detailTextLabel();
  auto button = std::make_shared<ui::Button>(ui::Rect(4, 4, 36, 36));
  cell->contentView()->addSubview(button);
  cell->setLeftSidedButton(button);
  return {cell};
}

}  // namespace

// A new layout needs both a builder above and an entry here under the name its class uses. The
// browser's layouts are registered by the same call, so callers need only this one.
void ORVShellLayouts::registerLayouts() {
  ORVWebBrowserLayouts::registerLayouts();
  ui::Nib::registerNib(ORVLockedView::kLayoutName, lockedView);
  ui::Nib::registerNib(ORVLockedViewController::kLayoutName, lockedViewController);
  ui::Nib::registerNib(ORVUIActivityIndicatorView::kLayoutName, activityIndicatorView);
  ui::Nib::registerNib(ORVTableViewCellWithLeftSidedButton::kLayoutName, leftSidedButtonCell);
  ui::Nib::registerNib(ORVTableViewCellWithTwoRightSidedButtons::kLayoutName,
                       twoRightSidedButtonsCell);
  ui::Nib::registerNib(ORVTableViewCellWithLeftButtonAndDetailText::kLayoutName,
                       leftButtonAndDetailTextCell);
}
