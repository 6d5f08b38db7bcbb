/*
 * Narrows the general rating and place types to the Hub rating and the map object that the cells
 * and screens need. A cast that fails ends the call with null or false before anything is built.
 * The rows' contents come from ORVRatingTableViewCell, and both ways to the rating screen run
 * through writeRecommendationFromWiki.
 */
#include "ratings/recommendations/ORVPlaceRatingScreens.h"

#include "hub/ORVHubUser.h"
#include "places/ORVMapObject.h"
#include "platform/ui/TableView.h"
#include "ratings/ORVHubRatingRecord.h"
#include "ratings/recommendations/ORVRatingTableViewCell.h"
#include "ratings/recommendations/ORVRecommendationDetailTableViewController.h"
#include "ratings/recommendations/ORVWriteRecommendationViewController.h"

std::shared_ptr<ui::TableViewCell> ORVPlaceRatingScreens::ratingCell(
    ui::TableView& table, const std::shared_ptr<ORVRatingRecord>& rating) {
  auto record = std::dynamic_pointer_cast<ORVHubRatingRecord>(rating);
  if (!record) return nullptr;
  auto cell = std::dynamic_pointer_cast<ORVRatingTableViewCell>(
      table.dequeueReusableCellWithIdentifier(ORVRatingTableViewCell::kReuseIdentifier));
  // Loads a new cell when the table has none to reuse, or when the reused one is of another class,
  // as the cast then gives null too.
  if (!cell) cell = ORVRatingTableViewCell::fromNib();
  if (!cell) return nullptr;
  // Runs for reused cells as well, which still hold the contents of their former row.
  cell->configureWithRecommendation(*record);
  return cell;
}

bool ORVPlaceRatingScreens::hasMessage(const ORVRatingRecord& rating) {
  const auto* record = dynamic_cast<const ORVHubRatingRecord*>(&rating);
  return record && ORVRatingTableViewCell::hasMessage(*record);
}

bool ORVPlaceRatingScreens::authorFollowed(const ORVRatingRecord& rating) {
  const auto* record = dynamic_cast<const ORVHubRatingRecord*>(&rating);
  if (!record) return false;
  const auto author = record->hubAuthor();
  // The device's own user never counts as followed, whatever its following flag says; a rating
  // without an author gives false.
  return author && !author->mainUser() && author->following();
}

std::shared_ptr<ui::ViewController> ORVPlaceRatingScreens::ratingDetailScreen(
    const std::shared_ptr<ORVRatingRecord>& rating,
    const std::shared_ptr<ORVGenericMapObject>& place,
    const std::weak_ptr<ORVMapViewPresentationDelegate>& presentation) {
  auto record = std::dynamic_pointer_cast<ORVHubRatingRecord>(rating);
  if (!record) return nullptr;
  auto detail = std::make_shared<ORVRecommendationDetailTableViewController>();
  // The move empties `record`, so the null test has to come first.
  detail->setRecommendation(std::move(record));
  detail->setMapEntry(place);
  detail->setMapViewPresentationDelegate(presentation);
  detail->setHidesBottomBarWhenPushed(true);
  return detail;
}

std::shared_ptr<ui::ViewController> ORVPlaceRatingScreens::writeRecommendationScreen(
    const std::shared_ptr<ORVGenericMapObject>& place) {
  // The empty weak pointer stands for no article viewer to report to.
  return writeRecommendationFromWiki(place, {});
}

std::shared_ptr<ui::ViewController> ORVPlaceRatingScreens::writeRecommendationFromWiki(
    const std::shared_ptr<ORVGenericMapObject>& place,
    const std::weak_ptr<ORVWriteRecommendationFromWikiDelegate>& fromWiki) {
  auto mapObject = std::dynamic_pointer_cast<ORVMapObject>(place);
  if (!mapObject) return nullptr;
  auto screen = std::make_shared<ORVWriteRecommendationViewController>();
  screen->setMapObject(std::move(mapObject));
  screen->setWriteRecFromWikiDelegate(fromWiki);
  return screen;
}
