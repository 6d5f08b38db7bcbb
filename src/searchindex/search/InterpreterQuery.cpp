/*
 * Appends the query text and tag texts to one buffer and records offsets rather than pointers, so
 * earlier slices survive buffer growth.
 */
#include "searchindex/search/InterpreterQuery.h"

namespace quarrix {

void InterpreterQuery::setQueryText(std::u16string_view text) {
  textOffset = static_cast<uint32_t>(buffer.size());
  textLength = static_cast<uint32_t>(text.size());
  buffer.append(text);
}

void InterpreterQuery::addTagFilter(std::u16string_view tag) {
  // The index differs for each filter, so filters added this way are not ORed together.
  addTagFilter(tag, static_cast<uint32_t>(tags.size()));
}

void InterpreterQuery::addTagFilter(std::u16string_view tag, uint32_t group) {
  TagFilter& f = tags.emplace_back();
  f.start = static_cast<uint32_t>(buffer.size());
  f.length = static_cast<uint32_t>(tag.size());
  f.group = group;
  buffer.append(tag);
}

}  // namespace quarrix
