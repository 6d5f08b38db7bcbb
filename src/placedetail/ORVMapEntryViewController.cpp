#include "placedetail/ORVMapEntryViewController.h"

#include "places/ORVGenericMapObject.h"
#include "places/ORVMapObject.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"

namespace {

// The text without line breaks at its start and end, cut to `limit` code
// points.
std::string trimmedNote(const std::string& text, std::size_t limit) {
  const auto isBreak = [](char c) { return c == '\n' || c == '\r'; };
  std::size_t begin = 0, end = text.size();
  while (begin < end && isBreak(text[begin])) ++begin;
  while (end > begin && isBreak(text[end - 1])) --end;
  std::string note = text.substr(begin, end - begin);
  std::size_t count = 0;
  for (std::size_t i = 0; i < note.size(); ++i) {
    if ((note[i] & 0xC0) == 0x80) continue;
    if (count++ == limit) {
      note.resize(i);
      break;
    }
  }
  return note;
}

// The place screen's layout: a plain root view the table is built in.
std::vector<std::shared_ptr<ui::Object>> placeScreenLayout(ui::Object*) {
  auto root = std::make_shared<ui::View>(ui::Screen::mainScreen().bounds());
  root->setBackgroundColor(ui::Color::white(1));
  root->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  return {root};
}

}  // namespace

ORVMapEntryViewController::ORVMapEntryViewController(
    std::string nibName, std::shared_ptr<ORVGenericMapObject> mapObject,
    std::weak_ptr<ORVMapTiledScrollView> mainMapView)
    : ORVTableViewWithMapCell(nibName), mainMapView_(std::move(mainMapView)) {
  if (nibName == kNibName && !ui::Nib::exists(kNibName)) {
    ui::Nib::registerNib(kNibName, placeScreenLayout);
  }
  setMapEntry(std::move(mapObject));
}

const std::shared_ptr<ui::TextView>& ORVMapEntryViewController::noteTextView() {
  if (!noteTextView_) {
    noteTextView_ = std::make_shared<ui::TextView>();
    noteTextView_->setFont(gfx::UIFont::system(15));
    noteTextView_->setBackgroundColor(ui::Color::clear());
    if (auto place = std::dynamic_pointer_cast<ORVMapObject>(mapEntry())) {
      noteTextView_->setText(place->note().value_or(""));
    }
  }
  return noteTextView_;
}

void ORVMapEntryViewController::viewDidLoad() {
  ORVTableViewWithMapCell::viewDidLoad();
  if (mapEntry()) setTitle(mapEntry()->title().value_or(""));
  // The note editor below the map section.
  auto& editor = noteTextView();
  editor->setFrame({0, 0, view()->bounds().width, 88});
  if (tableView()) tableView()->setTableFooterView(editor);
}

void ORVMapEntryViewController::doneToolbarButtonPressed() {
  auto& editor = noteTextView();
  const std::string note = trimmedNote(editor->text(), kMaxNoteLength);
  editor->setText(note);
  editor->resignFirstResponder();
  if (auto place = std::dynamic_pointer_cast<ORVMapObject>(mapEntry())) place->setNote(note);
}
