#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "searchindex/search/GeolocQuery.h"

namespace quarrix {

// One tag filter: a slice of the query's text buffer and its group.
// Consecutive filters with equal groups form one OR group; groups are ANDed.
struct TagFilter {
  uint32_t start = 0;
  uint32_t length = 0;
  uint32_t group = 0;
};

// The tag filters and the buffer that holds their texts, as the query
// builder takes them.
struct TagsQuery {
  const std::vector<TagFilter>& filters;
  std::u16string_view buffer;
};

// One query for CompiledIndexInterpreter::search and suggest: an optional
// text, tag filters and a geographic filter. The text and every tag text live
// in one buffer of UTF-16 units. A plain value; the interpreter only reads it.
struct InterpreterQuery {
  GeolocQuery geoloc;
  uint32_t textOffset = 0;
  uint32_t textLength = 0;
  std::vector<TagFilter> tags;
  std::u16string buffer;

  // Sets the query text (appended to the buffer); an empty text is no text.
  void setQueryText(std::u16string_view text);
  std::u16string_view queryText() const {
    return std::u16string_view(buffer).substr(textOffset, textLength);
  }
  bool hasText() const { return textLength != 0; }

  // A tag every hit must carry: a group of its own (the filter's index).
  void addTagFilter(std::u16string_view tag);
  // A tag in the given group; consecutive filters of one group form an OR group.
  void addTagFilter(std::u16string_view tag, uint32_t group);
  std::u16string_view tagText(const TagFilter& filter) const {
    return std::u16string_view(buffer).substr(filter.start, filter.length);
  }
  TagsQuery tagsQuery() const { return TagsQuery{tags, buffer}; }
};

}  // namespace quarrix
