// The contents and infobox reader on a generated article page of 1 MB:
//   BM_ReadArticlePage   the whole page read (its infobox stands at the end,
//                        so the reader cannot stop early): 120 contents
//                        entries in two levels, sections of paragraphs with
//                        links and entities, an infobox of 40 rows with a
//                        nested table; reports bytes per second
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "placedetail/ORVWikiArticleTOCXMLReader.h"

namespace {

// Keeps only the sizes of what the reader delivers. Both start at zero, so a zero after the run
// means the callback never came or brought nothing.
struct Counter : ORVWikiArticleTOCXMLReaderDelegate {
  void finishedTOCParsing(std::vector<ORVTOCObject> toc) override { entries = toc.size(); }
  void finishedWikipediaInfoboxParsing(std::string infobox) override { bytes = infobox.size(); }
  std::size_t entries = 0;
  std::size_t bytes = 0;
};

// Builds the contents table and the infobox first, then fills the space between them with sections
// until the page reaches about `size` bytes.
std::string generatedPage(std::size_t size) {
  std::string page =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
      "<head><title>Generated</title></head><body><p>Abstract.</p>\n<table "
      "id=\"toc\"><tr><td><ul>\n";
  constexpr int kSections = 120;
  for (int i = 1; i <= kSections; ++i) {
    // Every third entry is second level: 3, 6, 9 up to 120, which makes 40 of them against 80 at
    // the first level.
    const int level = i % 3 == 0 ? 2 : 1;
    page += "<li class=\"toclevel-" + std::to_string(level) + " tocsection-" + std::to_string(i) +
            "\"><a href=\"#S" + std::to_string(i) + "\"><span class=\"tocnumber\">" +
            std::to_string(i) + "</span> <span class=\"toctext\">Section   number\n" +
            std::to_string(i) + "</span></a></li>\n";
  }
  page += "</ul></td></tr></table>\n";
  std::string infobox = "<table class=\"infobox\"><tr><th colspan=\"2\">Generated</th></tr>\n";
  for (int r = 0; r < 40; ++r) {
    infobox +=
        "<tr><td>Row " + std::to_string(r) + "</td><td>Value &amp; more<br/>line</td></tr>\n";
  }
  // The inner table closes before the infobox does, so the first closing table tag is not the end
  // of the infobox.
  infobox +=
      "<tr><td colspan=\"2\"><table><tr><td>a</td><td>b</td></tr></table></td></tr></table>\n";
  const std::string paragraph =
      "<p>The house was built by a merchant &amp; his sons; its <a href=\"Other_page.html\">"
      "neighbour</a> stands across the <b>square</b>, beside the river &lt;Douro&gt;.</p>\n";
  int section = 1;
  // The 20 bytes leave room for the 15-byte closing tags. The check comes before each append, so
  // the page can pass `size` by less than one paragraph.
  while (page.size() + infobox.size() + 20 < size) {
    // A heading and 20 paragraphs take about 3.3 KB, so at 1 MB the headings run out after some
    // 400 KB and the rest is plain paragraphs under the last one.
    if (section <= kSections) {
      page += "<h2 id=\"S" + std::to_string(section) + "\">Section " + std::to_string(section) +
              "</h2>\n";
      ++section;
    }
    for (int k = 0; k < 20 && page.size() + infobox.size() + 20 < size; ++k) page += paragraph;
  }
  page += infobox + "</body></html>\n";
  return page;
}

void BM_ReadArticlePage(benchmark::State& state) {
  const std::string page = generatedPage(1024 * 1024);
  // One counter serves all iterations, each parse overwriting its sizes; the check after the loop
  // sees the last values delivered.
  auto counter = std::make_shared<Counter>();
  for (auto _ : state) {
    ORVWikiArticleTOCXMLReader reader;
    reader.setDelegate(counter);
    reader.parseXMLData(page);
    benchmark::DoNotOptimize(counter->bytes);
  }
  // The 120 must match kSections in generatedPage.
  if (counter->entries != 120 || counter->bytes == 0) state.SkipWithError("page not read whole");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(page.size()));
  state.counters["page_bytes"] = static_cast<double>(page.size());
}
BENCHMARK(BM_ReadArticlePage)->Unit(benchmark::kMillisecond);

}  // namespace
