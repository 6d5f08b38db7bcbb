#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "renderer/label_collision_detector4.h"

namespace gfx {
class GraphicsContext;
class Image;
class Pattern;
}  // namespace gfx

namespace orvane {

class Map;
class OrvImage;
class feature;
class line_pattern_symbolizer;
class point_symbolizer;
class polygon_pattern_symbolizer;
class polygon_symbolizer;
class quartz_font_face_set;
class renderer_font;
class shield_symbolizer;
class stroke;
class string_info;
class text_path;
class text_symbolizer;
class wiki_symbolizer;

// Lines at most this many pixels wide (building and area outlines, thin
// paths) are antialiased on the coarse grid
// (gfx::GraphicsContext::setCoarseStrokeAntialias): on the finest they cost
// about a fifth of a zoom-16 tile, and at their width the two cannot be told
// apart.
inline constexpr double kHairlineWidth = 1.25;

// One glyph of a placed label, kept for drawing: its font, its index in the
// font, and the node's offsets from the label's start (y up) and angle.
struct text_pos {
  std::shared_ptr<renderer_font> font;
  std::uint16_t glyph = 0;  // a gfx::GlyphIndex
  double x = 0.0;
  double y = 0.0;
  double angle = 0.0;
};

// The drawing object of one tile: draws the style's symbolizers for the
// tile's features into the tile's graphics context, keeping icons and labels
// apart through the tile's collision index.
//
// The context must be in the y-up mode (gfx::Origin::BottomLeft) with the
// bitmap's pixels as its units: geometry vertices are bitmap pixels with y
// downward, and a vertex (x, y) is drawn at (x, mapHeight - y). Every drawing
// operation saves the graphics state first and restores it at the end, so no
// colour, width or pattern leaks from one symbolizer to the next.
//
// Made by the render pass for one tile and destroyed with it. Renderer use
// only: reads the renderer globals (mapWidth, mapHeight, the content scale,
// the languages; see renderer_globals.h).
class quartz_renderer {
 public:
  // Stores the map frame (not owned), the context (not owned) and the zoom,
  // and builds an empty collision index. When the map has a background, it
  // becomes the context's fill colour.
  quartz_renderer(Map& map, gfx::GraphicsContext& context, int zoom);
  ~quartz_renderer();
  quartz_renderer(const quartz_renderer&) = delete;
  quartz_renderer& operator=(const quartz_renderer&) = delete;

  int zoom() const { return zoom_; }
  label_collision_detector4& detector() { return detector_; }

  // Fills the feature's area (non-zero winding) in the symbolizer's colour.
  // A point draws nothing.
  void process(const polygon_symbolizer& sym, feature& f);
  // Strokes the feature's line: colour and width, then either the dash
  // pattern (phase 1 when the first dash is 0; join and cap left as they
  // are) or the join and cap. Geometries of fewer than 2 vertices draw
  // nothing.
  void processLineSymb(const stroke& sym, feature& f);
  // Strokes the line 1 pixel wide with the icon tiled as a pattern. Fewer
  // than 2 vertices draw nothing.
  void process(const line_pattern_symbolizer& sym, feature& f);
  // Fills the area with the icon tiled as a pattern. Fewer than 3 vertices
  // draw nothing.
  void process(const polygon_pattern_symbolizer& sym, feature& f);
  // The icon centred on the feature's label position, when that lies within
  // twice the bitmap side and (unless the icon may overlap) its box is free;
  // the box is then reserved, for icons that may overlap too.
  void process(const point_symbolizer& sym, feature& f);
  // As a point icon, for features with a name in the user's language only.
  void process(const wiki_symbolizer& sym, feature& f);

  // The feature's label: its text by caption mode (0 the symbolizer's name
  // kind; 1 the name in the caption language; 2 "<caption-language name>  <name>"
  // when there is one, else the name), placed at a point, along the line or
  // in the interior, then drawn glyph by glyph with a halo. Nothing for an
  // empty text. Throws config_error when the symbolizer's face has no fonts.
  // A label at a point or in the interior is moved, when it would cross the
  // edge of the tile that holds its anchor, to lie whole on that tile; an
  // area's label at a point is left out within a tile's side of a label of
  // the same text on another area or line of the tile.
  // A label placed before by place_text_early is drawn where it was placed.
  void process(const text_symbolizer& sym, feature& f);
  // Places the feature's label now, against what is reserved so far, and
  // keeps it until process() of the same symbolizer and feature draws it:
  // the label then wins over icons drawn in between, while it is still
  // painted over them and the lines of later layers.
  void place_text_early(const text_symbolizer& sym, feature& f);
  // The feature's shield: its icon with the text on it, at the point or
  // once along the line (shields whose ref was already drawn along a line
  // of this tile are left out). A shield's collision box is its drawn icon
  // rectangle. Nothing when the face has no fonts.
  void process(const shield_symbolizer& sym, feature& f);
  // Draws one placed label: a stroked halo (for halo radii 1 to 255) and
  // the filled glyphs; glyphs farther than 10 x content scale pixels outside
  // the bitmap, and characters without a glyph, are left out.
  void add_text(const text_symbolizer& sym, text_path& path, quartz_font_face_set& faces);

  // Adds the feature's geometry to the context's current path (moves and
  // lines, y turned up).
  void add_path(feature& f);
  // Draws the icon scaled into the rectangle whose lower-left corner is at
  // bitmap column x and bitmap row y (y down); nothing when it lies wholly
  // left of or below the bitmap. Throws std::runtime_error when the icon's
  // file no longer opens.
  void paintImage(OrvImage& icon, int x, int y, int w, int h);
  // Empties the collision index.
  void clearDetector();

  // A pattern that tiles the image at its pixel size (null for a null image).
  static gfx::Pattern CreateImagePattern(const gfx::Image& image);
  static gfx::Pattern CreateLinePatternImagePattern(const gfx::Image& image);

  // Refs whose shield was drawn along a line on this tile.
  const std::map<std::string, int>& shieldRefs() const { return shieldRefs_; }

 private:
  // The icon of a point or wiki symbolizer at the feature's label position.
  void drawPointIcon(const point_symbolizer& sym, feature& f);
  // A label with its text measured and its placement found (the placement
  // may hold no path).
  struct placed_label;
  // Measures and places the feature's label; null when there is nothing to
  // draw. Throws config_error as process() does.
  std::unique_ptr<placed_label> place_text(const text_symbolizer& sym, feature& f);
  void draw_placed(const text_symbolizer& sym, placed_label& label);

  Map& map_;
  int zoom_;
  gfx::GraphicsContext& context_;
  label_collision_detector4 detector_;
  std::map<std::string, int> shieldRefs_;
  // Centres of the labels placed along lines and at areas on this tile, by
  // text: the pieces of one line (the ways of a river, a street's ways of
  // several kinds) repeat its name only as far apart as one line would, and
  // an area's label keeps a tile's side from them.
  std::map<std::u16string, std::vector<std::pair<double, double>>> textLabels_;
  // Labels placed early, not drawn yet, by symbolizer and feature.
  std::map<std::pair<const text_symbolizer*, const feature*>, std::unique_ptr<placed_label>>
      earlyLabels_;
};

}  // namespace orvane
