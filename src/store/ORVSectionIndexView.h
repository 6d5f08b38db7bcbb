#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

// The section index of a list: its titles stacked in a narrow column along
// the list's right edge, and a touch (or a finger sliding over the column)
// that hands the title under it, with its position in the column, to the
// owner, which jumps to a section. The title kSearchTitle is drawn as a
// magnifying glass and stands for the search bar at the top of the list.
// The background is clear. Main thread.
class ORVSectionIndexView : public ui::View {
 public:
  static constexpr const char* kSearchTitle = "{search}";
  static constexpr double kWidth = 22;
  static constexpr double kTitleHeight = 16;

  using Handler = std::function<void(const std::string& title, int index)>;

  ORVSectionIndexView();
  ~ORVSectionIndexView() override;

  const std::vector<std::string>& titles() const { return titles_; }
  // Replaces the titles and redraws; no titles hide the view.
  void setTitles(std::vector<std::string> titles);
  void setHandler(Handler handler) { handler_ = std::move(handler); }

  // Where the title at `index` is drawn, in this view's coordinates (the
  // column is centred vertically); an empty rectangle outside the titles.
  ui::Rect rectForTitleAtIndex(int index) const;
  // The title position under `point` (this view's coordinates), or nothing.
  std::optional<int> indexAtPoint(const ui::Point& point) const;

  void touchesBegan(const ui::Touches& touches) override;
  void touchesMoved(const ui::Touches& touches) override;
  void touchesEnded(const ui::Touches& touches) override;
  void layoutSubviews() override;
  void drawRect(gfx::GraphicsContext& context, const ui::Rect& rect) override;

 private:
  void touchAt(const ui::Touches& touches);
  // The height of one title: kTitleHeight, less when the view is too short.
  double titleHeight() const;

  std::vector<std::string> titles_;
  Handler handler_;
  // The title last handed over during this touch, so that sliding within
  // one title does not jump again.
  std::optional<int> lastTouched_;
};
