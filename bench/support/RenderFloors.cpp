/*
 * Measures the floor cost of drawing map tiles by reading a tile's features and painting them
 * straight onto a bitmap. `prepare` turns the cached style rules into flat drawing steps per zoom
 * and rule group, and `drawStyled` needs them for its tile's zoom. The two drawing calls and
 * `readOnly` go through `Impl::start`, which aims the one shared reader at the tile's block, and
 * then pull features until the reader runs out. The reader keeps a pointer to the caller's
 * transform, so tiles are handled one after another.
 */
#include "support/RenderFloors.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "orvane-render/TileRendering.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Pattern.h"
#include "renderer/CoordTransformDouble.h"
#include "renderer/OrvImage.h"
#include "renderer/feature.h"
#include "renderer/geometry.h"
#include "renderer/load_map.h"
#include "renderer/orvbin_featureset.h"
#include "renderer/orvbin_grid.h"
#include "renderer/orvrenderer_binmap.h"
#include "renderer/point.h"
#include "renderer/quartz_renderer.h"
#include "renderer/renderer_caches.h"
#include "renderer/renderer_globals.h"
#include "renderer/rule.h"
#include "renderer/symb_Obj.h"

namespace renderfloors {

namespace {

// Zoom of the blocks in the binary map. Tiles of deeper zooms are cut from these blocks, so
// `start` shifts their coordinates down to this zoom.
constexpr int kBaseZoom = 13;

// One drawing step of the styled floor, resolved from the style beforehand.
struct Step {
  enum Kind { Fill, Stroke, FillPattern, StrokePattern } kind = Fill;
  gfx::Color color;
  double width = 1;
  gfx::LineCap cap = gfx::LineCap::Butt;
  gfx::LineJoin join = gfx::LineJoin::Miter;
  std::vector<double> dashes;
  double dashPhase = 0;
  gfx::Pattern pattern;
};

// The steps of one rule group. Within each list they keep the order of the rules, which is the
// painting order for a single feature.
struct Steps {
  std::vector<Step> now;       // rules at or below the split layer
  std::vector<Step> deferred;  // rules above it
};

gfx::Color toGfx(const orvane::color& c) {
  return gfx::Color::rgb(c.red, c.green, c.blue, c.alpha);
}

gfx::LineCap capOf(orvane::line_cap_enum cap) {
  switch (cap.value()) {
    case orvane::SQUARE_CAP:
      return gfx::LineCap::Square;
    case orvane::ROUND_CAP:
      return gfx::LineCap::Round;
    default:
      return gfx::LineCap::Butt;
  }
}

gfx::LineJoin joinOf(orvane::line_join_enum join) {
  switch (join.value()) {
    case orvane::ROUND_JOIN:
      return gfx::LineJoin::Round;
    case orvane::BEVEL_JOIN:
      return gfx::LineJoin::Bevel;
    default:
      return gfx::LineJoin::Miter;
  }
}

// The drawing steps of one symbolizer; none for labels, icons and shields.
std::optional<Step> stepOf(const orvane::symb_Obj& s) {
  // Starts from the defaults of `Step`; each case overwrites just what its symbolizer knows. An
  // empty result means that nothing is drawn for the symbolizer, which `prepare` skips.
  Step step;
  switch (s.type()) {
    case orvane::LINE_SYMBOLIZER: {
      const auto* sym = s.get_if<orvane::stroke>();
      if (!sym) return std::nullopt;
      step.kind = Step::Stroke;
      step.color = toGfx(sym->getColorRef());
      step.width = sym->get_width();
      // Dashed lines keep the default butt cap and miter join; the style's cap and join are read
      // for solid lines alone.
      if (sym->get_Dash_Size() != 0) {
        step.dashes = sym->get_Dashes();
        // A pattern that begins with a zero-length dash starts one unit in: with {0, 4, 6, 4} the
        // line begins inside the first gap, with 3 units of it left.
        step.dashPhase = step.dashes.front() == 0 ? 1.0 : 0.0;
      } else {
        step.cap = capOf(sym->get_line_cap());
        step.join = joinOf(sym->get_line_join());
      }
      return step;
    }
    case orvane::POLYGON_SYMBOLIZER: {
      const auto* sym = s.get_if<orvane::polygon_symbolizer>();
      if (!sym) return std::nullopt;
      step.kind = Step::Fill;
      step.color = toGfx(sym->getColorRef());
      return step;
    }
    case orvane::LINE_PATTERN_SYMBOLIZER:
    case orvane::POLYGON_PATTERN_SYMBOLIZER: {
      // Both pattern symbolizers are viewed through their common base, so that one set of checks
      // covers a missing symbolizer, a missing image and an image that gives no pattern.
      const orvane::symbolizer_with_image* sym =
          s.type() == orvane::LINE_PATTERN_SYMBOLIZER
              ? static_cast<const orvane::symbolizer_with_image*>(
                    s.get_if<orvane::line_pattern_symbolizer>())
              : s.get_if<orvane::polygon_pattern_symbolizer>();
      if (!sym || !sym->get_image()) return std::nullopt;
      step.pattern = gfx::Pattern::fromImage(sym->get_image()->getImageRef());
      if (step.pattern.isNull()) return std::nullopt;
      step.kind =
          s.type() == orvane::LINE_PATTERN_SYMBOLIZER ? Step::StrokePattern : Step::FillPattern;
      return step;
    }
    default:
      return std::nullopt;
  }
}

// Replaces the context's current path with the geometry. Reading vertices moves a cursor in the
// geometry, hence the rewind: several steps may draw the same geometry. Vertex y runs down from
// the top while the bitmap's origin is at the bottom left, so y is flipped: with size 256, y 10
// becomes 246.
void addPath(gfx::GraphicsContext& context, orvane::geometry& g, int size) {
  context.beginPath();
  g.rewind(0);
  double x = 0;
  double y = 0;
  for (unsigned c = g.vertex(x, y); c != orvane::SEG_END; c = g.vertex(x, y)) {
    if (c == orvane::SEG_MOVETO) {
      context.moveTo(x, size - y);
    } else {
      context.addLineTo(x, size - y);
    }
  }
}

// Draws one step and sets each context attribute that its kind depends on, because no graphics
// state is saved or restored between steps. Geometries with too few points for an area (3) or a
// line (2) are left out before the context is touched.
void draw(gfx::GraphicsContext& context, const Step& step, orvane::geometry& g, int size) {
  switch (step.kind) {
    case Step::Fill:
    case Step::FillPattern:
      if (g.num_points() < 3) return;
      if (step.kind == Step::Fill) {
        context.setFillColor(step.color);
      } else {
        context.setFillPattern(step.pattern);
      }
      addPath(context, g, size);
      context.closePath();
      context.fillPath();
      return;
    case Step::Stroke:
      if (g.num_points() < 2) return;
      context.setStrokeColor(step.color);
      context.setLineWidth(step.width);
      context.setCoarseStrokeAntialias(step.width <= orvane::kHairlineWidth);
      // Set for solid lines too: their empty list clears the dashes left by an earlier step.
      context.setLineDash(step.dashPhase, step.dashes);
      context.setLineJoin(step.join);
      context.setLineCap(step.cap);
      addPath(context, g, size);
      context.strokePath();
      return;
    case Step::StrokePattern:
      if (g.num_points() < 2) return;
      context.setStrokePattern(step.pattern);
      context.setLineWidth(1);
      context.setLineDash(0, {});
      addPath(context, g, size);
      context.strokePath();
      return;
  }
}

}  // namespace

// Projects the centre to Web Mercator tile numbers and takes its tile with the neighbours to the
// west, north and north-west. At longitude 0, latitude 0 and zoom 13, n is 8192 and both numbers
// are 4096, giving tiles 4095 and 4096 each way. Five zooms make 20 tiles.
std::vector<Tile> fourTilesAtEachZoom(double lon, double lat) {
  const double phi = lat * M_PI / 180;
  std::vector<Tile> tiles;
  for (int zoom = 13; zoom <= 17; ++zoom) {
    const double n = std::ldexp(1.0, zoom);
    const auto cx = static_cast<unsigned>((lon + 180) / 360 * n);
    const auto cy =
        static_cast<unsigned>((1 - std::log(std::tan(phi) + 1 / std::cos(phi)) / M_PI) / 2 * n);
    for (unsigned r = 0; r < 2; ++r) {
      for (unsigned c = 0; c < 2; ++c) tiles.push_back({cx + c - 1, cy + r - 1, zoom});
    }
  }
  return tiles;
}

struct Floors::Impl {
  Impl(const std::string& path, int s) : reader(path), size(s) { reader.setLanguageBits(); }

  // Positions the reader on the tile; false when the map has no block there.
  bool start(const Tile& t, std::unique_ptr<orvane::CoordTransformDouble>& transform) {
    const orvrender::MercatorBox box = orvrender::tileBox(t.x, t.y, t.zoom);
    // The box is scaled by 100, narrowed to float and cut towards zero, so the extent has
    // whole-number edges: an edge of -12.349 becomes -1234.
    const orvane::Envelope<double> extent(static_cast<int>(static_cast<float>(box.west * 100)),
                                          static_cast<int>(static_cast<float>(box.south * 100)),
                                          static_cast<int>(static_cast<float>(box.east * 100)),
                                          static_cast<int>(static_cast<float>(box.north * 100)));
    transform = std::make_unique<orvane::CoordTransformDouble>(size, size, extent);
    // The reader gets a bare pointer. The caller owns the transform through `transform` and has to
    // keep it alive while it calls `next`.
    reader.setCoordTransform(transform.get());
    const orvane::orvbin_header* header = reader.getMapHeader();
    if (!header || header->grids.empty()) return false;
    const orvane::orvbin_grid& grid = header->grids.front();
    // Each zoom above the base halves the tile's side, so the shift finds the enclosing block: at
    // zoom 15, x 15622 shifts by 2 to 3905. Zooms below 13 would give a negative shift and are not
    // supported here.
    const int shift = t.zoom - kBaseZoom;
    const int ax = static_cast<int>(t.x >> shift);
    const int ay = static_cast<int>(t.y >> shift);
    // Blocks are numbered row by row from the grid's first tile. With a first tile of (3900, 3070)
    // and 50 tiles per row, block (3905, 3072) has index 5 + 2 * 50 = 105.
    const int index = (ax - grid.firstTileX) + (ay - grid.firstTileY) * grid.tilesPerRow;
    // Takes the tile's own coordinates, not the block's: at zoom 15, for instance, 16 tiles share
    // one block index and differ by their place within it.
    const std::uint16_t mask = orvane::orvrenderer_binmap::getBitMask(
        t.zoom, static_cast<int>(t.x), static_cast<int>(t.y), kBaseZoom);
    return reader.initTile(index, t.zoom, orvane::baseTileOriginX(ax), orvane::baseTileOriginY(ay),
                           mask);
  }

  orvane::orvbin_featureset reader;
  int size;
  // The steps of each rule group, by zoom; indexed by group id.
  std::map<int, std::vector<Steps>> stepsByZoom;
};

Floors::Floors(const std::string& binaryMapPath, int size)
    : impl_(std::make_unique<Impl>(binaryMapPath, size)) {}

Floors::~Floors() = default;

void Floors::prepare(const std::vector<Tile>& tiles) {
  for (const Tile& t : tiles) {
    // The steps of a zoom are built once and then kept, so later changes to the rule cache do not
    // show in them.
    if (impl_->stepsByZoom.count(t.zoom)) continue;
    std::vector<Steps>& groups = impl_->stepsByZoom[t.zoom];
    for (const auto& [id, rules] : orvane::ruleGroupCache()) {
      if (id < 0) continue;
      // Ids index the vector directly. Gaps are filled with empty groups, whose features draw
      // nothing.
      if (static_cast<std::size_t>(id) >= groups.size()) groups.resize(id + 1);
      Steps& steps = groups[id];
      int prevLayer = -1000000;
      for (const std::shared_ptr<orvane::rule>& r : rules) {
        if (!r->applies_at(t.zoom)) continue;
        // An else rule counts only if the last rule taken was on another layer. For rules on
        // layers 5, 5 (else) and 7 (else) that all apply, the second is dropped and the third is
        // kept.
        if (r->else_filter() && prevLayer == r->layer_id()) continue;
        // Symbolizers are loaded on first need; the mark on the shared rule spares the other zooms
        // a second load.
        if (!r->loaded()) {
          orvane::load_symbolizer(r.get());
          r->set_loaded(true);
        }
        for (const auto& s : r->get_symbolizers()) {
          if (std::optional<Step> step = stepOf(*s)) {
            (r->layer_id() > orvane::splitLayer ? steps.deferred : steps.now)
                .push_back(std::move(*step));
          }
        }
        // Updated even if the rule gave no steps, as with a label, because it still rules out the
        // else rule after it.
        prevLayer = r->layer_id();
      }
    }
  }
}

int Floors::readOnly(const Tile& tile) {
  std::unique_ptr<orvane::CoordTransformDouble> transform;
  int count = 0;
  if (impl_->start(tile, transform)) {
    while (std::unique_ptr<orvane::feature> f = impl_->reader.next()) ++count;
  }
  // The transform dies with this call but the reader lives on, so the pointer is taken back.
  impl_->reader.setCoordTransform(nullptr);
  return count;
}

void Floors::drawPlain(gfx::GraphicsContext& context, const Tile& t) {
  const int size = impl_->size;
  std::unique_ptr<orvane::CoordTransformDouble> transform;
  context.setFillColor(gfx::Color::rgb(0.95, 0.94, 0.91));
  context.fillRect(gfx::Rect(0, 0, size, size));
  if (!impl_->start(t, transform)) return;
  context.setFillColor(gfx::Color::rgb(0.5, 0.6, 0.7));
  context.setStrokeColor(gfx::Color::rgb(0.2, 0.2, 0.2));
  while (std::unique_ptr<orvane::feature> f = impl_->reader.next()) {
    orvane::geometry* g = f->get_geometry();
    if (!g) continue;
    if (g->type() == orvane::POINT_TYPE) {
      const auto& p = static_cast<const orvane::point&>(*g);
      // A 4 by 4 square centred on the point: with size 256, point (100, 60) gives the corner (98,
      // 194).
      context.fillRect(gfx::Rect(p.x() - 2, size - p.y() - 2, 4, 4));
      continue;
    }
    addPath(context, *g, size);
    if (g->type() == orvane::POLYGON_TYPE) {
      context.fillPath();
    } else {
      context.strokePath();
    }
  }
  impl_->reader.setCoordTransform(nullptr);
}

void Floors::drawStyled(gfx::GraphicsContext& context, const Tile& t) {
  const int size = impl_->size;
  std::unique_ptr<orvane::CoordTransformDouble> transform;
  context.setFillColor(gfx::Color::rgb(0.95, 0.94, 0.91));
  context.fillRect(gfx::Rect(0, 0, size, size));
  const auto zoomSteps = impl_->stepsByZoom.find(t.zoom);
  // Without steps for this zoom, or without a block for the tile, the result is the background
  // alone.
  if (zoomSteps == impl_->stepsByZoom.end() || !impl_->start(t, transform)) return;
  const std::vector<Steps>& groups = zoomSteps->second;
  std::vector<std::unique_ptr<orvane::feature>> features;
  int n = 0;
  while (std::unique_ptr<orvane::feature> f = impl_->reader.next()) {
    if (!f->get_geometry()) continue;
    // Numbers the kept features in reading order. `std::sort` is not stable, so features of equal
    // rank need this index to stay in that order.
    f->setSortIndex(n++);
    features.push_back(std::move(f));
  }
  std::sort(features.begin(), features.end(), [](const auto& a, const auto& b) {
    return orvane::orvrenderer_binmap::FeatureSort(a.get(), b.get());
  });
  // Holds pointers into `groups` and `features`, so neither may change until the last loop has
  // run.
  std::vector<std::pair<const Step*, orvane::geometry*>> later;
  for (const auto& f : features) {
    const std::uint32_t id = f->ruleGroupId();
    if (id >= groups.size()) continue;
    orvane::geometry* g = f->get_geometry();
    for (const Step& step : groups[id].now) draw(context, step, *g, size);
    for (const Step& step : groups[id].deferred) later.emplace_back(&step, g);
  }
  for (const auto& [step, g] : later) draw(context, *step, *g, size);
  impl_->reader.setCoordTransform(nullptr);
}

std::unique_ptr<gfx::GraphicsContext> Floors::newContext() const {
  return gfx::BitmapContext::create(impl_->size, impl_->size, gfx::BitmapFormat::RGBX,
                                    gfx::Origin::BottomLeft);
}

gfx::Image Floors::imageOf(gfx::GraphicsContext& context) const {
  // The cast is unchecked: pass a context that came from `newContext`.
  return static_cast<gfx::BitmapContext&>(context).makeImage();
}

}  // namespace renderfloors
