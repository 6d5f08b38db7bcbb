#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Action.h"
#include "platform/ui/Types.h"

namespace ui {
class ActionSheetDelegate;
class AlertViewDelegate;
class BarButtonItem;
class Button;
class Object;
class Toolbar;
class View;
class ViewController;
}  // namespace ui

class ORVMapScreen;

// Small pieces of interface work that screens of every subsystem share.
// Class operations only; nothing is kept between calls.
//
// Threads: the operations that build or change views, alerts, action sheets,
// toolbars or windows run on the main thread; dateFormatted, the two
// measuring operations, categoryImageForCat and imageWithColorWithSize touch
// no screen state.
class ORVUserInterfaceUtil {
 public:
  ORVUserInterfaceUtil() = delete;

  using ViewControllers = std::vector<std::shared_ptr<ui::ViewController>>;
  // Stands for a controller class: true for a controller of the class or a
  // subclass of it (see kindOfClass).
  using ViewControllerClass = std::function<bool(const ui::ViewController&)>;

  template <class T>
  static ViewControllerClass kindOfClass() {
    return [](const ui::ViewController& vc) { return dynamic_cast<const T*>(&vc) != nullptr; };
  }

  // Shows an alert over the key window: the title, the message (empty for
  // none), the delegate, the tag, then the buttons. Button indices as the
  // delegate sees them: the cancel button (when given) 0, then the other
  // buttons in the order given. The alert stays alive until it is dismissed.
  static void showAlertViewWithTitleMessageDelegateTagCancelButtonTitleOtherButtonTitles(
      const std::string& title, const std::string& message,
      std::weak_ptr<ui::AlertViewDelegate> delegate, int tag,
      const std::optional<std::string>& cancelButtonTitle,
      const std::vector<std::string>& otherButtonTitles);

  // Shows an action sheet in `view` with the title, the delegate, the tag and
  // the black opaque style. Button indices as the delegate sees them: the
  // destructive button (when given) first, then the other buttons in the
  // order given, then the cancel button, which is the sheet's cancel button.
  static void
  showActionSheetInViewTitleDelegateTagCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
      ui::View& view, const std::string& title, std::weak_ptr<ui::ActionSheetDelegate> delegate,
      int tag, const std::string& cancelButtonTitle,
      const std::optional<std::string>& destructiveButtonTitle,
      const std::vector<std::string>& otherButtonTitles);

  // The relative text of a date (seconds since 1970) at the process clock's
  // now, s whole seconds before it: "%i min ago" (below an hour, and for
  // every date in the future, with 0), "%i h ago", "%i day ago" (1 day),
  // "%i days ago" (2 to 6), "%i week ago" (1 week), "%i weeks ago" (2 to 4,
  // below 35 days), then the date in the user's locale (ICU's default) with
  // the medium date style, in the default time zone. Each format is
  // localised before the number goes in place of its "%i".
  static std::string dateFormatted(double date);

  // Locks a navigation stack while a screen loads: for each controller in
  // order, its root view takes no touches, and its navigation controller's
  // bar takes touches only when the controller is of `exceptClass`. The
  // controllers of one stack share a bar, so the last one decides.
  static void disableUserInteractionOfViewControllersExceptBackButtonOfViewControllerClass(
      const ViewControllers& controllers, const ViewControllerClass& exceptClass);
  // Undoes it: the root views and the navigation bars take touches again.
  static void enableUserInteractionOfViewControllers(const ViewControllers& controllers);
  // The tablet's map screen: its toolbar and root view take touches when
  // `enabled`; its popover ignores taps outside it while not.
  static void enableIpadUserInteractionForMapViewController(bool enabled,
                                                            ORVMapScreen& mapViewController);

  // The size of `text` laid out in `font` within `size` (0 for an unlimited
  // side), not rounded. The line-break mode is not used: lines wrap at words.
  static ui::Size calcLabelSizeForFontConstrainedToSizeLineBreakMode(const std::string& text,
                                                                     const ui::Font& font,
                                                                     const ui::Size& size,
                                                                     ui::LineBreakMode mode);
  // That height divided by the font's point size, truncated.
  static int calcNumberOfLinesForFontConstrainedToSizeLineBreakMode(const std::string& text,
                                                                    const ui::Font& font,
                                                                    const ui::Size& size,
                                                                    ui::LineBreakMode mode);

  // A plain bar button item showing the package image of that name (without
  // an image when there is none) and sending `action`.
  static std::shared_ptr<ui::BarButtonItem> createToolbarBarButtonItemWithImageTargetAction(
      const std::string& imageName, ui::Action action);

  // The main screen's bounds, width and height exchanged while the status
  // bar is in a landscape orientation.
  static ui::Rect getCurrentScreenBoundsDependOnOrientation();

  // The keyboard bar of the form screens: "Previous", "Next" (localised;
  // bordered), a flexible space and the system done item, sending
  // gotToPreviousTextField, goToNextTextField and hideKeyboard to `target`;
  // the three in the done style in a guide edition on a phone, and when the
  // device does not report its idiom. Frame (0, 0, 320, 50), default style,
  // tint (0, 122/255, 1), sized to fit. Null when `target` is not an
  // ORVUIKeyBoardToolBarDelegate. The edition is read from ORVAppType, which
  // throws ORVConfigurationError for an unknown edition.
  static std::shared_ptr<ui::Toolbar> createPrevNextToolbarWithTarget(
      const std::shared_ptr<ui::Object>& target);

  // The icon of a place category: the package image "mapcat_<id>.png" of
  // the category, else of its parent, else of its grandparent; null when
  // none exists or there is no category. `Category` is the places model's
  // category (categoryID(), parentCategory() giving a pointer-like value).
  // A missing image that a fall-back replaces is not logged; one line names
  // the category's own image when no image of the three exists.
  template <class Category>
  static ui::Image categoryImageForCat(const Category* category) {
    if (!category) return {};
    if (auto image = categoryImageForCategoryID(category->categoryID())) return image;
    const auto parent = category->parentCategory();
    if (parent) {
      if (auto image = categoryImageForCategoryID(parent->categoryID())) return image;
      const auto grandparent = parent->parentCategory();
      if (grandparent) {
        if (auto image = categoryImageForCategoryID(grandparent->categoryID())) return image;
      }
    }
    reportMissingCategoryImage(category->categoryID());
    return {};
  }
  // The package image "mapcat_<id>.png", or a null image (not logged).
  static ui::Image categoryImageForCategoryID(long categoryID);
  // Logs that no image stands for the category.
  static void reportMissingCategoryImage(long categoryID);

  // A new image of `size` points at scale 1 filled with the colour.
  static ui::Image imageWithColorWithSize(const ui::Color& color, const ui::Size& size);

  // Unhighlights the button and, inside a view transition of the button with
  // the duration and options, sets its normal image to the package image
  // `normalImage`; when the transition ends, tells the delegate
  // animationBlockDidFinish when it is an ORVAnimationBlockDelegate. The
  // highlighted image name is not used.
  static void
  animateImgChangeForButtonNormalImgHighlightedImgAnimationDurationAnimationOptionDelegate(
      ui::Button& button, const std::string& normalImage, const std::string& highlightedImage,
      double duration, unsigned options, std::weak_ptr<ui::Object> delegate);

  // Connects the shell services that need the view kit: the e-mail check's
  // alert is shown with showAlertView... (title, message, the first button as
  // the cancel button), and the location service turns headings by the status
  // bar's orientation. Call once at start-up on the main thread, after
  // ORVShellSetup::configure().
  static void installShellHooks();
};
