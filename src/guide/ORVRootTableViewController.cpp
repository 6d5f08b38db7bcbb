#include "guide/ORVRootTableViewController.h"

#include "guide/ORVGuideStructure.h"
#include "places/ORVGenericMapObject.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "searchindex/ui/QXUILabel.h"

namespace {

constexpr const char* kPlaceCell = "ORVPlaceCell";

// A place's row: the name (plain, or with highlighted matches) and below it
// the category and district in grey.
class PlaceCell : public ui::TableViewCell {
 public:
  PlaceCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kPlaceCell) {
    title_->setFont(ui::Font::system(17));
    highlightedTitle_->setFont(ui::Font::system(17));
    highlightedTitle_->setHighlightedTextFont(ui::Font::boldSystem(17));
    detail_->setFont(ui::Font::system(13));
    detail_->setTextColor(ui::Color::white(0.45));
    contentView()->addSubview(title_);
    contentView()->addSubview(highlightedTitle_);
    contentView()->addSubview(detail_);
  }

  void show(const std::string& title, const std::string& detail, bool highlighted) {
    title_->setHidden(highlighted);
    highlightedTitle_->setHidden(!highlighted);
    (highlighted ? highlightedTitle_ : title_)->setText(title);
    detail_->setText(detail);
    setNeedsLayout();
  }

  void layoutSubviews() override {
    ui::TableViewCell::layoutSubviews();
    const ui::Rect b = contentView()->bounds();
    const double width = std::max(0.0, b.width - 30);
    const double titleY = detail_->text().empty() ? (b.height - 22) / 2 : 6;
    title_->setFrame(ui::Rect(15, titleY, width, 22));
    highlightedTitle_->setFrame(ui::Rect(15, titleY, width, 22));
    detail_->setFrame(ui::Rect(15, 29, width, 17));
  }

 private:
  std::shared_ptr<ui::Label> title_ = std::make_shared<ui::Label>();
  std::shared_ptr<QXUILabel> highlightedTitle_ = std::make_shared<QXUILabel>();
  std::shared_ptr<ui::Label> detail_ = std::make_shared<ui::Label>();
};

}  // namespace

ORVRootTableViewController::ORVRootTableViewController() = default;

ORVRootTableViewController::~ORVRootTableViewController() = default;

int ORVRootTableViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
  return section == 0 ? static_cast<int>(orvTableDataSet_.size()) : 0;
}

std::shared_ptr<ui::TableViewCell> ORVRootTableViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  auto cell =
      std::dynamic_pointer_cast<PlaceCell>(tableView.dequeueReusableCellWithIdentifier(kPlaceCell));
  if (!cell) cell = std::make_shared<PlaceCell>();
  const auto row = static_cast<std::size_t>(indexPath.row);
  if (row >= orvTableDataSet_.size()) return cell;
  if (const auto* place = std::get_if<std::shared_ptr<ORVGenericMapObject>>(&orvTableDataSet_[row]);
      place && *place) {
    std::string detail = (*place)->mapObjectTypeNameLocalized().value_or("");
    if (const auto& district = (*place)->locationDescription(); district && !district->empty()) {
      detail += detail.empty() ? *district : " · " + *district;
    }
    cell->show((*place)->nameLocalized().value_or(""), detail, showsHighlightedText());
  } else if (const auto* node =
                 std::get_if<std::shared_ptr<ORVGuideStructure>>(&orvTableDataSet_[row]);
             node && *node) {
    cell->show((*node)->name(), "", false);
  }
  return cell;
}

std::optional<double> ORVRootTableViewController::tableViewHeightForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath&) {
  return kRowHeight;
}
