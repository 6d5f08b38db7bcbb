/*
 * Decides whether a link opens in the app, opens outside or is refused, comparing resolved paths
 * for file URLs; whatever cannot be resolved is refused.
 */
#include "placedetail/ORVArticleLinks.h"

#include <cctype>
#include <filesystem>

#include "platform/base/Files.h"

namespace orvarticle {

namespace {

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

LinkKind kindOfLink(const std::string& url, const std::string& articleDirectory) {
  // Without a colon the whole text counts as the scheme, so a relative link such as "page.html" is
  // refused.
  const std::string scheme = lowerCase(url.substr(0, url.find(':')));
  if (scheme == "http" || scheme == "https") return LinkKind::Outside;
  if (scheme != "file" || articleDirectory.empty()) return LinkKind::Refused;
  const std::string path = base::files::pathOfFileURL(url);
  if (path.empty()) return LinkKind::Refused;
  std::error_code error;
  const auto root = std::filesystem::weakly_canonical(articleDirectory, error);
  if (error) return LinkKind::Refused;
  const auto file = std::filesystem::weakly_canonical(path, error);
  if (error) return LinkKind::Refused;
  // The added slash keeps siblings out: for root "/a/art", "/a/art2/x.html" does not match.
  return file.string().rfind(root.string() + "/", 0) == 0 ? LinkKind::InApp : LinkKind::Refused;
}

}  // namespace orvarticle
