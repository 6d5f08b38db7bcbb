// The guide list screen's city header (in a guide edition, at the root of the
// guide start screen) and its offers: the city article or the download of
// the articles, and the store page of a city's guide edition.
#include <array>
#include <utility>

#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ORVGuideStructureCityArticle.h"
#include "guide/screens/ORVGuideScreenFactory.h"
#include "guide/screens/ORVMapsPOITableViewController.h"
#include "placedetail/ORVArticleDownloadQuestion.h"
#include "placedetail/ORVWikiViewController.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectFactoryReturnObject.h"
#include "places/ORVWikiArticle.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "shell/ORVAppType.h"
#include "shell/ORVGuideConfigurationFactory.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVCustomAccessory.h"

namespace {

constexpr const char* kCityHeaderLog = "guide";
// The platform's small system font size.
constexpr double kSmallFontSize = 12;

// Map id and the edition of the guide that carries that city.
constexpr std::array<std::pair<std::int64_t, std::int32_t>, 25> kGuideEditionOfMap{{
    {1, 6},   {2, 3},   {3, 12},   {4, 9},    {5, 11},   {6, 8},    {7, 2},    {8, 4},   {9, 7},
    {11, 10}, {13, 13}, {24, 5},   {26, 23},  {27, 20},  {32, 24},  {57, 17},  {59, 21}, {60, 18},
    {61, 15}, {65, 9},  {128, 25}, {142, 16}, {197, 19}, {216, 22}, {286, 26},
}};

// The city article node of the active map and its first place, the city's
// own article place (null when the map has none).
std::shared_ptr<ORVMapObject> cityArticlePlace() {
  // The active map is both the map the node is built for and its filter, so the places found
  // belong to that one map. A new node is made on each call and nothing is cached, so a change of
  // the active map shows up on the next call.
  const auto active = ORVMapDatabasePool::sharedInstance()->activeMap();
  auto node = std::make_shared<ORVGuideStructureCityArticle>(
      ORVMapsPOITableViewController::kCityArticleNodeName);
  node->setGuideStructureMap(active);
  node->setFilterToMap(active);
  const auto result = node->mapObjectFactoryObj();
  // A missing result and an empty one both end as null, which callers must test before they use
  // the place.
  if (!result || result->mapObjects().empty()) return nullptr;
  return result->mapObjects().front();
}

// The city picture of the running guide edition from its own resources, else
// the package's.
ui::Image cityImage() {
  // The directory and the name are joined without a separator, so rootDirectory() has to end with
  // its own.
  const ui::Image own =
      ui::imageNamed(ORVGuideConfigurationFactory::rootDirectory() + "city_image");
  return own ? own : ui::imageNamed("city_image");
}

// Builds an overlay picture from the package's images. The frame is in the coordinates of the
// header it is added to.
std::shared_ptr<ui::ImageView> imageView(const char* name, const ui::Rect& frame) {
  auto view = std::make_shared<ui::ImageView>(ui::imageNamed(name));
  view->setFrame(frame);
  return view;
}

// Builds a white label with a clear background, so the city picture stays visible behind the text.
// The text is taken by value and moved into the label.
std::shared_ptr<ui::Label> headerLabel(const ui::Rect& frame, const ui::Font& font,
                                       std::string text) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setFont(font);
  label->setText(std::move(text));
  label->setTextColor(ui::Color::white(1));
  label->setBackgroundColor(ui::Color::clear());
  return label;
}

}  // namespace

// Puts the header together from back to front, since a later subview is drawn over an earlier one:
// picture, top shade, pull-down band, title, credit line, bottom shade, then the abstract. It also
// sets imageCopyrightLabel_, which the two overlay methods do nothing without.
void ORVMapsPOITableViewController::buildCityHeader() {
  const auto table = tableView();
  if (!table) return;
  const auto place = cityArticlePlace();
  // The tap actions hold the screen weakly. They live in recognizers on the header's views, so a
  // strong reference could let the header keep its own screen alive. An action that fires after
  // the screen is gone does nothing.
  std::weak_ptr<ORVMapsPOITableViewController> weak = self<ORVMapsPOITableViewController>();
  auto header = std::make_shared<ui::View>(ui::Rect(0, 0, kCityHeaderWidth, kCityHeaderHeight));

  auto picture = std::make_shared<ui::ImageView>(cityImage());
  picture->setFrame({0, 0, 320, 243});
  picture->setBackgroundColor(ui::Color::clear());
  // The picture has to accept touches for the tap recognizer added next to receive anything.
  picture->setUserInteractionEnabled(true);
  picture->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
      ui::makeAction("showPictureCopyRightOverlay", [weak](ui::Object*) {
        if (auto screen = weak.lock()) screen->showPictureCopyRightOverlay();
      })));
  header->addSubview(picture);
  header->addSubview(imageView("city_image_top_overlay", {0, 0, 320, 36}));

  // Shows when the table is pulled down past its top.
  auto band = std::make_shared<ui::View>(ui::Rect(0, -500, 320, 500));
  // The band runs from -500 to -500 + 500 = 0, so it meets the picture's top edge without a gap.
  band->setBackgroundColor(ui::isPad() ? ui::Color::rgb255(237, 239, 242)
                                       : ui::Color::rgb255(216, 60, 52));
  header->addSubview(band);

  header->addSubview(headerLabel({10, 0, 300, 36}, ui::Font::italicSystem(24),
                                 ORVGuideConfigurationFactory::rootTile()));
  // The label is kept in a member because later taps show and hide it. It sits just below the
  // title and covers y 35 to 70.
  imageCopyrightLabel_ = headerLabel({10, 35, 300, 35}, ui::Font::italicSystem(12),
                                     ORVGuideConfigurationFactory::cityImageCopyrightInformation());
  imageCopyrightLabel_->setNumberOfLines(2);
  // Starts hidden, so the first tap on the picture takes the showing branch of
  // showPictureCopyRightOverlay.
  imageCopyrightLabel_->setHidden(true);
  header->addSubview(imageCopyrightLabel_);
  // 172 + 71 = 243, so the lower shade ends exactly at the picture's bottom edge.
  header->addSubview(imageView("city_image_bottom_overlay", {0, 172, 320, 71}));

  // Without a city article place the header has no abstract (nor its mark).
  if (place) {
    auto mark = ORVCustomAccessory::accessoryWithColorType(ui::Color::white(0.5), 0);
    // Only the position is set and the mark keeps its own size. x 295 is the right edge of the
    // abstract (10 + 285), so the two do not overlap.
    mark->setFrame({295, 200, mark->frame().width, mark->frame().height});
    header->addSubview(mark);
    // A place without an abstract gets an empty label that still takes taps, so the article can be
    // reached from it.
    auto abstract = headerLabel({10, 175, 285, 60}, ui::Font::system(kSmallFontSize),
                                place->wikipediaAbstract().value_or(""));
    // The frame is the tighter limit: 60 points at font size 12 hold at most about 5 lines, well
    // below the 15 allowed here.
    abstract->setNumberOfLines(15);
    abstract->setUserInteractionEnabled(true);
    abstract->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        ui::makeAction("wikiAbstractSelected", [weak](ui::Object*) {
          if (auto screen = weak.lock()) screen->wikiAbstractSelected();
        })));
    header->addSubview(abstract);
  } else {
    base::logInfo(kCityHeaderLog) << "the map has no city article: the header has no abstract";
  }
  // The header is handed over only when it is complete, and it takes the place of any header the
  // table had before.
  table->setTableHeaderView(header);
}

// Works as a toggle: a tap while the credit line is visible hands over to the hiding method. The
// hidden flag decides, not the alpha, and that flag stays false until a fade-out has completed.
void ORVMapsPOITableViewController::showPictureCopyRightOverlay() {
  if (!imageCopyrightLabel_) return;
  if (!imageCopyrightLabel_->isHidden()) {
    hidePictureCopyRightOverlay();
    return;
  }
  auto label = imageCopyrightLabel_;
  // The alpha goes to 0 before the label is unhidden; otherwise it would appear at full strength
  // before the fade starts.
  label->setAlpha(0);
  label->setHidden(false);
  ui::View::animateWithDurationAnimations(kCreditLineFadeSeconds, [label] { label->setAlpha(1); });
}

void ORVMapsPOITableViewController::hidePictureCopyRightOverlay() {
  if (!imageCopyrightLabel_) return;
  auto label = imageCopyrightLabel_;
  // The label is hidden in the completion, because hiding it at once would cut off the fade. The
  // completion ignores its flag, so the label ends hidden even if the animation was interrupted.
  // Both closures hold the label itself and not the screen.
  ui::View::animateWithDurationAnimationsCompletion(
      kCreditLineFadeSeconds, [label] { label->setAlpha(0); },
      [label](bool) { label->setHidden(true); });
}

// Looks the place up again instead of keeping the one the header was built with. It then opens the
// article, offers the download when the article's folder is missing, or does nothing.
void ORVMapsPOITableViewController::wikiAbstractSelected() {
  const auto place = cityArticlePlace();
  if (!place) return;
  const auto active = ORVMapDatabasePool::sharedInstance()->activeMap();
  const auto article = place->getWikiArticleForMap(active.get());
  if (!article || !article->uri()) return;
  const std::string& uri = *article->uri();
  // The folder is everything before the last slash: "a/b/c.html" gives "a/b". A uri without a
  // slash gives an empty folder.
  const auto slash = uri.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : uri.substr(0, slash);
  // The folder is tested before the file, so the download is offered only when the whole folder is
  // missing. A single missing file inside an existing folder ends quietly at the next check.
  if (!base::files::isDirectory(folder)) {
    toggleWikiDownloadWithSuccessMessage(std::nullopt);
    return;
  }
  if (!base::files::exists(uri)) return;
  bool fromGuideList = false;
  // Tests the class of the bottom screen of the navigation stack, not whether it is this very
  // object. Without a navigation controller, or with an empty stack, the flag stays false.
  if (auto navigation = navigationControllerShared()) {
    const auto stack = navigation->viewControllers();
    fromGuideList =
        !stack.empty() && std::dynamic_pointer_cast<ORVMapsPOITableViewController>(stack.front());
  }
  // The viewer gets the map found for the place's coordinate, while the article itself was looked
  // up for the active map.
  openArticleViewer(ORVMapDatabasePool::sharedInstance()->mapForCoordinate(place->coordinate()),
                    article, place, fromGuideList);
}

void ORVMapsPOITableViewController::toggleWikiDownloadWithSuccessMessage(
    const std::optional<std::string>& message) {
  // The question concerns the screen's own structure map, not the active map. Without that map or
  // its catalogue record there is nothing to ask about.
  const auto map = guideStructureMap_;
  const auto record = map ? ORVMapCatalogue::getDownloadMapWithMapID(map->mapId()) : nullptr;
  if (!record) return;
  auto alert = std::make_shared<ui::AlertView>(
      ORVArticleDownloadQuestion(*record, message), "", self<ui::AlertViewDelegate>(),
      ORVLocalization::localizedString("No"),
      std::vector<std::string>{ORVLocalization::localizedString("Yes")});
  // The delegate method recognises this alert by its tag, so the tag must be set before the alert
  // is shown.
  alert->setTag(kArticleDownloadAlertTag);
  shownAlert_ = alert;
  alert->show();
}

void ORVMapsPOITableViewController::alertViewWillDismissWithButtonIndex(ui::AlertView& alert,
                                                                        int buttonIndex) {
  // Index 1 is the "Yes" button. The map is tested again because the answer arrives later than the
  // question.
  if (alert.tag() != kArticleDownloadAlertTag || buttonIndex != 1 || !guideStructureMap_) return;
  dlController_ =
      ORVGuideScreenFactory::current()->startArticleDownload(view(), guideStructureMap_);
}

std::optional<std::string> ORVMapsPOITableViewController::getAppStoreURLForGuideWithID(
    std::int64_t mapId) {
  // Two maps can share an edition (4 and 65 both lead to 9), so the table is searched by map id
  // only. Map 5 gives edition 11; map 10 is not listed and gives no address.
  for (const auto& [map, edition] : kGuideEditionOfMap) {
    if (map == mapId) {
      auto address =
          ORVGuideConfigurationFactory::ratingURIForAppTypeFromScreen(edition, "Guide-POI");
      // Without a store there is no page to open.
      if (address.empty()) return std::nullopt;
      return address;
    }
  }
  return std::nullopt;
}

// A tap has no effect when the screen has no structure map, the map has no guide edition or the
// edition has no store address.
void ORVMapsPOITableViewController::guideBannerTapped() {
  if (!guideStructureMap_) return;
  if (const auto url = getAppStoreURLForGuideWithID(guideStructureMap_->mapId())) {
    ui::Application::sharedApplication().openURL(*url);
  }
}
