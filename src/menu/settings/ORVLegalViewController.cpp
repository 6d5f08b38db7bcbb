#include "menu/settings/ORVLegalViewController.h"

#include "menu/analytics/ORVAnalytics.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVUserInterfaceUtil.h"

namespace {

// Blocks separated by empty lines: the maker, the copyright, the warranty
// disclaimer, the map data (the OpenStreetMap data the packages are made
// from, under the ODbL), the article texts, then the notices of the
// libraries the program links, each with its licence.
constexpr const char* kLegalText =
    "Orvane City Maps\n"
    "Made by the Orvane project. Support: \"Contact Orvane Support\" under Orvane Community in "
    "these settings.\n"
    "\n"
    "Copyright \xC2\xA9 2012-2026 Orvane. All rights reserved.\n"
    "\n"
    "THIS SOFTWARE AND ITS CONTENT ARE PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS "
    "OR IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A "
    "PARTICULAR PURPOSE AND NONINFRINGEMENT. MAPS, PLACES, OPENING TIMES AND DIRECTIONS MAY BE "
    "INCOMPLETE OR WRONG. IN NO EVENT SHALL THE AUTHORS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER "
    "LIABILITY ARISING FROM THE USE OF THIS SOFTWARE OR ITS CONTENT.\n"
    "\n"
    "Map data \xC2\xA9 OpenStreetMap contributors, available under the Open Database License "
    "(ODbL) 1.0, www.openstreetmap.org/copyright.\n"
    "\n"
    "Article texts are taken from Wikipedia, the free encyclopedia, and are the work of its "
    "contributors, used under the GNU Free Documentation License. Wikipedia\xC2\xAE is a "
    "registered trademark of the Wikimedia Foundation, Inc.\n"
    "\n"
    "This program uses the following libraries; each is copyright its authors and used under "
    "its licence, whose full text with its conditions and disclaimer comes with the library:\n"
    "\n"
    "PROJ (map projections): Copyright (c) Frank Warmerdam, Even Rouault and others; MIT "
    "licence.\n"
    "libcurl (HTTP requests): Copyright (c) Daniel Stenberg and contributors; curl licence "
    "(MIT style).\n"
    "litehtml (web page layout): Copyright (c) Yuri Kobets; BSD 3-clause licence.\n"
    "SQLite: public domain.\n"
    "ICU: Copyright (c) Unicode, Inc. and others; Unicode licence.\n"
    "zlib and minizip: Copyright (c) Jean-loup Gailly, Mark Adler and Gilles Vollant; zlib "
    "licence.\n"
    "Cairo: LGPL 2.1 or MPL 1.1. Pango: LGPL 2 or later. HarfBuzz: Old MIT licence. FreeType: "
    "FreeType licence. Fontconfig: MIT style licence.\n"
    "libpng: libpng licence. libjpeg: Independent JPEG Group licence. libexif: LGPL 2.1.\n"
    "OpenSSL: Apache licence 2.0. JSON for Modern C++: Copyright (c) Niels Lohmann; MIT "
    "licence. SDL2: zlib licence. Boost: Boost Software License 1.0.\n"
    "Map icons and map style: Copyright (c) Orvane; BSD 2-clause licence. Fonts DejaVu, Noto, "
    "Liberation and Font Awesome: SIL Open Font License 1.1 and their own free licences.";

// The owner is not needed: the table is the only object, and its flexible width and height make it
// follow its container after starting at the screen's size.
std::vector<std::shared_ptr<ui::Object>> legalLayout(ui::Object*) {
  auto table =
      std::make_shared<ui::TableView>(ui::Screen::mainScreen().bounds(), ui::TableViewStyle::Plain);
  table->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  return {table};
}

}  // namespace

// Layouts are registered by name, so the check lets any number of these screens be made while only
// the first adds the entry.
void ORVLegalViewController::registerLayoutsOnce() {
  if (!ui::Nib::exists(kNibName)) ui::Nib::registerNib(kNibName, &legalLayout);
}

ORVLegalViewController::ORVLegalViewController()
    : ui::TableViewController(ui::TableViewStyle::Plain, kNibName) {
  registerLayoutsOnce();
}

ORVLegalViewController::~ORVLegalViewController() = default;

std::string ORVLegalViewController::builtInCopyrightText() {
  return kLegalText;
}

// Fills the member on first use and keeps it, so the height and cell callbacks share one string
// instead of copying the long text at each call. The reference points into this controller and
// must not outlive it.
const std::string& ORVLegalViewController::copyrightText() {
  if (!copyrightText_) copyrightText_ = builtInCopyrightText();
  return *copyrightText_;
}

void ORVLegalViewController::viewDidLoad() {
  ui::TableViewController::viewDidLoad();
  setTitle(ORVLocalization::localizedString("Copyright"));
}

// Counts a page view at each appearance, so coming back to the screen counts again. Without an
// analytics instance nothing is tracked.
void ORVLegalViewController::viewDidAppear(bool animated) {
  ui::TableViewController::viewDidAppear(animated);
  if (const auto analytics = ORVAnalytics::sharedInstance()) {
    analytics->trackPageView("/settings/copyright");
  }
}

unsigned ORVLegalViewController::supportedInterfaceOrientations() const {
  return ui::isPad() ? ui::kInterfaceOrientationMaskAll : ui::kInterfaceOrientationMaskPortrait;
}

// Gives the same answer as the mask above for a single orientation: a tablet accepts any, a phone
// only Portrait, so upside down and both landscapes are refused.
bool ORVLegalViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) const {
  return ui::isPad() || orientation == ui::InterfaceOrientation::Portrait;
}

// The whole text is one row; the section is ignored.
int ORVLegalViewController::tableViewNumberOfRowsInSection(ui::TableView&, int) {
  return 1;
}

std::shared_ptr<ui::TableViewCell> ORVLegalViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath&) {
  // A reused cell and a new one both pass through all the settings below, so neither depends on
  // what the cell held before.
  auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
  if (!cell) {
    cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kCellIdentifier);
  }
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  cell->setContentMode(ui::ContentMode::Top);
  const auto label = cell->textLabel();
  label->setFont(ui::Font::system(kFontSize));
  // Zero means no limit on lines; with a limit the text would be cut off.
  label->setNumberOfLines(0);
  label->setLineBreakMode(ui::LineBreakMode::WordWrap);
  // The inset is taken off both sides: with an inset of 10, a cell 320 wide would give a label 300
  // wide.
  label->setFrame({kSideInset, 5, cell->frame().width - 2 * kSideInset, 5});
  label->setText(copyrightText());
  return cell;
}

// Measures the text wrapped to the view's width less both insets. The width is read at each call,
// so a wider view, as after turning a tablet, gives fewer lines and a lower row once the table
// asks again.
std::optional<double> ORVLegalViewController::tableViewHeightForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath&) {
  const double width = view()->frame().width - 2 * kSideInset;
  return ORVUserInterfaceUtil::calcLabelSizeForFontConstrainedToSizeLineBreakMode(
             copyrightText(), ui::Font::system(kFontSize), {width, 0}, ui::LineBreakMode::WordWrap)
      .height;
}
