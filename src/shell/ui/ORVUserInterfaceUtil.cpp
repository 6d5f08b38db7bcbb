/*
 * Gathers stateless interface helpers: alerts and action sheets, relative dates, touch locking,
 * text measuring, the keyboard bar, category icons and button animation. Most work by building or
 * changing platform objects directly, and callbacks reach their receivers through weak references,
 * so a receiver that has gone is skipped. installShellHooks ties two of the pieces to other
 * services: it routes the input checker's alerts through the alert helper and gives the location
 * service a function that reads the status bar's orientation.
 */
#include "shell/ui/ORVUserInterfaceUtil.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "platform/base/Dates.h"
#include "platform/device/InterfaceOrientation.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "shell/ORVAppType.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVInputTextUtil.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVAnimationBlockDelegate.h"
#include "shell/ui/ORVBarColors.h"
#include "shell/ui/ORVMapScreen.h"
#include "shell/ui/ORVUIKeyBoardToolBarDelegate.h"

namespace {

// These are in seconds, the unit of the elapsed time in dateFormatted.
constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kWeek = 604800;

// The localised format with the number in place of its first "%i" (or
// "%d"). Translations are not trusted as printf formats.
std::string fillNumber(const char* format, std::int64_t number) {
  std::string text = ORVLocalization::localizedString(format);
  // Text with neither placeholder comes back without the number. Both placeholders are two
  // characters long, which is the length replaced below.
  auto at = text.find("%i");
  if (at == std::string::npos) at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(number));
  return text;
}

// ICU counts dates in milliseconds, hence the factor of 1000. If ICU can't supply a formatter, the
// result is a plain year-month-day date in UTC, not in the user's time zone.
std::string mediumDate(double secondsSince1970) {
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icu::Locale::getDefault()));
  if (!format) return base::dates::formatUtc(secondsSince1970, "%Y-%m-%d");
  icu::UnicodeString text;
  format->format(secondsSince1970 * 1000.0, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

// The interface orientation of the status bar, as the location service
// numbers it.
device::InterfaceOrientation statusBarOrientation() {
  // The cast changes the type and keeps the number, so both enumerations must number the
  // orientations alike.
  return static_cast<device::InterfaceOrientation>(
      ui::Application::sharedApplication().statusBarOrientation());
}

}  // namespace

void ORVUserInterfaceUtil::
    showAlertViewWithTitleMessageDelegateTagCancelButtonTitleOtherButtonTitles(
        const std::string& title, const std::string& message,
        std::weak_ptr<ui::AlertViewDelegate> delegate, int tag,
        const std::optional<std::string>& cancelButtonTitle,
        const std::vector<std::string>& otherButtonTitles) {
  auto alert =
      std::make_shared<ui::AlertView>(title, message, std::move(delegate), cancelButtonTitle);
  // The tag and all buttons are set before the alert is shown.
  alert->setTag(tag);
  for (const auto& other : otherButtonTitles) alert->addButtonWithTitle(other);
  alert->show();
}

void ORVUserInterfaceUtil::
    showActionSheetInViewTitleDelegateTagCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        ui::View& view, const std::string& title, std::weak_ptr<ui::ActionSheetDelegate> delegate,
        int tag, const std::string& cancelButtonTitle,
        const std::optional<std::string>& destructiveButtonTitle,
        const std::vector<std::string>& otherButtonTitles) {
  // No cancel title is given here, because the cancel button has to come after the other buttons.
  // With a destructive button and two others, the indices are 0 for destructive, 1 and 2 for the
  // others, and 3 for cancel.
  auto sheet = std::make_shared<ui::ActionSheet>(title, std::move(delegate), std::nullopt,
                                                 destructiveButtonTitle);
  sheet->setActionSheetStyle(ui::ActionSheetStyle::BlackOpaque);
  sheet->setTag(tag);
  for (const auto& other : otherButtonTitles) sheet->addButtonWithTitle(other);
  // addButtonWithTitle returns the index of the new button, which is what marks it as the cancel
  // button.
  sheet->setCancelButtonIndex(sheet->addButtonWithTitle(cancelButtonTitle));
  sheet->showInView(view);
}

std::string ORVUserInterfaceUtil::dateFormatted(double date) {
  // The fraction of a second is dropped. The next test is written as a negated "less than" because
  // a NaN fails every ordered comparison; testing for 35 days or more directly would let it
  // through to the integer cast.
  const double elapsed = std::trunc(base::dates::now() - date);
  // 35 days and more (or not a number): the date alone.
  if (!(elapsed < 35.0 * kDay)) return mediumDate(date);
  if (elapsed < 0) return fillNumber("%i min ago", 0);
  // Here elapsed lies between 0 and 35 days, so the cast can't overflow. The divisions below round
  // down: 7,000 seconds is 116 minutes and so gives 1 hour.
  const auto s = static_cast<std::int64_t>(elapsed);
  if (s < kHour) return fillNumber("%i min ago", s / kMinute);
  if (s < kDay) return fillNumber("%i h ago", s / kHour);
  // One day and one week have formats of their own, so that translations can use a singular.
  // 100,000 seconds lands here, while 200,000 gives 2 days in the next branch.
  if (s < 2 * kDay) return fillNumber("%i day ago", 1);
  if (s < kWeek) return fillNumber("%i days ago", s / kDay);
  if (s < 2 * kWeek) return fillNumber("%i week ago", 1);
  // 20 days is 1,728,000 seconds, which gives 2 weeks.
  return fillNumber("%i weeks ago", s / kWeek);
}

void ORVUserInterfaceUtil::
    disableUserInteractionOfViewControllersExceptBackButtonOfViewControllerClass(
        const ViewControllers& controllers, const ViewControllerClass& exceptClass) {
  for (const auto& controller : controllers) {
    if (!controller) continue;
    controller->view()->setUserInteractionEnabled(false);
    if (auto* navigation = controller->navigationController()) {
      // An empty exceptClass counts as no match and locks the bar; testing it first also avoids
      // calling an empty std::function, which throws. When A and B share a bar and only B matches,
      // the order A, B leaves the bar usable and B, A leaves it locked.
      navigation->navigationBar()->setUserInteractionEnabled(exceptClass &&
                                                             exceptClass(*controller));
    }
  }
}

void ORVUserInterfaceUtil::enableUserInteractionOfViewControllers(
    const ViewControllers& controllers) {
  for (const auto& controller : controllers) {
    if (!controller) continue;
    controller->view()->setUserInteractionEnabled(true);
    // A controller outside a navigation stack has no bar to unlock, so only its root view changes.
    if (auto* navigation = controller->navigationController()) {
      navigation->navigationBar()->setUserInteractionEnabled(true);
    }
  }
}

void ORVUserInterfaceUtil::enableIpadUserInteractionForMapViewController(
    bool enabled, ORVMapScreen& mapViewController) {
  if (auto toolbar = mapViewController.toolbar()) toolbar->setUserInteractionEnabled(enabled);
  // The map screen is reached through its own interface, so the root view needs a cast. If the
  // object isn't a view controller, only this step is skipped.
  if (auto* controller = dynamic_cast<ui::ViewController*>(&mapViewController)) {
    controller->view()->setUserInteractionEnabled(enabled);
  }
  // The sense is reversed: a disabled map has to ignore popover dismissal.
  mapViewController.setIgnorePopoverDismissal(!enabled);
}

ui::Size ORVUserInterfaceUtil::calcLabelSizeForFontConstrainedToSizeLineBreakMode(
    const std::string& text, const ui::Font& font, const ui::Size& size, ui::LineBreakMode mode) {
  (void)mode;
  gfx::TextStyle style;
  style.font = font;
  style.lineBreak = gfx::LineBreakMode::WordWrap;
  return gfx::measureText(text, style, size);
}

int ORVUserInterfaceUtil::calcNumberOfLinesForFontConstrainedToSizeLineBreakMode(
    const std::string& text, const ui::Font& font, const ui::Size& size, ui::LineBreakMode mode) {
  // Guards the division below; a font without a positive size yields 0 lines.
  if (font.size <= 0) return 0;
  const double height =
      calcLabelSizeForFontConstrainedToSizeLineBreakMode(text, font, size, mode).height;
  // The divisor is the point size, not the line height: a height of 50 at size 20 gives 2.5,
  // returned as 2.
  return static_cast<int>(height / font.size);
}

std::shared_ptr<ui::BarButtonItem>
ORVUserInterfaceUtil::createToolbarBarButtonItemWithImageTargetAction(const std::string& imageName,
                                                                      ui::Action action) {
  return ui::BarButtonItem::withImage(ui::imageNamed(imageName), ui::BarButtonItemStyle::Plain,
                                      std::move(action));
}

ui::Rect ORVUserInterfaceUtil::getCurrentScreenBoundsDependOnOrientation() {
  // This is a copy, so the exchange below doesn't alter the screen's own bounds. In landscape, 320
  // by 480 becomes 480 by 320, with the origin unchanged.
  ui::Rect bounds = ui::Screen::mainScreen().bounds();
  if (ui::isLandscape(ui::Application::sharedApplication().statusBarOrientation())) {
    std::swap(bounds.width, bounds.height);
  }
  return bounds;
}

std::shared_ptr<ui::Toolbar> ORVUserInterfaceUtil::createPrevNextToolbarWithTarget(
    const std::shared_ptr<ui::Object>& target) {
  auto delegate = std::dynamic_pointer_cast<ORVUIKeyBoardToolBarDelegate>(target);
  if (!delegate) return nullptr;
  std::weak_ptr<ORVUIKeyBoardToolBarDelegate> weak = delegate;
  // Binds one delegate method into a tap handler. The handler ignores the sender and holds the
  // target weakly, so a tap after the target has gone does nothing.
  auto send = [weak](void (ORVUIKeyBoardToolBarDelegate::*method)()) {
    return [weak, method](ui::Object*) {
      if (auto d = weak.lock()) ((*d).*method)();
    };
  };
  auto previous = ui::BarButtonItem::withTitle(
      ORVLocalization::localizedString("Previous"), ui::BarButtonItemStyle::Bordered,
      {"gotToPreviousTextField", send(&ORVUIKeyBoardToolBarDelegate::gotToPreviousTextField),
       target});
  auto next = ui::BarButtonItem::withTitle(
      ORVLocalization::localizedString("Next"), ui::BarButtonItemStyle::Bordered,
      {"goToNextTextField", send(&ORVUIKeyBoardToolBarDelegate::goToNextTextField), target});
  auto done = ui::BarButtonItem::withSystemItem(
      ui::BarButtonSystemItem::Done,
      {"hideKeyboard", send(&ORVUIKeyBoardToolBarDelegate::hideKeyboard), target});
  previous->setAccessibilityIdentifier("keyboard.previous");
  next->setAccessibilityIdentifier("keyboard.next");
  done->setAccessibilityIdentifier("keyboard.done");

  const auto idiom = ui::userInterfaceIdiom();
  // The edition is asked for before the idiom is compared, so an unknown edition throws on tablets
  // too. A device without an idiom gets the done style in any edition.
  if ((ORVAppType::isGuideApp() && idiom == ui::UserInterfaceIdiom::Phone) ||
      idiom == ui::UserInterfaceIdiom::Unspecified) {
    // Replaces the bordered style given to the first two items above.
    for (auto* item : {&previous, &next, &done}) (*item)->setStyle(ui::BarButtonItemStyle::Done);
  }

  // This is only a starting frame, as sizeToFit runs once the items are in.
  auto toolbar = std::make_shared<ui::Toolbar>(ui::Rect(0, 0, 320, 50));
  toolbar->setItems({previous, next, ui::BarButtonItem::flexibleSpace(), done});
  toolbar->setBarTintColor(std::nullopt);
  toolbar->setBarStyle(ui::BarStyle::Default);
  toolbar->setTintColor(ORVBarColors::inkOnLightBar());
  toolbar->setAccessibilityIdentifier("keyboard.bar");
  toolbar->sizeToFit();
  return toolbar;
}

ui::Image ORVUserInterfaceUtil::categoryImageForCategoryID(long categoryID) {
  return ui::imageNamedIfPresent("mapcat_" + std::to_string(categoryID) + ".png");
}

void ORVUserInterfaceUtil::reportMissingCategoryImage(long categoryID) {
  // Called for the log line that a failed lookup writes; the returned image is dropped.
  ui::imageNamed("mapcat_" + std::to_string(categoryID) + ".png");
}

ui::Image ORVUserInterfaceUtil::imageWithColorWithSize(const ui::Color& color,
                                                       const ui::Size& size) {
  // At scale 1 a point is one pixel, so 10 by 4 points makes a 10 by 4 pixel image.
  return ui::imageWithColor(color, size, 1);
}

void ORVUserInterfaceUtil::
    animateImgChangeForButtonNormalImgHighlightedImgAnimationDurationAnimationOptionDelegate(
        ui::Button& button, const std::string& normalImage, const std::string& highlightedImage,
        double duration, unsigned options, std::weak_ptr<ui::Object> delegate) {
  (void)highlightedImage;
  button.setHighlighted(false);
  // The button is captured by reference and must still exist when the animations block runs. The
  // image name is copied.
  ui::View::transitionWithViewDurationOptionsAnimationsCompletion(
      button, duration, options,
      [&button, normalImage] {
        button.setImageForState(ui::imageNamed(normalImage), ui::kControlStateNormal);
      },
      [delegate](bool) {
        // Locking keeps the delegate alive during the call. A delegate that has gone, or is of
        // another type, ends as a null listener and is skipped; the completion flag isn't looked
        // at.
        auto object = delegate.lock();
        if (auto* listener = dynamic_cast<ORVAnimationBlockDelegate*>(object.get())) {
          listener->animationBlockDidFinish();
        }
      });
}

void ORVUserInterfaceUtil::installShellHooks() {
  ORVInputTextUtil::setAlertPresenter([](const std::string& title,
                                         const std::optional<std::string>& message,
                                         const std::vector<std::string>& buttons) {
    std::optional<std::string> cancel;
    std::vector<std::string> others;
    // The check keeps front() and begin() + 1 valid. A list of "No" and "Yes" gives "No" as cancel
    // and "Yes" as the other button; an empty list gives neither.
    if (!buttons.empty()) {
      cancel = buttons.front();
      others.assign(buttons.begin() + 1, buttons.end());
    }
    // The delegate is empty, so no one is told which button was tapped.
    showAlertViewWithTitleMessageDelegateTagCancelButtonTitleOtherButtonTitles(
        title, message.value_or(""), {}, 0, cancel, others);
  });
  // The function itself is handed over, not the orientation of the moment.
  ORVCLLocation::sharedInstance()->setInterfaceOrientationSource(statusBarOrientation);
}
