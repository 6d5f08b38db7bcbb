/*
 * Holds the part of a style rule that changes after construction: a symbolizer list that grows by
 * shared objects or wrapped shield copies until it is emptied for reloading.
 */
#include "renderer/rule.h"

#include "renderer/symb_Obj.h"

namespace orvane {

rule::rule(std::int32_t id, std::int32_t layerId, double upperZoom, double lowerZoom,
           bool elseFilter)
    : id_(id),
      layerId_(layerId),
      upperZoom_(upperZoom),
      lowerZoom_(lowerZoom),
      elseFilter_(elseFilter) {}

rule::rule(const rule&) = default;
rule& rule::operator=(const rule&) = default;
rule::~rule() = default;

void rule::append(std::shared_ptr<const symb_Obj> symbolizer) {
  symbolizers_.push_back(std::move(symbolizer));
}

void rule::append(const shield_symbolizer& shield, int type, int id) {
  // The displacement is cleared on a copy, so the caller's shield keeps its own.
  shield_symbolizer copy(shield);
  copy.set_displacement(0.0, 0.0);
  symbolizers_.push_back(std::make_shared<const symb_Obj>(std::move(copy), id, type));
}

void rule::cleanSymbolizer() {
  symbolizers_.clear();
  loaded_ = false;
}

}  // namespace orvane
