#pragma once

#include <memory>

#include "platform/ui/TableViewCell.h"

class ORVHubRatingRecord;
class ORVUILabel;
namespace ui {
class ImageView;
class Label;
}  // namespace ui

// A rating row of the place screen and the Ratings overview: the author's
// picture, name and date, the mark (with the agreed overlay for an
// agreement) and the text, top-aligned. Made by the layout
// "ORVRatingTableViewCell". Main thread.
//
// An agreement shows the text and the mark of the rating agreed with; when
// that rating is not stored, the row shows no text and no mark. A direct
// rating shows its own text and mark and no recipient.
class ORVRatingTableViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kNibName = "ORVRatingTableViewCell";
  static constexpr const char* kReuseIdentifier = "c5";
  // Row heights: with a text (the rating's own, or that of the rating an
  // agreement agrees with), and without.
  static constexpr double kHeightWithText = 62;
  static constexpr double kHeight = 55;
  // The agreed overlay laid over the mark of an agreement.
  static constexpr const char* kAgreedOverlayImage = "RatingOverlayAgreed";

  ORVRatingTableViewCell();
  ~ORVRatingTableViewCell() override;

  // A cell from its layout (registered on first use).
  static std::shared_ptr<ORVRatingTableViewCell> fromNib();
  void configureWithRecommendation(ORVHubRatingRecord& rating);

  // The rating has a text, or is an agreement whose agreed rating has one.
  // Reads the agreed rating from the Hub database the first time.
  static bool hasMessage(const ORVHubRatingRecord& rating);
  // The row height for the rating: kHeightWithText when it has a message.
  static double heightForRecommendation(const ORVHubRatingRecord& rating);
  // The icon of a mark in rating rows ("heart_med" ... "smiley_bad_med");
  // nullptr for a value outside 0 to 3.
  static const char* markImageName(std::int64_t mark);

  // Outlets, set by the layout.
  const std::shared_ptr<ui::ImageView>& userImageView() const { return userImageView_; }
  const std::shared_ptr<ui::ImageView>& ratingImageView() const { return ratingImageView_; }
  const std::shared_ptr<ui::ImageView>& ratingOverlayAgreedImageView() const {
    return ratingOverlayAgreedImageView_;
  }
  const std::shared_ptr<ui::Label>& userNameLabel() const { return userNameLabel_; }
  const std::shared_ptr<ui::Label>& dateLabel() const { return dateLabel_; }
  const std::shared_ptr<ORVUILabel>& ratingTextLabel() const { return ratingTextLabel_; }
  void setUserImageView(std::shared_ptr<ui::ImageView> view) { userImageView_ = std::move(view); }
  void setRatingImageView(std::shared_ptr<ui::ImageView> view) {
    ratingImageView_ = std::move(view);
  }
  void setRatingOverlayAgreedImageView(std::shared_ptr<ui::ImageView> view) {
    ratingOverlayAgreedImageView_ = std::move(view);
  }
  void setUserNameLabel(std::shared_ptr<ui::Label> label) { userNameLabel_ = std::move(label); }
  void setDateLabel(std::shared_ptr<ui::Label> label) { dateLabel_ = std::move(label); }
  void setRatingTextLabel(std::shared_ptr<ORVUILabel> label) {
    ratingTextLabel_ = std::move(label);
  }

 private:
  std::shared_ptr<ui::ImageView> userImageView_;
  std::shared_ptr<ui::ImageView> ratingImageView_;
  std::shared_ptr<ui::ImageView> ratingOverlayAgreedImageView_;
  std::shared_ptr<ui::Label> userNameLabel_;
  std::shared_ptr<ui::Label> dateLabel_;
  std::shared_ptr<ORVUILabel> ratingTextLabel_;
};
