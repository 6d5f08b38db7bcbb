/*
 * Assembles the infobox page as one string and stores it through the file layer. html() puts the
 * markup between a fixed page start and end and restyles bare table tags on the way; write()
 * passes that text on under the joined path and gives the path back only after a successful write.
 */
#include "placedetail/ORVInfoboxPage.h"

#include "platform/base/Files.h"
#include "platform/base/Log.h"

namespace {

constexpr const char* kTableStart =
    "<table class=\"infobox\" style=\"width: auto; text-align:left\">";

}  // namespace

std::string ORVInfoboxPage::html(const std::string& infoboxMarkup) {
  std::string page =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><html xmlns=\"http://www.w3.org/1999/xhtml\" "
      "lang=\"en\" dir=\"ltr\">\n"
      "<head>\n"
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />\n"
      "<link xmlns=\"\" rel=\"stylesheet\" href=\"../infobox.css\" type=\"text/css\"></link>\n"
      "</head>\n"
      "<body xmlns=\"\" style=\"font-size:150%; margin-left: 10px; margin-right: 10px; "
      "position:relative; font-family:sans-serif; font-size-adjust:none; font-style:normal; "
      "font-variant:normal; font-weight:normal; \">\n";
  // This opens an outer table around the whole markup; the "</table>" appended at the end closes
  // it.
  page += kTableStart;
  const std::string bare = "<table>";
  std::size_t from = 0;
  for (std::size_t at = infoboxMarkup.find(bare); at != std::string::npos;
       at = infoboxMarkup.find(bare, from)) {
    // For "a<table>b", `at` is 1: "a" is copied, the styled tag follows, `from` becomes 8 and the
    // append after the loop adds "b".
    page.append(infoboxMarkup, from, at - from);
    page += kTableStart;
    from = at + bare.size();
  }
  page.append(infoboxMarkup, from, std::string::npos);
  page += "\n</table></body></html>";
  return page;
}

std::optional<std::string> ORVInfoboxPage::write(const std::string& articleSetDirectory,
                                                 const std::string& infoboxMarkup) {
  const std::string path = base::files::join(articleSetDirectory, kFileName);
  if (!base::files::writeFileAtomically(path, html(infoboxMarkup))) {
    base::logError("placedetail.infobox") << "infobox page not written: " << path;
    return std::nullopt;
  }
  return path;
}
