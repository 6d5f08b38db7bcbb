#include "platform/ui/WebStyleLookups.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <dlfcn.h>
#include <link.h>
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

// The map of declarations an element's style holds. The engine keeps it
// private and finds a name in it only after making the name a string, for
// each of the some forty names an element asks of its own style. A pointer
// to the private member is taken in an explicit instantiation, where access
// is not checked; the map is only read through it.
template <litehtml::props_map litehtml::style::*Member>
struct StyleProperties {
  friend const litehtml::props_map& propertiesOf(const litehtml::style& style) {
    return style.*Member;
  }
};
template struct StyleProperties<&litehtml::style::m_properties>;
const litehtml::props_map& propertiesOf(const litehtml::style& style);

// Whether `a` and `b` may be the same name to the engine, whatever case
// it compares them in: a difference outside ASCII letters' case counts as
// none when either byte is not ASCII.
bool maySameName(const litehtml::tstring& a, const litehtml::tstring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x == y || x >= 0x80 || y >= 0x80) continue;
    const unsigned char lower = x | 0x20;
    if (lower != (y | 0x20) || lower < 'a' || lower > 'z') return false;
  }
  return true;
}

bool is(const litehtml::tstring& text, std::string_view literal) {
  return text.size() == literal.size() &&
         std::memcmp(text.data(), literal.data(), literal.size()) == 0;
}

bool isInherit(const char* value) {
  return (value[0] == 'i' || value[0] == 'I') && litehtml::t_strcasecmp(value, "inherit") == 0;
}

// An element of the engine's kind `Base` that answers style lookups as the
// engine does, from what it found before. Its own values are found by the
// numbers of their names in a table made from its style when first asked
// after the style changed; the answers to inherited lookups are kept in a
// record of the page's current epoch: the first ask of a property walks up
// as before, later asks of the same property are served from here until the
// epoch changes. Anything that may change this element's styles drops its
// table and, after it answered, starts a new epoch; so does any change of
// its children (a child moved elsewhere would keep answers taken through
// this element).
template <class Base>
class CachingElement final : public Base {
  static_assert(std::is_base_of_v<litehtml::html_tag, Base>);

 public:
  CachingElement(const std::shared_ptr<litehtml::document>& doc, WebStyleLookups& lookups)
      : Base(doc), lookups_(lookups) {}

  const litehtml::tchar_t* get_style_property(const litehtml::tchar_t* name, bool inherited,
                                              const litehtml::tchar_t* def) const override {
    // A variable is asked while a style is being read, and the names of
    // variables are the page's own: both are left to the engine.
    if (!name || !lookups_.keeping() || styling_ || (name[0] == '-' && name[1] == '-')) {
      return Base::get_style_property(name, inherited, def);
    }
    const std::uint8_t id = lookups_.nameId(name);
    if (id == WebStyleLookups::kNoName) return Base::get_style_property(name, inherited, def);
    if (!inherited) {
      const litehtml::tchar_t* value = nullptr;
      if (!ownValue(id, value)) return Base::get_style_property(name, false, def);
      if (value && isInherit(value)) {
        if (const auto parent = this->parent()) {
          value = parent->get_style_property(name, false, def);
        }
      }
      return value ? value : def;
    }
    answered_ = true;
    if (epoch_ == lookups_.epoch()) {
      const auto& answers = lookups_.record(record_);
      for (std::uint8_t i = 0; i < answers.count; ++i) {
        if (answers.ids[i] == id) return answers.values[i] ? answers.values[i] : def;
      }
    }
    const litehtml::tchar_t* value = inheritedValue(name, id);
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

  // The engine reads the element's "style" attribute into its style first,
  // then sets the font: its lookups till then are of a style being read.
  void parse_styles(bool is_reparse) override {
    // Restyled in tree order, only answers of this epoch that this element
    // gave itself can point into the styles it reads again.
    own_ = nullptr;
    if (!lookups_.restylingTree() || epoch_ == lookups_.epoch()) changed();
    styling_ = true;
    Base::parse_styles(is_reparse);
    styling_ = false;
  }
  void init_font() override {
    styling_ = false;
    own_ = nullptr;
    Base::init_font();
  }
  void parse_attributes() override {
    changed();
    Styling styling(*this);
    Base::parse_attributes();
  }
  void apply_stylesheet(const litehtml::css& stylesheet) override {
    changed();
    Styling styling(*this);
    Base::apply_stylesheet(stylesheet);
  }
  void refresh_styles() override {
    changed();
    Styling styling(*this);
    Base::refresh_styles();
  }
  void add_style(const litehtml::tstring& style, const litehtml::tstring& baseurl) override {
    changed();
    Styling styling(*this);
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
    Styling styling(*this);
    Base::set_attr(name, val);
  }
  bool set_class(const litehtml::tchar_t* pclass, bool add) override {
    changed();
    Styling styling(*this);
    return Base::set_class(pclass, add);
  }
  bool set_pseudo_class(const litehtml::tchar_t* pclass, bool add) override {
    changed();
    Styling styling(*this);
    return Base::set_pseudo_class(pclass, add);
  }
  // The engine tries every rule of the page on every element, and matching
  // the last part of a selector reads the element's attributes through a
  // string-keyed map. A last part that names another tag, a class the
  // element lacks or another id cannot match: that is answered here, from
  // the tag and the classes the engine keeps for the element, compared
  // without regard to case so that nothing the engine would match is
  // refused.
  using Base::select;
  int select(const litehtml::css_selector& selector, bool apply_pseudo) override {
    if (cannotMatch(selector.m_right)) return litehtml::select_no_match;
    return Base::select(selector, apply_pseudo);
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
  // While the engine changes the element's style, its lookups are the
  // engine's own, and the table made from the style before goes.
  class Styling {
   public:
    explicit Styling(const CachingElement& element) : element_(element), was_(element.styling_) {
      element_.styling_ = true;
    }
    ~Styling() {
      element_.styling_ = was_;
      element_.own_ = nullptr;
    }
    Styling(const Styling&) = delete;
    Styling& operator=(const Styling&) = delete;

   private:
    const CachingElement& element_;
    bool was_;
  };

  bool cannotMatch(const litehtml::css_element_selector& last) const {
    const litehtml::tstring& tag = last.m_tag;
    if (!tag.empty() && !is(tag, "*") && tag != this->m_tag && !maySameName(tag, this->m_tag)) {
      return true;
    }
    for (const auto& part : last.m_attrs) {
      if (part.condition != litehtml::select_equal) continue;
      if (is(part.attribute, "class")) {
        for (const auto& name : part.class_val) {
          if (std::none_of(this->m_class_values.begin(), this->m_class_values.end(),
                           [&](const litehtml::tstring& own) { return maySameName(own, name); })) {
            return true;
          }
        }
      } else if (is(part.attribute, "id")) {
        const auto id = this->m_attrs.find("id");
        if (id == this->m_attrs.end() || !maySameName(id->second, part.val)) return true;
      }
    }
    return false;
  }

  // Answers taken through this element are kept only once it answered.
  void changed() {
    own_ = nullptr;
    if (!answered_) return;
    answered_ = false;
    lookups_.changed();
  }

  // The value of the element's own style for the name numbered `id`, in
  // `value`; false for a name numbered after the table was made.
  bool ownValue(std::uint8_t id, const litehtml::tchar_t*& value) const {
    if (!own_ || ownGeneration_ != lookups_.ownGeneration()) makeOwnValues();
    if (id >= own_->names) return false;
    value = own_->find(id);
    return true;
  }
  void makeOwnValues() const {
    const litehtml::props_map& properties = propertiesOf(this->m_style);
    std::array<std::uint8_t, WebStyleLookups::kNoName> ids;
    std::array<const char*, WebStyleLookups::kNoName> values;
    std::size_t count = 0;
    for (const auto& [key, property] : properties) {
      const std::uint8_t id = lookups_.knownId(key);
      if (id == WebStyleLookups::kNoName) continue;
      ids[count] = id;
      values[count] = property.m_value.c_str();
      ++count;
    }
    const char** kept = nullptr;
    WebStyleLookups::OwnValues& own = lookups_.newOwnValues(count, kept);
    own.names = lookups_.names();
    for (std::size_t i = 0; i < count; ++i)
      own.has[ids[i] / 64] |= std::uint64_t{1} << (ids[i] % 64);
    for (std::size_t w = 1; w < own.has.size(); ++w) {
      own.before[w] = static_cast<std::uint8_t>(own.before[w - 1] +
                                                WebStyleLookups::OwnValues::bitsIn(own.has[w - 1]));
    }
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t id = ids[i];
      const std::uint64_t below = own.has[id / 64] & ((std::uint64_t{1} << (id % 64)) - 1);
      kept[own.before[id / 64] + WebStyleLookups::OwnValues::bitsIn(below)] = values[i];
    }
    own_ = &own;
    ownGeneration_ = lookups_.ownGeneration();
  }
  // The engine's answer to an inherited lookup with no default.
  const litehtml::tchar_t* inheritedValue(const litehtml::tchar_t* name, std::uint8_t id) const {
    const litehtml::tchar_t* value = nullptr;
    if (!ownValue(id, value)) return Base::get_style_property(name, true, nullptr);
    if (!value || isInherit(value)) {
      if (const auto parent = this->parent())
        return parent->get_style_property(name, true, nullptr);
    }
    return value;
  }

  WebStyleLookups& lookups_;
  mutable const WebStyleLookups::OwnValues* own_ = nullptr;
  mutable std::uint32_t ownGeneration_ = 0;
  mutable std::uint32_t epoch_ = 0;
  mutable std::uint32_t record_ = 0;
  mutable bool answered_ = false;
  mutable bool styling_ = false;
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

namespace {

// A hash of a property name from its length and its first and last bytes:
// names that share a start (the border and margin ones) end apart.
std::size_t hashOf(const char* text, std::size_t length) {
  std::uint64_t first = 0, last = 0;
  std::memcpy(&first, text, std::min<std::size_t>(length, 8));
  if (length > 8) std::memcpy(&last, text + length - 8, 8);
  const std::uint64_t mixed =
      (first * 0x9E3779B97F4A7C15ull) ^ (last * 0xC2B2AE3D27D4EB4Full) ^ length;
  return static_cast<std::size_t>(mixed ^ (mixed >> 29));
}

// The names the engine asks are the literals of its library: memory that no
// one writes and that stays while the program runs, as the library is linked
// in. A name found there needs no compare once its address is known.
struct Range {
  std::uintptr_t from;
  std::uintptr_t to;
};
std::vector<Range> engineConstants() {
  std::vector<Range> ranges;
  Dl_info info{};
  if (!dladdr(reinterpret_cast<const void*>(&litehtml::t_strcasecmp), &info) || !info.dli_fbase) {
    return ranges;
  }
  struct Search {
    const void* base;
    std::vector<Range>* ranges;
  } search{info.dli_fbase, &ranges};
  dl_iterate_phdr(
      [](dl_phdr_info* object, std::size_t, void* data) {
        auto& s = *static_cast<Search*>(data);
        if (reinterpret_cast<const void*>(object->dlpi_addr) != s.base) return 0;
        for (int i = 0; i < object->dlpi_phnum; ++i) {
          const auto& header = object->dlpi_phdr[i];
          if (header.p_type != PT_LOAD || (header.p_flags & PF_W)) continue;
          const std::uintptr_t from = object->dlpi_addr + header.p_vaddr;
          s.ranges->push_back({from, from + header.p_memsz});
        }
        return 1;
      },
      &search);
  return ranges;
}

// The names are short: one pass, inline.
bool same(const char* a, const char* b) {
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

bool isEngineConstant(const char* name) {
  static const std::vector<Range> ranges = engineConstants();
  const auto at = reinterpret_cast<std::uintptr_t>(name);
  for (const Range& range : ranges) {
    if (at >= range.from && at < range.to) return true;
  }
  return false;
}

}  // namespace

std::uint8_t WebStyleLookups::nameId(const char* name) {
  Seen& seen =
      seen_[(reinterpret_cast<std::uintptr_t>(name) * 0x9E3779B97F4A7C15ull) >> (64 - kSeenBits)];
  if (seen.at == name && seen.id != kNoName &&
      (seen.constant || same(names_[seen.id].c_str(), name))) {
    return seen.id;
  }
  const std::size_t length = std::strlen(name);
  std::size_t slot = hashOf(name, length) % byHash_.size();
  std::uint8_t id = kNoName;
  for (; byHash_[slot] != kNoName; slot = (slot + 1) % byHash_.size()) {
    const std::string& known = names_[byHash_[slot]];
    if (known.size() == length && std::memcmp(known.data(), name, length) == 0) {
      id = byHash_[slot];
      break;
    }
  }
  if (id == kNoName) {
    if (names_.size() >= kNoName) return kNoName;
    id = static_cast<std::uint8_t>(names_.size());
    names_.emplace_back(name, length);
    byHash_[slot] = id;
  }
  seen = {name, id, isEngineConstant(name)};
  return id;
}

std::uint8_t WebStyleLookups::knownId(const std::string& name) const {
  // Fewer names than half the slots: a free slot ends every search.
  for (std::size_t slot = hashOf(name.data(), name.size()) % byHash_.size();
       byHash_[slot] != kNoName; slot = (slot + 1) % byHash_.size()) {
    if (names_[byHash_[slot]] == name) return byHash_[slot];
  }
  return kNoName;
}

WebStyleLookups::OwnValues& WebStyleLookups::newOwnValues(std::size_t count, const char**& values) {
  constexpr std::size_t kHead = (sizeof(OwnValues) + sizeof(void*) - 1) / sizeof(void*);
  const std::size_t words = kHead + count;
  if (ownBlocks_.empty() || ownUsed_ + words > kOwnBlock) {
    // Left unset: only what is handed out is written.
    ownBlocks_.push_back(std::unique_ptr<std::byte[]>(new std::byte[kOwnBlock * sizeof(void*)]));
    ownUsed_ = 0;
  }
  std::byte* at = ownBlocks_.back().get() + ownUsed_ * sizeof(void*);
  ownUsed_ += words;
  auto* own = new (at) OwnValues{};
  values = new (at + kHead * sizeof(void*)) const char*[count];
  own->values = values;
  return *own;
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
