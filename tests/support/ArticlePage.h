#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvtest {

// A generated encyclopedia article of about 1 MB in the shape of real ones,
// for the web view's benchmark and the desktop checks of the article viewer.
// The same arguments give the same page, byte for byte:
//  - an XHTML 1.0 page with its doctype, an inline style sheet of about
//    300 KB (class, id and descendant selectors, @media blocks; most rules
//    name classes the page never uses, as a site-wide sheet does);
//  - an infobox table of 80 rows (class "infobox vcard") with tables in
//    some of its rows, a contents block of 238 entries in three levels (the
//    `div id="toc"` form), as many sections with paragraphs, 40 data tables
//    ("wikitable"), 200 pictures (thumbnails with "srcset", a gallery, two
//    wide panoramas, some without a size), a list of 700 references, nine
//    navigation boxes at the end (eight of them tables in tables) and 8,000
//    links in all;
//  - named and numeric entities (&nbsp; &ndash; &eacute; &#160; ...) and
//    text in Greek, Cyrillic, Chinese, Japanese and Arabic.
// Half the pictures are files beside the page (`localPictures`, relative to
// the page's folder), half are asked of `remoteBase` (`remotePictures`, by
// URL path), so a test or benchmark serves them itself.
struct ArticlePage {
  std::string html;
  // Path relative to the page's folder ("Generated_files/p001.jpg") and bytes.
  std::vector<std::pair<std::string, std::string>> localPictures;
  // URL path on the remote server ("/upload/p002.png") and bytes.
  std::vector<std::pair<std::string, std::string>> remotePictures;

  // What the page holds, counted while it was written.
  struct Counts {
    int contentsEntries = 0;
    int infoboxRows = 0;
    int dataTables = 0;
    int links = 0;  // "a" elements with an "href"
    int pictures = 0;
    int references = 0;
    int styleRules = 0;
    std::size_t styleBytes = 0;
  } counts;
};

// The page whose remote pictures are asked of `remoteBase`
// ("http://127.0.0.1:8080", no trailing slash); the local ones sit in the
// folder `pictureFolder` beside the page.
ArticlePage generateArticlePage(const std::string& remoteBase,
                                const std::string& pictureFolder = "Generated_files");

// The page's text as a browser would draw it in runs: the text between
// tags with entities read, white space collapsed, the style sheet and the
// head left out; empty runs dropped. The floor of the benchmark draws these.
std::vector<std::string> plainTextRuns(const std::string& html);

// Writes the page as `directory`/`fileName` and its local pictures beside
// it (folders made as needed). False when a file could not be written.
bool writeArticlePage(const ArticlePage& page, const std::string& directory,
                      const std::string& fileName);

// Writes an article archive at `zipPath` as the map's article download is
// made ("wikipedia_<mapId>_<language>.zip" holding the folder
// "wikipedia_<mapId>_<language>/"): the page as the article of `title`
// (its file name is the title with "_" for blanks, extension "html") and
// its local pictures beside it. `orvane-article --install` and the article
// service install it over an installed set, leaving the set's other pages.
// False when the archive could not be written.
bool writeArticleArchive(const ArticlePage& page, const std::string& zipPath, std::int64_t mapId,
                         const std::string& language, const std::string& title);

}  // namespace orvtest
