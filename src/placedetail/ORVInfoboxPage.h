#pragma once

#include <optional>
#include <string>

// The infobox page: the infobox markup of an article (from the contents
// reader) on a small XHTML page of its own, "Infobox.html" in the article
// set, styled by "../infobox.css" in the article directory.
class ORVInfoboxPage {
 public:
  static constexpr const char* kFileName = "Infobox.html";

  // The page's text for the markup; every table start tag without attributes
  // gets the infobox table's class and style.
  static std::string html(const std::string& infoboxMarkup);
  // Writes the page atomically into the article set; its path, or nothing
  // when it could not be written (logged; a page written before stays).
  static std::optional<std::string> write(const std::string& articleSetDirectory,
                                          const std::string& infoboxMarkup);
};
