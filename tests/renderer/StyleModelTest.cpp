/*
 * Checks the style objects of the renderer without drawing anything: symbolizers, the rules that
 * hold them, the tagged wrapper around a symbolizer, strokes and the small enumeration types. Two
 * builders supply a text and a shield symbolizer with distinct argument values, so that a swapped
 * constructor argument shows up in the getters. The rule tests follow a symbolizer from the caller
 * into a rule's list and on into copies of that rule, watching what is copied and what is shared.
 * Tests that expect or rule out a log line capture the log in a local object, whose scope bounds
 * what is counted.
 */
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "RendererTestSupport.h"
#include "renderer/enumeration.h"
#include "renderer/rule.h"
#include "renderer/shield_symbolizer.h"
#include "renderer/stroke.h"
#include "renderer/symb_Obj.h"
#include "renderer/text_symbolizer.h"

namespace orvane {
namespace {

// The fill colour is given as three components without alpha. The last three numbers are the two
// displacement components and the minimum distance, which the Constructors test reads back as (4,
// -6) and 30.
text_symbolizer sampleText() {
  return text_symbolizer("name", "N", 24, vertical_alignment(TOP),
                         label_placement_enum(LINE_PLACEMENT), 2, 100, 0.1f, 0.2f, 0.3f, 4, -6, 30);
}

// The shield constructor takes no spacing, halo, placement or displacement, so those getters show
// its defaults. The last two arguments are the icon's width and height, given by the caller; no
// icon file is needed to build one.
shield_symbolizer sampleShield() {
  return shield_symbolizer("ref", "B", 20, color{0.5f, 0.6f, 0.7f, 1.0f}, "/icons/2x/shield.png",
                           40, 24);
}

TEST(TextSymbolizer, NameKinds) {
  struct Case {
    const char* text;
    int kind;
  };
  // One object serves every case, so a name that is not recognised must reset the kind and not
  // leave the previous one: "Name" directly follows "ele" and has to end at NAME_NONE. The match
  // is on the whole text and case sensitive, so "house" and "name " with its trailing space fail
  // too.
  text_symbolizer text = sampleText();
  for (const Case& c :
       {Case{"name", NAME_NAME}, Case{"ref", NAME_REF}, Case{"housenumber", NAME_HOUSENUMBER},
        Case{"ele", NAME_ELE}, Case{"Name", NAME_NONE}, Case{"", NAME_NONE},
        Case{"house", NAME_NONE}, Case{"name ", NAME_NONE}}) {
    text.set_name(c.text);
    EXPECT_EQ(text.getNameEnum().value(), c.kind) << c.text;
  }
}

TEST(TextSymbolizer, Constructors) {
  text_symbolizer text = sampleText();
  EXPECT_EQ(text.getNameEnum(), NAME_NAME);
  EXPECT_EQ(text.get_face_name(), "N");
  EXPECT_EQ(text.get_text_size(), 24u);
  EXPECT_EQ(text.get_vertical_alignment(), TOP);
  EXPECT_EQ(text.get_label_placement(), LINE_PLACEMENT);
  EXPECT_EQ(text.get_halo_radius(), 2u);
  EXPECT_EQ(text.get_label_spacing(), 100u);
  // Alpha is 1 although only three components were passed.
  EXPECT_EQ(text.get_fillColor(), (color{0.1f, 0.2f, 0.3f, 1.0f}));
  EXPECT_EQ(text.get_displacement(), std::make_pair(4.0, -6.0));
  EXPECT_EQ(text.get_minimum_distance(), 30.0);
  EXPECT_FALSE(text.get_allow_overlap());

  shield_symbolizer shield = sampleShield();
  EXPECT_EQ(shield.getNameEnum(), NAME_REF);
  // From here to the displacement the values are the shield's defaults. They differ from the text
  // sample's in every getter checked, for instance BOTTOM against TOP.
  EXPECT_EQ(shield.get_label_spacing(), 0u);
  EXPECT_EQ(shield.get_halo_radius(), 0u);
  EXPECT_EQ(shield.get_label_placement(), POINT_PLACEMENT);
  EXPECT_EQ(shield.get_vertical_alignment(), BOTTOM);
  EXPECT_EQ(shield.get_minimum_distance(), 0.0);
  EXPECT_EQ(shield.get_displacement(), std::make_pair(0.0, 0.0));
  EXPECT_EQ(shield.get_fillColor(), (color{0.5f, 0.6f, 0.7f, 1.0f}));
  ASSERT_NE(shield.get_image(), nullptr);
  EXPECT_EQ(shield.get_image()->width(), 40u);
  EXPECT_EQ(shield.get_image()->height(), 24u);
  EXPECT_EQ(shield.get_image()->path(), "/icons/2x/shield.png");
}

TEST(TextSymbolizer, LabelSymbolizersShareTypeAndHalo) {
  text_symbolizer text = sampleText();
  shield_symbolizer shield = sampleShield();
  const common_symb& asText = text;
  const common_symb& asShield = shield;
  // Seen through the common base, a label symbolizer has no type code of its own and answers -1.
  // The real code is held by the symb_Obj that wraps it.
  EXPECT_EQ(asText.get_symbolizer_type(), -1);
  EXPECT_EQ(asShield.get_symbolizer_type(), -1);
  // The addresses are compared, not the colours: both classes return a reference to one and the
  // same halo colour object.
  EXPECT_EQ(&text.get_halo_fillColor(), &shield.get_halo_fillColor());
  EXPECT_EQ(text.get_halo_fillColor(), (color{1, 1, 1, 1}));
}

TEST(Rule, AppendedShieldLosesItsDisplacementAndSharesItsIcon) {
  shield_symbolizer shield = sampleShield();
  // A non-zero displacement is set first, since the shield's default of (0, 0) could not show that
  // append resets it.
  shield.set_displacement(4, 6);
  rule r(10, 3, 18, 12, false);
  r.append(shield, SHIELD_SYMBOLIZER, 99);
  ASSERT_EQ(r.get_symbolizers().size(), 1u);
  const symb_Obj& obj = *r.get_symbolizers()[0];
  EXPECT_EQ(obj.id(), 99);
  EXPECT_EQ(obj.type(), SHIELD_SYMBOLIZER);
  // The rule stores its own copy of the shield, so the reset displacement is seen here and not on
  // the caller's object.
  const shield_symbolizer* copy = obj.get_if<shield_symbolizer>();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->get_displacement(), std::make_pair(0.0, 0.0));
  // Compares pointers, so an equal but separately made icon would fail.
  EXPECT_EQ(copy->get_image(), shield.get_image()) << "the copy shares the icon";
  EXPECT_EQ(shield.get_displacement(), std::make_pair(4.0, 6.0)) << "the original stays";
}

// Both ends of the range belong to it: 12..15 applies at 12 and at 15, but not at 11 or 16. The
// rule constructor takes the upper zoom before the lower one. The largest double serves as an
// upper end without a limit.
TEST(Rule, ZoomRange) {
  const double largest = std::numeric_limits<double>::max();
  struct Case {
    double upper, lower, zoom;
    bool applies;
  };
  for (const Case& c :
       {Case{15, 12, 12, true}, Case{15, 12, 15, true}, Case{15, 12, 11, false},
        Case{15, 12, 16, false}, Case{largest, 0, 0, true}, Case{largest, 0, 18, true}}) {
    rule r(1, 1, c.upper, c.lower, false);
    EXPECT_EQ(r.applies_at(c.zoom), c.applies) << c.lower << ".." << c.upper << " at " << c.zoom;
  }
}

// Copying a rule copies the list of shared pointers, not the symbolizers behind them. Clearing one
// rule's list must therefore leave the other rule's list and loaded flag alone.
TEST(Rule, CopiesShareSymbolizersAndCleanOnlyTheirOwnList) {
  auto original = std::make_shared<rule>(5, 7, 18, 10, true);
  original->append(std::make_shared<const symb_Obj>(
      stroke(1, 0, 0, 1, line_join_enum(ROUND_JOIN), line_cap_enum(ROUND_CAP), 2), 501));
  original->append(std::make_shared<const symb_Obj>(sampleText(), 502));
  original->set_loaded(true);

  auto copy = std::make_shared<rule>(*original);
  EXPECT_EQ(copy->id(), 5);
  EXPECT_EQ(copy->layer_id(), 7);
  EXPECT_EQ(copy->upper_zoom(), 18);
  EXPECT_EQ(copy->lower_zoom(), 10);
  EXPECT_TRUE(copy->else_filter());
  EXPECT_TRUE(copy->loaded());
  ASSERT_EQ(copy->get_symbolizers().size(), 2u);
  // Equal pointers prove that the copy refers to the same object.
  EXPECT_EQ(copy->get_symbolizers()[0], original->get_symbolizers()[0]);

  // A weak pointer watches the text symbolizer without keeping it alive; a shared one would make
  // the expiry check below fail.
  std::weak_ptr<const symb_Obj> text = original->get_symbolizers()[1];
  copy->cleanSymbolizer();
  EXPECT_TRUE(copy->get_symbolizers().empty());
  EXPECT_FALSE(copy->loaded()) << "the next use loads the symbolizers again";
  EXPECT_EQ(original->get_symbolizers().size(), 2u);
  EXPECT_TRUE(original->loaded());

  // The copy gave up its references in cleanSymbolizer, so the original held the last one. The
  // copy itself still exists at this point.
  original.reset();
  EXPECT_TRUE(text.expired()) << "the last rule holding a symbolizer frees it";
}

TEST(SymbObj, TypeCodesFollowTheSymbolizer) {
  const color red{1, 0, 0, 1};
  std::vector<std::pair<symb_Obj::symbolizer, int>> cases;
  cases.emplace_back(stroke(0, 0, 0, 1, line_join_enum(), line_cap_enum(), 1), LINE_SYMBOLIZER);
  cases.emplace_back(point_symbolizer("p.png", 1, 1), POINT_SYMBOLIZER);
  cases.emplace_back(line_pattern_symbolizer("l.png", 1, 1), LINE_PATTERN_SYMBOLIZER);
  cases.emplace_back(polygon_pattern_symbolizer("a.png", 1, 1), POLYGON_PATTERN_SYMBOLIZER);
  cases.emplace_back(polygon_symbolizer(red, 1), POLYGON_SYMBOLIZER);
  cases.emplace_back(sampleShield(), SHIELD_SYMBOLIZER);
  cases.emplace_back(sampleText(), TEXT_SYMBOLIZER);
  cases.emplace_back(wiki_symbolizer("w.png", 1, 1), WIKI_SYMBOLIZER);
  for (auto& [sym, code] : cases) {
    // No type code is passed, so the object derives it from which symbolizer the variant holds.
    symb_Obj obj(sym, 7);
    EXPECT_EQ(obj.type(), code);
    EXPECT_EQ(obj.id(), 7);
  }
  symb_Obj wiki(wiki_symbolizer("w.png", 1, 1), 1);
  EXPECT_NE(wiki.get_if<wiki_symbolizer>(), nullptr);
  // The point symbolizer takes the same kind of arguments as the wiki one, yet asking for it
  // yields null: the lookup goes by the exact type held.
  EXPECT_EQ(wiki.get_if<point_symbolizer>(), nullptr);
  EXPECT_FALSE(wiki.get_if<wiki_symbolizer>()->get_allow_overlap());
  EXPECT_EQ(wiki.get_if<wiki_symbolizer>()->get_opacity(), 1.0f);
}

// The third constructor argument sets the type code by hand instead of deriving it. The inner
// braces end the object's life at once, because the message is written by the destructor.
TEST(SymbObj, UnknownTypeCodeIsReportedOnDestruction) {
  renderertest::LogLines logs;
  { symb_Obj obj(polygon_symbolizer(color{}, 1), 1, 9); }
  EXPECT_TRUE(logs.contains("OBJECT TYPE NOT FOUND"));
  // The captured log already holds the message from the first object, so the second check compares
  // line counts instead of searching the text.
  const std::size_t before = logs.lines().size();
  { symb_Obj obj(polygon_symbolizer(color{}, 1), 1, POLYGON_SYMBOLIZER); }
  EXPECT_EQ(logs.lines().size(), before);
}

TEST(Stroke, ConstructionAndDashes) {
  stroke s(0.2f, 0.4f, 0.6f, 0.5f, line_join_enum(BEVEL_JOIN), line_cap_enum(SQUARE_CAP), 3);
  EXPECT_EQ(s.getColorRef(), (color{0.2f, 0.4f, 0.6f, 0.5f}));
  EXPECT_EQ(s.get_width(), 3.0f);
  EXPECT_EQ(s.get_line_join(), BEVEL_JOIN);
  EXPECT_EQ(s.get_line_cap(), SQUARE_CAP);
  EXPECT_EQ(s.get_Dash_Size(), 0);

  const double lengths[] = {4, 2, 1, 3};
  // This overload takes a pointer and a count; the one below takes a vector. Both replace the
  // list, so its size goes from 4 to 2 and not to 6.
  s.add_dashes(lengths, 4);
  EXPECT_EQ(s.get_Dashes(), (std::vector<double>{4, 2, 1, 3}));
  EXPECT_EQ(s.get_Dash_Size(), 4);
  s.add_dashes(std::vector<double>{5, 5});
  EXPECT_EQ(s.get_Dash_Size(), 2) << "dashes are replaced, not added";
}

// Each length is multiplied by the scale, and a list with an odd count is written twice so that
// dashes and gaps pair up: "4,2,1" at scale 2 becomes 8,4,2,8,4,2, and "2.5" becomes 5,5. Zero is
// a valid length and empty fields are skipped. One bad field (a letter, trailing text, a negative
// or non-finite number) discards the whole list and is logged.
TEST(Stroke, DashArraysParsedFromText) {
  struct Case {
    const char* text;
    double scale;
    std::vector<double> expected;
    bool logged;
  };
  const Case cases[] = {
      {"4,2,1", 1, {4, 2, 1, 4, 2, 1}, false},
      {"4,2,1", 2, {8, 4, 2, 8, 4, 2}, false},
      {"3,3", 1, {3, 3}, false},
      {"3,3", 3, {9, 9}, false},
      {"2.5", 2, {5, 5}, false},
      {"0,4", 1, {0, 4}, false},
      {"4, 2", 1, {4, 2}, false},
      {"4,,2", 1, {4, 2}, false},
      {"", 2, {}, false},
      {"a,2", 1, {}, true},
      {"4,2x", 1, {}, true},
      {"-1,2", 1, {}, true},
      {"nan,1", 1, {}, true},
      {"inf,1", 1, {}, true},
  };
  for (const Case& c : cases) {
    // A new capture for each case keeps a line logged by one case from counting in the next.
    renderertest::LogLines logs;
    EXPECT_EQ(parse_dash_array(c.text, c.scale), c.expected) << c.text << " x" << c.scale;
    // Empty text and malformed text both give an empty list; only the log tells them apart.
    EXPECT_EQ(!logs.lines().empty(), c.logged) << c.text;
  }
}

TEST(Enumerations, TypeNamesAndCounts) {
  EXPECT_STREQ(line_cap_enum::get_name(), "orvane::line_cap_e");
  EXPECT_STREQ(line_join_enum::get_name(), "orvane::line_join_e");
  EXPECT_STREQ(label_placement_enum::get_name(), "orvane::label_placement_e");
  EXPECT_STREQ(vertical_alignment::get_name(), "orvane::vertical_alignment_e");
  EXPECT_STREQ(name_enum::get_name(), "orvane::name_enum_e");
  // MAX is the number of enumerators, not the highest value: the five name kinds are those used in
  // the NameKinds test, NAME_NONE included.
  EXPECT_EQ(line_cap_enum::MAX, 3);
  EXPECT_EQ(line_join_enum::MAX, 4);
  EXPECT_EQ(name_enum::MAX, 5);
  EXPECT_TRUE(name_enum::verified());
  // A default-constructed enumeration object has a defined value, so strokes built from
  // line_join_enum() and line_cap_enum() get a mitre join and a butt cap.
  EXPECT_EQ(line_cap_enum().value(), BUTT_CAP);
  EXPECT_EQ(line_join_enum().value(), MITER_JOIN);
}

}  // namespace
}  // namespace orvane
