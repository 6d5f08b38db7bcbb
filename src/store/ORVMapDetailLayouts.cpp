/*
 * Builds the views of the map detail screen in code and registers the builder under that screen's
 * nib name. The builder creates a grouped table with a header, a row holding a switch, and a
 * separate header label, sized from the main screen's bounds at the time it runs. It gives the
 * views to the owner through an Outlets value and returns the top-level objects to its caller.
 * Registration also covers the user list and profile layouts, which can be reached from this
 * screen.
 */
#include "store/ORVMapDetailLayouts.h"

#include <memory>
#include <vector>

#include "accounts/screens/ORVProfileLayouts.h"
#include "accounts/screens/ORVUserListLayouts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "store/ORVMapDetailTableViewController.h"

namespace {

using DetailLayoutObjects = std::vector<std::shared_ptr<ui::Object>>;

// Leaves equal margins around the icon: 18 above, 60 for the icon, 18 below.
constexpr double kDetailHeaderHeight = 96;
constexpr double kDetailIconSide = 60;
// The icon ends at 15 + 60 = 75, so text starting here keeps a gap of 15. A larger icon needs this
// value moved too.
constexpr double kDetailTextX = 90;

std::shared_ptr<ui::Label> detailLayoutLabel(const ui::Rect& frame, const ui::Font& font,
                                             const ui::Color& color) {
  auto label = std::make_shared<ui::Label>();
  label->setFrame(frame);
  label->setFont(font);
  label->setTextColor(color);
  label->setBackgroundColor(ui::Color::clear());
  label->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  return label;
}

DetailLayoutObjects mapDetailLayout(ui::Object* owner) {
  const ui::Rect bounds = ui::Screen::mainScreen().bounds();
  const double width = bounds.width;
  auto table = std::make_shared<ui::TableView>(bounds, ui::TableViewStyle::Grouped);
  table->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);

  ORVMapDetailTableViewController::Outlets o;
  auto header = std::make_shared<ui::View>(ui::Rect(0, 0, width, kDetailHeaderHeight));
  header->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  o.mapIconImageView =
      std::make_shared<ui::ImageView>(ui::Rect(15, 18, kDetailIconSide, kDetailIconSide));
  o.mapIconImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
  // The 15 is the right margin; a 320-wide screen gives 320 - 90 - 15 = 215.
  const double textWidth = width - kDetailTextX - 15;
  o.mapTitleLabel = detailLayoutLabel({kDetailTextX, 16, textWidth, 24}, ui::Font::boldSystem(20),
                                      ui::Color::black());
  o.mapTitleLabel->setAdjustsFontSizeToFitWidth(true);
  o.mapSubtitleLabel = detailLayoutLabel({kDetailTextX, 42, textWidth, 20}, ui::Font::system(15),
                                         ui::Color::white(0.3));
  o.wikiPlusCountHeader = detailLayoutLabel({kDetailTextX, 64, textWidth, 18}, ui::Font::system(13),
                                            ui::Color::white(0.5));
  for (const auto& view : std::vector<std::shared_ptr<ui::View>>{
           o.mapIconImageView, o.mapTitleLabel, o.mapSubtitleLabel, o.wikiPlusCountHeader}) {
    header->addSubview(view);
  }
  table->setTableHeaderView(header);

  o.wikipediaSwitchCell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
  o.wikipediaSwitchCell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  o.downloadWikipedia = std::make_shared<ui::Switch>();
  const ui::Size switchSize = o.downloadWikipedia->sizeThatFits({});
  // Row width assumed for the frames below, 10 less on each side than the screen. At width 320 it
  // is 300: the switch ends at 290 and the label stops 5 before the switch starts.
  const double cellWidth = width - 20;
  o.downloadWikipedia->setFrame(
      {cellWidth - 10 - switchSize.width,
       (ORVMapDetailTableViewController::kRowHeight - switchSize.height) / 2, switchSize.width,
       switchSize.height});
  // Holds the switch at its distance from the right edge when the content view is resized; the
  // label's flexible width takes up the change.
  o.downloadWikipedia->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin);
  o.wikiGuideCellTextLabel = detailLayoutLabel({15, 11, cellWidth - 30 - switchSize.width, 22},
                                               ui::Font::system(17), ui::Color::black());
  o.wikipediaSwitchCell->contentView()->addSubview(o.wikiGuideCellTextLabel);
  o.wikipediaSwitchCell->contentView()->addSubview(o.downloadWikipedia);

  o.mapDownloadHeaderLabel =
      detailLayoutLabel({0, 0, width, 30}, ui::Font::system(14), ui::Color::white(0.5));
  o.mapDownloadHeaderLabel->setTextAlignment(ui::TextAlignment::Center);

  // Filled before the outlets are moved below, since the move leaves the pointers in o null.
  DetailLayoutObjects objects{table, o.wikipediaSwitchCell, o.mapDownloadHeaderLabel};
  // With any other owner, or none, the cast gives null: no outlets are set, but the objects are
  // still returned.
  if (auto* screen = dynamic_cast<ORVMapDetailTableViewController*>(owner)) {
    screen->setOutlets(std::move(o));
  }
  return objects;
}

}  // namespace

void ORVMapDetailLayouts::registerLayouts() {
  // The user rows and the profile a user row opens.
  ORVUserListLayouts::registerLayoutsOnce();
  ORVProfileLayouts::registerLayoutsOnce();
  ui::Nib::registerNib(ORVMapDetailTableViewController::kNibName, &mapDetailLayout);
}

// Tests only this screen's nib name; when that is present, the user list and profile registrations
// are skipped as well.
void ORVMapDetailLayouts::registerLayoutsOnce() {
  if (!ui::Nib::exists(ORVMapDetailTableViewController::kNibName)) registerLayouts();
}
