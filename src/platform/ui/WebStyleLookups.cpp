#include "platform/ui/WebStyleLookups.h"

#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <type_traits>

#include <litehtml/el_anchor.h>
#include <litehtml/el_base.h>
#include <litehtml/el_body.h>
#include <litehtml/el_break.h>
#include <litehtml/el_div.h>
#include <litehtml/el_font.h>
#include <litehtml/el_image.h>
#include <litehtml/el_link.h>
#include <litehtml/el_para.h>
#include <litehtml/el_table.h>
#include <litehtml/el_td.h>
#include <litehtml/el_title.h>
#include <litehtml/el_tr.h>
#include <litehtml/html_tag.h>

namespace ui {

namespace {

// An element of the engine's kind `Base` that keeps the answers to inherited
// style lookups of the page's current epoch. The answers are the engine's
// own: the first ask of a property walks up as before, later asks of the same
// property are served from here until the epoch changes. Anything that may
// change this element's styles after it answered starts a new epoch; so does
// any change of its children (a child moved elsewhere would keep answers
// taken through this element).
template <class Base>
class CachingElement final : public Base {
  static_assert(std::is_base_of_v<litehtml::html_tag, Base>);

 public:
  CachingElement(const std::shared_ptr<litehtml::document>& doc, WebStyleLookups& lookups)
      : Base(doc), lookups_(lookups) {}

  const litehtml::tchar_t* get_style_property(const litehtml::tchar_t* name, bool inherited,
                                              const litehtml::tchar_t* def) const override {
    if (!inherited || !name || !lookups_.keeping()) {
      return Base::get_style_property(name, inherited, def);
    }
    answered_ = true;
    const std::uint8_t id = lookups_.nameId(name);
    if (id == WebStyleLookups::kNoName) return Base::get_style_property(name, true, def);
    if (epoch_ == lookups_.epoch()) {
      const auto& answers = lookups_.record(record_);
      for (std::uint8_t i = 0; i < answers.count; ++i) {
        if (answers.ids[i] == id) return answers.values[i] ? answers.values[i] : def;
      }
    }
    const litehtml::tchar_t* value = Base::get_style_property(name, true, nullptr);
    if (epoch_ != lookups_.epoch()) {
      epoch_ = lookups_.epoch();
      record_ = lookups_.newRecord();
    }
    auto& answers = lookups_.record(record_);
    if (answers.count < WebStyleLookups::Answers::kKept) {
      answers.ids[answers.count] = id;
      answers.values[answers.count] = value;
      ++answers.count;
    }
    return value ? value : def;
  }

  void parse_styles(bool is_reparse) override {
    changed();
    Base::parse_styles(is_reparse);
  }
  void apply_stylesheet(const litehtml::css& stylesheet) override {
    changed();
    Base::apply_stylesheet(stylesheet);
  }
  void refresh_styles() override {
    changed();
    Base::refresh_styles();
  }
  void add_style(const litehtml::tstring& style, const litehtml::tstring& baseurl) override {
    changed();
    const litehtml::style* declarations =
        lookups_.keeping() ? lookups_.declarations(style, baseurl, *this) : nullptr;
    if (declarations) {
      this->m_style.combine(*declarations);
    } else {
      Base::add_style(style, baseurl);
    }
  }
  void set_attr(const litehtml::tchar_t* name, const litehtml::tchar_t* val) override {
    changed();
    Base::set_attr(name, val);
  }
  bool set_class(const litehtml::tchar_t* pclass, bool add) override {
    changed();
    return Base::set_class(pclass, add);
  }
  bool set_pseudo_class(const litehtml::tchar_t* pclass, bool add) override {
    changed();
    return Base::set_pseudo_class(pclass, add);
  }
  bool appendChild(const litehtml::element::ptr& el) override {
    lookups_.changed();
    return Base::appendChild(el);
  }
  bool removeChild(const litehtml::element::ptr& el) override {
    lookups_.changed();
    return Base::removeChild(el);
  }
  void clearRecursive() override {
    lookups_.changed();
    Base::clearRecursive();
  }

 private:
  // Answers taken through this element are kept only once it answered.
  void changed() {
    if (!answered_) return;
    answered_ = false;
    lookups_.changed();
  }

  WebStyleLookups& lookups_;
  mutable std::uint32_t epoch_ = 0;
  mutable std::uint32_t record_ = 0;
  mutable bool answered_ = false;
};

template <class Base>
std::shared_ptr<litehtml::element> make(const std::shared_ptr<litehtml::document>& doc,
                                        WebStyleLookups& lookups) {
  return std::make_shared<CachingElement<Base>>(doc, lookups);
}

bool is(const char* name, const char* tag) {
  return std::strcmp(name, tag) == 0;
}

}  // namespace

std::uint8_t WebStyleLookups::nameId(const char* name) {
  Seen& seen = seen_[(reinterpret_cast<std::uintptr_t>(name) >> 3) % seen_.size()];
  if (seen.at == name && seen.id != kNoName && names_[seen.id] == name) return seen.id;
  std::uint8_t id = 0;
  while (id < names_.size() && names_[id] != name) ++id;
  if (id == names_.size()) {
    if (names_.size() >= kNoName) return kNoName;
    names_.emplace_back(name);
  }
  seen = {name, id};
  return id;
}

std::uint32_t WebStyleLookups::newRecord() {
  const std::uint32_t number = records_++;
  if (number / kBlock >= blocks_.size()) blocks_.push_back(std::make_unique<Answers[]>(kBlock));
  record(number).count = 0;
  return number;
}

const litehtml::style* WebStyleLookups::declarations(const std::string& text,
                                                     const std::string& baseurl,
                                                     const litehtml::element& element) {
  // A variable's value depends on the element.
  for (std::size_t at = text.find('('); at != std::string::npos; at = text.find('(', at + 1)) {
    if (at >= 3 && std::tolower(static_cast<unsigned char>(text[at - 1])) == 'r' &&
        std::tolower(static_cast<unsigned char>(text[at - 2])) == 'a' &&
        std::tolower(static_cast<unsigned char>(text[at - 3])) == 'v') {
      return nullptr;
    }
  }
  auto [it, added] = declarations_.try_emplace(&text);
  Declarations& known = it->second;
  if (added || known.text != text || known.baseurl != baseurl) {
    known.text = text;
    known.baseurl = baseurl;
    known.style.clear();
    known.style.add(text.c_str(), baseurl.c_str(), &element);
  }
  return &known.style;
}

std::shared_ptr<litehtml::element> makeWebElement(const char* name,
                                                  const std::shared_ptr<litehtml::document>& doc,
                                                  WebStyleLookups& lookups) {
  if (!name) return nullptr;
  // The engine's own choice of kind by tag name. The engine makes a list
  // item itself (its kind is the engine's alone), and style sheets and
  // scripts, which have no styles of their own.
  if (is(name, "br")) return make<litehtml::el_break>(doc, lookups);
  if (is(name, "p")) return make<litehtml::el_para>(doc, lookups);
  if (is(name, "img")) return make<litehtml::el_image>(doc, lookups);
  if (is(name, "table")) return make<litehtml::el_table>(doc, lookups);
  if (is(name, "td") || is(name, "th")) return make<litehtml::el_td>(doc, lookups);
  if (is(name, "link")) return make<litehtml::el_link>(doc, lookups);
  if (is(name, "title")) return make<litehtml::el_title>(doc, lookups);
  if (is(name, "a")) return make<litehtml::el_anchor>(doc, lookups);
  if (is(name, "tr")) return make<litehtml::el_tr>(doc, lookups);
  if (is(name, "style")) return nullptr;
  if (is(name, "base")) return make<litehtml::el_base>(doc, lookups);
  if (is(name, "body")) return make<litehtml::el_body>(doc, lookups);
  if (is(name, "div")) return make<litehtml::el_div>(doc, lookups);
  if (is(name, "script")) return nullptr;
  if (is(name, "font")) return make<litehtml::el_font>(doc, lookups);
  if (is(name, "li")) return nullptr;
  return make<litehtml::html_tag>(doc, lookups);
}

}  // namespace ui
