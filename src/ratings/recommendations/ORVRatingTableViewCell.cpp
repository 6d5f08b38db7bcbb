/*
 * Fills a rating row and works out its height. Author and date come from the rating itself, while
 * text and mark come from the rating chosen for display, which can be the one it agrees with. The
 * message test and the height are static and need only the rating, so a table can ask for them
 * before it has a cell. Cells are reused, so the views are also reset where a rating has nothing
 * to show.
 */
#include "ratings/recommendations/ORVRatingTableViewCell.h"

#include <optional>
#include <string>

#include "hub/ORVHubUser.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "ratings/ORVHubRatingRecord.h"
#include "ratings/recommendations/ORVRatingCellLayouts.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVUILabel.h"
#include "shell/ui/ORVUserInterfaceUtil.h"

namespace {

// Takes a pointer so that an agreed rating that is not stored counts as having no text; an empty
// message counts the same.
bool ratingCellHasText(const ORVHubRatingRecord* rating) {
  if (!rating) return false;
  const auto text = rating->message();
  return text && !text->empty();
}

// An agreement that is not direct shows the rating it agrees with.
bool ratingCellShowsAgreed(const ORVHubRatingRecord& rating) {
  // An unset direct flag counts as false, so such an agreement shows the other rating.
  return rating.agreedRecommendation() && !rating.directRecommendation().value_or(false);
}

}  // namespace

ORVRatingTableViewCell::ORVRatingTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {}

ORVRatingTableViewCell::~ORVRatingTableViewCell() = default;

std::shared_ptr<ORVRatingTableViewCell> ORVRatingTableViewCell::fromNib() {
  // Must come before the load, which finds the layout by its name.
  ORVRatingCellLayouts::registerLayoutsOnce();
  return ui::Nib::loadFirst<ORVRatingTableViewCell>(kNibName, nullptr);
}

const char* ORVRatingTableViewCell::markImageName(std::int64_t mark) {
  switch (mark) {
    case ORVHubRatingRecord::kMarkHeart:
      return "heart_med";
    case ORVHubRatingRecord::kMarkLike:
      return "smiley_like_med";
    case ORVHubRatingRecord::kMarkOk:
      return "smiley_ok_med";
    case ORVHubRatingRecord::kMarkBad:
      return "smiley_bad_med";
    default:
      return nullptr;
  }
}

bool ORVRatingTableViewCell::hasMessage(const ORVHubRatingRecord& rating) {
  // The rating's own text is tested first, which spares reading the agreed rating when there is
  // one.
  if (ratingCellHasText(&rating)) return true;
  return rating.agreedRecommendation() && ratingCellHasText(rating.agreedToRating().get());
}

double ORVRatingTableViewCell::heightForRecommendation(const ORVHubRatingRecord& rating) {
  return hasMessage(rating) ? kHeightWithText : kHeight;
}

void ORVRatingTableViewCell::configureWithRecommendation(ORVHubRatingRecord& rating) {
  const auto author = rating.hubAuthor();
  if (userImageView_) {
    userImageView_->setImage(author ? author->userImage() : ORVHubUser::defaultUserImage());
  }

  // The rating whose text and mark are shown: an agreement shows the one it
  // agrees with (none when that one is not stored) under the agreed overlay.
  const ORVHubRatingRecord* shown = &rating;
  // Declared outside the branch because `shown` is a bare pointer: this keeps the agreed rating
  // alive until the text and mark are set.
  std::shared_ptr<ORVHubRatingRecord> agreed;
  const bool showsAgreed = ratingCellShowsAgreed(rating);
  if (showsAgreed) {
    agreed = rating.agreedToRating();
    shown = agreed.get();
  }
  if (ratingOverlayAgreedImageView_) {
    if (showsAgreed) {
      ratingOverlayAgreedImageView_->setImage(ui::imageNamed(kAgreedOverlayImage));
    }
    // Set in both cases, since a reused cell may come from an agreement.
    ratingOverlayAgreedImageView_->setHidden(!showsAgreed);
  }

  if (userNameLabel_) {
    std::string name;
    // The device's own user reads "Me" even when it has a name; a missing author and a missing or
    // empty name share the anonymous text.
    if (author && author->mainUser()) {
      name = ORVLocalization::localizedString("Me");
    } else if (const auto given = author ? author->name() : std::nullopt;
               given && !given->empty()) {
      name = *given;
    } else {
      name = ORVLocalization::localizedString("Anonymous user");
    }
    userNameLabel_->setText(name);
  }
  if (dateLabel_) {
    const auto date = rating.dateNumber();
    dateLabel_->setText(date ? ORVUserInterfaceUtil::dateFormatted(*date) : std::string());
  }
  if (ratingTextLabel_) {
    // The text test is false for a null `shown`, so the message is read only when there is one:
    // Good becomes “Good”, no text gives an empty label without quotes.
    ratingTextLabel_->setText(ratingCellHasText(shown) ? "\u201C" + *shown->message() + "\u201D"
                                                       : std::string());
  }
  if (ratingImageView_) {
    if (!shown) {
      // Clears the mark a reused cell still carries when the agreed rating is not stored.
      ratingImageView_->setImage({});
    } else if (const char* icon = markImageName(shown->rating())) {
      ratingImageView_->setImage(ui::imageNamed(icon));
    }
  }
  setNeedsLayout();
}
