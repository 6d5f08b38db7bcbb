/*
 * Shows one rating with its place, author, mark, text and date, and lets the user agree with it,
 * withdraw that, delete it, write a new one or report it. initView works out who wrote the rating,
 * whether it was sent directly and which rating it agrees with, and keeps this in flags. Row
 * counts, cells, heights, selection and taps are all derived from those flags, so a change to one
 * has to be carried into the others. Agreeing, withdrawing and reporting pass a sync check first;
 * if it fails, an action sheet asks, and its tag says what to resume.
 */
#include "ratings/recommendations/ORVRecommendationDetailTableViewController.h"

#include <cmath>
#include <utility>
#include <vector>

#include "accounts/screens/ORVAccountScreenSupport.h"
#include "accounts/screens/ORVOtherUserProfileTableViewController.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectType.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "ratings/ORVHubRatingRecord.h"
#include "ratings/recommendations/ORVRecommendationDetailLayouts.h"
#include "ratings/recommendations/ORVRecommendedScreenMapObjectCell.h"
#include "ratings/recommendations/ORVWriteRecommendationViewController.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "shell/ui/ORVUserInterfaceUtil.h"

namespace {

constexpr const char* kDetailPlaceCellId = "RecommendationDetailPlace";
// Used both to draw the text and to measure it. If the two sizes differed, the text row's height
// would not fit its text.
constexpr double kDetailTextFontSize = 16;
constexpr double kDetailRowFontSize = 20;
// A footer of (practically) no height: a grouped table reads 0 as "the default".
constexpr double kDetailNoHeight = 0.000001;
// Indexed by section number, so it needs one entry for each of the up to four sections;
// tableViewHeightForHeaderInSection checks against the same bound.
constexpr double kDetailHeaderHeights[] = {10, 10, 20, 15};

std::string detailTr(const std::string& key) {
  return ORVLocalization::localizedString(key);
}

// "%@: %@" with the localised word and the value.
std::string detailLabelled(const std::string& word, const std::string& value) {
  std::string text = detailTr("%@: %@");
  // Each round fills the first placeholder still left, word first and value second: "To" and "Ann,
  // Ben" give "To: Ann, Ben". A translated pattern with too few placeholders ends the loop early
  // and leaves the rest out.
  for (const auto* part : {&word, &value}) {
    const auto mark = text.find("%@");
    if (mark == std::string::npos) break;
    text.replace(mark, 2, *part);
  }
  return text;
}

std::string detailUserName(const std::shared_ptr<ORVHubUser>& user) {
  const auto name = user ? user->name() : std::nullopt;
  if (name && !name->empty()) return *name;
  return detailTr("Anonymous user");
}

// The mark's icon; no image for a value outside 0 to 3.
ui::Image detailMarkImage(std::int64_t mark) {
  switch (mark) {
    case ORVHubRatingRecord::kMarkHeart:
      return ui::imageNamed("heart");
    case ORVHubRatingRecord::kMarkLike:
      return ui::imageNamed("smiley_like");
    case ORVHubRatingRecord::kMarkOk:
      return ui::imageNamed("smiley_ok");
    case ORVHubRatingRecord::kMarkBad:
      return ui::imageNamed("smiley_bad");
    default:
      return {};
  }
}

bool detailNonEmpty(const std::optional<std::string>& text) {
  return text && !text->empty();
}

bool detailSameUser(const std::shared_ptr<ORVHubUser>& a, const std::shared_ptr<ORVHubUser>& b) {
  if (!a || !b) return false;
  if (a == b) return true;
  // Different objects can stand for the same user, so the ids decide. The test for a's id comes
  // first because two users without ids would otherwise compare as equal.
  return a->id() && a->id() == b->id();
}

}  // namespace

ORVRecommendationDetailTableViewController::ORVRecommendationDetailTableViewController()
    : ORVUITableViewController(ui::TableViewStyle::Grouped, kNibName) {
  // Has to happen before the view is loaded, since the base class is given only the layout's name.
  ORVRecommendationDetailLayouts::registerLayoutsOnce();
  setHidesBottomBarWhenPushed(true);
}

ORVRecommendationDetailTableViewController::~ORVRecommendationDetailTableViewController() {
  // Cuts the link to the download service, so that a picture arriving late is not reported to a
  // screen that is going away.
  if (loadService_) loadService_->setDelegate({});
}

std::optional<std::string> ORVRecommendationDetailTableViewController::orv_nameForScreenTracking()
    const {
  return std::string(kScreenName);
}

unsigned ORVRecommendationDetailTableViewController::supportedInterfaceOrientations() const {
  return ui::kInterfaceOrientationMaskPortrait;
}

void ORVRecommendationDetailTableViewController::viewDidLoad() {
  ORVUITableViewController::viewDidLoad();
  initView();
}

void ORVRecommendationDetailTableViewController::viewWillAppear(bool animated) {
  // Sized first: the table asks the text row's height when it loads.
  updatePositionAndSizeOfUIComponents();
  ORVUITableViewController::viewWillAppear(animated);
}

void ORVRecommendationDetailTableViewController::viewDidUnload() {
  // The delegate is cleared before the pointer is dropped, in case the service lives on elsewhere
  // with a download still running.
  if (loadService_) loadService_->setDelegate({});
  loadService_.reset();
  // From here until the next load the outlets are null, which is why the methods that use them
  // test them first.
  outlets_ = {};
  customCellBorderImageView_.reset();
  // The next load takes the layout's new table.
  setTableView(nullptr);
  ORVUITableViewController::viewDidUnload();
}

// --- Filling the screen -----------------------------------------------------------------

void ORVRecommendationDetailTableViewController::initView() {
  setTitle(detailTr("Rating"));
  loadService_ =
      ORVTableLazyLoadService::initService(tableView(), weakSelf<ORVLazyImageDownloadDelegate>());
  // This runs again after each load of the view, so flags and row users from an earlier load are
  // cleared before being worked out anew.
  recommendationFromMe_ = recommendationFromFollowedUser_ = recommendationFromOtherUser_ = false;
  agreedRecommendation_ = directRecommendation_ = iAgreedRecommendation_ = false;
  agreedToRecommendation_.reset();
  authorRowUser_.reset();
  secondaryRowUser_.reset();
  // Without a rating the flags stay false and the row users null: the table then shows its plain
  // layout, and the author row cannot be selected.
  if (!recommendation_) return;
  auto& rating = *recommendation_;
  const auto author = rating.hubAuthor();
  recommendationFromMe_ = author && author->mainUser();
  recommendationFromFollowedUser_ = !recommendationFromMe_ && author && author->following();
  // Also true for a rating without an author, because it only means neither the user's own nor
  // from a followed user.
  recommendationFromOtherUser_ = !recommendationFromMe_ && !recommendationFromFollowedUser_;
  agreedRecommendation_ = rating.agreedRecommendation();
  directRecommendation_ = rating.directRecommendation().value_or(false);
  // Much of the layout depends on this pointer rather than on agreedRecommendation_. It stays null
  // for a rating that agrees with nothing.
  if (agreedRecommendation_) agreedToRecommendation_ = rating.agreedToRating();
  const auto agreedAuthor =
      agreedToRecommendation_ ? agreedToRecommendation_->hubAuthor() : nullptr;

  const auto& o = outlets_;
  const ui::IndexPath authorRow{0, 0};
  std::string authorText;
  // The direct case is tested before the agreement, so an own direct rating names its recipients
  // even if it also agrees with another one.
  if (recommendationFromMe_ && directRecommendation_) {
    const auto emails = rating.directToEmails();
    if (emails && !emails->empty()) {
      std::string joined;
      // The separator goes in front of each address but the first, so a single recipient is shown
      // without a comma.
      for (const auto& email : *emails) joined += (joined.empty() ? "" : ", ") + email;
      authorText = detailLabelled(detailTr("To"), joined);
    } else {
      // The recipients are not stored on this device (the rating came back
      // from the Hub without them).
      authorText = detailTr("Me");
    }
    authorRowUser_ = author;
  } else if (recommendationFromMe_ && agreedToRecommendation_) {
    // For an own agreement the row shows the user agreed with, not "Me", and the action row starts
    // as "You have agreed".
    authorText = detailUserName(agreedAuthor);
    authorRowUser_ = agreedAuthor;
    iAgreedRecommendation_ = true;
  } else if (recommendationFromMe_) {
    authorText = detailTr("Me");
    authorRowUser_ = author;
  } else {
    // A direct rating by Ann reads "From: Ann", any other just "Ann"; an author without a name
    // gets the anonymous text in either form.
    authorText = directRecommendation_ ? detailLabelled(detailTr("From"), detailUserName(author))
                                       : detailUserName(author);
    authorRowUser_ = author;
  }
  if (o.userNameLabel) {
    o.userNameLabel->setText(authorText);
    if (!recommendationFromMe_) o.userNameLabel->setTextColor(ui::Color::black());
  }
  if (o.userAvatarImageView) {
    if (recommendationFromMe_) {
      o.userAvatarImageView->setImage(
          authorRowUser_ ? loadService_->userImageIndexPath(authorRowUser_, authorRow)
                         : ORVLazyLoadUser::defaultUserImage());
    } else {
      o.userAvatarImageView->setImage(author ? author->userImage()
                                             : ORVLazyLoadUser::defaultUserImage());
    }
  }
  if (o.directRecommendationAvatarOverlayImageView) {
    o.directRecommendationAvatarOverlayImageView->setHidden(!directRecommendation_);
  }

  // The same condition as agreementLayout(): the second author row is filled only when someone
  // else's rating agrees with another one.
  if (agreedToRecommendation_ && !recommendationFromMe_) {
    secondaryRowUser_ = agreedAuthor;
    if (o.secondaryUserNameLabel) {
      o.secondaryUserNameLabel->setText(agreedAuthorIsMe() ? detailTr("Me")
                                                           : detailUserName(agreedAuthor));
    }
    if (o.secondaryUserAvatarImageView) {
      // The service is given the position of this row in the agreement layout, section 1 row 2.
      // The answer in userImageLoaded is matched by user, not by position.
      o.secondaryUserAvatarImageView->setImage(
          secondaryRowUser_ ? loadService_->userImageIndexPath(secondaryRowUser_, {1, 2})
                            : ORVLazyLoadUser::defaultUserImage());
    }
  }

  if (o.recommendationRatingImageView) {
    // An agreement shows the mark of the rating it agrees with; other ratings show their own.
    const auto& marked = agreedToRecommendation_ ? *agreedToRecommendation_ : rating;
    o.recommendationRatingImageView->setImage(detailMarkImage(marked.rating()));
  }

  std::optional<std::string> text;
  // The text of the rating agreed with comes first, and the rating's own message is used only if
  // that one is missing or empty.
  if (agreedToRecommendation_ && detailNonEmpty(agreedToRecommendation_->message())) {
    text = agreedToRecommendation_->message();
  } else if (detailNonEmpty(rating.message())) {
    text = rating.message();
  }
  if (o.recommendationTextLabel) {
    // The quotation marks are added only around a real text. The label must stay empty otherwise,
    // because the sizing methods take an empty label to mean that there is no text.
    o.recommendationTextLabel->setText(text ? "\u201c" + *text + "\u201d" : std::string());
    o.recommendationTextLabel->setLineBreakMode(ui::LineBreakMode::WordWrap);
    o.recommendationTextLabel->setNumberOfLines(0);
    o.recommendationTextLabel->setFont(ui::Font::system(kDetailTextFontSize));
  }
  if (o.recommendationDateLabel) {
    // The date is that of the rating itself, even where mark and text come from the rating it
    // agrees with.
    const auto date = rating.dateNumber();
    o.recommendationDateLabel->setText(date ? ORVUserInterfaceUtil::dateFormatted(*date)
                                            : std::string());
  }

  // The separator lies over the line between the author rows and the text.
  double y = kAuthorRowHeight + 74 - 4;
  // The agreement layout has two more rows above the text, "agrees with" and the second author, so
  // the line moves down by their heights.
  if (agreementLayout()) y += kAgreesWithRowHeight + kAuthorRowHeight;
  // The picture is 8 points high and y had 4 taken off, so its middle lies on the line between the
  // rows.
  customCellBorderImageView_ = std::make_shared<ui::ImageView>(ui::Rect(10, y, 300, 8));
  customCellBorderImageView_->setImage(ui::imageNamed("comment_line.png"));
  // It overlaps the rows, so it must not take their taps. As a subview of the table it scrolls
  // with them.
  customCellBorderImageView_->setUserInteractionEnabled(false);
  if (const auto& table = tableView()) table->addSubview(customCellBorderImageView_);
}

void ORVRecommendationDetailTableViewController::updatePositionAndSizeOfUIComponents() {
  const auto& textLabel = outlets_.recommendationTextLabel;
  if (!textLabel || !isViewLoaded()) return;
  // The view's width less 50 points at the left and 10 at the right, as in the layout.
  const double width = view()->bounds().width - 60;
  const auto size = ORVUserInterfaceUtil::calcLabelSizeForFontConstrainedToSizeLineBreakMode(
      textLabel->text(), ui::Font::system(kDetailTextFontSize), {width, 0},
      ui::LineBreakMode::WordWrap);
  // An empty text counts as 0 high whatever was measured, which moves the date up to the top.
  // Otherwise the height is rounded up, 37.2 to 38, so that the last line is not clipped.
  const double height = textLabel->text().empty() ? 0 : std::ceil(size.height);
  textLabel->setFrame({50, 10, std::ceil(size.width), height});
  if (outlets_.recommendationDateLabel) {
    // The date follows directly below the text: with a text 57 high it starts at 67.
    outlets_.recommendationDateLabel->setFrame({50, 10 + height, 265, 20});
  }
}

// --- Layout decisions ---------------------------------------------------------------------

bool ORVRecommendationDetailTableViewController::agreementLayout() const {
  // Someone else's rating that agrees with another one. Section 1 then has the rows author,
  // "agrees with", second author, text and agree; without it they are author, text and action. An
  // own agreement uses the short form.
  return !recommendationFromMe_ && agreedToRecommendation_ != nullptr;
}

bool ORVRecommendationDetailTableViewController::agreedAuthorIsMe() const {
  if (!agreedToRecommendation_) return false;
  const auto author = agreedToRecommendation_->hubAuthor();
  return author && author->mainUser();
}

bool ORVRecommendationDetailTableViewController::actionRowAgrees() const {
  // Applies to row 2 of the short layout. An own agreement and a public rating by someone else
  // give the agree row; an own plain rating and a direct rating without an agreement give the
  // delete row. selectRatingRow deletes under the exact opposite of this condition, so the two
  // must change together.
  return (!recommendationFromMe_ && !directRecommendation_) || agreedToRecommendation_ != nullptr;
}

double ORVRecommendationDetailTableViewController::textRowHeight() const {
  const auto& text = outlets_.recommendationTextLabel;
  if (!text || text->text().empty()) return kEmptyTextRowHeight;
  const double date =
      outlets_.recommendationDateLabel ? outlets_.recommendationDateLabel->frame().height : 0;
  // Reads the frames set by updatePositionAndSizeOfUIComponents, so that has to run first. The 20
  // is 10 points above the text and 10 below the date: a text of 57 and a date of 20 give 97.
  return text->frame().height + date + 20;
}

std::shared_ptr<ORVMapObject> ORVRecommendationDetailTableViewController::placeForActions() const {
  // The entry the screen was given wins if it is a map object; otherwise the rating's own place is
  // used. The result is null when there is neither, so callers that use the place check it.
  if (auto place = std::dynamic_pointer_cast<ORVMapObject>(mapEntry_)) return place;
  return recommendation_ ? recommendation_->entry() : nullptr;
}

// --- Table --------------------------------------------------------------------------------

int ORVRecommendationDetailTableViewController::numberOfSectionsInTableView(ui::TableView&) {
  // An own rating that agrees with nothing has no report section, in line with reportedRating(),
  // which returns null for it.
  return recommendationFromMe_ && !agreedToRecommendation_ ? 3 : 4;
}

int ORVRecommendationDetailTableViewController::tableViewNumberOfRowsInSection(ui::TableView&,
                                                                               int section) {
  switch (section) {
    case 0:
      return 1;
    case 1:
      // The agree row, row 4, is offered only if the author is followed and the rating agreed with
      // is not the user's own. A followed user agreeing with a third person gives 5 rows, agreeing
      // with the user gives 4.
      if (agreementLayout()) {
        if (recommendationFromFollowedUser_) return agreedAuthorIsMe() ? 4 : 5;
        return directRecommendation_ ? 3 : 4;
      }
      // The third row is the action row. A public rating by someone not followed has only author
      // and text; a direct one gets the row so that it can be deleted.
      if (recommendationFromMe_ || recommendationFromFollowedUser_) return 3;
      return directRecommendation_ ? 3 : 2;
    case 2:
      // For own ratings the section stays but is empty, so that the report section of an own
      // agreement keeps number 3.
      return recommendationFromMe_ ? 0 : 1;
    case 3:
      // A rating the Hub database does not hold (a city's featured rating)
      // cannot be reported: no row is offered for it.
      return reportedRating() ? 1 : 0;
    default:
      return 0;
  }
}

std::shared_ptr<ui::TableViewCell> ORVRecommendationDetailTableViewController::centredCell(
    const std::string& text, const ui::Color& colour, double fontSize) const {
  auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
  auto label = cell->textLabel();
  label->setText(text);
  label->setTextColor(colour);
  label->setTextAlignment(ui::TextAlignment::Center);
  // A size of 0 leaves the label's font as it is, as the "agrees with" row wants it.
  if (fontSize > 0) label->setFont(ui::Font::system(fontSize));
  return cell;
}

std::shared_ptr<ui::TableViewCell> ORVRecommendationDetailTableViewController::placeCell(
    ui::TableView& tableView) {
  // This is the one cell the table reuses, so each part is set on every call, even to an empty
  // value; otherwise it could keep what it showed before.
  auto cell = std::dynamic_pointer_cast<ORVRecommendedScreenMapObjectCell>(
      tableView.dequeueReusableCellWithIdentifier(kDetailPlaceCellId));
  if (!cell) {
    cell = std::make_shared<ORVRecommendedScreenMapObjectCell>(ui::TableViewCellStyle::Subtitle,
                                                               kDetailPlaceCellId);
  }
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  const auto& place = mapEntry_;
  // Falls back from the localised name to the plain name and then to an empty text.
  cell->textLabel()->setText(place ? place->nameLocalized().value_or(place->name().value_or(""))
                                   : std::string());
  cell->imageView()->setImage(
      place ? ORVUserInterfaceUtil::categoryImageForCat(place->mapObjectType().get())
            : ui::Image());
  if (const auto& overlap = cell->overlapCategoryImageView()) overlap->setImage({});
  if (auto subtitle = cell->detailTextLabel()) {
    subtitle->setText(place ? place->mapObjectTypeNameLocalized().value_or("") : std::string());
  }
  return cell;
}

// The agree cell of the agreement layout comes from the nib and is kept, so its text and colour
// are set again each time it is shown. The short layout makes a new cell instead and colours the
// text, not the background.
void ORVRecommendationDetailTableViewController::styleAgreeRow() {
  const auto& label = outlets_.agreeRecommendationCellLabel;
  if (!label) return;
  label->setText(detailTr(iAgreedRecommendation_ ? "You have agreed" : "Agree"));
  label->setBackgroundColor(iAgreedRecommendation_ ? agreedBackgroundColor()
                                                   : agreeBackgroundColor());
}

std::shared_ptr<ui::TableViewCell>
ORVRecommendationDetailTableViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  const auto& o = outlets_;
  std::shared_ptr<ui::TableViewCell> cell;
  switch (indexPath.section) {
    case 0:
      return placeCell(tableView);
    case 1:
      if (agreementLayout()) {
        switch (indexPath.row) {
          case 0:
            cell = o.userDescriptionTableViewCell;
            if (cell) cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
            break;
          case 1:
            cell = centredCell(detailTr("agrees with"), ui::Color::black(), 0);
            cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
            break;
          case 2:
            cell = o.secondaryUserDescriptionTableViewCell;
            if (cell) {
              // The user has no profile to open here, so an agreement with an own rating gets
              // neither arrow nor highlight. tableViewWillSelectRowAtIndexPath and selectRatingRow
              // test the same thing.
              const bool opens = !agreedAuthorIsMe();
              cell->setAccessoryType(opens ? ui::TableViewCellAccessoryType::DisclosureIndicator
                                           : ui::TableViewCellAccessoryType::None);
              cell->setSelectionStyle(opens ? ui::TableViewCellSelectionStyle::Default
                                            : ui::TableViewCellSelectionStyle::None);
            }
            break;
          case 3:
            cell = o.recommendationDescriptionTableViewCell;
            break;
          default:
            styleAgreeRow();
            cell = o.agreeRecommendationTableViewCell;
            break;
        }
      } else {
        switch (indexPath.row) {
          case 0: {
            cell = o.userDescriptionTableViewCell;
            // Without an author there is no profile to open.
            const bool opens =
                (!recommendationFromMe_ || agreedToRecommendation_) && authorRowUser_ != nullptr;
            // Arrow and highlight follow opens, which is the exact opposite of the test that
            // refuses row 0 in tableViewWillSelectRowAtIndexPath. For an own rating the row opens
            // only if it agrees with another user's.
            if (cell) {
              cell->setAccessoryType(opens ? ui::TableViewCellAccessoryType::DisclosureIndicator
                                           : ui::TableViewCellAccessoryType::None);
              cell->setSelectionStyle(opens ? ui::TableViewCellSelectionStyle::Default
                                            : ui::TableViewCellSelectionStyle::None);
            }
            break;
          }
          case 1:
            cell = o.recommendationDescriptionTableViewCell;
            break;
          default:
            if (actionRowAgrees()) {
              cell = centredCell(detailTr(iAgreedRecommendation_ ? "You have agreed" : "Agree"),
                                 iAgreedRecommendation_ ? agreedTextColor() : agreeTextColor(),
                                 kDetailRowFontSize);
              // The same identifier as on the nib's agree cell, so the row is found under one name
              // in both layouts.
              cell->setAccessibilityIdentifier("ratingDetail.agree");
            } else {
              cell = centredCell(detailTr("Delete Rating"), deleteTextColor(), kDetailRowFontSize);
              cell->setAccessibilityIdentifier("ratingDetail.delete");
            }
            break;
        }
      }
      break;
    case 2:
      cell = centredCell(detailTr("New Rating"), newRatingTextColor(), kDetailRowFontSize);
      cell->setAccessibilityIdentifier("ratingDetail.add");
      return cell;
    default:
      cell = centredCell(detailTr("Report Abuse"), ui::Color::white(0.5), kDetailRowFontSize);
      cell->setAccessibilityIdentifier("ratingDetail.report");
      return cell;
  }
  // An outlet can be null, for instance after the view was unloaded; the table then gets a blank
  // cell instead of a null pointer.
  return cell ? cell : std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
}

std::optional<double> ORVRecommendationDetailTableViewController::tableViewHeightForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  switch (indexPath.section) {
    case 0:
      return kPlaceRowHeight;
    case 1:
      // The row numbers mirror those in tableViewCellForRowAtIndexPath. If they drift apart, the
      // text gets the height of another row.
      if (agreementLayout()) {
        switch (indexPath.row) {
          case 0:
          case 2:
            return kAuthorRowHeight;
          case 1:
            return kAgreesWithRowHeight;
          case 3:
            return textRowHeight();
          default:
            return kActionRowHeight;
        }
      }
      switch (indexPath.row) {
        case 0:
          return kAuthorRowHeight;
        case 1:
          return textRowHeight();
        default:
          return kActionRowHeight;
      }
    default:
      return kActionRowHeight;
  }
}

std::optional<double> ORVRecommendationDetailTableViewController::tableViewHeightForHeaderInSection(
    ui::TableView&, int section) {
  if (section < 0 || section > 3) return kDetailNoHeight;
  return kDetailHeaderHeights[section];
}

std::optional<double> ORVRecommendationDetailTableViewController::tableViewHeightForFooterInSection(
    ui::TableView&, int) {
  return kDetailNoHeight;
}

std::shared_ptr<ui::View>
ORVRecommendationDetailTableViewController::tableViewViewForHeaderInSection(ui::TableView&, int) {
  return std::make_shared<ui::View>();
}

std::shared_ptr<ui::View>
ORVRecommendationDetailTableViewController::tableViewViewForFooterInSection(ui::TableView&, int) {
  return std::make_shared<ui::View>();
}

void ORVRecommendationDetailTableViewController::tableViewWillDisplayCellForRowAtIndexPath(
    ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath&) {
  // The nib's agree row keeps its colour all the same, because that is painted on the label
  // covering the cell.
  cell.setBackgroundColor(ui::Color::white(1));
}

std::optional<ui::IndexPath>
ORVRecommendationDetailTableViewController::tableViewWillSelectRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  // Returning no path refuses the selection, so tableViewDidSelectRowAtIndexPath is not reached
  // for the place, the text, "agrees with" or an author row that opens nothing.
  if (indexPath.section == 0) return std::nullopt;
  if (indexPath.section == 1) {
    if (agreementLayout()) {
      if (indexPath.row == 1 || indexPath.row == 3) return std::nullopt;
      if (indexPath.row == 2 && agreedAuthorIsMe()) return std::nullopt;
    } else {
      if (indexPath.row == 1) return std::nullopt;
      if (indexPath.row == 0 &&
          ((recommendationFromMe_ && !agreedToRecommendation_) || !authorRowUser_)) {
        return std::nullopt;
      }
    }
  }
  return indexPath;
}

void ORVRecommendationDetailTableViewController::tableViewDidSelectRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  switch (indexPath.section) {
    case 1:
      selectRatingRow(indexPath.row);
      break;
    case 2:
      addNewRecommendation();
      break;
    case 3:
      reportAbuse();
      break;
    default:
      break;
  }
}

void ORVRecommendationDetailTableViewController::selectRatingRow(int row) {
  if (!recommendation_) return;
  if (agreementLayout()) {
    switch (row) {
      case 0:
        openUserDetail(recommendation_);
        break;
      case 2:
        if (!agreedAuthorIsMe()) openUserDetail(agreedToRecommendation_);
        break;
      case 4:
        // agreedRecommendation_ would not do here: at load it is true because the shown rating is
        // itself someone's agreement. iAgreedRecommendation_ tells whether the user has agreed.
        // The action goes to the underlying rating, not to that person's agreement.
        if (iAgreedRecommendation_) {
          revokeAgreeToRecommendation(agreedToRecommendation_);
        } else {
          agreeToRecommendation(agreedToRecommendation_);
        }
        break;
      default:
        break;
    }
    return;
  }
  // An own agreement opens the user agreed with, someone else's rating its author, and an own
  // plain rating nothing.
  if (row == 0) {
    if (recommendationFromMe_ && agreedToRecommendation_) {
      openUserDetail(agreedToRecommendation_);
    } else if (!recommendationFromMe_) {
      openUserDetail(recommendation_);
    }
    return;
  }
  if (row != 2) return;
  // The opposite of actionRowAgrees(), so a tap does what the row's label says.
  if ((recommendationFromMe_ || directRecommendation_) && !agreedToRecommendation_) {
    deleteRecommendation();
    return;
  }
  // If the user agreed with Ann's rating, recommendation_ is the user's agreement and Ann's rating
  // is the target. For someone else's rating the target is the rating shown.
  const auto& target =
      recommendationFromMe_ && agreedToRecommendation_ ? agreedToRecommendation_ : recommendation_;
  if (agreedRecommendation_) {
    revokeAgreeToRecommendation(target);
  } else {
    agreeToRecommendation(target);
  }
}

// --- Actions ------------------------------------------------------------------------------

void ORVRecommendationDetailTableViewController::openUserDetail(
    const std::shared_ptr<ORVHubRatingRecord>& rating) {
  const auto author = rating ? rating->hubAuthor() : nullptr;
  auto* nav = navigationController();
  // A rating without an author, or a screen outside a navigation controller, opens nothing.
  if (!author || !nav) return;
  auto profile = std::make_shared<ORVOtherUserProfileTableViewController>();
  profile->setMapViewPresentationDelegate(mapViewPresentationDelegate_);
  profile->setHubUser(author);
  nav->pushViewControllerAnimated(profile, true);
}

void ORVRecommendationDetailTableViewController::addNewRecommendation() {
  auto* nav = navigationController();
  if (!nav) return;
  auto write = std::make_shared<ORVWriteRecommendationViewController>();
  write->setMapObject(placeForActions());
  nav->pushViewControllerAnimated(write, true);
}

void ORVRecommendationDetailTableViewController::deleteRecommendation() {
  // The rating is removed through its place. Without a place or a rating this step is skipped, and
  // the screen is closed either way.
  if (const auto place = placeForActions(); place && recommendation_) {
    place->removeRecommendation(recommendation_);
  }
  if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

void ORVRecommendationDetailTableViewController::agreeToRecommendation(
    const std::shared_ptr<ORVHubRatingRecord>& rating) {
  // Kept in a member because the work may resume only after the prompt is answered, and the sheet
  // passes on nothing but its tag.
  currentRecommendationForAction_ = rating;
  if (ORVHubSyncPolicyController::sharedInstance()->syncAllowed()) {
    agreeToRecommendationAction();
  } else {
    showOnlinePrompt(kAgreePromptTag);
  }
}

void ORVRecommendationDetailTableViewController::revokeAgreeToRecommendation(
    const std::shared_ptr<ORVHubRatingRecord>& rating) {
  // Stored before the check for the same reason as in agreeToRecommendation, but with its own tag
  // so that the answer leads to the withdrawal.
  currentRecommendationForAction_ = rating;
  if (ORVHubSyncPolicyController::sharedInstance()->syncAllowed()) {
    revokeAgreeToRecommendationAction();
  } else {
    showOnlinePrompt(kRevokePromptTag);
  }
}

void ORVRecommendationDetailTableViewController::agreeToRecommendationAction() {
  if (!currentRecommendationForAction_) return;
  // The place's ratings are read again the next time they are shown.
  if (const auto place = placeForActions()) place->resetRecommendations();
  ORVHubObjectController::sharedInstance()->agreeRecommendation(currentRecommendationForAction_);
  // Both flags are set together, as each layout reads a different one when its action row is
  // tapped. They change at once, without waiting for a result from the Hub.
  agreedRecommendation_ = true;
  iAgreedRecommendation_ = true;
  // Done without animation because the reload right after it draws the rows anew with the new
  // label.
  deselectSelectedRow(false);
  if (const auto& table = tableView()) table->reloadData();
}

void ORVRecommendationDetailTableViewController::revokeAgreeToRecommendationAction() {
  if (!currentRecommendationForAction_) return;
  if (const auto place = placeForActions()) place->resetRecommendations();
  ORVHubObjectController::sharedInstance()->unagreeRecommendation(currentRecommendationForAction_);
  // agreedToRecommendation_ is left in place, so the rows stay the same and an own agreement can
  // be given again from the same row.
  agreedRecommendation_ = false;
  iAgreedRecommendation_ = false;
  deselectSelectedRow(false);
  if (const auto& table = tableView()) table->reloadData();
}

void ORVRecommendationDetailTableViewController::reportAbuse() {
  // Reporting takes two steps: the confirmation sheet here, then reportRatingAbuse once it is
  // dismissed. When sync is not allowed, the online prompt comes before both.
  if (ORVHubSyncPolicyController::sharedInstance()->syncAllowed()) {
    showActionSheetViewWithTitleCancelButtonTitleDesctructiveButtonTitleAndTag(
        detailTr("Do you want to file an abuse report about this rating?"), detailTr("Cancel"),
        detailTr("Report Abuse"), kReportConfirmTag);
  } else {
    showOnlinePrompt(kReportPromptTag);
  }
}

std::shared_ptr<ORVHubRatingRecord> ORVRecommendationDetailTableViewController::reportedRating()
    const {
  // An own rating is not reported to the Hub; only an own agreement has something to report.
  if (recommendationFromMe_ && !agreedToRecommendation_) return nullptr;
  // The own agreement is not reported: the rating it agrees with is.
  auto rating = recommendationFromMe_ ? agreedToRecommendation_ : recommendation_;
  // Someone else's agreement is reported itself, not the rating it agrees with. A rating without
  // an id yields null, which also removes the report row.
  return rating && rating->id() ? rating : nullptr;
}

void ORVRecommendationDetailTableViewController::reportRatingAbuse() {
  const auto rating = reportedRating();
  // Asked again here because the row was offered earlier; without a reportable rating there is
  // neither a report nor a thank-you message.
  if (!rating) return;
  ORVHubObjectController::reportAbuseRecommendation(*rating);
  accountscreens::showOkAlert(
      detailTr("Thank you. Your abuse report has been forwarded to Orvane."));
}

void ORVRecommendationDetailTableViewController::showOnlinePrompt(int tag) {
  showActionSheetViewWithTitleCancelButtonTitleDesctructiveButtonTitleAndTag(
      detailTr("This feature needs Internet access."), detailTr("Cancel"), detailTr("Go online"),
      tag);
}

void ORVRecommendationDetailTableViewController::
    showActionSheetViewWithTitleCancelButtonTitleDesctructiveButtonTitleAndTag(
        const std::string& title, const std::string& cancelTitle,
        const std::string& destructiveTitle, int tag) {
  // The sheet gets only a weak reference to the screen, so an open sheet does not keep the screen
  // alive.
  auto sheet = std::make_shared<ui::ActionSheet>(title, weakSelf<ui::ActionSheetDelegate>(),
                                                 cancelTitle, destructiveTitle);
  sheet->setActionSheetStyle(ui::ActionSheetStyle::BlackTranslucent);
  // The tag is all that tells the two delegate methods which question was answered, so each use
  // needs its own value.
  sheet->setTag(tag);
  sheet->showInView(*view());
}

void ORVRecommendationDetailTableViewController::actionSheetClickedButtonAtIndex(
    ui::ActionSheet& sheet, int buttonIndex) {
  // The destructive button is the one that goes ahead, also for "Go online"; the other choice only
  // clears the selection.
  if (buttonIndex == sheet.destructiveButtonIndex()) {
    switch (sheet.tag()) {
      case kAgreePromptTag:
        // Calls the action itself rather than agreeToRecommendation, which would show the prompt
        // again as long as sync is not allowed.
        agreeToRecommendationAction();
        break;
      case kRevokePromptTag:
        revokeAgreeToRecommendationAction();
        break;
      case kReportPromptTag:
        // Going online does not send the report yet; the user still has to confirm it. The answer
        // to this second sheet is handled in actionSheetDidDismissWithButtonIndex.
        showActionSheetViewWithTitleCancelButtonTitleDesctructiveButtonTitleAndTag(
            detailTr("Do you want to file an abuse report about this rating?"), detailTr("Cancel"),
            detailTr("Report Abuse"), kReportConfirmTag);
        break;
      default:
        break;
    }
  }
  deselectSelectedRow(true);
}

void ORVRecommendationDetailTableViewController::actionSheetDidDismissWithButtonIndex(
    ui::ActionSheet& sheet, int buttonIndex) {
  // The confirmed report waits for the dismissal, so that the thank-you alert does not appear
  // while the sheet is still on screen.
  if (sheet.tag() == kReportConfirmTag && buttonIndex == sheet.destructiveButtonIndex()) {
    reportRatingAbuse();
  }
  deselectSelectedRow(true);
}

void ORVRecommendationDetailTableViewController::deselectSelectedRow(bool animated) {
  const auto& table = tableView();
  if (!table) return;
  // Both sheet methods call this for the same sheet; the second call finds no selected row and
  // does nothing.
  if (const auto selected = table->indexPathForSelectedRow()) {
    table->deselectRowAtIndexPathAnimated(*selected, animated);
  }
}

// --- Avatars -------------------------------------------------------------------------------

void ORVRecommendationDetailTableViewController::userImageLoaded(
    const std::shared_ptr<ORVLazyLoadUser>& user) {
  // The service reports its own user type; a user that is not a Hub user has no row here.
  const auto hubUser = std::dynamic_pointer_cast<ORVHubUser>(user);
  if (!hubUser) return;
  // The two rows are tested separately, not as alternatives, because the same user can be in both,
  // for instance when someone agrees with a rating of their own.
  if (detailSameUser(hubUser, authorRowUser_) && outlets_.userAvatarImageView) {
    outlets_.userAvatarImageView->setImage(hubUser->userImage());
  }
  if (agreedToRecommendation_ && detailSameUser(hubUser, secondaryRowUser_) &&
      outlets_.secondaryUserAvatarImageView) {
    outlets_.secondaryUserAvatarImageView->setImage(hubUser->userImage());
  }
}
