/*
 * Checks how a saved encyclopedia page is split into its table of contents and its infobox, and
 * how the infobox is then made into a page of its own. Fixture files, or page texts put together
 * in a test, go through ORVWikiArticleTOCXMLReader, which hands each part to a Recorder as its
 * delegate; the tests compare what arrived and how often. A part that is not found shows as a call
 * count of 0 and an empty optional, so a test asserts one of the two before it looks into the
 * value. The parse calls deliver before they return, which is why the helpers can give back a
 * filled recorder at once. Titles made from page URLs, the sort order of articles and the
 * numbering of contents are tested without a Recorder or with entries built by hand.
 */
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "placedetail/ORVInfoboxPage.h"
#include "placedetail/ORVWikiArticleTOCXMLReader.h"
#include "places/ORVWikiArticle.h"
#include "platform/base/Files.h"
#include "platform/base/HtmlText.h"
#include "platform/base/Log.h"
#include "support/TempDir.h"

namespace {

std::string fixture(const std::string& name) {
  return std::string(ORV_PLACEDETAIL_DATA) + "/" + name;
}

// An unreadable file fails the test under its name, but the empty text lets the caller run on, so
// a second failure may follow from the same cause.
std::string readFixture(const std::string& name) {
  auto text = base::files::readFile(fixture(name));
  EXPECT_TRUE(text) << name;
  return text.value_or("");
}

// The calls are counted beside the values because a second delivery would overwrite the first
// without a trace. The optionals tell "never delivered" from "delivered empty".
struct Recorder : ORVWikiArticleTOCXMLReaderDelegate {
  void finishedTOCParsing(std::vector<ORVTOCObject> toc) override {
    ++tocCalls;
    // The parameter hides the member of the same name, so "this->" is needed here and for the
    // infobox below.
    this->toc = std::move(toc);
  }
  void finishedWikipediaInfoboxParsing(std::string infobox) override {
    ++infoboxCalls;
    this->infobox = std::move(infobox);
  }
  int tocCalls = 0;
  int infoboxCalls = 0;
  std::optional<std::vector<ORVTOCObject>> toc;
  std::optional<std::string> infobox;
};

// Takes a plain path or a file URL. The recorder is owned here for the whole parse, which matters
// because the reader does not keep its delegate alive.
std::shared_ptr<Recorder> readPage(const std::string& urlOrPath) {
  auto recorder = std::make_shared<Recorder>();
  ORVWikiArticleTOCXMLReader reader;
  reader.setDelegate(recorder);
  reader.parseXMLFromURL(urlOrPath);
  return recorder;
}

// The same for a page held in memory, used for pages that are damaged or differ only in a detail.
std::shared_ptr<Recorder> readData(const std::string& page) {
  auto recorder = std::make_shared<Recorder>();
  ORVWikiArticleTOCXMLReader reader;
  reader.setDelegate(recorder);
  reader.parseXMLData(page);
  return recorder;
}

// Filled by position as {level, number, uri, label}. The first two have the same type, so swapping
// them in a list still compiles and shows only as a failed comparison.
struct Entry {
  std::uint64_t level;
  std::uint64_t number;
  std::string uri;
  std::string label;
};

void expectContents(const std::vector<ORVTOCObject>& toc, const std::vector<Entry>& expected) {
  // Guards the index into expected. A failed ASSERT leaves only this function; the calling test
  // carries on after it.
  ASSERT_EQ(toc.size(), expected.size());
  for (std::size_t i = 0; i < toc.size(); ++i) {
    EXPECT_EQ(toc[i].tocLevel, expected[i].level) << i;
    EXPECT_EQ(toc[i].tocNumber, expected[i].number) << i;
    EXPECT_EQ(toc[i].tocUri, expected[i].uri) << i;
    EXPECT_EQ(toc[i].tocLabel, expected[i].label) << i;
  }
}

}  // namespace

// --- The article record -----------------------------------------------------------------------

TEST(ArticleRecord, PageURLGivesTheTitleBack) {
  // The fragment, the directories and the ending ".html" go, then escapes are resolved and
  // underscores become blanks. "AC_DC%5Fband" first becomes "AC_DC_band" and then "AC DC band"; in
  // the other order the escaped underscore would survive. A dot inside the name, as in
  // "Ponte_D._Luís", stays.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"file:///s/wikipedia_123_de/Old_Town_Hall.html", "Old Town Hall"},
      {"file:///s/wikipedia_1_en/Torre_dos_Cl%C3%A9rigos.html", "Torre dos Clérigos"},
      {"file:///s/wikipedia_1_en/Torre_dos_Cl%C3%A9rigos.html#History", "Torre dos Clérigos"},
      {"/s/wikipedia_1_en/AC_DC%5Fband.html", "AC DC band"},
      {"Ponte_D._Lu%C3%ADs.html", "Ponte D. Luís"},
      {"Porto", "Porto"},
  };
  for (const auto& [url, title] : cases)
    EXPECT_EQ(ORVWikiArticle::titleForPageURL(url), title) << url;
}

TEST(ArticleRecord, NamingOperationsAndSortOrder) {
  ORVWikiArticle article(std::string("Sé do Porto"));
  EXPECT_EQ(article.nameLocalized(), "Sé do Porto");
  EXPECT_EQ(article.nameOrder1(), "Sé do Porto");
  EXPECT_EQ(article.title(), "Sé do Porto");
  EXPECT_FALSE(article.nameOrder2());
  EXPECT_FALSE(article.subtitle());
  // An article has a sort order of its own. The plain entry below gets -1 from the base class,
  // together with a log line.
  EXPECT_EQ(article.sortOrder(), 0);

  std::vector<std::string> lines;
  // The capture has to stand before sortOrder() is called, since the call itself writes the line.
  base::LogCapture capture(
      [&](base::LogLevel, const std::string&, const std::string& line) { lines.push_back(line); });
  ORVGenericDataEntry bare(std::string("x"));
  EXPECT_EQ(bare.sortOrder(), -1);
  ASSERT_EQ(lines.size(), 1u);
  // Only a part of the line is looked for, so text around it may change, but these words have to
  // match the logged ones letter for letter.
  EXPECT_NE(lines[0].find("ATTENTION OVERRIDDE THIS METHOD"), std::string::npos);
}

// --- The contents ---------------------------------------------------------------------------

TEST(ContentsReader, FullPageGivesLevelsNumbersAndCleanedTitlesWithoutLeftOutSections) {
  const auto read = readPage(fixture("Full_page.html"));
  ASSERT_EQ(read->tocCalls, 1);
  // The numbers are taken from the page and not counted, so they may jump, here from 2 to 13.
  expectContents(*read->toc, {
                                 {1, 1, "#History", "History"},
                                 {2, 1, "#Early_years", "Early years of the house"},
                                 {1, 2, "#Rooms", "Rooms & halls"},
                                 {1, 13, "#Notes_and_references", "Notes and references"},
                             });
  EXPECT_EQ(read->infoboxCalls, 1);
}

// The list shows each sub-entry under its parent's number, never the
// parent's number alone (the page's number text "1.1" reads as 1).
TEST(ContentsReader, SubEntriesAreNumberedUnderTheirParent) {
  const auto read = readPage(fixture("Full_page.html"));
  ASSERT_TRUE(read->toc);
  // A top entry shows its own number, such as 13, while a sub-entry is counted within its parent.
  EXPECT_EQ(contentsNumbers(*read->toc), (std::vector<std::string>{"1", "1.1", "2", "13"}));

  // The numbering depends on level and number alone, so address and title stay unset.
  const auto entry = [](std::uint64_t level, std::uint64_t number) {
    ORVTOCObject e;
    e.tocLevel = level;
    e.tocNumber = number;
    return e;
  };
  // In "three levels" the two entries of level 3 become 1.1.1 and 1.1.2 although both carry the
  // number 1. The next entry of level 2 goes on with 1.2, and the new top entry 2 starts its
  // sub-entries again at 2.1.
  const struct Case {
    const char* name;
    std::vector<ORVTOCObject> toc;
    std::vector<std::string> numbers;
  } cases[] = {
      {"three levels",
       {entry(1, 1), entry(2, 1), entry(3, 1), entry(3, 1), entry(2, 1), entry(1, 2), entry(2, 2)},
       {"1", "1.1", "1.1.1", "1.1.2", "1.2", "2", "2.1"}},
      {"no number texts", {entry(1, 0), entry(2, 0), entry(1, 0)}, {"1", "1.1", "2"}},
      {"a level skipped", {entry(1, 4), entry(3, 4), entry(2, 4)}, {"4", "4.1", "4.2"}},
      {"a sub-entry first", {entry(2, 0), entry(1, 3)}, {"1", "3"}},
      {"no level", {entry(0, 5), entry(2, 5)}, {"5", "5.1"}},
      {"none", {}, {}},
  };
  // The other cases are irregular lists. Number 0 means the page gave none, so top entries are
  // counted 1, 2. A level 3 directly under level 1 gets a single further part, 4.1, and the level
  // 2 after it continues with 4.2. A sub-entry without a parent is numbered like a top entry, and
  // level 0 counts as the top level.
  for (const Case& c : cases) {
    EXPECT_EQ(contentsNumbers(c.toc), c.numbers) << c.name;
  }
}

TEST(ContentsReader, FileURLsAndPlainPathsReadTheSame) {
  const std::string path = fixture("Full_page.html");
  const auto byPath = readPage(path);
  ASSERT_TRUE(byPath->toc && byPath->infobox);
  // As a web view resolves links: with or without the empty host, with the
  // local host, escaped, with a fragment.
  std::string escaped = path;
  // 9 is the length of "Full_page", and %5F is its underscore in escaped form. The search runs
  // from the end so that the file name is changed and not a directory of the same name.
  escaped.replace(escaped.rfind("Full_page"), 9, "Full%5Fpage");
  for (const std::string& url : {"file://" + path, "file:" + path, "file://localhost" + path,
                                 "file://" + escaped + "#History"}) {
    const auto byURL = readPage(url);
    ASSERT_TRUE(byURL->toc) << url;
    // The contents are compared by their count alone, the infobox by its whole text.
    EXPECT_EQ(byPath->toc->size(), byURL->toc->size()) << url;
    EXPECT_EQ(byPath->infobox, byURL->infobox) << url;
  }
}

TEST(ContentsReader, PagesWithOneOfTheTwo) {
  const auto noInfobox = readPage(fixture("No_infobox.html"));
  EXPECT_EQ(noInfobox->infoboxCalls, 0) << "a class \"infobox-header\" is no infobox";
  ASSERT_EQ(noInfobox->tocCalls, 1);
  expectContents(*noInfobox->toc, {{1, 1, "#Only", "Only"}});

  const auto noContents = readPage(fixture("No_contents.html"));
  // A part the page does not have brings no call at all, rather than a call with an empty value.
  EXPECT_EQ(noContents->tocCalls, 0);
  ASSERT_EQ(noContents->infoboxCalls, 1);
  EXPECT_EQ(*noContents->infobox, "<div class=\"infobox\"><p>Area<br></br>0.2 ha</p></div>")
      << "an empty element is written with a start and an end tag";
}

TEST(ContentsReader, DamagedPagesDeliverWhatEndedBeforeTheFirstError) {
  // A part is delivered as soon as it has ended, even if the page breaks later. One still open at
  // the break is dropped and never handed over half read.
  const auto cut = readPage(fixture("Cut_off.html"));
  EXPECT_EQ(cut->tocCalls, 1);
  EXPECT_EQ(cut->infoboxCalls, 0);

  // A bare "&" is no reference, in XML as in HTML.
  const auto ampersand = readData(
      "<html><body><table id=\"toc\"><tr><td><ul><li class=\"toclevel-1\"><a href=\"#A\">"
      "<span class=\"toctext\">Before</span></a></li></ul></td></tr></table>"
      "<p>Tom & Jerry</p><table class=\"infobox\"><tr><td>Never read</td></tr></table>"
      "</body></html>");
  // The contents end before "Tom & Jerry" and are delivered; the infobox comes after the error and
  // is never reached. The entry has number 0 because its link holds no "tocnumber" span.
  ASSERT_EQ(ampersand->tocCalls, 1);
  expectContents(*ampersand->toc, {{1, 0, "#A", "Before"}});
  EXPECT_EQ(ampersand->infoboxCalls, 0);

  // A file that does not exist gives neither a call nor an exception.
  const auto missing = readPage(fixture("No_such_page.html"));
  EXPECT_EQ(missing->tocCalls + missing->infoboxCalls, 0);
}

TEST(ContentsReader, NoDocumentTypeDefinitionIsRead) {
  // The page declares entities that build on each other: "a" is ten letters and "b" is eight times
  // "a", so each "&b;" would grow to 80 letters, and every further level would multiply that
  // again. The page is refused as a whole, so neither part arrives.
  const std::string page =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE html [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>\n"
      "<html><body><table id=\"toc\"><tr><td><ul><li class=\"toclevel-1\"><a href=\"#x\">"
      "<span class=\"toctext\">&b;</span></a></li></ul></td></tr></table>"
      "<div class=\"infobox\">&b;</div></body></html>";
  const auto read = readData(page);
  EXPECT_EQ(read->tocCalls + read->infoboxCalls, 0);
}

// A document type is allowed with or without an external identifier (which
// is never fetched); one that brings declarations of its own is not read.
TEST(ContentsReader, DocumentTypesWithAndWithoutSystemIdentifier) {
  // "&nbsp;" and "&eacute;" are not among the five references XML knows by itself, so this body
  // also shows that they are read without any declaration.
  const std::string body =
      "<html><body><table id=\"toc\"><tr><td><ul><li class=\"toclevel-1\"><a href=\"#x\">"
      "<span class=\"toctext\">Ten&nbsp;metres</span></a></li></ul></td></tr></table>"
      "<div class=\"infobox\">&eacute;</div></body></html>";
  // The flag tells whether the page is read. What decides is the bracketed part with declarations,
  // even where it gives "nbsp" its usual character and even next to a system identifier.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},
      {"<!DOCTYPE html>", true},
      {"<!DOCTYPE html SYSTEM \"about:legacy-compat\">", true},
      {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
       "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">",
       true},
      {"<!DOCTYPE html [<!ENTITY nbsp \"&#160;\">]>", false},
      {"<!DOCTYPE html SYSTEM \"x.dtd\" [<!ENTITY nbsp \"&#160;\">]>", false},
  };
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  for (const auto& [doctype, read] : cases) {
    // The XML declaration must be the very first thing in a document, so the document type goes
    // behind it.
    const auto result = readData("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doctype + body);
    if (!read) {
      EXPECT_EQ(result->tocCalls + result->infoboxCalls, 0) << doctype;
      continue;
    }
    ASSERT_EQ(result->tocCalls, 1) << doctype;
    expectContents(*result->toc, {{1, 0, "#x", "Ten\u00A0metres"}});
    EXPECT_EQ(result->infobox, "<div class=\"infobox\">\u00E9</div>") << doctype;
  }
}

TEST(ContentsReader, StopsOnceBothAreDeliveredAndReadsToTheEndOtherwise) {
  const std::string contents =
      "<table id=\"toc\"><tr><td><ul><li class=\"toclevel-1\"><a href=\"#x\">"
      "<span class=\"toctext\">X</span></a></li></ul></td></tr></table>";
  const std::string infobox = "<div class=\"infobox\">i</div>";
  // The page breaks after the two: a reader that went on would log the error.
  const std::string damagedTail = "<p>unclosed <b></p>";
  // The flag tells whether the reader has to run into the damaged tail. With both parts delivered,
  // in either order, it must stop before it; with only one it has to look on for the other and so
  // meets the error.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"<html><body>" + contents + infobox + damagedTail + "</body></html>", false},
      {"<html><body>" + infobox + contents + damagedTail + "</body></html>", false},
      {"<html><body>" + contents + damagedTail + "</body></html>", true},
      {"<html><body>" + infobox + damagedTail + "</body></html>", true},
  };
  for (const auto& [page, readsOn] : cases) {
    // Both are made anew for each page, so lines of one page do not count for the next. The vector
    // comes before the capture and so outlives it, since the callback writes into it.
    std::vector<std::string> lines;
    base::LogCapture capture([&](base::LogLevel, const std::string&, const std::string& line) {
      lines.push_back(line);
    });
    readData(page);
    EXPECT_EQ(!lines.empty(), readsOn) << page;
  }
}

// --- Markup of real encyclopedia pages ----------------------------------------------------------

TEST(ContentsReader, TheInfoboxIsTheFirstElementWhoseClassListHoldsInfobox) {
  // The class must be a whole word of the list, in lower case, at any place and between blanks or
  // tabs. "infoboxes" and "infobox-header" contain the letters but are other words.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"infobox", true},
      {"infobox vcard", true},
      {"infobox geography vcard", true},
      {"vcard infobox", true},
      {"  infobox\tvcard ", true},
      {"infoboxes", false},
      {"infobox-header", false},
      {"vcard", false},
      {"Infobox", false},
      {"", false},
  };
  for (const auto& [classes, isInfobox] : cases) {
    const auto read = readData("<html><body><table class=\"" + classes +
                               "\"><tr><td>Built 1790</td></tr></table></body></html>");
    ASSERT_EQ(read->infoboxCalls, isInfobox ? 1 : 0) << "\"" << classes << "\"";
    if (isInfobox) {
      // The parser gives a tab in an attribute value as a blank.
      std::string written = classes;
      std::replace(written.begin(), written.end(), '\t', ' ');
      EXPECT_EQ(*read->infobox,
                "<table class=\"" + written + "\"><tr><td>Built 1790</td></tr></table>");
    }
  }
  // The first that holds it, wherever it stands.
  const auto read = readData(
      "<html><body><div class=\"infobox-header\">h</div><div class=\"box\">"
      "<table class=\"infobox geography vcard\"><tr><td>Porto</td></tr></table></div>"
      "<table class=\"infobox\"><tr><td>second</td></tr></table></body></html>");
  ASSERT_EQ(read->infoboxCalls, 1);
  EXPECT_EQ(*read->infobox,
            "<table class=\"infobox geography vcard\"><tr><td>Porto</td></tr></table>");
}

// HTML's named references are read in text and in attribute values, in the
// contents and in the infobox; an unknown one is kept as written.
TEST(ContentsReader, HtmlEntitiesAreReadAsTheirCharacters) {
  struct Case {
    std::string written;
    std::string text;  // as read
  };
  // The names are case-sensitive: "&eacute;" and "&Eacute;" are two characters, and "&NBSP;" is as
  // unknown as "&foo;".
  const std::vector<Case> cases = {
      {"&nbsp;", "\u00A0"}, {"&ndash;", "\u2013"}, {"&eacute;", "\u00E9"}, {"&Eacute;", "\u00C9"},
      {"&amp;", "&"},       {"&#160;", "\u00A0"},  {"&#x2013;", "\u2013"}, {"&hellip;", "\u2026"},
      {"&foo;", "&foo;"},   {"&NBSP;", "&NBSP;"},
  };
  for (const auto& [written, text] : cases) {
    // Every "@" of the page stands for Ten, the reference, metres.
    std::string page =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html><body><table class=\"infobox\"><tr>"
        "<td title=\"@\">@</td></tr></table><div id=\"toc\"><ul><li class=\"toclevel-1\">"
        "<a href=\"#@\"><span class=\"tocnumber\">1</span> <span class=\"toctext\">@</span>"
        "</a></li></ul></div><p>@</p></body></html>";
    // The search goes on from the place just replaced. That ends, because the text put in holds no
    // "@" itself.
    for (auto at = page.find('@'); at != std::string::npos; at = page.find('@', at)) {
      page.replace(at, 1, "Ten" + written + "metres");
    }
    const auto read = readData(page);
    ASSERT_EQ(read->tocCalls, 1) << written;
    expectContents(*read->toc, {{1, 1, "#Ten" + text + "metres", "Ten" + text + "metres"}});
    ASSERT_EQ(read->infoboxCalls, 1) << written;
    // The infobox is written as markup again, so the expected text is escaped, while the contents
    // above carry the plain characters. "&amp;" thus arrives as "&" in the title of the entry.
    const std::string escaped = base::htmlEscaped("Ten" + text + "metres");
    EXPECT_EQ(*read->infobox, "<table class=\"infobox\"><tr><td title=\"" + escaped + "\">" +
                                  escaped + "</td></tr></table>")
        << written;
  }

  // The page of old tests: "&nbsp;" between the contents and the infobox.
  const auto nbsp = readPage(fixture("Nbsp_entity.html"));
  ASSERT_EQ(nbsp->tocCalls, 1);
  expectContents(*nbsp->toc, {{1, 1, "#A", "Before"}});
  EXPECT_EQ(nbsp->infobox, "<table class=\"infobox\"><tr><td>Read on</td></tr></table>");
}

// A tag whose attribute carries an HTML reference is read again as written:
// everything else in it must come out as the parser reads it.
TEST(ContentsReader, AttributesWithHtmlEntitiesReadAsTheParserReadsTheRest) {
  // XML turns a tab or line break typed into an attribute into a blank, but keeps the character
  // when it is written as "&#9;" or "&#xA;". The value mixes both kinds with quotes and a
  // character beyond 16 bits, so reading the tag a second time must not blur them.
  const std::string value = "a&#9;b&#xA;c&lt;d&quot;e&apos;f&amp;g\th\ni\r\nj&#x1F600;k 'l' &gt;";
  const std::string tail = "x</th></tr></table></body></html>";
  const auto infoboxWith = [&](const std::string& tag) {
    const auto read = readData("<html><body><table class=\"infobox\"><tr>" + tag + tail);
    EXPECT_EQ(read->infoboxCalls, 1) << tag;
    return read->infobox.value_or("");
  };
  // This tag holds no HTML reference and so shows what the parser alone makes of the value. The
  // next one adds "&nbsp;" and "&ndash;" and also spreads blanks and a line break around the
  // attributes, which must leave no trace.
  const std::string plain = infoboxWith("<th lang=\"pt\" title=\"" + value + "\" abbr='q\"r'>");
  const std::string withEntity =
      infoboxWith("<th  lang = \"pt\"\ntitle=\"" + value + "&nbsp;\" abbr='q\"r&ndash;' >");
  // The expected text is the plain result with the two characters put in at the end of "title" and
  // of "abbr". Quotes inside the values are written as references, so the searched pieces match
  // only at the real ends.
  std::string expected = plain;
  expected.insert(expected.find("\" abbr="), "\u00A0");
  expected.insert(expected.find("\">x</th>"), "\u2013");
  EXPECT_EQ(withEntity, expected);
}

TEST(ContentsReader, ContentsInADivEndWithTheirOwnEnd) {
  const auto read = readPage(fixture("Div_contents.html"));
  ASSERT_EQ(read->tocCalls, 1);
  // Sub-entries carry the leading number of their parent, so "Baroque" has 1 although it is the
  // second entry of its level.
  expectContents(*read->toc, {
                                 {1, 1, "#History", "History"},
                                 {2, 1, "#Middle_Ages", "Middle\u00A0Ages"},
                                 {3, 1, "#1110\u20131387", "1110\u20131387"},
                                 {2, 1, "#Baroque", "Baroque"},
                                 {1, 2, "#Cloister", "Cloister"},
                             });
  ASSERT_EQ(read->infoboxCalls, 1);
  EXPECT_NE(read->infobox->find("<th colspan=\"2\" class=\"fn\">S\u00E9 do Porto</th>"),
            std::string::npos);
  EXPECT_NE(read->infobox->find("<td>30\u00A0m</td>"), std::string::npos);
  EXPECT_NE(read->infobox->find("<span title=\"Romanesque &amp; Baroque\">Romanesque\u00A0&amp; "
                                "Baroque</span>"),
            std::string::npos);

  // The block ends at the div that began it, not at the first div end in it
  // (the title's), and not at a table end; what follows is not read into it.
  const std::string entry =
      "<li class=\"toclevel-1\"><a href=\"#B\"><span class=\"toctext\">B</span></a></li>";
  // Entry B stands once inside the block and once in the list behind it. Two entries mean the
  // block ended at the right div; an early end would lose some, and a late one would give B twice.
  const auto nested = readData(
      "<html><body><div id=\"toc\"><div class=\"toctitle\"><div><h2>Contents</h2></div></div>"
      "<ul><li class=\"toclevel-1\"><a href=\"#A\"><span class=\"toctext\">A</span></a>"
      "<table><tr><td>t</td></tr></table></li>" +
      entry + "</ul></div><ul>" + entry + "</ul><p>unclosed</body></html>");
  ASSERT_EQ(nested->tocCalls, 1);
  expectContents(*nested->toc, {{1, 0, "#A", "A"}, {1, 0, "#B", "B"}});

  // A "div" block that never ends gives no contents; the "table" form keeps
  // its end at the first table end.
  const auto cut = readData("<html><body><div id=\"toc\"><ul>" + entry + "</ul>");
  EXPECT_EQ(cut->tocCalls, 0);
  // The inner table's end already closes this block. B comes before it and is therefore complete.
  const auto table =
      readData("<html><body><table id=\"toc\"><tr><td><ul>" + entry +
               "</ul><div><table><tr><td/></tr></table></div></td></tr></table></body></html>");
  ASSERT_EQ(table->tocCalls, 1);
  expectContents(*table->toc, {{1, 0, "#B", "B"}});
}

TEST(ContentsReader, ResultsForADelegateGoneAreDropped) {
  auto recorder = std::make_shared<Recorder>();
  ORVWikiArticleTOCXMLReader reader;
  reader.setDelegate(recorder);
  // The test held the only lasting reference, so the recorder is gone before the parse begins.
  // This works only as long as the reader does not own its delegate.
  recorder.reset();
  reader.parseXMLFromURL(fixture("Full_page.html"));  // nothing to call, nothing breaks
  SUCCEED();
}

// Every prefix of the full page reads cleanly: the contents come exactly when
// their table's end tag is in, the infobox exactly when its end tag is.
TEST(ContentsReader, EveryTruncatedPrefixOfTheFullPage) {
  const std::string page = readFixture("Full_page.html");
  // 8 is the length of "</table>", so tocEnd is the offset just behind the tag, and a prefix of n
  // bytes holds the whole tag exactly when n >= tocEnd.
  const std::size_t tocEnd = page.find("</table>", page.find("id=\"toc\"")) + 8;
  const std::size_t infoboxStart = page.find("<table class=\"infobox\"");
  std::size_t infoboxEnd = std::string::npos;
  // The infobox's own end tag: the second "</table>" after its start (it
  // holds one nested table).
  infoboxEnd = page.find("</table>", page.find("</table>", infoboxStart) + 1) + 8;
  const auto full = readData(page);
  ASSERT_TRUE(full->toc && full->infobox);
  // Prefixes break off in the middle of the page, and the messages about that are dropped.
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  // Starts with the empty page and stops one byte short of the whole, which was read above. Each
  // prefix is parsed from its start, so the time grows with the square of the fixture's size.
  for (std::size_t n = 0; n < page.size(); ++n) {
    const auto read = readData(page.substr(0, n));
    ASSERT_EQ(read->tocCalls, n >= tocEnd ? 1 : 0) << n;
    ASSERT_EQ(read->infoboxCalls, n >= infoboxEnd ? 1 : 0) << n;
    if (read->toc) {
      ASSERT_EQ(read->toc->size(), full->toc->size()) << n;
    }
    if (read->infobox) {
      ASSERT_EQ(*read->infobox, *full->infobox) << n;
    }
  }
}

// --- The infobox page -------------------------------------------------------------------------

TEST(InfoboxPage, FullPageGivesTheGoldenInfoboxPage) {
  const auto read = readPage(fixture("Full_page.html"));
  ASSERT_TRUE(read->infobox);
  // The golden files are compared byte for byte, so a change to the page's frame or to the way the
  // infobox is written means renewing both of them.
  EXPECT_EQ(ORVInfoboxPage::html(*read->infobox), readFixture("Full_page.Infobox.html"));

  const auto small = readPage(fixture("No_contents.html"));
  ASSERT_TRUE(small->infobox);
  EXPECT_EQ(ORVInfoboxPage::html(*small->infobox), readFixture("No_contents.Infobox.html"));
}

TEST(InfoboxPage, TextAndAttributesAreEscapedAndScriptIsLeftOut) {
  const auto read = readPage(fixture("Full_page.html"));
  ASSERT_TRUE(read->infobox);
  const std::string& infobox = *read->infobox;
  EXPECT_NE(infobox.find("Silva &amp; Sons &lt;b&gt;ltd&lt;/b&gt;"), std::string::npos);
  EXPECT_NE(infobox.find("title=\"The &quot;Casa&quot;\""), std::string::npos);
  // The search is case-sensitive, so "script" would not find "JavaScript". "avaScript" does,
  // whichever case its first letter has.
  for (const char* gone :
       {"onclick", "steal", "alert", "script", "iframe", "framed", "avaScript"}) {
    EXPECT_EQ(infobox.find(gone), std::string::npos) << gone;
  }
  EXPECT_NE(infobox.find("<a>run</a>"), std::string::npos) << "the link stays, without its URL";
  EXPECT_NE(infobox.find("<td>kept</td>"), std::string::npos)
      << "the text after a left-out element stays";
}

TEST(InfoboxPage, WrittenAtomicallyIntoTheArticleSet) {
  orvtest::TempDir dir;
  const auto path = ORVInfoboxPage::write(dir.path(), "<div class=\"infobox\">x</div>");
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, dir.path() + "/Infobox.html");
  // The file holds the full page made by html(), not just the infobox passed in.
  EXPECT_EQ(base::files::readFile(*path), ORVInfoboxPage::html("<div class=\"infobox\">x</div>"));
  // A directory that is missing is not created; write() then returns no path.
  EXPECT_FALSE(ORVInfoboxPage::write(dir.path() + "/missing", "x"));
}
