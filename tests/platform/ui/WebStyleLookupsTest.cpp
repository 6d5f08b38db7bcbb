/*
 * Checks that the page's own elements give the same style values and selector matches as
 * litehtml's stock ones, with the engine itself as the oracle, so no expected values are written
 * down. Each test parses one markup twice through two containers that differ only in whether they
 * supply their own elements, flattens both trees into lists, and compares the elements index by
 * index. The same changes are then made to both lists and the comparison runs again, so an answer
 * kept from before a change would show up as a difference. Shared state is the litehtml context
 * and the lookups object, and both must be in place before either document is parsed.
 */
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <litehtml/litehtml.h>

#include "platform/ui/WebStyleLookups.h"

namespace ui {
namespace {

// Enough of a container for the engine to build and style a document: it
// draws nothing. With `lookups` its elements are the page's own kinds, else
// the engine's.
class StylingContainer final : public litehtml::document_container {
 public:
  // Passing null is a valid choice and selects the engine's elements. The container keeps the bare
  // pointer, so the lookups must outlive it.
  explicit StylingContainer(WebStyleLookups* lookups) : lookups_(lookups) {}

  // The metrics are simple fractions of the size, in integers: a size of 16 gives ascent 16,
  // descent 4, height 20 and x-height 8. They need not resemble a real font, only be the same for
  // both documents.
  litehtml::uint_ptr create_font(const char*, int size, int, litehtml::font_style, unsigned int,
                                 litehtml::font_metrics* fm) override {
    if (fm) {
      fm->ascent = size;
      fm->descent = size / 4;
      fm->height = size + size / 4;
      fm->x_height = size / 2;
    }
    // The count is raised before it is returned, so the first handle is 1 and no font is given the
    // handle 0. Each container counts for itself.
    return ++fonts_;
  }
  void delete_font(litehtml::uint_ptr) override {}
  // Eight pixels for each byte, not each character, so a letter of two UTF-8 bytes measures 16.
  // That is enough here, as no test looks at widths of text.
  int text_width(const char* text, litehtml::uint_ptr) override {
    return 8 * static_cast<int>(std::strlen(text));
  }
  void draw_text(litehtml::uint_ptr, const char*, litehtml::uint_ptr, litehtml::web_color,
                 const litehtml::position&) override {}
  // The product is taken before the division: 12pt gives 1152 / 72 = 16px. Dividing 96 by 72 first
  // would truncate to 1 and leave points unconverted. Fractions are dropped, so 10pt gives 13px.
  int pt_to_px(int pt) const override { return pt * 96 / 72; }
  int get_default_font_size() const override { return 16; }
  const char* get_default_font_name() const override { return "sans-serif"; }
  void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker&) override {}
  void load_image(const char*, const char*, bool) override {}
  // Pictures are never loaded here, so each one reports an empty size instead of leaving the
  // caller's value as it was.
  void get_image_size(const char*, const char*, litehtml::size& sz) override { sz = {}; }
  void draw_background(litehtml::uint_ptr, const litehtml::background_paint&) override {}
  void draw_borders(litehtml::uint_ptr, const litehtml::borders&, const litehtml::position&,
                    bool) override {}
  void set_caption(const char*) override {}
  void set_base_url(const char*) override {}
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const char*, const litehtml::element::ptr&) override {}
  void set_cursor(const char*) override {}
  void transform_text(litehtml::tstring&, litehtml::text_transform) override {}
  void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}
  void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool) override {}
  void del_clip() override {}
  void get_client_rect(litehtml::position& client) const override { client = {0, 0, 800, 600}; }
  // A null result tells the engine to build its own element for the tag. This is the single point
  // where the two documents of a pair part ways; everything else in the container answers alike
  // for both.
  std::shared_ptr<litehtml::element> create_element(
      const char* name, const litehtml::string_map&,
      const std::shared_ptr<litehtml::document>& doc) override {
    return lookups_ ? makeWebElement(name, doc, *lookups_) : nullptr;
  }
  // The size matches the one get_client_rect gives, so media queries and the viewport agree.
  void get_media_features(litehtml::media_features& media) const override {
    media.type = litehtml::media_type_screen;
    media.width = media.device_width = 800;
    media.height = media.device_height = 600;
    media.color = 8;
    media.resolution = 96;
  }
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
    language = "en";
    culture.clear();
  }

 private:
  // Not owned; null means that the engine makes the elements.
  WebStyleLookups* lookups_;
  litehtml::uint_ptr fonts_ = 0;
};

// Goes depth first and adds an element before its children, so the root has index 0. Two trees of
// the same shape give lists in which equal indexes mean the same place in the document, which the
// comparisons rely on.
void collect(const litehtml::element::ptr& element, std::vector<litehtml::element::ptr>& into) {
  into.push_back(element);
  for (std::size_t i = 0; i < element->get_children_count(); ++i) {
    collect(element->get_child(static_cast<int>(i)), into);
  }
}

// A document built twice from the same markup, once of the page's own
// elements and once of the engine's, with their elements in tree order.
struct TwinDocuments {
  // The master stylesheet goes into the shared context first, because parsing a document applies
  // it. Loaded later, it would be absent from the styles of both documents.
  TwinDocuments(const char* html, const char* masterStyles) {
    context.load_master_stylesheet(masterStyles);
    ourDocument = litehtml::document::createFromUTF8(html, &ours, &context);
    engineDocument = litehtml::document::createFromUTF8(html, &engines, &context);
    collect(ourDocument->root(), ourElements);
    collect(engineDocument->root(), engineElements);
  }

  // The order of the members matters. They are built from top to bottom, so the context, lookups,
  // containers and keeping exist before the constructor's body parses anything. They are destroyed
  // from bottom to top, so the element lists and documents go before the containers and the
  // lookups they were made with.
  litehtml::context context;
  WebStyleLookups lookups;
  StylingContainer ours{&lookups};
  StylingContainer engines{nullptr};
  // Built from the lookups before the documents are parsed and destroyed after them, so it spans
  // the whole life of both documents.
  const WebStyleLookups::Keeping keeping{lookups};
  litehtml::document::ptr ourDocument;
  litehtml::document::ptr engineDocument;
  std::vector<litehtml::element::ptr> ourElements;
  std::vector<litehtml::element::ptr> engineElements;
};

// Lets values be compared by their text, since each document holds its strings at its own
// addresses. The quotes keep a null apart from a string: null gives the bare word null, an empty
// value gives two quotes, and a value that spells null is quoted.
std::string shown(const char* value) {
  return value ? '"' + std::string(value) + '"' : "null";
}

// Names the engine asks of every element, names of shorthands' parts, names
// a page makes up, and one no page sets.
const char* const kNames[] = {"display",
                              "position",
                              "float",
                              "clear",
                              "overflow",
                              "visibility",
                              "z-index",
                              "box-sizing",
                              "color",
                              "font-size",
                              "font-family",
                              "font-weight",
                              "font-style",
                              "font-variant",
                              "text-decoration",
                              "line-height",
                              "vertical-align",
                              "text-align",
                              "text-indent",
                              "text-transform",
                              "white-space",
                              "cursor",
                              "list-style-type",
                              "list-style-position",
                              "list-style-image",
                              "border-collapse",
                              "border-spacing",
                              "caption-side",
                              "content",
                              "width",
                              "height",
                              "min-width",
                              "max-width",
                              "min-height",
                              "max-height",
                              "left",
                              "top",
                              "right",
                              "bottom",
                              "margin-left",
                              "margin-right",
                              "margin-top",
                              "margin-bottom",
                              "padding-left",
                              "padding-top",
                              "border-left-width",
                              "border-left-style",
                              "border-left-color",
                              "border-bottom-width",
                              "border-top-left-radius",
                              "border-top-left-radius-x",
                              "border-bottom-right-radius-y",
                              "background-image",
                              "background-image-baseurl",
                              "background-color",
                              "background-repeat",
                              "background-position",
                              "background-size",
                              "background-attachment",
                              "background-clip",
                              "background-origin",
                              "--w",
                              "--gap",
                              "no-such-property"};

// Every answer of the page's elements equals the engine's own elements' for
// the same document: own and inherited asks, with and without a default,
// before and after styles change.
void expectEngineAnswers(const char* html, const char* what) {
  // The context starts without default styles, so this small sheet gives the common tags a display
  // rule. That makes the display answers come from a stylesheet for these tags and not only from
  // the default passed in.
  TwinDocuments twin(html,
                     "html { display: block } div, p { display: block } "
                     "table { display: table } tr { display: table-row } "
                     "td { display: table-cell } span { display: inline }");
  auto& ourElements = twin.ourElements;
  auto& engineElements = twin.engineElements;
  // The loops below index both lists by the length of the first, so a difference in length has to
  // end the check here.
  ASSERT_EQ(ourElements.size(), engineElements.size()) << what;

  // Asks for each name four times in a fixed order: own value before inherited, and without a
  // default before with one. An answer remembered from one kind of ask and wrongly given to the
  // next, such as a null kept for a missing property and returned where "fallback" is due, would
  // differ from the engine's.
  const auto compare = [&](const char* when) {
    for (std::size_t e = 0; e < ourElements.size(); ++e) {
      const auto& our = ourElements[e];
      const auto& engine = engineElements[e];
      for (const char* name : kNames) {
        for (const bool inherited : {false, true}) {
          // The cast gives both entries the type const char*. A plain nullptr beside a string
          // literal would leave the type of the list undeducible.
          for (const char* def : {static_cast<const char*>(nullptr), "fallback"}) {
            const char* answer = our->get_style_property(name, inherited, def);
            EXPECT_EQ(shown(answer), shown(engine->get_style_property(name, inherited, def)))
                << what << ", " << when << ": element " << e << " <" << our->get_tagName() << ">, "
                << name << (inherited ? " inherited" : "") << (def ? " with a default" : "");
            // The element's own value is the value its style holds.
            const auto* tag = dynamic_cast<const litehtml::html_tag*>(our.get());
            // Elements that are not html_tag, such as runs of text, give a null cast and skip this
            // check. Inherited asks are left out too, as the value then may belong to an ancestor.
            if (tag && !inherited) {
              // The qualified call goes round virtual dispatch and runs the engine's version on
              // the very same element. Both sides are const char*, so the pointers are compared,
              // not the text: an equal copy would fail. For a missing property both must hand back
              // the def pointer they were given.
              EXPECT_EQ(answer, tag->litehtml::html_tag::get_style_property(name, false, def))
                  << what << ", " << when << ": element " << e << ", " << name;
            }
          }
        }
      }
    }
  };
  // Has to come before the changes, so that the later passes meet elements that have already been
  // asked for every name.
  compare("as parsed");
  // Styles changed after the first asks, on the same elements of both.
  for (std::size_t e = 0; e < ourElements.size(); e += 2) {
    // Elements with even indexes, the root among them, are changed in both documents. The others
    // keep their own style, so their inherited asks show whether a change higher up reaches them.
    for (auto* elements : {&ourElements, &engineElements}) {
      const auto& element = (*elements)[e];
      element->add_style("display: inline-block; margin-left: 7px; border-top-left-radius: 2px",
                         "");
      // add_style only adds declarations to the element's style; the reparse makes the element
      // take up its computed values from them.
      element->parse_styles(true);
    }
  }
  compare("after a style was added");
  for (std::size_t e = 1; e < ourElements.size(); e += 2) {
    // Now the odd indexes change, on top of the styles added above. The lists are not collected
    // anew, so the same element objects are asked in all three passes.
    for (auto* elements : {&ourElements, &engineElements}) {
      const auto& element = (*elements)[e];
      element->set_attr("class", "late");
      element->set_class("late", true);
      // The class must be set by now, because this chooses anew which rules apply to the element,
      // for example the .late rules of the first two cases. The reparse then reads the values that
      // result.
      element->refresh_styles();
      element->parse_styles(true);
    }
  }
  compare("after a class was set");
}

// Each case takes values from a different source: competing rules, the inherit keyword,
// shorthands, attributes, variables and generated content. In the first, the paragraph with id x
// is parsed with color red and margin-left 1px, since !important beats both the id rule and the
// inline style; the 7px added later is not important and cannot replace the 1px either.
TEST(WebStyleLookupsTest, ElementsAnswerAsTheEnginesOwn) {
  struct Case {
    const char* what;
    const char* html;
  };
  const Case cases[] = {
      {"!important against later and inline rules",
       "<html><head><style>p { color: red !important; margin-left: 1px !important }"
       " #x { color: blue; margin-left: 2px } .late { color: teal; display: none }</style>"
       "</head><body><p id=x style='color: green; margin-left: 3px'>a</p>"
       "<p class=late>b</p></body></html>"},
      {"inherit, in any case, and at the root",
       "<html style='display: inherit; color: inherit'><head><style>"
       "div { border-top-left-radius: 3px; display: flex; margin-left: 4px; color: olive }"
       " span { margin-left: inherit; display: INHERIT; border-top-left-radius: Inherit }"
       " .late { color: inherit; width: inherit }</style></head>"
       "<body><div style='width: 10px'><span>t<span>u</span></span></div></body></html>"},
      {"shorthands",
       "<html><body><div style='border: 1px solid red; margin: 1px 2px 3px 4px;"
       " background: url(a.png) no-repeat red; font: italic bold 12px/20px serif;"
       " border-radius: 5px 6px; padding: 2px'><p style='border-left: 3px dashed blue;"
       " margin: 0 auto'>x</p></div></body></html>"},
      {"attributes that style",
       "<html><body><table border=1 cellspacing=3 width=50% bgcolor=red><tr valign=top>"
       "<td align=center bgcolor=green width=20 height=10>x</td></tr></table>"
       "<font color=red size=5 face=serif>f</font><img width=20 height=10>"
       "<div align=right>r</div><p align=left>l</p></body></html>"},
      {"variables, one set again after its use",
       "<html><body><div style='--w: 1px; width: var(--w); --w: 123456789012345678px;"
       " --gap: 2em'><p style='padding-left: var(--w); margin-left: var(--gap)'>x</p>"
       "</div></body></html>"},
      {"before and after",
       "<html><head><style>p::before { content: 'a'; display: inline; color: red }"
       " p::after { content: inherit; margin-left: inherit }</style></head>"
       "<body><p style='content: \"z\"; margin-left: 5px'>x</p></body></html>"},
  };
  // A fatal failure in the helper returns from the helper alone, so the remaining cases still run.
  // The name passed along tells in the messages which case failed.
  for (const Case& c : cases) expectEngineAnswers(c.html, c.what);
}

// A page's elements refuse a selector without the engine only where the
// engine refuses it too: every element of a document against selectors of
// tags, classes and ids in other cases, in other scripts, combined, and
// against other kinds of parts, before and after classes change.
TEST(WebStyleLookupsTest, SelectorsMatchAsTheEnginesOwn) {
  // Class and id names are written in mixed case, and one class holds a letter outside ASCII, so
  // that case folding is put to the test. The \t is a real tab inside the attribute; whether it
  // parts two classes is for the engine to decide.
  const char* const html =
      "<html><head><style>div.foo { color: red } #MAIN { margin-left: 3px }"
      " .BAR span { color: blue } SPAN.Caf\u00e9 { width: 4px }</style></head><body>"
      "<div class='Foo bar' id=Main><span class='caf\u00e9 x\ty'>a</span>"
      "<p class='CAF\u00c9'>b<span id=inner>c</span></p></div>"
      "<table class=wikitable><tr><td class='a b c'>d</td></tr></table>"
      "<a href='#x' class=external>e</a><ul><li class=foo>f</li></ul></body></html>";
  // Selectors that fit no element, such as x-div, #other and .a.d, are as useful as those that
  // match: they show an element that accepts too much, while the others show one that refuses too
  // much.
  const char* const selectors[] = {"div",
                                   "DIV",
                                   "span",
                                   "p",
                                   "td",
                                   "a",
                                   "li",
                                   "*",
                                   "x-div",
                                   ".foo",
                                   ".FOO",
                                   ".bar",
                                   ".Foo.bar",
                                   ".foo.baz",
                                   ".caf\u00e9",
                                   ".CAF\u00c9",
                                   ".x",
                                   ".y",
                                   ".x\ty",
                                   ".a.b.c",
                                   ".a.d",
                                   "#main",
                                   "#MAIN",
                                   "#Main",
                                   "#inner",
                                   "#other",
                                   "div#main.foo",
                                   "span#main",
                                   "[class=foo]",
                                   "[class~=bar]",
                                   "[id=main]",
                                   "[href]",
                                   "p:first-child",
                                   "span:last-child",
                                   "a:hover",
                                   "p::before",
                                   "div::after",
                                   ".bar span",
                                   ".BAR span",
                                   "div > span",
                                   "p + table",
                                   "div ~ table",
                                   "body .a",
                                   "table.wikitable td.c",
                                   ".external:not(.x)",
                                   "li.foo",
                                   "ul > li.FOO"};
  TwinDocuments twin(html, "div, p, ul, li { display: block } span { display: inline }");
  auto& ourElements = twin.ourElements;
  auto& engineElements = twin.engineElements;
  // Both lists are indexed together below, so their lengths must agree first.
  ASSERT_EQ(ourElements.size(), engineElements.size());

  int matched = 0;
  const auto compare = [&](const char* when) {
    for (const char* text : selectors) {
      litehtml::css_selector selector(nullptr, "");
      // Inside the lambda this leaves only the current pass; the test itself goes on to the next
      // step.
      ASSERT_TRUE(selector.parse(text)) << text;
      for (std::size_t e = 0; e < ourElements.size(); ++e) {
        // The same parsed selector is put to both elements, and true asks for pseudo-classes to be
        // decided as well. The answer is a set of flags, not a plain yes or no, so a match of
        // another kind, such as one for ::before, counts as a difference too.
        const int answer = ourElements[e]->select(selector, true);
        EXPECT_EQ(answer, engineElements[e]->select(selector, true))
            << when << ": " << text << " on element " << e << " <"
            << (ourElements[e]->get_tagName() ? ourElements[e]->get_tagName() : "") << ">";
        // Counts over both passes, for the page's elements only.
        if (answer != litehtml::select_no_match) ++matched;
      }
    }
  };
  compare("as parsed");
  for (auto* elements : {&ourElements, &engineElements}) {
    for (const auto& element : *elements) {
      // The name is tested for null first because strcmp cannot take one.
      if (element->get_tagName() && std::strcmp(element->get_tagName(), "span") == 0) {
        // Every span gains one class and loses another, in both documents, so .foo can now match
        // spans that it did not match in the first pass. Styles are not refreshed, since select is
        // asked directly and no style values are read here.
        element->set_class("foo", true);
        element->set_class("x", false);
      }
    }
  }
  compare("after classes changed");
  // Guards against an empty success: if both kinds of element refused every selector, all the
  // comparisons above would still hold.
  EXPECT_GT(matched, 40) << "the selectors match something";
}

}  // namespace
}  // namespace ui
