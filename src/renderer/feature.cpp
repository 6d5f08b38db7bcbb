/*
 * Holds the texts of one map feature in two parallel arrays of optionals, one UTF-8 and one
 * UTF-16, both indexed by text slot. Text stored with setText() waits as UTF-8 until a getter asks
 * for it; unicode() then converts it once and keeps the result for later calls. The setUni methods
 * skip the waiting form and fill the UTF-16 slot at once.
 */
#include "renderer/feature.h"

#include "renderer/transcoder.h"

namespace orvane {

feature::feature(std::uint32_t fid, std::uint32_t ruleGroupId, std::int32_t kind)
    : fid_(fid), ruleGroupId_(ruleGroupId), kind_(kind) {}

feature::~feature() = default;

void feature::set_geometry(std::unique_ptr<geometry> geometry) {
  geometry_ = std::move(geometry);
}

void feature::setText(text_slot slot, std::string utf8) {
  utf8_[slot] = std::move(utf8);
  // Drops the conversion of the earlier text. unicode() converts only when this slot is empty, so
  // a value left here would hide the new text.
  unicode_[slot].reset();
}

const std::string* feature::text(text_slot slot) const {
  return utf8_[slot] ? &*utf8_[slot] : nullptr;
}

// The returned pointer leads into the slot itself, so it holds only until the slot is set again or
// the feature is destroyed.
const std::u16string* feature::unicode(text_slot slot, bool keepUtf8) {
  if (!unicode_[slot] && utf8_[slot]) {
    // The text ends at its first zero byte, as a C string would.
    std::string_view text(*utf8_[slot]);
    // Without a zero byte find() gives npos, and substr() then keeps the whole text.
    unicode_[slot] = utf8_transcoder().transcode(text.substr(0, text.find('\0')));
    if (!keepUtf8) utf8_[slot].reset();
  }
  return unicode_[slot] ? &*unicode_[slot] : nullptr;
}

void feature::setUnicode(text_slot slot, const char* utf8) {
  if (!utf8) return;
  unicode_[slot] = utf8_transcoder().transcode(utf8);
  utf8_[slot].reset();
}

const std::u16string* feature::getName() {
  return unicode(NAME, true);
}
const std::u16string* feature::getRef() {
  return unicode(REF, true);
}
const std::u16string* feature::getHouseNumber() {
  return unicode(HOUSENUMBER, false);
}
const std::u16string* feature::getNameEN() {
  return unicode(NAME_EN, false);
}
const std::u16string* feature::getNameDE() {
  return unicode(NAME_DE, false);
}
const std::u16string* feature::getNameFR() {
  return unicode(NAME_FR, false);
}
const std::u16string* feature::getNameIT() {
  return unicode(NAME_IT, false);
}
const std::u16string* feature::getNameES() {
  return unicode(NAME_ES, false);
}

// The codes are not slot numbers: code 3 is French and code 4 Italian, while NAME_IT is slot 3 and
// NAME_FR slot 4.
const std::u16string* feature::getLangString(int languageCode) {
  switch (languageCode) {
    case 1:
      return getNameEN();
    case 2:
      return getNameDE();
    case 3:
      return getNameFR();
    case 4:
      return getNameIT();
    case 5:
      return getNameES();
    default:
      return nullptr;
  }
}

const std::u16string* feature::getString(int nameKind) {
  switch (nameKind) {
    case 1:
      return getName();
    case 2:
      return getRef();
    case 3:
      return getHouseNumber();
    default:
      return nullptr;
  }
}

void feature::setUniName(const char* utf8) {
  setUnicode(NAME, utf8);
}
void feature::setUniRef(const char* utf8) {
  setUnicode(REF, utf8);
}
void feature::setUniHouseNumber(const char* utf8) {
  setUnicode(HOUSENUMBER, utf8);
}
void feature::setUniNameEN(const char* utf8) {
  setUnicode(NAME_EN, utf8);
}
void feature::setUniNameDE(const char* utf8) {
  setUnicode(NAME_DE, utf8);
}
void feature::setUniNameIT(const char* utf8) {
  setUnicode(NAME_IT, utf8);
}
void feature::setUniNameFR(const char* utf8) {
  setUnicode(NAME_FR, utf8);
}
void feature::setUniNameES(const char* utf8) {
  setUnicode(NAME_ES, utf8);
}

bool feature::hasText() const {
  for (const auto& text : utf8_) {
    if (text) return true;
  }
  return unicode_[NAME].has_value();
}

}  // namespace orvane
