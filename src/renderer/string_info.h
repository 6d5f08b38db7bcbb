#pragma once

#include <string>
#include <utility>
#include <vector>

namespace orvane {

// One measured character of a label: the UTF-16 code unit as drawn (after
// reordering and shaping), its advance width and the height of its ink box.
struct character_info {
  unsigned character = 0;
  double width = 0.0;
  double height = 0.0;
};

// One label's measured text, made by a face set's get_string_info and read by
// label placement and label drawing.
//
// Contract for placement and drawing:
// - the characters are in visual order, left to right, one per UTF-16 code
//   unit (a character outside the Basic Multilingual Plane is two units);
//   right-to-left runs are reversed, Arabic runs are replaced by their shaped
//   presentation forms of the same length (joined letters leave spaces);
// - width is the glyph's advance (rounded to single precision), height the
//   height of its ink box; a unit that no font has measures 8 by 7 and has no
//   glyph (drawing skips it, placement still counts its width);
// - the total width is the sum of the widths and the total height the
//   largest height, both in single precision;
// - a text whose bidirectional analysis failed has no characters and a total
//   of 0 by 0.
class string_info {
 public:
  explicit string_info(std::u16string text) : text_(std::move(text)) {}

  // The logical text, as given.
  const std::u16string& get_string() const { return text_; }

  void add_info(unsigned character, double width, double height) {
    characters_.push_back({character, width, height});
  }
  unsigned num_characters() const { return static_cast<unsigned>(characters_.size()); }
  // The i-th character in visual order; i < num_characters().
  const character_info& at(unsigned i) const { return characters_[i]; }
  const std::vector<character_info>& characters() const { return characters_; }

  double get_width() const { return width_; }
  double get_height() const { return height_; }
  void set_dimensions(double width, double height) {
    width_ = width;
    height_ = height;
  }

 private:
  std::u16string text_;
  std::vector<character_info> characters_;
  double width_ = 0.0;
  double height_ = 0.0;
};

}  // namespace orvane
