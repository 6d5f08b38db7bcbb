#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/base/Mutex.h"

// Base of every record the map lists show: a city map (ORVMap) and the
// catalogue's country, state and map-type groups. It carries the English name,
// the name in the content language and the one-letter section key under
// which lists group records.
//
// Any thread: every field is read and written under fieldsMutex_, a leaf lock
// (nothing else is locked or called while it is held).
class ORVGenericMapGroup {
 public:
  ORVGenericMapGroup() = default;
  virtual ~ORVGenericMapGroup() = default;
  ORVGenericMapGroup(const ORVGenericMapGroup&) = delete;
  ORVGenericMapGroup& operator=(const ORVGenericMapGroup&) = delete;

  std::optional<std::string> name() const;
  void setName(std::optional<std::string> name);
  std::optional<std::string> name_localized() const;
  void setName_localized(std::optional<std::string> nameLocalized);

  // The section key, computed from the first character of name_localized on
  // the first read that finds one and kept from then on (a later change of
  // the name does not change it). "A" to "Z" stand as they are; any other
  // character is folded with the search-text normaliser and the first
  // character of the result, in upper case, is the key ("Ä" gives "A", "1"
  // gives "1"). A character that folds to nothing is its own key. Nothing
  // while the record has no localised name.
  std::optional<std::string> dictKey() const;

  // The fold used for section keys: normalizeSearchText of the search thread
  // (lower case, blanks and ".-/()'" removed, Latin diacritics folded). The
  // places model installs it at start-up; until then a character is only
  // upper-cased. Any thread.
  using SearchTextNormalizer = std::function<std::string(const std::string&)>;
  static void setSearchTextNormalizer(SearchTextNormalizer normalizer);

 protected:
  // Guards the fields of this record and of its subclasses.
  mutable base::Mutex fieldsMutex_;

 private:
  std::optional<std::string> name_;
  std::optional<std::string> nameLocalized_;
  mutable std::optional<std::string> dictKey_;
};
