/*
 * Stores the drawing properties of a line and turns a style's dash text into dash lengths. The
 * parser returns either a complete list of even length or an empty one, so a bad piece does not
 * leave half a pattern behind.
 */
#include "renderer/stroke.h"

#include <charconv>
#include <cmath>

#include "platform/base/Log.h"

namespace orvane {

stroke::stroke(float red, float green, float blue, float opacity, line_join_enum join,
               line_cap_enum cap, float width)
    : width_(width), opacity_(opacity), cap_(cap), join_(join), color_{red, green, blue, opacity} {}

stroke::~stroke() = default;

void stroke::add_dashes(const double* lengths, int count) {
  dashes_.assign(lengths, lengths + (count > 0 ? count : 0));
}

void stroke::add_dashes(const std::vector<double>& lengths) {
  dashes_ = lengths;
}

std::vector<double> parse_dash_array(std::string_view text, double scale) {
  std::vector<double> dashes;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(start, end - start);
    // Once end is the text size, start becomes size + 1 and the loop ends, also for empty text.
    start = end + 1;
    while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t'))
      piece.remove_prefix(1);
    while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.remove_suffix(1);
    if (piece.empty()) continue;
    double value = 0;
    auto [next, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // from_chars stops at the first character it cannot use, so the end check is what rejects
    // "3px". It also accepts "inf" and "nan", hence the isfinite test.
    if (error != std::errc() || next != piece.data() + piece.size() || !std::isfinite(value) ||
        value < 0) {
      base::logError("renderer") << "bad dash length '" << piece << "' in stroke_dasharray '"
                                 << text << "'; the line is drawn solid";
      return {};
    }
    dashes.push_back(value * scale);
  }
  if (dashes.size() % 2 == 1) {
    // The count is taken before the list grows, otherwise the loop would not end: 4,2,1 becomes
    // 4,2,1,4,2,1.
    const std::size_t n = dashes.size();
    for (std::size_t i = 0; i < n; ++i) dashes.push_back(dashes[i]);
  }
  return dashes;
}

}  // namespace orvane
