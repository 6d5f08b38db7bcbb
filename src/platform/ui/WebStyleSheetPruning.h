#pragma once

// Private to the view kit: style rules that cannot match a page, dropped
// before the page is parsed. The HTML layout engine tries every selector of
// every sheet on every element; real pages link sheets of thousands of rules
// written for a whole site, of which a page uses a few hundred.

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace ui {

// The tag names of a page's elements and the class names and ids they
// carry, read by a quick scan of the markup (tags and their attributes;
// comments and the text of scripts and style sheets skipped). Names are kept
// in lower case, so that a rule is kept whatever case it writes them in.
class PageSelectorNames {
 public:
  static PageSelectorNames scan(std::string_view html);

  // False only when no element of the page can carry that class or id.
  bool mayHaveClass(std::string_view name) const;
  bool mayHaveId(std::string_view id) const;
  // Tags the markup never names count too when the HTML parser makes such
  // elements on its own (html, head, body, tbody...).
  bool mayHaveTag(std::string_view tag) const;

 private:
  std::set<std::string, std::less<>> classes_;
  std::set<std::string, std::less<>> ids_;
  std::set<std::string, std::less<>> tags_;
  // A class or id attribute holds a character reference: its value is not
  // known without decoding, so every class (or id) may be present.
  bool anyClass_ = false;
  bool anyId_ = false;
};

// `css` without the rules none of whose selectors can match: a selector
// any of whose compounds names a tag, class or id that the page lacks. A
// kept rule's list of plain selectors loses those that cannot match. Rules
// inside @media blocks are pruned the same way, and a block left without
// rules goes; other at-rules, and everything from a place the scan cannot
// read on, are kept as written.
std::string pruneStyleSheet(std::string_view css, const PageSelectorNames& names);

// `css` without its comments, removed as the layout engine removes them
// before it parses a sheet: each time the first "/*" left up to the next
// "*/" after it, so that the text around a removed comment may make a new
// one. Where the engine meets a "/*" without an end it may loop for ever
// (one at the sheet's second byte); here the sheet ends there. The engine
// finds nothing left to remove in the result.
std::string withoutStyleComments(std::string_view css);

// The page with the sheets of its <style> elements pruned and without
// comments; nothing when neither changed a sheet.
std::optional<std::string> pruneInlineStyleSheets(std::string_view html,
                                                  const PageSelectorNames& names);

}  // namespace ui
