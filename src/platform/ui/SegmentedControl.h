#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Control.h"

namespace ui {

// A row of segments (titles or images), one of which is selected (-1 for
// none). A tap on an enabled segment selects it and sends the value-changed
// event when the selection changed (always when momentary). Setting the
// selection from code sends nothing. Main thread only.
class SegmentedControl : public Control {
 public:
  static constexpr int kNoSegment = -1;

  explicit SegmentedControl(std::vector<std::string> titles = {});
  ~SegmentedControl() override;

  int numberOfSegments() const { return static_cast<int>(segments_.size()); }
  int selectedSegmentIndex() const { return selected_; }
  void setSelectedSegmentIndex(int index);
  std::string titleForSegmentAtIndex(int index) const;
  void setTitleForSegmentAtIndex(std::string title, int index);
  Image imageForSegmentAtIndex(int index) const;
  void setImageForSegmentAtIndex(Image image, int index);
  void insertSegmentWithTitleAtIndexAnimated(std::string title, int index, bool animated);
  void insertSegmentWithImageAtIndexAnimated(Image image, int index, bool animated);
  void removeSegmentAtIndexAnimated(int index, bool animated);
  void removeAllSegments();
  bool isEnabledForSegmentAtIndex(int index) const;
  void setEnabledForSegmentAtIndex(bool enabled, int index);
  // 0: the width is shared out.
  double widthForSegmentAtIndex(int index) const;
  void setWidthForSegmentAtIndex(double width, int index);
  bool isMomentary() const { return momentary_; }
  void setMomentary(bool on) { momentary_ = on; }
  SegmentedControlStyle segmentedControlStyle() const { return style_; }
  void setSegmentedControlStyle(SegmentedControlStyle style) { style_ = style; }

  // The frame of a segment in this control's coordinates.
  Rect rectForSegmentAtIndex(int index) const;
  // What a tap on a segment does.
  void userTappedSegment(int index);

  Size sizeThatFits(const Size& size) const override;
  void drawRect(gfx::GraphicsContext& context, const Rect& rect) override;
  std::optional<Color> appearanceTintColor() const override;

 protected:
  void endTrackingWithTouch(const Touch& touch) override;

 private:
  struct Segment {
    std::string title;
    Image image;
    bool enabled = true;
    double width = 0;
  };

  std::vector<Segment> segments_;
  int selected_ = kNoSegment;
  bool momentary_ = false;
  SegmentedControlStyle style_ = SegmentedControlStyle::Plain;
};

}  // namespace ui
