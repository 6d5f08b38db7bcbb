/*
 * Extends labels, gesture recognisers, tables and push registration through the platform's own
 * interfaces, without keeping state here. Bold text is appended to the label's attributes after
 * UTF-16 positions are turned into byte offsets. A gesture block lives inside the recogniser's
 * action list, from which both the getter and the dispatch look it up.
 */
#include "shell/ui/ORVPlatformExtensions.h"

#include <unicode/unistr.h>

#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextUtf16.h"
#include "platform/ui/View.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace {

constexpr const char* kHandleGestureSelector = "handleGesture:";

// The action's handler: kept as this type so that the block can be found
// again in the recogniser's action list.
struct GestureBlockHandler {
  ORVPlatformExtensions::GestureHandlingBlock block;
  void operator()(ui::Object* sender) const {
    if (auto* recognizer = dynamic_cast<ui::GestureRecognizer*>(sender)) {
      ORVPlatformExtensions::handleGesture(*recognizer);
    }
  }
};

// Both the selector and the handler's type must match, so an action of the same name with another
// kind of handler is passed over. The result points into the recogniser's action list and holds
// only while that action stays there.
const GestureBlockHandler* findHandler(const ui::GestureRecognizer& recognizer) {
  for (const auto& action : recognizer.actions()) {
    if (action.selector != kHandleGestureSelector) continue;
    if (const auto* handler = action.handler.target<GestureBlockHandler>()) return handler;
  }
  return nullptr;
}

}  // namespace

void ORVPlatformExtensions::boldRange(ui::Label& label, const ui::Range& range) {
  const std::string& text = label.text();
  const std::int64_t length = ui::utf16Length(text);
  if (range.location < 0 || range.length <= 0 || range.location >= length) return;
  // Attributes count UTF-8 bytes while the range counts UTF-16 units. In "Zürich West", range {7,
  // 4} gives start 8 and end 12, because "ü" is one unit but two bytes.
  const std::size_t start = ui::utf16Prefix(text, range.location).size();
  // A range that runs past the end is cut there: with 11 units of text, {7, 10} still bolds the
  // last 4.
  const std::size_t end =
      ui::utf16Prefix(text, std::min(length, range.location + range.length)).size();
  auto attributes = label.textAttributes();
  gfx::TextStyle::Attribute bold;
  bold.start = start;
  bold.length = end - start;
  bold.bold = true;
  attributes.push_back(bold);
  label.setTextAttributes(std::move(attributes));
}

void ORVPlatformExtensions::boldSubstring(ui::Label& label, const std::string& substring) {
  if (substring.empty()) return;
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(label.text());
  // ICU reports the position in UTF-16 units, the unit boldRange() expects, and a negative value
  // when nothing matches.
  const std::int32_t at = text.indexOf(icu::UnicodeString::fromUTF8(substring));
  if (at < 0) return;
  boldRange(label, {at, icu::UnicodeString::fromUTF8(substring).length()});
}

void ORVPlatformExtensions::setGestureHandlingBlock(ui::GestureRecognizer& recognizer,
                                                    GestureHandlingBlock block) {
  // The old action goes first, so repeated calls leave one block instead of adding up; with an
  // empty block the work ends after the removal.
  recognizer.removeTargetAction(kHandleGestureSelector);
  if (!block) return;
  recognizer.addTargetAction(
      ui::Action{kHandleGestureSelector, GestureBlockHandler{std::move(block)}, {}});
}

ORVPlatformExtensions::GestureHandlingBlock ORVPlatformExtensions::gestureHandlingBlock(
    const ui::GestureRecognizer& recognizer) {
  const auto* handler = findHandler(recognizer);
  return handler ? handler->block : GestureHandlingBlock();
}

void ORVPlatformExtensions::handleGesture(ui::GestureRecognizer& recognizer) {
  if (const auto* handler = findHandler(recognizer); handler && handler->block) {
    handler->block(recognizer.state());
  }
}

std::optional<ui::IndexPath> ORVPlatformExtensions::indexPathForCellWithSubview(
    ui::TableView& table, const ui::View& view) {
  // A view's centre is given in its superview's coordinates, so the conversion must start from the
  // parent and not from the view itself. Without a superview there is nothing to convert from.
  const ui::View* parent = view.superview();
  if (!parent) return std::nullopt;
  const ui::Point center = table.convertPointFromView(view.center(), parent);
  return table.indexPathForRowAtPoint(center);
}

namespace {
// Badge, sound and alert.
constexpr unsigned kBadgeSoundAlert = 7;
}  // namespace

bool ORVPlatformExtensions::pushNotificationsEnabled() {
  auto& app = ui::Application::sharedApplication();
  if (ORVDeviceInformationSingleton::isIOS8Version())
    return app.isRegisteredForRemoteNotifications();
  return app.enabledRemoteNotificationTypes() != 0;
}

void ORVPlatformExtensions::registerForPushNotifications() {
  auto& app = ui::Application::sharedApplication();
  if (ORVDeviceInformationSingleton::isIOS8Version()) {
    ui::UserNotificationSettings settings;
    settings.types = kBadgeSoundAlert;
    app.registerUserNotificationSettings(settings);
    app.registerForRemoteNotifications();
    return;
  }
  app.registerForRemoteNotificationTypes(kBadgeSoundAlert);
}
