#include "renderer/quartz_freetype_engine.h"

#include <cmath>
#include <vector>

#include "platform/base/Log.h"
#include "platform/gfx/Font.h"
#include "renderer/quartz_font_face_set.h"
#include "renderer/renderer_caches.h"
#include "renderer/renderer_font.h"
#include "renderer/renderer_globals.h"

namespace orvane {

namespace {

struct fallback_font {
  const char* key;
  const char* name;
};

// Fonts for Chinese and for the phone's general fall-back, in registration
// order.
constexpr fallback_font kFirstLevel[] = {
    {"N", ".PhoneFallback"}, {"N", "STHeitiK-Light"}, {"I", ".PhoneFallback"},
    {"I", "STHeitiK-Light"}, {"B", ".PhoneFallback"}, {"B", "STHeitiK-Medium"},
};

// Fonts for the Indic scripts, Korean and Arial, in registration order.
constexpr fallback_font kSecondLevel[] = {
    {"N", "Arial"},
    {"N", "ArialMT"},
    {"N", "BanglaSangamMN"},
    {"N", "AppleGothic"},
    {"N", "GujaratiSangamMN"},
    {"N", "KannadaSangamMN"},
    {"N", "DevanagariSangamMN"},
    {"N", "TamilSangamMN"},
    {"I", "STHeitiK-Light"},
    {"I", "Arial-ItalicMT"},
    {"I", "DevanagariSangamMN"},
    {"I", "TamilSangamMN"},
    {"I", "AppleGothic"},
    {"I", "KannadaSangamMN"},
    {"I", "GujaratiSangamMN"},
    {"B", "Arial-BoldMT"},
    {"B", "SinhalaSangamMN-Bold"},
    {"B", "DevanagariSangamMN-Bold"},
    {"B", "TamilSangamMN-Bold"},
    {"B", "KannadaSangamMN-Bold"},
    {"B", "AppleGothic"},
    {"B", "GujaratiSangamMN-Bold"},
};

}  // namespace

quartz_freetype_engine::quartz_freetype_engine() {
  // The engine keeps fonts of the font layer until its thread ends. Asking
  // the font layer once here makes its own process-wide state before the
  // engine is complete, so that it is destroyed after the engine (statics end
  // in the reverse order of their construction, and after every thread's).
  gfx::Font::resolve("Helvetica");
}

quartz_freetype_engine& quartz_freetype_engine::instance() {
  thread_local quartz_freetype_engine engine;
  return engine;
}

std::pair<int, int> quartz_freetype_engine::registered_size_range() {
  const double scale = mapContentScaleFactor;
  const int first = static_cast<int>(std::trunc(8.0 * scale));
  const int last = static_cast<int>(std::trunc(scale * (first + 8)));
  return {first, last};
}

bool quartz_freetype_engine::register_font(const std::string& fontName, const std::string& key,
                                           bool append) {
  // Any size serves to learn whether the name leads to a font.
  const auto font = gfx::Font::create(fontName, 12.0);
  if (!font) {
    base::logError("renderer") << " Font not found " << key;
    return false;
  }
  register_fontPrivate(*font, key, append);
  return true;
}

void quartz_freetype_engine::register_fontPrivate(const gfx::Font& font, const std::string& key,
                                                  bool append) {
  const double scale = mapContentScaleFactor;
  // A scale outside any screen's would make no sizes or far too many.
  if (!(scale > 0.0 && scale <= 16.0)) {
    base::logError("renderer") << "content scale " << scale << " gives no font sizes";
    return;
  }
  auto& registry = rendererFontMapCache();
  // The render entry registers the base faces on every start: a key that is
  // there already stays, so there is nothing to make.
  if (!append && registry.count(key)) return;
  const auto [first, last] = registered_size_range();
  std::map<int, font_list> sizes;
  for (int size = first; size <= last; ++size) {
    if (auto sized = gfx::Font::create(font.name(), size))
      sizes[size].push_back(std::make_shared<renderer_font>(std::move(sized)));
  }
  auto it = registry.find(key);
  if (it == registry.end()) {
    registry.emplace(key, std::move(sizes));
    ++registryGeneration_;
    return;
  }
  for (auto& [size, fonts] : sizes) {
    auto list = it->second.find(size);
    if (list == it->second.end()) continue;
    list->second.insert(list->second.end(), fonts.begin(), fonts.end());
  }
  ++registryGeneration_;
}

std::shared_ptr<quartz_font_face_set> quartz_freetype_engine::get_face_set(
    const std::string& faceName, int size, bool force) {
  const set_key key{faceName, size};
  if (!force) {
    if (auto it = faceSets_.find(key); it != faceSets_.end()) return it->second;
  } else if (auto it = freshSets_.find(key);
             it != freshSets_.end() && it->second.generation == registryGeneration_) {
    return it->second.set;
  }
  auto set = std::make_shared<quartz_font_face_set>(faceName, size);
  create_face(faceName, size, *set);
  faceSets_.emplace(key, set);
  if (force) freshSets_[key] = fresh_set{registryGeneration_, set};
  return set;
}

void quartz_freetype_engine::create_face(const std::string& faceName, int size,
                                         quartz_font_face_set& set) const {
  set.set_text_size(size);
  const auto& registry = rendererFontMapCache();
  const auto face = registry.find(faceName);
  if (face == registry.end()) return;
  const auto fonts = face->second.find(size);
  if (fonts == face->second.end()) return;
  for (const auto& font : fonts->second) set.add(font);
}

void quartz_freetype_engine::register_first_fallback_level() {
  if (firstFallback_) return;
  firstFallback_ = true;
  for (const auto& f : kFirstLevel) register_font(f.name, f.key, true);
}

void quartz_freetype_engine::register_second_fallback_level() {
  if (secondFallback_) return;
  secondFallback_ = true;
  for (const auto& f : kSecondLevel) register_font(f.name, f.key, true);
}

void quartz_freetype_engine::resetForTesting() {
  faceSets_.clear();
  freshSets_.clear();
  rendererFontMapCache().clear();
  ++registryGeneration_;
  firstFallback_ = false;
  secondFallback_ = false;
}

}  // namespace orvane
