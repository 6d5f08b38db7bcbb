#pragma once

#include <optional>
#include <string_view>

// The named character references of HTML 4 ("&nbsp;", "&eacute;", "&ndash;",
// ...): article pages are written as XHTML but carry HTML's names, which XML
// does not define.
class ORVHtmlEntityUtil {
 public:
  // The code point of the entity `name` (without "&" and ";", case as
  // written: "Eacute" and "eacute" differ), or nothing for a name HTML 4 does
  // not know.
  static std::optional<char32_t> codePoint(std::string_view name);
};
