#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace orvane {

class shield_symbolizer;
class symb_Obj;

// A style rule: at which zooms and in which layer its symbolizers apply. Its
// symbolizers are loaded on first use (the loaded flag) and shared between
// copies: copying a rule lists the same symb_Objs, so a copy and its
// original never free one symbolizer twice, and clearing one leaves the
// other's list alone.
class rule {
 public:
  using symbolizers = std::vector<std::shared_ptr<const symb_Obj>>;

  // `upperZoom` comes from the style's column "min_zoom" (the largest double
  // when NULL), `lowerZoom` from "max_zoom" (0 when NULL).
  rule(std::int32_t id, std::int32_t layerId, double upperZoom, double lowerZoom, bool elseFilter);
  rule(const rule&);
  rule& operator=(const rule&);
  ~rule();

  std::int32_t id() const { return id_; }
  std::int32_t layer_id() const { return layerId_; }
  double upper_zoom() const { return upperZoom_; }
  double lower_zoom() const { return lowerZoom_; }
  // The rule is skipped when the last rule before it in its group that
  // applies at the zoom has the same layer.
  bool else_filter() const { return elseFilter_; }
  // Whether the rule applies at a zoom: lower bound <= zoom <= upper bound.
  bool applies_at(double zoom) const { return lowerZoom_ <= zoom && zoom <= upperZoom_; }

  bool loaded() const { return loaded_; }
  void set_loaded(bool loaded) { loaded_ = loaded; }

  // The symbolizers in database order.
  const symbolizers& get_symbolizers() const { return symbolizers_; }
  void append(std::shared_ptr<const symb_Obj> symbolizer);
  // Appends a copy of the shield with the given type code and id; the copy
  // shares the shield's icon and has no displacement.
  void append(const shield_symbolizer& shield, int type, int id);
  // Empties the symbolizer list and clears the loaded flag, so the next use
  // loads the symbolizers again.
  void cleanSymbolizer();

 private:
  std::int32_t id_;
  std::int32_t layerId_;
  double upperZoom_;
  double lowerZoom_;
  symbolizers symbolizers_;
  bool elseFilter_;
  bool loaded_ = false;
};

}  // namespace orvane
