#pragma once

// The layout ("nib") "ORVRecommendationDetailTableViewController" of the
// rating detail screen: its grouped table and the cells it holds (the author
// row with picture, direct-rating badge, name and mark; the second author
// row; the text row with text and date; the agree row; and the new-rating,
// report and delete cells the screen only keeps). Its owner, the screen, gets
// them as outlets. Main thread.
class ORVRecommendationDetailLayouts {
 public:
  ORVRecommendationDetailLayouts() = delete;

  // The image of the badge over the author's picture of a direct rating.
  static constexpr const char* kDirectOverlayImage = "DirectRecommendationOverlay";

  static void registerLayouts();
  // The same, when the layout is not registered yet; the screen calls it when
  // it is made.
  static void registerLayoutsOnce();
};
