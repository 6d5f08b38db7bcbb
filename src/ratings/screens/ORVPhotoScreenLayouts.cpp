/*
 * Builds the view tree of the full-screen photo viewer in code and hands it to ui::Nib under a
 * phone name and a tablet name. Each registered builder runs photoViewer with its own Metrics, so
 * both layouts share one geometry and differ only in six numbers. photoViewer stacks the scroll
 * view, the author bar and the place bar, then passes the views to the owning
 * ORVPhotoScrollViewController through its setters. Bar texts, pictures and the choice of the
 * visible button are left to that controller.
 */
#include "ratings/screens/ORVPhotoScreenLayouts.h"

#include <memory>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "ratings/screens/ORVPhotoScrollViewController.h"

namespace {

using Objects = std::vector<std::shared_ptr<ui::Object>>;

constexpr unsigned kFlexibleSize = ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight;

// Sizes of the bars: the tablet's are taller, with a larger author picture.
struct Metrics {
  // Heights, picture side and font sizes are in points. The builders fill this struct by position,
  // so the order of the fields must match the number lists in registerLayouts.
  double topHeight;
  double bottomHeight;
  double picture;
  double nameFont;
  double placeFont;
  double dateFont;
};

std::shared_ptr<ui::Label> makeLabel(const ui::Rect& frame, const ui::Font& font,
                                     const ui::Color& color) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setFont(font);
  label->setTextColor(color);
  label->setBackgroundColor(std::nullopt);
  label->setOpaque(false);
  return label;
}

using Method = void (ORVPhotoScrollViewController::*)(ui::Object*);

// Without an owner the button is still built, but a tap on it does nothing.
std::shared_ptr<ui::Button> makeButton(const ui::Rect& frame, ORVPhotoScrollViewController* owner,
                                       Method method, const char* selector) {
  auto button = std::make_shared<ui::Button>(frame);
  if (owner) {
    button->addTargetActionForControlEvents(
        ui::makeAction(owner->self<ORVPhotoScrollViewController>(), method, selector),
        ui::kControlEventTouchUpInside);
  }
  return button;
}

// An owner of another class makes the cast give null; the tree is then built and returned with no
// outlets or actions connected.
Objects photoViewer(ui::Object* ownerObject, const Metrics& m) {
  auto* owner = dynamic_cast<ORVPhotoScrollViewController*>(ownerObject);
  const ui::Rect screen = ui::Screen::mainScreen().bounds();
  const double w = screen.width;
  const double h = screen.height;
  auto root = std::make_shared<ui::View>(ui::Rect(0, 0, w, h));
  root->setBackgroundColor(ui::Color::black());
  root->setAutoresizingMask(kFlexibleSize);

  auto scroll = std::make_shared<ui::ScrollView>(ui::Rect(0, 0, w, h));
  scroll->setAutoresizingMask(kFlexibleSize);
  scroll->setShowsHorizontalScrollIndicator(false);
  scroll->setShowsVerticalScrollIndicator(false);
  auto photo = std::make_shared<ui::ImageView>(ui::Rect(0, 0, w, h));
  photo->setContentMode(ui::ContentMode::ScaleAspectFit);
  scroll->addSubview(photo);
  root->addSubview(scroll);

  // The author bar.
  auto top = std::make_shared<ui::View>(ui::Rect(0, 0, w, m.topHeight));
  // A flexible bottom margin keeps the bar at the top edge when the root changes height.
  top->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleBottomMargin);
  top->setBackgroundColor(std::nullopt);
  top->setOpaque(false);
  auto topBackground = std::make_shared<ui::ImageView>(ui::Rect(0, 0, w, m.topHeight));
  topBackground->setAutoresizingMask(kFlexibleSize);
  topBackground->setContentMode(ui::ContentMode::ScaleToFill);
  // Centres the picture vertically. On the phone (60 - 40) / 2 = 10, so the picture sits at x 12
  // and the name starts at 10 + 2 + 40 + 10 = 62.
  const double pad = (m.topHeight - m.picture) / 2;
  auto picture = std::make_shared<ui::ImageView>(ui::Rect(pad + 2, pad, m.picture, m.picture));
  picture->setContentMode(ui::ContentMode::ScaleAspectFill);
  // Clipping and a radius of half the side together turn the square picture into a circle; without
  // clipping the corners of the image would still show.
  picture->setClipsToBounds(true);
  picture->layer().setCornerRadius(m.picture / 2);
  const double nameX = pad + 2 + m.picture + 10;
  auto name = makeLabel({nameX, pad, w - nameX - 10, m.picture}, ui::Font::boldSystem(m.nameFont),
                        ui::Color::white(1));
  name->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  // The background goes in first so that the picture and name are drawn over it.
  top->addSubview(topBackground);
  top->addSubview(picture);
  top->addSubview(name);
  root->addSubview(top);

  // The place bar with the actions.
  const double bh = m.bottomHeight;
  auto bottom = std::make_shared<ui::View>(ui::Rect(0, h - bh, w, bh));
  // The flexible top margin is what holds this bar to the bottom edge when the height changes.
  bottom->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleTopMargin);
  bottom->setBackgroundColor(std::nullopt);
  bottom->setOpaque(false);
  auto bottomBackground = std::make_shared<ui::ImageView>(ui::Rect(0, 0, w, bh));
  bottomBackground->setAutoresizingMask(kFlexibleSize);
  bottomBackground->setContentMode(ui::ContentMode::ScaleToFill);
  auto pin = std::make_shared<ui::ImageView>(ui::Rect(10, (bh - 20) / 2 - 8, 14, 20));
  pin->setContentMode(ui::ContentMode::ScaleAspectFit);
  const double textX = 32;
  const double buttonW = 46;
  const double buttonH = 38;
  // The place line ends at the bar's middle and the date starts one point below it. On the phone,
  // with a height of 54 and a font of 15, the place runs from y 6 to 27 and the date starts at 28.
  // Both stop 8 points short of the button.
  auto place =
      makeLabel({textX, bh / 2 - m.placeFont - 6, w - textX - buttonW - 16, m.placeFont + 6},
                ui::Font::boldSystem(m.placeFont), ui::Color::white(1));
  place->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  auto date = makeLabel({textX, bh / 2 + 1, w - textX - buttonW - 16, m.dateFont + 5},
                        ui::Font::system(m.dateFont), ui::Color::white(0.8));
  date->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  // The three buttons share this one rectangle, so at most one may be visible at a time; the
  // controller's fillBars hides the others.
  const ui::Rect action(w - buttonW - 8, (bh - buttonH) / 2, buttonW, buttonH);
  auto like = makeButton(action, owner, &ORVPhotoScrollViewController::likePhotoButtonTapped,
                         "likePhotoButtonTapped:");
  auto remove = makeButton(action, owner, &ORVPhotoScrollViewController::deletePhotoButtonTapped,
                           "deletePhotoButtonTapped:");
  auto report = makeButton(action, owner, &ORVPhotoScrollViewController::reportPhotoButtonTapped,
                           "reportPhotoButtonTapped:");
  for (const auto& b : {like, remove, report}) {
    b->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin);
  }
  like->setAccessibilityLabel("Like");
  remove->setAccessibilityLabel("Delete");
  report->setAccessibilityLabel("Report");
  bottom->addSubview(bottomBackground);
  bottom->addSubview(pin);
  bottom->addSubview(place);
  bottom->addSubview(date);
  bottom->addSubview(like);
  bottom->addSubview(remove);
  bottom->addSubview(report);
  root->addSubview(bottom);

  // The controller's viewDidLoad works on these outlets, so they are connected here, before the
  // tree is returned.
  if (owner) {
    owner->setPhotoScrollView(scroll);
    owner->setPhotoImageView(photo);
    owner->setTopContainerView(top);
    owner->setBottomContainerView(bottom);
    owner->setUserNameLabel(name);
    owner->setPoiNameLabel(place);
    owner->setPhotoDateLabel(date);
    owner->setTopContainerBackgroundImageView(topBackground);
    owner->setBottomContainerBackgroundImageView(bottomBackground);
    owner->setUserPhotoImageView(picture);
    owner->setPinIconImageView(pin);
    owner->setReportPhotoButton(report);
    owner->setDeletePhotoButton(remove);
    owner->setLikePhotoButton(like);
  }
  return {root};
}

}  // namespace

void ORVPhotoScreenLayouts::registerLayouts() {
  ui::Nib::registerNib("ORVPhotoScrollViewController", [](ui::Object* owner) {
    return photoViewer(owner, {60, 54, 40, 16, 15, 12});
  });
  ui::Nib::registerNib("ORVPhotoScrollViewController_iPad", [](ui::Object* owner) {
    return photoViewer(owner, {76, 64, 52, 19, 18, 14});
  });
}
