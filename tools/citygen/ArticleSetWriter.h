#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "citygen/Status.h"

namespace citygen {

// A section of an article page: its title (also its anchor, blanks as "_")
// and its text, at level 1 (a top-level section) to 3.
struct ArticleSection {
  std::string title;
  std::string text;
  int level = 1;
};

// A row of an article page's infobox.
struct InfoboxRow {
  std::string label;
  std::string value;
};

// Writes the offline article set of a map in one content language: the
// archive "wikipedia_<map id>_<lang>.zip" holding
// "wikipedia_<map id>_<lang>/<Title_with_underscores>.html" for each page, as
// the article service downloads and unpacks it. A page is well-formed XHTML
// (UTF-8, no entity beyond XML's own): the title, the abstract, a
// "myapp://infobox" link to the infobox, the contents table (table id "toc",
// entries of class "toclevel-N tocsection-M" with "tocnumber" and "toctext"
// spans), the infobox (class "infobox": the rows given), the sections with
// their anchors, and "See also" linking the three nearest other pages. The
// page uses the style sheet "../article.css" of the article directory.
class ArticleSetWriter {
 public:
  struct Page {
    std::int64_t placeId = 0;
    std::string title;
    std::string abstract;
    std::vector<ArticleSection> sections;
    std::vector<InfoboxRow> infobox;
    double latitude = 0;
    double longitude = 0;
  };

  // "Old Town Hall" gives "Old_Town_Hall.html".
  static std::string fileName(const std::string& title);
  // "wikipedia_<map id>_<lang>".
  static std::string setName(std::int64_t mapId, const std::string& language);
  // The page's XHTML, with links to the pages of `seeAlso`.
  static std::string pageHTML(const Page& page, const std::vector<const Page*>& seeAlso);
  // Writes the archive into `directory` (atomically; its path in `path`).
  // Pages whose title would leave the set ("/", a leading ".") are left out
  // and named in `skipped`. No pages: nothing is written.
  static Status write(const std::string& directory, std::int64_t mapId, const std::string& language,
                      const std::vector<Page>& pages, std::string* path,
                      std::vector<std::string>* skipped = nullptr);
};

}  // namespace citygen
