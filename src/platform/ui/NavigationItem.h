#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Object.h"

namespace ui {

class BarButtonItem;
class View;

// What a screen shows on the navigation bar while it is on top: a title or a
// title view, bar button items on the left and right, and the back item that
// the next screen's back button shows. Changes show on the bar at once (at
// its next layout). Main thread only.
class NavigationItem : public Object {
 public:
  explicit NavigationItem(std::string title = {});
  ~NavigationItem() override;

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  std::shared_ptr<View> titleView() const { return titleView_; }
  void setTitleView(std::shared_ptr<View> view);
  const std::string& prompt() const { return prompt_; }
  void setPrompt(std::string prompt);

  std::shared_ptr<BarButtonItem> leftBarButtonItem() const;
  void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item) {
    setLeftBarButtonItemAnimated(std::move(item), false);
  }
  void setLeftBarButtonItemAnimated(std::shared_ptr<BarButtonItem> item, bool animated);
  const std::vector<std::shared_ptr<BarButtonItem>>& leftBarButtonItems() const { return left_; }
  void setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items) {
    setLeftBarButtonItemsAnimated(std::move(items), false);
  }
  void setLeftBarButtonItemsAnimated(std::vector<std::shared_ptr<BarButtonItem>> items,
                                     bool animated);
  std::shared_ptr<BarButtonItem> rightBarButtonItem() const;
  void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item) {
    setRightBarButtonItemAnimated(std::move(item), false);
  }
  void setRightBarButtonItemAnimated(std::shared_ptr<BarButtonItem> item, bool animated);
  const std::vector<std::shared_ptr<BarButtonItem>>& rightBarButtonItems() const { return right_; }
  void setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items) {
    setRightBarButtonItemsAnimated(std::move(items), false);
  }
  void setRightBarButtonItemsAnimated(std::vector<std::shared_ptr<BarButtonItem>> items,
                                      bool animated);
  // The item the back button shows when this screen is below the top one.
  std::shared_ptr<BarButtonItem> backBarButtonItem() const { return back_; }
  void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item);
  bool hidesBackButton() const { return hidesBackButton_; }
  void setHidesBackButton(bool hides) { setHidesBackButtonAnimated(hides, false); }
  void setHidesBackButtonAnimated(bool hides, bool animated);
  bool leftItemsSupplementBackButton() const { return leftItemsSupplementBackButton_; }
  void setLeftItemsSupplementBackButton(bool on);

  // Used by navigation bars: the bar that shows this item, told about changes.
  void setDisplayBar(std::weak_ptr<View> bar) { bar_ = std::move(bar); }
  // Bumped by every change; a bar rebuilds its item views when it differs.
  unsigned revision() const { return revision_; }

 private:
  void changed();

  std::string title_;
  std::shared_ptr<View> titleView_;
  std::string prompt_;
  std::vector<std::shared_ptr<BarButtonItem>> left_;
  std::vector<std::shared_ptr<BarButtonItem>> right_;
  std::shared_ptr<BarButtonItem> back_;
  bool hidesBackButton_ = false;
  bool leftItemsSupplementBackButton_ = false;
  std::weak_ptr<View> bar_;
  unsigned revision_ = 0;
};

}  // namespace ui
