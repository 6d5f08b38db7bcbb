/*
 * Writes a style as a SQLite database together with PNG icons drawn from simple shapes. write()
 * checks the style name, creates the directory, writes the database and only then the icons. The
 * database goes through writeSqliteFile, which runs insertAll inside one transaction. The icons
 * are drawn pixel by pixel, once for each density, and saved in a directory for that density.
 */
#include "citygen/StyleDatabaseWriter.h"

#include <cmath>

#include "citygen/CityDescription.h"
#include "citygen/SqliteFile.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageIO.h"

namespace citygen {

namespace {

// The INSERT statements in insertAll name no columns, so a column added or moved here needs the
// same change in their values.
constexpr const char* kSchema =
    "CREATE TABLE rule (id INTEGER, max_zoom REAL, min_zoom REAL, layer_id INTEGER, "
    "else_filter INTEGER);"
    "CREATE TABLE rule_has_symbolizer (rule_id INTEGER, symbolizer_id INTEGER);"
    "CREATE TABLE symbolizer (id INTEGER, type INTEGER, stroke_r REAL, stroke_g REAL, "
    "stroke_b REAL, stroke_opacity REAL, stroke_width REAL, stroke_linecap TEXT, "
    "stroke_linejoin TEXT, stroke_dasharray TEXT, filename TEXT, allow_overlap INTEGER, "
    "fill_r REAL, fill_g REAL, fill_b REAL, fill_opacity REAL, text_name TEXT, face_name TEXT, "
    "font_size REAL, wrap_width REAL, spacing REAL, halo_radius REAL, dx REAL, dy REAL, "
    "min_distance REAL, placement TEXT, vertical_alignment INTEGER);"
    "CREATE INDEX rule_has_symbolizer_rule ON rule_has_symbolizer (rule_id);";

// The icon's pixels: the shape in its colour on a transparent ground.
gfx::Image drawIcon(const StyleIcon& icon, int density) {
  // Sides are in points and the density is pixels per point: 24 points at density 2 give 48
  // pixels. Zeroed pixels are transparent, so only those inside the shape are written. With the
  // limits of writeIcons the buffer is at most 8192 x 8192 x 4 bytes.
  const int w = icon.width * density;
  const int h = icon.height * density;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      bool inside = true;
      if (icon.shape == StyleIcon::Shape::Circle) {
        // Measures from the pixel's centre, scaled so that the icon spans -0.5 to 0.5; 0.25 is the
        // squared radius. In an 8 x 8 icon the corner pixel has dx = dy = -0.4375, a sum of about
        // 0.38, and stays transparent. Unequal sides give an ellipse.
        const double dx = (x + 0.5) / w - 0.5;
        const double dy = (y + 0.5) / h - 0.5;
        inside = dx * dx + dy * dy <= 0.25;
      } else if (icon.shape == StyleIcon::Shape::Hatch) {
        // Diagonal stripes that continue across tile edges.
        inside = ((x + y) % (4 * density)) < density;
      }
      if (!inside) continue;
      std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * w + x) * 4];
      for (int i = 0; i < 4; ++i) p[i] = icon.rgba[i];
    }
  }
  return gfx::Image::fromPixels(w, h, w * 4, gfx::PixelLayout::RGBA, pixels.data(), density);
}

// Accepts names such as cafe.png and refuses path separators, which keeps the icon inside its
// density directory. The two dot names need their own test because they pass the character check
// but stand for directories.
bool plainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// Runs inside the transaction of writeSqliteFile, so a failure returned at any step rolls back the
// rows inserted before it.
Status insertAll(base::Database& db, const StyleDescription& style) {
  auto failed = [&](const std::string& what) {
    return Status::failure("style database: " + what + ": " + db.lastErrorMessage());
  };
  if (!db.execute(kSchema)) return failed("schema");
  // Kept out of kSchema because the table itself is optional, not just its row.
  if (style.metadata) {
    const StyleMetadata& m = *style.metadata;
    if (!db.execute("CREATE TABLE metadata (split_layer_id INTEGER, background_color_r REAL, "
                    "background_color_g REAL, background_color_b REAL);") ||
        !db.update("INSERT INTO metadata VALUES (?, ?, ?, ?)",
                   {m.splitLayer, m.background[0], m.background[1], m.background[2]})) {
      return failed("metadata");
    }
  }
  for (const StyleRule& r : style.rules) {
    if (!db.update("INSERT INTO rule VALUES (?, ?, ?, ?, ?)",
                   {r.id, r.fromZoom, r.toZoom, r.layer, r.elseFilter ? 1 : 0})) {
      return failed("rule " + std::to_string(r.id));
    }
    // One row for each pair. The table has no unique key, so an id listed twice gives two rows.
    for (std::int64_t symbolizer : r.symbolizers) {
      if (!db.update("INSERT INTO rule_has_symbolizer VALUES (?, ?)", {r.id, symbolizer})) {
        return failed("rule " + std::to_string(r.id));
      }
    }
  }
  for (const StyleSymbolizer& s : style.symbolizers) {
    // The values must follow the 27 columns of the symbolizer table in order, as they are bound by
    // position.
    const base::SqlArgs args = {s.id,
                                s.type,
                                s.strokeR,
                                s.strokeG,
                                s.strokeB,
                                s.strokeOpacity,
                                s.strokeWidth,
                                s.strokeLinecap,
                                s.strokeLinejoin,
                                s.strokeDasharray,
                                s.filename,
                                s.allowOverlap,
                                s.fillR,
                                s.fillG,
                                s.fillB,
                                s.fillOpacity,
                                s.textName,
                                s.faceName,
                                s.fontSize,
                                s.wrapWidth,
                                s.spacing,
                                s.haloRadius,
                                s.dx,
                                s.dy,
                                s.minDistance,
                                s.placement,
                                s.verticalAlignment};
    if (!db.update("INSERT INTO symbolizer VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                   "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   args)) {
      return failed("symbolizer " + std::to_string(s.id));
    }
  }
  return Status();
}

}  // namespace

Status StyleDatabaseWriter::writeDatabase(const std::string& path, const StyleDescription& style) {
  return writeSqliteFile(path, [&](base::Database& db) { return insertAll(db, style); });
}

Status StyleDatabaseWriter::writeIcons(const std::string& directory,
                                       const std::vector<StyleIcon>& icons) {
  for (const StyleIcon& icon : icons) {
    // Name, sides and density are all checked before drawing, since drawIcon multiplies and
    // divides by them unchecked. Icons are handled one after another, so those before a bad one
    // are already on disk when the error returns.
    if (!plainFileName(icon.file)) {
      return Status::failure("icon file name \"" + icon.file +
                             "\" must be a plain name (letters, digits, '_', '-', '.')");
    }
    if (icon.width < 1 || icon.height < 1 || icon.width > 1024 || icon.height > 1024) {
      return Status::failure("icon " + icon.file + ": sides must be 1 to 1024 points");
    }
    for (int density : icon.densities) {
      if (density < 1 || density > 8) {
        return Status::failure("icon " + icon.file + ": densities must be 1 to 8");
      }
      // Density 2 leads to icons/2x under the style's directory; the file name is the same for
      // each density.
      const std::string dir =
          base::files::join(directory, "icons/" + std::to_string(density) + "x");
      if (!base::files::createDirectories(dir)) return Status::failure("cannot create " + dir);
      const gfx::Image image = drawIcon(icon, density);
      const std::string path = base::files::join(dir, icon.file);
      if (image.isNull() || !gfx::writePngFile(image, path)) {
        return Status::failure("cannot write " + path);
      }
    }
  }
  return Status();
}

Status StyleDatabaseWriter::write(const std::string& directory, const std::string& name,
                                  const StyleDescription& style) {
  // Checked first, so a refused name leaves no directory behind.
  if (!isPlainName(name)) return Status::failure("style name \"" + name + "\" is not plain");
  if (!base::files::createDirectories(directory)) {
    return Status::failure("cannot create " + directory);
  }
  Status status = writeDatabase(base::files::join(directory, name + ".rsdb"), style);
  // Icons follow only after the database is in place; if they fail, the new database stays.
  if (status.ok()) status = writeIcons(directory, style.icons);
  return status;
}

}  // namespace citygen
