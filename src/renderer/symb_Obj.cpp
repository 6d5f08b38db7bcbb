/*
 * Pairs a symbolizer with its id and a type code, which is either worked out from the alternative
 * the variant holds or given by the caller.
 */
#include "renderer/symb_Obj.h"

#include "platform/base/Log.h"

namespace orvane {

symb_Obj::symb_Obj(symbolizer sym, int id) : symb_Obj(std::move(sym), id, 0) {
  // The code is read from the stored member because sym has already been moved from; the 0 passed
  // above is only a placeholder.
  type_ = type_code_of(symbolizer_);
}

symb_Obj::symb_Obj(symbolizer sym, int id, int type)
    : symbolizer_(std::move(sym)), id_(id), type_(type) {}

symb_Obj::~symb_Obj() {
  if (type_ < LINE_SYMBOLIZER || type_ > WIKI_SYMBOLIZER) {
    base::logError("renderer") << "OBJECT TYPE NOT FOUND";
  }
}

int symb_Obj::type_code_of(const symbolizer& sym) {
  // An exact overload beats a conversion to a base class, so a wiki_symbolizer gives 8 although it
  // is also a point_symbolizer.
  struct code {
    int operator()(const stroke&) const { return LINE_SYMBOLIZER; }
    int operator()(const point_symbolizer&) const { return POINT_SYMBOLIZER; }
    int operator()(const line_pattern_symbolizer&) const { return LINE_PATTERN_SYMBOLIZER; }
    int operator()(const polygon_pattern_symbolizer&) const { return POLYGON_PATTERN_SYMBOLIZER; }
    int operator()(const polygon_symbolizer&) const { return POLYGON_SYMBOLIZER; }
    int operator()(const shield_symbolizer&) const { return SHIELD_SYMBOLIZER; }
    int operator()(const text_symbolizer&) const { return TEXT_SYMBOLIZER; }
    int operator()(const wiki_symbolizer&) const { return WIKI_SYMBOLIZER; }
  };
  return std::visit(code{}, sym);
}

}  // namespace orvane
