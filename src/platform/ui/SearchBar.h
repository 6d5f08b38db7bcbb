#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace ui {

class Button;
class SearchBar;
class SearchDisplayController;
class TextField;

class SearchBarDelegate {
 public:
  virtual ~SearchBarDelegate() = default;
  virtual bool searchBarShouldBeginEditing(SearchBar& bar) {
    (void)bar;
    return true;
  }
  virtual void searchBarTextDidBeginEditing(SearchBar& bar) { (void)bar; }
  virtual bool searchBarShouldEndEditing(SearchBar& bar) {
    (void)bar;
    return true;
  }
  virtual void searchBarTextDidEndEditing(SearchBar& bar) { (void)bar; }
  // The range is in UTF-16 code units of the present text.
  virtual bool searchBarShouldChangeTextInRangeReplacementText(SearchBar& bar, const Range& range,
                                                               const std::string& text) {
    (void)bar, (void)range, (void)text;
    return true;
  }
  virtual void searchBarTextDidChange(SearchBar& bar, const std::string& text) {
    (void)bar, (void)text;
  }
  virtual void searchBarSearchButtonClicked(SearchBar& bar) { (void)bar; }
  virtual void searchBarBookmarkButtonClicked(SearchBar& bar) { (void)bar; }
  virtual void searchBarCancelButtonClicked(SearchBar& bar) { (void)bar; }
  virtual void searchBarResultsListButtonClicked(SearchBar& bar) { (void)bar; }
  // Where the bar sits: a bar attached to the top of the screen, right under
  // the status bar, draws its background under the status bar too.
  virtual BarPosition positionForBar(View& bar) {
    (void)bar;
    return BarPosition::Any;
  }
};

// A bar with a search field and optional cancel, bookmark and results-list
// buttons. Typing in the field asks and tells the delegate; setting the text
// from code does not tell the delegate (a search display controller using
// the bar follows it either way). The bar is first responder while its
// field is. Main thread only.
class SearchBar : public View {
 public:
  SearchBar();
  explicit SearchBar(const Rect& frame);
  ~SearchBar() override;

  const std::string& text() const;
  void setText(std::string text);
  const std::string& placeholder() const;
  void setPlaceholder(std::string placeholder);
  const std::string& prompt() const { return prompt_; }
  void setPrompt(std::string prompt);
  bool showsCancelButton() const { return showsCancel_; }
  void setShowsCancelButton(bool shows) { setShowsCancelButtonAnimated(shows, false); }
  void setShowsCancelButtonAnimated(bool shows, bool animated);
  bool showsBookmarkButton() const { return showsBookmark_; }
  void setShowsBookmarkButton(bool shows);
  bool showsSearchResultsButton() const { return showsResults_; }
  void setShowsSearchResultsButton(bool shows);
  BarStyle barStyle() const { return barStyle_; }
  void setBarStyle(BarStyle style);
  std::optional<Color> barTintColor() const { return barTintColor_; }
  void setBarTintColor(std::optional<Color> color);
  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool translucent) { translucent_ = translucent; }
  void setBackgroundImageForBarPositionBarMetrics(Image image, BarPosition position,
                                                  BarMetrics metrics);
  Image backgroundImageForBarPositionBarMetrics(BarPosition position, BarMetrics metrics) const;
  // What the delegate answers; Top without one.
  BarPosition barPosition() const;
  // How far the background reaches up under the status bar: the room
  // between the window's top and a bar attached to the top, else 0.
  double heightUnderStatusBar() const;
  TextAutocorrectionType autocorrectionType() const;
  void setAutocorrectionType(TextAutocorrectionType type);
  TextAutocapitalizationType autocapitalizationType() const;
  void setAutocapitalizationType(TextAutocapitalizationType type);
  KeyboardType keyboardType() const;
  void setKeyboardType(KeyboardType type);
  void setInputAccessoryView(std::shared_ptr<View> view);
  std::weak_ptr<SearchBarDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<SearchBarDelegate> delegate) { delegate_ = std::move(delegate); }

  // The field inside the bar (typing goes there) and the buttons.
  std::shared_ptr<TextField> searchField() const { return field_; }
  std::shared_ptr<Button> cancelButton() const { return cancelButton_; }
  std::shared_ptr<Button> bookmarkButton() const { return bookmarkButton_; }
  std::shared_ptr<Button> resultsButton() const { return resultsButton_; }

  bool canBecomeFirstResponder() const override;
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  // True while the search field holds the focus.
  bool isEditingText() const;

  // What the keyboard's search key does.
  void searchButtonPressed();

  void layoutSubviews() override;
  Size sizeThatFits(const Size& size) const override;
  void drawRect(gfx::GraphicsContext& context, const Rect& rect) override;
  std::optional<Color> appearanceTintColor() const override;

  // Used by a search display controller that works with this bar.
  void setDisplayController(std::weak_ptr<SearchDisplayController> controller) {
    displayController_ = std::move(controller);
  }

 private:
  class FieldDelegate;
  void buttonTapped(const Button* button);
  void textChanged();

  std::shared_ptr<TextField> field_;
  std::shared_ptr<FieldDelegate> fieldDelegate_;
  std::shared_ptr<Button> cancelButton_;
  std::shared_ptr<Button> bookmarkButton_;
  std::shared_ptr<Button> resultsButton_;
  std::string prompt_;
  bool showsCancel_ = false;
  bool showsBookmark_ = false;
  bool showsResults_ = false;
  BarStyle barStyle_ = BarStyle::Default;
  std::optional<Color> barTintColor_;
  bool translucent_ = true;
  std::map<BarPosition, Image> backgroundImages_;
  std::weak_ptr<SearchBarDelegate> delegate_;
  std::weak_ptr<SearchDisplayController> displayController_;
};

}  // namespace ui
