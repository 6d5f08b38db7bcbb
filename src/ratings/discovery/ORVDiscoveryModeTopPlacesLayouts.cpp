/*
 * Builds the view trees of the Top Places header and place row in code and hands them out through
 * ui::Nib under four names. Each builder makes new views and sizes them from the main screen's
 * width; later changes of width are left to autoresizing masks, except in the message views, which
 * place their contents themselves. The header's views go to the owner as one set of outlets, the
 * row's views to the cell's setters. Phone and tablet share each builder and differ by a flag,
 * which enlarges the header's fonts and widens the row's left margin.
 */
#include "ratings/discovery/ORVDiscoveryModeTopPlacesLayouts.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "ratings/discovery/ORVDiscoveryModeTopPlacesBannerCell.h"
#include "ratings/discovery/ORVDiscoveryModeTopPlacesMapObjectCell.h"
#include "ratings/discovery/ORVDiscoveryModeTopPlacesTableViewController.h"

namespace {

using Objects = std::vector<std::shared_ptr<ui::Object>>;
using TopPlacesScreen = ORVDiscoveryModeTopPlacesTableViewController;

constexpr unsigned kTopPlacesFlexibleSize =
    ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight;
// With all four margins flexible and the size fixed, a view that starts in the middle of its
// parent stays there.
constexpr unsigned kTopPlacesCentred =
    ui::kAutoresizingFlexibleLeftMargin | ui::kAutoresizingFlexibleRightMargin |
    ui::kAutoresizingFlexibleTopMargin | ui::kAutoresizingFlexibleBottomMargin;

// Makes a label without a background colour, so that the photo or the row shows behind the text.
std::shared_ptr<ui::Label> topPlacesLabel(const ui::Rect& frame, const ui::Font& font,
                                          const ui::Color& colour) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setFont(font);
  label->setTextColor(colour);
  label->setBackgroundColor(std::nullopt);
  return label;
}

// Two centred lines over the photo's place: the offline view (with its
// cloud above) and the view for a map without photos. It places them from
// its own size at each layout: a tablet's popover may size it to nothing
// on the way to its width, which autoresizing could not undo.
class TopPlacesMessageView : public ui::View {
 public:
  using ui::View::View;

  // Null until topPlacesMessageView assigns them, and `picture` stays null in the view without a
  // cloud, so layoutSubviews tests each one.
  std::shared_ptr<ui::ImageView> picture;
  std::shared_ptr<ui::Label> first;
  std::shared_ptr<ui::Label> second;

  void layoutSubviews() override {
    ui::View::layoutSubviews();
    constexpr double side = 24;
    // Centred in the part of the header below the navigation bar.
    constexpr double bar = 64;
    const ui::Rect b = bounds();
    // The text block is 72 high (26 + a gap of 2 + 44), and the cloud adds 66 above it (56 + a gap
    // of 10). In a view 264 high without a cloud, y is 64 + (264 - 64 - 72) / 2 = 128. With the
    // cloud it is 64 + 31 + 66 = 161, and the cloud starts at 95, leaving 31 free both below the
    // bar and at the bottom.
    const double cloud = picture ? 66 : 0;
    const double y = bar + (b.height - bar - cloud - 72) / 2 + cloud;
    // A view narrower than 48 would give a negative width; the labels get 0 instead and recover at
    // the next layout with room.
    const double width = std::max(0.0, b.width - 2 * side);
    if (picture) picture->setFrame({(b.width - 72) / 2, y - 66, 72, 56});
    if (first) first->setFrame({side, y, width, 26});
    if (second) second->setFrame({side, y + 28, width, 44});
  }
};

// Builds one message view, hidden at first, and returns its parts through the pointers. `image`
// may be null and is written only with a cloud; `primary` and `secondary` are written
// unconditionally and must be valid.
std::shared_ptr<ui::View> topPlacesMessageView(double width, double height, bool cloud,
                                               std::shared_ptr<ui::ImageView>* image,
                                               std::shared_ptr<ui::Label>* primary,
                                               std::shared_ptr<ui::Label>* secondary,
                                               double fontScale) {
  auto container = std::make_shared<TopPlacesMessageView>(ui::Rect(0, 0, width, height));
  container->setAutoresizingMask(kTopPlacesFlexibleSize);
  container->setBackgroundColor(std::nullopt);
  if (cloud) {
    auto picture = std::make_shared<ui::ImageView>(ui::imageNamed("DiscoveryOffline_Cloud"));
    container->addSubview(picture);
    container->picture = picture;
    if (image) *image = picture;
  }
  auto first = topPlacesLabel({}, ui::Font::boldSystem(19 * fontScale), ui::Color::white(1));
  auto second = topPlacesLabel({}, ui::Font::system(15 * fontScale), ui::Color::white(0.92));
  for (const auto& label : {first, second}) {
    label->setTextAlignment(ui::TextAlignment::Center);
    // Black at half opacity, to set the white text off from what lies behind.
    label->setShadowColor(ui::Color::white(0, 0.5));
    container->addSubview(label);
  }
  // The longest first line ("No photos available for this map yet") fits a
  // phone's width only a little smaller.
  first->setAdjustsFontSizeToFitWidth(true);
  // At the phone's 19 points, the text may shrink to 13.3.
  first->setMinimumScaleFactor(0.7);
  second->setNumberOfLines(2);
  container->first = first;
  container->second = second;
  // The labels were made with empty frames and get their places from layoutSubviews, so this has
  // to come after the members are assigned; before that, the pass would skip them.
  container->layoutIfNeeded();
  *primary = first;
  *secondary = second;
  container->setHidden(true);
  return container;
}

// The header: the photo filling it, the messages shown instead of a photo,
// the discovery banner along its bottom, a button over all of it and the
// loading indicator in its middle. The photo's view is anchored to the
// header's bottom so that it grows upwards while the table is pulled down.
Objects topPlacesHeader(ui::Object* owner, bool tablet) {
  // An owner of another type gives null here: the header is still built and returned, but nobody
  // receives its outlets.
  auto* screen = dynamic_cast<TopPlacesScreen*>(owner);
  const double width = ui::Screen::mainScreen().bounds().width;
  const double height = TopPlacesScreen::kHeaderHeight;
  const double fontScale = tablet ? 1.15 : 1;
  TopPlacesScreen::HeaderOutlets o;
  o.tableHeaderView = std::make_shared<ui::View>(ui::Rect(0, 0, width, height));
  o.tableHeaderView->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  // While the table is pulled down, the content view reaches above the header's bounds, so the
  // header must not clip it. The content view clips instead, because an aspect-fill photo can be
  // larger than its frame.
  o.tableHeaderView->setClipsToBounds(false);
  o.headerContentView = std::make_shared<ui::View>(ui::Rect(0, 0, width, height));
  o.headerContentView->setAutoresizingMask(ui::kAutoresizingFlexibleWidth |
                                           ui::kAutoresizingFlexibleTopMargin);
  o.headerContentView->setBackgroundColor(ui::Color::rgb255(62, 58, 57));
  o.headerContentView->setClipsToBounds(true);
  o.tableHeaderView->addSubview(o.headerContentView);

  // From here on the order of adding is the stacking order: photo, messages, banner, button,
  // loading indicator. The button has to follow the first three to lie over them and take their
  // taps.
  o.discoverBackgroundImage = std::make_shared<ui::ImageView>(ui::Rect(0, 0, width, height));
  o.discoverBackgroundImage->setAutoresizingMask(kTopPlacesFlexibleSize);
  o.discoverBackgroundImage->setContentMode(ui::ContentMode::ScaleAspectFill);
  o.discoverBackgroundImage->setClipsToBounds(true);
  o.discoverBackgroundImage->setAccessibilityIdentifier("discovery.headerPhoto");
  o.headerContentView->addSubview(o.discoverBackgroundImage);

  o.noConnectionContainerView =
      topPlacesMessageView(width, height, true, &o.noConnectionImageView,
                           &o.noConnectionPrimaryLabel, &o.noConnectionSecondaryLabel, fontScale);
  o.headerContentView->addSubview(o.noConnectionContainerView);
  o.noPhotoContainerView = topPlacesMessageView(
      width, height, false, nullptr, &o.noPhotoPrimaryLabel, &o.noPhotoSecondaryLabel, fontScale);
  o.headerContentView->addSubview(o.noPhotoContainerView);

  constexpr double banner = ORVDiscoveryModeTopPlacesLayouts::kBannerHeight;
  o.discoveryBanner = std::make_shared<ORVDiscoveryModeTopPlacesBannerCell>();
  // Starts at the header's bottom edge less its own height; the flexible top margin keeps it there
  // when the content view grows.
  o.discoveryBanner->setFrame({0, height - banner, width, banner});
  o.discoveryBanner->setAutoresizingMask(ui::kAutoresizingFlexibleWidth |
                                         ui::kAutoresizingFlexibleTopMargin);
  o.discoveryBanner->setBackgroundColor(ui::Color::white(0, 0.45));
  o.discoveryBanner->contentView()->setBackgroundColor(std::nullopt);
  o.discoveryBanner->setUserInteractionEnabled(false);
  // The y values of both labels are only a start: the banner cell sets them anew at each layout,
  // from the labels' heights and whether the subtitle has text.
  o.discoverLabel = topPlacesLabel({16, 6, width - 32, 26}, ui::Font::boldSystem(20 * fontScale),
                                   ui::Color::white(1));
  o.discoverLabel->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  o.discoverLabel->setAdjustsFontSizeToFitWidth(true);
  o.discoverLabel->setMinimumScaleFactor(0.7);
  // Gets no text here; while it stays empty, the cell hides it and centres the title. It is
  // reached through the banner's subtitleLabel(), not through an outlet of its own.
  auto subtitle = topPlacesLabel({16, 32, width - 32, 18}, ui::Font::system(13 * fontScale),
                                 ui::Color::white(0.9));
  subtitle->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  o.discoveryBanner->contentView()->addSubview(o.discoverLabel);
  o.discoveryBanner->contentView()->addSubview(subtitle);
  o.discoveryBanner->setTitleLabel(o.discoverLabel);
  o.discoveryBanner->setSubtitleLabel(subtitle);
  o.discoveryBanner->setHidden(true);
  o.headerContentView->addSubview(o.discoveryBanner);

  o.discoverButton = std::make_shared<ui::Button>(ui::Rect(0, 0, width, height));
  o.discoverButton->setAutoresizingMask(kTopPlacesFlexibleSize);
  o.discoverButton->setAccessibilityIdentifier("discovery.header");
  o.headerContentView->addSubview(o.discoverButton);

  o.imageLoadingProgressIndicator =
      std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::WhiteLarge);
  // The indicator brings its size from its style, so only its origin is computed; the mask then
  // keeps it centred.
  const ui::Size spinner = o.imageLoadingProgressIndicator->frame().size();
  o.imageLoadingProgressIndicator->setFrame(
      {(width - spinner.width) / 2, (height - spinner.height) / 2, spinner.width, spinner.height});
  o.imageLoadingProgressIndicator->setAutoresizingMask(kTopPlacesCentred);
  o.headerContentView->addSubview(o.imageLoadingProgressIndicator);

  // Copied before `o` is moved from, since the move would leave o.tableHeaderView empty and the
  // header could not be returned.
  auto root = o.tableHeaderView;
  if (screen) screen->setHeaderOutlets(std::move(o));
  return {root};
}

// A place row: the category icon at the left, three lines of text, the
// arrow above the distance at the right.
Objects topPlacesPlaceCell(bool tablet) {
  const double width = ui::Screen::mainScreen().bounds().width;
  const double height = TopPlacesScreen::kPlaceRowHeight;
  const double side = tablet ? 16 : 12;
  const double icon = 36;
  const double right = 76;
  auto cell = std::make_shared<ORVDiscoveryModeTopPlacesMapObjectCell>();
  cell->setFrame({0, 0, width, height});
  auto content = cell->contentView();
  // Autoresizing spreads changes of the parent's size, so the content view needs the row's full
  // size before the views are placed by it.
  content->setFrame({0, 0, width, height});
  auto iconView = std::make_shared<ui::ImageView>(ui::Rect(side, (height - icon) / 2, icon, icon));
  iconView->setContentMode(ui::ContentMode::ScaleAspectFit);
  // A 16-point badge over the icon's lower right corner: it starts 12 before the corner on both
  // axes and so juts out by 4. Hidden at first.
  auto overlay =
      std::make_shared<ui::ImageView>(ui::Rect(side + icon - 12, (height + icon) / 2 - 12, 16, 16));
  overlay->setHidden(true);
  // The text takes what the icon and the right column leave. On a phone 320 wide, textX is 12 + 36
  // + 12 = 60 and textWidth is 320 - 60 - 76 = 184, so the text ends at 244, where the right
  // column begins. The tablet's margin of 16 moves textX to 64.
  const double textX = side + icon + 12;
  const double textWidth = width - textX - right;
  auto title =
      topPlacesLabel({textX, 10, textWidth, 22}, ui::Font::boldSystem(16), ui::Color::white(0.1));
  auto subtitle = topPlacesLabel({textX, 33, textWidth, 18}, ui::Font::system(14),
                                 ui::Color::rgb255(133, 12, 20));
  auto location =
      topPlacesLabel({textX, 53, textWidth, 18}, ui::Font::system(13), ui::Color::white(0.5));
  // Only the three texts stretch with the row; a name too long for the width ends in an ellipsis.
  for (const auto& label : {title, subtitle, location}) {
    label->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
    label->setLineBreakMode(ui::LineBreakMode::TruncateTail);
  }
  // In the middle of the 76-point right column: 27 + 22 + 27. The flexible left margin, here and
  // on the distance, keeps the column at the right edge when the row widens.
  auto heading = std::make_shared<ui::ImageView>(ui::Rect(width - right + 27, 14, 22, 22));
  heading->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin);
  heading->setContentMode(ui::ContentMode::Center);
  auto distance = topPlacesLabel({width - right, 42, right - 8, 20}, ui::Font::system(13),
                                 ui::Color::white(0.33));
  distance->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin);
  distance->setTextAlignment(ui::TextAlignment::Center);
  // No minimum scale is set here, unlike for the header's labels.
  distance->setAdjustsFontSizeToFitWidth(true);
  for (const auto& view : std::vector<std::shared_ptr<ui::View>>{iconView, overlay, title, subtitle,
                                                                 location, heading, distance}) {
    content->addSubview(view);
  }
  // The cell knows its views only through these setters; its prepareForReuse passes over a label,
  // icon or arrow that was not set.
  cell->setTitleLabel(title);
  cell->setSubtitleLabel(subtitle);
  cell->setLocationLabel(location);
  cell->setDistanceLabel(distance);
  cell->setHeadingImage(heading);
  cell->setIconImage(iconView);
  cell->setWikiPOIOverlayImageView(overlay);
  return {cell};
}

}  // namespace

// Only stores the builders; views are made when a layout is loaded. The header's builders need the
// owner for its outlets, while the row's ignore it, because the cell itself holds its views.
void ORVDiscoveryModeTopPlacesLayouts::registerLayouts() {
  ui::Nib::registerNib(kHeaderName,
                       [](ui::Object* owner) { return topPlacesHeader(owner, false); });
  ui::Nib::registerNib(kHeaderTabletName,
                       [](ui::Object* owner) { return topPlacesHeader(owner, true); });
  ui::Nib::registerNib(kPlaceCellName, [](ui::Object*) { return topPlacesPlaceCell(false); });
  ui::Nib::registerNib(kPlaceCellTabletName, [](ui::Object*) { return topPlacesPlaceCell(true); });
}
