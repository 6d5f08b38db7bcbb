#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "renderer/envelope.h"
#include "renderer/renderer_caches.h"

namespace gfx {
class GraphicsContext;
}

namespace orvane {

class Map;
class feature;
class quartz_renderer;
class symb_Obj;

// A queued drawing step: one symbolizer of one rule for one feature (none
// owned).
struct orvfeature_rule {
  feature* f = nullptr;
  const symb_Obj* symbolizer = nullptr;
  int ruleId = 0;
};

// The render pass: draws one map into one tile bitmap. It finds the base
// tiles of the binary map (dbFeatureSet) under the tile, reads their
// features at the tile's zoom and sub-tile, joins the add-on database's
// features (from zoom 13), picks each feature's rules of its rule group that
// apply at the zoom and draws their symbolizers in this order:
//
// - below zoom 13: base tiles row by row, column by column, each clipped to
//   its part of the bitmap; in each, features in file order; per feature its
//   rules in descending layer order, each rule's symbolizers in database
//   order, those of rules above the style's split layer right after the
//   feature's other ones;
// - from zoom 13 (one base tile): binary and add-on features sorted by kind,
//   then by reading order (add-on features were read first); symbolizers of
//   rules up to the split layer feature by feature, then every deferred
//   symbolizer in queueing order;
// - then all text labels, then all shields, each in queueing order.
//
// A rule with else_filter is skipped when the rule applied before it in its
// group has the same layer. An add-on feature that matches a binary feature
// (by match_overlap_id, or by its own id) takes the binary feature's icon
// and label: with status below 2 it is drawn in its place, from status 2 on
// neither is. Point icons and text labels are drawn for primary features
// only.
//
// Failures: a base tile without a block is skipped; a standard error while a
// base tile is read or processed is logged and ends that base tile only; a
// standard error while one symbolizer is drawn at once is logged and costs
// that symbolizer only. Errors after the base tiles (sorting, deferred
// drawing, labels) leave apply().
//
// One pass per map and tile, run once; renderer use only (reads the globals
// and caches of the renderer, see renderer_globals.h).
class orvrenderer_binmap {
 public:
  using rule_groups = std::map<int, rule_list>;
  using step_list = std::vector<orvfeature_rule>;
  using addon_table = std::map<std::uint32_t, feature*>;

  // `clip`: the map's part of the tile in bitmap pixels, y up. The map frame
  // carries the tile's extent and tile fields (set by the render entry).
  orvrenderer_binmap(Map& map, gfx::GraphicsContext& context, const Envelope<double>& clip,
                     int zoom);
  ~orvrenderer_binmap();
  orvrenderer_binmap(const orvrenderer_binmap&) = delete;
  orvrenderer_binmap& operator=(const orvrenderer_binmap&) = delete;

  // Draws the map into the context. Nothing without an open binary map.
  void apply();

  // The 16-bit sub-tile mask of the drawn tile (x, y at zoom) within its base
  // tile of zoom `baseZoom`: 0 up to the base zoom, a quarter one zoom above,
  // one cell from two zooms above.
  static std::uint16_t getBitMask(int zoom, int tileX, int tileY, int baseZoom);

  // Queues or draws the symbolizers of the feature's applicable rules. False
  // when the feature has no geometry or its rule group is unknown or empty.
  bool processFeature(feature* f, int zoom, rule_groups& groups, step_list& shields,
                      step_list& texts, step_list& deferred, bool& queued);
  // Draws every queued step of the list, in order.
  void postProcessStep1(const step_list& steps);
  // Whether a queued label is a place's name that is placed before the icons
  // of features of `kind`: a point label of a point feature of a lower kind.
  static bool winsOverIconsOfKind(const orvfeature_rule& step, int kind);
  // Sorts the features of zoom 13 and above (after adding what is left in
  // the add-on table) and processes them, then draws the deferred steps.
  void renderFeatures(std::vector<feature*>& features, addon_table addons, int zoom,
                      rule_groups& groups, step_list& shields, step_list& texts);
  // Draws one symbolizer for one feature by its type code.
  void procSymbolizer(const symb_Obj& symbolizer, feature& f);
  // Empties the feature list and releases every feature the pass has read,
  // which no queued step may point at any longer.
  void releaseList(std::vector<feature*>& features);
  // The drawing order: ascending kind, then ascending sortIndex.
  static bool FeatureSort(const feature* a, const feature* b);

  quartz_renderer& drawing() { return *renderer_; }

 private:
  // Keeps a feature alive until the end of the pass.
  feature* keep(std::unique_ptr<feature> f);

  Map& map_;
  gfx::GraphicsContext& context_;
  std::unique_ptr<quartz_renderer> renderer_;
  Envelope<double> clip_;
  int zoom_;
  // Every feature a list may still point at; released when apply() ends.
  std::vector<std::unique_ptr<feature>> owned_;
};

}  // namespace orvane
