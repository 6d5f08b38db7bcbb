/*
 * Renders article pages as HTML, links each to its nearest neighbours and packs them into one zip
 * per map and language. The write method first drops titles that cannot serve as file names, then
 * picks the neighbours of each remaining page, renders it with pageHTML and holds all the entries
 * in memory. The archive is built under a temporary name and renamed only once it is complete.
 * Entry names and links both come from fileName, and contents links and heading ids both use
 * anchor, which is what makes them meet.
 */
#include "citygen/ArticleSetWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <minizip/zip.h>
#include <unistd.h>

#include "platform/base/Files.h"
#include "platform/base/HtmlText.h"

namespace citygen {

namespace {

constexpr std::size_t kSeeAlso = 3;

std::string anchor(const std::string& title) {
  std::string out = title;
  std::replace(out.begin(), out.end(), ' ', '_');
  return out;
}

// A file name in a link: every byte outside the plain ones percent-escaped,
// so the reader of the link gets the title back by undoing them.
std::string linkTo(const std::string& fileName) {
  std::string out;
  // The bytes are read as unsigned because isalnum needs a non-negative value and a negative one
  // would print more than two hex digits. An é in UTF-8 becomes %C3%A9.
  for (unsigned char c : fileName) {
    if (std::isalnum(c) || c == '_' || c == '.' || c == '-' || c == '(' || c == ')') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

// Gives squared degrees, enough for ordering by distance. Longitude is shrunk by the cosine of the
// first page's latitude, so at 60 degrees one degree east counts as half a degree north.
double distanceSquared(const ArticleSetWriter::Page& a, const ArticleSetWriter::Page& b) {
  const double dx = (a.longitude - b.longitude) * std::cos(a.latitude * M_PI / 180);
  const double dy = a.latitude - b.latitude;
  return dx * dx + dy * dy;
}

// A slash or backslash could place the entry in another folder, and a zero byte would cut the name
// short where it is passed on as a C string.
bool leavesTheSet(const std::string& title) {
  return title.empty() || title.front() == '.' || title.find('/') != std::string::npos ||
         title.find('\\') != std::string::npos || title.find('\0') != std::string::npos;
}

bool writeZip(const std::string& path,
              const std::vector<std::pair<std::string, std::string>>& entries) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  for (const auto& [name, data] : entries) {
    zip_fileinfo info{};
    // A fixed time stamp keeps the clock out of the archive. Days count from 1, unlike months, so
    // the day cannot stay at zero.
    info.tmz_date.tm_year = 2024;
    info.tmz_date.tm_mday = 1;
    // Entry names are UTF-8 (general purpose flag bit 11).
    constexpr uLong kUtf8Names = 1u << 11;
    // After a failure the remaining entries are no longer opened or written. The negative window
    // size asks for raw deflate data without a zlib header, as zip entries need.
    ok = ok &&
         zipOpenNewFileInZip4_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                 Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                 Z_DEFAULT_STRATEGY, nullptr, 0, 0, kUtf8Names, 0) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK;
    // The close call stands before the flag so that it runs even when an earlier step failed; the
    // same holds for zipClose, which releases the handle.
    ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
  }
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

}  // namespace

std::string ArticleSetWriter::fileName(const std::string& title) {
  return anchor(title + ".html");
}

std::string ArticleSetWriter::setName(std::int64_t mapId, const std::string& language) {
  return "wikipedia_" + std::to_string(mapId) + "_" + language;
}

std::string ArticleSetWriter::pageHTML(const Page& page, const std::vector<const Page*>& seeAlso) {
  const std::string title = base::htmlEscaped(page.title);
  std::string html =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"/>\n"
      "<title>" +
      title +
      "</title>\n"
      "<link rel=\"stylesheet\" href=\"../article.css\" type=\"text/css\"/>\n"
      "</head>\n<body>\n<h1 id=\"firstHeading\">" +
      title + "</h1>\n<p class=\"abstract\">" + base::htmlEscaped(page.abstract) +
      "</p>\n<p class=\"infobutton\"><a href=\"myapp://infobox\"><img "
      "src=\"../infoboxShowHideButton.png\" alt=\"Info\" width=\"24\" height=\"24\"/></a></p>\n";

  // Contents: numbered per level, "See also" last.
  html +=
      "<table id=\"toc\" class=\"toc\"><tr><td>\n<div id=\"toctitle\"><h2>Contents</h2></div>\n";
  // Works on a copy, so the extra entry shows up in the contents but not among the page's own
  // sections further down.
  std::vector<ArticleSection> sections = page.sections;
  if (!seeAlso.empty()) sections.push_back({"See also", "", 1});
  std::vector<int> numbers;
  int open = 0;
  int sectionIndex = 0;
  for (const ArticleSection& section : sections) {
    // Only one list is opened per step, so a section may go at most one level deeper than the one
    // before it. Levels 1, 3, 2, 1 are treated as 1, 2, 2, 1 and numbered 1, 1.1, 1.2, 2.
    const int level = std::clamp(section.level, 1, open + 1);
    if (level > open) {
      html += "<ul>\n";
    } else {
      // An item stays open after its link so that a deeper list can nest inside it. It is closed
      // here, followed by one list and its parent item for each level left.
      html += "</li>\n";
      for (int l = open; l > level; --l) html += "</ul>\n</li>\n";
    }
    open = level;
    // Going up drops the deeper counters and going down adds one at zero, so numbering restarts
    // under each new parent.
    numbers.resize(static_cast<std::size_t>(level), 0);
    ++numbers.back();
    std::string number;
    for (int n : numbers) number += (number.empty() ? "" : ".") + std::to_string(n);
    html += "<li class=\"toclevel-" + std::to_string(level) + " tocsection-" +
            std::to_string(++sectionIndex) + "\"><a href=\"#" +
            base::htmlEscaped(anchor(section.title)) + "\"><span class=\"tocnumber\">" + number +
            "</span> <span class=\"toctext\">" + base::htmlEscaped(section.title) + "</span></a>";
  }
  // Closes whatever is still open; without sections there is nothing to close.
  for (int l = open; l > 0; --l) html += "</li>\n</ul>\n";
  html += "</td></tr></table>\n";

  html += "<table class=\"infobox\">\n<tr><th colspan=\"2\" class=\"infoboxtitle\">" + title +
          "</th></tr>\n";
  for (const InfoboxRow& row : page.infobox) {
    html += "<tr><th scope=\"row\">" + base::htmlEscaped(row.label) + "</th><td>" +
            base::htmlEscaped(row.value) + "</td></tr>\n";
  }
  html += "</table>\n";

  for (const ArticleSection& section : page.sections) {
    // The page title has h1, so levels 1 to 3 become h2 to h4 and deeper ones stay at h4. The
    // section's own level counts here, not the one adjusted for the contents.
    const std::string h = "h" + std::to_string(std::clamp(section.level, 1, 3) + 1);
    html += "<" + h + " id=\"" + base::htmlEscaped(anchor(section.title)) + "\">" +
            base::htmlEscaped(section.title) + "</" + h + ">\n<p>" +
            base::htmlEscaped(section.text) + "</p>\n";
  }
  if (!seeAlso.empty()) {
    // The id has to equal what anchor makes of the title added to the contents above.
    html += "<h2 id=\"See_also\">See also</h2>\n<ul class=\"seealso\">\n";
    for (const Page* other : seeAlso) {
      html += "<li><a href=\"" + linkTo(fileName(other->title)) + "\">" +
              base::htmlEscaped(other->title) + "</a></li>\n";
    }
    html += "</ul>\n";
  }
  html += "</body>\n</html>\n";
  return html;
}

Status ArticleSetWriter::write(const std::string& directory, std::int64_t mapId,
                               const std::string& language, const std::vector<Page>& pages,
                               std::string* path, std::vector<std::string>* skipped) {
  std::vector<const Page*> kept;
  for (const Page& page : pages) {
    if (leavesTheSet(page.title)) {
      if (skipped) skipped->push_back(page.title);
      continue;
    }
    kept.push_back(&page);
  }
  // With no usable page this succeeds without writing a file and leaves the path argument
  // untouched.
  if (kept.empty()) return Status();
  const std::string set = setName(mapId, language);
  std::vector<std::pair<std::string, std::string>> entries;
  for (const Page* page : kept) {
    std::vector<const Page*> others;
    for (const Page* other : kept) {
      // Pages with the same title are left out as well, since the link would lead to the page's
      // own file name.
      if (other != page && other->title != page->title) others.push_back(other);
    }
    const std::size_t count = std::min(kSeeAlso, others.size());
    // Only the first few places need sorting. Equal distances fall back on the title, so the
    // choice does not hang on the input order of differently titled pages.
    std::partial_sort(others.begin(), others.begin() + static_cast<std::ptrdiff_t>(count),
                      others.end(), [&](const Page* a, const Page* b) {
                        const double da = distanceSquared(*page, *a);
                        const double db = distanceSquared(*page, *b);
                        return da != db ? da < db : a->title < b->title;
                      });
    others.resize(count);
    entries.emplace_back(set + "/" + fileName(page->title), pageHTML(*page, others));
  }
  const std::string target = base::files::join(directory, set + ".zip");
  // The process id keeps two processes from sharing a temporary file, and staying in the target's
  // folder lets the rename work within one file system.
  const std::string temporary = target + ".tmp-" + std::to_string(::getpid());
  // The rename is tried only after the archive has been closed without error, so a failed write
  // leaves an existing target alone.
  if (!writeZip(temporary, entries) || !base::files::rename(temporary, target)) {
    base::files::removeAll(temporary);
    return Status::failure("cannot write " + target);
  }
  if (path) *path = target;
  return Status();
}

}  // namespace citygen
