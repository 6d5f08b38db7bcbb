#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace gfx {
class Font;
}

namespace orvane {

class quartz_font_face_set;

// The font engine of the labels, one per thread.
//
// Fonts are registered under a face key ("N" normal, "I" italic, "B" bold)
// into the font registry (rendererFontMapCache): for every integer point size
// from trunc(8 × content scale) to trunc(content scale × (that + 8)) a font of
// the drawing layer, so that labels of every size the style may ask for are
// ready. Font names are those of the font table (resources "fonts.json":
// "Helvetica" is Liberation Sans, the fall-back names lead to Noto fonts per
// script). A face set is one key at one size, with its fonts in fall-back
// order (quartz_font_face_set).
//
// Two fall-back levels of fonts, for scripts that the base fonts lack, are
// appended to the three keys the first time a lookup misses a character, each
// at most once per engine; names the machine lacks are skipped with the
// line " Font not found <key>".
//
// Renderer use only: each thread has its own engine and registry (see
// renderer_globals.h); the engine has no lock of its own.
class quartz_freetype_engine {
 public:
  // The calling thread's engine, made on its first use and kept until the
  // thread ends.
  static quartz_freetype_engine& instance();

  // Registers the font `fontName` (a font-table name) under `key`. False, with
  // the line " Font not found <key>", when the name leads to no installed
  // font. Without `append` a key that is already registered stays as it was;
  // with `append` the new fonts go to the end of the key's lists of the sizes
  // it has (a new key is inserted whole).
  bool register_font(const std::string& fontName, const std::string& key, bool append);
  // The registration itself, from a font that exists (at any size).
  void register_fontPrivate(const gfx::Font& font, const std::string& key, bool append);

  // The face set of `faceName` at `size`. Without `force` the engine's set
  // for them, made (and kept) on first use; with `force` a set with the
  // registry's present fonts, which the engine keeps only until the registry
  // changes (the fall-back lookups use it, so that a missing character does
  // not rebuild a set every time). A face or size that is not registered
  // gives an empty set (size() 0). Never null.
  std::shared_ptr<quartz_font_face_set> get_face_set(const std::string& faceName, int size,
                                                     bool force);
  // Copies the registry's fonts of `faceName` at `size` into `set` and sets
  // its size; nothing is copied when the face or size is not registered.
  void create_face(const std::string& faceName, int size, quartz_font_face_set& set) const;

  // Register the first (".PhoneFallback", the Chinese fonts) or the second
  // (Arial and the Indic and Korean fonts) fall-back level, unless it was.
  void register_first_fallback_level();
  void register_second_fallback_level();
  bool first_fallback_registered() const { return firstFallback_; }
  bool second_fallback_registered() const { return secondFallback_; }

  // The smallest and largest registered size for the current content scale.
  static std::pair<int, int> registered_size_range();

  // Forgets every face set, both fall-back flags and the whole font registry.
  // For tests.
  void resetForTesting();

 private:
  quartz_freetype_engine();

  using set_key = std::pair<std::string, int>;
  struct fresh_set {
    std::uint64_t generation = 0;
    std::shared_ptr<quartz_font_face_set> set;
  };

  std::map<set_key, std::shared_ptr<quartz_font_face_set>> faceSets_;
  std::map<set_key, fresh_set> freshSets_;
  // Counts changes of the font registry; a kept fresh set of an older count
  // is made again.
  std::uint64_t registryGeneration_ = 0;
  bool firstFallback_ = false;
  bool secondFallback_ = false;
};

}  // namespace orvane
