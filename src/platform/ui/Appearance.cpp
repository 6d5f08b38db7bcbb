/*
 * Keeps one process-wide table of appearance values, keyed by view kind and container, and merges
 * the entries that apply to a given view. Callers write through the reference that forKind
 * returns; resolve reads the same table, starting from the Any entry and laying matching container
 * entries over it. No result is cached, so a resolve reflects the table and the view's superviews
 * as they are at that moment.
 */
#include "platform/ui/Appearance.h"

#include <map>
#include <utility>

#include "platform/ui/NavigationBar.h"
#include "platform/ui/PopoverHost.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace ui {

namespace {

std::map<std::pair<Appearance::Kind, Appearance::Container>, Appearance::Values>& table() {
  static std::map<std::pair<Appearance::Kind, Appearance::Container>, Appearance::Values> values;
  return values;
}

// Whether a view lies below a view that matches the container.
bool inside(const View& view, Appearance::Container c) {
  // Starts at the superview, so a view is never its own container; without a superview the answer
  // is false, even for Any.
  for (const View* v = view.superview(); v; v = v->superview()) {
    switch (c) {
      case Appearance::Container::Any:
        return true;
      case Appearance::Container::NavigationBar:
        if (dynamic_cast<const NavigationBar*>(v)) return true;
        break;
      case Appearance::Container::SearchBar:
        if (dynamic_cast<const SearchBar*>(v)) return true;
        break;
      case Appearance::Container::Popover:
        if (dynamic_cast<const PopoverHost*>(v)) return true;
        break;
      case Appearance::Container::Presentation:
        // The root view of a presented controller (or of a popover's content).
        if (dynamic_cast<const PopoverHost*>(v)) return true;
        if (v->viewController() && v->viewController()->presentingViewController()) return true;
        break;
    }
  }
  return false;
}

void overlay(Appearance::Values& into, const Appearance::Values& from) {
  if (from.barStyle) into.barStyle = from.barStyle;
  if (from.tintColor) into.tintColor = from.tintColor;
  // Only the outer optional is tested, so an entry set to "no colour" still replaces a colour from
  // a wider scope.
  if (from.barTintColor) into.barTintColor = from.barTintColor;
  if (from.titleTextColor) into.titleTextColor = from.titleTextColor;
  if (from.separatorInset) into.separatorInset = from.separatorInset;
}

}  // namespace

Appearance::Values& Appearance::forKind(Kind kind, Container within) {
  // The first access to a pair inserts an empty entry, which resolve treats as changing nothing.
  return table()[{kind, within}];
}

Appearance::Values Appearance::resolve(Kind kind, const View& view) {
  Values out;
  auto& t = table();
  if (t.empty()) return out;
  if (auto it = t.find({kind, Container::Any}); it != t.end()) out = it->second;
  // Later containers win: a PopoverHost ancestor matches both Presentation and Popover, and the
  // Popover values end on top.
  for (Container c : {Container::NavigationBar, Container::SearchBar, Container::Presentation,
                      Container::Popover}) {
    auto it = t.find({kind, c});
    if (it != t.end() && inside(view, c)) overlay(out, it->second);
  }
  return out;
}

void Appearance::resetForTesting() {
  table().clear();
}

}  // namespace ui
