#pragma once

#include <optional>
#include <string>

class ORVMap;

// The question that offers a map's articles: the localised "Do you want to
// download the Articles for %@ (%@ MB)?" with the catalogue record's
// localised name and its article size (at most one fraction digit, in the
// decimal style of the user's locale). A message, when given, comes first,
// unchanged, followed by a blank line.
std::string ORVArticleDownloadQuestion(const ORVMap& record,
                                       const std::optional<std::string>& message);
