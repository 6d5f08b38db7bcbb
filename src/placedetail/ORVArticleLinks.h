#pragma once

#include <string>

// Where the article screens may go: pages inside the article directory (and
// fragments of them) load in the app, http and https open outside, and every
// other scheme is refused.
namespace orvarticle {

enum class LinkKind { InApp, Outside, Refused };

// `url` as the web view asks for it (absolute). A file: URL counts as in-app
// only when its path, symbolic links resolved, lies inside `articleDirectory`.
LinkKind kindOfLink(const std::string& url, const std::string& articleDirectory);

}  // namespace orvarticle
