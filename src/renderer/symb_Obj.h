#pragma once

#include <variant>

#include "renderer/polygon_symbolizer.h"
#include "renderer/shield_symbolizer.h"
#include "renderer/stroke.h"
#include "renderer/symbolizer_with_image.h"
#include "renderer/text_symbolizer.h"

namespace orvane {

// The style's symbolizer type codes.
enum symbolizer_type : int {
  LINE_SYMBOLIZER = 1,
  POINT_SYMBOLIZER = 2,
  LINE_PATTERN_SYMBOLIZER = 3,
  POLYGON_PATTERN_SYMBOLIZER = 4,
  POLYGON_SYMBOLIZER = 5,
  SHIELD_SYMBOLIZER = 6,
  TEXT_SYMBOLIZER = 7,
  WIKI_SYMBOLIZER = 8
};

// One symbolizer of a rule with its database id and type code. It owns the
// symbolizer; rules share symb_Objs (a copied rule lists the same ones).
class symb_Obj {
 public:
  using symbolizer =
      std::variant<stroke, point_symbolizer, line_pattern_symbolizer, polygon_pattern_symbolizer,
                   polygon_symbolizer, shield_symbolizer, text_symbolizer, wiki_symbolizer>;

  // The type code follows from the kind of symbolizer.
  symb_Obj(symbolizer sym, int id);
  // With an explicit type code; a code outside 1 to 8 is reported when the
  // object is destroyed ("OBJECT TYPE NOT FOUND").
  symb_Obj(symbolizer sym, int id, int type);
  ~symb_Obj();
  symb_Obj(const symb_Obj&) = delete;
  symb_Obj& operator=(const symb_Obj&) = delete;

  int id() const { return id_; }
  int type() const { return type_; }
  const symbolizer& get() const { return symbolizer_; }
  // The symbolizer when it is of class T (exactly), else null.
  template <typename T>
  const T* get_if() const {
    return std::get_if<T>(&symbolizer_);
  }

  // The type code of a symbolizer's kind (1 to 8).
  static int type_code_of(const symbolizer& sym);

 private:
  symbolizer symbolizer_;
  int id_;
  int type_;
};

}  // namespace orvane
