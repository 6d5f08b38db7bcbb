#include "platform/gfx/BitmapContext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <cairo.h>

#include "platform/base/Log.h"
#include "platform/base/Memory.h"
#include "platform/base/Mutex.h"
#include "platform/gfx/TextLayoutImpl.h"

namespace gfx {

struct BitmapContext::Impl {
  // The pixels, rows of width × 4 bytes; the surface draws into them. Empty
  // once takeImage has moved them out. Undefined until `cleared`: they are
  // zeroed before the first drawing or read, unless the first drawing
  // paints every pixel opaquely (a tile's background, a whole tile image),
  // which makes zeroing a megabyte of memory a second time pointless.
  PixelVector pixels;
  // Pixels of the caller's instead (createOver): never cleared here, and
  // given up by takeImage() as a copy.
  std::uint8_t* external = nullptr;
  bool externalTaken = false;
  bool cleared = false;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  // Per saved graphics state, whether cairo's state was saved with it. Every
  // drawing sets and restores what it uses, so the clip is the only cairo
  // state a graphics state holds: cairo's is saved when a clip is added
  // (the map renderer saves per feature and clips per tile).
  std::vector<bool> cairoSaved;
  bool hasPixels() const { return external ? !externalTaken : !pixels.empty(); }
  ~Impl() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
  }
};

namespace {

// Maps in the pages of a new block of pixels at once (bitmaps are large):
// pages the block reuses from an earlier one stay as they are.
void prefault(PixelVector& pixels) noexcept {
  const std::size_t bytes = pixels.size() * sizeof(std::uint32_t);
  if (bytes >= 256 * 1024) base::mapInWholePages(pixels.data(), bytes);
}

cairo_matrix_t toCairo(const AffineTransform& t) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  return m;
}

// Sets the matrix; false (and nothing changed) when it cannot be inverted,
// since cairo would stop drawing for good on a singular matrix.
bool setMatrix(cairo_t* cr, const AffineTransform& t) {
  if (!t.isInvertible() || !std::isfinite(t.determinant())) return false;
  const cairo_matrix_t m = toCairo(t);
  cairo_set_matrix(cr, &m);
  return true;
}

void replay(cairo_t* cr, const Path& path) {
  cairo_new_path(cr);
  for (const auto& e : path.elements()) {
    switch (e.op) {
      case Path::Op::Move:
        cairo_move_to(cr, e.p[0].x, e.p[0].y);
        break;
      case Path::Op::Line:
        cairo_line_to(cr, e.p[0].x, e.p[0].y);
        break;
      case Path::Op::Curve:
        cairo_curve_to(cr, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y);
        break;
      case Path::Op::Close:
        cairo_close_path(cr);
        break;
    }
  }
}

cairo_format_t cairoFormat(bool alpha) {
  return alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24;
}

// A cairo surface over an image's pixels (read only; the image outlives it).
cairo_surface_t* surfaceFor(const Image& image) {
  return cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.data())),
      cairoFormat(image.hasAlpha()), image.width(), image.height(), image.bytesPerRow());
}

cairo_filter_t filterFor(InterpolationQuality q) {
  switch (q) {
    case InterpolationQuality::None:
      return CAIRO_FILTER_NEAREST;
    case InterpolationQuality::Low:
      return CAIRO_FILTER_BILINEAR;
    case InterpolationQuality::High:
      return CAIRO_FILTER_BEST;
    case InterpolationQuality::Medium:
    case InterpolationQuality::Default:
      break;
  }
  return CAIRO_FILTER_GOOD;
}

// Whether the device-space box from (x0, y0) to (x1, y1) holds the whole
// width x height bitmap.
bool coversBitmap(double x0, double y0, double x1, double y1, int width, int height) {
  return std::min(x0, x1) <= 0 && std::min(y0, y1) <= 0 && std::max(x0, x1) >= width &&
         std::max(y0, y1) >= height;
}

// Whether the path, taken to device space, is one axis-aligned rectangle
// that holds the whole bitmap.
bool pathCoversBitmap(const Path& path, const AffineTransform& toDevice, int width, int height) {
  const auto& elements = path.elements();
  if (elements.size() < 4 || elements.size() > 6 || elements[0].op != Path::Op::Move) return false;
  Point p[5];
  std::size_t n = 0;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const Path::Element& e = elements[i];
    if (e.op == Path::Op::Close) {
      if (i + 1 != elements.size()) return false;
      continue;
    }
    if (e.op == Path::Op::Curve || (i > 0 && e.op == Path::Op::Move) || n == 5) return false;
    p[n++] = toDevice.apply(e.p[0]);
  }
  // A fifth point may only come back to the first.
  if (n < 4 || (n == 5 && !(p[4].x == p[0].x && p[4].y == p[0].y))) return false;
  const bool alongXFirst =
      p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
  const bool alongYFirst =
      p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
  return (alongXFirst || alongYFirst) &&
         coversBitmap(p[0].x, p[0].y, p[2].x, p[2].y, width, height);
}

// Whether the clip lets every pixel of the bitmap be drawn: nothing clips,
// or the clip is one whole-pixel rectangle that holds the bitmap.
bool clipLeavesWholeBitmap(cairo_t* cr, bool clipped, int width, int height) {
  if (!clipped) return true;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
  cairo_restore(cr);
  const bool whole =
      list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles == 1 &&
      coversBitmap(list->rectangles[0].x, list->rectangles[0].y,
                   list->rectangles[0].x + list->rectangles[0].width,
                   list->rectangles[0].y + list->rectangles[0].height, width, height);
  cairo_rectangle_list_destroy(list);
  return whole;
}

}  // namespace

void BitmapContext::clearUnlessOverwritten(bool overwritesEveryPixel) const {
  if (impl_->cleared) return;
  impl_->cleared = true;
  if (overwritesEveryPixel || impl_->pixels.empty()) return;
  cairo_surface_flush(impl_->surface);
  std::memset(impl_->pixels.data(), 0, impl_->pixels.size() * sizeof(std::uint32_t));
  cairo_surface_mark_dirty(impl_->surface);
}

bool BitmapContext::overwritesEveryPixel(bool opaque) const {
  return opaque && state().alpha >= 1 &&
         clipLeavesWholeBitmap(impl_->cr, state().clipBox.has_value(), width(), height());
}

std::unique_ptr<BitmapContext> BitmapContext::create(int width, int height, BitmapFormat format,
                                                     Origin origin) {
  if (width <= 0 || height <= 0 || static_cast<std::int64_t>(width) * height > Image::maxPixels()) {
    base::logError("gfx") << "bitmap of " << width << "x" << height << " refused";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  const cairo_format_t cairoFormatOf = cairoFormat(format == BitmapFormat::PremultipliedRGBA);
  // Both formats keep 4 bytes a pixel without padding, so the pixels can
  // become an image's as they are.
  if (cairo_format_stride_for_width(cairoFormatOf, width) != width * 4) return nullptr;
  try {
    impl->pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    prefault(impl->pixels);
  } catch (const std::bad_alloc&) {
    base::logError("gfx") << "bitmap of " << width << "x" << height << " cannot be allocated";
    return nullptr;
  }
  auto* pixels = reinterpret_cast<std::uint8_t*>(impl->pixels.data());
  return over(std::move(impl), pixels, width, height, width * 4, format, origin);
}

std::unique_ptr<BitmapContext> BitmapContext::createOver(std::uint8_t* pixels, int width,
                                                         int height, int bytesPerRow,
                                                         BitmapFormat format, Origin origin) {
  if (!pixels || width <= 0 || height <= 0 ||
      static_cast<std::int64_t>(width) * height > Image::maxPixels() || bytesPerRow % 4 != 0 ||
      bytesPerRow / 4 < width) {
    base::logError("gfx") << "bitmap of " << width << "x" << height << " over rows of "
                          << bytesPerRow << " bytes refused";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->external = pixels;
  impl->cleared = true;
  return over(std::move(impl), pixels, width, height, bytesPerRow, format, origin);
}

std::unique_ptr<BitmapContext> BitmapContext::over(std::unique_ptr<Impl> impl, std::uint8_t* pixels,
                                                   int width, int height, int bytesPerRow,
                                                   BitmapFormat format, Origin origin) {
  impl->surface = cairo_image_surface_create_for_data(
      pixels, cairoFormat(format == BitmapFormat::PremultipliedRGBA), width, height, bytesPerRow);
  if (cairo_surface_status(impl->surface) != CAIRO_STATUS_SUCCESS) {
    base::logError("gfx") << "no drawing surface for a bitmap of " << width << "x" << height << ": "
                          << cairo_status_to_string(cairo_surface_status(impl->surface));
    return nullptr;
  }
  impl->cr = cairo_create(impl->surface);
  if (cairo_status(impl->cr) != CAIRO_STATUS_SUCCESS) return nullptr;
  return std::unique_ptr<BitmapContext>(
      new BitmapContext(width, height, format, origin, std::move(impl)));
}

BitmapContext::BitmapContext(int width, int height, BitmapFormat format, Origin origin,
                             std::unique_ptr<Impl> impl)
    : GraphicsContext(width, height, origin), format_(format), impl_(std::move(impl)) {}

BitmapContext::~BitmapContext() = default;

void BitmapContext::onSave() {
  impl_->cairoSaved.push_back(false);
}
void BitmapContext::onRestore() {
  if (impl_->cairoSaved.empty()) return;
  if (impl_->cairoSaved.back()) cairo_restore(impl_->cr);
  impl_->cairoSaved.pop_back();
}

namespace {

void applyPaint(cairo_t* cr, const GraphicsContext* /*unused*/, const Image* patternImage,
                const Color& color, double alpha, bool yUp) {
  if (patternImage && !patternImage->isNull()) {
    cairo_surface_t* s = surfaceFor(*patternImage);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
    cairo_surface_destroy(s);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    // Base space to the image's pixels: rows run downwards from the top as
    // seen, which in a y-up base is the negative y direction.
    cairo_matrix_t m;
    cairo_matrix_init(&m, 1, 0, 0, yUp ? -1 : 1, 0, 0);
    cairo_pattern_set_matrix(p, &m);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    return;
  }
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha * alpha);
}

}  // namespace

void BitmapContext::onFill(const Path& path, FillRule rule, const Paint& paint) {
  cairo_t* cr = impl_->cr;
  if (!impl_->cleared) {
    clearUnlessOverwritten(paint.pattern.isNull() && paint.color.alpha >= 1 &&
                           pathCoversBitmap(path, baseToDevice(), width(), height()) &&
                           overwritesEveryPixel(true));
  }
  cairo_save(cr);
  setMatrix(cr, baseToDevice());
  replay(cr, path);
  cairo_set_fill_rule(
      cr, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_set_antialias(cr, state().antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  const bool pattern = !paint.pattern.isNull();
  applyPaint(cr, this, pattern ? &paint.pattern.image() : nullptr, paint.color, state().alpha,
             origin() == Origin::BottomLeft);
  if (pattern && state().alpha < 1) {
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, state().alpha);
  } else {
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

void BitmapContext::onStroke(const Path& path, const AffineTransform& userToBase) {
  cairo_t* cr = impl_->cr;
  clearUnlessOverwritten(false);
  const GState& s = state();
  cairo_save(cr);
  setMatrix(cr, baseToDevice());
  replay(cr, path);
  const bool pattern = !s.stroke.pattern.isNull();
  applyPaint(cr, this, pattern ? &s.stroke.pattern.image() : nullptr, s.stroke.color, s.alpha,
             origin() == Origin::BottomLeft);
  // The pen lives in user space as it is now.
  if (!setMatrix(cr, userToBase.then(baseToDevice()))) {
    cairo_new_path(cr);
    cairo_restore(cr);
    return;
  }
  cairo_set_line_width(cr, s.lineWidth);
  cairo_set_line_cap(cr, s.cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                         : s.cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                    : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, s.join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                          : s.join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                      : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, std::max(1.0, s.miterLimit));
  if (!s.dash.empty())
    cairo_set_dash(cr, s.dash.data(), static_cast<int>(s.dash.size()), s.dashPhase);
  cairo_set_antialias(cr, !s.antialias              ? CAIRO_ANTIALIAS_NONE
                          : s.coarseStrokeAntialias ? CAIRO_ANTIALIAS_FAST
                                                    : CAIRO_ANTIALIAS_DEFAULT);
  if (pattern && s.alpha < 1) {
    cairo_push_group(cr);
    cairo_stroke(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, s.alpha);
  } else {
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

void BitmapContext::onClip(const Path& path, FillRule rule) {
  cairo_t* cr = impl_->cr;
  if (!impl_->cairoSaved.empty() && !impl_->cairoSaved.back()) {
    cairo_save(cr);
    impl_->cairoSaved.back() = true;
  }
  cairo_matrix_t saved;
  cairo_get_matrix(cr, &saved);
  setMatrix(cr, baseToDevice());
  replay(cr, path);
  cairo_set_fill_rule(
      cr, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr);
  cairo_set_matrix(cr, &saved);
}

void BitmapContext::onDrawImage(const Image& image, const AffineTransform& unitToBase,
                                const Rect&) {
  cairo_t* cr = impl_->cr;
  const AffineTransform pixelToDevice =
      AffineTransform::scaling(1.0 / image.width(), 1.0 / image.height())
          .then(unitToBase)
          .then(baseToDevice());
  if (!impl_->cleared) {
    // An opaque image upright over the whole bitmap sets every pixel: its
    // edges are padded, and any filtering of pixels that are all opaque
    // stays opaque, so nothing of what lay below shows.
    const Point corner0 = pixelToDevice.apply({0, 0});
    const Point corner1 = pixelToDevice.apply(
        {static_cast<double>(image.width()), static_cast<double>(image.height())});
    const bool upright =
        pixelToDevice.b == 0 && pixelToDevice.c == 0 && pixelToDevice.isInvertible() &&
        std::isfinite(pixelToDevice.determinant()) && std::isfinite(corner0.x) &&
        std::isfinite(corner0.y) && std::isfinite(corner1.x) && std::isfinite(corner1.y);
    clearUnlessOverwritten(
        upright && coversBitmap(corner0.x, corner0.y, corner1.x, corner1.y, width(), height()) &&
        overwritesEveryPixel(!image.hasAlpha()));
  }
  cairo_save(cr);
  if (!setMatrix(cr, pixelToDevice)) {
    cairo_restore(cr);
    return;
  }
  cairo_rectangle(cr, 0, 0, image.width(), image.height());
  cairo_clip(cr);
  cairo_surface_t* s = surfaceFor(image);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_surface_destroy(s);
  cairo_pattern_t* p = cairo_get_source(cr);
  // Pad, so that scaled edges are not blended with transparent black.
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(p, filterFor(state().interpolation));
  cairo_paint_with_alpha(cr, state().alpha);
  cairo_restore(cr);
}

void BitmapContext::onDrawText(const TextLayout& layout, const AffineTransform& layoutToBase,
                               const Rect&) {
  cairo_t* cr = impl_->cr;
  clearUnlessOverwritten(false);
  cairo_save(cr);
  if (!setMatrix(cr, layoutToBase.then(baseToDevice()))) {
    cairo_restore(cr);
    return;
  }
  if (layout.lineCount() <= 0) {
    cairo_restore(cr);
    return;
  }
  // Only the shown lines are drawn.
  cairo_rectangle(cr, -1e6, 0, 2e6, layout.shownHeight());
  cairo_clip(cr);
  const Paint& fill = state().fill;
  applyPaint(cr, this, fill.pattern.isNull() ? nullptr : &fill.pattern.image(), fill.color,
             state().alpha, origin() == Origin::BottomLeft);
  cairo_move_to(cr, 0, 0);
  {
    base::MutexLock lock(pangoMutex());
    pango_cairo_show_layout(cr, layout.impl().layout);
  }
  cairo_restore(cr);
}

Image BitmapContext::makeImage(double scale) const {
  if (!impl_->hasPixels()) return {};
  clearUnlessOverwritten(false);
  cairo_surface_flush(impl_->surface);
  const unsigned char* data = cairo_image_surface_get_data(impl_->surface);
  const int stride = cairo_image_surface_get_stride(impl_->surface);
  PixelVector px(static_cast<std::size_t>(width()) * height());
  prefault(px);
  for (int y = 0; y < height(); ++y)
    std::memcpy(&px[static_cast<std::size_t>(y) * width()],
                data + static_cast<std::size_t>(y) * stride, static_cast<std::size_t>(width()) * 4);
  return Image::adoptNativePixels(width(), height(), format_ == BitmapFormat::RGBX, std::move(px),
                                  scale);
}

const std::uint8_t* BitmapContext::pixelData() const {
  if (!impl_->hasPixels()) return nullptr;
  clearUnlessOverwritten(false);
  cairo_surface_flush(impl_->surface);
  return cairo_image_surface_get_data(impl_->surface);
}

int BitmapContext::bytesPerRow() const {
  return cairo_image_surface_get_stride(impl_->surface);
}

Image BitmapContext::takeImage(double scale) {
  if (!impl_->hasPixels()) return {};
  clearUnlessOverwritten(false);
  // The caller's pixels stay the caller's.
  Image copy = impl_->external ? makeImage(scale) : Image();
  cairo_surface_flush(impl_->surface);
  // Drawing after this fails quietly in cairo instead of writing into
  // pixels that an image owns.
  cairo_surface_finish(impl_->surface);
  if (impl_->external) {
    impl_->externalTaken = true;
    return copy;
  }
  return Image::adoptNativePixels(width(), height(), format_ == BitmapFormat::RGBX,
                                  std::exchange(impl_->pixels, {}), scale);
}

Rgba8 BitmapContext::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width() || y >= height() || !impl_->hasPixels()) return {};
  clearUnlessOverwritten(false);
  cairo_surface_flush(impl_->surface);
  const unsigned char* data = cairo_image_surface_get_data(impl_->surface);
  const int stride = cairo_image_surface_get_stride(impl_->surface);
  std::uint32_t v;
  std::memcpy(&v, data + static_cast<std::size_t>(y) * stride + x * 4, 4);
  const std::uint8_t a = format_ == BitmapFormat::RGBX ? 255 : v >> 24;
  auto un = [a](std::uint32_t c) -> std::uint8_t {
    if (a == 0) return 0;
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
  };
  return {un((v >> 16) & 0xff), un((v >> 8) & 0xff), un(v & 0xff), a};
}

void BitmapContext::clearAll() {
  cairo_t* cr = impl_->cr;
  // Clearing sets every pixel.
  clearUnlessOverwritten(true);
  cairo_save(cr);
  cairo_reset_clip(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_restore(cr);
}

namespace {

// A glyph's coverage, rasterised once: an A8 mask and where its top-left
// pixel goes relative to the glyph's whole-pixel origin.
struct GlyphMask {
  cairo_surface_t* surface = nullptr;
  int left = 0;
  int top = 0;
};

// Masks by glyph, size, mode, quantised shape transform and sub-pixel
// offset; a found mask comes with a reference of its own. Bounded: at most
// kMostMasks masks and kMostBytes of pixels; when either is reached the
// cache starts again empty. A missing mask is made outside the lock, so
// that the drawing threads of a first frame, which find few masks, make
// theirs at the same time; of two made for one key at once, the first kept
// serves both (they are the same pixels).
class GlyphMaskCache {
 public:
  static constexpr std::size_t kMostMasks = 4096;
  static constexpr std::size_t kMostBytes = 16u << 20;

  static GlyphMaskCache& shared() {
    static GlyphMaskCache* cache = new GlyphMaskCache;  // lives to the end of the process
    return *cache;
  }

  template <typename Make>
  GlyphMask find(const std::string& key, Make make) {
    {
      base::LockGuard lock(mutex_);
      auto it = masks_.find(key);
      if (it != masks_.end()) return withReference(it->second);
    }
    GlyphMask mask = make();
    const std::size_t bytes =
        mask.surface ? static_cast<std::size_t>(cairo_image_surface_get_stride(mask.surface)) *
                           static_cast<std::size_t>(cairo_image_surface_get_height(mask.surface))
                     : 0;
    base::LockGuard lock(mutex_);
    auto it = masks_.find(key);
    if (it != masks_.end()) {
      if (mask.surface) cairo_surface_destroy(mask.surface);
      return withReference(it->second);
    }
    if (masks_.size() >= kMostMasks || bytes_ + bytes > kMostBytes) clearLocked();
    bytes_ += bytes;
    masks_.emplace(key, mask);
    return withReference(mask);
  }

 private:
  // The caller holds its own reference, so a mask stays valid while another
  // thread empties the cache; it releases it with cairo_surface_destroy.
  static GlyphMask withReference(GlyphMask mask) {
    if (mask.surface) cairo_surface_reference(mask.surface);
    return mask;
  }

  void clearLocked() ORV_REQUIRES(mutex_) {
    for (auto& [key, mask] : masks_)
      if (mask.surface) cairo_surface_destroy(mask.surface);
    masks_.clear();
    bytes_ = 0;
  }

  base::Mutex mutex_;
  std::unordered_map<std::string, GlyphMask> masks_ ORV_GUARDED_BY(mutex_);
  std::size_t bytes_ ORV_GUARDED_BY(mutex_) = 0;
};

long quantised(double v, double steps) {
  return std::lround(v * steps);
}

}  // namespace

void BitmapContext::onShowGlyphs(const GlyphRun& run) {
  clearUnlessOverwritten(false);
  const GState& s = state();
  const bool stroke = run.mode == TextDrawingMode::Stroke;
  const Paint& paint = stroke ? s.stroke : s.fill;
  const AffineTransform pen = s.ctm.then(baseToDevice());
  const bool plainPen = std::fabs(std::fabs(pen.a) - 1) < 1e-9 && std::fabs(pen.b) < 1e-9 &&
                        std::fabs(pen.c) < 1e-9 && std::fabs(std::fabs(pen.d) - 1) < 1e-9;
  if ((run.mode != TextDrawingMode::Fill && !stroke) || !paint.pattern.isNull() || !s.antialias ||
      (stroke && (!s.dash.empty() || !plainPen || s.lineWidth <= 0))) {
    GraphicsContext::onShowGlyphs(run);
    return;
  }
  cairo_t* cr = impl_->cr;
  const double margin = stroke ? s.lineWidth * std::max(1.0, s.miterLimit) / 2 + 2 : 2;
  // The key's parts that hold for the whole run, then one buffer that each
  // glyph's key is written into.
  std::string runKey = run.font->name();
  runKey += '|' + std::to_string(run.font->pointSize()) + '|';
  // A halo sampled on the coarse grid is a mask of its own.
  const bool coarse = stroke && s.coarseStrokeAntialias;
  std::string penKey;
  if (stroke) {
    penKey = "|s" + std::to_string(s.lineWidth) + ',' + std::to_string(static_cast<int>(s.cap)) +
             ',' + std::to_string(static_cast<int>(s.join)) + ',' + std::to_string(s.miterLimit) +
             (coarse ? ",c" : "");
  }
  std::string key;
  key.reserve(runKey.size() + penKey.size() + 80);
  const auto append = [&key](long v, char after) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    key.append(digits, end);
    if (after) key += after;
  };
  for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
    const AffineTransform t = run.glyphToBase[i].then(baseToDevice());
    if (!std::isfinite(t.tx) || !std::isfinite(t.ty) || std::fabs(t.tx) > 1e7 ||
        std::fabs(t.ty) > 1e7)
      continue;
    // The shape to 1/256 (a glyph of 20 pixels moves by less than a tenth
    // of a pixel), the position to a quarter pixel.
    const long qa = quantised(t.a, 256), qb = quantised(t.b, 256);
    const long qc = quantised(t.c, 256), qd = quantised(t.d, 256);
    double x = std::floor(t.tx);
    double y = std::floor(t.ty);
    long fx = quantised(t.tx - x, 4), fy = quantised(t.ty - y, 4);
    if (fx == 4) {
      fx = 0;
      x += 1;
    }
    if (fy == 4) {
      fy = 0;
      y += 1;
    }
    key.assign(runKey);
    append(static_cast<long>(run.glyphs[i]), '|');
    append(qa, ',');
    append(qb, ',');
    append(qc, ',');
    append(qd, '|');
    append(fx, ',');
    append(fy, 0);
    key += penKey;
    const GlyphMask mask = GlyphMaskCache::shared().find(key, [&]() {
      const AffineTransform shape{qa / 256.0, qb / 256.0, qc / 256.0,
                                  qd / 256.0, fx / 4.0,   fy / 4.0};
      const Path outline = run.font->glyphPath(run.glyphs[i]).transformed(shape);
      GlyphMask made;
      if (outline.isEmpty()) return made;
      const Rect box = outline.controlBounds();
      made.left = static_cast<int>(std::floor(box.x - margin));
      made.top = static_cast<int>(std::floor(box.y - margin));
      const int w = static_cast<int>(std::ceil(box.x + box.width + margin)) - made.left;
      const int h = static_cast<int>(std::ceil(box.y + box.height + margin)) - made.top;
      if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return made;
      made.surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
      cairo_t* m = cairo_create(made.surface);
      cairo_translate(m, -made.left, -made.top);
      replay(m, outline);
      cairo_set_source_rgba(m, 0, 0, 0, 1);
      if (stroke) {
        cairo_set_line_width(m, s.lineWidth);
        cairo_set_line_cap(m, s.cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                              : s.cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                         : CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(m, s.join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                               : s.join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                           : CAIRO_LINE_JOIN_MITER);
        cairo_set_miter_limit(m, std::max(1.0, s.miterLimit));
        if (coarse) cairo_set_antialias(m, CAIRO_ANTIALIAS_FAST);
        cairo_stroke(m);
      } else {
        cairo_set_fill_rule(m, CAIRO_FILL_RULE_WINDING);
        cairo_fill(m);
      }
      cairo_destroy(m);
      cairo_surface_flush(made.surface);
      return made;
    });
    if (!mask.surface) continue;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_rgba(cr, paint.color.red, paint.color.green, paint.color.blue,
                          paint.color.alpha * s.alpha);
    cairo_mask_surface(cr, mask.surface, x + mask.left, y + mask.top);
    cairo_restore(cr);
    cairo_surface_destroy(mask.surface);
  }
}

}  // namespace gfx
