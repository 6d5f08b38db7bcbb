/*
 * Fills a row for one map: its name, its state and country, and a button captioned as update or
 * outdated. bind() derives the caption and colours from the map's version and local style sheet,
 * and takes the second line from detailTextForMap(). Null views are skipped, so the layout's views
 * must be set before bind() for them to show anything.
 */
#include "store/ORVMapUpdateTableViewCell.h"

#include <unicode/unistr.h>

#include "catalogue/model/ORVMap.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Label.h"
#include "shell/ORVLocalization.h"
#include "store/ORVStoreText.h"

namespace {

constexpr double kUpdateButtonFontSize = 14;

// ICU maps case by the default locale, and the length can change: "ß" becomes "SS".
std::string upperCased(const std::string& text) {
  std::string out;
  icu::UnicodeString::fromUTF8(text).toUpper().toUTF8String(out);
  return out;
}

}  // namespace

ORVMapUpdateTableViewCell::ORVMapUpdateTableViewCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {}

std::string ORVMapUpdateTableViewCell::detailTextForMap(const ORVMap& map) {
  // Tests the state object, not its name: a state without a localized name still goes through
  // stateAndCountry(), with an empty string.
  if (map.state()) {
    return ORVStoreText::stateAndCountry(map.stateNameLocalized().value_or(""),
                                         map.countryNameLocalized().value_or(""));
  }
  return map.countryNameLocalized().value_or("");
}

void ORVMapUpdateTableViewCell::bind(ORVMap& map) {
  if (primaryLabel_) {
    primaryLabel_->setText(map.name_localized().value_or(""));
    primaryLabel_->setAdjustsFontSizeToFitWidth(true);
  }
  if (secondaryLabel_) secondaryLabel_->setText(detailTextForMap(map));

  // Either condition suffices: a map exactly at kFirstUpdatableVersion passes the version test,
  // yet counts as outdated when supportsQuarrix() holds and its style sheet is not stored locally.
  const bool needsNewDownload = map.version() < kFirstUpdatableVersion ||
                                (map.supportsQuarrix() && !map.existStyleSheetLocally());
  std::string title;
  if (needsNewDownload) {
    title = ORVLocalization::localizedString("Outdated");
    const auto dimmed = ui::Color::white(0.7);
    if (updateButton_) updateButton_->setTitleColorForState(dimmed, ui::kControlStateNormal);
    if (primaryLabel_) primaryLabel_->setTextColor(dimmed);
    if (secondaryLabel_) secondaryLabel_->setTextColor(dimmed);
  } else {
    title = ORVLocalization::localizedString("Update");
    if (primaryLabel_) primaryLabel_->setTextColor(ui::Color::white(1));
    if (secondaryLabel_) secondaryLabel_->setTextColor(ui::Color::white(1, 0.6));
    if (updateButton_) {
      updateButton_->setBackgroundImageForState(ui::imageNamed("stretchable_button_border_white"),
                                                ui::kControlStateNormal);
    }
  }
  if (updateButton_) {
    updateButton_->setTitleForState(upperCased(title), ui::kControlStateNormal);
    if (const auto label = updateButton_->titleLabel()) {
      label->setFont(ui::Font::system(kUpdateButtonFontSize));
    }
  }
}
