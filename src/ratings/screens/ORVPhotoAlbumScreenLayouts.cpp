/*
 * Builds the views of the album list, the album grid and the photo grid in code and registers each
 * builder with ui::Nib under a layout name. A builder gets the owner and returns the top-level
 * objects. The grids take the owner as data source and delegate; the cells ignore it, add their
 * views to the content view, set the outlets and only then call awakeFromNib(). The controllers
 * refer to layouts by name, so registerLayouts() has to run before one of these screens loads its
 * view.
 */
#include "ratings/screens/ORVPhotoAlbumScreenLayouts.h"

#include <memory>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "ratings/screens/ORVPhotoAlbumCollectionViewCell.h"
#include "ratings/screens/ORVPhotoAlbumTableViewController.h"
#include "ratings/screens/ORVPhotoCollectionViewCell.h"
#include "ratings/screens/ORVPhotoCollectionViewController.h"

namespace {

using Objects = std::vector<std::shared_ptr<ui::Object>>;

// Only width and height flex, so the margins to the parent stay as built.
constexpr unsigned kFlexibleSize = ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight;

// The owner is ignored: unlike grid(), this attaches no data source or delegate to the view.
Objects albumTable(ui::Object*) {
  auto table =
      std::make_shared<ui::TableView>(ui::Screen::mainScreen().bounds(), ui::TableViewStyle::Plain);
  table->setAutoresizingMask(kFlexibleSize);
  table->setRowHeight(ORVPhotoAlbumTableViewController::kRowHeight);
  return {table};
}

// A vertically scrolling grid with the owner as data source and delegate.
Objects grid(ui::Object* owner, const ui::Size& itemSize, double spacing,
             const ui::EdgeInsets& insets) {
  auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
  layout->setItemSize(itemSize);
  layout->setMinimumInteritemSpacing(spacing);
  layout->setMinimumLineSpacing(spacing);
  layout->setSectionInset(insets);
  auto view = std::make_shared<ui::CollectionView>(ui::Screen::mainScreen().bounds(), layout);
  view->setAutoresizingMask(kFlexibleSize);
  view->setBackgroundColor(ui::Color::white(1));
  // An owner that is null or not a collection view controller leaves the grid without data source
  // and delegate. The references are weak, as the controller owns the view and a strong one back
  // would form a cycle.
  if (auto* controller = dynamic_cast<ui::CollectionViewController*>(owner)) {
    view->setDataSource(controller->weakSelf<ui::CollectionViewDataSource>());
    view->setDelegate(controller->weakSelf<ui::CollectionViewDelegate>());
  }
  return {view};
}

std::shared_ptr<ui::ImageView> borderView(const ui::Rect& frame) {
  auto border = std::make_shared<ui::ImageView>(frame);
  border->setAutoresizingMask(kFlexibleSize);
  // Hidden means not chosen: the photo grid's tap handler reads this flag to tell a first tap from
  // a second, so a new cell must start this way.
  border->setHidden(true);
  return border;
}

// The tablet's album: picture above, name and count below.
Objects albumCell(ui::Object*) {
  // The picture spans 5 to 155 in both directions, leaving 5 points on each side of the 160. Below
  // it the name takes 158 to 178 and the count 178 to 196, within the height of 200.
  constexpr double w = 160, h = 200, picture = 150;
  auto cell = std::make_shared<ORVPhotoAlbumCollectionViewCell>(ui::Rect(0, 0, w, h));
  auto content = cell->contentView();
  auto thumbnail = std::make_shared<ui::ImageView>(ui::Rect(5, 5, picture, picture));
  thumbnail->setContentMode(ui::ContentMode::ScaleAspectFit);
  auto name = std::make_shared<ui::Label>(ui::Rect(5, 158, w - 10, 20));
  name->setFont(ui::Font::boldSystem(15));
  name->setTextAlignment(ui::TextAlignment::Center);
  auto count = std::make_shared<ui::Label>(ui::Rect(5, 178, w - 10, 18));
  count->setFont(ui::Font::system(13));
  count->setTextColor(ui::Color::rgb255(142, 142, 147));
  count->setTextAlignment(ui::TextAlignment::Center);
  auto border = borderView(ui::Rect(0, 0, w, h));
  content->addSubview(thumbnail);
  content->addSubview(name);
  content->addSubview(count);
  // Added last, so that the selection frame is drawn over the picture and labels.
  content->addSubview(border);
  cell->setThumbnailImageView(thumbnail);
  cell->setNameLabel(name);
  cell->setPhotoCountLabel(count);
  cell->setBorderImageView(border);
  cell->awakeFromNib();
  return {cell};
}

// A photo filling its cell, the selection frame over it.
Objects photoCell(const ui::Size& size) {
  auto cell = std::make_shared<ORVPhotoCollectionViewCell>(ui::Rect(0, 0, size.width, size.height));
  auto content = cell->contentView();
  // Leaves 2 points free on each side for the frame: a 100 × 100 cell gets a 96 × 96 photo at (2,
  // 2).
  auto photo = std::make_shared<ui::ImageView>(ui::Rect(2, 2, size.width - 4, size.height - 4));
  photo->setAutoresizingMask(kFlexibleSize);
  photo->setContentMode(ui::ContentMode::ScaleAspectFill);
  // Aspect fill lets a photo overrun its view in one direction; without clipping it would cover
  // the margin and neighbouring cells.
  photo->setClipsToBounds(true);
  auto border = borderView(ui::Rect(0, 0, size.width, size.height));
  content->addSubview(photo);
  content->addSubview(border);
  cell->setPhotoImageView(photo);
  cell->setBorderImageView(border);
  cell->awakeFromNib();
  return {cell};
}

}  // namespace

void ORVPhotoAlbumScreenLayouts::registerLayouts() {
  using Grid = ORVPhotoCollectionViewController;
  // These are constexpr, which lets the lambdas below use them without capturing; ui::Nib gets
  // plain captureless builders.
  constexpr double side = Grid::kSquareCellSide;
  constexpr double longSide = Grid::kTabletCellLongSide;
  constexpr double shortSide = Grid::kTabletCellShortSide;
  ui::Nib::registerNib(ORVPhotoAlbumTableViewController::kNibName, albumTable);
  ui::Nib::registerNib("ORVPhotoAlbumCollectionViewController_iPad", [](ui::Object* owner) {
    // On a grid 768 points wide the insets leave 728: four albums with three gaps take 4 × 160 + 3
    // × 20 = 700, and a fifth would need 880.
    return grid(owner, {160, 200}, 20, {20, 20, 20, 20});
  });
  ui::Nib::registerNib("ORVPhotoAlbumCollectionViewCell_iPad", albumCell);
  // Four squares a row on a phone, with 4 points between them and at the sides.
  ui::Nib::registerNib(Grid::kPhoneNibName, [](ui::Object* owner) {
    // A row needs 4 × side + 3 × 4 + 2 × 4, that is 4 × side + 20 points; a larger side or gap can
    // drop it to three squares.
    return grid(owner, {side, side}, 4, {4, 4, 4, 4});
  });
  ui::Nib::registerNib(Grid::kTabletNibName, [](ui::Object* owner) {
    // The upright shape is only the layout's default; the controller answers a size for each item
    // and turns it round for wide photos.
    return grid(owner, {shortSide, longSide}, 8, {10, 10, 10, 10});
  });
  // The three cell sizes use the same constants as the sizes the controller returns for its items,
  // so a cell is built at the size it is shown in.
  ui::Nib::registerNib(Grid::kSquareCellNibName, [](ui::Object*) {
    return photoCell({side, side});
  });
  ui::Nib::registerNib(Grid::kVerticalCellNibName, [](ui::Object*) {
    return photoCell({shortSide, longSide});
  });
  ui::Nib::registerNib(Grid::kHorizontalCellNibName, [](ui::Object*) {
    return photoCell({longSide, shortSide});
  });
}
