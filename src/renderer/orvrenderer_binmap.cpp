/*
 * Draws one tile of the binary map by walking the base tiles under it and turning each feature's
 * rules into symbolizer steps for quartz_renderer. apply() drives the pass: below zoom 13 a
 * feature is processed as soon as it is read, from zoom 13 on features are collected, joined with
 * the add-on ones and handed to renderFeatures(). Both ways meet in processFeature(), which draws
 * a step at once or queues it. The queues hold raw pointers into owned_, so they must be drawn
 * before releaseList() runs.
 */
#include "renderer/orvrenderer_binmap.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include "platform/base/Log.h"
#include "platform/gfx/GraphicsContext.h"
#include "renderer/CoordTransformDouble.h"
#include "renderer/DSSingelton.h"
#include "renderer/Map.h"
#include "renderer/feature.h"
#include "renderer/geometry.h"
#include "renderer/load_map.h"
#include "renderer/orvbin_featureset.h"
#include "renderer/orvbin_grid.h"
#include "renderer/quartz_renderer.h"
#include "renderer/renderer_globals.h"
#include "renderer/rule.h"
#include "renderer/sqlite_datasource.h"
#include "renderer/sqlite_featureset.h"
#include "renderer/symb_Obj.h"
#include "renderer/text_symbolizer.h"

namespace orvane {
namespace {

// The zoom from which features are sorted and add-on features joined.
constexpr int kSortedZoom = 13;
// Room kept for queued labels.
constexpr std::size_t kLabelListRoom = 200;

void addUse(feature* f) {
  f->setUseCount(f->useCount() + 1);
}

// Forgets the reader's pointer to the pass's transform when the pass ends.
class TransformInUse {
 public:
  TransformInUse(orvbin_featureset& reader, const CoordTransformDouble& transform)
      : reader_(reader) {
    reader_.setCoordTransform(&transform);
  }
  // The transform is a local of apply() while the reader lives on, so a pointer left behind would
  // dangle. Being a destructor, this also runs when an error leaves apply().
  ~TransformInUse() { reader_.setCoordTransform(nullptr); }
  TransformInUse(const TransformInUse&) = delete;
  TransformInUse& operator=(const TransformInUse&) = delete;

 private:
  orvbin_featureset& reader_;
};

}  // namespace

orvrenderer_binmap::orvrenderer_binmap(Map& map, gfx::GraphicsContext& context,
                                       const Envelope<double>& clip, int zoom)
    : map_(map),
      context_(context),
      renderer_(std::make_unique<quartz_renderer>(map, context, zoom)),
      clip_(clip),
      zoom_(zoom) {}

orvrenderer_binmap::~orvrenderer_binmap() = default;

// One zoom above the base, the parity of x and y picks a quarter of 2 x 2 cells: both even gives
// 0xCC00, columns 0 and 1 of rows 0 and 1.
std::uint16_t orvrenderer_binmap::getBitMask(int zoom, int tileX, int tileY, int baseZoom) {
  if (zoom <= baseZoom) return 0;
  if (zoom == baseZoom + 1) {
    const bool oddX = (tileX & 1) != 0;
    const bool oddY = (tileY & 1) != 0;
    if (!oddX && !oddY) return 0xCC00;
    if (oddX && !oddY) return 0x3300;
    if (!oddX && oddY) return 0x00CC;
    return 0x0033;
  }
  // Drops the bits finer than the 4 x 4 grid. With base zoom 13, tile x 5, y 3 at zoom 16 is
  // shifted by 1 to column 2, row 1, which gives bit 15 - 6 = 9, mask 0x0200. The limit of 31
  // keeps the shift defined.
  const int shift = std::min(zoom - baseZoom - 2, 31);
  const unsigned column = (static_cast<unsigned>(tileX) >> shift) % 4;
  const unsigned row = (static_cast<unsigned>(tileY) >> shift) % 4;
  return static_cast<std::uint16_t>(1u << (15 - (4 * row + column)));
}

// Sort indices come from one running counter in apply(), so two features of a pass do not tie and
// std::sort, which is not stable, still gives a fixed order.
bool orvrenderer_binmap::FeatureSort(const feature* a, const feature* b) {
  if (a->kind() != b->kind()) return a->kind() < b->kind();
  return a->sortIndex() < b->sortIndex();
}

// The returned pointer stays valid while owned_ grows: the vector moves the unique_ptrs, not the
// features they hold.
feature* orvrenderer_binmap::keep(std::unique_ptr<feature> f) {
  owned_.push_back(std::move(f));
  return owned_.back().get();
}

void orvrenderer_binmap::apply() {
  orvbin_featureset* reader = dbFeatureSet;
  if (!reader || !reader->hasFile()) return;
  renderer_->clearDetector();
  const orvbin_header* header = reader->getMapHeader();
  if (!header) return;

  const int zoom = zoom_;
  Envelope<int> extent = map_.get_buffered_extent();
  reader->calcTiles(&extent);
  const int tilesPerRow = extent.getMaxTile_PerMax();
  int x0 = extent.getTile_X();
  int x1 = std::min(extent.getTile_EndX(), tilesPerRow - 1);
  // A range wholly west of the map, such as -3..-1, has to leave here: the clamping below would
  // turn it into 0..0 and draw column 0.
  if (x0 < 0 && x1 < 0) return;
  x0 = std::max(x0, 0);
  x1 = std::max(x1, 0);
  // Rows outside the tile table have no blocks; leaving them out changes
  // nothing but the time spent on a damaged tile range.
  int y0 = extent.getTile_Y();
  int y1 = extent.getTile_EndY();
  if (tilesPerRow > 0) {
    y0 = std::max(y0, 0);
    y1 = std::min<std::int64_t>(y1, header->grids.front().lastTileIndex / tilesPerRow);
  }

  step_list texts;
  step_list shields;
  texts.reserve(kLabelListRoom);
  shields.reserve(kLabelListRoom);
  std::vector<feature*> features;
  addon_table addons;
  const CoordTransformDouble transform(mapWidth, mapHeight, map_.getCurrentExtentDouble());
  const TransformInUse transformInUse(*reader, transform);
  rule_groups& groups = ruleGroupCache();
  int n = 0;

  if (zoom >= kSortedZoom) {
    if (DSSingelton* addon = DSSingelton::AddOnDSInstance()) {
      std::unique_ptr<sqlite_featureset> cursor =
          addon->ds().featuresAddOn(extent.getTileAbs_X(), extent.getTileAbs_Y(),
                                    extent.getTileAbs_EndX(), extent.getTileAbs_EndY(), &transform);
      while (cursor) {
        std::unique_ptr<feature> next = cursor->next();
        if (!next) break;
        // Add-on features take the first indices, so within a kind they sort before the binary
        // features, which go on counting from n.
        next->setSortIndex(n);
        const std::uint32_t key =
            next->matchOverlapId() != 0 ? next->matchOverlapId() : next->fid();
        feature* f = keep(std::move(next));
        addons.emplace(key, f);
        addUse(f);
        ++n;
      }
    }
  }

  const int baseZoom = reader->getCurrentBaseZoomLevel();
  const std::uint16_t mask =
      getBitMask(zoom, extent.getCurrentTileX(), extent.getCurrentTileY(), baseZoom);
  // Zero or negative from the base zoom on, where the whole clip is used. The limit of 30 keeps 1
  // << levelsBelowBase within an int.
  const int levelsBelowBase = std::min(baseZoom - zoom, 30);
  bool readAny = false;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const int ax = extent.getTopLeftXPoint() + x;
      const int ay = extent.getTopLeftYPoint() + y;
      const std::int64_t index = x + static_cast<std::int64_t>(y) * tilesPerRow;
      // A base tile without a block is an empty tile: go on with the next.
      if (index > std::numeric_limits<int>::max() ||
          !reader->initTile(static_cast<int>(index), zoom, baseTileOriginX(ax), baseTileOriginY(ay),
                            mask)) {
        continue;
      }

      // Below the base zoom the drawn tile spans 2^d x 2^d base tiles; each
      // is clipped to its part of the bitmap.
      Envelope<double> box = clip_;
      if (levelsBelowBase >= 1) {
        const int s = 1 << levelsBelowBase;
        // The doubled modulo gives 0..s-1 for a negative tile number too. One zoom below the base
        // s is 2: odd ax and even ay give fx 0.5 and fy 0, so on a 256 x 256 bitmap the x edges
        // are 128 and 256 and the y edges 256 and 128, the upper right quarter, as bitmap y points
        // up.
        const float fx = static_cast<float>(((ax % s) + s) % s) / static_cast<float>(s);
        const float fy = static_cast<float>(((ay % s) + s) % s) / static_cast<float>(s);
        const float part = 1.0f / static_cast<float>(s);
        const Envelope<double> cell(std::floor(fx * mapWidth), std::floor((1 - fy) * mapHeight),
                                    std::floor((fx + part) * mapWidth),
                                    std::floor((1 - (fy + part)) * mapHeight));
        box = cell.intersect(clip_);
      }
      if (box.width() < 0 || box.height() < 0) continue;

      context_.saveGState();
      // The catch sits inside the save and restore pair, so after a standard error the clip of
      // this base tile is still undone before the next one.
      try {
        context_.clipToRect(gfx::Rect(box.minx(), box.miny(), box.width(), box.height()));
        while (std::unique_ptr<feature> next = reader->next()) {
          readAny = true;
          if (!next->get_geometry()) continue;
          if (zoom < kSortedZoom) {
            // Drawn as read; kept only while a label list points at it.
            feature* f = keep(std::move(next));
            // The label lists only grow here, so an unchanged total after processing means that no
            // label step points at the feature.
            const std::size_t labels = texts.size() + shields.size();
            step_list local;
            bool queued = false;
            processFeature(f, zoom, groups, shields, texts, local, queued);
            // Has to run before the pop_back() below, because the deferred steps point at the
            // feature. That call removes this very feature, since keep() put it last.
            postProcessStep1(local);
            if (texts.size() + shields.size() == labels) owned_.pop_back();
          } else {
            next->setSortIndex(n);
            feature* f = keep(std::move(next));
            const auto match = addons.find(f->fid());
            if (match != addons.end()) {
              feature* replacement = match->second;
              // The add-on feature joins the list here, not through renderFeatures(), since its
              // table entry is erased below. The binary feature stays in the list too: as
              // non-primary it loses its point icon and text label, while its lines, polygons and
              // shields are still drawn.
              if (replacement->status() < 2) {
                features.push_back(replacement);
                addUse(replacement);
              }
              f->setPrimary(false);
              features.push_back(f);
              addons.erase(match);
            } else {
              features.push_back(f);
            }
            addUse(f);
            ++n;
          }
        }
      } catch (const std::exception& e) {
        base::logError("renderer") << "OrvBinRend exception: ";
        base::logError("renderer") << "OrvBinRend exception: " << e.what();
      }
      context_.restoreGState();
    }
  }

  // Without a single feature from the base tiles the add-on features are not drawn either, as they
  // are processed only in renderFeatures().
  if (readAny) {
    if (zoom >= kSortedZoom) renderFeatures(features, addons, zoom, groups, shields, texts);
    for (const orvfeature_rule& step : texts) procSymbolizer(*step.symbolizer, *step.f);
    for (const orvfeature_rule& step : shields) procSymbolizer(*step.symbolizer, *step.f);
  }
  releaseList(features);
}

void orvrenderer_binmap::releaseList(std::vector<feature*>& features) {
  features.clear();
  owned_.clear();
}

void orvrenderer_binmap::renderFeatures(std::vector<feature*>& features, addon_table addons,
                                        int zoom, rule_groups& groups, step_list& shields,
                                        step_list& texts) {
  // Add-on features that replaced no binary feature join in key order.
  for (const auto& [key, f] : addons) {
    features.push_back(f);
    addUse(f);
  }
  // The list order decides both the drawing order and the queueing order of labels: lower kinds
  // enter texts first, which the early placement below relies on.
  std::sort(features.begin(), features.end(), FeatureSort);
  step_list deferred;
  for (feature* f : features) {
    bool queued = false;
    processFeature(f, zoom, groups, shields, texts, deferred, queued);
  }
  // The names of places (point labels of point features) lead the text list,
  // their features being of the lowest kinds. Each wins over the icons of
  // features of a higher kind: it is placed before the first of them is
  // drawn, and painted later with the other labels. Only a leading run of the
  // list is placed early, so labels keep their order among themselves.
  std::size_t early = 0;
  for (const orvfeature_rule& step : deferred) {
    const int type = step.symbolizer->type();
    if (type == POINT_SYMBOLIZER || type == WIKI_SYMBOLIZER) {
      // The position carries over from one icon to the next, so a label is tried here once at
      // most. If texts starts with place names of kinds 1, 2 and 5, an icon of kind 3 places the
      // first two and stops; a later icon of kind 6 goes on with the third.
      for (; early < texts.size() && winsOverIconsOfKind(texts[early], step.f->kind()); ++early) {
        if (const auto* sym = texts[early].symbolizer->get_if<text_symbolizer>()) {
          renderer_->place_text_early(*sym, *texts[early].f);
        }
      }
    }
    procSymbolizer(*step.symbolizer, *step.f);
  }
}

bool orvrenderer_binmap::processFeature(feature* f, int zoom, rule_groups& groups,
                                        step_list& shields, step_list& texts, step_list& deferred,
                                        bool& queued) {
  if (!f->get_geometry()) return false;
  const auto group = groups.find(static_cast<int>(f->ruleGroupId()));
  if (group == groups.end() || group->second.empty()) return false;

  int prevLayer = -1000000;
  for (const std::shared_ptr<rule>& r : group->second) {
    // A rule that does not apply leaves prevLayer alone. In a group of rule A and else rule B,
    // both on layer 5, B is skipped when A applies and used when A does not.
    if (!r->applies_at(zoom)) continue;
    // An else rule stands in for the rule of its layer applied before it.
    if (r->else_filter() && prevLayer == r->layer_id()) continue;
    // The flag is set after loading, so a rule whose loading throws is tried again the next time;
    // that error is not caught in this method.
    if (!r->loaded()) {
      load_symbolizer(r.get());
      r->set_loaded(true);
    }
    for (const std::shared_ptr<const symb_Obj>& s : r->get_symbolizers()) {
      const int type = s->type();
      if (type == SHIELD_SYMBOLIZER || type == TEXT_SYMBOLIZER) {
        if (!f->hasText()) continue;
        (type == SHIELD_SYMBOLIZER ? shields : texts).push_back({f, s.get(), r->id()});
        addUse(f);
        queued = true;
      } else if (r->layer_id() > splitLayer) {
        deferred.push_back({f, s.get(), r->id()});
        addUse(f);
        queued = true;
      } else {
        try {
          procSymbolizer(*s, *f);
        } catch (const std::exception&) {
          const std::string* name = f->text(feature::NAME);
          base::logError("renderer")
              << "processFeature"
              << " exception with fid: " << f->fid() << " rID11 = " << r->id() << " ..."
              << (name ? *name : std::string("n/a"));
        }
      }
    }
    prevLayer = r->layer_id();
  }
  return true;
}

bool orvrenderer_binmap::winsOverIconsOfKind(const orvfeature_rule& step, int kind) {
  // The kind must be strictly lower: a name of kind 3 wins over icons of kind 4, not over those of
  // kind 3. Non-primary features are left out because procSymbolizer() draws no text for them.
  if (step.symbolizer->type() != TEXT_SYMBOLIZER || !step.f->primary() || step.f->kind() >= kind) {
    return false;
  }
  const auto* sym = step.symbolizer->get_if<text_symbolizer>();
  const geometry* g = step.f->get_geometry();
  return sym && sym->get_label_placement() == POINT_PLACEMENT && g && g->type() == POINT_TYPE;
}

void orvrenderer_binmap::postProcessStep1(const step_list& steps) {
  for (const orvfeature_rule& step : steps) procSymbolizer(*step.symbolizer, *step.f);
}

void orvrenderer_binmap::procSymbolizer(const symb_Obj& s, feature& f) {
  quartz_renderer& r = *renderer_;
  switch (s.type()) {
    case LINE_SYMBOLIZER:
      if (const auto* sym = s.get_if<stroke>()) r.processLineSymb(*sym, f);
      return;
    case POINT_SYMBOLIZER:
      if (!f.primary()) return;
      if (const auto* sym = s.get_if<point_symbolizer>()) r.process(*sym, f);
      return;
    case LINE_PATTERN_SYMBOLIZER:
      if (const auto* sym = s.get_if<line_pattern_symbolizer>()) r.process(*sym, f);
      return;
    case POLYGON_PATTERN_SYMBOLIZER:
      if (const auto* sym = s.get_if<polygon_pattern_symbolizer>()) r.process(*sym, f);
      return;
    case POLYGON_SYMBOLIZER:
      if (const auto* sym = s.get_if<polygon_symbolizer>()) r.process(*sym, f);
      return;
    case SHIELD_SYMBOLIZER:
      if (const auto* sym = s.get_if<shield_symbolizer>()) r.process(*sym, f);
      return;
    case TEXT_SYMBOLIZER:
      if (!f.primary()) return;
      if (const auto* sym = s.get_if<text_symbolizer>()) r.process(*sym, f);
      return;
    case WIKI_SYMBOLIZER:
      if (const auto* sym = s.get_if<wiki_symbolizer>()) r.process(*sym, f);
      return;
    // An unknown type code is logged and passed over, so the remaining steps of a list are still
    // drawn.
    default:
      base::logError("renderer") << s.type();
      return;
  }
}

}  // namespace orvane
