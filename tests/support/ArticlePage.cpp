/*
 * Builds a large, repeatable encyclopedia-style page for tests, with its pictures, and can write
 * it to a folder or pack it as a zip. generateArticlePage runs PageWriter twice with the same
 * inputs: the first pass only counts the links outside the running text, and the second hands the
 * paragraphs the rest of the link budget. PageWriter appends markup to one string and, as it goes,
 * fills the counts and picture plans that the caller reads after write(); pictureBytes then turns
 * each plan into an encoded image. Every random choice comes from generators with fixed seeds, so
 * the same arguments lead to the same plan of links, tables and pictures. plainTextRuns works the
 * other way, reading the visible text back out of such a page, while writeArticlePage and
 * writeArticleArchive store only the pictures whose paths are local.
 */
#include "support/ArticlePage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <minizip/zip.h>
#include <unistd.h>

#include "platform/base/Files.h"
#include "platform/base/Utf8.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageIO.h"

namespace orvtest {

namespace {

// Rows of the infobox itself, counting the title, the two image rows and the coordinates row. Rows
// of the tables nested in its cells are not counted.
constexpr int kInfoboxRows = 80;
constexpr int kDataTables = 40;
// The budget is spent as 3 infobox pictures, 171 thumbnails, 24 gallery pictures and 2 panoramas.
// The thumbnails are whatever the others leave, so this has to stay above 29 for the page to have
// any.
constexpr int kPictures = 200;
// Both the length of the reference list and the highest citation number in the text, so that each
// citation and infobox note links to an entry that exists.
constexpr int kReferences = 700;
// Links of the whole page, whatever part writes them. The paragraphs get what the other parts
// leave, so this must stay above the number the other parts write or the remainder turns negative.
constexpr int kLinks = 8000;
constexpr int kGalleryPictures = 24;
// With 234 sections that carry text and the 3 opening paragraphs this makes 2 * 234 + 3 = 471
// paragraphs, the number over which the links are shared out.
constexpr int kParagraphsPerSection = 2;
// Sub-sections added under each section of the outline below, as long
// articles split their topics.
constexpr int kSubsections = 8;
// Navigation boxes at the page's end, each three tables deep.
constexpr int kNavboxes = 8;
// A lower bound for the sheet, 307,200 bytes: whole groups of rules are added until it is reached,
// so the sheet ends slightly above it.
constexpr std::size_t kStyleBytes = 300 * 1024;

// xorshift64*: the same numbers on every platform and library (the standard
// distributions are not).
class Rng {
 public:
  // The generator would stay at zero for good if its state were ever zero. The added 1 keeps seed
  // 0 clear of that, and the multiplier spreads neighbouring seeds such as 1000 and 1001 far
  // apart.
  explicit Rng(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
  // Steps the state and returns the upper 32 bits of the product. Each call moves the sequence on,
  // so adding or removing one draw changes everything drawn later from the same generator.
  std::uint32_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return static_cast<std::uint32_t>((state_ * 0x2545F4914F6CDD1DULL) >> 32);
  }
  // A number from 0 to n - 1. n must be positive, since zero would divide by zero.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
  // Both ends are included: between(4, 8) is 4 + below(5), so 4 to 8.
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }

 private:
  std::uint64_t state_;
};

// Takes one entry of the pool at the cost of one draw. The view points into the constant table, so
// it stays valid for the whole run.
template <std::size_t N>
std::string_view pick(Rng& rng, const std::array<std::string_view, N>& pool) {
  return pool[static_cast<std::size_t>(rng.below(static_cast<int>(N)))];
}

// Sentences of the running text, with the entities real pages carry.
constexpr std::array<std::string_view, 24> kSentences = {
    "The region was settled early, and its river valleys held farms long before the first "
    "towns.",
    "Its coast runs for some 830&nbsp;km between two capes, broken by estuaries and low dunes.",
    "During the 12th&ndash;13th centuries the borders moved south as the kingdom grew.",
    "The climate is mild: summers are warm and dry, winters wet, with 1,200&nbsp;mm of rain a "
    "year on the hills.",
    "Trade with the northern ports brought wine, salt and cloth &mdash; and later, tiles and "
    "porcelain.",
    "The caf&eacute;s of the old quarter became meeting places of writers and painters.",
    "Population figures rose from 1.2&nbsp;million in 1864 to 10.3&nbsp;million in 2011.",
    "Average temperatures range from 9&nbsp;&deg;C in January to 22&nbsp;&deg;C in August.",
    "The parliament has 230 seats; members are elected for four years by proportional "
    "representation.",
    "Rail lines link the capital with the north and the south, and a high-speed line is "
    "planned.",
    "Fishing &amp; shipbuilding were the main trades of the coast until the 1970s.",
    "The cathedral, begun in the Romanesque style, was finished in Gothic and rebuilt after "
    "1755.",
    "Several universities were founded in the 13th century; the oldest is still teaching.",
    "Its museums keep collections of tiles (<i>azulejos</i>), silver work and maritime charts.",
    "The national dish is a stew of beans, cabbage and several kinds of meat.",
    "Football is the most popular sport, followed by cycling, surfing and roller hockey.",
    "The language has about 250&nbsp;million speakers worldwide &ndash; most of them abroad.",
    "Olive groves, cork oaks and vineyards cover much of the interior plain.",
    "The currency changed in 2002; prices are now written with a comma as the decimal sign "
    "(3,50&nbsp;&euro;).",
    "A dense network of motorways was built in the 1990s with help from structural funds.",
    "The mountain range in the centre reaches 1,993&nbsp;m, the highest point of the mainland.",
    "Literature flourished under royal patronage; its poets are still read in schools.",
    "The port handles about 14&nbsp;&times;&nbsp;10<sup>6</sup> tonnes of goods a year.",
    "The abbey&rsquo;s library holds manuscripts from the 9th century onward.",
};

// Text of other scripts, set in a span with its language as real pages do.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kForeign = {{
    {"el", "Η χώρα βρίσκεται στη δυτική άκρη της χερσονήσου και βρέχεται από τον ωκεανό."},
    {"ru", "Страна расположена на западе полуострова, её побережье омывает океан."},
    {"zh", "该国位于半岛西部，海岸线面向大西洋，首都坐落在河口。"},
    {"ja", "この国は半島の西端にあり、長い海岸線が大西洋に面している。"},
    {"ar", "تقع البلاد في غرب شبه الجزيرة، ويطل ساحلها الطويل على المحيط."},
    {"uk", "Місто стоїть на березі річки, біля самого гирла."},
}};

// Serves both as link text and, through articleFile, as link target. The lists at the end also
// index it directly, up to entry 27, so it can't shrink below 28 entries. Names with accents go
// into the page as plain UTF-8, in the href too.
constexpr std::array<std::string_view, 40> kLinkPhrases = {
    "Atlantic Ocean",
    "Iberian Peninsula",
    "Roman Empire",
    "Middle Ages",
    "river Douro",
    "capital city",
    "parliament",
    "constitution",
    "Gothic",
    "Romanesque",
    "azulejo",
    "cork oak",
    "port wine",
    "fado",
    "Age of Discovery",
    "Reconquista",
    "Moors",
    "Visigoths",
    "Suebi",
    "Lusitanians",
    "Celts",
    "earthquake of 1755",
    "Republic",
    "Carnation Revolution",
    "NATO",
    "European Union",
    "euro",
    "Mediterranean climate",
    "Azores",
    "Madeira",
    "tram",
    "high-speed rail",
    "motorway",
    "university",
    "cathedral",
    "monastery",
    "São Bento",
    "Évora",
    "Coimbra",
    "Guimarães",
};

// Labels for the infobox rows, taken in order and started again after 30. Data tables and
// navigation boxes draw their headings from the same pool at random.
constexpr std::array<std::string_view, 30> kInfoboxLabels = {
    "Capital",
    "Largest city",
    "Official languages",
    "Recognised languages",
    "Ethnic groups",
    "Religion",
    "Demonym",
    "Government",
    "President",
    "Prime Minister",
    "Legislature",
    "Formation",
    "Area",
    "Water (%)",
    "Population",
    "Density",
    "GDP (PPP)",
    "Per capita",
    "GDP (nominal)",
    "Gini",
    "HDI",
    "Currency",
    "Time zone",
    "Summer (DST)",
    "Date format",
    "Driving side",
    "Calling code",
    "ISO 3166 code",
    "Internet TLD",
    "Anthem",
};

// One heading for each column of a wide data table, which has 12 columns and reads this by column
// number. The two sizes have to change together.
constexpr std::array<std::string_view, 12> kWideHeadings = {
    "Administrative municipality",
    "Resident population (census)",
    "Population change",
    "Area in square kilometres",
    "Density per square kilometre",
    "Parishes and villages",
    "Principal economic activity",
    "Unemployment rate",
    "Registered companies",
    "Protected landscape area",
    "Elevation above sea level",
    "Founded or chartered",
};

// An entry of the fixed outline. It holds only views of literals so that the outline can be a
// constant; pageSections copies it into PageSection.
struct Section {
  // 1 to 3. The heading element is one higher, because h1 is the page title: level 1 becomes h2.
  int level;
  std::string_view title;  // as it stands in the page (entities written)
  // The id of the heading and the target of its contents link. Letters outside ASCII stand as the
  // dotted hex of their UTF-8 bytes, so the é of the cuisine section is .C3.A9.
  std::string_view anchor;
  bool content;  // false for the lists at the end
};

// The outline: 30 entries in three levels, as a country article's contents.
constexpr std::array<Section, 30> kOutline = {{
    {1, "Etymology", "Etymology", true},
    {1, "History", "History", true},
    {2, "Prehistory", "Prehistory", true},
    {2, "Antiquity", "Antiquity", true},
    {2, "Middle Ages", "Middle_Ages", true},
    {3, "Reconquista", "Reconquista", true},
    {2, "Modern era", "Modern_era", true},
    {1, "Geography", "Geography", true},
    {2, "Climate", "Climate", true},
    {2, "Biodiversity", "Biodiversity", true},
    {1, "Politics", "Politics", true},
    {2, "Government", "Government", true},
    {2, "Administrative divisions", "Administrative_divisions", true},
    {3, "Municipalities", "Municipalities", true},
    {1, "Economy", "Economy", true},
    {2, "Tourism", "Tourism", true},
    {2, "Energy", "Energy", true},
    {2, "Transport", "Transport", true},
    {3, "Rail", "Rail", true},
    {1, "Demographics", "Demographics", true},
    {2, "Languages", "Languages", true},
    {2, "Religion", "Religion", true},
    {1, "Culture", "Culture", true},
    {2, "Architecture", "Architecture", true},
    {2, "Cuisine and caf&eacute;s", "Cuisine_and_caf.C3.A9s", true},
    {2, "Sport", "Sport", true},
    {1, "See also", "See_also", false},
    {1, "Notes", "Notes", false},
    {1, "References", "References", false},
    {1, "External links", "External_links", false},
}};

// A section as it is written to the page. Unlike Section it owns its strings, because the titles
// and anchors of sub-sections are put together at run time.
struct PageSection {
  int level;
  std::string title;
  std::string anchor;
  bool content;
};

// The outline with kSubsections sub-sections under each of its sections
// with content (hundreds of sections in all), the lists at the end last.
const std::vector<PageSection>& pageSections() {
  // Built on the first call and then kept, so references to its entries stay valid for the whole
  // run. Of the 238 entries, 26 * 9 = 234 carry text and 4 are the lists at the end.
  static const std::vector<PageSection> sections = [] {
    constexpr std::array<std::string_view, 8> kTopics = {"Overview", "Early period", "Later period",
                                                         "Places",   "People",       "Figures",
                                                         "Trends",   "Outlook"};
    std::vector<PageSection> all;
    for (const Section& section : kOutline) {
      all.push_back({section.level, std::string(section.title), std::string(section.anchor),
                     section.content});
      // The lists at the end get no sub-sections. They must also stay last in the outline, because
      // write() stops at the first section without content.
      if (!section.content) continue;
      // The outline has three levels at most, so sub-sections of a level 3 section become its
      // siblings: those of Reconquista stay at level 3 and follow it in the numbering.
      const int level = std::min(section.level + 1, 3);
      for (int k = 0; k < kSubsections; ++k) {
        const std::string_view topic = kTopics[static_cast<std::size_t>(k) % kTopics.size()];
        // Numbered from 1, so the first sub-section of History is titled "Overview (History)" and
        // has the anchor History_1. No outline anchor ends in a number, which keeps all ids of the
        // headings distinct.
        std::string anchor = std::string(section.anchor) + "_" + std::to_string(k + 1);
        all.push_back({level, std::string(topic) + " (" + std::string(section.title) + ")",
                       std::move(anchor), true});
      }
    }
    return all;
  }();
  return sections;
}

// Finds one of the closing lists by its anchor, so that its heading has the same title and id as
// its contents entry. An anchor that isn't in the outline gives the last section.
const PageSection& endSection(std::string_view anchor) {
  for (const PageSection& section : pageSections()) {
    if (section.anchor == anchor) return section;
  }
  return pageSections().back();
}

// What is decided about a picture while the markup is written. The bytes are made later from the
// same plan, so the width and height in the page match those of the file.
struct PicturePlan {
  // 0 to 199, unique in the page. It names the file, seeds its colours and decides whether it is
  // local.
  int index;
  int width;   // pixels
  int height;  // pixels
  bool png;
  bool local;
  std::string path;  // relative file path or URL path
};

// Pads to three digits, as in 7 to 007, and leaves longer numbers whole. The buffer has room for
// any int.
std::string pad3(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%03d", n);
  return text;
}

// Writes one page from top to bottom. An object serves for a single write(): the paragraph and
// citation numbers run on, and the finished text is moved out. counts and pictures are complete
// only after that call.
class PageWriter {
 public:
  // paragraphLinks is the number of links to spread over the running text. With 0 the paragraphs
  // hold just their citations, which is how the counting pass runs.
  PageWriter(std::string remoteBase, std::string pictureFolder, int paragraphLinks)
      : remoteBase_(std::move(remoteBase)),
        folder_(std::move(pictureFolder)),
        paragraphLinks_(paragraphLinks) {}

  ArticlePage::Counts counts;
  // One plan for each picture, in index order, since write() hands out the indices one after
  // another.
  std::vector<PicturePlan> pictures;

  std::string write() {
    // Has to run first: the sheet goes inline into the head, before the body that it styles.
    styleSheet();
    out_ +=
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\" dir=\"ltr\">\n"
        "<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"/>\n"
        "<title>Lusarnia</title>\n"
        "<link rel=\"stylesheet\" href=\"../article.css\" type=\"text/css\"/>\n"
        "<style type=\"text/css\">\n";
    out_ += style_;
    out_ +=
        "</style>\n</head>\n<body class=\"mediawiki ltr sitedir-ltr skin-vector\">\n"
        "<div id=\"content\" class=\"mw-body\">\n"
        "<h1 id=\"firstHeading\" class=\"firstHeading\">Lusarnia</h1>\n"
        "<div id=\"bodyContent\" class=\"mw-body-content\">\n"
        "<div class=\"hatnote navigation-not-searchable\">For other uses, see ";
    // Even this link runs through link(), because the link budget works out only if each anchor
    // with a target is counted.
    link("Lusarnia_(disambiguation).html", "Lusarnia (disambiguation)");
    out_ += ".</div>\n";
    infobox();
    for (int p = 0; p < 3; ++p) paragraph();
    contents();
    int table = 0;
    int picture = 3;  // the infobox holds pictures 0 to 2
    // The thumbnails spread evenly over the paragraphs of the sections.
    const int thumbnails = kPictures - picture - kGalleryPictures - 2;
    // The three opening paragraphs come before the sections and get no thumbnails, which leaves
    // 468.
    const int sectionParagraphs = paragraphCount() - 3;
    int placed = 0;
    int paragraphIndex = 0;
    const std::vector<PageSection>& sections = pageSections();
    for (std::size_t index = 0; index < sections.size(); ++index) {
      const PageSection& section = sections[index];
      // From here on the sections are the lists at the end, and endLists writes their headings
      // itself.
      if (!section.content) break;
      heading(section);
      for (int p = 0; p < kParagraphsPerSection; ++p) {
        // Counted before the test below, so that the share reaches the full 171 at paragraph 468.
        // The first thumbnail comes before the third paragraph, where 171 * 3 / 468 is 1; at the
        // second it is still 0.
        ++paragraphIndex;
        while (placed < thumbnails * paragraphIndex / sectionParagraphs) {
          thumbnail(picture++);
          ++placed;
        }
        paragraph();
      }
      // Every fifth section past the first two gets a table until there
      // are 40.
      if (index >= 2 && index % 5 == 0 && table < kDataTables) dataTable(table++);
      // The anchors are compared whole, so sub-sections such as Geography_1 don't match and the
      // page gets exactly two panoramas, the number taken off when the thumbnails were counted.
      if (section.anchor == "Geography" || section.anchor == "Municipalities") {
        panorama(picture++);
      }
      if (section.anchor == "Architecture") {
        gallery(picture);
        // gallery() takes its first index by value and uses the 24 from there on, so the counter
        // has to be moved past them here. Otherwise the next thumbnail would reuse an index and
        // with it a file name.
        picture += kGalleryPictures;
      }
    }
    while (picture < kPictures) thumbnail(picture++);
    while (table < kDataTables) dataTable(table++);
    endLists();
    out_ += "</div>\n</div>\n</body>\n</html>\n";
    // Moves the text out instead of copying a large string, which leaves the writer without its
    // page.
    return std::move(out_);
  }

 private:
  // Writes a link and counts it. href and text go in as they are, so the caller must have escaped
  // them; contents() relies on this to pass spans as the text.
  void link(std::string_view href, std::string_view text, std::string_view cls = {}) {
    out_ += "<a href=\"";
    out_ += href;
    out_ += "\"";
    if (!cls.empty()) {
      out_ += " class=\"";
      out_ += cls;
      out_ += "\"";
    }
    out_ += ">";
    out_ += text;
    out_ += "</a>";
    ++counts.links;
  }

  // Turns a phrase into a relative page name: "river Douro" becomes river_Douro.html.
  static std::string articleFile(std::string_view phrase) {
    std::string file(phrase);
    std::replace(file.begin(), file.end(), ' ', '_');
    return file + ".html";
  }

  void styleSheet() {
    Rng rng(7);
    // What the page uses, as a site's sheet styles its own markup.
    const std::string_view used =
        "body { font-family: sans-serif; margin: 0; background: #f6f6f6; }\n"
        ".mw-body { padding: 1.25em 1.5em 1.5em; background: #fff; color: #202122; }\n"
        "@media screen and (min-width: 1000px) { .mw-body { margin-left: 11em; } }\n"
        "h1.firstHeading { font-size: 1.8em; font-family: serif; border-bottom: 1px solid "
        "#a2a9b1; }\n"
        ".mw-body-content h2 { font-size: 1.5em; font-family: serif; margin-top: 1em; }\n"
        ".mw-body-content h3 { font-size: 1.2em; font-weight: bold; }\n"
        ".mw-body-content h4 { font-size: 1em; font-weight: bold; }\n"
        ".mw-body-content p { margin: 0.5em 0; line-height: 1.6; }\n"
        ".hatnote { font-style: italic; padding-left: 1.6em; margin-bottom: 0.5em; }\n"
        ".infobox { border: 1px solid #a2a9b1; background-color: #f8f9fa; float: right; "
        "clear: right; margin: 0.5em 0 0.5em 1em; padding: 0.2em; font-size: 88%; "
        "line-height: 1.5em; width: 22em; }\n"
        ".infobox th, .infobox td { vertical-align: top; text-align: left; }\n"
        ".infobox .infobox-above { font-size: 125%; font-weight: bold; text-align: center; }\n"
        ".infobox .infobox-header { background: #ddf; text-align: center; }\n"
        ".infobox-image img { border: 0; }\n"
        "#toc, .toc { display: table; border: 1px solid #a2a9b1; background-color: #f8f9fa; "
        "padding: 7px; font-size: 95%; }\n"
        "#toc h2, .toc h2 { display: inline; border: 0; padding: 0; font-size: 100%; "
        "font-weight: bold; }\n"
        ".toc ul { list-style-type: none; list-style-image: none; margin-left: 0; padding: 0; }\n"
        ".toc ul ul { margin: 0 0 0 2em; }\n"
        ".tocnumber { color: #202122; padding-right: 0.5em; }\n"
        ".thumb { margin-bottom: 0.5em; width: auto; background-color: transparent; }\n"
        ".tright { clear: right; float: right; margin: 0.5em 0 1.3em 1.4em; }\n"
        ".tleft { clear: left; float: left; margin: 0.5em 1.4em 1.3em 0; }\n"
        ".thumbinner { border: 1px solid #c8ccd1; padding: 3px; background-color: #f8f9fa; "
        "font-size: 94%; text-align: center; overflow: hidden; }\n"
        ".thumbimage { background-color: #fff; border: 1px solid #c8ccd1; }\n"
        ".thumbcaption { border: 0; line-height: 1.4em; padding: 3px; font-size: 94%; "
        "text-align: left; }\n"
        ".wikitable { background-color: #f8f9fa; color: #202122; margin: 1em 0; border: 1px "
        "solid #a2a9b1; border-collapse: collapse; }\n"
        ".wikitable th, .wikitable td { border: 1px solid #a2a9b1; padding: 0.2em 0.4em; }\n"
        ".wikitable th { background-color: #eaecf0; text-align: center; }\n"
        ".wikitable caption { font-weight: bold; }\n"
        ".wide-image { overflow: auto; margin: 0.5em 0; }\n"
        "ul.gallery { margin: 2px; padding: 2px; display: block; }\n"
        "li.gallerybox { vertical-align: top; display: inline-block; width: 155px; }\n"
        "li.gallerybox div.thumb { text-align: center; border: 1px solid #c8ccd1; margin: 2px; }\n"
        ".gallerytext { overflow: hidden; font-size: 94%; padding: 2px 4px; }\n"
        "sup.reference { font-size: 80%; line-height: 1; white-space: nowrap; }\n"
        ".reflist { font-size: 90%; margin-bottom: 0.5em; }\n"
        ".references li { margin-bottom: 0.1em; }\n"
        ".mw-cite-backlink { font-weight: bold; }\n"
        "cite.citation { font-style: inherit; }\n"
        ".navbox { border: 1px solid #a2a9b1; width: 100%; margin: auto; clear: both; "
        "font-size: 88%; text-align: center; padding: 1px; }\n"
        ".navbox-group { text-align: right; background-color: #ccf; padding: 0 1em; }\n"
        "a { color: #0645ad; text-decoration: none; }\n"
        "a.external { color: #36b; }\n"
        "a.new { color: #ba0000; }\n";
    style_ += used;
    // Counts closing braces, so the media query among these rules adds one for itself and one for
    // the rule inside it. In the groups generated below only the rules are counted.
    counts.styleRules += static_cast<int>(std::count(used.begin(), used.end(), '}'));
    constexpr std::array<std::string_view, 12> kWords = {
        "portlet", "vector",   "menu",   "sidebar", "banner",  "search",
        "tabs",    "catlinks", "footer", "notice",  "toolbar", "editsection"};
    constexpr std::array<std::string_view, 8> kElements = {"a",  "li", "span", "div",
                                                           "ul", "td", "p",    "img"};
    int block = 0;
    // Tested once for each group of twelve rules, so a group is never cut off and its media query
    // is always closed.
    while (style_.size() < kStyleBytes) {
      // Every eighth group is a media query, as skins do for narrow screens.
      const bool media = block % 8 == 7;
      if (media) {
        // The widths cycle through five values from 720 to 1040 pixels. Block 7 gives 720 + 80 * 2
        // = 880.
        style_ +=
            "@media screen and (min-width: " + std::to_string(720 + 80 * (block % 5)) + "px) {\n";
      }
      for (int r = 0; r < 12; ++r) {
        // A number no other generated rule has. Each selector needs a class or id that ends in it,
        // and the page uses none of those, so these rules give a reader of the sheet work without
        // changing the look of the page, even where they say "display: none".
        const int n = block * 12 + r;
        std::string selector;
        switch (rng.below(5)) {
          case 0:
            selector = "." + std::string(pick(rng, kWords)) + "-" + std::to_string(n);
            break;
          case 1:
            selector = "#p-" + std::string(pick(rng, kWords)) + "-" + std::to_string(n) + " " +
                       std::string(pick(rng, kElements));
            break;
          case 2:
            selector = ".skin-" + std::string(pick(rng, kWords)) + " ." +
                       std::string(pick(rng, kWords)) + "-" + std::to_string(n) + " " +
                       std::string(pick(rng, kElements)) + "." + std::string(pick(rng, kWords));
            break;
          case 3:
            selector = std::string(pick(rng, kElements)) + "." + std::string(pick(rng, kWords)) +
                       "-" + std::to_string(n) + ", ." + std::string(pick(rng, kWords)) + "-" +
                       std::to_string(n) + "-alt";
            break;
          default:
            selector = ".mw-body-content ." + std::string(pick(rng, kWords)) + "-" +
                       std::to_string(n) + " " + std::string(pick(rng, kElements));
            break;
        }
        style_ += selector + " { ";
        const int declarations = rng.between(2, 4);
        for (int d = 0; d < declarations; ++d) style_ += declaration(rng) + "; ";
        style_ += "}\n";
        ++counts.styleRules;
      }
      if (media) style_ += "}\n";
      ++block;
    }
    // The size of the rules alone, without the style element around them.
    counts.styleBytes = style_.size();
  }

  // The mask leaves 24 bits, so the text is always '#' and six digits and fills the eight bytes
  // together with the closing zero.
  static std::string colour(Rng& rng) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", rng.next() & 0xffffffu);
    return text;
  }

  // One declaration without its semicolon, which the caller adds. The number of draws depends on
  // the kind chosen.
  static std::string declaration(Rng& rng) {
    switch (rng.below(9)) {
      case 0:
        return "color: " + colour(rng);
      case 1:
        return "background-color: " + colour(rng);
      case 2:
        return "margin: 0 0 " + std::to_string(rng.below(12)) + "px";
      case 3:
        return "padding: 0." + std::to_string(rng.below(10)) + "em 0.5em";
      case 4:
        return "font-size: " + std::to_string(rng.between(80, 120)) + "%";
      case 5:
        return "border-bottom: 1px solid " + colour(rng);
      case 6:
        return "line-height: 1." + std::to_string(rng.below(10));
      case 7:
        return "width: " + std::to_string(rng.between(40, 400)) + "px";
      default:
        return rng.below(2) ? "display: none" : "text-align: left";
    }
  }

  // Plans the picture and counts it. The result refers into the pictures vector, so it is valid
  // only until the next call; callers write the markup before they plan another picture.
  PicturePlan& addPicture(int index, int width, int height, bool png) {
    // Even indices are local and odd ones remote, which makes 100 of each.
    PicturePlan plan{index, width, height, png, index % 2 == 0, {}};
    const std::string name = "p" + pad3(index) + (png ? ".png" : ".jpg");
    // A remote path leaves out the server: picture 7 as a JPEG is /upload/p007.jpg. A server in a
    // test can look it up by that path, while source() puts the base in front for the page.
    plan.path = plan.local ? folder_ + "/" + name : "/upload/" + name;
    pictures.push_back(plan);
    ++counts.pictures;
    return pictures.back();
  }

  std::string source(const PicturePlan& plan) const {
    return plan.local ? plan.path : remoteBase_ + plan.path;
  }

  // Writes the img element alone and doesn't count a link, so callers that wrap it in an anchor
  // count that themselves. Without sized, a reader learns the size only from the file.
  void image(const PicturePlan& plan, std::string_view cls, bool sized, bool srcset) {
    const std::string src = source(plan);
    out_ += "<img alt=\"\" src=\"" + src + "\"";
    if (sized) {
      out_ += " width=\"" + std::to_string(plan.width) + "\" height=\"" +
              std::to_string(plan.height) + "\"";
    }
    if (!cls.empty()) out_ += " class=\"" + std::string(cls) + "\"";
    // Real pages offer larger files for dense screens; the same file here, so
    // that the page names 200 pictures in all.
    if (srcset) out_ += " srcset=\"" + src + " 1.5x, " + src + " 2x\"";
    out_ += "/>";
  }

  void infobox() {
    Rng rng(11);
    out_ +=
        "<table class=\"infobox vcard\" style=\"width:22em\">\n"
        "<tr><th colspan=\"2\" class=\"infobox-above adr\"><div class=\"fn org "
        "country-name\">Rep&uacute;blica Lusarniana</div></th></tr>\n";
    // The title row is already written. Four rows stand before the loop below, so its first row is
    // number 4, which is a group header.
    int rows = 1;
    out_ += "<tr><td colspan=\"2\" class=\"infobox-image\">";
    image(addPicture(0, 125, 84, true), "", true, true);
    out_ += " ";
    image(addPicture(1, 85, 85, true), "", true, true);
    out_ += "<div class=\"infobox-caption\">Flag &amp; coat of arms</div></td></tr>\n";
    ++rows;
    out_ += "<tr><td colspan=\"2\" class=\"infobox-image\">";
    image(addPicture(2, 250, 250, true), "", true, true);
    out_ += "</td></tr>\n";
    ++rows;
    // A nested table without attributes, as coordinates are written.
    out_ +=
        "<tr><th scope=\"row\" class=\"infobox-label\">Coordinates</th><td "
        "class=\"infobox-data\"><table><tr><td>38&deg;46&prime;N</td><td>9&deg;9&prime;W"
        "</td></tr></table></td></tr>\n";
    ++rows;
    int label = 0;
    while (rows < kInfoboxRows) {
      // Rows 4, 16, 28 and so on to 76 are group headers. They don't advance label, so the labels
      // of the other rows follow each other without gaps.
      if (rows % 12 == 4) {
        out_ += "<tr><th colspan=\"2\" class=\"infobox-header\">";
        out_ += pick(rng, kInfoboxLabels);
        out_ += "</th></tr>\n";
      } else {
        out_ += "<tr><th scope=\"row\" class=\"infobox-label\">";
        out_ += kInfoboxLabels[static_cast<std::size_t>(label++) % kInfoboxLabels.size()];
        out_ += "</th><td class=\"infobox-data\">";
        switch (rows % 4) {
          case 0:
            // Target and text are separate draws, so a link usually shows another phrase than the
            // page it points to.
            link(articleFile(pick(rng, kLinkPhrases)), pick(rng, kLinkPhrases));
            break;
          case 1:
            out_ += std::to_string(rng.between(10, 99)) + "," + pad3(rng.below(1000)) +
                    "&nbsp;km<sup>2</sup> (" + std::to_string(rng.between(10, 200)) + "th)";
            break;
          case 2:
            // A table in the row, as figures with their years are written.
            out_ +=
                "<table class=\"infobox-subbox\"><tr><td>UTC&minus;1</td><td>&ndash; "
                "UTC&#160;+0</td></tr><tr><td colspan=\"2\"><span lang=\"el\">(ώρα)</span> ";
            link(articleFile(pick(rng, kLinkPhrases)), pick(rng, kLinkPhrases));
            out_ += "</td></tr></table>";
            break;
          default:
            out_ += "<span class=\"nowrap\">" + std::to_string(rng.between(1, 9)) + "." +
                    std::to_string(rng.between(10, 99)) + "&nbsp;million</span><br/>";
            // References are numbered from 1 to 700 and endLists writes an entry for each, so the
            // note always has its target.
            link("#cite_note-" + std::to_string(rng.between(1, kReferences)), "[note]");
            break;
        }
        out_ += "</td></tr>\n";
      }
      ++rows;
    }
    counts.infoboxRows = rows;
    out_ += "</table>\n";
  }

  void contents() {
    out_ +=
        "<div id=\"toc\" class=\"toc\" role=\"navigation\">"
        "<div class=\"toctitle\" lang=\"en\" dir=\"ltr\"><h2 id=\"mw-toc-heading\">Contents"
        "</h2></div>\n";
    // One counter for each open level; joined with dots they give the number of the entry.
    std::vector<int> numbers;
    int open = 0;
    int index = 0;
    for (const PageSection& section : pageSections()) {
      // A deeper entry opens a list inside the item that is still open. Only one list is opened,
      // so the level may rise by no more than one from an entry to the next, as pageSections
      // ensures.
      if (section.level > open) {
        out_ += "<ul>\n";
      } else {
        out_ += "</li>\n";
        // Each level left behind closes its list and also the item that held it. Going from level
        // 3 to level 1 does this twice.
        for (int l = open; l > section.level; --l) out_ += "</ul>\n</li>\n";
      }
      open = section.level;
      // Dropping the deeper counters starts them afresh, and a new level begins at 0 before it is
      // raised. After History (2) and its eight sub-sections, Prehistory is 2.9 and its first
      // sub-section 2.9.1.
      numbers.resize(static_cast<std::size_t>(section.level), 0);
      ++numbers.back();
      std::string number;
      for (int n : numbers) number += (number.empty() ? "" : ".") + std::to_string(n);
      ++index;
      out_ += "<li class=\"toclevel-" + std::to_string(section.level) + " tocsection-" +
              std::to_string(index) + "\">";
      link("#" + std::string(section.anchor), "<span class=\"tocnumber\">" + number +
                                                  "</span> <span class=\"toctext\">" +
                                                  std::string(section.title) + "</span>");
      ++counts.contentsEntries;
    }
    // The last item and the lists around it are still open, since an item is closed only when the
    // next one comes.
    for (int l = open; l > 0; --l) out_ += "</li>\n</ul>\n";
    out_ += "</div>\n";
  }

  // The id is the one that contents() links to, so both have to take it from the same section.
  void heading(const PageSection& section) {
    const std::string h = "h" + std::to_string(section.level + 1);
    out_ += "<" + h + "><span class=\"mw-headline\" id=\"" + std::string(section.anchor) + "\">" +
            std::string(section.title) + "</span></" + h + ">\n";
  }

  void paragraph() {
    const int index = paragraphs_++;
    // Each paragraph has its own numbers, so that the link budget (set after
    // a first pass) changes nothing else.
    Rng rng(1000 + static_cast<std::uint64_t>(index));
    // Link phrases have a generator of their own. If they were drawn from rng, the sentences and
    // citations would differ between the two passes, and the links counted in the first would no
    // longer fit the second.
    Rng linkRng(3000 + static_cast<std::uint64_t>(index));
    const int total = paragraphCount();
    // Shares the links by differences of rounded totals, so the paragraphs together get exactly
    // paragraphLinks_. With 1,000 links over 471 paragraphs, paragraph 0 gets 2 and paragraph 8
    // gets 19 - 16 = 3.
    const int links = (index + 1) * paragraphLinks_ / total - index * paragraphLinks_ / total;
    // At least four, so the third sentence, where text in another script can stand, always exists.
    const int sentences = rng.between(4, 8);
    out_ += "<p>";
    for (int s = 0; s < sentences; ++s) {
      if (s > 0) out_ += " ";
      if (index % 3 == 1 && s == 2) {
        const auto& [lang, text] = kForeign[static_cast<std::size_t>(index) % kForeign.size()];
        out_ += "<span lang=\"" + std::string(lang) + "\"";
        if (lang == "ar") out_ += " dir=\"rtl\"";
        out_ += ">" + std::string(text) + "</span>";
      } else {
        out_ += pick(rng, kSentences);
      }
      // Links sit between sentences, spread over the paragraph.
      const int due = (s + 1) * links / sentences - s * links / sentences;
      // The same sharing within the paragraph: 3 links over 5 sentences come after the second,
      // fourth and fifth.
      for (int l = 0; l < due; ++l) {
        out_ += " See ";
        const std::string_view phrase = pick(linkRng, kLinkPhrases);
        if ((index + l) % 9 == 0) {
          link("https://www.example.org/wiki/" + articleFile(phrase), phrase, "external text");
        } else {
          link(articleFile(phrase), phrase);
        }
        out_ += ".";
      }
      // The draw comes before the test of the limit, so it is made after each sentence even when
      // all references are used up. The limit keeps each citation within the reference list.
      if (rng.below(3) == 0 && citations_ < kReferences) {
        ++citations_;
        out_ += "<sup id=\"cite_ref-" + std::to_string(citations_) + "\" class=\"reference\">";
        link("#cite_note-" + std::to_string(citations_), "[" + std::to_string(citations_) + "]");
        out_ += "</sup>";
      }
    }
    out_ += "</p>\n";
  }

  // The number of paragraphs write() produces, worked out beforehand because the shares need the
  // total from the first paragraph on. The 3 stands for the opening paragraphs; if write() changes
  // how many it makes, this must follow.
  static int paragraphCount() {
    int content = 0;
    for (const PageSection& s : pageSections()) content += s.content ? 1 : 0;
    return 3 + content * kParagraphsPerSection;
  }

  void thumbnail(int index) {
    Rng rng(5000 + static_cast<std::uint64_t>(index));
    const bool png = index % 5 == 0;
    const int height = rng.between(120, 260);
    const PicturePlan& plan = addPicture(index, 220, height, png);
    // Every tenth picture comes without its size, as older pages write them.
    const bool sized = index % 10 != 3;
    out_ += std::string("<div class=\"thumb ") + (index % 4 == 1 ? "tleft" : "tright") +
            "\"><div class=\"thumbinner\" style=\"width:222px;\">";
    out_ += "<a href=\"File:Picture_" + pad3(index) + ".html\" class=\"image\">";
    // The anchor holds an image and is written here without link(), so it is counted by hand.
    ++counts.links;
    image(plan, "thumbimage", sized, true);
    out_ += "</a><div class=\"thumbcaption\">";
    out_ += pick(rng, kSentences);
    out_ += "</div></div></div>\n";
  }

  void panorama(int index) {
    // Far wider than the text column, so it stands in a box that scrolls. It has no link around it
    // and adds nothing to the link count.
    const PicturePlan& plan = addPicture(index, 1600, 400, false);
    out_ += "<div class=\"thumb tnone\"><div class=\"thumbinner\"><div class=\"wide-image\">";
    image(plan, "", true, false);
    out_ += "</div><div class=\"thumbcaption\">Panorama of the estuary at dusk</div></div></div>\n";
  }

  // Uses the indices from first to first + 23. Each picture draws its size from a generator seeded
  // by its own index, so it doesn't depend on the pictures before it.
  void gallery(int first) {
    out_ += "<ul class=\"gallery mw-gallery-traditional\">\n";
    for (int i = first; i < first + kGalleryPictures; ++i) {
      Rng rng(7000 + static_cast<std::uint64_t>(i));
      const int width = rng.between(100, 120);
      const int height = rng.between(80, 120);
      const PicturePlan& plan = addPicture(i, width, height, i % 3 == 0);
      out_ += "<li class=\"gallerybox\" style=\"width: 155px\"><div class=\"thumb\">";
      out_ += "<a href=\"File:Gallery_" + pad3(i) + ".html\" class=\"image\">";
      ++counts.links;
      image(plan, "", true, true);
      out_ += "</a></div><div class=\"gallerytext\"><p>";
      out_ += pick(rng, kLinkPhrases);
      out_ += "</p></div></li>\n";
    }
    out_ += "</ul>\n";
  }

  void dataTable(int index) {
    Rng rng(9000 + static_cast<std::uint64_t>(index));
    // Tables 7 and 27 of the 40 are wide. They skip the draws for columns and rows and have 12 by
    // 8 cells with long headings.
    const bool wide = index % 20 == 7;
    const int columns = wide ? 12 : rng.between(4, 7);
    const int rows = wide ? 8 : rng.between(6, 12);
    out_ += "<table class=\"wikitable sortable\"><caption>";
    out_ += wide ? "Municipalities by region (2021 census)" : "Figures by year";
    out_ += " &ndash; table " + std::to_string(index + 1) + "</caption>\n<tr>";
    for (int c = 0; c < columns; ++c) {
      out_ += "<th>";
      out_ += wide ? kWideHeadings[static_cast<std::size_t>(c)]
                   : (c == 0 ? std::string_view("Name") : pick(rng, kInfoboxLabels));
      out_ += "</th>";
    }
    out_ += "</tr>\n";
    for (int r = 0; r < rows; ++r) {
      out_ += "<tr><td>";
      link(articleFile(pick(rng, kLinkPhrases)), pick(rng, kLinkPhrases));
      out_ += "</td>";
      for (int c = 1; c < columns; ++c) {
        out_ += "<td style=\"text-align:right\">";
        // Row and column together choose the kind of the cell, so the kinds run diagonally and
        // each column mixes figures, percentages, temperatures and text.
        switch ((r + c) % 4) {
          case 0:
            // A thousands group set off by a fixed space, as in 12 034; the padding keeps the
            // zeros of the second group.
            out_ += std::to_string(rng.between(1, 999)) + "&nbsp;" + pad3(rng.below(1000));
            break;
          case 1:
            out_ += std::to_string(rng.below(100)) + "." + std::to_string(rng.below(10)) + "%";
            break;
          case 2:
            out_ += "&minus;" + std::to_string(rng.below(50)) + "&nbsp;&deg;C";
            break;
          default:
            out_ += wide ? "Agriculture, fisheries and the preserving of fish" : "n/a";
            break;
        }
        out_ += "</td>";
      }
      out_ += "</tr>\n";
    }
    out_ += "</table>\n";
    ++counts.dataTables;
  }

  void endLists() {
    heading(endSection("See_also"));
    out_ += "<ul>\n";
    for (int i = 0; i < 10; ++i) {
      out_ += "<li>";
      // Takes every third phrase, up to entry 27. Here target and text are the same phrase.
      link(articleFile(kLinkPhrases[static_cast<std::size_t>(i * 3)]),
           kLinkPhrases[static_cast<std::size_t>(i * 3)]);
      out_ += "</li>\n";
    }
    out_ += "</ul>\n";
    heading(endSection("Notes"));
    out_ += "<div class=\"reflist\"><ol class=\"references\">\n";
    for (int i = 1; i <= 20; ++i) {
      out_ += "<li>The census counts residents on 1&nbsp;April; figures are rounded.</li>\n";
    }
    out_ += "</ol></div>\n";
    heading(endSection("References"));
    out_ += "<div class=\"reflist columns references-column-width\"><ol class=\"references\">\n";
    Rng rng(13);
    for (int i = 1; i <= kReferences; ++i) {
      const std::string n = std::to_string(i);
      // The id is the target of the citations in the text and of the notes in the infobox.
      out_ += "<li id=\"cite_note-" + n + "\"><span class=\"mw-cite-backlink\"><b>";
      // Each entry writes two links, this one back to the text and one to its source, so the list
      // takes 1,400 links of the budget.
      link("#cite_ref-" + n, "^");
      out_ += "</b></span> <span class=\"reference-text\"><cite class=\"citation web cs1\">";
      link("https://www.example.org/sources/" + n,
           std::string(pick(rng, kLinkPhrases)) + " &ndash; annual report " + n, "external text");
      out_ += ". <i>Instituto Nacional de Estat&iacute;stica</i>. " +
              std::to_string(rng.between(1, 28)) + " March 20" +
              std::to_string(rng.between(10, 23)) + ". Retrieved " +
              std::to_string(rng.between(1, 28)) + "&nbsp;May 2024.</cite></span></li>\n";
      ++counts.references;
    }
    out_ += "</ol></div>\n";
    heading(endSection("External_links"));
    out_ += "<ul>\n";
    for (int i = 0; i < 8; ++i) {
      out_ += "<li>";
      link("https://www.example.org/official/" + std::to_string(i),
           "Official site, part " + std::to_string(i + 1), "external text");
      out_ += "</li>\n";
    }
    out_ += "</ul>\n<table class=\"navbox\"><tr><th class=\"navbox-group\">Regions</th><td>";
    for (int i = 0; i < 20; ++i) {
      if (i > 0) out_ += " &middot; ";
      link(articleFile(kLinkPhrases[static_cast<std::size_t>(i)]),
           kLinkPhrases[static_cast<std::size_t>(i)]);
    }
    out_ += "</td></tr></table>\n";
    for (int n = 0; n < kNavboxes; ++n) navbox(n);
  }

  // A navigation box as real pages end with: a table of groups, each group
  // a table of its own whose rows are lists of links.
  void navbox(int index) {
    // Each box has 4 groups of 3 rows with 8 links, so the eight boxes add 768 links.
    Rng rng(15000 + static_cast<std::uint64_t>(index));
    out_ +=
        "<div role=\"navigation\" class=\"navbox\"><table class=\"nowraplinks collapsible "
        "navbox-inner\" style=\"border-spacing:0;background:transparent;color:inherit\">"
        "<tr><th scope=\"col\" class=\"navbox-title\" colspan=\"2\">";
    out_ += pick(rng, kInfoboxLabels);
    out_ += " of Lusarnia</th></tr>\n";
    for (int g = 0; g < 4; ++g) {
      out_ += "<tr><th scope=\"row\" class=\"navbox-group\">";
      out_ += pick(rng, kInfoboxLabels);
      out_ +=
          "</th><td class=\"navbox-list navbox-odd\"><div><table class=\"nowraplinks "
          "navbox-subgroup\">";
      for (int r = 0; r < 3; ++r) {
        out_ += "<tr><th scope=\"row\" class=\"navbox-group\">";
        out_ += pick(rng, kWideHeadings);
        out_ += "</th><td class=\"navbox-list\"><div><ul>";
        for (int l = 0; l < 8; ++l) {
          out_ += "<li>";
          const std::string_view phrase = pick(rng, kLinkPhrases);
          link(articleFile(phrase), phrase);
          out_ += "</li>";
        }
        out_ += "</ul></div></td></tr>\n";
      }
      out_ += "</table></div></td></tr>\n";
    }
    out_ += "</table></div>\n";
  }

  std::string remoteBase_;
  std::string folder_;
  // Only paragraph() reads this, so it is the one thing that differs between the two passes.
  int paragraphLinks_;
  // The index of the next paragraph. It seeds that paragraph's generators and sets its share of
  // the links.
  int paragraphs_ = 0;
  // The number of the last citation written. It runs on through the whole page, so each cite_ref
  // id occurs once.
  int citations_ = 0;
  std::string style_;
  std::string out_;
};

// A picture as a camera or a drawing program would give it: a gradient with
// a few blocks of colour, different for every index.
std::string pictureBytes(const PicturePlan& plan) {
  const int w = plan.width;
  const int h = plan.height;
  // Four bytes for each pixel, rows without padding, to match the stride of w * 4 passed below.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  Rng rng(20000 + static_cast<std::uint64_t>(plan.index));
  const int r0 = rng.below(256), g0 = rng.below(256), b0 = rng.below(256);
  // The block starts anywhere in the picture and covers about a third of each side; where it would
  // run past the edge, the loops cut it off. Both sides must be positive for the draws.
  const int bx = rng.below(w), by = rng.below(h), bw = w / 3 + 1, bh = h / 3 + 1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                 static_cast<std::size_t>(x)) *
                                4];
      const bool block = x >= bx && x < bx + bw && y >= by && y < by + bh;
      // The gradient rises by up to 127 across the picture and starts again at 0 past 255: with a
      // start of 200 the right edge is 327 & 0xff = 71. Inside the block the colour is inverted
      // instead.
      p[0] = static_cast<std::uint8_t>(block ? 255 - r0 : (r0 + x * 128 / w) & 0xff);
      p[1] = static_cast<std::uint8_t>(block ? 255 - g0 : (g0 + y * 128 / h) & 0xff);
      p[2] = static_cast<std::uint8_t>(block ? b0 / 2 : (b0 + (x + y) % 64) & 0xff);
      p[3] = 255;
    }
  }
  const gfx::Image image =
      gfx::Image::fromPixels(w, h, w * 4, gfx::PixelLayout::RGBA, pixels.data());
  const auto bytes = plan.png ? gfx::encodePng(image) : gfx::encodeJpeg(image, 0.8);
  // A failed encoding gives an empty string, so the picture is still listed under its path, with
  // no bytes.
  return bytes ? *bytes : std::string();
}

struct Entity {
  std::string_view name;
  std::string_view text;
};

// The named entities that readText knows, including those the generator writes. When the page's
// text gains a new one it needs a row here, or it comes back unread from plainTextRuns.
constexpr std::array<Entity, 22> kEntities = {{
    {"nbsp", "\u00a0"},   {"ndash", "\u2013"},  {"mdash", "\u2014"},  {"eacute", "\u00e9"},
    {"iacute", "\u00ed"}, {"uacute", "\u00fa"}, {"amp", "&"},         {"lt", "<"},
    {"gt", ">"},          {"quot", "\""},       {"apos", "'"},        {"deg", "\u00b0"},
    {"times", "\u00d7"},  {"minus", "\u2212"},  {"middot", "\u00b7"}, {"prime", "\u2032"},
    {"rsquo", "\u2019"},  {"lsquo", "\u2018"},  {"euro", "\u20ac"},   {"copy", "\u00a9"},
    {"hellip", "\u2026"}, {"shy", "\u00ad"},
}};

// Text between two tags with its entities read (an unknown one stays as
// written) and runs of white space made one blank.
std::string readText(std::string_view raw) {
  std::string out;
  bool blank = false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      // Only remembered here and written before the next visible character. That joins runs into
      // one blank and drops blanks at both ends. A fixed space from an entity is ordinary text and
      // stays.
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    if (c == '&') {
      const auto end = raw.find(';', i);
      // Names of up to nine characters count, so a lone ampersand isn't paired with a semicolon
      // much further on.
      if (end != std::string_view::npos && end - i <= 10) {
        const std::string_view name = raw.substr(i + 1, end - i - 1);
        if (!name.empty() && name[0] == '#') {
          // "#160" is read as decimal and "#xA0" as hexadecimal; both give the fixed space.
          const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
          const unsigned code = static_cast<unsigned>(
              std::strtoul(std::string(name.substr(hex ? 2 : 1)).c_str(), nullptr, hex ? 16 : 10));
          // Zero is also what strtoul gives for text that isn't a number. Such a reference, like
          // one beyond the Unicode range, stays as written.
          if (code > 0 && code < 0x110000) {
            base::appendUtf8(out, code);
            // Moves to the semicolon, which the loop's own step then passes.
            i = end;
            continue;
          }
        }
        const auto* entity = std::find_if(kEntities.begin(), kEntities.end(),
                                          [&](const Entity& e) { return e.name == name; });
        if (entity != kEntities.end()) {
          out += entity->text;
          i = end;
          continue;
        }
      }
    }
    // An ampersand that starts no known entity also ends up here, and the rest of it follows as
    // plain characters.
    out += c;
  }
  return out;
}

bool writeZip(const std::string& path,
              const std::vector<std::pair<std::string, const std::string*>>& entries) {
  // Starts a new archive. From here on zipClose has to run on every path, since it also frees the
  // handle.
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  for (const auto& [name, data] : entries) {
    zip_fileinfo info{};
    // A fixed date, 1 January 2024 as the month stays 0, so the entries don't depend on the clock.
    info.tmz_date.tm_year = 2024;
    info.tmz_date.tm_mday = 1;
    // Bit 11 of an entry's flags marks its name as UTF-8, which article titles outside ASCII need.
    constexpr uLong kUtf8Names = 1u << 11;
    ok = ok &&
         zipOpenNewFileInZip4_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                 Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                 Z_DEFAULT_STRATEGY, nullptr, 0, 0, kUtf8Names, 0) == ZIP_OK;
    ok =
        ok && zipWriteInFileInZip(zip, data->data(), static_cast<unsigned>(data->size())) == ZIP_OK;
    // The close is called even after a failure, so it stands before ok in the condition; the other
    // way round it would be skipped and an open entry left behind. After the first failure no
    // further entry is opened or written.
    ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
  }
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

}  // namespace

// remoteBase goes in front of the paths of the remote pictures in the page, and pictureFolder is
// the folder of the local ones relative to it.
ArticlePage generateArticlePage(const std::string& remoteBase, const std::string& pictureFolder) {
  // A first pass counts the links outside the running text; the second
  // gives the paragraphs the rest of the 3,000.
  PageWriter first(remoteBase, pictureFolder, 0);
  // Only the count is wanted, so the text is dropped. The pass still has to write everything,
  // because tables and citations draw their numbers on the way.
  first.write();
  // Both passes write the same links outside the running text, so this remainder brings the page
  // to exactly kLinks.
  PageWriter writer(remoteBase, pictureFolder, kLinks - first.counts.links);
  ArticlePage page;
  page.html = writer.write();
  page.counts = writer.counts;
  for (const PicturePlan& plan : writer.pictures) {
    (plan.local ? page.localPictures : page.remotePictures)
        .emplace_back(plan.path, pictureBytes(plan));
  }
  return page;
}

// Gives the text between each pair of neighbouring tags from the body on, in page order and
// without empty pieces. Inline tags split a sentence: "tiles (<i>azulejos</i>), silver" gives
// "tiles (", "azulejos" and "), silver". A page without a body gives no runs.
std::vector<std::string> plainTextRuns(const std::string& html) {
  std::vector<std::string> runs;
  std::size_t at = html.find("<body");
  while (at != std::string::npos && at < html.size()) {
    // Takes the next '>' as the end of the tag, so attribute values must not contain one.
    const std::size_t tagEnd = html.find('>', at);
    if (tagEnd == std::string::npos) break;
    const std::size_t next = html.find('<', tagEnd);
    const std::string_view raw(html.data() + tagEnd + 1,
                               (next == std::string::npos ? html.size() : next) - tagEnd - 1);
    // What follows a style or script tag is code and not visible text. Their closing tags don't
    // match, so the text after them is read again.
    if (html.compare(at, 6, "<style") != 0 && html.compare(at, 7, "<script") != 0) {
      std::string text = readText(raw);
      if (!text.empty()) runs.push_back(std::move(text));
    }
    // After the last tag this is npos and ends the loop, once the text up to the end of the page
    // has been read.
    at = next;
  }
  return runs;
}

// Writes the page and its local pictures below directory, with the pictures at the relative paths
// the page names. It stops at the first failure and leaves what is already written.
bool writeArticlePage(const ArticlePage& page, const std::string& directory,
                      const std::string& fileName) {
  if (!base::files::createDirectories(directory)) return false;
  if (!base::files::writeFileAtomically(base::files::join(directory, fileName), page.html)) {
    return false;
  }
  for (const auto& [path, bytes] : page.localPictures) {
    const std::string target = base::files::join(directory, path);
    // The picture folder is part of the picture's path, so the folder to create is everything
    // before the last slash.
    if (!base::files::createDirectories(target.substr(0, target.rfind('/')))) return false;
    if (!base::files::writeFileAtomically(target, bytes)) return false;
  }
  return true;
}

// Packs the page and its local pictures under one folder named after map and language, such as
// wikipedia_9001_en. The pictures keep their place relative to the page, so its links work once
// unpacked.
bool writeArticleArchive(const ArticlePage& page, const std::string& zipPath, std::int64_t mapId,
                         const std::string& language, const std::string& title) {
  const std::string set = "wikipedia_" + std::to_string(mapId) + "_" + language;
  std::string file = title + ".html";
  std::replace(file.begin(), file.end(), ' ', '_');
  std::vector<std::pair<std::string, const std::string*>> entries;
  // The entries point to the strings inside page instead of copying them, which holds because page
  // outlives the call to writeZip.
  entries.emplace_back(set + "/" + file, &page.html);
  for (const auto& [path, bytes] : page.localPictures) {
    entries.emplace_back(set + "/" + path, &bytes);
  }
  // Written beside the target and renamed when complete, so zipPath never holds a half-written
  // archive. The process id keeps programs that write the same archive at once from sharing a
  // temporary file.
  const std::string temporary = zipPath + ".tmp-" + std::to_string(::getpid());
  if (!writeZip(temporary, entries) || !base::files::rename(temporary, zipPath)) {
    base::files::removeAll(temporary);
    return false;
  }
  return true;
}

}  // namespace orvtest
