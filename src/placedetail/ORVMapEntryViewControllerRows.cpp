// The place screen's rows: what each section holds, its cells and their
// heights, and the detail sections built from the place's fields.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/model/ORVMap.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "placedetail/MapEntryTableViewCell.h"
#include "placedetail/ORVBookingHotelTableViewCell.h"
#include "placedetail/ORVMapEntryDetailTableViewCell.h"
#include "placedetail/ORVMapEntryServices.h"
#include "placedetail/ORVMapEntryViewController.h"
#include "placedetail/ORVPinUploadImageAndRateTableViewCell.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVLine.h"
#include "places/ORVMapObject.h"
#include "places/ORVPersonalList.h"
#include "places/ORVPrivateUserMapObject.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVRatingRecord.h"
#include "places/ORVStation.h"
#include "places/ORVWikiArticle.h"
#include "platform/base/Files.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/Nib.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVPlatformExtensions.h"
#include "shell/ui/ORVTableViewCellWithLeftSidedButton.h"
#include "userdata/ORVHubList.h"
#include "userdata/ORVHubListService.h"

namespace {

// Text colour of rows that act like links: the list name, "Add a Note", the hotel price and the
// captions under the save, photo and rate buttons.
const ui::Color kRowLinkBlue{0, 122.0 / 255, 1, 1};
// Minimum press duration for the map row before the alert with the place's unique ID comes up, set
// high so that an ordinary touch on the map does not reach it.
constexpr double kMapCellLongPress = 10;

std::string rowText(const std::string& key) {
  return ORVLocalization::localizedString(key);
}

// printf-style filling of a localised format with one text argument.
std::string fillFormat(const std::string& format, const std::string& value) {
  std::string out;
  const auto at = format.find("%@");
  // A translation without the placeholder is returned as it is and the value is dropped.
  if (at == std::string::npos) return format;
  // Replaces the first "%@" only, stepping over its two characters: "%@: " filled with "List"
  // gives "List: ".
  out = format.substr(0, at) + value + format.substr(at + 2);
  return out;
}

// Fills the first integer conversion found with `value`, so "on %i lists" and 3 give "on 3 lists".
// The conversions are tried in the order of the list, not by their place in the text, and a single
// one is replaced. As the number goes in as text, the length modifier in a translation has no
// effect on the result.
std::string fillNumber(const std::string& format, long long value) {
  for (const char* conversion : {"%i", "%d", "%ld", "%li"}) {
    const auto at = format.find(conversion);
    if (at != std::string::npos) {
      return format.substr(0, at) + std::to_string(value) +
             format.substr(at + std::char_traits<char>::length(conversion));
    }
  }
  return format;
}

// `value` in the current locale with `formatter`'s settings.
std::string formatNumber(const icu::number::UnlocalizedNumberFormatter& formatter, double value) {
  UErrorCode status = U_ZERO_ERROR;
  // One status runs through both ICU calls: once the first has failed the second does nothing, so
  // a single check afterwards covers them.
  const icu::UnicodeString text =
      formatter.locale(icu::Locale::getDefault()).formatDouble(value, status).toString(status);
  // The fallback ignores locale and precision and writes six decimals, for example "8.500000" for
  // 8.5.
  if (U_FAILURE(status)) return std::to_string(value);
  std::string out;
  text.toUTF8String(out);
  return out;
}

// The review score as "##0.0": one fraction digit, no grouping.
std::string formatScore(float score) {
  // The fixed digit keeps a trailing zero, so 8 reads "8.0" in an English locale, and it rounds
  // away the noise of widening a float: 8.1f becomes about 8.1000004 as a double and still prints
  // as "8.1".
  return formatNumber(icu::number::NumberFormatter::with()
                          .precision(icu::number::Precision::fixedFraction(1))
                          .grouping(UNUM_GROUPING_OFF),
                      score);
}

// At most three fraction digits and no padding, with the locale's own grouping: in US English 80
// gives "80" and 1234.5 gives "1,234.5".
std::string formatDecimal(double value) {
  return formatNumber(
      icu::number::NumberFormatter::with().precision(icu::number::Precision::maxFraction(3)),
      value);
}

// Dequeues or creates a default-style cell and resets its accessory, selection style and
// accessibility identifier. Text, font, colour and alignment are not reset, so a row that shares
// its reuse identifier with another kind of row has to set those it depends on.
std::shared_ptr<ui::TableViewCell> plainCell(ui::TableView& table, const std::string& reuseId) {
  auto cell = table.dequeueReusableCellWithIdentifier(reuseId);
  if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, reuseId);
  cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Blue);
  // A reused cell does not keep the identifier of the row it showed before.
  cell->setAccessibilityIdentifier("");
  return cell;
}

// The text for one detail slot. The slot numbers are shared by this switch, the one in
// detailSlotPresent and the order of kDetailLabels; a new or moved field has to change in all
// three, and in kDetailSlots if the count changes.
std::optional<std::string> detailValue(ORVGenericMapObject& entry, std::size_t slot) {
  auto place = dynamic_cast<ORVMapObject*>(&entry);
  if (!place) return std::nullopt;
  switch (slot) {
    case 0:
      return place->denomination();
    case 1:
      // One address line is shown: the second is used only when the first is absent.
      if (auto first = place->address_1()) return first;
      return place->address_2();
    case 2:
      return place->phone();
    case 3: {
      if (auto* hotel = dynamic_cast<ORVAddonPublicMapObject*>(place)) {
        // For a hotel the booking page wins over its own website. The text is cut from "?aid=" on,
        // so "page.html?aid=1&x=2" shows as "page.html"; when the marker is absent, find returns
        // npos and substr keeps the whole string.
        if (auto uri = hotel->bookingUri()) return uri->substr(0, uri->find("?aid="));
      }
      return place->website().value_or("");
    }
    case 4:
      return place->opening_hours();
    case 5:
      return place->cuisine();
    case 6:
      return place->operatorName();
    default:
      return std::nullopt;
  }
}

// Indexed by slot number. Each entry is also the key handed to the localisation lookup, so the
// line break in the opening hours label is part of that key.
constexpr const char* kDetailLabels[] = {"Denomination",   "Address", "Phone",   "Website",
                                         "Opening\nHours", "Cuisine", "Operator"};

}  // namespace

// --- Detail sections ---------------------------------------------------------------------

bool ORVMapEntryViewController::detailSlotPresent(std::size_t slot) {
  // An entry that is not an ORVPublicMapObject, or no entry at all, has no detail slots and so
  // adds no detail sections to the table.
  auto place = std::dynamic_pointer_cast<ORVPublicMapObject>(mapEntry());
  if (!place) return false;
  switch (slot) {
    case 0:
      // Presence means that the optional holds a value, so a field set to an empty string still
      // gets a section of its own.
      return place->denomination().has_value();
    case 1:
      return place->address_1().has_value() || place->address_2().has_value();
    case 2:
      return place->phone().has_value();
    case 3: {
      if (place->website()) return true;
      // A hotel without a site of its own shows its booking page, when it has one.
      const auto hotel = std::dynamic_pointer_cast<ORVAddonPublicMapObject>(place);
      return hotel && hotel->bookingUri().has_value();
    }
    case 4:
      return place->opening_hours().has_value();
    case 5:
      return place->cuisine().has_value();
    case 6:
      return place->operatorName().has_value();
    default:
      return false;
  }
}

// Maps the i-th visible detail section to its slot by skipping the absent ones. With slots 1, 3
// and 4 present, i = 0 gives 1, i = 1 gives 3, i = 2 gives 4 and i = 3 gives nothing.
std::optional<std::size_t> ORVMapEntryViewController::detailSlot(std::size_t i) {
  std::size_t present = 0;
  for (std::size_t slot = 0; slot < kDetailSlots; ++slot) {
    if (!detailSlotPresent(slot)) continue;
    // The comparison uses the count before the increment, which makes i zero-based.
    if (present++ == i) return slot;
  }
  return std::nullopt;
}

// Adds each presence test as 0 or 1. It uses the same test as detailSlot, so every index below
// this count resolves to a slot as long as the place's fields do not change in between.
std::size_t ORVMapEntryViewController::numberOfDetailSections() {
  std::size_t count = 0;
  for (std::size_t slot = 0; slot < kDetailSlots; ++slot) count += detailSlotPresent(slot);
  return count;
}

// Returns the caption of the section. The cell built in cellForDetailSection shows it in textLabel
// and puts the value in detailTextLabel, the other way round from the names of this method and the
// next.
std::optional<std::string> ORVMapEntryViewController::detailTextLabelStringForDetailSection(
    std::size_t i) {
  const auto slot = detailSlot(i);
  if (!slot) return std::nullopt;
  return rowText(kDetailLabels[*slot]);
}

// Returns the value of the section. It is empty when `i` is past the last present slot, when there
// is no entry, or when detailValue finds nothing for the slot.
std::optional<std::string> ORVMapEntryViewController::textLabelStringForDetailSection(
    std::size_t i) {
  const auto slot = detailSlot(i);
  if (!slot || !mapEntry()) return std::nullopt;
  return detailValue(*mapEntry(), *slot);
}

// Only ever turns selection off, so the cell must arrive with a selectable style. The phone row
// loses its highlight when calls cannot be placed; the website row keeps it in every case.
void ORVMapEntryViewController::cellSelectionStyleForDetailSection(std::size_t i,
                                                                   ui::TableViewCell& cell) {
  const auto slot = detailSlot(i);
  // Only the phone (where calls can be placed) and the website rows act on a tap.
  if (slot && *slot != 3 && (*slot != 2 || !canPlaceCalls())) {
    cell.setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  }
}

std::shared_ptr<ui::TableViewCell> ORVMapEntryViewController::cellForDetailSection(
    std::size_t i, ui::TableView& table) {
  const auto label = detailTextLabelStringForDetailSection(i);
  // No slot for this index: the caller gets null and puts a plain cell in the row instead.
  if (!label) return nullptr;
  auto cell = std::dynamic_pointer_cast<ORVMapEntryDetailTableViewCell>(
      table.dequeueReusableCellWithIdentifier("c14"));
  if (!cell) {
    cell = std::make_shared<ORVMapEntryDetailTableViewCell>(ui::TableViewCellStyle::Value2, "c14");
  }
  // Has to come before cellSelectionStyleForDetailSection, because a reused cell may still carry
  // the None style of an earlier row.
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Blue);
  cell->textLabel()->setText(*label);
  cell->detailTextLabel()->setText(textLabelStringForDetailSection(i).value_or(""));
  cellSelectionStyleForDetailSection(i, *cell);
  return cell;
}

// --- Header ------------------------------------------------------------------------------

const std::shared_ptr<MapEntryTableViewCell>& ORVMapEntryViewController::cachedMapEntryCell() {
  // This cell is kept for measuring and is separate from the ones headerCell returns to the table.
  // If the layout fails to load, the member stays null and the next call tries again.
  if (!cachedMapEntryCell_) {
    cachedMapEntryCell_ =
        ui::Nib::loadFirst<MapEntryTableViewCell>(MapEntryTableViewCell::kLayoutName, nullptr);
  }
  return cachedMapEntryCell_;
}

// Finds the header height by binding the current place to the measuring cell and asking for its
// fitting height at the table's width, or the view's width while there is no table. Without a cell
// or a place it falls back to 44. What headerCell binds and what is bound here must stay the same,
// or the row height stops matching its content.
double ORVMapEntryViewController::calcMapEntryTableViewCellHeight() {
  const auto& cell = cachedMapEntryCell();
  if (!cell || !mapEntry()) return 44;
  cell->bind(*mapEntry());
  const double width = tableView() ? tableView()->bounds().width : view()->bounds().width;
  return cell->fittingHeight(width);
}

// The user's own place gets a plain row with its name and a disclosure arrow; other places get the
// full header layout, whose height comes from calcMapEntryTableViewCellHeight. The height method
// makes the same isOwnPlace split, so the two have to change together.
std::shared_ptr<ui::TableViewCell> ORVMapEntryViewController::headerCell(ui::TableView& table) {
  const auto& place = mapEntry();
  if (isOwnPlace()) {
    auto cell = plainCell(table, "c12");
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    cell->textLabel()->setText(place->nameLocalized().value_or(""));
    // The hotel price row uses the same reuse identifier and leaves its label centred and blue, so
    // alignment and colour are set back here.
    cell->textLabel()->setTextAlignment(ui::TextAlignment::Left);
    cell->textLabel()->setTextColor(ui::Color::black());
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<MapEntryTableViewCell>(
      table.dequeueReusableCellWithIdentifier("c10"));
  if (!cell) {
    cell = ui::Nib::loadFirst<MapEntryTableViewCell>(MapEntryTableViewCell::kLayoutName, nullptr);
  }
  // If the layout cannot be loaded the table still gets a cell, though an empty one.
  if (!cell) return plainCell(table, "c10");
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  if (place) cell->bind(*place);
  return cell;
}

// --- Rows ----------------------------------------------------------------------------------

bool ORVMapEntryViewController::placePinned() {
  // A missing entry and an unset flag both count as not pinned. The answer decides the caption and
  // icon of the save button and whether the pin colour row exists.
  return mapEntry() && mapEntry()->pinned().value_or(false);
}

// The folder of downloaded articles for the current map and language: map 42 with language "en"
// gives "wikipedia_42_en" inside the wiki directory. It is empty when the catalogue does not know
// the current map.
std::optional<std::string> ORVMapEntryViewController::articleFolder() {
  const auto map = ORVMapCatalogue::getDownloadMapWithMapID(currentMapID_);
  if (!map) return std::nullopt;
  // The longest result takes 32 bytes: 10 for the prefix, up to 20 for a signed 64-bit number, the
  // underscore and the terminator.
  char name[64];
  std::snprintf(name, sizeof name, "wikipedia_%" PRId64 "_", map->mapId());
  return base::files::join(ORVMap::wikiDirectoryPath(),
                           name + ORVDeviceInformationSingleton::getSupportedLanguageString());
}

std::shared_ptr<ui::TableViewCell> ORVMapEntryViewController::abstractCell(ui::TableView& table) {
  auto cell = plainCell(table, "c1");
  cell->setAccessibilityIdentifier("place.abstract");
  auto label = cell->textLabel();
  // Font and truncation mode must match the style used in abstractHeight, which measures this text
  // without the cell.
  label->setFont(ui::Font::system(kSmallSystemFontSize));
  label->setNumberOfLines(kAbstractLines);
  label->setLineBreakMode(ui::LineBreakMode::TruncateTail);
  auto place = mapObject();
  label->setText(place ? place->wikipediaAbstract().value_or("") : std::string());
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  bool downloaded = false;
  const bool hasPath = wikiArticle_ && wikiArticle_->uri().has_value();
  if (hasPath) {
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    const auto folder = articleFolder();
    // The arrow is taken away only when the map's article folder exists but this article's file is
    // not in it. Without such a folder the arrow stays, while the event still reports the article
    // as not downloaded.
    if (folder && base::files::isDirectory(*folder)) {
      downloaded = base::files::exists(*wikiArticle_->uri());
      if (!downloaded) cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
    }
  }
  const auto& entry = mapEntry();
  // The event is sent each time the cell is built, not once per visit to the screen. An entry
  // without a unique ID is reported as -1.
  nlohmann::json properties = {{"Orvane mapID", currentMapID_},
                               {"Orvane uniqueID", entry->uniqueId().value_or(-1)},
                               {"Orvane wiki article downloaded", downloaded},
                               {"Orvane has wiki article", hasPath},
                               {"Orvane link type", "wiki abstract"}};
  ORVMapEntryServices::current().trackEvent("on_screen: tapable wikipedia article link",
                                            entry->location(), properties);
  return cell;
}

namespace {

// Free space kept between the end of the list name and the right edge of the row.
constexpr double kRowMargin = 15;

// The lists row reads as one line: "List: " and then the list's name, both
// in the row's text size and centred on the row's height; the layout's head
// label is made for a small caption above the text.
void layOutListsRow(ORVTableViewCellWithLeftSidedButton& cell) {
  const auto& head = cell.headTextLabel();
  const auto& text = cell.textLabel();
  if (!head || !text) return;
  const ui::Rect content = cell.contentView()->bounds();
  // Read before either frame is changed: the place where the text used to start becomes the start
  // of the head label. With content 320 wide, x at 50 and a head 40 wide, the head covers 50 to 90
  // and the text starts at 90 with a width of 320 - 90 - 15 = 215.
  const double x = text->frame().x;
  // The width follows from the head's current text and font, so both must be set before this
  // function runs.
  const double headWidth = head->sizeThatFits({0, 0}).width;
  head->setFrame({x, 0, headWidth, content.height});
  const double textX = x + headWidth;
  // A long head label in a narrow row would make the width negative, hence the lower bound of
  // zero.
  text->setFrame({textX, 0, std::max(0.0, content.width - textX - kRowMargin), content.height});
  text->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
}

}  // namespace

std::shared_ptr<ui::TableViewCell> ORVMapEntryViewController::listsCell() {
  auto cell = ui::Nib::loadFirst<ORVTableViewCellWithLeftSidedButton>(
      ORVTableViewCellWithLeftSidedButton::kLayoutName, nullptr);
  // The rows loaded from a layout share this fallback: a bare cell, so that the table never
  // receives null.
  if (!cell) return std::make_shared<ui::TableViewCell>();
  if (auto detail = cell->detailTextLabel()) detail->setText("");
  auto place = mapObject();
  // The count picks the text: none shows the last used list, one shows the name of that list, and
  // two or more show the number of lists.
  const std::size_t n = place ? place->isInLists() : 0;
  std::optional<std::string> listName;
  if (n == 1) {
    if (auto list = std::dynamic_pointer_cast<ORVHubList>(place->inLists().begin()->second)) {
      listName = list->name();
    }
  } else if (n == 0) {
    if (auto list = ORVHubListService::sharedInstance()->lastList()) listName = list->name();
  }
  if (auto head = cell->headTextLabel()) {
    head->setHidden(false);
    head->setText(fillFormat("%@: ", rowText("List")));
    head->setTextColor(ui::Color::white(0.5));
    head->setFont(ui::Font::system(17));
  }
  if (auto text = cell->textLabel()) {
    // For n = 0 or 1 the list's name goes through the localisation lookup; for n = 3 an English
    // text reads "on 3 lists".
    text->setText(n < 2 ? rowText(listName.value_or(""))
                        : fillNumber(rowText("on %i lists"), static_cast<long long>(n)));
    text->setTextColor(kRowLinkBlue);
    text->setFont(ui::Font::system(17));
    text->setTextAlignment(ui::TextAlignment::Center);
  }
  // Comes after the texts and fonts are set, since the layout measures the head label.
  layOutListsRow(*cell);
  cell->setAccessibilityIdentifier("place.lists");
  if (auto button = cell->leftSidedButton()) {
    // The checkmark depends on membership alone, so a place on no list shows the last list's name
    // without a checkmark.
    setLeftSidedButtonImageWithCheckmarkAnimated(*button, n > 0, false);
    // The action holds the screen weakly, so a button cannot keep the controller alive and a late
    // tap after it is gone does nothing.
    std::weak_ptr<ORVMapEntryViewController> weak = self<ORVMapEntryViewController>();
    button->addTargetActionForControlEvents(
        ui::makeAction("addBookmarkButtonPressed:",
                       [weak](ui::Object* sender) {
                         if (auto screen = weak.lock()) screen->addBookmarkButtonPressed(sender);
                       }),
        ui::kControlEventTouchUpInside);
  }
  return cell;
}

std::shared_ptr<ui::TableViewCell> ORVMapEntryViewController::noteCell() {
  auto& editor = noteTextView();
  // Building this row replaces the editor's content with the stored note, so text that has not
  // been saved to the place is lost when the row is reloaded.
  if (auto place = mapObject()) editor->setText(place->note().value_or(""));
  // Follows setText because whether the placeholder is needed depends on the editor's new content.
  updateNotePlaceHolder();
  auto cell = ui::Nib::loadFirst<ORVTableViewCellWithLeftSidedButton>(
      ORVTableViewCellWithLeftSidedButton::kLayoutName, nullptr);
  if (!cell) return std::make_shared<ui::TableViewCell>();
  if (auto head = cell->headTextLabel()) head->removeFromSuperview();
  cell->setAccessibilityIdentifier("place.note");
  // The open state puts the controller's own editor and character counter into a newly loaded
  // cell; the closed state shows just the "Add a Note" link. The row height follows the same flag.
  if (showNoteTextField_) {
    if (auto text = cell->textLabel()) text->setText("");
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    editor->setClipsToBounds(true);
    cell->contentView()->addSubview(editor);
    if (remainingNoteCharsLabel_) {
      remainingNoteCharsLabel_->setAccessibilityIdentifier("place.note.remaining");
      cell->addSubview(remainingNoteCharsLabel_);
      // At the note's bottom right corner, as far in from the right edge as
      // the note's text and placeholder are from the left one.
      const ui::Rect f = remainingNoteCharsLabel_->frame();
      // The counter is a child of the cell while its position comes from the editor's size alone,
      // so the two line up when the editor sits at the cell's origin. An editor of 320 by 120, a
      // label of 40 by 20 and a margin of 5 put it at x = 275, y = 100.
      remainingNoteCharsLabel_->setFrame({editor->frame().width - f.width - kNoteTextMargin,
                                          editor->frame().height - f.height, f.width, f.height});
    }
  } else {
    if (auto text = cell->textLabel()) {
      text->setText(rowText("Add a Note"));
      text->setTextColor(kRowLinkBlue);
      text->setFont(ui::Font::system(17));
      text->setTextAlignment(ui::TextAlignment::Center);
      // Without the head label the text takes the row's whole height.
      const ui::Rect f = text->frame();
      // The same constant is the closed row's height in tableViewHeightForRowAtIndexPath, so the
      // text fills the row.
      text->setFrame({f.x, 0, f.width, kClosedNoteHeight});
      text->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
    }
    if (auto button = cell->leftSidedButton()) {
      button->setImageForState(ui::imageNamed("add_note"), ui::kControlStateNormal);
    }
  }
  return cell;
}

std::shared_ptr<ui::TableViewCell> ORVMapEntryViewController::hotelScoreCell() {
  auto cell = ui::Nib::loadFirst<ORVBookingHotelTableViewCell>(
      ORVBookingHotelTableViewCell::kLayoutName, nullptr);
  if (!cell) return std::make_shared<ui::TableViewCell>();
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  auto hotel = std::dynamic_pointer_cast<ORVAddonPublicMapObject>(mapEntry());
  if (!hotel) return cell;
  const auto score = static_cast<float>(hotel->reviewsScore());
  // A score of exactly 0 is treated as no score, and both labels are blanked instead of showing
  // "0.0" and a review count.
  if (score == 0) {
    cell->scoreLabel()->setText("");
    cell->secondaryScoreLabel()->setText("");
    return cell;
  }
  // Joins the description and the score, for example "Very good, 8.4".
  cell->scoreLabel()->setText(hotel->reviewsLocalizedDescription().value_or("") + ", " +
                              formatScore(score));
  cell->secondaryScoreLabel()->setText(
      fillNumber(rowText("Score from %i reviews"), static_cast<long long>(hotel->reviewsNumber())));
  return cell;
}

std::shared_ptr<ui::TableViewCell> ORVMapEntryViewController::hotelPriceCell(ui::TableView& table) {
  auto cell = plainCell(table, "c12");
  cell->setAccessibilityIdentifier("place.booking");
  auto hotel = std::dynamic_pointer_cast<ORVAddonPublicMapObject>(mapEntry());
  if (!hotel) return cell;
  // A price from the booking data is preferred, with the place's own stored price as the fallback;
  // the currency below is chosen in the same way.
  const double price = hotel->bookingPriceFrom().value_or(static_cast<double>(hotel->priceFrom()));
  const std::string currency =
      hotel->bookingPriceCurrency().value_or(hotel->priceCurrency().value_or(""));
  const std::string amount = currency + " " + formatDecimal(price);
  std::string text = rowText("Rooms from %@ %@");
  // Both placeholders are replaced in one go, so they must stand side by side with one space
  // between them, five characters in all. EUR and 80 turn the English text into "Rooms from EUR
  // 80"; a translation that separates them is shown unfilled.
  if (const auto at = text.find("%@ %@"); at != std::string::npos) {
    text = text.substr(0, at) + amount + text.substr(at + 5);
  }
  auto label = cell->textLabel();
  label->setText(text);
  // The amount went into the text as one piece, so the same string can be found again and set in
  // bold. The label therefore needs its text first.
  ORVPlatformExtensions::boldSubstring(*label, amount);
  label->setTextColor(kRowLinkBlue);
  label->setTextAlignment(ui::TextAlignment::Center);
  cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
  return cell;
}

std::shared_ptr<ui::TableViewCell> ORVMapEntryViewController::ticketCell() {
  auto cell = ui::Nib::loadFirst<ORVGetYourGuideBookTicketCell>(
      ORVGetYourGuideBookTicketCell::kLayoutName, nullptr);
  if (!cell) return std::make_shared<ui::TableViewCell>();
  cell->bookTicketLabel()->setText(rowText("Book a Ticket"));
  cell->bookTicketLabel()->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  return cell;
}

std::shared_ptr<ui::TableViewCell> ORVMapEntryViewController::pinRowCell() {
  auto cell = ui::Nib::loadFirst<ORVPinUploadImageAndRateTableViewCell>(
      ORVPinUploadImageAndRateTableViewCell::kLayoutName, nullptr);
  if (!cell) return std::make_shared<ui::TableViewCell>();
  // Read once, so that the caption and the icon of the save button agree.
  const bool pinned = placePinned();
  cell->pinLabel()->setText(rowText(pinned ? "Saved" : "Save"));
  cell->photoUploadLabel()->setText(rowText("Add Photo"));
  cell->rateLabel()->setText(rowText("Rate"));
  for (const auto& label : {cell->pinLabel(), cell->photoUploadLabel(), cell->rateLabel()}) {
    label->setTextColor(kRowLinkBlue);
  }
  cell->pinButton()->setAccessibilityIdentifier("place.save");
  cell->photoUploadButton()->setAccessibilityIdentifier("place.addPhoto");
  cell->rateButton()->setAccessibilityIdentifier("place.rate");
  // One weak reference is copied into the three button actions, so the cell does not keep the
  // screen alive.
  std::weak_ptr<ORVMapEntryViewController> weak = self<ORVMapEntryViewController>();
  cell->pinButton()->addTargetActionForControlEvents(
      ui::makeAction("pinToMapButtonPressed:",
                     [weak](ui::Object* sender) {
                       if (auto screen = weak.lock()) screen->pinToMapButtonPressed(sender);
                     }),
      ui::kControlEventTouchUpInside);
  cell->rateButton()->addTargetActionForControlEvents(
      ui::makeAction("writeRecommendation",
                     [weak](ui::Object*) {
                       if (auto screen = weak.lock()) screen->writeRecommendation();
                     }),
      ui::kControlEventTouchUpInside);
  cell->pinButton()->setImageForState(
      ui::imageNamed(pinned ? "filled_pinned_pin_icon" : "empty_pinned_pin_icon"),
      ui::kControlStateNormal);
  cell->photoUploadButton()->setImageForState(ui::imageNamed("camera_icon_large"),
                                              ui::kControlStateNormal);
  cell->rateButton()->setImageForState(ui::imageNamed("heart_icon_large"), ui::kControlStateNormal);
  const bool hub = ORVHubSyncPolicyController::sharedInstance()->hubEnabled();
  // The kinds of place that can be rated or given photos. Other entries keep the save button,
  // while the other two are disabled.
  const bool publicOrPrivate = std::dynamic_pointer_cast<ORVPublicMapObject>(mapEntry()) ||
                               std::dynamic_pointer_cast<ORVPrivateUserMapObject>(mapEntry());
  // Rating needs the ratings module's screens.
  cell->rateButton()->setEnabled(hub && publicOrPrivate && ORVMapEntryServices::current().ratings);
  cell->pinButton()->setAccessibilityIdentifier("place.save");
  cell->photoUploadButton()->setAccessibilityIdentifier("place.addPhoto");
  cell->rateButton()->setAccessibilityIdentifier("place.rate");
  cell->photoUploadButton()->addTargetActionForControlEvents(
      ui::makeAction("imageUploadButtonPressed:",
                     [weak](ui::Object* sender) {
                       if (auto screen = weak.lock()) screen->imageUploadButtonPressed(sender);
                     }),
      ui::kControlEventTouchUpInside);
  // Photos need the hub and one of the two kinds above, but not an ORVAddonPublicMapObject; the
  // rating button makes no such exception.
  cell->photoUploadButton()->setEnabled(
      hub && publicOrPrivate && !std::dynamic_pointer_cast<ORVAddonPublicMapObject>(mapEntry()));
  return cell;
}

std::shared_ptr<ui::TableViewCell> ORVMapEntryViewController::pinColorCell() {
  // Built once and then reused as it is, without the table's reuse pool. A colour changed on the
  // place later is not read again here while this cell is kept.
  if (pinColorSelectionCell_) return pinColorSelectionCell_;
  pinColorSelectionCell_ = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "");
  // The cell gets its size before the chooser adds its pins, as the table has not laid it out yet.
  pinColorSelectionCell_->setFrame({0, 0, view()->bounds().width, kPinColorRowHeight});
  if (pinColorChooser_) {
    if (auto place = mapEntry()) {
      if (const auto c = place->color()) {
        pinColorChooser_->setSelectedColor(ui::Color{c->red, c->green, c->blue, c->alpha});
      }
    }
    pinColorChooser_->addColoredPinsToView(*pinColorSelectionCell_->contentView());
    pinColorChooser_->setDelegate(self<ORVPinColorChooserDelegate>());
  }
  pinColorSelectionCell_->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  pinColorSelectionCell_->setBackgroundColor(ui::Color::white(1));
  return pinColorSelectionCell_;
}

// Serves two sections: the action section shows the place's name, the lines section shows the name
// of the line at this row.
std::shared_ptr<ui::TableViewCell> ORVMapEntryViewController::metroCell(ui::TableView& table,
                                                                        const ui::IndexPath& path) {
  auto cell = plainCell(table, "c15");
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  std::string text;
  if (path.section == metroActionSection_) {
    text = mapEntry() ? mapEntry()->nameLocalized().value_or("") : std::string();
  } else if (auto station = std::dynamic_pointer_cast<ORVStation>(mapEntry())) {
    const auto& lines = station->lines();
    // A row beyond the station's lines, or an empty entry among them, leaves the text blank
    // instead of reading out of range.
    if (path.row >= 0 && static_cast<std::size_t>(path.row) < lines.size() && lines[path.row]) {
      text = lines[path.row]->name().value_or("");
    }
  }
  cell->textLabel()->setText(text);
  return cell;
}

// --- Data source and delegate ----------------------------------------------------------

int ORVMapEntryViewController::numberOfSectionsInTableView(ui::TableView&) {
  // The stored count covers the fixed sections. Detail sections are counted afresh from the
  // place's fields on each call, so a field that appears or vanishes changes the total and the
  // table has to be reloaded.
  return static_cast<int>(numberOfSections_ + static_cast<std::int64_t>(numberOfDetailSections()));
}

int ORVMapEntryViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
  auto place = mapObject();
  if (section == showRecommendationsSection_) {
    const auto& ratings = place->recommendations();
    return ratings ? static_cast<int>(ratings->size()) : 0;
  }
  if (section == featurableRecommendationsSection_) {
    const auto ratings = place->recommendationsWithFeaturableRecommendations();
    return ratings ? static_cast<int>(ratings->size()) : 0;
  }
  if (section == metroLinesSection_) {
    auto station = std::dynamic_pointer_cast<ORVStation>(mapEntry());
    return station ? static_cast<int>(station->lines().size()) : 0;
  }
  // The second row is the pin colour chooser, which exists only while the place is pinned.
  if (section == pinRateAndPhotoUploadSection_) return placePinned() ? 2 : 1;
  // Sections without a list behind them have a single row, and so does each detail section.
  return 1;
}

std::shared_ptr<ui::TableViewCell> ORVMapEntryViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  // The base class gets the first chance and returns a cell for the map row; a null result means
  // that the row is handled below.
  if (auto mapCell = ORVTableViewWithMapCell::tableViewCellForRowAtIndexPath(table, path)) {
    // A map cell that comes back here already has its recogniser, and adding another each time
    // would show several alerts for one press.
    if (mapCell->gestureRecognizers().empty()) {
      auto press = std::make_shared<ui::LongPressGestureRecognizer>();
      press->setMinimumPressDuration(kMapCellLongPress);
      std::weak_ptr<ORVMapEntryViewController> weak = self<ORVMapEntryViewController>();
      ORVPlatformExtensions::setGestureHandlingBlock(*press, [weak](ui::GestureRecognizerState s) {
        auto screen = weak.lock();
        // A long press reports several states; reacting to Began alone shows the alert once per
        // press.
        if (!screen || s != ui::GestureRecognizerState::Began || !screen->mapEntry()) return;
        char id[32];
        // An entry without a unique ID shows 0. A signed 64-bit number needs at most 21 bytes with
        // its terminator, so the buffer is large enough.
        std::snprintf(id, sizeof id, "%" PRId64, screen->mapEntry()->uniqueId().value_or(0));
        auto alert = std::make_shared<ui::AlertView>(
            "Unique ID", id, std::weak_ptr<ui::AlertViewDelegate>{}, std::string("OK"));
        alert->show();
      });
      mapCell->addGestureRecognizer(press);
    }
    return mapCell;
  }
  const int s = path.section;
  if (s == 0) return headerCell(table);
  if ((s == showRecommendationsSection_ || s == featurableRecommendationsSection_) && mapObject()) {
    const auto services = ORVMapEntryServices::current();
    const auto ratings = s == showRecommendationsSection_
                             ? mapObject()->recommendations()
                             : mapObject()->recommendationsWithFeaturableRecommendations();
    // The table may ask for a row after the ratings have changed, so the index is checked again
    // here. Without the ratings module, or without a cell from it, the row becomes a plain one.
    if (services.ratings && ratings && path.row >= 0 &&
        static_cast<std::size_t>(path.row) < ratings->size()) {
      const auto& rating = (*ratings)[static_cast<std::size_t>(path.row)];
      services.trackEvent("on_screen: user review", std::nullopt,
                          {{"Orvane mapID", currentMapID_},
                           {"Orvane following author", services.ratings->authorFollowed(*rating)}});
      if (auto cell = services.ratings->ratingCell(table, rating)) {
        cell->setAccessibilityIdentifier("place.rating." + std::to_string(path.row));
        return cell;
      }
    }
    return plainCell(table, "c5");
  }
  if (s == wikiAbstractSection_) return abstractCell(table);
  // A half-open range: with the base at 3 and two detail sections, sections 3 and 4 match, and
  // subtracting the base gives the indices 0 and 1 that detailSlot expects.
  if (s >= baseMapDetailsSection_ &&
      s < baseMapDetailsSection_ + static_cast<std::int64_t>(numberOfDetailSections())) {
    if (auto cell =
            cellForDetailSection(static_cast<std::size_t>(s - baseMapDetailsSection_), table)) {
      return cell;
    }
    return plainCell(table, "c14");
  }
  if (s == addFavoritesSection_) return listsCell();
  if (s == addNoteSection_) return noteCell();
  if (s == bookingHotelScoreSection_) return hotelScoreCell();
  if (s == bookingHotelPriceSection_) return hotelPriceCell(table);
  if (s == getYourGuideBookTicketSection_) return ticketCell();
  // Row 1 can only be asked for while the place is pinned, as the row count is 1 otherwise.
  if (s == pinRateAndPhotoUploadSection_) return path.row == 0 ? pinRowCell() : pinColorCell();
  if (s == metroActionSection_ || s == metroLinesSection_) return metroCell(table, path);
  return plainCell(table, "c0");
}

double ORVMapEntryViewController::abstractHeight(ui::TableView& table) {
  auto place = mapObject();
  gfx::TextStyle style;
  style.font = gfx::UIFont::system(kSmallSystemFontSize);
  style.lineBreak = gfx::LineBreakMode::TruncateTail;
  // The text is measured 40 narrower than the table, and the lower bound keeps the width positive
  // for a table that has no size yet.
  const double width = std::max(1.0, table.bounds().width - 40);
  const gfx::Size size =
      gfx::measureText(place ? place->wikipediaAbstract().value_or("") : "", style, {width, 1500});
  // Adds 20 of vertical space and then applies the cap, so the cap includes that space: a text 60
  // high gives a row of 80 unless the maximum is lower.
  return std::min(size.height + 20, kMaxAbstractHeight);
}

std::optional<double> ORVMapEntryViewController::tableViewHeightForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  const int s = path.section;
  if (s == pinRateAndPhotoUploadSection_) {
    return path.row == 0 ? kPinRowHeight : kPinColorRowHeight;
  }
  if (s == 0) {
    // The own place's header is a plain one-line cell, so the table's default height is enough and
    // nothing is measured.
    if (isOwnPlace()) return table.rowHeight();
    return calcMapEntryTableViewCellHeight();
  }
  if (s == mapCellSection_) return kMapRowHeight;
  if (s == showRecommendationsSection_ || s == featurableRecommendationsSection_) {
    const auto services = ORVMapEntryServices::current();
    const auto ratings = s == showRecommendationsSection_
                             ? mapObject()->recommendations()
                             : mapObject()->recommendationsWithFeaturableRecommendations();
    // Same checks as in the cell builder. A rating with a message gets the taller row; a missing
    // rating or an absent ratings module gives the short one.
    if (services.ratings && ratings && path.row >= 0 &&
        static_cast<std::size_t>(path.row) < ratings->size() &&
        services.ratings->hasMessage(*(*ratings)[static_cast<std::size_t>(path.row)])) {
      return kRatingWithTextHeight;
    }
    return kRatingHeight;
  }
  // While the editor is open the height comes from a member, so it can change with the note;
  // closed, it is a constant.
  if (s == addNoteSection_) return showNoteTextField_ ? noteCellHeight_ : kClosedNoteHeight;
  if (s == wikiAbstractSection_) return abstractHeight(table);
  if (s >= baseMapDetailsSection_ &&
      s < baseMapDetailsSection_ + static_cast<std::int64_t>(numberOfDetailSections())) {
    const auto i = static_cast<std::size_t>(s - baseMapDetailsSection_);
    // The value is passed first and the caption second, and the helper works out the height from
    // the two texts. Both come from the methods that fill the cell, so height and content agree.
    return ORVMapEntryDetailTableViewCell::getCellHeightWithTextAndDetailText(
        textLabelStringForDetailSection(i).value_or(""),
        detailTextLabelStringForDetailSection(i).value_or(""));
  }
  return table.rowHeight();
}

std::optional<double> ORVMapEntryViewController::tableViewHeightForHeaderInSection(ui::TableView&,
                                                                                   int section) {
  // Leaves practically no gap above the first section. Between later sections, this header and the
  // footer of the section before add up to 10.
  return section == 0 ? 0.001 : 5.0;
}

std::optional<double> ORVMapEntryViewController::tableViewHeightForFooterInSection(ui::TableView&,
                                                                                   int) {
  return 5.0;
}

void ORVMapEntryViewController::tableViewWillDisplayCellForRowAtIndexPath(ui::TableView&,
                                                                          ui::TableViewCell& cell,
                                                                          const ui::IndexPath&) {
  // Applied as each row is about to appear, so it overrides any background that the cell's builder
  // or layout had set.
  cell.setBackgroundColor(ui::Color::white(1));
}
