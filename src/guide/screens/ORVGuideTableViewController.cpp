/*
 * Adds two partner rows and a second, paged list of top places to the guide list screen. Hotels
 * come from the first row of the inherited data set, while the top places come from their own
 * node, whose loaded places are copied into a row set of their own. Place cells, taps and paging
 * go through the base class, which tells the two lists apart by section number. After a page
 * loads, the copy has to be renewed here, because the base class adds new rows only for section 0.
 */
#include "guide/screens/ORVGuideTableViewController.h"

#include <nlohmann/json.hpp>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ORVGuideServices.h"
#include "guide/ORVGuideStructureTopPlaceForScores.h"
#include "guide/screens/ORVGuideScreenFactory.h"
#include "guide/screens/ORVGuideScreenTableViewCell.h"
#include "places/ORVMapObjectFactoryReturnObject.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/TableView.h"
#include "shell/ORVAppType.h"
#include "shell/ORVLocalization.h"

namespace {

constexpr int kHotelsSection = 0;
constexpr int kToursSection = 1;
// Must stay 2: the base class's openMapObjectDetailScreen() reads the second list for this section
// number and ignores others except 0.
constexpr int kTopPlacesSection = 2;

}  // namespace

ORVGuideTableViewController::ORVGuideTableViewController(std::shared_ptr<ORVGuideStructure> node,
                                                         std::shared_ptr<ORVMap> map)
    : ORVMapsPOITableViewController(std::move(node), std::move(map)) {
  // Before any cell is asked for, since the partner rows are loaded by this layout's name.
  ORVGuideScreenTableViewCell::registerLayout();
  auto top = std::make_shared<ORVGuideStructureTopPlaceForScores>(
      ORVLocalization::localizedString("Top Places"));
  top->setDatabase_id(kTopPlacesId);
  top->setGuideStructureImageID(kTopPlacesId);
  // The map is set before the first read below, so that the first page is loaded for it.
  top->setGuideStructureMap(guideStructureMap());
  setGuideStructureTopPlaces(top);
  // Reading the list loads its first page.
  readTopPlaces();
}

ORVGuideTableViewController::~ORVGuideTableViewController() {
  // Only the second list's places are let go here; the base destructor does the same for the main
  // node.
  if (const auto& top = guideStructureTopPlaces()) top->releaseCaches();
}

void ORVGuideTableViewController::readTopPlaces() {
  const auto& top = guideStructureTopPlaces();
  // No node or no result gives an empty row set, so section 2 then has no rows.
  const auto result = top ? top->mapObjectFactoryObj() : nullptr;
  setTopPlacesTableDataSet(result ? rowsOf(result->mapObjects()) : std::vector<ORVTableRow>{});
}

void ORVGuideTableViewController::viewDidLoad() {
  ORVMapsPOITableViewController::viewDidLoad();
  setTitle(ORVLocalization::localizedString("Top Places"));
  if (!ORVAppType::isGuideApp()) {
    // The table starts 25 points higher. It lies below the navigation bar
    // instead of under it, so that the bar's own inset does not replace this.
    setEdgesForExtendedLayout(ui::kRectEdgeNone);
    setAutomaticallyAdjustsScrollViewInsets(false);
    if (const auto& table = tableView()) {
      table->setContentInset({-25, 0, 0, 0});
      // A top inset of -25 puts the resting scroll position at +25, so the offset is set to match
      // and the table does not open scrolled away from its top.
      table->setContentOffset({0, 25});
    }
  }
  // The event carries the active map, which need not be the map this screen was built with.
  // Without an active map or a tracker nothing is sent.
  const auto active = ORVMapDatabasePool::sharedInstance()->activeMap();
  const auto track = ORVGuideServices::current().trackEventAtLocation;
  if (active && track) {
    track("on_screen: guide screen", active->centerLocation(),
          {{"Orvane mapID", active->mapId()}, {"Orvane screen type", kScreenName}});
  }
}

void ORVGuideTableViewController::viewWillAppear(bool animated) {
  ORVMapsPOITableViewController::viewWillAppear(animated);
  if (const auto& table = tableView()) {
    // Coming back from a pushed screen fades out the row that opened it.
    if (const auto selected = table->indexPathForSelectedRow()) {
      table->deselectRowAtIndexPathAnimated(*selected, true);
    }
  }
}

std::shared_ptr<ORVGuideStructure> ORVGuideTableViewController::hotelsNode() const {
  // Looks at the first row only. An empty set, a place in that row or another category gives null,
  // and then the hotels row has neither a cell nor an action.
  if (orvTableDataSet().empty()) return nullptr;
  const auto* node = std::get_if<std::shared_ptr<ORVGuideStructure>>(&orvTableDataSet().front());
  return node && *node && (*node)->database_id() == kHotelsId ? *node : nullptr;
}

int ORVGuideTableViewController::numberOfSectionsInTableView(ui::TableView&) {
  // All three sections or none: a partner section without content keeps its number and reports 0
  // rows, so the top places stay section 2.
  return showTopPlacesInSection() && ORVMapDatabasePool::sharedInstance()->activeMap() ? 3 : 0;
}

int ORVGuideTableViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
  switch (section) {
    case kHotelsSection:
      // A map without a hotels category has no hotels row.
      return hotelsNode() ? 1 : 0;
    case kToursSection:
      // Without a tours partner the row would open nothing.
      return ORVGuideScreenFactory::current()->hasToursPartner() ? 1 : 0;
    case kTopPlacesSection:
      return static_cast<int>(topPlacesTableDataSet().size());
    default:
      return 0;
  }
}

std::shared_ptr<ui::TableViewCell> ORVGuideTableViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  if (indexPath.section == kTopPlacesSection) {
    // The base makes the place cell; only the arrow is added, and a null cell is passed on as it
    // is.
    auto cell = ORVMapsPOITableViewController::tableViewCellForRowAtIndexPath(tableView, indexPath);
    if (cell) cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    return cell;
  }
  auto cell = ui::Nib::loadFirst<ORVGuideScreenTableViewCell>(
      ORVGuideScreenTableViewCell::kLayoutName, nullptr);
  // A cell made directly has no icon view, as only the layout's builder adds one; hence the check
  // before the image is set.
  if (!cell) cell = std::make_shared<ORVGuideScreenTableViewCell>();
  const bool hotels = indexPath.section == kHotelsSection;
  if (cell->iconImageView()) {
    cell->iconImageView()->setImage(ui::imageNamed(hotels ? "booking_cell_icon" : "gyg_cell_icon"));
  }
  cell->textLabel()->setText(
      ORVLocalization::localizedString(hotels ? "Hotels" : "Tours & Activities"));
  std::string detail;
  if (hotels) {
    // The detail lists the hotel subcategories; without a node or names it stays empty.
    if (const auto node = hotelsNode())
      detail = node->subCategoryNamesCombinedString().value_or("");
  } else {
    detail = ORVLocalization::localizedString("Skip the Line, Attractions, Excursions");
  }
  cell->detailTextLabel()->setText(detail);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
  cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
  cell->detailTextLabel()->setTextColor(ui::Color::white(0.5));
  return cell;
}

std::optional<double> ORVGuideTableViewController::tableViewHeightForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  if (indexPath.section == kTopPlacesSection) {
    return ORVMapsPOITableViewController::tableViewHeightForRowAtIndexPath(tableView, indexPath);
  }
  return kPartnerRowHeight;
}

std::optional<double> ORVGuideTableViewController::tableViewHeightForHeaderInSection(ui::TableView&,
                                                                                     int section) {
  if (section == kHotelsSection) return ORVAppType::isGuideApp() ? 10 : 1;
  if (section == kToursSection || section == kTopPlacesSection) return 10;
  return 1;
}

std::optional<double> ORVGuideTableViewController::tableViewHeightForFooterInSection(ui::TableView&,
                                                                                     int) {
  return 1;
}

void ORVGuideTableViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                                                   const ui::IndexPath& indexPath) {
  switch (indexPath.section) {
    case kHotelsSection:
      // The hotels node is row 0 of the main data set, so the base handles this tap as one on its
      // own first row.
      if (hotelsNode())
        ORVMapsPOITableViewController::tableViewDidSelectRowAtIndexPath(tableView, {0, 0});
      break;
    case kToursSection: {
      // The partner's page opens without a network check.
      if (const auto web = ORVGuideServices::current().trackWebEvent) {
        web("mapobject", "tap_getyourguide_bookbutton", "POI_category_Entertainment", -1);
      }
      openToursPartnerOrSayWhy();
      // The partner's page is no pushed screen here, so the row is deselected at once instead of
      // on return.
      tableView.deselectRowAtIndexPathAnimated(indexPath, true);
      break;
    }
    case kTopPlacesSection:
      openMapObjectDetailScreen(indexPath);
      break;
    default:
      break;
  }
}

void ORVGuideTableViewController::tableViewWillDisplayCellForRowAtIndexPath(
    ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) {
  // Section 0 rows are no places: paging is the second list's, in section 2.
  if (indexPath.section != kTopPlacesSection) return;
  ORVMapsPOITableViewController::tableViewWillDisplayCellForRowAtIndexPath(tableView, cell,
                                                                           indexPath);
  // The base may just have loaded a page into the second list's node. It posts the table's reload
  // for later, so the rows are renewed here before the table counts them again.
  readTopPlaces();
}
