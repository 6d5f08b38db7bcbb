#include "renderer/quartz_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include <unicode/unistr.h>

#include "platform/base/Log.h"
#include "platform/gfx/GraphicsContext.h"
#include "renderer/Map.h"
#include "renderer/OrvImage.h"
#include "renderer/config_error.h"
#include "renderer/feature.h"
#include "renderer/geometry.h"
#include "renderer/placement.h"
#include "renderer/placement_finder.h"
#include "renderer/polygon_symbolizer.h"
#include "renderer/quartz_font_face_set.h"
#include "renderer/quartz_freetype_engine.h"
#include "renderer/renderer_font.h"
#include "renderer/renderer_globals.h"
#include "renderer/saved_gstate.h"
#include "renderer/shield_symbolizer.h"
#include "renderer/string_info.h"
#include "renderer/stroke.h"
#include "renderer/symbolizer_with_image.h"
#include "renderer/text_path.h"
#include "renderer/text_symbolizer.h"

namespace orvane {
namespace {

// Moves the anchor (x, y) of a point label so that the label lies whole on
// the tile that holds the anchor. Each tile draws its labels on its own; a
// label across a tile's edge would be drawn in halves that the tiles placed
// or refused apart. Every tile moves a label alike (the anchor's tile is
// the same for all), so the tile beside finds it wholly off its bitmap. The
// label reaches `left` to `right` and `top` to `bottom` (y down) about the
// anchor, with a margin for the halo and the letters' ink. A label larger
// than a tile stays where it is.
void fitToAnchorTile(double& x, double& y, double left, double right, double top, double bottom,
                     double margin) {
  const auto fit = [margin](double& at, double low, double high, double side) {
    if (!(side > 0) || !std::isfinite(at)) return;
    if (high - low + 2 * margin > side) return;
    const double origin = std::floor(at / side) * side;
    if (at + low - margin < origin) {
      at = origin - low + margin;
    } else if (at + high + margin > origin + side) {
      at = origin + side - high - margin;
    }
  };
  fit(x, left, right, static_cast<double>(mapWidth));
  fit(y, top, bottom, static_cast<double>(mapHeight));
}

gfx::Color toGfx(const color& c) {
  return gfx::Color::rgb(c.red, c.green, c.blue, c.alpha);
}

gfx::LineCap lineCap(line_cap_enum cap) {
  switch (cap.value()) {
    case SQUARE_CAP:
      return gfx::LineCap::Square;
    case ROUND_CAP:
      return gfx::LineCap::Round;
    default:
      return gfx::LineCap::Butt;
  }
}

gfx::LineJoin lineJoin(line_join_enum join) {
  switch (join.value()) {
    case ROUND_JOIN:
      return gfx::LineJoin::Round;
    case BEVEL_JOIN:
      return gfx::LineJoin::Bevel;
    default:
      return gfx::LineJoin::Miter;
  }
}

// UTF-8 of a UTF-16 text; unpaired surrogates become U+FFFD.
std::string toUtf8(const std::u16string& text) {
  std::string out;
  icu::UnicodeString(false, text.data(), static_cast<std::int32_t>(text.size())).toUTF8String(out);
  return out;
}

// The text a label shows under the caption mode, or nothing.
std::optional<std::u16string> labelText(const text_symbolizer& sym, feature& f) {
  switch (orv_showLanguageName) {
    case 0: {
      const std::u16string* name = f.getString(sym.getNameEnum());
      return name ? std::optional<std::u16string>(*name) : std::nullopt;
    }
    case 1: {
      const std::u16string* name = f.getLangString(orv_lang);
      return name ? std::optional<std::u16string>(*name) : std::nullopt;
    }
    case 2: {
      const std::u16string* name = f.getString(sym.getNameEnum());
      if (!name) return std::nullopt;
      if (!name->empty()) {
        const std::u16string* caption = f.getLangString(orv_lang);
        if (caption && !caption->empty()) return *caption + SPACE_Struct + *name;
      }
      return *name;
    }
    default:
      return std::nullopt;
  }
}

// The face set of a label's face at its size.
std::shared_ptr<quartz_font_face_set> faceSet(const text_symbolizer& sym) {
  return quartz_freetype_engine::instance().get_face_set(
      sym.get_face_name(), static_cast<int>(sym.get_text_size()), false);
}

// The rectangle an icon is drawn into, in drawing coordinates: its lower-left
// corner at bitmap column `left` and bitmap row `bottom` (y down).
Envelope<double> iconBox(int left, int bottom, double w, double h) {
  const double y = mapHeight - bottom;
  return Envelope<double>(left, y, left + w, y + h);
}

int truncated(double value) {
  if (!(std::fabs(value) < 2147483647.0)) return value > 0 ? 2147483647 : -2147483647;
  return static_cast<int>(value);
}

}  // namespace

quartz_renderer::quartz_renderer(Map& map, gfx::GraphicsContext& context, int zoom)
    : map_(map),
      zoom_(zoom),
      context_(context),
      detector_(Envelope<double>(
          -label_collision_detector4::kDetectorExtent, -label_collision_detector4::kDetectorExtent,
          label_collision_detector4::kDetectorExtent, label_collision_detector4::kDetectorExtent)) {
  if (const color* background = map_.background()) {
    context_.setFillColor(
        gfx::Color::rgb(background->red, background->green, background->blue, 1.0));
  }
}

quartz_renderer::~quartz_renderer() = default;

void quartz_renderer::add_path(feature& f) {
  geometry* g = f.get_geometry();
  if (!g) return;
  gfx::Path path;
  g->rewind(0);
  double x = 0;
  double y = 0;
  for (unsigned command = g->vertex(x, y); command != SEG_END; command = g->vertex(x, y)) {
    if (command == SEG_MOVETO) {
      path.moveTo({x, mapHeight - y});
    } else {
      path.lineTo({x, mapHeight - y});
    }
  }
  context_.addPath(path);
}

void quartz_renderer::process(const polygon_symbolizer& sym, feature& f) {
  saved_gstate saved(context_);
  context_.setFillColor(toGfx(sym.getColorRef()));
  context_.beginPath();
  add_path(f);
  context_.closePath();
  context_.fillPath(gfx::FillRule::NonZero);
}

void quartz_renderer::processLineSymb(const stroke& sym, feature& f) {
  saved_gstate saved(context_);
  context_.setStrokeColor(toGfx(sym.getColorRef()));
  context_.setLineWidth(sym.get_width());
  context_.setCoarseStrokeAntialias(sym.get_width() <= kHairlineWidth);
  context_.beginPath();
  const geometry* g = f.get_geometry();
  if (!g || g->num_points() < 2) return;
  if (sym.get_Dash_Size() != 0) {
    const std::vector<double>& dashes = sym.get_Dashes();
    context_.setLineDash(dashes.front() == 0 ? 1.0 : 0.0, dashes);
  } else {
    context_.setLineJoin(lineJoin(sym.get_line_join()));
    context_.setLineCap(lineCap(sym.get_line_cap()));
  }
  add_path(f);
  context_.strokePath();
}

gfx::Pattern quartz_renderer::CreateImagePattern(const gfx::Image& image) {
  return gfx::Pattern::fromImage(image);
}

gfx::Pattern quartz_renderer::CreateLinePatternImagePattern(const gfx::Image& image) {
  return CreateImagePattern(image);
}

void quartz_renderer::process(const line_pattern_symbolizer& sym, feature& f) {
  OrvImage* icon = sym.get_image();
  if (!icon) return;
  saved_gstate saved(context_);
  context_.setLineWidth(1);
  const gfx::Pattern pattern = CreateLinePatternImagePattern(icon->getImageRef());
  // An icon that decoded to nothing draws nothing.
  if (pattern.isNull()) return;
  context_.setStrokePattern(pattern);
  const geometry* g = f.get_geometry();
  if (!g || g->num_points() < 2) return;
  context_.beginPath();
  add_path(f);
  context_.strokePath();
}

void quartz_renderer::process(const polygon_pattern_symbolizer& sym, feature& f) {
  OrvImage* icon = sym.get_image();
  if (!icon) return;
  saved_gstate saved(context_);
  const gfx::Pattern pattern = CreateImagePattern(icon->getImageRef());
  if (pattern.isNull()) return;
  context_.setFillPattern(pattern);
  const geometry* g = f.get_geometry();
  if (!g || g->num_points() < 3) return;
  context_.beginPath();
  add_path(f);
  context_.fillPath(gfx::FillRule::NonZero);
}

void quartz_renderer::paintImage(OrvImage& icon, int x, int y, int w, int h) {
  if (x + w < 0 || mapHeight - y + h < 0) return;
  const gfx::Image& image = icon.getImageRef();
  if (image.isNull()) return;
  saved_gstate saved(context_);
  context_.drawImage(image, gfx::Rect(x, mapHeight - y, w, h));
}

void quartz_renderer::drawPointIcon(const point_symbolizer& sym, feature& f) {
  OrvImage* icon = sym.get_image();
  const geometry* g = f.get_geometry();
  if (!icon || !g) return;
  double x = 0;
  double y = 0;
  g->label_position(x, y);
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  if (std::fabs(x) > mapWidth2 || std::fabs(y) > mapHeight2) return;
  const double w = icon->width();
  const double h = icon->height();
  const double left = std::floor(x - w / 2);
  const double bottom = std::floor(y + h / 2);
  const Envelope<double> box(left, mapHeight - bottom, std::ceil(x + w / 2),
                             mapHeight - std::ceil(y - h / 2));
  if (!sym.get_allow_overlap() && !detector_.has_placement(box)) return;
  paintImage(*icon, static_cast<int>(left), static_cast<int>(bottom), static_cast<int>(w),
             static_cast<int>(h));
  // Icons that may overlap still keep later labels off.
  detector_.insert(box);
}

void quartz_renderer::process(const point_symbolizer& sym, feature& f) {
  drawPointIcon(sym, f);
}

void quartz_renderer::process(const wiki_symbolizer& sym, feature& f) {
  if (!f.getLangString(orv_user_lang)) return;
  drawPointIcon(sym, f);
}

struct quartz_renderer::placed_label {
  std::shared_ptr<quartz_font_face_set> faces;
  std::unique_ptr<string_info> info;
  std::unique_ptr<placement> p;
};

std::unique_ptr<quartz_renderer::placed_label> quartz_renderer::place_text(
    const text_symbolizer& sym, feature& f) {
  const std::optional<std::u16string> text = labelText(sym, f);
  if (!text || text->empty()) return nullptr;
  auto label = std::make_unique<placed_label>();
  label->faces = faceSet(sym);
  if (label->faces->size() == 0) {
    const std::string message = "Unable to find specified font face '" + sym.get_face_name() + "'";
    base::logError("renderer") << message;
    throw config_error(message);
  }
  label->info = std::make_unique<string_info>(*text);
  label->faces->get_string_info(*label->info);
  geometry* g = f.get_geometry();
  if (!g || g->num_points() == 0) {
    base::logError("renderer") << "geom object has 0 points!!";
    return nullptr;
  }

  label->p = std::make_unique<placement>(*label->info, sym);
  placement& p = *label->p;
  placement_finder finder(detector_);
  // The reach of a point label about its anchor (as find_point_placement
  // lays it out), for moving it whole onto its anchor's tile.
  const auto fit = [&](double& x, double& y) {
    const double w = label->info->get_width();
    const double h = label->info->get_height();
    fitToAnchorTile(x, y, p.displacement_x - w / 2, p.displacement_x + w / 2, p.displacement_y - h,
                    p.displacement_y + 1,
                    sym.get_halo_radius() * mapContentScaleFactor + std::ceil(h / 4));
  };
  switch (sym.get_label_placement()) {
    case POINT_PLACEMENT: {
      double x = 0;
      double y = 0;
      g->label_position(x, y);
      // find_point_placement adds the whole displacement again: a point
      // label moves by 4/3 of its vertical displacement in all.
      y += sym.get_displacement().second / 3;
      fit(x, y);
      // An area's label keeps a screenful from the labels of its text on
      // other areas and lines: the pieces of one river share its name.
      const bool area = g->type() == POLYGON_TYPE;
      std::vector<std::pair<double, double>>& placed = textLabels_[*text];
      if (area) {
        const double least = static_cast<double>(mapWidth) * mapWidth;
        const double cx = x + p.displacement_x;
        const double cy = y + p.displacement_y - label->info->get_height() / 2;
        for (const auto& [px, py] : placed) {
          if ((cx - px) * (cx - px) + (cy - py) * (cy - py) < least) return label;
        }
      }
      if (finder.find_point_placement(p, x, y, -1, -1, true) && area) {
        placed.push_back(label_centre(*p.placements.back()));
      }
      finder.update_detector(p);
      break;
    }
    case LINE_PLACEMENT: {
      // Repeated labels keep the gap their rule gives between the labels
      // of one line, wherever the line is cut into pieces, and from the
      // labels of lines of the same name drawn by other rules (a street
      // whose ways are of several kinds).
      std::vector<std::pair<double, double>>& placed = textLabels_[*text];
      p.repeats = &placed;
      p.repeat_distance = label->info->get_width() +
                          std::max(static_cast<double>(p.label_spacing), p.minimum_distance);
      // A rule without spacing labels a line once: its pieces keep half a
      // tile's side apart.
      if (p.label_spacing < 1) {
        p.repeat_distance = std::max(p.repeat_distance, static_cast<double>(mapWidth) / 2);
      }
      if (finder.find_line_placements(p, *g)) placed.push_back(label_centre(*p.placements.back()));
      break;
    }
    case INTERIOR_PLACEMENT: {
      double x = 0;
      double y = 0;
      g->label_position(x, y);
      fit(x, y);
      // From zoom 14 on interior labels are placed without a collision test
      // (they are still reserved).
      finder.find_point_placement(p, x, y, -1, -1, zoom_ < 14);
      break;
    }
    default:
      break;
  }
  return label;
}

void quartz_renderer::draw_placed(const text_symbolizer& sym, placed_label& label) {
  for (const auto& path : label.p->placements) add_text(sym, *path, *label.faces);
}

void quartz_renderer::place_text_early(const text_symbolizer& sym, feature& f) {
  earlyLabels_[{&sym, &f}] = place_text(sym, f);
}

void quartz_renderer::process(const text_symbolizer& sym, feature& f) {
  const auto early = earlyLabels_.find({&sym, &f});
  if (early != earlyLabels_.end()) {
    if (early->second) draw_placed(sym, *early->second);
    earlyLabels_.erase(early);
    return;
  }
  if (const std::unique_ptr<placed_label> label = place_text(sym, f)) draw_placed(sym, *label);
}

void quartz_renderer::add_text(const text_symbolizer& sym, text_path& path,
                               quartz_font_face_set& faces) {
  saved_gstate saved(context_);
  path.rewind();
  context_.setFontSize(sym.get_text_size());
  context_.setFillColor(toGfx(sym.get_fillColor()));
  context_.setStrokeColor(toGfx(sym.get_halo_fillColor()));
  context_.setMiterLimit(0);
  context_.setTextMatrix(gfx::AffineTransform::identity());
  if (path.num_nodes() > 0) context_.translateCTM(path.starting_x, mapHeight - path.starting_y);

  const double scale = mapContentScaleFactor;
  const double margin = std::trunc(10 * scale);
  const double maxX = std::trunc(mapWidth + 10 * scale);
  const double maxY = std::trunc(mapHeight + 10 * scale);
  std::vector<text_pos> glyphs;
  glyphs.reserve(static_cast<std::size_t>(path.num_nodes()));
  unsigned c = 0;
  double x = 0;
  double y = 0;
  double angle = 0;
  while (path.vertex(&c, &x, &y, &angle)) {
    const std::optional<quartz_font_glyph> glyph = faces.get_glyph(c);
    if (!glyph) continue;
    const double X = path.starting_x + x;
    const double Y = mapHeight - path.starting_y + y;
    if (X < -margin || X > maxX || Y < -margin || Y > maxY) continue;
    glyphs.push_back({glyph->font, glyph->glyph, x, y, angle});
  }

  auto show = [this](const text_pos& g, double lift) {
    context_.setFont(g.font->font());
    context_.setTextMatrix(gfx::AffineTransform::rotation(g.angle));
    const gfx::GlyphIndex index = g.glyph;
    context_.showGlyphsAtPoint(g.x, g.y + lift, &index, 1);
  };
  const std::uint32_t halo = sym.get_halo_radius();
  context_.setStrokeColor(toGfx(sym.get_halo_fillColor()));
  context_.setLineWidth(std::max(halo * scale, 3.0));
  if (halo >= 1 && halo <= 255) {
    // The halo on the coarse grid: its outer edge is a light band fading into
    // the map and its inner edge lies under the glyph, so the coarser levels
    // of coverage cannot be seen, and each halo mask a first frame makes
    // (nearly every glyph's is new there) costs about a third less.
    context_.setCoarseStrokeAntialias(true);
    context_.setTextDrawingMode(gfx::TextDrawingMode::Stroke);
    for (const text_pos& g : glyphs) show(g, 0.0);
    context_.setCoarseStrokeAntialias(false);
  }
  context_.setTextDrawingMode(gfx::TextDrawingMode::Fill);
  for (const text_pos& g : glyphs) show(g, 0.5);
}

void quartz_renderer::process(const shield_symbolizer& sym, feature& f) {
  const std::u16string* text = f.getString(sym.getNameEnum());
  OrvImage* icon = sym.get_image();
  if (!text || text->empty() || !icon) return;
  const bool byRef = sym.getNameEnum() == NAME_REF;
  std::string ref;
  if (byRef) {
    const std::string* utf8 = f.text(feature::REF);
    ref = utf8 ? *utf8 : toUtf8(*text);
    if (shieldRefs_.count(ref) != 0) return;
  }
  const std::shared_ptr<quartz_font_face_set> faces = faceSet(sym);
  if (faces->size() == 0) return;
  string_info info(*text);
  faces->get_string_info(info);
  const double w = icon->width();
  const double h = icon->height();
  geometry* g = f.get_geometry();
  if (!g || g->num_points() == 0) return;

  placement_finder finder(detector_);
  switch (sym.get_label_placement()) {
    case POINT_PLACEMENT: {
      placement p(info, sym, false);
      double x = 0;
      double y = 0;
      g->label_position(x, y);
      // The icon is centred on the start the text will get (as
      // find_point_placement computes it). Its box is tested before the
      // text reserves its own box, which the icon always covers.
      const double startX = x + p.displacement_x;
      const double startY = y + p.displacement_y - info.get_height() / 2;
      const int left = truncated(startX - w / 2);
      const int bottom = truncated(startY + h / 2);
      const Envelope<double> box = iconBox(left, bottom, w, h);
      if (!detector_.has_placement(box)) return;
      if (!finder.find_point_placement(p, x, y, w, h, true)) return;
      for (const auto& path : p.placements) {
        paintImage(*icon, left, bottom, static_cast<int>(w), static_cast<int>(h));
        add_text(sym, *path, *faces);
      }
      detector_.insert(box);
      return;
    }
    case LINE_PLACEMENT: {
      if (g->num_points() < 2) return;
      placement p(info, sym, true);
      const bool placed =
          finder.find_point_placements(p, *g, std::trunc(2.5 * w), std::trunc(2.5 * h));
      if (placed && byRef) shieldRefs_[ref] = 1;
      for (const auto& path : p.placements) {
        const int left = truncated(path->starting_x - std::trunc(w / 2));
        const int bottom = truncated(path->starting_y + std::trunc(h / 2));
        paintImage(*icon, left, bottom, static_cast<int>(w), static_cast<int>(h));
        add_text(sym, *path, *faces);
        detector_.insert(iconBox(left, bottom, w, h));
      }
      return;
    }
    default:
      // Shields in the interior of areas are not drawn.
      return;
  }
}

void quartz_renderer::clearDetector() {
  detector_.clear();
}

}  // namespace orvane
