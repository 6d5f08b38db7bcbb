#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <litehtml/litehtml.h>

namespace ui {

// What the elements of one page share to answer inherited style lookups from
// what they found before. The engine asks an element for an inherited
// property by walking up to the root, building a string key at every level;
// every word asks its element, which asks its own parent, and so on. An
// element made here keeps the answers it gave, in a record of the page's
// current epoch; a change of any element's styles or of the tree that may
// alter an answer given starts a new epoch, which drops every record of the
// page at once (the answers point into the styles of the elements they came
// from). The records are memory the page needs only while answers are
// asked in a row (a parse, a restyle), so an epoch gives them back.
class WebStyleLookups {
 public:
  // Answers to the inherited properties asked of an element: a dozen, a
  // few more of a table.
  struct Answers {
    static constexpr std::uint8_t kKept = 16;
    std::uint8_t count = 0;
    std::array<std::uint8_t, kKept> ids{};
    std::array<const char*, kKept> values{};
  };

  std::uint32_t epoch() const { return epoch_; }
  // Starts a new epoch, where any answer was kept in this one.
  void changed() {
    if (records_ == 0) return;
    ++epoch_;
    records_ = 0;
    if (blocks_.size() > 1) blocks_.resize(1);
  }
  // A new empty record of this epoch, and the record of a number it gave.
  std::uint32_t newRecord();
  Answers& record(std::uint32_t number) { return blocks_[number / kBlock][number % kBlock]; }

  // A small number for the property `name`, the same for every copy of the
  // name in memory; kNoName once too many names were asked. The name is
  // compared, not only its address (a name freed after its ask may have
  // another in its place), unless it lies in the engine's read-only memory.
  static constexpr std::uint8_t kNoName = 255;
  std::uint8_t nameId(const char* name);
  // The number of a name asked before, kNoName for any other: the names an
  // element's style holds are never numbered by this.
  std::uint8_t knownId(const std::string& name) const;
  // How many names have numbers; a name asked for the first time gets the
  // next.
  std::uint8_t names() const { return static_cast<std::uint8_t>(names_.size()); }

  // The values an element's own style holds for the names asked of elements
  // so far (the first `names`), by their numbers: the element asks these
  // again and again, a few dozen times for every time its styles change,
  // mostly names its style lacks. Kept like the answers, while a parse or a
  // layout runs.
  struct OwnValues {
    std::array<std::uint64_t, 4> has{};
    // How many names the words before each hold.
    std::array<std::uint8_t, 4> before{};
    std::uint8_t names = 0;
    const char* const* values = nullptr;
    // The value of the name numbered `id` (below `names`), null where the
    // style has none.
    const char* find(std::uint8_t id) const {
      const std::uint64_t word = has[id / 64];
      const std::uint64_t bit = std::uint64_t{1} << (id % 64);
      if (!(word & bit)) return nullptr;
      return values[before[id / 64] + bitsIn(word & (bit - 1))];
    }
    // Inline: without the processor's own count (the build targets any
    // x86-64), the compiler calls a library function for it.
    static int bitsIn(std::uint64_t x) {
      x = x - ((x >> 1) & 0x5555555555555555ull);
      x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
      x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
      return static_cast<int>((x * 0x0101010101010101ull) >> 56);
    }
  };
  // Room for the values of a style with `count` properties of numbered
  // names, in `values`. It goes when the lookups kept end, which changes
  // ownGeneration(): a table of another generation is made anew.
  OwnValues& newOwnValues(std::size_t count, const char**& values);
  std::uint32_t ownGeneration() const { return ownGeneration_; }

  // The declarations `text` of a rule of the page's style sheets, read once
  // (for `element`, the first that asks): the engine reads them again for
  // every element the rule matches. Null where they are to be read for each
  // element (they name variables, whose values are the element's).
  const litehtml::style* declarations(const std::string& text, const std::string& baseurl,
                                      const litehtml::element& element);
  // Answers and rules are kept only while a parse or a layout runs, where
  // the same are asked again and again; the memory goes back at its end
  // (a page is drawn with the most memory it takes).
  class Keeping {
   public:
    explicit Keeping(WebStyleLookups& lookups) : lookups_(lookups) { ++lookups_.keeping_; }
    ~Keeping() {
      if (--lookups_.keeping_ > 0) return;
      lookups_.changed();
      lookups_.blocks_.clear();
      lookups_.declarations_ = {};
      lookups_.dropOwnValues();
    }
    Keeping(const Keeping&) = delete;
    Keeping& operator=(const Keeping&) = delete;

   private:
    WebStyleLookups& lookups_;
  };
  bool keeping() const { return keeping_ > 0; }
  // Set while a subtree is restyled in tree order, each element after its
  // ancestors: an element restyled then has given no answer since they were
  // (its descendants ask only after it), so the answers others kept stay
  // good, and its descendants find their ancestors' answers kept.
  class RestylingTree {
   public:
    explicit RestylingTree(WebStyleLookups& lookups) : lookups_(lookups) {
      ++lookups_.restylingTree_;
    }
    ~RestylingTree() { --lookups_.restylingTree_; }
    RestylingTree(const RestylingTree&) = delete;
    RestylingTree& operator=(const RestylingTree&) = delete;

   private:
    WebStyleLookups& lookups_;
  };
  bool restylingTree() const { return restylingTree_ > 0; }
  // Nothing is kept meanwhile: elements restyled one by one each start a
  // new epoch, and on a deep page every ancestor keeping a new record at
  // every ask costs more than the walks it spares.
  class Paused {
   public:
    explicit Paused(WebStyleLookups& lookups) : lookups_(lookups), was_(lookups.keeping_) {
      lookups_.changed();
      lookups_.keeping_ = 0;
    }
    ~Paused() { lookups_.keeping_ = was_; }
    Paused(const Paused&) = delete;
    Paused& operator=(const Paused&) = delete;

   private:
    WebStyleLookups& lookups_;
    int was_;
  };

 private:
  // Under the allocator's threshold for memory of its own from the system.
  static constexpr std::uint32_t kBlock = 512;
  struct Seen {
    const char* at = nullptr;
    std::uint8_t id = kNoName;
    // The name lies in memory that never changes.
    bool constant = false;
  };
  static constexpr int kSeenBits = 8;
  std::uint32_t epoch_ = 1;
  std::uint32_t records_ = 0;
  int keeping_ = 0;
  int restylingTree_ = 0;
  std::vector<std::unique_ptr<Answers[]>> blocks_;
  struct Declarations {
    std::string text;
    std::string baseurl;
    litehtml::style style;
  };
  void dropOwnValues() {
    if (ownBlocks_.empty()) return;
    ++ownGeneration_;
    ownBlocks_.clear();
    ownUsed_ = 0;
  }
  std::array<Seen, 1 << kSeenBits> seen_{};
  std::vector<std::string> names_;
  // The numbers of the names, by a hash of the name; kNoName where free.
  std::array<std::uint8_t, 512> byHash_ = [] {
    std::array<std::uint8_t, 512> slots{};
    slots.fill(kNoName);
    return slots;
  }();
  // Room for OwnValues, in words of a pointer's size.
  static constexpr std::size_t kOwnBlock = 8192;
  std::vector<std::unique_ptr<std::byte[]>> ownBlocks_;
  std::size_t ownUsed_ = 0;
  std::uint32_t ownGeneration_ = 1;
  // By the address of the rule's text, which its sheet keeps; the text is
  // compared too, as another text (a restyle's) may come at its address.
  std::unordered_map<const std::string*, Declarations> declarations_;
};

// The element the engine makes for the tag `name`, of the same kind, keeping
// its inherited style answers in `lookups` (which must outlive the page's
// elements). Null for tags whose kind only the engine can make; the engine
// makes those itself.
std::shared_ptr<litehtml::element> makeWebElement(const char* name,
                                                  const std::shared_ptr<litehtml::document>& doc,
                                                  WebStyleLookups& lookups);

}  // namespace ui
