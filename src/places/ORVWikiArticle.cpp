/*
 * Derives an article's title from its page address by plain string cutting.
 */
#include "places/ORVWikiArticle.h"

#include "platform/base/Files.h"

std::string ORVWikiArticle::titleForPageURL(const std::string& url) {
  std::string name = url.substr(0, url.find_first_of("?#"));
  if (const auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
  if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
  // Decoding follows the cuts, so an escaped "%2F" or "%3F" stays part of the title.
  std::string title = base::files::percentDecoded(name);
  for (char& c : title) {
    if (c == '_') c = ' ';
  }
  return title;
}
