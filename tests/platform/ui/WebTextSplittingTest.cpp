/*
 * Checks that splitPageText cuts text into words and blanks exactly as litehtml's own split_text
 * does, and that it declines text that is not valid UTF-8. Two helpers turn either splitter's
 * callbacks into a list of marked strings, so that a comparison covers the order, the kind and the
 * content of the parts. Valid text is tried with chosen samples and then with random mixtures,
 * while malformed text must be refused before a single part has been reported.
 */
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <litehtml/litehtml.h>

#include "platform/ui/WebTextSplitting.h"

namespace ui {
namespace {

// The engine's own splitting, reached through a container that does
// nothing else.
class SplittingContainer final : public litehtml::document_container {
 public:
  // No font is ever needed, since split_text is the only call made on this container; the metrics
  // are left untouched.
  litehtml::uint_ptr create_font(const litehtml::tchar_t*, int, int, litehtml::font_style,
                                 unsigned int, litehtml::font_metrics*) override {
    return 0;
  }
  void delete_font(litehtml::uint_ptr) override {}
  int text_width(const litehtml::tchar_t*, litehtml::uint_ptr) override { return 0; }
  void draw_text(litehtml::uint_ptr, const litehtml::tchar_t*, litehtml::uint_ptr,
                 litehtml::web_color, const litehtml::position&) override {}
  int pt_to_px(int pt) const override { return pt; }
  int get_default_font_size() const override { return 16; }
  const litehtml::tchar_t* get_default_font_name() const override { return "sans-serif"; }
  void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker&) override {}
  void load_image(const litehtml::tchar_t*, const litehtml::tchar_t*, bool) override {}
  void get_image_size(const litehtml::tchar_t*, const litehtml::tchar_t*,
                      litehtml::size&) override {}
  void draw_background(litehtml::uint_ptr, const litehtml::background_paint&) override {}
  void draw_borders(litehtml::uint_ptr, const litehtml::borders&, const litehtml::position&,
                    bool) override {}
  void set_caption(const litehtml::tchar_t*) override {}
  void set_base_url(const litehtml::tchar_t*) override {}
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
  void set_cursor(const litehtml::tchar_t*) override {}
  void transform_text(litehtml::tstring&, litehtml::text_transform) override {}
  void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}
  void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool) override {}
  void del_clip() override {}
  void get_client_rect(litehtml::position&) const override {}
  std::shared_ptr<litehtml::element> create_element(
      const litehtml::tchar_t*, const litehtml::string_map&,
      const std::shared_ptr<litehtml::document>&) override {
    return nullptr;
  }
  void get_media_features(litehtml::media_features&) const override {}
  void get_language(litehtml::tstring&, litehtml::tstring&) const override {}
};

// The parts of a text, each marked as a word or a blank.
std::vector<std::string> engineParts(const std::string& text) {
  // split_text is not overridden above, so this runs the engine's version. The prefix keeps kinds
  // apart: a space reported as a blank becomes "s: ", while the same space reported as a word
  // would be "w: ". Each part is copied at once, so nothing depends on how long the engine's
  // pointer stays valid.
  SplittingContainer container;
  std::vector<std::string> parts;
  container.split_text(
      text.c_str(), [&](const char* word) { parts.push_back(std::string("w:") + word); },
      [&](const char* blank) { parts.push_back(std::string("s:") + blank); });
  return parts;
}
// Returns no value when the splitter declines the text. That differs from an empty list, which is
// the right answer for an empty text.
std::optional<std::vector<std::string>> ourParts(const std::string& text) {
  std::vector<std::string> parts;
  std::string buffer;
  const bool split = splitPageText(
      text, buffer,
      [&](const char* word) {
        // Compares addresses: each word must be handed over in the caller's buffer, not in storage
        // of the splitter's own. As that buffer is used again for the next word, the text is
        // copied right here. Blanks are not held to this rule.
        EXPECT_EQ(word, buffer.c_str());
        parts.push_back(std::string("w:") + word);
      },
      [&](const char* blank) { parts.push_back(std::string("s:") + blank); });
  if (!split) {
    // A refusal must come before the first callback. A caller that then turns to the engine would
    // otherwise receive the leading parts twice.
    EXPECT_TRUE(parts.empty()) << text;
    return std::nullopt;
  }
  return parts;
}

TEST(WebTextSplittingTest, CutsValidTextWhereTheEngineCutsIt) {
  // Some literals are broken in two because a hex escape takes in every hex digit that follows:
  // without the break, the letter a after \xa7 would become part of the escape. No sample holds a
  // zero byte, as the engine's side is given a C string and would stop there.
  const std::vector<std::string> texts = {
      "",
      "Porto",
      " Porto  da\tRibeira\n\r\fend ",
      "\x01\x02\x0b\x1f word\x7f",
      "Pra\xc3\xa7"
      "a\xc2\xa0"
      "da\xe2\x80\x83Ribeira\xe3\x80\x80!",
      "\xe4\xb8\x80\xe4\xb8\x81 \xe4\xb9\x9d\xe5\xb7\x9e\xe5\xb8\x82"
      "abc\xe9\xbe\xa0\xe9\xbe\xa1",
      "\xe4\xb7\xbf\xe4\xb8\x80\xe9\xbf\x8c\xe9\xbf\x8d\xe9\xbf\xbf",
      "\xf0\x9f\x98\x80 "
      "emoji\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf",
      "\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbd",
  };
  for (const std::string& text : texts) {
    const auto ours = ourParts(text);
    // Has to be fatal, since the next line dereferences the optional.
    ASSERT_TRUE(ours) << text;
    EXPECT_EQ(*ours, engineParts(text)) << text;
  }
  // Random texts of the characters above, as many as a few pages hold.
  const std::vector<std::string> pieces = {"a",
                                           "Z",
                                           " ",
                                           "\t",
                                           "\n",
                                           "\r",
                                           "\f",
                                           "\x0b",
                                           "\x01",
                                           ".",
                                           "\xc3\xa7",
                                           "\xc2\xa0",
                                           "\xe2\x80\x83",
                                           "\xe3\x80\x80",
                                           "\xe4\xb8\x80",
                                           "\xe9\xbf\x8c",
                                           "\xe9\xbf\x8d",
                                           "\xe4\xb7\xbf",
                                           "\xf0\x9f\x98\x80",
                                           "\xef\xbf\xbd"};
  // The seed is fixed and the generator's sequence is set by the C++ standard, so each run tries
  // the same texts and a failure can be repeated. Taking remainders directly avoids the library's
  // distributions, whose results may differ between platforms.
  std::mt19937 random(102);
  for (int i = 0; i < 2000; ++i) {
    std::string text;
    // Counts pieces, from 0 to 23, not bytes. Each piece is a whole character of one to four
    // bytes, so any mixture is valid UTF-8 and at most 92 bytes long, and the splitter has no
    // ground to refuse it.
    const int length = static_cast<int>(random() % 24);
    for (int j = 0; j < length; ++j) text += pieces[random() % pieces.size()];
    const auto ours = ourParts(text);
    ASSERT_TRUE(ours) << text;
    ASSERT_EQ(*ours, engineParts(text)) << text;
  }
}

// The samples cover stray bytes, sequences cut short, overlong forms, surrogates and values past
// the end of Unicode. In "word \xfe word" the bad byte comes after good text: a splitter that
// reported words as it went would already have handed over the first one, which ourParts would
// catch.
TEST(WebTextSplittingTest, LeavesTextThatIsNotUtf8ToTheEngine) {
  const std::vector<std::string> texts = {
      "\x80",
      "ab\xc3",
      "\xc3(",
      "\xc0\xaf",
      "\xc1\xbf",
      "\xe0\x80\xaf",
      "\xe0\x9f\xbf",
      "\xed\xa0\x80",
      "\xed\xbf\xbf",
      "\xe4\xb8",
      "\xf0\x8f\xbf\xbf",
      "\xf4\x90\x80\x80",
      "\xf5\x80\x80\x80",
      "\xff",
      "word \xfe word",
  };
  for (const std::string& text : texts) EXPECT_FALSE(ourParts(text)) << text;
}

}  // namespace
}  // namespace ui
