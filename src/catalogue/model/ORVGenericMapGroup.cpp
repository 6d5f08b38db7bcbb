/*
 * Works out the section letter under which a record is listed and guards the two names it comes
 * from. dictKey() copies the localised name under the record's own lock, derives the letter with
 * that lock released, then takes the lock again to store it. The fold is one function shared by
 * the whole process, kept in a slot with a separate mutex, and the two locks are not held
 * together.
 */
#include "catalogue/model/ORVGenericMapGroup.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "platform/base/Mutex.h"

namespace {

base::Mutex& normalizerMutex() {
  static base::Mutex mutex;
  return mutex;
}

// The caller must hold normalizerMutex() for as long as it uses the returned reference.
ORVGenericMapGroup::SearchTextNormalizer& normalizerSlot() {
  static ORVGenericMapGroup::SearchTextNormalizer normalizer;
  return normalizer;
}

// The first character (code point) of UTF-8 text and its byte length; a
// malformed first byte counts as one character of its own.
std::string firstCharacter(const std::string& text) {
  if (text.empty()) return {};
  int32_t offset = 0;
  UChar32 c = 0;
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), offset, static_cast<int32_t>(text.size()),
          c);
  return text.substr(0, static_cast<size_t>(offset));
}

std::string upperCased(const std::string& character) {
  int32_t offset = 0;
  UChar32 c = 0;
  U8_NEXT(reinterpret_cast<const uint8_t*>(character.data()), offset,
          static_cast<int32_t>(character.size()), c);
  // U8_NEXT yields a negative value for malformed bytes; these come back unchanged.
  if (c < 0) return character;
  // This maps one code point to one code point, so "ß" stays "ß" and does not grow to "SS".
  const UChar32 upper = u_toupper(c);
  uint8_t buffer[U8_MAX_LENGTH];
  int32_t length = 0;
  UBool error = false;
  U8_APPEND(buffer, length, U8_MAX_LENGTH, upper, error);
  if (error) return character;
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
}

std::string sectionKeyOf(const std::string& nameLocalized) {
  const std::string first = firstCharacter(nameLocalized);
  if (first.size() == 1 && first[0] >= 'A' && first[0] <= 'Z') return first;

  // The function is copied so that it runs with the mutex released; a slow fold then holds up no
  // other thread.
  ORVGenericMapGroup::SearchTextNormalizer normalizer;
  {
    base::LockGuard lock(normalizerMutex());
    normalizer = normalizerSlot();
  }
  const std::string folded = normalizer ? normalizer(first) : first;
  const std::string foldedFirst = firstCharacter(folded);
  // Blanks and the removed punctuation fold to nothing; the key must still be
  // one character, so such a character stands for itself.
  return upperCased(foldedFirst.empty() ? first : foldedFirst);
}

}  // namespace

std::optional<std::string> ORVGenericMapGroup::name() const {
  base::LockGuard lock(fieldsMutex_);
  return name_;
}

void ORVGenericMapGroup::setName(std::optional<std::string> name) {
  base::LockGuard lock(fieldsMutex_);
  name_ = std::move(name);
}

std::optional<std::string> ORVGenericMapGroup::name_localized() const {
  base::LockGuard lock(fieldsMutex_);
  return nameLocalized_;
}

void ORVGenericMapGroup::setName_localized(std::optional<std::string> nameLocalized) {
  base::LockGuard lock(fieldsMutex_);
  nameLocalized_ = std::move(nameLocalized);
}

std::optional<std::string> ORVGenericMapGroup::dictKey() const {
  std::optional<std::string> nameLocalized;
  {
    base::LockGuard lock(fieldsMutex_);
    if (dictKey_) return dictKey_;
    nameLocalized = nameLocalized_;
  }
  if (!nameLocalized || nameLocalized->empty()) return std::nullopt;
  std::string key = sectionKeyOf(*nameLocalized);
  base::LockGuard lock(fieldsMutex_);
  // Another thread may have stored a key meanwhile; the first one stays, so readers agree.
  if (!dictKey_) dictKey_ = std::move(key);
  return dictKey_;
}

void ORVGenericMapGroup::setSearchTextNormalizer(SearchTextNormalizer normalizer) {
  base::LockGuard lock(normalizerMutex());
  normalizerSlot() = std::move(normalizer);
}
