#include "places/ORVWikiArticle.h"

#include <cctype>

std::string ORVWikiArticle::titleForPageURL(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  if (const auto slash = path.rfind('/'); slash != std::string::npos) path.erase(0, slash + 1);
  if (const auto dot = path.rfind('.'); dot != std::string::npos && dot > 0) path.erase(dot);
  std::string title;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size() &&
        std::isxdigit(static_cast<unsigned char>(path[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(path[i + 2]))) {
      title += static_cast<char>(std::stoi(path.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      title += path[i];
    }
  }
  for (char& c : title) {
    if (c == '_') c = ' ';
  }
  return title;
}
